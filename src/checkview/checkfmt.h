// Check-view formats: the line formats of a check view and the elements placed
// on them (text fields, pictures, image rows, operation buttons, reference-item
// sketches, progress bars and the one cycle container of a line), and the
// line-kind tables that name the lines of each kind of format. A format element
// never shows itself in a view: the view item of a check item binds the item
// to its line format and asks each element to paint onto the view at a place.
// GUI thread only: the line-kind record, DataMode and CurrentColors are shared.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bpanels.h"
#include "inspector/links/fieldformatobject.h"
#include "rtl/intf.h"

namespace vq {

class TCheckItem;
class TFormatContainer;
class TLineFormat;
class TCycleFormat;
struct TPropInfo;

VQ_ENUM(TBorderType, btLeft, btRight, btTop, btBottom);
VQ_SET(TBorderTypes, TBorderType);
VQ_ENUM(TAutoSizeType, astNone, astSmart, astPure);

// Background and font colour of the item being drawn.
struct TVwColors {
  std::int32_t Color = 0;
  std::int32_t FontColor = 0;
};

// What a format element reads of the item it draws; every view item answers
// it. Not reference counted: holders do not own the view item.
class IVwItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{77E6FD7B-4263-4C62-B387-20499DD90B77}");
  virtual void GetColors(const std::string& FieldName, bool Selected, TVwColors& Colors) = 0;
  virtual std::uint8_t GetCharSet(const std::string& FieldName) = 0;
  virtual bool IsFieldAllowed(const std::string& FieldName) = 0;
  virtual const TPropInfo* GetPropInfo(TObject* Instance, const std::string& Name, TTypeKinds Kinds) = 0;
  virtual void GetFieldValue(TObject* Instance, const std::string& Name, std::string& Text) = 0;
};

// The line kinds of the format being designed or shown.
struct TLineKinds {
  std::int32_t HighLine = 0;
  std::array<std::string, 256> Names;
  std::array<std::string, 256> Captions;
  std::bitset<256> CycleLines;
  // Cleared by FillLineKinds; the format designer marks lines in it.
  std::bitset<256> Marked;
};
TLineKinds& LineKinds();
// Fills LineKinds from a format key (the ident of the form kind); a key
// without a table leaves it cleared.
void FillLineKinds(std::int32_t FormatKey);

// Off: a field element shows its field name in brackets instead of the value.
bool DataMode();
void SetDataMode(bool value);
// The colours of the container painting now.
TVwColors& CurrentColors();

// Where relative picture names of ImageFileName are looked up ("" is the
// working folder).
const std::string& PicturesFolder();
void SetPicturesFolder(const std::string& folder);

// The base of every format element.
class TxFormat : public TBasePanel, public IFieldFormatObject {
  VQ_OBJECT(TxFormat, TBasePanel)

 public:
  explicit TxFormat(TComponent* owner = nullptr);
  ~TxFormat() override;

  TBorderTypes BorderType() const { return borderType_; }
  void SetBorderType(TBorderTypes value);
  TFormatContainer* Container() const { return ContainerNow(); }

  virtual void GetFieldText(const std::string& FieldName, std::string& Text);
  // Records the container and adds the element to its Children once.
  virtual void SetContainer(TFormatContainer* container);
  virtual TLineFormat* GetLineFormat() const;
  virtual TObject* GetCheckItem() const;
  virtual void SetCheckItem(TObject* Item);
  virtual std::int32_t GetDefaultColor() const { return 0xFFFFFF; }
  // Paints for the bound item on the view, offset by its own Left/Top from (Left, Top).
  virtual void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) {}
  virtual std::int32_t CalcWidth(TVisualComponent* Canvas) { return Width(); }
  virtual std::int32_t CalcHeight(TVisualComponent* Canvas) { return Height(); }

  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  // Placeholders [Name] replaced by the bound item's fields; unknown ones stay.
  void ExpandFieldTemplate(const std::string& Template, std::string& Text);
  void PaintBorders(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top);
  // The view item bound to the element's line, or null.
  IVwItem* LineVwItem() const;
  // The published property Name of the bound item through the view item, or null.
  const TPropInfo* ItemProp(const std::string& Name, TTypeKinds kinds = tkProperties) const;

  // The designer look: own colour (line colour with WoScheme) and black borders.
  void PaintContent() override;
  // Whether the element, its line or its container is disabled (washed out).
  bool FadeIfDisabled() const;

  // IFieldFormatObject
  TFormatKind FormatKind() const override { return fkField; }
  TObject* FormatBoundItem() const override { return GetCheckItem(); }
  std::string FormatFieldName() const override { return {}; }

 protected:
  void PaintBordersAt(TVisualComponent* Canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void SetContainerOnly(TFormatContainer* container) { container_ = container; }

 private:
  friend class TFormatContainer;
  TFormatContainer* ContainerNow() const;
  TBorderTypes borderType_;
  TFormatContainer* container_ = nullptr;
};

class TFieldFormat : public TxFormat {
  VQ_OBJECT(TFieldFormat, TxFormat)

 public:
  explicit TFieldFormat(TComponent* owner = nullptr);

  TAutoSizeType AutoSize() const { return autoSize_; }
  void SetAutoSize(TAutoSizeType value) { autoSize_ = value; }
  TGFont* Font() const { return font_.get(); }
  void SetFont(TGFont* value);
  TextHorAlign HorAlign() const { return horAlign_; }
  void SetHorAlign(TextHorAlign value);
  TextVerAlign VerAlign() const { return verAlign_; }
  void SetVerAlign(TextVerAlign value);
  // The shown text: stored Text, else the field's value; while written to a
  // stream, the stored Text alone.
  std::string Text() const;
  const std::string& StoredText() const { return text_; }
  void SetText(const std::string& value);
  const std::string& Prefix() const { return prefix_; }
  void SetPrefix(const std::string& value);
  const std::string& PostFix() const { return postFix_; }
  void SetPostFix(const std::string& value);
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& value);
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& value);
  bool HideZeros() const { return hideZeros_; }
  void SetHideZeros(bool value);
  bool DotForInt() const { return dotForInt_; }
  void SetDotForInt(bool value) { dotForInt_ = value; }
  bool WoScheme() const { return woScheme_; }
  void SetWoScheme(bool value) { woScheme_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value) { wordWrap_ = value; }

  // The field's value formatted by its property's type.
  void GetFieldText(const std::string& FieldName, std::string& Text) override;
  std::int32_t GetDefaultColor() const override;
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  std::int32_t CalcWidth(TVisualComponent* Canvas) override;
  std::int32_t CalcHeight(TVisualComponent* Canvas) override;
  // Splits the text into lines, broken to Width after the break characters with WordWrap.
  void WrapText(TVisualComponent* Canvas, const std::string& text);
  const std::vector<std::string>& Lines() const { return lines_; }
  void PaintContent() override;
  void FontChanged() override { Repaint(); }

  TFormatKind FormatKind() const override { return fkFieldFormat; }
  std::string FormatFieldName() const override { return fieldName_; }

 private:
  std::string FormatTyped(const TPropInfo* prop, const std::string& raw);

  TAutoSizeType autoSize_ = astNone;
  std::unique_ptr<TGFont> font_;
  TextHorAlign horAlign_ = thLeft;
  TextVerAlign verAlign_ = tvCenter;
  std::string text_, prefix_, postFix_, fieldName_, format_;
  bool hideZeros_ = false, dotForInt_ = false, woScheme_ = false, wordWrap_ = false;
  std::vector<std::string> lines_;
  std::string lastSplit_;
  bool splitDone_ = false;
  std::int32_t splitWidth_ = -1;
};

// Holds the picture of a picture element.
class TCustomImageFormat : public TxFormat {
  VQ_OBJECT(TCustomImageFormat, TxFormat)

 public:
  explicit TCustomImageFormat(TComponent* owner = nullptr);
  ~TCustomImageFormat() override;
  tNewReusableBitmap* Picture() const;
  // Replaces the picture (null clears it).
  void SetPicture(IPtr<tNewReusableBitmap> picture);
  bool PictureEmpty() const;
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  void PaintContent() override;
  TFormatKind FormatKind() const override { return fkCustomImage; }

 protected:
  // Steps before drawing; false paints nothing.
  virtual bool PreparePicture() { return true; }
  TextHorAlign horAlign_ = thLeft;
  TextVerAlign verAlign_ = tvTop;

 private:
  IPtr<tNewReusableBitmap> picture_;
};

class TImageFormat : public TCustomImageFormat {
  VQ_OBJECT(TImageFormat, TCustomImageFormat)

 public:
  explicit TImageFormat(TComponent* owner = nullptr) : TCustomImageFormat(owner) {}
  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& value);
  std::int32_t ImageIndex() const { return imageIndex_; }
  // A new index clears ImageFileName and takes the image list's picture.
  void SetImageIndex(std::int32_t value);
  const std::string& ImageIndexFieldName() const { return imageIndexFieldName_; }
  void SetImageIndexFieldName(const std::string& value);
  const std::string& ImageFileName() const { return imageFileName_; }
  void SetImageFileName(const std::string& value);
  TextHorAlign HorAlign() const { return horAlign_; }
  void SetHorAlign(TextHorAlign value);
  TextVerAlign VerAlign() const { return verAlign_; }
  void SetVerAlign(TextVerAlign value);
  std::int32_t CalcWidth(TVisualComponent* Canvas) override;
  TFormatKind FormatKind() const override { return fkImage; }
  std::string FormatFieldName() const override { return fieldName_; }

 protected:
  bool PreparePicture() override;

 private:
  // The bound item's ordinal property FieldName is not 0 (true without FieldName).
  bool FieldShown();
  std::string fieldName_, imageIndexFieldName_, imageFileName_;
  std::int32_t imageIndex_ = 0;
  const TPropInfo* fieldProp_ = nullptr;
  TClass fieldPropClass_ = nullptr;
};

class TImageListItem : public TCollectionItem {
  VQ_OBJECT(TImageListItem, TCollectionItem)

 public:
  using TCollectionItem::TCollectionItem;
  std::string FieldName;
  std::int32_t ImageIndex = 0;
  std::int32_t Margin = 0;
  void Assign(TPersistent* source) override;
};

class TImageListFormat : public TxFormat {
  VQ_OBJECT(TImageListFormat, TxFormat)

 public:
  explicit TImageListFormat(TComponent* owner = nullptr);
  ~TImageListFormat() override;
  TCollection* Items() const { return items_.get(); }
  void SetItems(TCollection* value);
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  std::int32_t CalcWidth(TVisualComponent* Canvas) override;
  void PaintContent() override;

 protected:
  // Entries that show for the bound item (a non-zero low byte of the field).
  bool EntryShown(const TImageListItem& entry);

 private:
  std::unique_ptr<TCollection> items_;
};

class TOperationButtonFormat : public TImageListFormat {
  VQ_OBJECT(TOperationButtonFormat, TImageListFormat)

 public:
  explicit TOperationButtonFormat(TComponent* owner = nullptr);
  std::int32_t ImageIndex = 0;
  std::int32_t Operation = 0;
  std::int32_t Parameter = 0;
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;

 public:
  // Operation buttons take the press themselves; the element does nothing.
  void IgnoreClick(TObject*, std::int32_t, std::int32_t) {}
};

class TRefItemSketchFormat : public TxFormat {
  VQ_OBJECT(TRefItemSketchFormat, TxFormat)

 public:
  explicit TRefItemSketchFormat(TComponent* owner = nullptr);
  ~TRefItemSketchFormat() override;
  std::string CollectionName;
  std::string FieldName;
  // The button it shows (created on first paint).
  TGButton* Button() const { return button_; }
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  std::string FormatFieldName() const override { return FieldName; }

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // Owned as a component; placed on the view it is painted on.
  TGButton* button_ = nullptr;
};

class TProgressBarFormat : public TxFormat {
  VQ_OBJECT(TProgressBarFormat, TxFormat)

 public:
  explicit TProgressBarFormat(TComponent* owner = nullptr) : TxFormat(owner) {}
  std::string PositionFieldName;
  std::string MaxValueFieldName;
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  TFormatKind FormatKind() const override { return fkProgressBar; }
  std::string FormatFieldName() const override { return PositionFieldName; }
};

// A format that holds other formats, painted in the order of their Left.
class TFormatContainer : public TxFormat {
  VQ_OBJECT(TFormatContainer, TxFormat)

 public:
  explicit TFormatContainer(TComponent* owner = nullptr);
  ~TFormatContainer() override;
  // The elements placed in the container (controls placed directly are taken in).
  const std::vector<TxFormat*>& Children();
  std::int32_t GetContentWidth();
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  std::int32_t CalcHeight(TVisualComponent* Canvas) override;
  void Loaded() override;
  void PaintContent() override;

 protected:
  friend class TxFormat;
  void SyncChildren();

 private:
  std::vector<TxFormat*> children_;
};

// Sub-items flow side by side in it and wrap; owned by its line.
class TCycleFormat : public TFormatContainer {
  VQ_OBJECT(TCycleFormat, TFormatContainer)

 public:
  explicit TCycleFormat(TComponent* owner = nullptr);
  ~TCycleFormat() override;
  // Only a line takes a cycle; it becomes the line's Cycle.
  void SetContainer(TFormatContainer* container) override;
  std::int32_t GetDefaultColor() const override { return 16777175; }
};

class TLineFormat : public TFormatContainer {
  VQ_OBJECT(TLineFormat, TFormatContainer)

 public:
  explicit TLineFormat(TComponent* owner = nullptr);
  ~TLineFormat() override;
  bool Numerate() const { return numerate_; }
  void SetNumerate(bool value) { numerate_ = value; }
  bool WoScheme() const { return woScheme_; }
  void SetWoScheme(bool value) { woScheme_ = value; }
  std::uint8_t Line() const { return line_; }
  // A new number also renames the line after its kind when that name is free.
  void SetLine(std::uint8_t value);
  std::string LineName() const;
  // Takes the number of the first kind of that name (ignoring case); unknown names change nothing.
  void SetLineName(const std::string& value);

  TCycleFormat* Cycle();
  TObject* CheckItem() const { return checkItem_; }
  IVwItem* VwItem() const { return vwItem_; }
  void SetVwItem(IVwItem* item) { vwItem_ = item; }

  TLineFormat* GetLineFormat() const override { return const_cast<TLineFormat*>(this); }
  TObject* GetCheckItem() const override { return checkItem_; }
  void SetCheckItem(TObject* Item) override { checkItem_ = Item; }
  std::int32_t GetDefaultColor() const override { return 13828095; }
  void PaintTo(TVisualComponent* Canvas, bool Selected, std::int32_t Left, std::int32_t Top) override;
  std::int32_t GetContentWidth();

 private:
  friend class TCycleFormat;
  bool numerate_ = true;
  bool woScheme_ = false;
  std::uint8_t line_ = 0;
  TCycleFormat* cycle_ = nullptr;
  TObject* checkItem_ = nullptr;
  IVwItem* vwItem_ = nullptr;
};

// Registers the format classes for streaming and keeps their field names
// out of translation; repeated calls do nothing more.
void RegisterCheckFormatClasses();

// Each channel v of a pixel becomes v * (1 - 200/255) + 200, except white and
// the transparent key colour magenta (the disabled look of the designer).
TColor WashOutPixel(TColor rgb);

}  // namespace vq

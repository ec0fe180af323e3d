// The menu panel: a button panel whose objects are the items of its own
// collection, designed with the screen. The depth of an item is the number
// of leading spaces of its text; an item's children are the deeper items that
// follow it. Pressing an item sends its operation to the panel's own
// operation handling, or runs its press handler. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cashscreen/buttonpanel.h"

namespace vq {

class TMenuItems;
class tMenuPanel;

class TGMenuItem : public TCollectionItem {
  VQ_OBJECT(TGMenuItem, TCollectionItem)

 public:
  explicit TGMenuItem(TCollection* collection = nullptr);
  ~TGMenuItem() override;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& value);
  screen::TColor Color() const { return screen::TColor(color_); }
  void SetColor(screen::TColor value);
  TButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TButtonStyle value);
  TBMP* Picture() const { return picture_->GetBitmap(); }
  // Copies the bitmap into the item's shared picture; a shown button displays it.
  void SetPicture(TBMP* value);
  IPtr<TReusableBitmap> SharedPicture() const { return picture_; }
  std::int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(std::int32_t value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TOnButtonPress OnPress, OnPressScript;
  void SetOnPress(TOnButtonPress value);
  void SetOnPressScript(TOnButtonPress value);
  std::int32_t Operation = 0;
  std::int32_t Parameter = 0;
  screen::TColor FontColor() const { return screen::TColor(fontColor_); }
  void SetFontColor(screen::TColor value);
  TFontType FontType() const { return fontType_; }
  void SetFontType(TFontType value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  std::int32_t ItemTag() const { return tag_; }
  void SetItemTag(std::int32_t value) { tag_ = value; }

  // -1 for a text that begins with a backslash, else its leading spaces.
  int ItemLevel() const;
  // The collection editor's caption: five spaces per depth plus one, then the text.
  std::string DisplayName() const override;
  // Everything but Operation and Parameter.
  void Assign(TPersistent* source) override;

 private:
  // The button of the owning menu panel that shows the item, or null.
  TGCustomButton* ShownOn() const;
  tMenuPanel* Panel() const;
  void NotifyChange(int kind);

  std::string text_;
  std::int32_t color_;
  TButtonStyle buttonStyle_ = bsPictureTop;
  IPtr<TReusableBitmap> picture_;
  std::int32_t imageIndex_ = 0;
  bool transparent_ = true;
  std::int32_t fontColor_;
  TFontType fontType_ = ftPropAuto;
  bool enabled_ = true;
  std::int32_t tag_ = 0;
};

class TMenuItems : public TCollection {
  VQ_OBJECT(TMenuItems, TCollection)

 public:
  explicit TMenuItems(TComponent* owner = nullptr);
  TGMenuItem* Items(int index) const { return static_cast<TGMenuItem*>(TCollection::Items(index)); }
  int IndexOf(const TGMenuItem* item) const;
  TPersistent* GetOwner() const override { return owner_; }
  TComponent* OwnerComponent() const { return owner_; }
  // Told as items are added (0), changed (1) or removed (2).
  std::function<void(int kind, TGMenuItem* item)> OnChange;

 private:
  TComponent* owner_;
};

class tMenuPanel : public TCustomButtonPanel {
  VQ_OBJECT(tMenuPanel, TCustomButtonPanel)

 public:
  explicit tMenuPanel(TComponent* owner = nullptr);
  ~tMenuPanel() override;

  TMenuItems* Items() const { return items_.get(); }
  void SetItems(TMenuItems* value) { items_->Assign(value); }

  TList* GetChilds(TObject* parentObject, bool callAfter) override;
  bool HasChilds(TObject* object) override;
  void ConnectObject(TObject* object, TGCustomButton* button) override;
  // Posts the operation of the button's item to the panel itself.
  void PostOperation(TGCustomButton* button);

 private:
  TList children_;
  std::unique_ptr<TMenuItems> items_;
};

}  // namespace vq

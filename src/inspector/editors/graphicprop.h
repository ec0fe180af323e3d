// Pictures held by properties: a graphic keeps the bytes of an image file
// (any format the image readers know), a bitmap is a graphic of the bitmap
// kind, a picture object holds one graphic. Their property editors show
// "(class)" or "(None)", clear on an empty text and edit through the picture
// dialog (its state in TvqPictureDialogData, its widget CreatePictureDialog).
#pragma once

#include <memory>
#include <string>

#include "inspector/editors/stdeditors.h"
#include "rtl/classes.h"
#include "rtl/hook.h"

class QWidget;

namespace vq {

class TGraphic : public TPersistent {
  VQ_OBJECT(TGraphic, TPersistent)
 public:
  std::string Data;  // the image file's bytes; empty: no picture
  bool Empty() const { return Data.empty(); }
  void Clear() { Data.clear(); }
  // Copies another graphic's bytes; null clears.
  void Assign(TPersistent* source) override;
  // Reads an image file; raises EvqPropertyError for a file no reader decodes.
  void LoadFromFile(const std::string& path);
  // Width and height of the decoded image (0 for none).
  int Width() const;
  int Height() const;
};

class TBitmap : public TGraphic {
  VQ_OBJECT(TBitmap, TGraphic)
};

class TPicture : public TPersistent {
  VQ_OBJECT(TPicture, TPersistent)
 public:
  // The graphic shown; null while the picture is empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // A copy of graphic (of its class); null or an empty one clears.
  void SetGraphic(const TGraphic* graphic);
  void Assign(TPersistent* source) override;

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// The picture dialog's state: a copy of the graphic, loaded from a file or
// cleared, OK handing it back.
struct TvqPictureDialogData {
  std::string Caption;
  std::string ClipboardFormat;  // "bitmap", "metafile" or "picture"
  std::string Filter;           // the file dialog's filter of the graphic class ("Caption|patterns")
  TBitmap Graphic;
};

// The editors open the picture dialog through their row's dialogs
// (RunModal of ExecPictureDialog); on OK data.Graphic holds the result.

// The editor of a property holding a graphic.
class TvqGraphicProperty : public TvqClassProperty {
  VQ_PROPERTY_EDITOR(TvqGraphicProperty, TvqClassProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  // An empty text clears the graphic of every entry; any other text does nothing.
  void internalSetValue(const std::string& value) override;
  void Edit(bool readOnly) override;
  // The graphic of an entry (null when none).
  virtual TGraphic* GetGraphic(int index = 0);
  // Every entry takes a copy of graphic (null or empty: cleared).
  virtual void SetGraphic(const TGraphic* graphic);
  virtual std::string GetClipboardFormat();
  virtual std::string GetFilter();
};

// The editor of a property holding a picture object: the same on its graphic.
class TvqPictureProperty : public TvqGraphicProperty {
  VQ_PROPERTY_EDITOR(TvqPictureProperty, TvqGraphicProperty);
  TGraphic* GetGraphic(int index = 0) override;
  void SetGraphic(const TGraphic* graphic) override;
};

// The Qt picture dialog over data: a preview, "Load..." (asked through
// dialogs), "Clear", OK and Cancel.
QWidget* CreatePictureDialog(TvqPictureDialogData& data, TUserDialogs& dialogs, QWidget* parent = nullptr);

}  // namespace vq

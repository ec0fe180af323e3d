// The picture editor window "Picture Editor" (TfmBitmapEd) that the
// inspector's bitmap rows open: the picture in an image control with load,
// save, copy, paste, clear, editing in the system's picture editor and in the
// program's own bitmap editor, and OK and Cancel. The picture is kept as the
// bytes of an image file. GUI thread only.
#pragma once

#include <QDialog>
#include <string>

#include "designers/bitmaps/indexedraster.h"

class QLabel;
class QPushButton;

namespace vq {

class TBitmap;
class TMForm;
class TUserDialogs;

// The program setting that names the system's picture editor: a command
// line, quoted as a shell would but run without one, to which the picture's
// file is appended. The manager takes it from its ini file.
inline constexpr char kSysPictureEditorSetting[] = "Pictures/SysEditCommand";

// The raster of picture bytes: a bitmap file through our reader, another
// format the image readers know through its 24-bit form. Raises
// EInvalidGraphic "Bitmap image is not valid" for bytes no reader decodes.
TIndexedRaster RasterOfPictureBytes(const std::string& bytes);
// The bitmap file image of picture bytes (bitmap files as they are).
std::string BitmapBytesOfPicture(const std::string& bytes);

// Edits picture (image file bytes) in the system picture editor command:
// the picture goes as a bitmap into a new temporary file (owner-only, ".bmp")
// in folder, the command runs without a shell with the file as its last
// argument and is waited for, then the file is read back. False, the picture
// unchanged, when the command is empty or cannot be started; a file left
// unreadable raises EInvalidGraphic. The file is deleted in every case.
bool SysEditPicture(std::string& picture, const std::string& command, const std::string& folder);

class TfmBitmapEd : public QDialog {
  Q_OBJECT

 public:
  // It asks and tells through dialogs (those of the row that opens it).
  explicit TfmBitmapEd(TUserDialogs& dialogs, QWidget* parent = nullptr);
  ~TfmBitmapEd() override;

  // The picture as image file bytes; empty for none.
  const std::string& Picture() const { return picture_; }
  void SetPicture(const std::string& bytes);
  // btnLoad, btnSave, btnCopy, btnPaste, btnClear, btnSysEdit, btnEdit, btnOk, btnCancel.
  QPushButton* Button(const char* name) const;
  // Save, Copy and Clear need a picture; Paste a picture on the clipboard.
  void UpdateButtons();

  void btnLoadClick();
  void btnSaveClick();
  void btnCopyClick();
  void btnPasteClick();
  void btnClearClick();
  void btnSysEditClick();
  void btnEditClick();

 private:
  void ShowPicture();
  // Runs a button's action; a failure shows the error and the buttons follow.
  template <class F>
  void Guarded(F action);

  TUserDialogs& dialogs_;
  std::string picture_;
  QLabel* image_ = nullptr;
  bool loading_ = true;
};

// Shows the window modally; true for OK.
bool ShowBitmapEd(TfmBitmapEd& form);
// Shows the bitmap editor in modal use until it closes; true for OK.
bool ShowBitmapEditorModal(TMForm& form);
// The inspector's bitmap editor: the window over picture through the
// editor's dialogs; on OK picture takes the window's picture.
bool EditPictureInWindow(TUserDialogs& dialogs, TBitmap& picture);
// Makes the inspector's bitmap rows open this window (the manager's start-up).
void InstallPictureEditor();

}  // namespace vq

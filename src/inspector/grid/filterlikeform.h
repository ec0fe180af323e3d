// The fragment dialog TfmFilterLike: "Fragment Filter", a title naming the
// column, one edit, OK and Cancel. Parented to the active window unless a
// stay-on-top window is open.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vq {

class TfmFilterLike : public QDialog {
  Q_OBJECT
 public:
  TfmFilterLike(const std::string& columnCaption, const std::string& fragment);
  std::string Fragment() const;
  QLabel* lblTitle;
  QLineEdit* FEdit;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

// The window the dialog belongs to: the active window, or none while some
// other stay-on-top window is shown.
QWidget* LikeFilterParentWindow();

}  // namespace vq

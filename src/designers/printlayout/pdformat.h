// The memo format dialog ("Variable formating"): a format picked by category
// with a sample of each, or typed. Date and time formats are the program's
// format settings. A new window for every call. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "designers/printlayout/pdtoolwindow.h"
#include "rtl/datetime.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace vq {

class TUserDialogs;

class TPDMemo;

class TFormatModel {
 public:
  enum TCategory { fcNone = -1, fcNumber, fcDate, fcTime, fcOther };
  // Opens on format, the memo's Format; now dates the samples.
  TFormatModel(const std::string& format, TDateTime now);
  // The formats of a category (Other and none have none).
  std::vector<std::string> Formats(int category) const;
  // The samples of the current category, and the value line above them.
  std::vector<std::string> Samples() const;
  std::string ValueText() const;

  int Category() const { return category_; }
  // A new category; the sample selection goes.
  void SetCategory(int category);
  int Sample = -1;
  std::string Typed;
  bool TypedEnabled() const { return category_ == fcOther; }
  // The format to store: the selected sample's, named back for the
  // program's date and time formats, else the typed text.
  std::string Result() const;

 private:
  int category_ = fcNone;
  TDateTime now_;
};

class TfmFormatEd : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmFormatEd(QWidget* parent = nullptr);
  void Bind(TFormatModel* model);

 private:
  void ShowSamples();
  TFormatModel* model_ = nullptr;
  QListWidget *listBox1_, *listBox2_;
  QLabel *lblValue_, *lblFormat_;
  QLineEdit* edtFormat_;
};
bool ShowFormatEd(TFormatModel& model);
// Replaces the memo's Format when confirmed.
void EditMemoFormat(TUserDialogs& dialogs, TPDMemo& memo);

}  // namespace vq

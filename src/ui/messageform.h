// The dialog form of questions and message boxes: its layout rules (in a
// headless calculation the tests check) and the text Ctrl+C copies.
#pragma once

#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/vqform.h"

class QLabel;
class QPushButton;

namespace vq {

// Measures the layout works from, in pixels.
struct TQueryDlgMeasures {
  int CharWidth = 0;   // average width of "A".."Z" and "a".."z"
  int CharHeight = 0;  // height of a line
  std::vector<int> CaptionWidths;
  int TextWidth = 0;  // the message word-wrapped within half the screen
  int TextHeight = 0;
  bool HasIcon = false;
};

struct TQueryDlgLayout {
  int HorzMargin = 0, VertMargin = 0, HorzSpacing = 0, VertSpacing = 0;
  int ButtonWidth = 0, ButtonHeight = 0, ButtonSpacing = 0;
  int IconLeft = 0, IconTop = 0;  // meaningful with an icon
  int TextLeft = 0, TextTop = 0, TextWidth = 0, TextHeight = 0;
  int ClientWidth = 0, ClientHeight = 0;
  int ButtonTop = 0;
  std::vector<int> ButtonLefts;
};

// Integer a * b / c rounded to the nearest (halves away from zero).
int MulDiv(int a, int b, int c);

// Places icon, text and buttons from dialog units of the measured font.
TQueryDlgLayout LayoutQueryDlg(const TQueryDlgMeasures& m);

// What Ctrl+C copies: dashes, caption, dashes, message, dashes, the button
// captions each followed by three blanks with "&" removed, dashes; CR LF ends.
std::string MessageFormText(const std::string& caption, const std::string& message,
                            const std::vector<std::string>& buttonCaptions);

// The dialog of one question. Buttons are named "btnQueryResult<index>";
// a click stores the index and closes the form.
class TvqMessageForm : public TvqUnicodeForm {
  Q_OBJECT
 public:
  TvqMessageForm(const QString& message, int dlgType, const tWideStringArray& buttons, int defaultIndex,
                 int cancelIndex, QWidget* parent = nullptr);

  int Result() const { return result_; }
  QString MessageText() const;
  QPushButton* Button(int index) const;
  // The text Ctrl+C copies.
  std::string FormText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* message_ = nullptr;
  std::vector<QPushButton*> buttons_;
  int result_ = -1;
  int defaultIndex_ = -1;
  int cancelIndex_ = -1;
};

// The caption of a dialog type: the application title for the custom type,
// else "Warning", "Error", "Information" or "Confirm" translated.
QString DlgTypeCaption(int dlgType);

// Runs a modal dialog, counted in ModalDialogNesting when counted is set;
// the GUI thread holds the baton afterwards.
int ExecModal(QDialog& dialog, bool counted);

}  // namespace vq

// Message boxes, the error box and questions with custom buttons, and the
// wrappers that turn program texts (UTF-8) into the windows' strings,
// translating them on the way. The error box's caption and number come from
// settings the program fills at start-up.
//
// The boxes are the program's message form while the program's dialogs show
// it (ShowsMessageForms); otherwise a box with one button goes to their
// ShowMessage and answers that button, any other to their AskChoice, so an
// unattended program or a test never waits on a window.
//
// QueryDlgEx and QueryDlgExW may be called from any task or thread: the
// form always runs on the GUI thread while the caller waits without the
// baton; without the form the program's dialogs answer on the caller's
// thread. Everything else here runs on the GUI thread.
#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"
#include "rtl/sysutils.h"

class QWidget;

namespace vq {

struct tErrorDescr;
class TVarRec;

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = std::uint32_t;
constexpr TMsgDlgButtons MsgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
  TMsgDlgButtons set = 0;
  for (auto b : buttons) set |= 1u << b;
  return set;
}

// Modal results as the program compares them.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                     mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

using tWideStringArray = std::vector<QString>;

// One pending question; either Msg or MsgW is set. Buttons are translated.
struct tQueryDlgInfo {
  std::string Msg;
  QString MsgW;
  int DlgType = mtCustom;
  tWideStringArray Buttons;
  int DefaultIndex = -1;  // -1: none
  int CancelIndex = -1;   // -1: none
  int Result = -1;        // the clicked button's index, -1 when closed without one
};

// -- wide-string wrappers -----------------------------------------------------

// The text as a window string (texts are UTF-8 inside the program).
QString LangStrToWide(std::string_view text);
// The text translated through the interface dictionary, as a window string.
QString TranslateToWide(std::string_view text);
// A reference-data string as a window string; a leading UTF-8 mark is dropped.
QString DataStrToWide(std::string_view text);
// The same for a string always in the main data language.
QString MainDataStrToWide(std::string_view text);
// True when the interface dictionary and the data language share their
// character set, or either of them has none.
bool SameLangCharset();

// -- error-box state ----------------------------------------------------------

// The error box's caption before translation ("Error" until the program sets
// its own).
std::string ErrorCaption();
void SetErrorCaption(std::string caption);
// The translated caption, followed by a blank and the number unless it is
// negative.
QString ErrorBoxCaption(int number);
// Error and query dialogs open at the moment (the wait window stays hidden
// while any is).
int ModalDialogNesting();
// The error number of an exception: a remote failure's inner code (else its
// own), a reported error's code, another exception's help context when it is
// above 0; -1 otherwise.
int ErrorNumberOf(const Exception& e);

// -- dialogs ------------------------------------------------------------------

// A message box of that type with the given buttons, centred on the screen;
// answers the modal result.
int MessageDlgW(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

// The error box: the error caption (with number) and text; answers the modal
// result.
int ShowErrorBox(int number, const std::string& text, TMsgDlgButtons buttons);

// Shows the exception error. EAbort shows nothing (0); a foreign exception
// gets the plain exception display (0). A comment follows the message after
// an empty line. With askYesNo the box asks Yes/No and answers the modal
// result, else 0.
int ShowErrorMessage(QWidget* form, std::exception_ptr error, const std::string& comment, bool askYesNo);
// Header, message and footer separated by empty lines; false only for a
// foreign exception (EAbort is silent and answers true).
bool ShowErrorWithTexts(QWidget* form, std::exception_ptr error, const std::string& header, const std::string& footer);
// The descriptor's message formatted with args, numbered with its code.
void ShowErrorFmt(const tErrorDescr& descr, std::span<const TVarRec> args);

// Asks msg with the given button captions (translated here); answers the
// clicked index or -1. Any task or thread may ask; an exception raised while
// the dialog runs reaches the caller.
int QueryDlgEx(const std::string& msg, TMsgDlgType type, const std::vector<std::string>& buttons, int defaultIndex,
               int cancelIndex);
int QueryDlgExW(const QString& msg, TMsgDlgType type, const std::vector<std::string>& buttons, int defaultIndex,
                int cancelIndex);

}  // namespace vq

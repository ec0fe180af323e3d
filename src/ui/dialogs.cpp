#include "ui/dialogs.h"

#include <QGuiApplication>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "rtl/processstate.h"
#include "rtl/varrec.h"
#include "ui/messageform.h"

namespace vq {

namespace {

constexpr const char* kDefaultErrorCaption = "Error";

std::string& CaptionSetting() {
  static std::string caption = kDefaultErrorCaption;
  return caption;
}

// A program sets its own caption at start-up.
const TProcessStateReset kErrorCaptionReset{[] { CaptionSetting() = kDefaultErrorCaption; }};

struct TButtonDef {
  TMsgDlgBtn Button;
  const char* Caption;
  int Result;
};

// The standard buttons in the order a message box shows them.
constexpr TButtonDef kButtons[] = {
    {mbYes, "&Yes", mrYes},
    {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},
    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},
    {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrNone},
};

TMessageKind MessageKindOf(int type) {
  if (type == mtError) return TMessageKind::Error;
  if (type == mtWarning) return TMessageKind::Warning;
  return TMessageKind::Information;
}

// The program's dialogs answer in place of a message form: a box with one
// button is a message (its button answers), anything else a choice.
int AskWithoutForm(const QString& caption, const QString& text, int type, const tWideStringArray& buttons,
                   int defaultIndex, int cancelIndex, bool message) {
  if (message) {
    ProgramDialogs().ShowMessage(MessageKindOf(type), caption.toStdString(), text.toStdString());
    return 0;
  }
  TChoice choice;
  choice.Caption = caption.toStdString();
  choice.Question = text.toStdString();
  for (const QString& b : buttons) choice.Buttons.push_back(b.toStdString());
  choice.Default = defaultIndex;
  choice.Cancel = cancelIndex;
  const int index = ProgramDialogs().AskChoice(choice);
  return index >= 0 && size_t(index) < buttons.size() ? index : -1;
}

// Shows a message form with the standard buttons of the set; answers the
// modal result of the clicked button (mrCancel when closed without one and a
// Cancel button exists, else mrNone).
int RunStandardBox(const QString& caption, const QString& text, int type, TMsgDlgButtons set, bool counted) {
  tWideStringArray captions;
  std::vector<int> results;
  int cancel = -1, def = -1;
  for (const auto& b : kButtons) {
    if (!(set & (1u << b.Button))) continue;
    const int index = static_cast<int>(captions.size());
    if (def < 0 && b.Result != mrNone) def = index;
    if (b.Button == mbCancel || (b.Button == mbNo && !(set & (1u << mbCancel)))) cancel = index;
    captions.push_back(TranslateToWide(b.Caption));
    results.push_back(b.Result);
  }
  if (cancel < 0 && captions.size() == 1) cancel = 0;
  if (!ProgramDialogs().ShowsMessageForms()) {
    const int index = AskWithoutForm(caption.isNull() ? DlgTypeCaption(type) : caption, text, type, captions, def,
                                     cancel, captions.size() == 1);
    if (index >= 0 && size_t(index) < results.size()) return results[index];
    return set & (1u << mbCancel) ? mrCancel : mrNone;
  }
  TvqMessageForm form(text, type, captions, def, cancel);
  if (!caption.isNull()) form.SetWideCaption(caption);
  ExecModal(form, counted);
  if (form.Result() >= 0) return results[form.Result()];
  return set & (1u << mbCancel) ? mrCancel : mrNone;
}

const Exception* AsException(const std::exception_ptr& error, std::exception_ptr& keep) {
  keep = error;
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return &e;
  } catch (...) {
    return nullptr;
  }
}

// The class library's plain display of a foreign exception.
void ShowForeignException(const std::exception_ptr& error) {
  QString text = "Unknown exception";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
  }
  RunStandardBox(QGuiApplication::applicationDisplayName(), text, mtError, MsgButtons({mbOK}), false);
}

int ShowOnGuiThread(tQueryDlgInfo& info) {
  QString message = info.MsgW.isNull() ? TranslateToWide(info.Msg) : info.MsgW;
  TvqMessageForm form(message, info.DlgType, info.Buttons, info.DefaultIndex, info.CancelIndex);
  ExecModal(form, true);
  info.Result = form.Result();
  return info.Result;
}

int AskFromAnyThread(tQueryDlgInfo info, const std::vector<std::string>& buttons) {
  for (const auto& b : buttons) info.Buttons.push_back(TranslateToWide(b));
  // Without windows nobody needs the GUI thread: the dialogs answer here.
  if (!ProgramDialogs().ShowsMessageForms())
    return AskWithoutForm(DlgTypeCaption(info.DlgType), info.MsgW.isNull() ? TranslateToWide(info.Msg) : info.MsgW,
                          info.DlgType, info.Buttons, info.DefaultIndex, info.CancelIndex, info.Buttons.size() == 1);
  RunSynchroProc({}, true, nullptr, [&info](TTaskParams&) { ShowOnGuiThread(info); });
  return info.Result;
}

}  // namespace

QString LangStrToWide(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }

QString TranslateToWide(std::string_view text) { return LangStrToWide(Translate(text)); }

QString DataStrToWide(std::string_view text) {
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
  return QString::fromUtf8(text.data(), text.size());
}

QString MainDataStrToWide(std::string_view text) { return DataStrToWide(text); }

bool SameLangCharset() {
  TDictList& list = DictList();
  int32_t dict = list.GetDictCount() > 0 ? list.GetDictCharset(list.GetActiveDictIndex()) : 0;
  int32_t data = GetDataLangCharset();
  return dict == 0 || data == 0 || dict == data;
}

std::string ErrorCaption() { return CaptionSetting(); }
void SetErrorCaption(std::string caption) { CaptionSetting() = std::move(caption); }

QString ErrorBoxCaption(int number) {
  QString caption = TranslateToWide(CaptionSetting());
  if (number >= 0) caption += " " + QString::number(number);
  return caption;
}

int ErrorNumberOf(const Exception& e) {
  // A remote failure is numbered by the error it carries from the server.
  if (auto* rpc = dynamic_cast<const ERPCRunCdeclException*>(&e)) return rpc->InnerCode ? rpc->InnerCode : rpc->Code;
  if (auto* reported = dynamic_cast<const ProcessErrorException*>(&e)) return reported->Code;
  // Any other exception may carry its number as its help context (the
  // reference editor's report of a failed batch does).
  return e.HelpContext > 0 ? e.HelpContext : -1;
}

int MessageDlgW(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  return RunStandardBox(QString(), text, type, buttons, false);
}

int ShowErrorBox(int number, const std::string& text, TMsgDlgButtons buttons) {
  return RunStandardBox(ErrorBoxCaption(number), LangStrToWide(text), mtError, buttons, true);
}

int ShowErrorMessage(QWidget*, std::exception_ptr error, const std::string& comment, bool askYesNo) {
  std::exception_ptr keep;
  const Exception* e = AsException(error, keep);
  if (!e) {
    ShowForeignException(error);
    return 0;
  }
  if (dynamic_cast<const EAbort*>(e)) return 0;
  std::string text = e->Message();
  if (!comment.empty()) text += "\r\n\r\n" + (SameLangCharset() ? Translate(comment) : comment);
  int result = ShowErrorBox(ErrorNumberOf(*e), text, askYesNo ? MsgButtons({mbYes, mbNo}) : MsgButtons({mbOK}));
  return askYesNo ? result : 0;
}

bool ShowErrorWithTexts(QWidget*, std::exception_ptr error, const std::string& header, const std::string& footer) {
  std::exception_ptr keep;
  const Exception* e = AsException(error, keep);
  if (!e) {
    ShowForeignException(error);
    return false;
  }
  if (dynamic_cast<const EAbort*>(e)) return true;
  std::string text = Translate(header) + "\r\n\r\n" + e->Message() + "\r\n\r\n" + Translate(footer);
  ShowErrorBox(ErrorNumberOf(*e), text, MsgButtons({mbOK}));
  return true;
}

void ShowErrorFmt(const tErrorDescr& descr, std::span<const TVarRec> args) {
  ShowErrorBox(descr.Code, FormatErrorText(descr.Code, descr.Format, args), MsgButtons({mbOK}));
}

int QueryDlgEx(const std::string& msg, TMsgDlgType type, const std::vector<std::string>& buttons, int defaultIndex,
               int cancelIndex) {
  tQueryDlgInfo info;
  info.Msg = msg;
  info.DlgType = type;
  info.DefaultIndex = defaultIndex;
  info.CancelIndex = cancelIndex;
  return AskFromAnyThread(std::move(info), buttons);
}

int QueryDlgExW(const QString& msg, TMsgDlgType type, const std::vector<std::string>& buttons, int defaultIndex,
                int cancelIndex) {
  tQueryDlgInfo info;
  info.MsgW = msg.isNull() ? QString("") : msg;
  info.DlgType = type;
  info.DefaultIndex = defaultIndex;
  info.CancelIndex = cancelIndex;
  return AskFromAnyThread(std::move(info), buttons);
}

}  // namespace vq

// vq7-editstation <ini file>: a manager station that an end-to-end test
// drives line by line over its standard input. It runs the manager's own
// start-up, login and loading offscreen and keeps one reference editor
// window open; server events reach the window while it waits for input.
// Each command answers one line, "OK ..." or "ERR <code> <message>":
//   login <user> <password>       the manager's login and loading: "OK <user ident>"
//   open <collection number>      an editor window over that collection: "OK <rows>"
//   select <ident>                selects the item's row alone
//   type <property> <text>        types text into the inspector row of the
//                                 selection: "OK" when written, else the refusal
//   save | undo                   the window's Save and Undo commands: "OK", or
//                                 "ERR 0 <what the window showed>" when it failed
//                                 or showed an error
//   show <property>               "OK <value>" of the inspector row, read anew
//   focus <property>              makes the inspector row current (and shown)
//   rows                          "OK <property rows of the inspector: name=value, joined by |>"
//   row <ident>                   "OK <name>" the list shows for the item, or "ERR"
//   restaurant <ident>            picks the current restaurant as the menu does:
//                                 "OK", or "OK unchanged" when it already was
//   held <collection number>      "OK <idents this station still edits or locks there>"
//   asked                         "OK <messages the window showed, joined by |>"
//   screenshot <file>             saves the window as a PNG
//   http                          starts the station's HTTP server as the manager does
//                                 after its login (settings from the ini file): "OK <port>"
//   answer yes|no                 the answer to the editors' confirmations from now on
//                                 (a period for a whole group, passing changes down); no at start
//   settings <property> <choice> <name>=<value> ...
//                                 the row's button opens the schema-described settings, which get
//                                 those parameter values and close with OK; a type's changes pass
//                                 down by the choice all, shared or own: "OK"
//   typein <path> = <text>        types text into the row at the path: names or captions of rows
//                                 from the top, joined by "/" (AvailabilitySchedule/Old Town)
//   showin <path>                 "OK <value>" of the row at the path, read anew
//   children <path>               "OK <caption=value of its sub-rows, joined by |>"
//                                 typein and showin take "#<n>" after the path for the n-th value
//                                 (from 0) of a row of several, such as a day's opening and closing
//   questions                     "OK <confirmations asked, joined by |>"
//   quit
// [Test] Server names the reference server (default S); [Test] LockOnEdit
// switches lock-on-edit on; [REFEDIT] ManualPriceSave as the manager reads it.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <iostream>
#include <memory>
#include <sstream>

#include "core/rpc.h"
#include "domain/manuser.h"
#include "inspector/inspectorview.h"
#include "inspector/schedules.h"
#include "inspector/settingsitem.h"
#include "inspector/stdeditors.h"
#include "inspector/xsdsettings.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refedit/refeditform.h"
#include "refedit/refeditview.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "shell/currentrest.h"
#include "shell/managerhooks.h"
#include "shell/managerini.h"
#include "shell/program.h"
#include "shell/shellhooks.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// An editor over one collection, as the editor forms of the collections set themselves up.
class TfmCollectionEdit : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmCollectionEdit";
  explicit TfmCollectionEdit(int32_t refNo) : refNo_(refNo) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(refNo_);
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    TfmRefEdit::GetCaptionInfo(caption, imageIndex);
    if (!Tabs().empty()) caption = Tabs().front().Caption;
  }

 private:
  int32_t refNo_;
};

class TEditStation {
 public:
  TEditStation(const std::string& server, bool lockOnEdit, const std::string& iniFile)
      : server_(server), lockOnEdit_(lockOnEdit), iniFile_(iniFile) {
    RefEditErrorHook.Set([this](const std::string& message, const std::string& question) {
      asked_.push_back(message);
      // Questions get No: the station keeps its edits and reports.
      return false;
    });
    const auto confirm = [this](const std::string& question) {
      questions_.push_back(question);
      return yes_;
    };
    ScheduleConfirmHook.Set(confirm);
    SettingsConfirmHook.Set(confirm);
  }
  ~TEditStation() {
    ScheduleConfirmHook.Reset();
    SettingsConfirmHook.Reset();
    view_.reset();
    window_.reset();
  }

  std::string Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "login") {
      std::string user, password;
      in >> user >> password;
      ShellState().ServerName = server_;
      ShellState().LockOnEdit = lockOnEdit_;
      ShellState().ManualPriceSave = ReadLoginSettings(TMemIniFile(iniFile_), "").ManualPriceSave;
      // The logged-in user's record, as the shell's login fills it: the
      // editors' checks ask its privileges.
      TManUserInfo& record = CurrentManUser();
      LoginHook(user, password, record);
      LocalDBPreparedHook();
      ReferenceLoaderHook([](int, int) { return true; });
      return "OK " + std::to_string(record.FIdent);
    }
    if (command == "http") {
      TMemIniFile ini(iniFile_);
      const int port = StartStationHTTPServer({"vq7-editstation", iniFile_}, ReadLoginSettings(ini, ""));
      return port > 0 ? "OK " + std::to_string(port) : "ERR 0 no HTTP server";
    }
    if (command == "open") {
      int32_t refNo = 0;
      in >> refNo;
      view_.reset();
      window_ = std::make_unique<TfmCollectionEdit>(refNo);
      window_->AfterConstruction();
      window_->FormShow();
      if (lockOnEdit_)
        for (const TvqTab& tab : window_->Tabs()) tab.Collection->SetLockOnEdit(true);
      view_ = std::make_unique<TfmRefEditView>(*window_);
      view_->resize(760, 480);
      view_->show();
      return "OK " + std::to_string(window_->ListItems().size());
    }
    if (window_ == nullptr) return "ERR 0 no window";
    if (command == "answer") {
      std::string word;
      in >> word;
      yes_ = word == "yes";
      return "OK";
    }
    if (command == "settings") return Settings(in);
    if (command == "typein" || command == "showin" || command == "children") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      std::string path = rest, text;
      if (command == "typein") {
        const size_t eq = rest.find(" = ");
        if (eq == std::string::npos) return "ERR 0 no text";
        path = rest.substr(0, eq);
        text = rest.substr(eq + 3);
      }
      // "#<n>" after the path: the n-th value of a row of several (from 0).
      int cell = -1;
      if (const size_t hash = path.rfind('#'); hash != std::string::npos) {
        cell = std::atoi(path.c_str() + hash + 1);
        path.erase(hash);
      }
      TvqInspectorRow* row = RowAt(path);
      if (row == nullptr) return "ERR 0 no row " + path;
      TvqInspectorModel& inspector = window_->Inspector();
      if (cell >= 0) {
        auto* multi = dynamic_cast<TvqMultiPropertyEditor*>(row->Editor);
        if (multi == nullptr || cell >= multi->GetEditorCount() || command == "children")
          return "ERR 0 no value " + std::to_string(cell);
        TvqPropertyEditor* part = multi->GetEditor(cell);
        if (command == "showin") return "OK " + part->Value();
        if (inspector.ReadOnly || row->Editor->GetAttribute(paReadOnly) || !inspector.DoEditing(row))
          return Asked("read-only");
        const size_t before = asked_.size();
        part->SetValue(text);
        inspector.RefreshRows(false);
        return asked_.size() > before ? Asked("not written") : "OK";
      }
      if (command == "typein") {
        const size_t before = asked_.size();
        const bool written = inspector.CommitValue(row, text);
        if (!written || asked_.size() > before) return Asked("not written");
        return "OK";
      }
      if (command == "showin" && row->Kind == TvqRowKind::MultiProperty) return "OK " + row->Editor->Value();
      if (command == "showin") {
        row->ValueLoaded = false;
        inspector.LoadValue(row);
        return "OK " + row->Value;
      }
      std::string all;
      for (TvqInspectorRow* c : row->Children) {
        c->ValueLoaded = false;
        inspector.LoadValue(c);
        all += (all.empty() ? "" : "|") + c->Caption + "=" + c->Value;
      }
      return "OK " + all;
    }
    if (command == "select") {
      int32_t ident = 0;
      in >> ident;
      TReferentItem* item = FindItem(window_->Tabs().front().Collection, ident, false);
      if (item == nullptr || !window_->LocateItem(item)) return Asked("no row for " + std::to_string(ident));
      return "OK";
    }
    if (command == "type") {
      std::string property, text;
      in >> property;
      std::getline(in >> std::ws, text);
      TvqInspectorRow* row = window_->Inspector().FindRow(property);
      if (row == nullptr) return "ERR 0 no row " + property;
      const size_t before = asked_.size();
      const bool written = window_->Inspector().CommitValue(row, text);
      if (!written || asked_.size() > before) return Asked("not written");
      return "OK";
    }
    if (command == "save" || command == "undo") {
      const size_t before = asked_.size();
      const bool done = command == "save" ? window_->SaveChanges() : window_->UndoChanges();
      if (!done || asked_.size() > before) return Asked(command + " failed");
      return "OK";
    }
    if (command == "show") {
      std::string property;
      in >> property;
      TvqInspectorRow* row = window_->Inspector().FindRow(property);
      if (row == nullptr) return "ERR 0 no row " + property;
      row->ValueLoaded = false;
      window_->Inspector().LoadValue(row);
      return "OK " + row->Value;
    }
    if (command == "focus") {
      std::string property;
      in >> property;
      TvqInspectorRow* row = window_->Inspector().FindRow(property);
      if (row == nullptr || !window_->Inspector().FocusProperty(property)) return "ERR 0 no row " + property;
      if (auto* shown = view_->findChild<tvqObjectInspector*>()) shown->scrollTo(shown->IndexOf(row, 0));
      QApplication::processEvents();
      return "OK";
    }
    if (command == "rows") {
      std::string all;
      for (TvqInspectorRow* row : window_->Inspector().Rows()) {
        if (row->Kind == TvqRowKind::Category) continue;
        window_->Inspector().LoadValue(row);
        all += (all.empty() ? "" : "|") + row->Name + "=" + row->Value;
      }
      return "OK " + all;
    }
    if (command == "row") {
      int32_t ident = 0;
      in >> ident;
      for (const TListRow& row : window_->ListItems())
        if (row.second->GetIdent() == ident) return "OK " + row.first->GetItemName();
      return "ERR 0 no row";
    }
    if (command == "restaurant") {
      // The "Current Restaurant" choice of the menu.
      int32_t ident = 0;
      in >> ident;
      try {
        return SetCurrentRestaurant(ident) ? "OK" : "OK unchanged";
      } catch (const std::exception& e) {
        return Asked(e.what());
      }
    }
    if (command == "held") {
      // Items of the collection (by number) this station still edits or locks.
      int32_t refNo = 0;
      in >> refNo;
      TReferentCollection* c = CollectionByRefNo(refNo);
      if (c == nullptr) return "ERR 0 no collection";
      std::string held;
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* item = static_cast<TReferentItem*>(c->GetItem(i));
        if (item->IsEditing() || item->HasFlag(TReferentItem::rfLocked))
          held += (held.empty() ? "" : " ") + std::to_string(item->GetIdent());
      }
      return held.empty() ? "OK" : "OK " + held;
    }
    if (command == "questions") {
      std::string all;
      for (const std::string& q : questions_) all += (all.empty() ? "" : "|") + q;
      return "OK " + all;
    }
    if (command == "asked") {
      std::string all;
      for (const std::string& m : asked_) all += (all.empty() ? "" : "|") + m;
      return "OK " + all;
    }
    if (command == "screenshot") {
      std::string file;
      in >> file;
      return view_->grab().save(QString::fromStdString(file), "PNG") ? "OK" : "ERR 0 not saved";
    }
    return "ERR 0 unknown command " + command;
  }

 private:
  // The row reached from the top by names or captions joined by "/"; the
  // inspector is rebuilt first, as values written elsewhere change sub-rows.
  TvqInspectorRow* RowAt(const std::string& path) {
    TvqInspectorModel& inspector = window_->Inspector();
    inspector.RefreshRows(true);
    const auto matches = [](const TvqInspectorRow* r, const std::string& part) {
      return r->Kind != TvqRowKind::Category && (SameText(r->Name, part) || r->Caption == part);
    };
    TvqInspectorRow* row = nullptr;
    size_t from = 0;
    for (;;) {
      const size_t slash = path.find('/', from);
      const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      TvqInspectorRow* next = nullptr;
      // Top rows are those outside any property row (bands aside).
      for (TvqInspectorRow* r : row != nullptr ? row->Children : inspector.Rows()) {
        const bool top = r->Parent == nullptr || r->Parent->Kind == TvqRowKind::Category;
        if (next == nullptr && (row != nullptr || top) && matches(r, part)) next = r;
      }
      if (next == nullptr) return nullptr;
      row = next;
      if (slash == std::string::npos) return row;
      from = slash + 1;
    }
  }

  // The settings dialog behind a row's button, filled in and closed with OK.
  std::string Settings(std::istringstream& in) {
    std::string property, choice;
    in >> property >> choice;
    TvqInspectorRow* row = window_->Inspector().FindRow(property);
    if (row == nullptr) return "ERR 0 no row " + property;
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string word; in >> word;) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) return "ERR 0 no value in " + word;
      values.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    const int answer = choice == "all" ? 2 : choice == "shared" ? 1 : choice == "own" ? 0 : -1;
    bool shown = false;
    std::string refused;
    RunSettingsDialogHook.Set([&](TSettingsFormModel& model) {
      shown = true;
      auto* item = dynamic_cast<TSettingsItemXML*>(&model.Item());
      if (item == nullptr) return false;
      for (const auto& [name, value] : values) {
        const int index = item->IndexOfParameter(name);
        if (index < 0) {
          refused = "no parameter " + name;
          return false;
        }
        item->SetParameterValue(index, value);
      }
      return model.Ok();
    });
    AskInheritanceModeHook.Set([answer] { return answer; });
    const size_t before = asked_.size();
    std::string failed;
    try {
      window_->Inspector().ButtonClick(row, 0);
    } catch (const Exception& e) {
      failed = e.Message();
    }
    RunSettingsDialogHook.Reset();
    AskInheritanceModeHook.Reset();
    if (!failed.empty()) return "ERR 0 " + failed;
    if (!refused.empty()) return "ERR 0 " + refused;
    if (!shown) return Asked("no settings shown");
    if (asked_.size() > before) return Asked("settings refused");
    return "OK";
  }

  // The last thing the window showed, or what failed.
  std::string Asked(const std::string& fallback) { return "ERR 0 " + (asked_.empty() ? fallback : asked_.back()); }

  std::string server_;
  bool lockOnEdit_;
  std::string iniFile_;
  std::vector<std::string> asked_, questions_;
  bool yes_ = false;
  std::unique_ptr<TfmRefEdit> window_;
  std::unique_ptr<TfmRefEditView> view_;
};

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vq7-editstation <ini file>\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vq::TvqApplication app(argc, argv);
  vq::TTask0Scope task0;
  vq::InstallGuiBridge();
  try {
    vq::StartManagerProgram();
  } catch (const vq::Exception& e) {
    std::cerr << e.Message() << std::endl;
    return 1;
  }
  vq::TMemIniFile ini(argv[1]);
  auto kernel = std::make_unique<vq::TNetKernel>(vq::ReadNetSettings(ini));
  vq::SetNetKernel(kernel.get());
  kernel->Start();
  auto station = std::make_unique<vq::TEditStation>(ini.ReadString("Test", "Server", "S"),
                                                    ini.ReadBool("Test", "LockOnEdit", false), argv[1]);
  // Commands arrive while the loop runs, so server events keep reaching the window.
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
  std::string buffer;
  QSocketNotifier input(0, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[4096];
    const ssize_t n = read(0, chunk, sizeof chunk);
    if (n <= 0) {
      QApplication::quit();
      return;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
      const std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      if (line == "quit") {
        QApplication::quit();
        return;
      }
      std::string answer;
      vq::ErrorKernel().ErrorInfo().ErrorStack.clear();
      try {
        answer = station->Run(line);
      } catch (const vq::Exception& e) {
        answer = "ERR 0 " + e.Message();
      }
      for (char& ch : answer)
        if (ch == '\r' || ch == '\n') ch = ' ';
      std::cout << answer << std::endl;
    }
  });
  std::cout << "READY" << std::endl;
  QApplication::exec();
  vq::StopStationHTTPServer();  // first, as the manager's shutdown does
  station.reset();
  vq::FinalShutdownHook();
  {
    vq::TBatonRelease release;
    kernel->Stop();
  }
  vq::SetNetKernel(nullptr);
  vq::RemoveGuiBridge();
  return 0;
}

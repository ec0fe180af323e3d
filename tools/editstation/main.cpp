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
//   gentype <name> <kind> <class> an active generated-property type "gen<name>" of that value
//                                 kind for items of the class, in an active group of its own,
//                                 with a class description of the class when none names it,
//                                 committed at once: "OK <type ident>"
//   http                          starts the station's HTTP server as the manager does
//                                 after its login (settings from the ini file): "OK <port>"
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
#include "domain/classinfos.h"
#include "domain/generatedprops.h"
#include "domain/manuser.h"
#include "inspector/inspectorview.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refedit/refeditform.h"
#include "refedit/refeditview.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "refs/transactions.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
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
  }
  ~TEditStation() {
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
    if (command == "gentype") {
      std::string name, className;
      int32_t kind = 0;
      in >> name >> kind >> className;
      return MakeGeneratedPropType(name, kind, className);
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
  // The class description naming the class; else one made in the block of
  // the collection whose described class it derives from.
  static TClassInfoItem* ClassInfoOf(TReferentCollection* infos, const std::string& className,
                                     TRefTransactionManager& manager) {
    TClassInfoItem* described = nullptr;
    for (int32_t i = 0; i < infos->GetCount(); ++i) {
      auto* each = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->GetItem(i)));
      if (each == nullptr) continue;
      if (SameText(each->FNameOfClass.Value(), className)) return each;
      TClass cls = FindClass(each->FNameOfClass.Value());
      if (described == nullptr && cls != nullptr && FindClass(className)->InheritsFrom(cls)) described = each;
    }
    if (described == nullptr) return nullptr;
    int32_t ident = described->GetRefNo() * 256 + 1;
    while (infos->FindItem(ident) != nullptr) ++ident;
    auto* info = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->CreateNewItem(ident)));
    info->SetNameOfClass(String32(className));
    info->Post();
    manager.AddAction(info, otRefWriteRecord);
    return info;
  }

  // The type, its group and, when needed, the class description go to the
  // server in one transaction, as the extended-properties editor saves them.
  static std::string MakeGeneratedPropType(const std::string& name, int32_t kind, const std::string& className) {
    if (FindClass(className) == nullptr) return "ERR 0 unknown class " + className;
    TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, true, true);
    TReferentCollection* groups = GetCollectionByRefNo(kGeneratedPropGroupsRefNo, true, true);
    TReferentCollection* types = GetCollectionByRefNo(kGeneratedPropTypesRefNo, true, true);
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    // The system name first: a refused one (4132) leaves nothing made.
    auto* type = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->CreateNewItem(0)));
    try {
      type->SetVQTypeName(dynstr040(name));
    } catch (...) {
      type->Cancel();
      throw;
    }
    try {
      TClassInfoItem* info = ClassInfoOf(infos, className, *manager);
      if (info == nullptr) {
        type->Cancel();
        return "ERR 0 no collection describes " + className;
      }
      auto* group = ObjectAs<TGeneratedPropGroup>(static_cast<TObject*>(groups->CreateNewItem(0)));
      group->SetName(dynstr040("Properties of " + className));
      group->SetStatus(rsActive);
      group->Post();
      manager->AddAction(group, otRefWriteRecord);
      type->SetName(dynstr040(name));
      type->FVQPropKind = TIntsEnum(kind);
      type->SetParent(TLinkToGeneratedPropGroup(group->GetIdent()));
      TGeneratedPropTypeClassInfos classes;
      classes.CreateItem(info->GetIdent());
      type->SetClassInfos(&classes);
      type->SetStatus(rsActive);
      type->Post();
      manager->AddAction(type, otRefWriteRecord);
      if (!manager->Commit()) return "ERR 0 commit refused";
    } catch (...) {
      manager->Rollback();
      throw;
    }
    return "OK " + std::to_string(type->GetIdent());
  }

  // The last thing the window showed, or what failed.
  std::string Asked(const std::string& fallback) { return "ERR 0 " + (asked_.empty() ? fallback : asked_.back()); }

  std::string server_;
  bool lockOnEdit_;
  std::string iniFile_;
  std::vector<std::string> asked_;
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

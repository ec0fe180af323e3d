#include "shell/menus/refmenuview.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "designers/bitmaps/imagesform.h"
#include "designers/devices/devices.h"
#include "designers/devices/devicesview.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "olap/editors/cubesform.h"
#include "refedit/commands/itemactions.h"
#include "refedit/forms/refforms.h"
#include "refedit/tools/sysinfo.h"
#include "refedit/usage/filtersform.h"
#include "refedit/usage/filtersview.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditmenus.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "shell/exchange/adoexport.h"
#include "shell/exchange/backupsettings.h"
#include "shell/exchange/cbexport.h"
#include "shell/exchange/cbimport.h"
#include "shell/exchange/orbilinkexport.h"
#include "shell/exchange/xmlexport.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/debugconsole.h"
#include "shell/frame/formmessage.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/styleseditor.h"
#include "shell/menus/inspsettingswindow.h"
#include "shell/menus/reportsmenu.h"
#include "shell/menus/syncmainmenu.h"
#include "shell/menus/tradegroupbar.h"
#include "ui/dialogs.h"
#include "ui/languageevent.h"
#include "ui/mdibar.h"
#include "ui/propstore.h"
#include "ui/smalldlgs.h"

namespace vq {

namespace {

constexpr int32_t kRemoteCommandTimeout = 300000;
constexpr int32_t kMenuCashGroupsRefNo = 94;
constexpr int32_t kParamHideDisabled = 84;
// The frame's help actions by tag, and the help topics they show.
constexpr int kContextHelpTag = 1;
constexpr int kInterfaceHelpTag = 2;
constexpr int32_t kMainHelpTopic = 10;
constexpr int32_t kInterfaceHelpTopic = 27000;

// Top-level submenus of the bar whose entries join a menu the frame has.
const char* FrameMenuFor(const std::string& name) {
  if (name == "bsiDataUser") return "bsiUser";
  if (name == "bsiHelp") return "bsiHelp";
  return nullptr;
}

// Commands the menu runs itself; the others belong to parts of the program
// that are not built yet.
bool IsBuiltCommand(std::string_view target) {
  return target == kCmdSyncOn || target == kCmdSyncOff || target == kCmdRecalcAllPrices || target == kCmdTeamViewer ||
         target == kCmdDataBackup || target == kCmdDataRestore || target == kCmdSQLExchange ||
         target == kCmdOrbilinkExport || target == kCmdSystemInfo || target == kCmdStylesEditor ||
         target == kCmdImportCostCB || target == kCmdSaveReferences || target == kCmdCollectMidData ||
         target == kCmdDebugOn || target == kCmdDebugOff || target == kCmdSyncRefsRequests ||
         target == kCmdRecalcAllCubes;
}

// The windows the menu opens that are no reference editors.
bool IsMenuWindow(std::string_view target) {
  return target == "TfmXMLExport" || target == "TfmCBExParams" || target == kFormInspectorSettings ||
         target == kFormDebugConsole;
}

constexpr uint32_t kDayTimeout = 86400000;

// A server command as a custom property of a reporting server item (1: the
// reference server itself); the server's refusal reaches the user as its error.
void SetReportingServerCommand(int32_t ident, const char* name, uint32_t timeOut) {
  TReferentCollection* servers = GetCollectionByRefNo(kReportServersRefNo, true, true);
  TReferentItem* server = servers != nullptr ? servers->Find(ident) : nullptr;
  if (server == nullptr)
    throw Exception(Format(Translate("The reporting server %d is not in the references: \"%s\" is not sent"),
                           {ident, std::string(name)}));
  if (!SetServerCustProp(server, name, "", timeOut))
    throw Exception(
        Format(Translate("The reporting servers are not kept by a server: \"%s\" is not sent"), {std::string(name)}));
}

// A remote call to the reference server; a failure raises from its last error.
void CallReferenceServer(const char* function, const TArrayOfConst& args) {
  TRPCResults results;
  const bool ok = RPCExecVarRec(RefServerName, function, args, results, kRemoteCommandTimeout);
  if (!ok) throw EReferentException(RefServerName);
}

// The reporting server whose network name is the server the program talks
// to; without such an item the program talks to the reference server (1).
// An editor form or a usage form of that name.
TRefEditFormClass FindFormClass(std::string_view name) {
  TRefEditFormClass cls = FindRefFormClass(name);
  if (cls == nullptr) cls = FindImagesFormClass(name);
  if (cls == nullptr) cls = FindCubesFormClass(name);
  if (cls == nullptr) cls = FindDevicesFormClass(name);
  return cls != nullptr ? cls : FindUsageFormClass(name);
}

}  // namespace

struct TRefFormWindowOwner : IRefEditOwner {
  QWidget* Window = nullptr;
  int CountWindowsOfClass(const std::string& formClass) override {
    QMdiArea* area = nullptr;
    for (QWidget* w = Window->parentWidget(); w != nullptr && area == nullptr; w = w->parentWidget())
      area = qobject_cast<QMdiArea*>(w);
    int count = 0;
    if (area == nullptr) return 1;
    for (QMdiSubWindow* sub : area->subWindowList())
      if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == formClass) ++count;
    return count;
  }
};

TRefFormWindow::TRefFormWindow(TRefEditFormClass formClass, TUserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), className_(formClass->Name), owner_(std::make_unique<TRefFormWindowOwner>()) {
  setObjectName(QString::fromStdString(className_));
  owner_->Window = this;
  form_.reset(formClass->Create(dialogs));
  form_->AfterConstruction(owner_.get());
  form_->FormShow();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // A usage form shows its pivot bar and restaurant selector above the view.
  if (auto* filters = dynamic_cast<TfmFilters*>(form_.get())) {
    filters_ = new TfmFiltersWindow(*filters, this);
    view_ = filters_->View();
    layout->addWidget(filters_);
  } else {
    view_ = new TfmRefEditView(*form_, this);
    layout->addWidget(view_);
    // The devices editor's Drivers tab covers the list with the device tree.
    if (auto* devices = dynamic_cast<TfmDevices*>(form_.get())) EmbedDeviceTree(*devices, *view_);
  }
  if (TRefEditMenus* menus = RefEditMenusOf(*view_)) menus->UseTemplates(ShellState().UserName);
  setWindowTitle(QString::fromStdString(form_->Caption()));
  // A form whose caption follows its data (the referring items' target) retitles its window.
  connect(view_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
}

QToolBar* TRefFormWindow::GetOwnToolBar() const { return view_ != nullptr ? view_->ToolBar() : nullptr; }

bool TRefFormWindow::IsStandAlone() const {
  return qobject_cast<QMdiSubWindow*>(parentWidget()) == nullptr && GetOwnToolBar() == nullptr;
}

TRefFormWindow::~TRefFormWindow() {
  // The frame's copy of the tool bar shows the view's controls: it goes before them.
  delete mergedBar_.data();
  // The view shows the form: it goes first.
  if (filters_ != nullptr)
    delete filters_;
  else
    delete view_;
  filters_ = nullptr;
  view_ = nullptr;
}

bool TRefFormWindow::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(kMsgAltLanguageSwitched) &&
      dynamic_cast<TFormMessageEvent*>(event) != nullptr && view_ != nullptr) {
    QCoreApplication::sendEvent(view_, event);
    return true;
  }
  return QWidget::event(event);
}

int32_t SelectItemFromList(int32_t refNo, int32_t preselect) {
  TItemSelectModel model(EditableItems(refNo));
  QDialog dialog;
  dialog.setObjectName("RSelectForm");
  dialog.setWindowTitle(TranslateToWide("Select Restaurant"));
  dialog.setWindowFlags(Qt::Tool);
  dialog.resize(200, 400);
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* edit = new QLineEdit(&dialog);
  auto* list = new QListWidget(&dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(edit);
  layout->addWidget(list);
  layout->addWidget(buttons);
  QTimer timer;
  timer.setSingleShot(true);
  timer.setInterval(500);
  const auto show = [&] {
    list->clear();
    for (const TRestaurantChoice* row : model.Rows()) list->addItem(QString::fromStdString(row->Name));
    list->setCurrentRow(model.Selected());
  };
  QObject::connect(edit, &QLineEdit::textChanged, &timer, [&timer] { timer.start(); });
  QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
    if (model.ApplyFilter(edit->text().toStdString())) show();
  });
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&model](int row) { model.Select(row); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  model.ShowAll(preselect);
  show();
  return model.Result(dialog.exec() == QDialog::Accepted);
}

TRefMenu::TRefMenu(TfmMain& frame, std::vector<std::string> args, std::string remoteSupportCommand)
    : QObject(&frame), frame_(frame), args_(std::move(args)), remoteSupport_(std::move(remoteSupportCommand)) {
  setObjectName("fmData");
  Build();
  ApplyStates();
  guids_.Add(kShowTradeGroupGuid, "bbShowTradeGroup");
  tradeGroupBar_ = new TTradeGroupBar(frame_);
  if (QMenu* restaurants = Menu("bsRestaurant"))
    connect(restaurants, &QMenu::aboutToShow, this, &TRefMenu::BuildRestaurantMenu);
  if (QMenu* reports = Menu("bsReports")) connect(reports, &QMenu::aboutToShow, this, &TRefMenu::BuildReportsMenu);
  syncMenu_ = new TMainMenuSyncMenu(this);
  syncMenu_->Attach(Menu("bsiSyncRest"), Menu("bsiSyncRegn"), Menu("bsiSyncConc"), Menu("bsiSyncFran"));
}

namespace {
void AddReportEntries(QMenu* menu, const std::vector<TReportsMenuNode>& entries, int& number) {
  for (const TReportsMenuNode& node : entries) {
    if (node.IsGroup) {
      QMenu* sub = menu->addMenu(QString::fromStdString(node.Caption));
      sub->setObjectName(QString("bsi%1").arg(number++));
      AddReportEntries(sub, node.Children, number);
      continue;
    }
    if (node.BeginGroup && !menu->actions().isEmpty()) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromStdString(node.Caption));
    action->setObjectName(QString("bb%1").arg(number++));
    action->setData(node.Ident);
    const int32_t ident = node.Ident;
    QObject::connect(action, &QAction::triggered, menu, [ident] {
      try {
        TReferentCollection* reports = GetCollectionByRefNo(kOlapReportsRefNo, true, false);
        TReferentItem* report = reports != nullptr ? reports->Find(ident) : nullptr;
        if (ReportAllowed(report)) OpenOlapReport(report, 0);
      } catch (const std::exception& ex) {
        ShowErrorBox(0, ex.what(), MsgButtons({mbOK}));
      }
    });
  }
}
}  // namespace

int TRefMenu::BuildReportsMenu() {
  QMenu* menu = Menu("bsReports");
  if (menu == nullptr) return 0;
  menu->clear();
  const TReportsMenu reports = vq::BuildReportsMenu();
  int number = 1;
  AddReportEntries(menu, reports.Entries, number);
  return reports.Reports;
}

void TRefMenu::HideEmptyReports() {
  if (BuildReportsMenu() > 0) return;
  if (TRefMenuItemState* state = model_.State("bsReports")) state->Visible = false;
  ApplyStates();
}

void TRefMenu::BuildRestaurantMenu() {
  QMenu* menu = Menu("bsRestaurant");
  if (menu == nullptr) return;
  menu->clear();
  const std::vector<TRestaurantChoice> restaurants = EditableRestaurants();
  const int32_t current = CurrentRestaurantIdent();
  const auto report = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const std::exception& ex) {
      ShowErrorBox(0, ex.what(), MsgButtons({mbOK}));
    }
  };
  if (OffersRestaurantList(FindCmdLineSwitch(args_, "debug"), restaurants.size())) {
    menu->addAction(TranslateToWide("<select from list>"), this, [report] {
      report([] {
        const int32_t chosen = SelectItemFromList(kRestaurantsRefNo, CurrentRestaurantIdent());
        if (chosen != -1) SetCurrentRestaurant(chosen);
      });
    });
  }
  int number = 1;
  for (const TRestaurantChoice& r : restaurants) {
    QAction* action = menu->addAction(QString::fromStdString(r.Name));
    action->setObjectName(QString("bb%1").arg(number++));
    action->setData(r.Ident);
    action->setCheckable(true);
    action->setChecked(r.Ident == current);
    action->setEnabled(r.Ident != current);
    const int32_t ident = r.Ident;
    connect(action, &QAction::triggered, this, [report, ident] { report([ident] { SetCurrentRestaurant(ident); }); });
  }
  UpdateMainCaption();
}

// The start-up pointed the editors' form opening at this menu: it goes with it.
TRefMenu::~TRefMenu() { OpenRefEditFormHook.Reset(); }

void TRefMenu::Build() {
  // The current submenu of each depth while the flat table is read.
  std::vector<QMenu*> parents;
  bool groupBreak = false;
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    parents.resize(e.Depth);
    QMenu* parent = e.Depth == 0 ? nullptr : parents.back();
    if (e.Kind == TRefMenuKind::Separator) {
      groupBreak = true;
      continue;
    }
    if (parent && groupBreak && !parent->actions().isEmpty()) parent->addSeparator();
    groupBreak = false;
    QAction* action = nullptr;
    if (e.Kind == TRefMenuKind::Submenu) {
      QMenu* menu = nullptr;
      if (e.Depth == 0) {
        if (const char* shared = FrameMenuFor(e.Name)) {
          menu = frame_.menuBar()->findChild<QMenu*>(shared);
          if (menu) menu->addSeparator();
        }
      }
      if (menu == nullptr) {
        menu = new QMenu(TranslateToWide(e.Caption), parent ? static_cast<QWidget*>(parent) : &frame_);
        menu->setObjectName(e.Name);
        if (parent)
          parent->addMenu(menu);
        else
          frame_.MergeMenu(menu);
      }
      menus_.emplace(e.Name, menu);
      action = menu->menuAction();
      parents.push_back(menu);
    } else {
      QWidget* owner = parent ? static_cast<QWidget*>(parent) : &frame_;
      action = new QAction(TranslateToWide(e.Caption), owner);
      action->setObjectName(e.Name);
      if (parent) parent->addAction(action);
      const TRefMenuEntry* entry = &e;
      connect(action, &QAction::triggered, this, [this, entry] {
        try {
          Trigger(*entry);
        } catch (const std::exception& ex) {
          ShowErrorBox(0, ex.what(), MsgButtons({mbOK}));
        }
      });
    }
    if (e.Tag() != 0) action->setData(e.Tag());
    actions_.emplace(e.Name, action);
  }
}

QAction* TRefMenu::Action(const std::string& name) const {
  const auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* TRefMenu::Menu(const std::string& name) const {
  const auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}

bool TRefMenu::TargetAvailable(const TRefMenuEntry& entry) const {
  if (entry.Target[0] == '\0') return true;
  if (entry.IsCommand()) {
    if (std::string_view(entry.Target) == kCmdTeamViewer) return !remoteSupport_.empty();
    return IsBuiltCommand(entry.Target);
  }
  if (IsMenuWindow(entry.Target)) return true;
  return FindFormClass(entry.Target) != nullptr;
}

TRefMenuInputs TRefMenu::Inputs() const {
  TRefMenuInputs in;
  in.Debug = FindCmdLineSwitch(args_, "debug");
  in.DisablePlugins = FindCmdLineSwitch(args_, "disablePlugins");
  in.HideDisabled = GetParamBool(kParamHideDisabled, false);
  in.TagAllowed = &MenuTagAllowed;
  in.HasPrivilege = &UserHasPrivilege;
  in.SyncAllowed = UserHasCollectionPrivilege(CollectionByRefNo(kMenuCashGroupsRefNo), 1);
  in.ParameterOn = [](int32_t parameter) { return GetParamBool(parameter, false); };
  in.ConnectedServerIdent = ConnectedReportingServerIdent();
  in.TargetAvailable = [this](const TRefMenuEntry& e) { return TargetAvailable(e); };
  return in;
}

void TRefMenu::ShowHelp(int tag) {
  if (tag == kContextHelpTag) {
    QMdiSubWindow* sub = frame_.MdiArea()->currentSubWindow();
    if (auto* window = sub != nullptr ? qobject_cast<TRefFormWindow*>(sub->widget()) : nullptr)
      if (QAction* help = window->View().CommandAction("aContextHelp")) {
        help->trigger();
        return;
      }
    ProgramDialogs().RunModal(&DefaultShowHelp, RefEditHelpKeyword(), kMainHelpTopic);
  } else if (tag == kInterfaceHelpTag) {
    ProgramDialogs().RunModal(&DefaultShowHelp, RefEditHelpKeyword(), kInterfaceHelpTopic);
  }
}

void TRefMenu::UpdateMenuState() {
  if (!frame_.HasHelpHandler()) frame_.SetHelpHandler([this](int tag) { ShowHelp(tag); });
  model_.UpdateMenuState(Inputs());
  ApplyStates();
  UpdateMainCaption();
  guids_.AddBuiltIns();
}

void TRefMenu::UpdateMainCaption() {
  const std::string title = Translate(kManagerAppTitle);
  const std::string missing = Translate("N/A");
  const auto nameOf = [&](const TObject* item) {
    const QString name = GetItemWideCaption(item);
    return name.isEmpty() ? missing : name.toStdString();
  };
  TReferentItem* restaurant = nullptr;
  if (TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo); restaurants != nullptr)
    if (const int32_t ident = CurrentRestaurantIdent(); ident > 0) restaurant = FindItem(restaurants, ident, false);
  TReferentItem* server = nullptr;
  if (CollectionByRefNo(kReportServersRefNo) != nullptr)
    server = FindItemWithFilterByRefNo(kReportServersRefNo,
                                       MakeItemFilter<TFindByNetName>(true, {TVarRec(RefServerName)}).Get());
  const auto* reportServer = ObjectAs<TVQReportServer>(static_cast<TObject*>(server));
  const std::string netName = reportServer && !reportServer->FNetworkName.Value().empty()
                                  ? std::string(reportServer->FNetworkName.Value())
                                  : missing;
  frame_.setWindowTitle(QString::fromStdString(
      Format(Translate("%s (Restaurant: %s, server: %s [%s])"), {title, nameOf(restaurant), nameOf(server), netName})));
}

QAction* TRefMenu::FindMenuItemByGuid(const std::string& guid) const {
  const std::optional<std::string> name = guids_.FindItemByGuid(guid);
  return name ? Action(*name) : nullptr;
}

QAction* TRefMenu::MakeMainMenuItem(const std::string& guid, QMenu* target, int flags) {
  const std::string name = PluginMenuItemName(guid);
  QAction* action = Action(name);
  if (action == nullptr) {
    if (flags & 16) {
      auto* menu = new QMenu(&frame_);
      menu->setObjectName(QString::fromStdString(name));
      menus_.emplace(name, menu);
      action = menu->menuAction();
    } else {
      action = new QAction(&frame_);
      connect(action, &QAction::triggered, this, [this, name] {
        const std::string pluginGuid = GuidOfPluginMenuItem(name);
        if (!pluginGuid.empty() && pluginOpener_) pluginOpener_(pluginGuid, pluginGuid);
      });
    }
    action->setObjectName(QString::fromStdString(name));
    actions_.emplace(name, action);
  }
  guids_.Add(guid, name);
  if (target != nullptr) {
    if (flags & 8) target->addSeparator();
    target->addAction(action);
  }
  return action;
}

void TRefMenu::ApplyStates() {
  for (const auto& [name, action] : actions_) {
    const TRefMenuItemState* s = model_.State(name);
    if (s == nullptr) continue;
    // The frame's own menus keep the frame's enabling.
    const bool frameMenu = action->menu() && action->menu()->parent() == &frame_ && FrameMenuFor(name) == nullptr &&
                           frame_.menuBar()->actions().contains(action);
    if (!frameMenu) action->setEnabled(s->Enabled);
    if (FrameMenuFor(name) == nullptr) action->setVisible(s->Visible);
  }
}

void TRefMenu::Trigger(const TRefMenuEntry& entry) {
  if (entry.Flags & rmCheckPrivilege) CheckPrivilege(entry.Privilege);
  if (entry.IsCommand()) {
    RunCommand(entry);
    return;
  }
  if (std::string_view(entry.Target) == "TfmXMLExport") {
    RunXMLExport(&frame_);
    return;
  }
  if (std::string_view(entry.Target) == "TfmCBExParams") {
    TfmCBExParams dialog(ShellState().IniFileName, QCoreApplication::applicationDirPath().toStdString(), &frame_);
    dialog.exec();
    if (dialog.Failure()) std::rethrow_exception(dialog.Failure());
    return;
  }
  if (std::string_view(entry.Target) == kFormInspectorSettings) {
    auto* window = static_cast<TfmSettings*>(frame_.openMdiWindow(
        TfmSettings::staticMetaObject, [](QWidget* owner) { return new TfmSettings(owner); }, 1));
    // Without the settings collections the window has told why and goes.
    if (window != nullptr && !window->Opened())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) sub->close();
    return;
  }
  if (std::string_view(entry.Target) == kFormDebugConsole) {
    frame_.openMdiWindow<TfmViewDebugConsole>(1);
    return;
  }
  if (entry.Target[0] != '\0') OpenForm(entry.Target);
}

TRefFormWindow* TRefMenu::OpenForm(const std::string& formClass) {
  return OpenForm(FindFormClass(formClass), ProgramDialogs());
}

TRefFormWindow* TRefMenu::OpenForm(TRefEditFormClass cls, TUserDialogs& dialogs) {
  if (cls == nullptr) return nullptr;
  for (QMdiSubWindow* sub : frame_.MdiArea()->subWindowList()) {
    if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == cls->Name) {
      frame_.MdiBar()->ShowForm(w);
      return w;
    }
  }
  // Every editor form shares the window class: reuse goes by form name above.
  return static_cast<TRefFormWindow*>(frame_.openMdiWindow(
      TRefFormWindow::staticMetaObject,
      [cls, &dialogs](QWidget* owner) { return new TRefFormWindow(cls, dialogs, owner); }, -1));
}

void TRefMenu::RunCommand(const TRefMenuEntry& entry) {
  const std::string_view target = entry.Target;
  if (target == kCmdSyncOn || target == kCmdSyncOff) {
    const bool on = target == kCmdSyncOn;
    if (!ProgramDialogs().AskYesNo(
            Translate(on ? "Do you really want to switch synchronization ON for all Cash Servers?"
                         : "Do you really want to switch synchronization OFF for all Cash Servers?")))
      return;
    CallReferenceServer(kRefSwitchMidServers, {TVarRec(on)});
  } else if (target == kCmdRecalcAllPrices) {
    RunWithWaitWindow([] { CallReferenceServer(kRefRecalcAllPrices, {}); }, Translate("Recalculating prices..."), {});
  } else if (target == kCmdDataBackup) {
    RunDataBackup(&frame_);
  } else if (target == kCmdDataRestore) {
    RunDataRestore(&frame_);
  } else if (target == kCmdSQLExchange) {
    EditSettingsItem(ProgramDialogs(), std::make_unique<TADOexportSettings>(), {}, sfFreeAfterOk,
                     StoreBaseFolder() + "/user.ini");
  } else if (target == kCmdOrbilinkExport) {
    EditSettingsItem(ProgramDialogs(), std::make_unique<TOrbilinkExportSettings>(), {}, sfFreeAfterOk,
                     StoreBaseFolder() + "/user.ini");
  } else if (target == kCmdImportCostCB) {
    RunCostImportCommand();
  } else if (target == kCmdSystemInfo) {
    RunSettingsAnalysis(ProgramDialogs(), true);
  } else if (target == kCmdStylesEditor) {
    ShowStylesEditor(frame_);
  } else if (target == kCmdSaveReferences) {
    SetReportingServerCommand(1, "SaveReferences", kDayTimeout);
  } else if (target == kCmdCollectMidData) {
    SetReportingServerCommand(1, "CollectMidData", kDayTimeout);
  } else if (target == kCmdDebugOn || target == kCmdDebugOff) {
    SetReportingServerCommand(1, target == kCmdDebugOn ? "TurnDebugOn" : "TurnDebugOff",
                              static_cast<uint32_t>(ShellState().ShortTimeout));
  } else if (target == kCmdSyncRefsRequests) {
    const int32_t connected = ConnectedReportingServerIdent();
    // The state update hides the entry while the reference server itself is connected.
    if (connected == 1) throw Exception("Synchronize references: not needed when connected to the reference server");
    SetReportingServerCommand(connected, "SyncRefsRequests", static_cast<uint32_t>(ShellState().ShortTimeout));
  } else if (target == kCmdRecalcAllCubes) {
    TReferentCollection* cubes = GetCollectionByRefNo(kOlapCubesRefNo, true, true);
    if (cubes != nullptr) CheckPrivilege(cubes->GetUpdateRight());
    CallReferenceServer(kRefRecalcCubes, {});
  } else if (target == kCmdTeamViewer) {
    // A configured program, no shell and no arguments; off while unset.
    if (!remoteSupport_.empty()) QProcess::startDetached(QString::fromStdString(remoteSupport_), {});
  }
}

}  // namespace vq

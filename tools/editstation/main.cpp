// vq7-editstation <ini file>: a manager station that an end-to-end test
// drives line by line over its standard input. It runs the manager's own
// start-up, login and loading offscreen and keeps one reference editor
// window open; server events reach the window while it waits for input.
// Each command answers one line, "OK ..." or "ERR <code> <message>"; "help"
// lists the commands with their arguments and "help <command>" tells what one
// does and answers; "quit" ends.
// [Test] Server names the reference server (default S); [Test] LockOnEdit
// switches lock-on-edit on; [Test] LogFile keeps the station's errors and
// traces; [REFEDIT] ManualPriceSave as the manager reads it. An ini without a
// [Test] section is a manager's: its [REFEDIT] Server and LockOnEdit count,
// and with [DBSync] the login loads from the DB-sync copy as the manager's does.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "common/commandtable.h"
#include "core/system/rpc.h"
#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/imagesform.h"
#include "designers/bitmaps/pictureeditor.h"
#include "designers/devices/devices.h"
#include "designers/devices/devicetemplates.h"
#include "designers/devices/devicetree.h"
#include "designers/devices/driverlist.h"
#include "designers/keyboard/layoutopen.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/generatedprops.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/itemsof.h"
#include "domain/model/namedclassifier.h"
#include "domain/staff/access.h"
#include "domain/staff/manuser.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/xmlbasket.h"
#include "inspector/base/inspectorview.h"
#include "inspector/domainrows/accounteditors.h"
#include "inspector/domainrows/schedules.h"
#include "inspector/editors/stdeditors.h"
#include "inspector/prices/taxgroups.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/xsdsettings.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "kernel/scripteddialogs.h"
#include "kernel/taskkernel.h"
#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refedit/forms/refforms.h"
#include "refedit/forms/tradegroupsform.h"
#include "refedit/tools/history.h"
#include "refedit/tools/xmlexchangecmds.h"
#include "refedit/tools/xmlexchangeform.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refload/dbsyncboot.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/managerini.h"
#include "shell/frame/program.h"
#include "shell/frame/shellhooks.h"
#include "shell/menus/menuregs.h"
#include "ui/guibridge.h"
#include "ui/loginedit.h"
#include "ui/password.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

using tools::TCommandTable;

// An editor over one collection, as the editor forms of the collections set themselves up.
class TfmCollectionEdit : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmCollectionEdit";
  TfmCollectionEdit(TUserDialogs& dialogs, int32_t refNo) : TfmRefEdit(dialogs), refNo_(refNo) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(refNo_);
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    TfmRefEdit::GetCaptionInfo(caption, imageIndex);
    if (!TabSet().List().empty()) caption = TabSet().List().front().Caption;
  }

 private:
  int32_t refNo_;
};

class TEditStation {
 public:
  TEditStation(TScriptedDialogs& dialogs, const std::string& server, bool lockOnEdit, const std::string& iniFile)
      : server_(server), lockOnEdit_(lockOnEdit), iniFile_(iniFile), dialogs_(dialogs) {
    // The windows' error messages are the station's failures.
    dialogs_.OnMessage = [this](TMessageKind kind, const std::string& text) {
      if (kind == TMessageKind::Error) asked_.push_back(text);
    };
    AnswerChoicesNo();
    const auto confirm = [this](const std::string& question) {
      questions_.push_back(question);
      return yes_;
    };
    dialogs_.OnQuestion = confirm;
  }
  ~TEditStation() {
    dialogs_.OnQuestion = nullptr;
    dialogs_.OnMessage = nullptr;
    dialogs_.OnChoice = nullptr;
    view_.reset();
    window_.reset();
  }

  std::string Run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    return commands_.Dispatch(line, in, command);
  }

 private:
  using TCommandHandler = std::function<std::string(std::istringstream&, const std::string&)>;

  // The station's commands; those of the open window answer "ERR 0 no window" without one.
  TCommandTable<std::istringstream&, const std::string&> MakeCommands() {
    return {
        {"login", "<user> [<password>]", "the manager's login and loading: \"OK <user ident>\"",
         [this](std::istringstream& in, const std::string& command) -> std::string {
           std::string user, password;
           in >> user >> password;
           ShellState().ServerName = server_;
           ShellState().LockOnEdit = lockOnEdit_;
           ShellState().ManualPriceSave = ReadLoginSettings(TMemIniFile(iniFile_), "").ManualPriceSave;
           // The logged-in user's record, as the shell's login fills it: the
           // editors' checks ask its privileges.
           TManUserInfo& record = CurrentManUser();
           const TLoginSteps steps = ManagerLoginSteps();
           steps.Login(user, password, record);
           // The local databases as the login form prepares them: with a [DBSync]
           // section the references load from the DB-sync copy.
           ShellState().StartFolder = std::filesystem::current_path().string();
           if (TNetKernel* kernel = NetKernel()) ShellState().ClientName = kernel->StationName();
           ReadLocalDBKeySetting(TMemIniFile(iniFile_), std::filesystem::absolute(iniFile_).parent_path().string());
           PrepareManagerLocalDatabases(iniFile_, nullptr);
           steps.LocalDBPrepared();
           steps.ReferenceLoader([](int, int) { return true; });
           if (CurrentDBSyncSession()) {
             steps.SyncAfterLogin([](int, int) { return true; });
             StartDBSyncAppliers();
           }
           // The editor forms and link editors, as the manager registers them with its menu once loaded.
           RegisterRefForms();
           InstallLinkChooser(dialogs_);
           RegisterMenuLinkTypes();
           RegisterMenuLinkProperties();
           return "OK " + std::to_string(record.FIdent);
         }},
        {"gentype", "<name> <kind:int> <class>",
         "an active generated-property type \"gen<name>\" of that value kind for items of the "
         "class, in an active group of its own, with a class description of the class when "
         "none names it, committed at once: \"OK <type ident>\"",
         [](std::istringstream& in, const std::string& command) -> std::string {
           std::string name, className;
           int32_t kind = 0;
           in >> name >> kind >> className;
           return MakeGeneratedPropType(name, kind, className);
         }},
        {"http", "",
         "starts the station's HTTP server as the manager does after its login (settings from "
         "the ini file): \"OK <port>\"",
         [this](std::istringstream& in, const std::string& command) -> std::string {
           TMemIniFile ini(iniFile_);
           const int port = StartStationHTTPServer({"vq7-editstation", iniFile_}, ReadLoginSettings(ini, ""));
           return port > 0 ? "OK " + std::to_string(port) : "ERR 0 no HTTP server";
         }},
        {"open", "<collection:int>", "an editor window over that collection (by number): \"OK <rows>\"",
         [this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t refNo = 0;
           in >> refNo;
           view_.reset();
           window_ = std::make_unique<TfmCollectionEdit>(dialogs_, refNo);
           window_->AfterConstruction();
           window_->FormShow();
           if (lockOnEdit_)
             for (const TvqTab& tab : window_->TabSet().List()) tab.Collection->SetLockOnEdit(true);
           view_ = std::make_unique<TfmRefEditView>(*window_);
           view_->resize(760, 480);
           view_->show();
           return "OK " + std::to_string(window_->Rows().Rows().size());
         }},
        {"form", "<class>", "the registered editor form of that name instead: \"OK <rows>\"",
         [this](std::istringstream& in, const std::string& command) -> std::string {
           std::string name;
           in >> name;
           TRefEditFormClass form = FindRefFormClass(name);
           if (form == nullptr) form = FindImagesFormClass(name);
           if (form == nullptr) form = FindDevicesFormClass(name);
           if (form == nullptr) return "ERR 0 no form " + name;
           view_.reset();
           window_.reset(form->Create(dialogs_));
           window_->AfterConstruction();
           window_->FormShow();
           view_ = std::make_unique<TfmRefEditView>(*window_);
           view_->resize(900, 480);
           view_->show();
           return "OK " + std::to_string(window_->Rows().Rows().size());
         }},
        {"xmlbasket", "<collection:int> <ident:int> ...",
         "\"Save item(-s) to XML file...\" on those items: \"OK <links in the basket>\"",
         XMLExchange([this](std::istringstream& in, size_t) -> std::string {
           int32_t refNo = 0, ident = 0;
           in >> refNo;
           TReferentCollection* c = CollectionByRefNo(refNo);
           if (c == nullptr) return "ERR 0 no collection";
           std::vector<TReferentItem*> items;
           while (in >> ident) {
             TReferentItem* item = FindItem(c, ident, false);
             if (item == nullptr) return "ERR 0 no item " + std::to_string(ident);
             items.push_back(item);
           }
           if (!RunXMLCommand("TReferentItemSaveItemToXML", window_.get(), items)) return Asked("not offered");
           auto* basket = XMLWindow<TfmRefsEditXMLExchange>();
           if (basket == nullptr) return "ERR 0 no exchange window";
           // The root link is no item's.
           return "OK " + std::to_string(basket->Basket().GetCount() - 1 + basket->Basket().GetLeafLinks()->GetCount());
         })},
        {"xmlsave", "<file>", "the basket window's \"Save XML File\" into file: \"OK <bytes>\"",
         XMLExchange([this](std::istringstream& in, size_t) -> std::string {
           std::string file;
           in >> file;
           auto* basket = XMLWindow<TfmRefsEditXMLExchange>();
           if (basket == nullptr) return "ERR 0 no exchange window";
           dialogs_.OnFile = [file](const TFileChoice& choice) { return choice.Save ? file : std::string(); };
           if (!RunXMLCommand("TRefsEditXMLExchangeSaveEm", basket, {})) return Asked("not offered");
           std::error_code error;
           const auto size = std::filesystem::file_size(file, error);
           return error ? "ERR 0 no file" : "OK " + std::to_string(size);
         })},
        {"xmlload", "<file>",
         "a fresh exchange window's \"Load XML File\" of file: \"OK <names of the linked items it "
         "lists, sorted, joined by |>\"",

         XMLExchange([this](std::istringstream& in, size_t before) -> std::string {
           std::string file;
           in >> file;
           xmlViews_.erase(xmlLoaded_.get());
           xmlLoaded_ = std::make_unique<TfmRefsEditXMLExchange>(dialogs_);
           xmlLoaded_->AfterConstruction();
           xmlLoaded_->FormShow();
           dialogs_.OnFile = [file](const TFileChoice& choice) { return choice.Save ? std::string() : file; };
           if (!RunXMLCommand("TRefsEditXMLExchangeLoadEm", xmlLoaded_.get(), {})) return Asked("not offered");
           if (asked_.size() > before) return Asked("load failed");
           // Every link hangs under the root link: its rows are the loaded items.
           TXMLExchangeClassifier& basket = xmlLoaded_->Basket();
           if (basket.GetRootLink() == nullptr || !xmlLoaded_->SelectGroups({basket.GetRootLink()}))
             return "ERR 0 no root link";
           std::vector<std::string> names;
           for (const TListRow& row : xmlLoaded_->Rows().Rows()) names.push_back(row.first->GetItemName());
           return "OK " + SortedText(names);
         })},
        {"xmlimport", "",
         "that window's \"Add items\", answered \"&Yes\": \"OK <rows of the import status window: "
         "name=imported or the message, sorted, joined by |>\"",

         XMLExchange([this](std::istringstream& in, size_t) -> std::string {
           if (xmlLoaded_ == nullptr) return "ERR 0 nothing loaded";
           // The backup question's "&Yes".
           dialogs_.OnChoice = [](const TChoice&) { return 0; };
           if (!RunXMLCommand("TRefsEditXMLExchangeCommit", xmlLoaded_.get(), {})) return Asked("not offered");
           auto* status = XMLWindow<TfmRefsEditXMLItemsImportStatus>();
           if (status == nullptr) return "ERR 0 no status window";
           std::vector<std::string> rows;
           for (const TListRow& row : status->Rows().Rows()) {
             auto* line = ObjectAs<TXMLItemsImportStatus>(static_cast<TObject*>(row.second));
             if (line == nullptr) continue;
             rows.push_back(line->GetItemName() + "=" + (line->FimportState ? "imported" : line->Fdescription));
           }
           return "OK " + SortedText(rows);
         })},
        {"xmlshot", "exchange|status <file>", "the loaded exchange window or the status window as a PNG",
         XMLExchange([this](std::istringstream& in, size_t) -> std::string {
           std::string which, file;
           in >> which >> file;
           TfmRefEdit* form = which == "exchange" ? static_cast<TfmRefEdit*>(xmlLoaded_.get())
                                                  : XMLWindow<TfmRefsEditXMLItemsImportStatus>();
           if (form == nullptr) return "ERR 0 no window " + which;
           // The view stays with its form: a form outlives none of its views.
           std::unique_ptr<TfmRefEditView>& view = xmlViews_[form];
           if (view == nullptr) {
             view = std::make_unique<TfmRefEditView>(*form);
             view->resize(900, 420);
             view->show();
           }
           QApplication::processEvents();
           return view->grab().save(QString::fromStdString(file), "PNG") ? "OK" : "ERR 0 not saved";
         })},
        {"kbdlayout", "<ident:int> <folder>",
         "the layout's \"Keys\" row: the layout editor, its keyboard's driver fetched below "
         "folder: \"OK <keys of the keyboard>\"",
         [this](std::istringstream& in, const std::string&) -> std::string {
           int32_t ident = 0;
           std::string folder;
           in >> ident >> folder;
           TReferentItem* layout = FindItemByRefNo(kKbdLayoutsRefNo, ident, false);
           if (layout == nullptr || folder.empty()) return "ERR 0 no layout " + std::to_string(ident);
           InstallKeyboardLayoutEditor([folder] { return folder; });
           layoutForm_ = OpenKbdLayoutEditor(static_cast<TKbdLayout*>(layout));
           return "OK " + std::to_string(KbdLayoutKeyCount(*layoutForm_));
         }},
        {"kbdkey", "<code:int> dish|digit <value:int>",
         "the key of that code gets the dish of that ident, or the special input of that "
         "digit: \"OK\"",
         LayoutEditor([](TfmLayout& form, std::istringstream& in) -> std::string {
           int32_t code = 0, value = 0;
           std::string kind;
           in >> code >> kind >> value;
           TReferentItem* dish = kind == "dish" ? FindItemByRefNo(kMenuItemsRefNo, value, false) : nullptr;
           if ((kind == "dish" && dish == nullptr) || !AssignKbdLayoutKey(form, code, dish, value))
             return "ERR 0 not assigned";
           return "OK";
         })},
        {"kbdsave", "", "the layout editor's Save: \"OK\"",
         LayoutEditor([this](TfmLayout& form, std::istringstream&) -> std::string {
           const size_t before = asked_.size();
           if (!SaveKbdLayout(form) || asked_.size() > before) return Asked("save failed");
           return "OK";
         })},
        {"kbdkeys", "<code:int> ...", "\"OK <caption of each key, joined by |>\" as the editor shows them",
         LayoutEditor([](TfmLayout& form, std::istringstream& in) -> std::string {
           std::string shown;
           for (int32_t code = 0, n = 0; in >> code; ++n)
             shown += (n == 0 ? "" : "|") + KbdLayoutKeyCaption(form, code);
           return "OK " + shown;
         })},
        {"devtree", "",
         "the devices editor's Drivers tab (after \"form TfmDevices\" and \"group 71 <station>\"): "
         "\"OK <row texts joined by |>\"",
         DeviceTree([this](TDeviceCall& call) -> std::string {
           for (size_t i = 0; i < window_->TabSet().List().size(); ++i)
             if (window_->TabSet().List()[i].Tag == kDevicesDriversTab && !window_->TabSet().List()[i].Properties) {
               if (!window_->SelectTab(static_cast<int>(i))) return Asked("tab refused");
               call.Tree.ReloadTree();
               return DeviceRows(call.Tree);
             }
           return "ERR 0 no drivers tab";
         })},
        {"devplug", "<file> <row:int>",
         "the driver list's module dropped on the row (-1: the top level): the rows as devtree "
         "answers them",
         DeviceTree([this](TDeviceCall& call) -> std::string {
           std::string file;
           int32_t row = -1;
           call.In >> file >> row;
           TWModDescript* module = GetWorkModDescList(true)->FindModule(file, 1);
           if (module == nullptr) return "ERR 0 no module " + file;
           TCoreDragContainer drag(*module, nullptr);
           call.Tree.DragEnter(drag);
           const bool dropped = call.Tree.Drop(drag, row);
           call.Tree.DragLeave();
           if (!dropped || asked_.size() > call.Before) return Asked("not plugged");
           return DeviceRows(call.Tree);
         })},
        {"devselect", "<file>", "the row of that module selected: \"OK <row>\"",
         DeviceTree([](TDeviceCall& call) -> std::string {
           std::string file;
           call.In >> file;
           for (int32_t row = 0; row < call.Tree.RowCount(); ++row)
             if (call.Tree.RowNode(row)->FileName == file && call.Tree.SelectRow(row))
               return "OK " + std::to_string(row);
           return "ERR 0 no module " + file;
         })},
        {"devlinked", "", "\"OK <idents of the logical devices running the selected module>\"",
         DeviceTree(
             [](TDeviceCall& call) -> std::string {
               std::string idents;
               TReferentCollection* logical = CollectionByRefNo(kDevicesRefNo);
               for (int32_t i = 0; logical != nullptr && i < logical->GetCount(); ++i) {
                 auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(logical->GetItem(i)));
                 if (device != nullptr && SameText(device->FModule.Value(), call.Module->FileName) &&
                     device->FModuleNum == call.Module->Number)
                   idents += (idents.empty() ? "" : " ") + std::to_string(device->GetIdent());
               }
               return "OK " + idents;
             },
             true)},
        {"devvalue", "<parameter:int> [<text>]", "the selected module's parameter, set first when given: \"OK <text>\"",
         DeviceTree(
             [this](TDeviceCall& call) -> std::string {
               // Set inside the tree's change events, as the inspector sets it.
               int32_t ident = 0;
               std::string value;
               call.In >> ident >> value;
               if (!value.empty()) {
                 if (!call.Devices.ModuleModifying()) return Asked("value refused");
                 call.Module->Params->Obtain(ident)->FValStr = value;
                 call.Devices.ModuleModified();
               }
               TCashParamValue* stored = call.Module->Params->FindByIdent(ident);
               return "OK " + (stored ? stored->FValStr : std::string());
             },
             true)},
        {"devtemplate", "save|load <line>",
         "the selected module's values saved to or loaded from the server's template line: "
         "\"OK\"",
         DeviceTree(
             [this](TDeviceCall& call) -> std::string {
               std::string how, line;
               call.In >> how >> line;
               try {
                 if (how == "save")
                   call.Tree.SaveTemplate(line);
                 else if (how == "load")
                   call.Tree.LoadTemplate(line);
                 else
                   return "ERR 0 save or load";
               } catch (const Exception& e) {
                 return Asked(e.Message());
               }
               return asked_.size() > call.Before ? Asked("template refused") : "OK";
             },
             true)},
        {"group", "<collection:int> <ident:int>", "selects that tree group alone",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t refNo = 0, ident = 0;
           in >> refNo >> ident;
           TReferentCollection* c = CollectionByRefNo(refNo);
           TReferentItem* group = c != nullptr ? FindItem(c, ident, false) : nullptr;
           if (group == nullptr || !window_->SelectGroups({group})) return Asked("no group " + std::to_string(ident));
           window_->UpdateTabs();
           window_->drawListItems();
           return "OK";
         })},
        {"tab", "<collection:int> <tag:int>", "selects the tab over that collection with that tag",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t refNo = 0, tag = 0;
           in >> refNo >> tag;
           for (size_t i = 0; i < window_->TabSet().List().size(); ++i) {
             const TvqTab& tab = window_->TabSet().List()[i];
             TReferentCollection* c = TvqTab::GetCollection(&tab);
             if (!tab.Properties && c != nullptr && c->GetRefID() == refNo && tab.Tag == tag)
               return window_->SelectTab(static_cast<int>(i)) ? "OK" : Asked("tab refused");
           }
           return "ERR 0 no tab";
         })},
        {"kind", "<kind:int>", "the trade groups' kind combo picks that kind",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int kind = 0;
           in >> kind;
           auto* combo = dynamic_cast<ITradeKindCombo*>(window_.get());
           if (combo == nullptr) return "ERR 0 no kind combo";
           combo->KindChanged(static_cast<TTradeObj>(kind));
           return combo->GetSelectedKind() == kind ? "OK" : "ERR 0 kind not offered";
         })},
        {"drop", "<collection:int> ...",
         "the items of those idents dropped on the list's empty spot: the form's own drop, "
         "else links on the current tab",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t refNo = 0, ident = 0;
           in >> refNo;
           TReferentCollection* c = CollectionByRefNo(refNo);
           if (c == nullptr) return "ERR 0 no collection";
           std::vector<TReferentItem*> items;
           while (in >> ident)
             if (TReferentItem* item = FindItem(c, ident, false)) items.push_back(item);
           const size_t before = asked_.size();
           int made = 0;
           if (window_->Policies().Drop->AcceptsExternalDrop(false, items, nullptr)) {
             window_->BeginUpdate();
             made = window_->Policies().Drop->DropExternalItems(items, nullptr);
             window_->EndUpdate();
           } else if (!window_->SelectedGroups().empty()) {
             std::vector<TReferentItem*> created;
             made = window_->Transfer().AddItemsToTab(window_->TabSet().Current(), items,
                                                      window_->SelectedGroups().front(), created, false);
             if (made > 0) window_->Transfer().SelectCreated(created);
           }
           if (asked_.size() > before) return Asked("drop refused");
           return "OK " + std::to_string(made);
         })},
        {"add", "<line:int> <ident:int>",
         "the item view's add command, answering a choice of lines with that line (from 0) and "
         "a chooser with the item of that ident: \"OK <new ident>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int line = -1;
           int32_t ident = 0;
           in >> line >> ident;
           dialogs_.OnModal(&ChooseStringModal, [line](const std::string&, const std::vector<std::string>&) {
             return line >= 0 ? std::optional<int>(line) : std::nullopt;
           });
           dialogs_.OnModal(&ShowChooserModal, [ident](TfmRefEdit& chooser) {
             for (size_t i = 0; i < chooser.Rows().Rows().size(); ++i)
               if (chooser.Rows().Rows()[i].first->GetIdent() == ident)
                 return chooser.SelectRows({static_cast<int>(i)}, true) && chooser.OkEnabled();
             return false;
           });
           // Later choices are cancelled again.
           ScopeExit reset([this] {
             dialogs_.OnModal(&ChooseStringModal,
                              [](const std::string&, const std::vector<std::string>&) { return std::optional<int>(); });
             dialogs_.OnModal(&ShowChooserModal, [](TfmRefEdit&) { return false; });
           });
           const size_t before = asked_.size();
           // The item view's add command, as the "Ins" key runs it there.
           window_->CommandSet().SetFocusedArea(TvqArea::Items);
           TReferentItem* made = nullptr;
           for (const auto& action : window_->CommandSet().AddActions()) {
             bool visible = false, enabled = false;
             window_->Policies().Make->UpdateAddAction(*action, visible, enabled);
             if (action->InToolbar || action->Area != TvqArea::Items || !visible || !enabled) continue;
             made = window_->Policies().Make->ExecuteAddAction(*action);
             break;
           }
           if (made == nullptr || asked_.size() > before) return Asked("nothing made");
           return "OK " + std::to_string(made->GetIdent());
         })},
        {"new", "[<class>]",
         "the window's New of that class (the current tab's when none), pending until save: "
         "\"OK <new ident>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           // The window's New of that class (none: the current tab's) on the current tab.
           std::string className;
           in >> className;
           TClass cls = className.empty() ? nullptr : FindClass(className);
           if (!className.empty() && cls == nullptr) return "ERR 0 unknown class " + className;
           const size_t before = asked_.size();
           TReferentItem* made = window_->Transfer().AddNewItem(cls, nullptr, nullptr);
           if (made == nullptr || asked_.size() > before) return Asked("nothing made");
           return "OK " + std::to_string(made->GetIdent());
         })},
        {"shown", "", "\"OK <idents of the rows' shown items, ascending>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           window_->drawListItems();
           std::vector<int32_t> idents;
           for (const TListRow& row : window_->Rows().Rows()) idents.push_back(row.first->GetIdent());
           std::sort(idents.begin(), idents.end());
           std::string all;
           for (int32_t i : idents) all += (all.empty() ? "" : " ") + std::to_string(i);
           return "OK " + all;
         })},
        {"answer", "yes|no",
         "the answer to the editors' confirmations from now on (a period for a whole group, "
         "passing changes down); no at start",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string word;
           in >> word;
           yes_ = word == "yes";
           return "OK";
         })},
        {"settings", "<property> <choice> ...",
         "the row's button opens the schema-described settings, which get the <name>=<value> "
         "parameter values and close with OK; a type's changes pass down by the choice all, "
         "shared or own: \"OK\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string { return Settings(in); })},
        {"typein", "<path> ...",
         "<path> = <text>: types text into the row at the path: names or captions of rows from "
         "the top, joined by \"/\" (AvailabilitySchedule/Old Town); \"#<n>\" after the path for "
         "the n-th value (from 0) of a row of several, such as a day's opening and closing",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return RowAtPath(in, command);
         })},
        {"showin", "<path> ...", "\"OK <value>\" of the row at the path (as typein takes it), read anew",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return RowAtPath(in, command);
         })},
        {"children", "<path> ...", "\"OK <caption=value of its sub-rows, joined by |>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return RowAtPath(in, command);
         })},
        {"select", "<ident:int> ...",
         "selects the item's row alone; several items: the first located, the others added to "
         "the selection on its tab",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t ident = 0;
           bool first = true;
           while (in >> ident) {
             TReferentItem* item = nullptr;
             for (const TvqTab& tab : window_->TabSet().List())
               if (item == nullptr && tab.Collection != nullptr) item = FindItem(tab.Collection, ident, false);
             if (item == nullptr) return Asked("no row for " + std::to_string(ident));
             bool located =
                 first ? window_->LocateItem(item) : window_->SelectRows({window_->Rows().RowOf(item)}, true);
             // A window with a tree lists an item once its group is selected.
             auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
             if (!located && first && named != nullptr && named->GetMainParent() != nullptr &&
                 window_->SelectGroups({named->GetMainParent()}) && window_->Rows().RowOf(item) >= 0)
               located = window_->SelectRows({window_->Rows().RowOf(item)}, true);
             if (!located) return Asked("no row for " + std::to_string(ident));
             first = false;
           }
           return "OK";
         })},
        {"regroup", "<mode:int>",
         "the tax-group rows of the selection regrouped (0 none, 1 region, 2 franchisee, 3 "
         "concept): \"OK <captions of the rows under TaxDishType>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int mode = 0;
           in >> mode;
           TvqInspectorModel& inspector = window_->Inspector();
           TvqInspectorRow* top = inspector.FindRow("TaxDishType");
           if (top == nullptr) return "ERR 0 no row TaxDishType";
           inspector.SetFocusedRow(top);
           if (!RegroupTaxGroupRows(inspector, mode)) return "ERR 0 nothing to regroup";
           std::string captions;
           for (TvqInspectorRow* row : top->Children) captions += (captions.empty() ? "" : "|") + row->Caption;
           return "OK " + captions;
         })},
        {"typecaption", "<text> <caption> ...",
         "types text into the first row of that caption (\"Ancestor/Caption\": under that row)",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return RowByCaption(in, command);
         })},
        {"showcaption", "<caption> ...", "\"OK <value>\" of the first row of that caption",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return RowByCaption(in, command);
         })},
        {"type", "<property> ...",
         "types the rest of the line into the inspector row of the selection: \"OK\" when "
         "written, else the refusal",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string property, text;
           in >> property;
           std::getline(in >> std::ws, text);
           TvqInspectorRow* row = window_->Inspector().FindRow(property);
           if (row == nullptr) return "ERR 0 no row " + property;
           const size_t before = asked_.size();
           const bool written = window_->Inspector().CommitValue(row, text);
           if (!written || asked_.size() > before) return Asked("not written");
           return "OK";
         })},
        {"save", "",
         "the window's Save: \"OK\", or \"ERR 0 <what the window showed>\" when it failed or "
         "showed an error",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return SaveOrUndo(in, command);
         })},
        {"undo", "", "the window's Undo, answered as save",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return SaveOrUndo(in, command);
         })},
        {"dropfiles", "<answer:int> <file> ...",
         "the files dropped on the picture list, the drop question answered with that button "
         "(from 0): \"OK <selected items>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           // Files dropped on the picture list; answer is the drop question's button.
           int answer = 0;
           in >> answer;
           std::vector<std::string> files;
           for (std::string file; in >> file;) files.push_back(file);
           dialogs_.OnModal(&AskImagesDrop, [answer](const std::string&, bool) { return answer; });
           window_->Policies().Drop->DropFiles(files);
           return "OK " + std::to_string(window_->Rows().Selected().size());
         })},
        {"thumb", "<name>", "\"OK <thumbnail key> <thumbnails the window made>\" of the picture of that name",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return PictureByName(in, command);
         })},
        {"picture", "<name>", "\"OK <width> <height> <bits per pixel>\" of its stored bitmap",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           return PictureByName(in, command);
         })},
        {"editpicture", "<file>", "the Image row's button: \"Picture Editor\" takes the file's picture and OK",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           // The Image row's button opens "Picture Editor", which takes the file's picture and OK.
           std::string file;
           in >> file;
           TvqInspectorRow* row = window_->Inspector().FindRow("Image");
           if (row == nullptr) return "ERR 0 no row Image";
           std::ifstream input(file, std::ios::binary);
           const std::string bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
           bool shown = false;
           dialogs_.OnModal(&ShowBitmapEd, [&](TfmBitmapEd& form) {
             shown = true;
             form.SetPicture(bytes);
             return true;
           });
           const size_t before = asked_.size();
           window_->Inspector().ButtonClick(row, 0);
           if (!shown || asked_.size() > before) return Asked("no picture editor");
           return "OK";
         })},
        {"inspected", "<property>", "\"OK <value>\" the inspector row holds now (read only when it has none)",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           // What the inspector holds now: a value read before stays as it was read.
           std::string property;
           in >> property;
           TvqInspectorRow* row = window_->Inspector().FindRow(property);
           if (row == nullptr) return "ERR 0 no row " + property;
           if (!row->ValueLoaded) window_->Inspector().LoadValue(row);
           return "OK " + row->Value;
         })},
        {"delete", "", "the window's Delete on the selected items, its question answered Yes: \"OK <items>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           const std::vector<TReferentItem*> items = window_->Rows().Selected();
           // The delete question is answered Yes whatever the station answers otherwise.
           ScopeExit reset([this, answer = yes_] { yes_ = answer; });
           yes_ = true;
           const size_t before = asked_.size();
           if (!window_->Transfer().DeleteItems(items) || asked_.size() > before) return Asked("nothing deleted");
           return "OK " + std::to_string(items.size());
         })},
        {"show", "<property>", "\"OK <value>\" of the inspector row, read anew",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string property;
           in >> property;
           TvqInspectorRow* row = window_->Inspector().FindRow(property);
           if (row == nullptr) return "ERR 0 no row " + property;
           row->ValueLoaded = false;
           window_->Inspector().LoadValue(row);
           return "OK " + row->Value;
         })},
        {"display", "<property>", "\"OK <text>\" the inspector view shows in that row's value cell",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string property;
           in >> property;
           TvqInspectorRow* row = window_->Inspector().FindRow(property);
           auto* shown = view_ != nullptr ? view_->findChild<tvqObjectInspector*>() : nullptr;
           if (row == nullptr || shown == nullptr) return "ERR 0 no row " + property;
           row->ValueLoaded = false;
           return "OK " + shown->model()->data(shown->IndexOf(row, 1)).toString().toStdString();
         })},
        {"focus", "<property>", "makes the inspector row current (and shown)",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string property;
           in >> property;
           TvqInspectorRow* row = window_->Inspector().FindRow(property);
           if (row == nullptr || !window_->Inspector().FocusProperty(property)) return "ERR 0 no row " + property;
           if (auto* shown = view_->findChild<tvqObjectInspector*>()) shown->scrollTo(shown->IndexOf(row, 0));
           QApplication::processEvents();
           return "OK";
         })},
        {"rows", "", "\"OK <property rows of the inspector: name=value, joined by |>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string all;
           for (TvqInspectorRow* row : window_->Inspector().Rows()) {
             if (row->Kind == TvqRowKind::Category) continue;
             window_->Inspector().LoadValue(row);
             all += (all.empty() ? "" : "|") + row->Name + "=" + row->Value;
           }
           return "OK " + all;
         })},
        {"row", "<ident:int>", "\"OK <name>\" the list shows for the item, or \"ERR\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           int32_t ident = 0;
           in >> ident;
           for (const TListRow& row : window_->Rows().Rows())
             if (row.second->GetIdent() == ident) return "OK " + row.first->GetItemName();
           return "ERR 0 no row";
         })},
        {"restaurant", "<ident:int>",
         "picks the current restaurant as the menu does: \"OK\", or \"OK unchanged\" when it "
         "already was",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           // The "Current Restaurant" choice of the menu.
           int32_t ident = 0;
           in >> ident;
           try {
             return SetCurrentRestaurant(ident) ? "OK" : "OK unchanged";
           } catch (const std::exception& e) {
             return Asked(e.what());
           }
         })},
        {"held", "<collection:int>", "\"OK <idents this station still edits or locks there>\"",
         Windowed([](std::istringstream& in, const std::string& command) -> std::string {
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
         })},
        {"questions", "", "\"OK <confirmations asked, joined by |>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string all;
           for (const std::string& q : questions_) all += (all.empty() ? "" : "|") + q;
           return "OK " + all;
         })},
        {"asked", "", "\"OK <messages the window showed, joined by |>\"",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string all;
           for (const std::string& m : asked_) all += (all.empty() ? "" : "|") + m;
           return "OK " + all;
         })},
        {"screenshot", "<file>", "saves the window as a PNG",
         Windowed([this](std::istringstream& in, const std::string& command) -> std::string {
           std::string file;
           in >> file;
           return view_->grab().save(QString::fromStdString(file), "PNG") ? "OK" : "ERR 0 not saved";
         })},
        {"history", "",
         "the history viewer over the first selected item: \"OK <changes>\" and, per change, \" "
         "|<type> by <user>[ under <parent>]\" with \" <property>=<old>><new>\" per row (\"OK 0\" "
         "when it has none)",
         Windowed([this](std::istringstream&, const std::string&) { return History(); })},
        {"account", "<code> <password>",
         "the selected employee's LoginInfo button: the login dialog gets the card code and "
         "the password (\"-\": left as shown) and is confirmed: \"OK\", or \"ERR 0 <what it "
         "refused>\"",
         Windowed([this](std::istringstream& in, const std::string&) { return Account(in); })},
    };
  }

  // typein, showin and children: a row found by its path from the top.
  std::string RowAtPath(std::istringstream& in, const std::string& command) {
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

  // typecaption and showcaption: the first row of a caption.
  std::string RowByCaption(std::istringstream& in, const std::string& command) {
    std::string text, caption;
    if (command == "typecaption") in >> text;
    std::getline(in >> std::ws, caption);
    // "Ancestor/Caption" picks the row under the row of that name or caption:
    // several properties can hold rows captioned after one restaurant.
    std::string ancestor;
    if (const size_t slash = caption.find('/'); slash != std::string::npos) {
      ancestor = caption.substr(0, slash);
      caption.erase(0, slash + 1);
    }
    const auto under = [&](const TvqInspectorRow* r) {
      for (const TvqInspectorRow* p = r->Parent; p != nullptr; p = p->Parent)
        if (p->Name == ancestor || p->Caption == ancestor) return true;
      return ancestor.empty();
    };
    TvqInspectorRow* row = nullptr;
    for (TvqInspectorRow* r : window_->Inspector().Rows())
      if (row == nullptr && r->Kind != TvqRowKind::Category && r->Caption == caption && under(r)) row = r;
    if (row == nullptr) return "ERR 0 no row " + caption;
    if (command == "showcaption") {
      row->ValueLoaded = false;
      window_->Inspector().LoadValue(row);
      return "OK " + row->Value;
    }
    const size_t before = asked_.size();
    const bool written = window_->Inspector().CommitValue(row, text);
    if (!written || asked_.size() > before) return Asked("not written");
    return "OK";
  }

  // The window's Save or Undo.
  std::string SaveOrUndo(std::istringstream& in, const std::string& command) {
    const size_t before = asked_.size();
    const bool done = command == "save" ? window_->Session().Save() : window_->Session().Undo();
    if (!done || asked_.size() > before) return Asked(command + " failed");
    return "OK";
  }

  // A picture of the library by name: its thumbnail key and the thumbnails
  // the window made so far, or its bitmap's width, height and depth.
  std::string PictureByName(std::istringstream& in, const std::string& command) {
    std::string name;
    in >> name;
    auto* images = dynamic_cast<TfmImages*>(window_.get());
    TImageNode* found = nullptr;
    for (TImageNode* node : RefItemsOf<TImageNode>(kImageNodesRefNo))
      if (node->GetCaption(false) == name && !IsItemDeleted(node)) found = node;
    if (images == nullptr || found == nullptr) return "ERR 0 no picture " + name;
    if (command == "picture") {
      const TIndexedRaster raster = ReadBitmap(found->GetImage());
      return "OK " + std::to_string(raster.Width()) + " " + std::to_string(raster.Height()) + " " +
             std::to_string(raster.BitsPerPixel());
    }
    const std::string key = images->Policies().Rows->GetItemImageName(found);
    return "OK " + key + " " + std::to_string(images->ThumbnailsMade());
  }

  // A command of the open window.
  TCommandHandler Windowed(TCommandHandler command) {
    return [this, command](std::istringstream& in, const std::string& name) -> std::string {
      if (window_ == nullptr) return "ERR 0 no window";
      return command(in, name);
    };
  }

 private:
  // The item-history viewer over the first selected item, run as the
  // manager runs it, its dialog read here.
  std::string History() {
    if (window_->Rows().Selected().empty()) return "ERR 0 nothing selected";
    std::string shown;
    dialogs_.OnModal(&RunHistoryViewer, [&shown](TfmHistory& form) {
      const THistoryViewModel& m = form.Model();
      shown = std::to_string(m.Changes().size());
      for (int change = 0; change < int(m.Changes().size()); ++change) {
        shown += " |" + m.Type(change) + " by " + m.User(change);
        if (const std::string parent = m.Parent(change); !parent.empty()) shown += " under " + parent;
        for (int row = 0; row < m.RowCount(change); ++row)
          shown += " " + m.Property(change, row) + "=" + m.OldValue(change, row) + ">" + m.NewValue(change, row);
      }
    });
    // The box saying there is no history is kept with the station's other messages.
    InformationBoxHook.Set([this](const std::string& text) { asked_.push_back(text); });
    // Nobody attends the viewer once the command has read it.
    ScopeExit reset([this] { dialogs_.OnModal(&RunHistoryViewer, [](TfmHistory&) {}); });
    const size_t before = asked_.size();
    if (!ShowItemHistory(dialogs_, window_->Rows().Selected().front()))
      return asked_.size() > before ? "OK 0" : "ERR 0 not an item";
    return "OK " + shown;
  }

  // The employee account dialog behind the LoginInfo row, filled in and confirmed here.
  std::string Account(std::istringstream& in) {
    std::string code, password;
    in >> code >> password;
    TvqInspectorRow* row = window_->Inspector().FindRow("LoginInfo");
    if (row == nullptr) return "ERR 0 no row LoginInfo";
    // Any other editor would open a dialog nobody answers here.
    if (dynamic_cast<TLoginInfoEdit*>(row->Editor) == nullptr)
      return std::string("ERR 0 the row has no account dialog: ") + row->Editor->EditorClassName();
    bool shown = false, committed = false;
    std::string refused;
    dialogs_.OnModal(&RunLoginEdit, [&](TLoginEditModel& model) {
      shown = true;
      TfmLoginEdit dialog(model);
      dialog.show();
      if (code != "-") model.CodeChanged(code, true);
      if (password != "-") {
        model.Pass1Changed(password, true);
        model.Pass2Changed(password, true);
      }
      committed = model.Ok([&refused](std::exception_ptr error) {
        try {
          std::rethrow_exception(error);
        } catch (const Exception& e) {
          refused = e.Message();
        }
      });
      return committed;
    });
    ScopeExit reset([this] { dialogs_.OnModal(&RunLoginEdit, [](TLoginEditModel&) { return false; }); });
    window_->Inspector().ButtonClick(row, 0);
    if (!shown) return Asked("no login dialog");
    return committed ? "OK" : "ERR 0 " + refused;
  }

  // The class description naming the class; else one made in the block of
  // the collection whose described class it derives from.
  static TClassInfoItem* ClassInfoOf(TReferentCollection* infos, const std::string& className,
                                     TRefTransactionManager& manager) {
    TClassInfoItem* described = nullptr;
    for (int32_t i = 0; i < infos->GetCount(); ++i) {
      auto* each = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->GetItem(i)));
      if (each == nullptr) continue;
      if (SameText(each->FNameOfClass.Value(), className)) return each;
      TClass cls = GetClass(each->FNameOfClass.Value());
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
    if (GetClass(className) == nullptr) return "ERR 0 unknown class " + className;
    TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, true, true);
    TReferentCollection* groups = GetCollectionByRefNo(kGeneratedPropGroupsRefNo, true, true);
    TReferentCollection* types = GetCollectionByRefNo(kGeneratedPropTypesRefNo, true, true);
    SetRefTransactionActive(true);
    ScopeExit close([] { SetRefTransactionActive(false); });
    TRefTransactionManager* manager = GetRefTransactionManagerObject();
    // The system name first: a refused one (4132) leaves nothing made.
    auto* type = ObjectAs<TGeneratedPropType>(static_cast<TObject*>(types->CreateNewItem(0)));
    {
      ScopeFail cancel([type] { type->Cancel(); });
      type->SetVQTypeName(dynstr040(name));
    }
    {
      ScopeFail rollback([manager] { manager->Rollback(); });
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
    }
    return "OK " + std::to_string(type->GetIdent());
  }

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
    dialogs_.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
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
    // The buttons answer 2, 1 and 0 in the order shown, the fourth cancels.
    dialogs_.OnChoice = [answer](const TChoice&) { return answer >= 0 && answer <= 2 ? 2 - answer : 3; };
    const size_t before = asked_.size();
    std::string failed;
    try {
      window_->Inspector().ButtonClick(row, 0);
    } catch (const Exception& e) {
      failed = e.Message();
    }
    dialogs_.OnModal(&DefaultRunSettingsDialog, [](TSettingsFormModel&) { return false; });
    AnswerChoicesNo();
    if (!failed.empty()) return "ERR 0 " + failed;
    if (!refused.empty()) return "ERR 0 " + refused;
    if (!shown) return Asked("no settings shown");
    if (asked_.size() > before) return Asked("settings refused");
    return "OK";
  }

  // The devices editor's tree, as its commands find it.
  struct TDeviceCall {
    TfmDevices& Devices;
    TDeviceTreeModel& Tree;
    std::istringstream& In;
    size_t Before;      // messages the window had shown before the command
    THardNode* Module;  // the selected module, for the commands of one
  };

  // A command of the devices editor ("form TfmDevices"); with selected, one
  // of its selected module, whose parameter list is made when it has none.
  TCommandHandler DeviceTree(std::function<std::string(TDeviceCall&)> command, bool selected = false) {
    return Windowed([this, command, selected](std::istringstream& in, const std::string&) -> std::string {
      auto* devices = dynamic_cast<TfmDevices*>(window_.get());
      if (devices == nullptr) return "ERR 0 no devices editor";
      TDeviceCall call{*devices, devices->DeviceTree(), in, asked_.size(), nullptr};
      if (selected) {
        call.Module = call.Tree.SelectedNode();
        if (call.Module == nullptr) return "ERR 0 no module selected";
        if (!call.Module->Params) call.Module->Params = std::make_unique<TCashParamList>();
      }
      return command(call);
    });
  }

  // The tree's rows, as devtree answers them.
  static std::string DeviceRows(TDeviceTreeModel& tree) {
    std::string all;
    for (int32_t row = 0; row < tree.RowCount(); ++row)
      all += (row ? "|" : "") + TDeviceTreeModel::RowText(*tree.RowNode(row));
    return "OK " + all;
  }

  // A command of the keyboard layout editor that "kbdlayout" opened.
  TCommandHandler LayoutEditor(std::function<std::string(TfmLayout&, std::istringstream&)> command) {
    return [this, command](std::istringstream& in, const std::string&) -> std::string {
      if (layoutForm_ == nullptr) return "ERR 0 no layout editor";
      return command(*layoutForm_, in);
    };
  }

  // A command of the XML exchange, run through the item commands and windows
  // as the manager runs them; the windows they open are the station's own.
  TCommandHandler XMLExchange(std::function<std::string(std::istringstream&, size_t before)> command) {
    return [this, command](std::istringstream& in, const std::string&) -> std::string {
      OpenRefEditFormHook.Set([this](TRefEditFormClass formClass, TUserDialogs& dialogs) -> TfmRefEdit* {
        std::unique_ptr<TfmRefEdit>& slot = xmlWindows_[formClass];
        if (slot == nullptr) {
          slot.reset(formClass->Create(dialogs));
          slot->AfterConstruction();
          slot->FormShow();
        }
        return slot.get();
      });
      ScopeExit reset([this] {
        OpenRefEditFormHook.Reset();
        dialogs_.OnFile = nullptr;
        AnswerChoicesNo();
      });
      return command(in, asked_.size());
    };
  }

  // Runs the item command of that class when its update offers it.
  static bool RunXMLCommand(std::string_view name, TfmRefEdit* owner, std::vector<TReferentItem*> items) {
    for (TRefEditActionCommon* action : GetRefEditActions()) {
      if (action->ActionClassName() != name) continue;
      TRefEditActionInfo info;
      info.Owner = owner;
      // As the window fills it: the action asks through the window's dialogs.
      info.Dialogs = owner != nullptr ? &owner->Dialogs() : nullptr;
      info.Items = std::move(items);
      info.Visible = true;
      action->RunUpdate(info);
      if (!info.Visible || !info.Enabled) return false;
      action->RunExecute(info);
      return true;
    }
    return false;
  }

  template <class T>
  T* XMLWindow() {
    auto it = xmlWindows_.find(RefEditFormClassOf<T>());
    return it == xmlWindows_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }

  static std::string SortedText(std::vector<std::string> parts) {
    std::sort(parts.begin(), parts.end());
    std::string all;
    for (const std::string& part : parts) all += (all.empty() ? "" : "|") + part;
    return all;
  }

  // The last thing the window showed, or what failed.
  // A choice the windows offer is answered by its cancelling button (No):
  // the station keeps its edits and reports the message the question follows.
  void AnswerChoicesNo() {
    dialogs_.OnChoice = [this](const TChoice& choice) {
      const size_t cut = choice.Question.rfind("\n\n");
      asked_.push_back(cut == std::string::npos ? choice.Question : choice.Question.substr(0, cut));
      return choice.Cancel;
    };
  }
  std::string Asked(const std::string& fallback) { return "ERR 0 " + (asked_.empty() ? fallback : asked_.back()); }

  std::string server_;
  bool lockOnEdit_;
  std::string iniFile_;
  TScriptedDialogs& dialogs_;
  std::vector<std::string> asked_, questions_;
  bool yes_ = false;
  // Open until the program ends.
  TfmLayout* layoutForm_ = nullptr;
  std::unique_ptr<TfmRefEdit> window_;
  std::unique_ptr<TfmRefEditView> view_;
  std::map<TRefEditFormClass, std::unique_ptr<TfmRefEdit>> xmlWindows_;
  std::unique_ptr<TfmRefsEditXMLExchange> xmlLoaded_;
  std::map<TfmRefEdit*, std::unique_ptr<TfmRefEditView>> xmlViews_;
  // Last: its rows use the members above.
  const TCommandTable<std::istringstream&, const std::string&> commands_ = MakeCommands();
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
  // What the station talks to: the test's commands answer its questions; the system's clock and random numbers.
  vq::TScriptedDialogs dialogs;
  vq::TSystemRandom random;
  vq::TMemorySettings settings;
  vq::TProgramContext context(&dialogs, &random, &settings);
  vq::InstallGuiBridge();
  try {
    vq::StartManagerProgram();
  } catch (const vq::Exception& e) {
    std::cerr << e.Message() << std::endl;
    return 1;
  }
  vq::TMemIniFile ini(argv[1]);
  // A test may keep the station's errors and traces beside the server's log.
  if (const std::string log = ini.ReadString("Test", "LogFile", ""); !log.empty())
    for (int level : {0, 1}) vq::ErrorKernel().SetLogFileInfo(level, log, 0);
  auto kernel = std::make_unique<vq::TNetKernel>(vq::ReadNetSettings(ini));
  vq::SetNetKernel(kernel.get());
  kernel->Start();
  // Without a [Test] section the station runs on a manager's ini as the manager reads it.
  const vq::TLoginSettings manager = vq::ReadLoginSettings(ini, "");
  const bool tested = ini.SectionExists("Test");
  auto station =
      std::make_unique<vq::TEditStation>(dialogs, ini.ReadString("Test", "Server", tested ? "S" : manager.Server),
                                         ini.ReadBool("Test", "LockOnEdit", !tested && manager.LockOnEdit), argv[1]);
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
  vq::CloseLoginSession();
  {
    vq::TBatonRelease release;
    kernel->Stop();
  }
  vq::SetNetKernel(nullptr);
  vq::RemoveGuiBridge();
  return 0;
}

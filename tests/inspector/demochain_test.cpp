// The inspector over the demo chain: vq7refserv --init-demo makes a data
// folder in a temporary folder, vq7refserv serves it on loopback as a child
// process, the manager's login hooks load every collection, and the
// inspector shows the menu's dishes.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QScrollBar>
#include <QTableView>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "core/system/rpc.h"
#include "domain/halls/halls.h"
#include "domain/halls/restchildrules.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/staff/access.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/smalldomain.h"
#include "inspector/grid/objgrid.h"
#include "inspector/links/extlinks.h"
#include "inspector/prices/tradeaffil.h"
#include "inspector/settings/inspsettings.h"
#include "inspector/settings/inspsettingsctl.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/net_support.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refserv/demo/demodata.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/errorcode.h"
#include "support/serverprocess.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ_GOLDEN_DIR[];

extern char** environ;

namespace vq::test {
namespace {

constexpr const char* kDemoServer = "VQ7SRV";

class DemoChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    const std::string demo = temp_.File("demo");
    std::string output;
    password_ = InitDemoFolder(VQ7REFSERV_PATH, demo, output);
    ASSERT_FALSE(password_.empty()) << output;
    const std::string ini = demo + "/vq7refserv.ini";
    server_ = std::make_unique<TServerProcess>(ini);
    const std::string first = server_->FirstLine();
    ASSERT_EQ(first.rfind("PORT ", 0), 0u) << first;
    TMemIniFile settings(ini);
    manager_ = std::make_unique<TNetKernel>(Station("MAN1", settings.ReadString("Network", "Credential", "")));
    port_ = first.substr(5);
    manager_->SetServerAddress(kDemoServer, "127.0.0.1:" + port_);
    manager_->Start();
    SetNetKernel(manager_.get());
    ClearFailedDownloads();

    InitManagerHooks();
    ShellState().ServerName = kDemoServer;
    const TLoginSteps steps = ManagerLoginSteps();
    steps.Login("Admin", password_, admin_);
    ASSERT_EQ(admin_.FIdent, 1);
    loaded_ = true;
    steps.LocalDBPrepared();
    steps.ReferenceLoader([](int, int) { return true; });
    TReferentCollection* menu = FindCollectionForItemClass(TVQ7MenuItem::StaticClass());
    ASSERT_NE(menu, nullptr);
    for (int32_t i = 0; i < menu->GetCount(); ++i)
      if (auto* dish = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); dish && dish->GetIdent() != 0)
        dishes_.push_back(dish);
  }
  void TearDown() override {
    if (loaded_) {
      CloseLoginSession();
      ResetReferenceLoader();
    }
    if (manager_) {
      TBatonRelease release;
      manager_->Stop();
    }
    SetNetKernel(nullptr);
    ClearFailedDownloads();
    server_.reset();
  }

  TTempFolder temp_{"vqinspdemo"};
  std::unique_ptr<TServerProcess> server_;
  std::unique_ptr<TNetKernel> manager_;
  bool loaded_ = false;
  std::vector<TObject*> dishes_;
  std::string password_, port_;
  TManUserInfo admin_;
};

// Lines of the dump that start (after the indent) with one of the prefixes.
std::string LinesWithPrefixes(const std::string& dump, std::initializer_list<const char*> prefixes) {
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    const size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start);
    const std::string trimmed = line.substr(line.find_first_not_of(' '));
    for (const char* p : prefixes)
      if (trimmed.rfind(p, 0) == 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

TEST_F(DemoChain, OneDishAndTheWholeMenu) {
  ASSERT_EQ(dishes_.size(), 320u);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  int changes = 0;
  inspector.OnPropertyChanged = [&](TvqModifiedMode) { ++changes; };
  inspector.SetInspectedObject(dishes_[0]);
  const std::string one = inspector.Dump();
  EXPECT_EQ(one.substr(0, one.find('\n')), "[Other]");
  // Rows and values read as words, the header names the class by its caption.
  EXPECT_EQ(LinesWithPrefixes(one, {"Name =", "Categ path", "Status", "Price mode", "Item ident", "Comment"}),
            "  Categ path = Starters [ro]\n"
            "  Comment = \n"
            "  Item ident = 1 [ro]\n"
            "  Name = Bruschetta\n"
            "  Price mode = Per piece\n"
            "  Status = Active\n");
  EXPECT_EQ(inspector.HeaderText(), "1 Dish selected");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_dish"));
  }

  // The whole menu: values the dishes differ in show empty cells, shared
  // ones their value; the same rows as for one dish but for the rows of one object only.
  inspector.SetInspectedObjects(dishes_);
  const std::string all = inspector.Dump();
  // (The recommended dishes, the large images and the codes, Code and
  // ExtCode, are rows of one dish only.)
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), std::count(one.begin(), one.end(), '\n') - 4);
  EXPECT_EQ(LinesWithPrefixes(one, {"Recommended menu items"}), "  Recommended menu items = [0 items] [+]\n");
  EXPECT_EQ(LinesWithPrefixes(all, {"Recommended menu items"}), "");
  EXPECT_EQ(LinesWithPrefixes(all, {"Name =", "Categ path", "Status", "Price mode", "Item ident", "Code ="}),
            "  Categ path =  [ro]\n"
            "  Item ident =  [ro]\n"
            "  Name = \n"
            "  Price mode = Per piece\n"
            "  Status = Active\n");
  EXPECT_EQ(inspector.HeaderText(), "320 Dishes selected");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_selection"));
  }

  // A text every dish holds writes nothing; a typed one reaches every dish.
  EXPECT_FALSE(inspector.CommitValue(inspector.FindRow("Status"), "Active"));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(inspector.CommitValue(inspector.FindRow("Comment"), "Spicy"));
  EXPECT_EQ(changes, 1);
  const TPropInfo* comment = TVQ7MenuItem::StaticClass()->FindProperty("Comment");
  for (TObject* dish : dishes_) ASSERT_EQ(GetStrProp(dish, comment), "Spicy");
  EXPECT_EQ(LinesWithPrefixes(inspector.Dump(), {"Comment"}), "  Comment = Spicy\n");
}

// The demo's object types and roles as the selectors list them.
std::string Captions(const std::vector<TvqInspectorSettingsController::TChoice>& choices) {
  std::string text;
  for (const auto& c : choices) text += (text.empty() ? "" : ", ") + c.Caption;
  return text;
}

TEST_F(DemoChain, InspectorSettingsEditTheDemoCaptionsAndRightsOnTheServer) {
  // The administrator's privileges decide what may be edited.
  TManUserInfo before;
  before.Assign(&CurrentManUser());
  CurrentManUser().Assign(&admin_);
  ScopeExit restore([&] { CurrentManUser().Assign(&before); });
  TvqInspectorSettingsController settings;
  std::vector<std::string> asked, told;
  TvqInspectorSettingsController::TPromptAnswer answer = TvqInspectorSettingsController::paCancel;
  settings.AskSaveUndoCancel = [&](const std::string& q) { return asked.push_back(q), answer; };
  settings.AskYesNo = [&](const std::string& q) { return asked.push_back(q), true; };
  settings.ShowInformation = [&](const std::string& t) { told.push_back(t); };
  ASSERT_TRUE(settings.Open());
  // No interface dictionary of the demo's languages is loaded: language 1.
  EXPECT_TRUE(settings.Languages().empty());
  EXPECT_EQ(settings.Language(), 1);
  EXPECT_EQ(Captions(settings.ObjectTypes()), "<Any Object Type>, Currency, Dish, Employee");
  {
    std::string names;
    for (const auto& type : settings.ObjectTypes()) names += type.ImageName + ";";
    EXPECT_EQ(names, ";TCurrency;TVQ7MenuItem;TEmployee;") << "the item classes of the described collections";
  }
  EXPECT_EQ(Captions(settings.Roles()),
            "Administrators 1, Administrators 2, Dealers, Managers 1, Waiters 1, Waiters 2, <Any Role>");
  const std::int32_t dish = kMenuItemsRefNo * 256 + 1;

  // The dish level in English against the level of every object type.
  ASSERT_TRUE(settings.SetObjectType(dish));
  TvqInspectorSettingsModel& model = settings.Model();
  ASSERT_NE(model.Edited().FindProp("Comment"), nullptr) << model.Edited().GetAsText();
  EXPECT_EQ(model.Edited().FindProp("Comment")->Caption, "Note");
  EXPECT_EQ(model.Reference().FindProp("Comment")->Caption, "Comment");
  EXPECT_EQ(settings.StatusText("PriceMode"), "Declared in: Dish");
  EXPECT_EQ(settings.StatusText("Name"), "Declared in: Currency, Dish, Employee");
  EXPECT_EQ(settings.StatusText("NoSuchThing"), "Property is not declared in any object type.");

  // A renamed caption: leaving the level asks first; Cancel stays.
  model.SetText(false, "Name", TvqInspectorSettingsModel::colCaption, "Dish name");
  EXPECT_FALSE(settings.PreviousLevel());
  EXPECT_EQ(settings.ObjectType(), dish);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Current settings were modified. Save or Undo changes and continue?");
  answer = TvqInspectorSettingsController::paSave;
  ASSERT_TRUE(settings.PreviousLevel());
  EXPECT_EQ(settings.ObjectType(), 0);
  EXPECT_TRUE(settings.CanNextLevel());
  auto* aliases = ObjectAs<TAliases>(CollectionByRefNo(kAliasesRefNo));
  TAlias* level = aliases->FindAlias(1, dish);
  ASSERT_NE(level, nullptr);
  const std::string saved =
      "[Main]\nName=Dish name\n[Prices=Prices]//How the dish is sold\nComment=Note\nPriceMode=Price mode";
  EXPECT_EQ(level->GetAliasText(), saved);

  // Another station reads the saved level from the server.
  {
    TMemIniFile demo(temp_.File("demo/vq7refserv.ini"));
    std::ofstream(temp_.File("station.ini"))
        << "[Network]\nStationName=INSP2\nCredential=" << demo.ReadString("Network", "Credential", "")
        << "\nListen=0\n[NetServers]\n"
        << kDemoServer << "=127.0.0.1:" << port_ << "\n[Test]\nServer=" << kDemoServer << "\n";
    TChildProcess station(VQ7TESTSTATION_PATH, {temp_.File("station.ini")});
    ASSERT_EQ(station.ReadLine().value_or(""), "READY");
    ASSERT_EQ(station.Ask("login Admin " + password_).rfind("OK 1 ", 0), 0u);
    std::string escaped = saved;
    for (size_t at = 0; (at = escaped.find('\n', at)) != std::string::npos; at += 2) escaped.replace(at, 1, "\\n");
    EXPECT_EQ(station.Ask("print ALIASES " + std::to_string(level->GetIdent()) + " AliasText"), "OK " + escaped);
  }
  // The inspector shows the dish under the new caption.
  std::string caption;
  GetPropertyAliasCaption(dishes_[0], "Name", caption);
  EXPECT_EQ(caption, "Dish name");
  ASSERT_TRUE(settings.NextLevel());
  EXPECT_EQ(settings.ObjectType(), dish);
  ASSERT_NE(model.Edited().FindProp("Name"), nullptr) << model.Edited().GetAsText();
  EXPECT_EQ(model.Edited().FindProp("Name")->Caption, "Dish name");
  EXPECT_TRUE(model.Differs(false, "Name", TvqInspectorSettingsModel::colCaption));

  // Search: the caption column of the row named Comment, then on; a
  // fragment nowhere raises 605.
  const auto rows = model.TextRows();
  const auto hit = settings.FindNext("note", false, {0, 0});
  ASSERT_GE(hit.Row, 0);
  EXPECT_EQ(rows[size_t(hit.Row)].Name, "Comment");
  EXPECT_EQ(hit.Column, 1);
  EXPECT_EQ(CodeOf([&] { settings.FindNext("no such fragment", false, {0, 0}); }), 605);

  // Rights: the waiters of restaurant 1 may not edit a dish's prices.
  ASSERT_TRUE(settings.SetPage(TvqInspectorSettingsController::pgRights));
  ASSERT_TRUE(settings.SetRole(12));
  ASSERT_NE(model.Edited().FindBand("Prices"), nullptr) << model.Edited().GetAsText();
  EXPECT_FALSE(model.Edited().FindBand("Prices")->Enabled());
  EXPECT_TRUE(model.Edited().FindBand("Prices")->Visible());
  EXPECT_EQ(model.Reference().FindBand("Prices"), nullptr);  // only the dish level has the group
  EXPECT_TRUE(settings.RightsEditable("Prices"));
  // Hiding the group also takes its editing; saved as the level's right.
  settings.SetRightsOption(true, "Prices", aoVisible, false);
  EXPECT_EQ(model.Edited().FindBand("Prices")->Options, TvqAliasOptions{});
  ASSERT_TRUE(settings.Save());
  auto* rights = ObjectAs<TBandedPropsRightsCollection>(CollectionByRefNo(kBandedPropsRightsRefNo));
  TBandedPropsRights* layer = rights->FindRights(dish, 12);
  ASSERT_NE(layer, nullptr);
  TPropRight* prices = layer->GetBands()->FindByName("Prices");
  ASSERT_NE(prices, nullptr);
  EXPECT_EQ(prices->FExcluded, (TvqAliasOptions{aoEnabled, aoVisible}));
  EXPECT_TRUE(prices->FIncluded.Empty());
  EXPECT_TRUE(layer->HasFlag(TReferentItem::rfWritten));

  // Every object type for the administrators: the waiters' dish right can
  // override the option, and the notice says where.
  ASSERT_TRUE(settings.PreviousLevel());
  ASSERT_TRUE(settings.SetRole(11));
  told.clear();
  settings.SetRightsOption(true, "Prices", aoEnabled, true);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "There are settings, than can override option 'Editable' value for band 'Prices': \n"
            "Excluded in: Dish,Waiters 1");

  // The window over the dish level of the waiters: both pages.
  ASSERT_TRUE(settings.SetObjectType(dish));
  ASSERT_TRUE(settings.SetRole(12));
  ASSERT_TRUE(settings.SetPage(TvqInspectorSettingsController::pgText));
  TfmInspectorSettings window(settings);
  window.resize(900, 560);
  window.show();
  EXPECT_EQ(window.ObjectTypes()->currentText().toStdString(), "Dish");
  // The interface language changed (9779): the selectors are filled again,
  // now with the icons the program's image list gives.
  EXPECT_TRUE(window.ObjectTypes()->itemIcon(0).isNull());
  EXPECT_TRUE(window.ObjectTypes()->itemIcon(2).isNull());
  std::vector<std::string> pictured;
  ObjectTypeImageHook.Set([&](const std::string& name) {
    pictured.push_back(name);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  ScopeExit noImages([] { ObjectTypeImageHook.Reset(); });
  QCoreApplication::postEvent(&window, new QEvent(kLanguageChangedEvent));
  QCoreApplication::sendPostedEvents(&window);
  EXPECT_EQ(pictured.size(), 3u);
  EXPECT_TRUE(window.ObjectTypes()->itemIcon(0).isNull()) << "<Any Object Type> has no icon";
  EXPECT_FALSE(window.ObjectTypes()->itemIcon(2).isNull());
  EXPECT_EQ(window.ObjectTypes()->currentText().toStdString(), "Dish");
  window.TextTree()->setCurrentItem(window.TextTree()->topLevelItem(0)->child(0));
  EXPECT_EQ(window.Status()->text().toStdString(), "Declared in: Currency, Dish, Employee");
  EXPECT_TRUE(uitest::SaveScreenshot(window, "inspector_settings_demo_text"));
  window.Pages()->setCurrentIndex(1);
  EXPECT_EQ(settings.Page(), TvqInspectorSettingsController::pgRights);
  EXPECT_TRUE(uitest::SaveScreenshot(window, "inspector_settings_demo_rights"));
}

// The window's search panel over the dish level: "Search" opens it, "Find
// Next" goes from the focused row and opens the hit's cell with the fragment
// selected; a fragment nowhere is told as error 605. The search and group
// commands show on the text page only, the role selector on the rights page.
TEST_F(DemoChain, InspectorSettingsSearchPanelOpensTheCellItFinds) {
  TManUserInfo before;
  before.Assign(&CurrentManUser());
  CurrentManUser().Assign(&admin_);
  ScopeExit restore([&] { CurrentManUser().Assign(&before); });
  TvqInspectorSettingsController settings;
  std::vector<std::string> errors;
  settings.ShowError = [&](const std::string& text) { errors.push_back(text); };
  ASSERT_TRUE(settings.Open());
  ASSERT_TRUE(settings.SetObjectType(kMenuItemsRefNo * 256 + 1));
  TfmInspectorSettings window(settings);
  window.resize(900, 560);
  window.show();
  auto* search = window.findChild<QAction*>("aSearch");
  auto* findNext = window.SearchPanel()->findChild<QPushButton*>();
  ASSERT_TRUE(search && findNext);
  EXPECT_TRUE(window.SearchPanel()->isHidden());
  search->trigger();
  EXPECT_FALSE(window.SearchPanel()->isHidden());
  EXPECT_FALSE(findNext->isEnabled()) << "nothing to look for yet";
  window.SearchEdit()->setText("NOTE");
  EXPECT_TRUE(findNext->isEnabled());
  window.TextTree()->setCurrentItem(window.TextTree()->topLevelItem(0), 0);
  findNext->click();
  QTreeWidgetItem* hit = window.TextTree()->currentItem();
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->text(0), "Comment");
  EXPECT_EQ(window.TextTree()->currentColumn(), 1);
  auto* editor = window.TextTree()->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "the found cell is open for editing";
  EXPECT_EQ(editor->selectedText(), "Note");
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(uitest::SaveScreenshot(window, "inspector_settings_search"));

  window.SearchEdit()->setText("no such fragment");
  window.TextTree()->setCurrentItem(window.TextTree()->topLevelItem(0), 0);
  findNext->click();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Fragment 'no such fragment' not found in the text.");

  // The bar may fold the combo into its overflow menu: its action tells.
  auto* bar = window.findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* role = nullptr;
  for (QAction* action : bar->actions())
    if (bar->widgetForAction(action) == window.Roles()) role = action;
  ASSERT_NE(role, nullptr);
  EXPECT_TRUE(search->isVisible());
  EXPECT_FALSE(role->isVisible());
  window.Pages()->setCurrentIndex(1);
  EXPECT_FALSE(search->isVisible());
  EXPECT_TRUE(role->isVisible());
}

TEST_F(DemoChain, InspectorSettingsSelectorsFollowTheRolesCollection) {
  TvqInspectorSettingsController settings;
  ASSERT_TRUE(settings.Open());
  TfmInspectorSettings window(settings);
  auto* roles = CollectionByRefNo(kRolesRefNo);
  ASSERT_NE(roles, nullptr);
  TRole* waiters = nullptr;
  for (std::int32_t i = 0; i < roles->GetCount() && !waiters; ++i)
    if (auto* role = ObjectAs<TRole>(static_cast<TObject*>(roles->GetItem(i)));
        role && role->GetCaption(false) == "Waiters 2")
      waiters = role;
  ASSERT_NE(waiters, nullptr);
  ASSERT_TRUE(settings.SetRole(waiters->GetIdent()));
  const std::string name = waiters->GetCaption(false);
  ScopeExit back([&] { waiters->SetName(dynstr040(name)); });
  waiters->SetName(dynstr040("Bar staff"));
  // Changes that came from elsewhere than origin 0 or 1 are not the selectors' business.
  roles->NotifyAfter(waiters->GetIdent(), waiters, 0, nullptr, 2, nUpdated);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_EQ(Captions(settings.Roles()),
            "Administrators 1, Administrators 2, Dealers, Managers 1, Waiters 1, Waiters 2, <Any Role>");
  // An updated role reaches the controller on the GUI thread and the window's combo; the choice stays.
  roles->NotifyAfter(waiters->GetIdent(), waiters, 0, nullptr, 1, nUpdated);
  for (int i = 0; i < 20 && Captions(settings.Roles()).find("Bar staff") == std::string::npos; ++i)
    QApplication::processEvents();
  EXPECT_EQ(Captions(settings.Roles()),
            "Administrators 1, Administrators 2, Bar staff, Dealers, Managers 1, Waiters 1, <Any Role>");
  EXPECT_EQ(settings.Role(), waiters->GetIdent());
  EXPECT_EQ(window.Roles()->currentText().toStdString(), "Bar staff");
  EXPECT_EQ(window.Roles()->count(), 7);

  // A role linked to no restaurant is not offered; linked again, it is.
  auto* dealers = ObjectAs<TRole>(static_cast<TObject*>(roles->Find(kDemoDealerRole)));
  ASSERT_NE(dealers, nullptr);
  const TLinkToRestaurant restaurant = dealers->FRestaurant;
  ScopeExit relink([&] { dealers->SetRestaurant(restaurant); });
  for (const bool linked : {false, true}) {
    dealers->SetRestaurant(linked ? restaurant : TLinkToRestaurant(0));
    roles->NotifyAfter(dealers->GetIdent(), dealers, 0, nullptr, 1, nUpdated);
    for (int i = 0; i < 20 && (Captions(settings.Roles()).find("Dealers") != std::string::npos) != linked; ++i)
      QApplication::processEvents();
    EXPECT_EQ(Captions(settings.Roles()),
              linked ? "Administrators 1, Administrators 2, Bar staff, Dealers, Managers 1, Waiters 1, <Any Role>"
                     : "Administrators 1, Administrators 2, Bar staff, Managers 1, Waiters 1, <Any Role>");
    EXPECT_EQ(window.Roles()->count(), linked ? 7 : 6);
  }
}

// --- the object grid over the menu ---------------------------------------------

std::vector<TObject*> Items(TClass itemClass) {
  std::vector<TObject*> out;
  TReferentCollection* collection = FindCollectionForItemClass(itemClass);
  if (!collection) return out;
  for (int32_t i = 0; i < collection->GetCount(); ++i)
    if (auto* item = ObjectAs<TReferentItem>(static_cast<TObject*>(collection->GetItem(i)));
        item && item->GetIdent() != 0)
      out.push_back(item);
  return out;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A property warned of by two class infos of the dish (its own and the
// global one) gets one message naming the class instead of either warning.
TEST_F(DemoChain, TwoWarningsOfOnePropertyNameTheClass) {
  TObject* dish = dishes_[0];
  TClassInfoItem* own = FindClassInfo(dish);
  ASSERT_NE(own, nullptr);
  TReferentCollection* infos = GetCollectionByRefNo(kClassInfosRefNo, false, false);
  ASSERT_NE(infos, nullptr);
  TClassInfoItem* global = nullptr;
  for (std::int32_t i = 0; i < infos->GetCount(); ++i)
    if (auto* ci = ObjectAs<TClassInfoItem>(static_cast<TObject*>(infos->GetItem(i)));
        ci && ci->GetIdent() == kGlobalClassInfo)
      global = ci;
  if (!global) global = static_cast<TClassInfoItem*>(infos->CreateItem(kGlobalClassInfo));
  const auto warn = [](TClassInfoItem* ci, const char* names, const char* text) {
    TItemPropertyRestrictions* list = ci->GetPropRestricts();
    auto* r = static_cast<TItemPropertyRestriction*>(list->CreateItem(900 + list->GetCount()));
    r->FPropertyName = names;
    r->FPropsWarning = text;
  };
  const auto message = [&](const std::string& prop) {
    TPropertyParameters params;
    GetClassInfoPropertyParameters(prop, dish, params);
    return params.Message;
  };
  EXPECT_EQ(message("Comment"), "");
  warn(own, "Code, Comment", "Codes are printed");
  EXPECT_EQ(message("comment"), "Codes are printed");
  warn(global, "Comment", "Comments go to the kitchen");
  EXPECT_EQ(message("Comment"), "Class '" + dish->ClassName() + "' has multiple property 'Comment' warnings");
  EXPECT_EQ(message("Code"), "Codes are printed");
}

// The message that refuses a table without places names the row the
// inspector shows them in; the caption is the tables' alone.
TEST_F(DemoChain, TheTablesPlacesRowReadsAsTheMessageAboutThem) {
  TReferentCollection* tables = GetCollectionByRefNo(kTablesRefNo, false, false);
  ASSERT_NE(tables, nullptr);
  Tvq7Table* table = nullptr;
  for (std::int32_t i = 0; i < tables->GetCount() && table == nullptr; ++i)
    if (auto* t = ObjectAs<Tvq7Table>(static_cast<TObject*>(tables->GetItem(i))); t && !t->IsRated()) table = t;
  ASSERT_NE(table, nullptr);
  std::string caption;
  GetPropertyAliasCaption(table, "MaxGuests", caption);
  EXPECT_EQ(caption, "Maximal places");
  EXPECT_NE(LowerCase(eNoTablePlaces.Format).find(LowerCase(caption)), std::string::npos) << eNoTablePlaces.Format;
  GetPropertyAliasCaption(nullptr, "MaxGuests", caption);
  EXPECT_EQ(caption, "Max guests") << "the caption is the tables' own";
}

TEST_F(DemoChain, TheMenuInTheObjectGrid) {
  ASSERT_EQ(dishes_.size(), 320u);
  TvqPropertiesStore store;
  store.SetStorageName(temp_.File("grid.ini"));
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.AllowFixColumns = true;
  grid.Storage = &store;
  grid.SetObjects(dishes_);
  ASSERT_EQ(grid.RowCount(), 320);

  // A link cell holds the ident and shows the linked item's name: food for
  // the first category's dishes, beverages for the last one's.
  TvqPropertyColumn* taxGroup = grid.FindPropertyColumn("TaxDishType");
  ASSERT_NE(taxGroup, nullptr);
  for (int r : {0, grid.RowCount() - 1}) {
    const std::string ident = grid.CellText(r, taxGroup);
    ASSERT_TRUE(ident == "1" || ident == "2") << ident;
    const std::string shown = grid.DisplayText(r, taxGroup);
    EXPECT_NE(shown.find(ident == "1" ? "Food" : "Beverages"), std::string::npos) << shown;
  }

  // Sorted by name and by code: every neighbouring pair in order.
  for (const char* prop : {"Name", "Code"}) {
    TvqPropertyColumn* column = grid.FindPropertyColumn(prop);
    ASSERT_NE(column, nullptr) << prop;
    grid.SortBy(column, soAscending);
    for (int r = 1; r < grid.RowCount(); ++r)
      ASSERT_LE(CompareGridValues(grid.CellText(r - 1, column), grid.NativeValue(r - 1, column),
                                  grid.CellText(r, column), grid.NativeValue(r, column)),
                0)
          << prop << " row " << r;
  }
  grid.SortBy(grid.FindPropertyColumn("Name"), soAscending);
  EXPECT_EQ(grid.CellText(0, grid.FindPropertyColumn("Name")) <= grid.CellText(319, grid.FindPropertyColumn("Name")),
            true);

  // Widened, switched to the currencies and back: the width is back, and
  // the stored layout is the golden one.
  grid.FindPropertyColumn("Name")->Width = 240;
  grid.PinColumn(grid.FindPropertyColumn("Code"));
  ASSERT_TRUE(grid.FocusCell(0, grid.FindPropertyColumn("Comment")));
  const std::vector<TObject*> currencies = Items(TCurrency::StaticClass());
  ASSERT_FALSE(currencies.empty());
  EXPECT_TRUE(grid.SetObjects(currencies));
  EXPECT_EQ(grid.CurrentClass(), TCurrency::StaticClass());
  EXPECT_NE(grid.FindPropertyColumn("Name")->Width, 240);
  EXPECT_TRUE(grid.SetObjects(dishes_));
  EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 240);
  EXPECT_TRUE(grid.FindPropertyColumn("Code")->InFixed());
  EXPECT_EQ(grid.FocusedColumn(), grid.FindPropertyColumn("Comment"));
  grid.SaveLayout(false);
  const std::string stored = FileText(temp_.File("grid.ini"));
  const std::string golden = FileText(std::string(VQ_GOLDEN_DIR) + "/menuitem_layout.ini");
  const size_t currencyAt = stored.find("\n[TCurrency");
  ASSERT_NE(currencyAt, std::string::npos);
  EXPECT_EQ(stored.substr(0, currencyAt + 1), golden);

  // Hiding the fixed band sends the pinned column home, and it stays home after a restore.
  grid.SetBandVisible(grid.FixedBand(), false);
  EXPECT_FALSE(grid.FindPropertyColumn("Code")->InFixed());
  grid.SaveLayout(false);
  grid.SetObjects(currencies);
  grid.SetObjects(dishes_);
  EXPECT_FALSE(grid.FindPropertyColumn("Code")->InFixed());
  EXPECT_FALSE(grid.FixedBand()->Visible);
  grid.SetBandVisible(grid.FixedBand(), true);
  grid.PinColumn(grid.FindPropertyColumn("Name"));

  grid.Aliases().SetAsText("[Main=Main data]\nName\nCode\nComment\n[Sale=Sale]\nPriceMode\nOpenPrice\nStatus\n");
  ASSERT_EQ(grid.FindPropertyColumn("Code")->HomeBand->Caption, "Main data");
  {
    std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
    auto* view = static_cast<QTableView*>(widget.get());
    view->resize(1000, 600);
    view->show();
    view->scrollToTop();
    view->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_dishes"));
    // Scrolled to the right: the pinned Name stays at the left.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_dishes_scrolled"));
    // Grouped by price mode: every dish falls in one group, the first opened
    // and closed by its footer.
    view->horizontalScrollBar()->setValue(0);
    grid.GroupFooters = true;
    grid.GroupBy(grid.FindPropertyColumn("PriceMode"), 0);
    const std::vector<TvqGridGroup> groups = grid.Groups();
    ASSERT_FALSE(groups.empty());
    int dishes = 0;
    for (const TvqGridGroup& g : groups) dishes += g.Count;
    EXPECT_EQ(dishes, int(dishes_.size()));
    grid.SetGroupExpanded(groups[0], true);
    EXPECT_EQ(view->model()->rowCount(), int(groups.size()) + groups[0].Count + 1);
    EXPECT_EQ(view->model()->index(groups[0].Count + 1, 0).data().toString().toStdString(),
              "Count: " + std::to_string(groups[0].Count));
    view->scrollToTop();
    view->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(uitest::SaveScreenshot(*view, "grid_dishes_grouped"));
    grid.GroupBy(grid.FindPropertyColumn("PriceMode"), -1);
  }
}

TEST_F(DemoChain, EditingTheMenuInTheGrid) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.EnterAction = eaDown;
  grid.SetHiddenProps({"Comment"});
  grid.SetReadOnlyProps({"Name"});
  grid.SetObjects(dishes_);
  EXPECT_EQ(grid.FindPropertyColumn("Comment"), nullptr);
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(grid.HeaderItalic(name));
  EXPECT_FALSE(grid.BeginEdit(0, name));
  // A property without setter is read-only.
  TvqPropertyColumn* path = grid.FindPropertyColumn("CategPath");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->ReadOnly);
  EXPECT_FALSE(grid.BeginEdit(0, path));

  // A price mode changed in a cell reaches the dish; Enter opens the same column below.
  TvqPropertyColumn* mode = grid.FindPropertyColumn("PriceMode");
  ASSERT_NE(mode, nullptr);
  const int row = grid.RowOfObject(dishes_[5]);
  ASSERT_TRUE(grid.BeginEdit(row, mode));
  const std::vector<std::string> values = grid.CellValues(row, mode);
  ASSERT_GE(values.size(), 2u);
  const std::string before = grid.CellText(row, mode);
  const std::string next = values[0] == before ? values[1] : values[0];
  grid.ApplyValue(row, mode, next);
  auto* dish = ObjectAs<TVQ7MenuItem>(dishes_[5]);
  EXPECT_NE(dish->GetPriceMode(), pmPerPiece);
  EXPECT_EQ(grid.CellText(grid.RowOfObject(dishes_[5]), mode), next);
  EXPECT_TRUE(grid.EnterPressed());
  EXPECT_EQ(grid.FocusedRow(), grid.RowOfObject(dishes_[5]) + 1);
  EXPECT_EQ(grid.FocusedColumn(), mode);
  EXPECT_TRUE(grid.BeginEdit(grid.FocusedRow(), grid.FocusedColumn()));
}

// The domain's link editors on the demo's own items: a table served by its
// hall's position, positions by restaurant, rates a national currency takes.
TEST_F(DemoChain, DomainLinkEditorsOfferWhatTheirRulesAdmit) {
  // The manager has no privilege hook of its own yet; the logged-in user's
  // record answers it here (the administrator holds every privilege).
  PrivilegeHook.Set([this](int32_t number) { return admin_.GetPrivileges()->Contains(number); });
  ScopeExit privileges([] { PrivilegeHook.Reset(); });
  constexpr int32_t kTablesPerHall = 10;  // the demo's tables per hall
  auto* mainHallTable = RefItemOf<Tvq7Table>(kTablesRefNo, 1);
  auto* terraceTable = RefItemOf<Tvq7Table>(kTablesRefNo, kTablesPerHall + 1);
  auto* otherRestaurantTable = RefItemOf<Tvq7Table>(kTablesRefNo, 2 * kTablesPerHall + 1);
  ASSERT_TRUE(mainHallTable && terraceTable && otherRestaurantTable);
  // Registered for the link type, so the inspector's rows get it too.
  const TPropInfo* positionProp = Tvq7Table::StaticClass()->FindProperty("ServingPosition");
  ASSERT_NE(positionProp, nullptr);
  EXPECT_EQ(GetPropertyEditorClass(positionProp, mainHallTable), tServingPositionPropEditor::StaticEditorClass());
  auto shown = [&](std::vector<TObject*> tables) {
    tServingPositionPropEditor editor(nullptr, int(tables.size()), nullptr);
    for (size_t i = 0; i < tables.size(); ++i) editor.SetPropEntry(int(i), tables[i], positionProp);
    return editor.Value();
  };
  EXPECT_EQ(shown({mainHallTable}), "By hall: Bar 1");
  EXPECT_EQ(shown({terraceTable}), "");
  EXPECT_EQ(shown({mainHallTable, mainHallTable}), "") << "the hall's position is shown for one table only";

  // Offered: only positions of the objects' restaurants.
  auto offered = [](TRefProperty& editor, std::vector<TObject*> objects, const char* prop) {
    for (size_t i = 0; i < objects.size(); ++i)
      editor.SetPropEntry(int(i), objects[i], objects[i]->ClassType()->FindProperty(prop));
    editor.ShowCodes = false;
    std::vector<std::string> texts;
    for (const TRefComboEntry& e : RefComboItemsOf(editor).Entries)
      if (!e.Value.empty()) texts.push_back(e.Description);
    return texts;
  };
  auto* anna = RefItemOf<TEmployee>(kEmployeesRefNo, 100);  // a waiter of restaurant 1
  auto* ben = RefItemOf<TEmployee>(kEmployeesRefNo, 101);   // a waiter of the second restaurant
  ASSERT_TRUE(anna && ben);
  struct Case {
    const char* what;
    std::vector<TObject*> objects;
    std::vector<std::string> positions;
  } cases[] = {
      {"a table of restaurant 1", {mainHallTable}, {"Bar 1"}},
      {"a table of the second restaurant", {otherRestaurantTable}, {"Bar 2"}},
      {"tables of both", {mainHallTable, otherRestaurantTable}, {}},
      {"a waiter of restaurant 1", {anna}, {"Bar 1"}},
      {"a waiter of the second restaurant", {ben}, {"Bar 2"}},
  };
  for (const Case& c : cases) {
    tServingPositionPropEditor editor(nullptr, int(c.objects.size()), nullptr);
    EXPECT_EQ(offered(editor, c.objects,
                      c.objects[0]->ClassType()->FindProperty("ServingPosition") ? "ServingPosition" : "Name"),
              c.positions)
        << c.what;
  }

  // The euro is the region's national currency: rate 1 only.
  auto* euro = RefItemOf<TCurrency>(kCurrenciesRefNo, 1);
  auto* card = RefItemOf<TCurrency>(kCurrenciesRefNo, 2);
  ASSERT_TRUE(euro && card);
  TRateClassProperty euroRates(nullptr, 1, nullptr), cardRates(nullptr, 1, nullptr);
  EXPECT_EQ(offered(euroRates, {euro}, "RateClass"), (std::vector<std::string>{"National (1.0000)"}));
  EXPECT_EQ(offered(cardRates, {card}, "RateClass"),
            (std::vector<std::string>{"Dollar (1.2345)", "National (1.0000)"}));

  // A role row per restaurant (the row's property index) offers that restaurant's roles.
  auto* admin = RefItemOf<TEmployee>(kEmployeesRefNo, admin_.FIdent);
  ASSERT_NE(admin, nullptr);
  for (auto [restaurant, roles] :
       {std::pair{1, std::vector<std::string>{"Administrators 1", "Dealers", "Managers 1", "Waiters 1"}},
        std::pair{kDemoHilltop, std::vector<std::string>{"Administrators 2", "Waiters 2"}}}) {
    TPropInfo row = *TEmployee::StaticClass()->FindProperty("Name");
    row.Index = restaurant;
    TPropEditLinkToSomeRestRoleItem editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, admin, &row);
    editor.ShowCodes = false;
    std::vector<std::string> offered;
    for (const TRefComboEntry& e : RefComboItemsOf(editor).Entries)
      if (e.Item != nullptr) offered.push_back(e.Description);
    EXPECT_EQ(offered, roles) << restaurant;
  }

  // Trade-group rows nest like the groups: the sub-groups only inside their
  // parent's row, their names ordered as text (12 before 3).
  {
    TvqInspectorModel inspector{test::CurrentProgramDialogs()};
    inspector.SetInspectedObject(dishes_[0]);
    const std::string prefix = GetCollectionLinkPrefix(kTradeGroupsRefNo);
    TvqInspectorRow* top = inspector.FindRow(prefix + "1");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Editor->EditorClass(), TTradeGroupAffiliationProperty::StaticEditorClass());
    std::vector<std::string> children;
    for (TvqInspectorRow* child : top->Children) children.push_back(child->Editor->GetPropInfo()->Name);
    EXPECT_EQ(children, (std::vector<std::string>{prefix + "12", prefix + "3"}));
    // Where "Lunch" shows: (visible, under the chain menu's row) for each of its shown rows.
    std::vector<std::pair<bool, bool>> lunch;
    for (TvqInspectorRow* r : inspector.Rows())
      if (r->Visible && r->Editor != nullptr && r->Editor->GetPropInfo() != nullptr &&
          r->Editor->GetPropInfo()->Name == prefix + "3")
        lunch.emplace_back(r->Visible, r->Parent == top);
    std::sort(lunch.begin(), lunch.end());
    EXPECT_EQ(lunch, (std::vector<std::pair<bool, bool>>{{true, true}})) << "shown only inside its parent's row";
  }

  // Deleting an employee inside a role only unlinks it while another active role holds it.
  auto* waiters1 = RefItemOf<TRole>(kRolesRefNo, 12);
  auto* waiters2 = RefItemOf<TRole>(kRolesRefNo, 22);
  ASSERT_TRUE(waiters1 && waiters2);
  EXPECT_FALSE(EmployeeDeleteOnlyUnlinks(anna, waiters1));
  AddEmployeeToRole(waiters2, anna);
  EXPECT_TRUE(EmployeeDeleteOnlyUnlinks(anna, waiters1));

  // A dish's recommended dishes: a row each, under the parent row.
  auto* dish = ObjectAs<TVQ7MenuItem>(dishes_[0]);
  const int32_t second = ObjectAs<TVQ7MenuItem>(dishes_[1])->GetIdent();
  const int32_t third = ObjectAs<TVQ7MenuItem>(dishes_[2])->GetIdent();
  TRecommendedMenuItems* recommended = dish->GetRecommendedMenuItems();
  ObjectAs<TRecommendedMenuItem>(recommended->CreateItem(third))->FPropIndex = 0;
  ObjectAs<TRecommendedMenuItem>(recommended->CreateItem(second))->FPropIndex = 1;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(dish);
  TvqInspectorRow* row = inspector.FindRow("RecommendedMenuItems");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Editor->EditorClass(), TRecommendedMenuItemsProperty::StaticEditorClass());
  ASSERT_EQ(row->Children.size(), 3u);
  std::vector<std::string> values;
  for (TvqInspectorRow* child : row->Children) values.push_back(child->Editor->Value());
  EXPECT_EQ(values, (std::vector<std::string>{std::to_string(third), std::to_string(second),
                                              "<Click '...' or use a drop down list to add an item>"}));
  EXPECT_EQ(row->Editor->Value(), "[2 items]");
  for (TvqInspectorRow* child : row->Children) EXPECT_TRUE(child->Visible);
  row->Expanded = true;
  inspector.FocusProperty("RecommendedMenuItems");
  {
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "TRecommendedMenuItemsProperty"));
  }
}

}  // namespace
}  // namespace vq::test

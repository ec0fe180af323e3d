// The editor window over the demo chain: vq7refserv --init-demo makes a data
// folder, vq7refserv serves it on loopback, this process logs in and loads
// as the manager does, and a vq7-teststation peer plays the other station.
// Edits are locked on the server, saved as one transaction, refused commits
// roll back, and the peer's commits reach the open window through events.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "core/rpc.h"
#include "domain/access.h"
#include "domain/currencies.h"
#include "domain/discounts.h"
#include "domain/extbases.h"
#include "domain/filters.h"
#include "domain/itemedit.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "domain/modifiers.h"
#include "domain/namedclassifier.h"
#include "domain/olapitems.h"
#include "domain/prices.h"
#include "domain/restaurants.h"
#include "domain/shifts.h"
#include "inspector/inspectorview.h"
#include "inspector/linkprop.h"
#include "inspector/objgrid.h"
#include "inspector/pricerows.h"
#include "inspector/propedit.h"
#include "kernel/clock.h"
#include "kernel/net_support.h"
#include "refedit/actioncommands.h"
#include "refedit/addcommands.h"
#include "refedit/chooser.h"
#include "refedit/classsource.h"
#include "refedit/classtreeview.h"
#include "refedit/clipboard.h"
#include "refedit/combocreate.h"
#include "refedit/dragview.h"
#include "refedit/dropcontrol.h"
#include "refedit/filtersform.h"
#include "refedit/filtersview.h"
#include "refedit/itemactions.h"
#include "refedit/itemcommands.h"
#include "refedit/itemviews.h"
#include "refedit/paste.h"
#include "refedit/refeditform.h"
#include "refedit/refedittypes.h"
#include "refedit/refeditview.h"
#include "refedit/referlinks.h"
#include "refedit/referlinksform.h"
#include "refedit/tableexport.h"
#include "refload/refloader.h"
#include "refs/classif.h"
#include "refs/custprops.h"
#include "refs/domainhooks.h"
#include "refs/linktypes.h"
#include "refs/netreader.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "refs/refremote.h"
#include "refs/transactions.h"
#include "refs/validators.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "shell/managerhooks.h"
#include "shell/shellhooks.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/editorhooks.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr const char* kDemoServer = "VQ7SRV";
constexpr int32_t kCurrencies = 52;

// The currencies editor as an editor form sets itself up.
class TfmTestCurrencies : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestCurrencies";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kCurrencies);
    TfmRefEdit::InitForm();
  }
};

// The dishes editor, without tree.
class TfmTestDishes : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestDishes";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kMenuItemsRefNo);
    TfmRefEdit::InitForm();
  }
};

// The menu editor: the category tree with a tab per leaf collection.
class TfmTestMenu : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestMenu";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kCategListRefNo, true, true));
    TfmRefEdit::InitForm();
  }
};

// The menu editor whose dishes tab applies only to categories of odd ident.
class TfmTestOddMenu : public TfmTestMenu {
 public:
  bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override {
    if (group != nullptr && tab.Collection->GetRefID() == kMenuItemsRefNo && group->GetIdent() % 2 == 0) return false;
    return TfmTestMenu::TabAppliesToItem(tab, group);
  }
};

// The menu editor with its root node or flatness set by the form.
class TfmTestMenuRoot : public TfmTestMenu {
 public:
  enum TSetUp { kAsIs, kHideBefore, kHideAfter, kFlat, kFlatWithRoot };
  explicit TfmTestMenuRoot(TSetUp setUp) : setUp_(setUp) {}
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kCategListRefNo, true, true));
    if (setUp_ == kHideBefore) SetShowRootNode(false);
    if (setUp_ == kFlat || setUp_ == kFlatWithRoot) SetFlatTree(true);
    TfmRefEdit::InitForm();
    if (setUp_ == kHideAfter) SetShowRootNode(false);
    if (setUp_ == kFlatWithRoot) SetShowRootNode(true);
  }

 private:
  TSetUp setUp_;
};

// The restaurant regions editor, without tree.
class TfmTestRegions : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestRegions";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kRestaurantRegionsRefNo);
    TfmRefEdit::InitForm();
  }
};

// What the window asked the user, with the answers the test gives.
struct TAsked {
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = false;
};

class EditorChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH, TDemoLogin::Until::Connected));
    password_ = chain_.Password();
    staffPassword_ = chain_.StaffPassword();
    RefEditErrorHook.Set([this](const std::string& message, const std::string& question) {
      asked_.messages.push_back(message);
      asked_.questions.push_back(question);
      return asked_.answer;
    });
  }

  void Login(const std::string& user, const std::string& password) { chain_.Login(user, password); }

  // Closes the window and ends the session: no user, nothing loaded.
  void Logout() {
    window_.reset();
    chain_.Logout();
  }

  void TearDown() override {
    window_.reset();
    RefEditConfirmHook.Reset();
    peer_.reset();
    chain_.Stop();
  }

  // The window over the currencies, shown, with every currency locked on edit.
  TfmRefEdit& Open() {
    TReferentCollection* c = GetCollectionByRefNo(kCurrencies, true, true);
    c->SetLockOnEdit(true);
    window_ = std::make_unique<TfmTestCurrencies>();
    window_->AfterConstruction();
    window_->FormShow();
    return *window_;
  }

  // The window over the dishes, shown; the run's questions are answered Yes and kept.
  TfmRefEdit& OpenDishes() {
    window_ = std::make_unique<TfmTestDishes>();
    window_->AfterConstruction();
    window_->FormShow();
    RefEditConfirmHook.Set([this](const std::string& text) {
      confirms_.push_back(text);
      return true;
    });
    return *window_;
  }

  // The first-level categories of a window's tree: the root node's
  // children when the tree shows its root on top.
  static const std::vector<std::unique_ptr<TvqClassTree::TNode>>& FirstLevel(TfmRefEdit& w) {
    const auto& top = w.Tree()->TopNodes();
    return w.Tree()->RootNodeDrawn() ? top.front()->Children : top;
  }

  // A property of the item as the server holds it, read by the peer.
  std::string PeerPrint(TChildProcess& peer, TReferentItem* item, const std::string& property) {
    return peer.Ask("print " + item->GetCollection()->GetNameText() + " " + std::to_string(item->GetIdent()) + " " +
                    property);
  }

  // A peer station logged in as the administrator.
  TChildProcess& Peer() {
    chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERB", peer_);
    return *peer_;
  }

  // The item's Name as the server holds it.
  std::string ServerName(TReferentItem* item) {
    TReferentCollection* c = item->GetCollection();
    TRefRemote remote(kDemoServer, c->GetNameText(), chain_.Manager().StationName());
    std::string data;
    if (!remote.ReadRecord(item->GetIdent(), false, true, data)) return "(unreadable)";
    std::unique_ptr<TObject> copy(c->GetItemClass()->Create());
    if (!NetStringToObject(*copy, data)) return "(unreadable)";
    return GetStrProp(copy.get(), copy->ClassType()->FindProperty("Name"));
  }

  // Types text into the inspector's Name row of the selection.
  bool TypeName(const std::string& text) {
    TvqInspectorRow* row = window_->Inspector().FindRow("Name");
    return row != nullptr && window_->Inspector().CommitValue(row, text);
  }

  TDemoLogin chain_{"MANA"};
  TTempFolder temp_{"vqrefedit"};
  std::unique_ptr<TChildProcess> peer_;
  std::unique_ptr<TfmRefEdit> window_;
  std::string password_, staffPassword_;
  TAsked asked_;
  std::vector<std::string> confirms_;
};

TEST_F(EditorChain, AnEditIsLockedAndSavedInOneCommit) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  EXPECT_FALSE(w.TabHeadersVisible());
  ASSERT_GT(w.ListItems().size(), 1u);
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  const std::string before = item->GetItemName();
  EXPECT_FALSE(w.SaveUndoEnabled());
  EXPECT_TRUE(w.SaveChanges());  // nothing pending: nothing sent, success

  ASSERT_TRUE(TypeName("Renamed currency"));
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfLocked));
  EXPECT_EQ(w.ModifiedMode(), mmItems);
  EXPECT_TRUE(item->IsEditing());
  EXPECT_EQ(ServerName(item), before);
  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + item->GetCollection()->GetNameText()).rfind("OK", 0), 0u);
  // The edit holds the server's lock: the peer cannot take it.
  EXPECT_EQ(b.Ask("lock " + item->GetCollection()->GetNameText() + " " + std::to_string(item->GetIdent())), "OK 0");

  int saved = 0;
  RefEditSavedHook.Set([&] { ++saved; });
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(ServerName(item), "Renamed currency");
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
  // Saved, the lock is free again.
  EXPECT_EQ(b.Ask("lock " + item->GetCollection()->GetNameText() + " " + std::to_string(item->GetIdent())), "OK 1");
}

// The names of the actions a bar or menu shows, submenus by their own names.
std::vector<std::string> ShownActionNames(const QList<QAction*>& actions) {
  std::vector<std::string> names;
  for (QAction* action : actions)
    if (!action->isSeparator()) names.push_back(action->objectName().toStdString());
  return names;
}

bool NamesHold(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The window's tool bar and its three context menus show the commands the
// keys run, with the item actions in their submenu; each menu is drawn.
TEST_F(EditorChain, TheToolBarAndTheMenusShowTheWindowsCommands) {
  test::TScriptedContext context;
  Login("Admin", password_);
  RegisterCopyPathAction();
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  for (size_t i = 0; i < w.Tabs().size(); ++i) {
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo) {
      ASSERT_TRUE(w.SelectTab(static_cast<int>(i)));
    }
  }
  TfmRefEditView view(w);
  view.resize(1000, 460);
  view.show();
  QApplication::processEvents();
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(view.Tree()->SelectGroup(node->Item));
    if (!w.ListItems().empty()) break;
  }
  ASSERT_FALSE(w.ListItems().empty()) << "no category with dishes";
  ASSERT_TRUE(w.SelectRows({0}, true));
  view.Reload();

  ASSERT_NE(view.ToolBar(), nullptr);
  const std::vector<std::string> bar = ShownActionNames(view.ToolBar()->actions());
  for (const char* name : {"aSave", "aUndo", "aDelete", "aLookUp", "aRecycleBin", "aRefresh", "aHistory", "aExport"})
    EXPECT_TRUE(NamesHold(bar, name)) << name;
  int barAdds = 0, menuAdds = 0;
  for (const std::unique_ptr<TvqAddAction>& add : view.Commands().AddActions())
    (add->InToolbar ? barAdds : menuAdds) += NamesHold(bar, add->Name) ? 1 : 0;
  EXPECT_GT(barAdds, 0) << "the bar's add commands";
  EXPECT_EQ(menuAdds, 0) << "the menus' add commands stay off the bar";

  struct TMenuCase {
    TvqArea area;
    const char* name;
    std::vector<const char*> shows;
  } cases[] = {
      {TvqArea::Groups, "bpmTree", {"aDelete", "aCut", "aCopy", "aPaste", "aSave", "aUndo", "aLookUp"}},
      {TvqArea::Items,
       "bpmList",
       {"aDelete", "aRecover", "aCopy", "aPaste", "aSave", "aUndo", "aRefresh", "aLookUp", "aExport"}},
      {TvqArea::Inspector, "bpmInsp", {"aSave", "aUndo", "aHistory"}},
  };
  for (const TMenuCase& c : cases) {
    QMenu* menu = view.PreparePopup(c.area);
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_EQ(menu->objectName().toStdString(), c.name);
    EXPECT_EQ(view.Commands().FocusedArea(), c.area) << c.name;
    const std::vector<std::string> shown = ShownActionNames(menu->actions());
    for (const char* name : c.shows) EXPECT_TRUE(NamesHold(shown, name)) << c.name << " " << name;
    EXPECT_TRUE(NamesHold(shown, "bsiRefEditActions")) << c.name << " item actions";
    if (c.area != TvqArea::Inspector) {
      for (const std::unique_ptr<TvqAddAction>& add : view.Commands().AddActions())
        EXPECT_EQ(NamesHold(shown, add->Name), !add->InToolbar) << c.name << " " << add->Name;
    }
    menu->popup(view.mapToGlobal(QPoint(120, 80)));
    QApplication::processEvents();
    EXPECT_TRUE(uitest::SaveScreenshot(*menu, std::string("refedit_menu_") + c.name));
    menu->hide();
  }
  // The item actions of the list: a dish's path, its caption counting the selection.
  QMenu* list = view.PreparePopup(TvqArea::Items);
  QMenu* actions = nullptr;
  for (QMenu* sub : view.ItemActionsMenus())
    if (list->actions().contains(sub->menuAction())) actions = sub;
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->title().toStdString(), "Actions (1 items selected)");
  QAction* copyPath = nullptr;
  for (QAction* a : actions->actions())
    if (a->objectName().startsWith("aTReferentItemCopyPathToMeActionat")) copyPath = a;
  ASSERT_NE(copyPath, nullptr) << "Copy path";
  EXPECT_TRUE(copyPath->isVisible() && copyPath->isEnabled());
  std::vector<std::string> copied;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& message) { copied.push_back(message); };
  copyPath->trigger();
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_NE(copied[0].find("[" + w.SelectedItems().at(0)->GetCaption(false) + "]"), std::string::npos) << copied[0];
  actions->popup(view.mapToGlobal(QPoint(200, 100)));
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(*actions, "refedit_menu_item_actions"));
  actions->hide();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_toolbar"));
}

// Save and Undo are commands of their own: disabled with nothing pending,
// enabled by an edit, and Ctrl+S saves on the server as the bar's button does.
TEST_F(EditorChain, SaveAndUndoAreCommandsEnabledByPendingEdits) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  TfmRefEditView view(w);
  view.resize(800, 400);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  const std::string before = item->GetItemName();
  QAction* save = view.CommandAction("aSave");
  QAction* undo = view.CommandAction("aUndo");
  ASSERT_NE(save, nullptr);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  view.UpdateCommands();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(undo->isEnabled());

  ASSERT_TRUE(TypeName("Undone by the bar"));
  view.UpdateCommands();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(item->GetItemName(), before);
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  EXPECT_FALSE(save->isEnabled());

  ASSERT_TRUE(TypeName("Saved by its key"));
  view.UpdateCommands();
  ASSERT_TRUE(save->isEnabled());
  view.List()->setFocus();
  QApplication::processEvents();
  QTest::keyClick(view.List(), Qt::Key_S, Qt::ControlModifier);
  // The shortcut took the key: the modifier is let go explicitly, so later
  // selections are not read as Ctrl-clicks.
  QTest::keyRelease(view.List(), Qt::Key_Control);
  QApplication::processEvents();
  EXPECT_EQ(w.ModifiedMode(), mmNone) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(ServerName(item), "Saved by its key");
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(undo->isEnabled());
  // The row stays selected: the save did not need a move to another row.
  EXPECT_EQ(w.SelectedItems(), std::vector<TReferentItem*>{item});
}

TEST_F(EditorChain, AnItemThePeerHoldsCannotBeEdited) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({1}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  const std::string before = item->GetItemName();
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");

  EXPECT_FALSE(TypeName("Not mine"));
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("PEERB"), std::string::npos) << asked_.messages[0];
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(item->GetItemName(), before);
}

TEST_F(EditorChain, ARefusedCommitRollsTheItemBack) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  // Without lock-on-edit the server only learns of the edit at the commit,
  // which the peer's lock then refuses.
  GetCollectionByRefNo(kCurrencies, true, true)->SetLockOnEdit(false);
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  const std::string before = item->GetItemName();
  ASSERT_TRUE(TypeName("Refused name"));
  EXPECT_EQ(item->GetItemName(), "Refused name");
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");

  w.SaveChanges();
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("PEERB"), std::string::npos) << asked_.messages[0];
  EXPECT_NE(asked_.messages[0].find("An error occured while trying to save changes. Changes will be discarded."),
            std::string::npos)
      << asked_.messages[0];
  EXPECT_EQ(item->GetItemName(), before);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(ServerName(item), before);
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  EXPECT_FALSE(w.SaveUndoEnabled());
}

TEST_F(EditorChain, UndoCancelsTheEditAndFreesTheLock) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  const std::string before = item->GetItemName();
  ASSERT_TRUE(TypeName("Undone"));
  ASSERT_TRUE(w.UndoChanges());
  EXPECT_EQ(item->GetItemName(), before);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  EXPECT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");
}

TEST_F(EditorChain, ThePeersCommitReachesTheOpenWindow) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("edit " + name + " " + std::to_string(item->GetIdent()) + " FromPeer"), "OK");
  // The server's event arrives, is queued, and two ticks apply it.
  RunLoopUntil([&] {
    w.UpdatesTimerTick();
    return item->GetItemName() == "FromPeer" && !w.SyncInProgress();
  });
  EXPECT_EQ(item->GetItemName(), "FromPeer");
  TvqInspectorRow* row = w.Inspector().FindRow("Name");
  ASSERT_NE(row, nullptr);
  w.Inspector().LoadValue(row);
  EXPECT_EQ(row->Value, "FromPeer");
  EXPECT_GE(w.RowOf(item), 0);
}

// The menu's category classifier as a tree: its groups in order, a
// category's dishes as rows, and the dishes as buttons laid out.
TEST_F(EditorChain, TheMenuClassifierGivesATreeAndACategorysDishes) {
  Login("Admin", password_);
  auto* menu = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kCategListRefNo, true, true));
  ASSERT_NE(menu, nullptr);
  TClassifierTreeSource source(*menu);
  TvqClassTree tree(source);
  tree.drawTreeItems();
  ASSERT_FALSE(tree.TopNodes().empty());
  std::set<TReferentItem*> distinct;
  for (const auto& node : tree.TopNodes()) distinct.insert(node->Item);
  EXPECT_EQ(distinct.size(), tree.TopNodes().size()) << "one node per group";
  // Top-level groups come in display-name order.
  for (size_t i = 1; i < tree.TopNodes().size(); ++i)
    EXPECT_LE(CompareByArrangeStyle(source, tree.TopNodes()[i - 1]->Item, tree.TopNodes()[i]->Item, asAuto), 0);
  // The first category that holds dishes lists exactly its dishes.
  const auto onTab = [](TReferentItem* item) { return item->GetCollection()->GetRefID() == kMenuItemsRefNo; };
  std::vector<TViewRow> rows;
  TReferentItem* category = nullptr;
  for (const auto& node : tree.TopNodes()) {
    TRowQuery query;
    query.Groups = {node->Item};
    CollectRows(tree, source, query, onTab, rows);
    if (!rows.empty()) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr) << "no category with dishes";
  for (const TViewRow& row : rows) {
    EXPECT_NE(ObjectAs<TVQ7MenuItem>(row.first), nullptr);
    EXPECT_EQ(source.Parent(row.first), category) << row.first->GetItemName();
  }
  SortViewRows(source, rows, asCode);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(source.Code(rows[i - 1].first), source.Code(rows[i].first));
  // On Qt: the tree beside the list of the category's dishes.
  QSplitter splitter;
  auto* treeView = new TvqClassTreeView(tree, &splitter);
  treeView->Reload();
  EXPECT_EQ(treeView->topLevelItemCount(), static_cast<int>(tree.TopNodes().size()));
  ASSERT_TRUE(treeView->SelectGroup(category));
  EXPECT_EQ(treeView->SelectedGroups(), std::vector<TReferentItem*>{category});
  auto* list = new QListWidget(&splitter);
  for (const TViewRow& row : rows) list->addItem(QString::fromStdString(source.Caption(row.first)));
  splitter.resize(520, 320);
  splitter.show();
  EXPECT_TRUE(uitest::SaveScreenshot(splitter, "refedit_tree_list"));
  const TButtonLayout buttons = LayoutButtons(250, static_cast<int>(rows.size()));
  EXPECT_EQ(buttons.Height, (static_cast<int>(rows.size()) + 1) / 2 * 50);
}

// Status values as the server stores them.
constexpr const char* kServerDeleted = "OK 0";
constexpr const char* kServerInactive = "OK 2";

// A dish added and saved, another deleted and saved, then recovered: the
// peer reads each state from the server.
TEST_F(EditorChain, ADishIsAddedDeletedAndRecovered) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.ListItems().size(), 1u);
  TReferentItem* dish = w.ListItems().front().second;
  const std::string before = PeerPrint(b, dish, "Status");
  ASSERT_EQ(before.rfind("OK", 0), 0u) << before;

  TReferentItem* fresh = w.AddNewItem(nullptr);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.AddedMode(), mmItems);
  EXPECT_EQ(w.SelectedItems(), std::vector<TReferentItem*>{fresh});
  EXPECT_GE(w.RowOf(fresh), 0);
  ASSERT_TRUE(TypeName("Added dish"));
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Added dish");

  ASSERT_TRUE(w.DeleteItems({dish})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(confirms_.size(), 1u);
  EXPECT_EQ(confirms_[0].rfind("Following items will be deleted:\n\n" + dish->GetItemName() + "\n\n", 0), 0u)
      << confirms_[0];
  EXPECT_TRUE(IsItemDeleted(dish));
  EXPECT_LT(w.RowOf(dish), 0) << "deleted items leave the list outside the recycle bin";
  EXPECT_EQ(PeerPrint(b, dish, "Status"), kServerDeleted);

  w.SetRecycleBin(true);
  w.drawListItems();
  EXPECT_GE(w.RowOf(dish), 0);
  ASSERT_TRUE(w.RecoverItems({dish})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(IsItemDeleted(dish));
  EXPECT_EQ(PeerPrint(b, dish, "Status"), kServerInactive);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A pasted dish is a draft under the source's name until saved: Undo takes
// it back, and so does Delete, which sends nothing to the server for it.
TEST_F(EditorChain, APastedDraftIsTakenBackByUndoAndByDelete) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.ListItems().size(), 1u);
  TReferentItem* dish = w.ListItems().front().second;
  const size_t rows = w.ListItems().size();
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands commands(w, clip);
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(commands.Copy(TvqArea::Items));
  for (const bool byDelete : {false, true}) {
    SCOPED_TRACE(byDelete ? "Delete" : "Undo");
    ASSERT_EQ(commands.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
    ASSERT_EQ(w.SelectedItems().size(), 1u);
    TReferentItem* draft = w.SelectedItems().front();
    const int32_t ident = draft->GetIdent();
    EXPECT_TRUE(draft->HasFlag(TReferentItem::rfNew));
    EXPECT_EQ(draft->GetItemName(), dish->GetItemName());
    EXPECT_EQ(w.GetItemCaption(draft), dish->GetItemName()) << "the row shows the name";
    auto* named = dynamic_cast<TCustomNamedClassifierItem*>(draft);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetStatus(), rsDraft);
    EXPECT_EQ(w.ListItems().size(), rows + 1);
    confirms_.clear();
    ASSERT_TRUE(byDelete ? w.DeleteItems({draft}) : w.UndoChanges());
    EXPECT_EQ(confirms_.size(), byDelete ? 1u : 0u) << "Delete asks as ever";
    EXPECT_EQ(w.ListItems().size(), rows);
    EXPECT_EQ(w.ChangeCount(), 0);
    EXPECT_EQ(w.ModifiedMode(), mmNone);
    EXPECT_EQ(GetCollectionByRefNo(kMenuItemsRefNo, true, true)->FindItem(ident), nullptr);
    EXPECT_EQ(b.Ask("print MENUITEMS " + std::to_string(ident) + " Status").rfind("ERR 406", 0), 0u)
        << "the server never had it";
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// Ctrl+N on three dishes of which the peer holds one: the other two become
// inactive on the server, the held one stays, and one message reports it.
TEST_F(EditorChain, DeactivationChangesTheOthersAndReportsTheRefusedItem) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.ListItems().size(), 2u);
  ASSERT_TRUE(w.SelectRows({0, 1, 2}, true));
  std::vector<TReferentItem*> dishes = w.SelectedItems();
  ASSERT_EQ(dishes.size(), 3u);
  const std::string name = dishes[1]->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(dishes[1]->GetIdent())), "OK 1");
  const std::string heldBefore = PeerPrint(b, dishes[1], "Status");
  ASSERT_NE(heldBefore, kServerInactive);

  EXPECT_EQ(ChangeItemsStatus(w, TvqArea::Items, false), 2);
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_EQ(asked_.messages[0], "Items with errors were not changed.");
  EXPECT_EQ(PeerPrint(b, dishes[0], "Status"), kServerInactive);
  EXPECT_EQ(PeerPrint(b, dishes[2], "Status"), kServerInactive);
  EXPECT_EQ(PeerPrint(b, dishes[1], "Status"), heldBefore);
  EXPECT_FALSE(dishes[1]->IsEditing());

  // Ctrl+B brings them back; nothing is reported.
  ASSERT_EQ(b.Ask("unlock " + name + " " + std::to_string(dishes[1]->GetIdent())).rfind("OK", 0), 0u);
  asked_.messages.clear();
  EXPECT_EQ(ChangeItemsStatus(w, TvqArea::Items, true), 3);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
  for (TReferentItem* dish : dishes)
    EXPECT_EQ(PeerPrint(b, dish, "Status"), "OK 3") << dish->GetItemName();  // rsActive
}

// While an edit that cannot be sent is pending, the gate stops every command
// but Undo and the two pastes.
TEST_F(EditorChain, TheGateLetsOnlyUndoAndPasteThroughAPendingFailure) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(TypeName(""));
  asked_.answer = false;  // "Undo changes and continue?" No
  const std::pair<const char*, bool> cases[] = {
      {"aUndo", true},    {"aPaste", true},     {"aEditPaste", true},
      {"aDelete", false}, {"aActivate", false}, {"aHistory", false},
  };
  for (const auto& [command, runs] : cases) EXPECT_EQ(RefEditCommandGate(w, command), runs) << command;
  EXPECT_EQ(w.ModifiedMode(), mmItems) << "the edit is still pending";
}

// Runs a probe once while a currency is posted, inside the window's save.
class TDuringPost : public TReferentItemValidators {
 public:
  explicit TDuringPost(std::function<void()> probe) : probe_(std::move(probe)) {}
  void Validate(TClass cls, TReferentItem*) override {
    if (cls == TCurrency::StaticClass() && probe_) std::exchange(probe_, nullptr)();
  }

 private:
  std::function<void()> probe_;
};

// While the save's changes go to the server the window still takes events;
// a command that changes data then is refused with a message, and runs once
// the save has ended.
TEST_F(EditorChain, CommandsThatChangeDataWaitForARunningSave) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(TypeName("Saved while asked"));
  ASSERT_EQ(w.ModifiedMode(), mmItems);
  std::vector<TReferentItem*> others;
  for (const auto& row : w.ListItems())
    if (row.first != w.SelectedItems().front()) others.push_back(row.first);
  ASSERT_FALSE(others.empty());
  ScopeExit reset([] { ReferentItemValidators().reset(); });
  bool probed = false, actions = true, deleted = true;
  ReferentItemValidators() = std::make_unique<TDuringPost>([&] {
    probed = true;
    actions = w.CanExecuteActions();
    deleted = w.DeleteItems({others.front()});
  });
  asked_.messages.clear();
  EXPECT_TRUE(w.SaveChanges());
  ASSERT_TRUE(probed) << "the currency was posted by the save";
  EXPECT_FALSE(actions);
  EXPECT_FALSE(deleted);
  ASSERT_EQ(asked_.messages.size(), 2u);
  EXPECT_EQ(asked_.messages[0], "The changes are being saved. Please wait until the save ends.");
  EXPECT_EQ(w.ModifiedMode(), mmNone) << "the save itself went through";
  EXPECT_TRUE(w.CanExecuteActions()) << "after the save";
}

// The dishes' table view exported: the workbook's sheet holds their names.
TEST_F(EditorChain, TheDishesTableIsExportedToAWorkbook) {
  test::TScriptedContext context;
  Login("Admin", password_);
  TfmRefEdit& w = OpenDishes();
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid;
  ASSERT_TRUE(w.SetupGrid(grid));
  ASSERT_GT(grid.RowCount(), 2);
  const std::string chosen = temp_.File("dishes.xls");
  context.Dialogs.OnFile = [&](const TFileChoice&) { return chosen; };
  std::string opened;
  context.Dialogs.OnModal(&DefaultOpenExportedFile, [&](const std::string& file) { opened = file; });
  ASSERT_EQ(ExportTable(grid, TTableExportKind::Excel), temp_.File("dishes.xlsx"));
  EXPECT_EQ(opened, temp_.File("dishes.xlsx"));
  std::ifstream in(opened, std::ios::binary);
  const std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The entries are stored, so the sheet's texts stand in the file as written.
  for (const TListRow& row : w.ListItems()) {
    std::string name = row.first->GetItemName();
    if (name.find_first_of("&<>\"") != std::string::npos) continue;
    EXPECT_NE(book.find(">" + name + "<"), std::string::npos) << name;
  }
}

// Collections up to 203 that this station has are known; others are not.
TEST_F(EditorChain, KnownCollectionNumbersAreThoseUpTo203ThatExist) {
  Login("Admin", password_);
  ASSERT_NE(GetCollectionByRefNo(kGlobalShiftsRefNo, true, true), nullptr) << "a collection above 203";
  GetCollectionByRefNo(kEmployeeRolesRefNo, true, true);
  const struct {
    int32_t Number;
    bool Known;
  } cases[] = {
      {kOlapCubesRefNo, true}, {kEmployeeRolesRefNo, true}, {kGlobalShiftsRefNo, false}, {0, false}, {-1, false},
      {199999, false}};
  for (const auto& c : cases) EXPECT_EQ(IsKnownCollectionNumber(c.Number), c.Known) << c.Number;
}

// A cube's data is verified by the reference server: refused with 7112
// until the report server has built it, then confirmed; a cube outside any
// collection is not asked about.
TEST_F(EditorChain, TheServerVerifiesACubesDataOnAReportServer) {
  Login("Admin", password_);
  TReferentCollection* cubes = GetCollectionByRefNo(kOlapCubesRefNo, true, true);
  TReferentCollection* servers = GetCollectionByRefNo(kReportServersRefNo, true, true);
  TReferentCollection* statuses = GetCollectionByRefNo(kOlapCubeStatusesRefNo, true, true);
  Tvq7OlapCube* cube = nullptr;
  for (int32_t i = 0; i < cubes->GetCount() && cube == nullptr; ++i)
    cube = ObjectAs<Tvq7OlapCube>(static_cast<TObject*>(cubes->Item(i)));
  ASSERT_NE(cube, nullptr) << "the demo has a cube";
  TVQReportServer* server = nullptr;
  for (int32_t i = 0; i < servers->GetCount() && server == nullptr; ++i)
    server = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->Item(i)));
  ASSERT_NE(server, nullptr) << "the demo has a report server";
  const std::string network = std::string(server->FNetworkName);

  auto innerCode = [&](const std::string& name) {
    try {
      cube->VerifyDataOkay(name);
    } catch (const ERPCRunCdeclException& e) {
      return e.InnerCode;
    } catch (const ProcessErrorException& e) {
      return e.Code;
    }
    return 0;
  };
  // The demo's report server has built its cubes; a failed build counts as none.
  auto* built =
      ObjectAs<Tvq7OLAPCubeStatuses>(statuses)->FindStatus(server->GetIdent(), kOlapCubesRefNo, cube->GetIdent());
  if (built != nullptr) EditAndPost(built, [built] { built->FWasError = true; });
  EXPECT_EQ(innerCode(network), 7112) << "nothing built yet";
  EXPECT_EQ(innerCode("NOSUCHSERVER"), 7112);

  // The report server's build, as its status reaches the reference server.
  Tvq7OLAPCubeStatus* status = built;
  if (status == nullptr) {
    status = ObjectAs<Tvq7OLAPCubeStatus>(static_cast<TObject*>(statuses->CreateNewItem(0)));
    ASSERT_NE(status, nullptr);
    status->FRepsServerID = TLinkToReportsServer(server->GetIdent());
    status->FrefNo = kOlapCubesRefNo;
    status->FobjID = TLinkToSomeItem(cube->GetIdent());
  }
  EditAndPost(status, [status] {
    status->FWasError = false;
    status->SetDataVer(5);
  });
  EXPECT_TRUE(cube->VerifyDataOkay(network));
  EXPECT_EQ(innerCode("NOSUCHSERVER"), 7112) << "built on another server only";

  Tvq7OlapCube copy;
  EXPECT_FALSE(copy.VerifyDataOkay(network)) << "not synchronised with a server";
}

// A modifier group's referring items are the schemes that offer it; the
// window lists them as links, with a tab of all and a tab per referring
// class, and deleting a row deletes that scheme on the server.
TEST_F(EditorChain, AModifierGroupsReferringItemsAreItsSchemes) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, true);
  TReferentCollection* groups = GetCollectionByRefNo(kModiGroupsRefNo, true, true);
  std::map<int32_t, std::set<int32_t>> schemesOf;
  for (int i = 0; i < details->GetCount(); ++i)
    if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)); d && d->FModiGroup != 0)
      schemesOf[d->FModiGroup].insert(d->FModiScheme);
  ASSERT_FALSE(schemesOf.empty()) << "the demo's schemes offer modifier groups";
  // The group offered by the most schemes.
  const auto& [ident, expected] =
      *std::max_element(schemesOf.begin(), schemesOf.end(),
                        [](const auto& x, const auto& y) { return x.second.size() < y.second.size(); });
  TReferentItem* group = groups->Find(ident);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(CanHaveReferLinks({group}));

  TfmReferLinks form;
  form.AfterConstruction();
  form.FormShow();
  ASSERT_TRUE(form.ShowReferrers(group));
  std::set<int32_t> listed;
  for (TReferentItem* row : form.Referrers())
    if (dynamic_cast<TModiScheme*>(row) != nullptr) listed.insert(row->GetIdent());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(form.Caption(), ReferLinksCaption(group));
  EXPECT_FALSE(form.AllowedViewMode(vmTable));
  // The first tab lists every referring item; each class has its own tab after it.
  ASSERT_EQ(form.Tabs().size(), 1 + form.TabClasses().size());
  EXPECT_EQ(form.ListItems().size(), form.Referrers().size());
  int schemesTab = -1;
  for (size_t t = 1; t < form.Tabs().size(); ++t)
    if (form.TabClasses()[t - 1] == TModiScheme::StaticClass()) schemesTab = static_cast<int>(t);
  ASSERT_GT(schemesTab, 0);
  EXPECT_EQ(form.Tabs()[size_t(schemesTab)].Caption, GetClassCaptionPlural(TModiScheme::StaticClass()));
  ASSERT_TRUE(form.SelectTab(schemesTab));
  ASSERT_EQ(form.ListItems().size(), expected.size());
  for (const TListRow& row : form.ListItems())
    EXPECT_TRUE(expected.count(row.first->GetIdent())) << row.first->GetIdent();
  for (const TvqTab& tab : form.Tabs()) EXPECT_FALSE(tab.AllowAdd) << tab.Caption;
  {
    TfmRefEditView view(form);
    view.resize(640, 320);
    view.show();
    EXPECT_EQ(view.windowTitle().toStdString(), ReferLinksCaption(group));
    EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_referring_items"));
  }

  TReferentItem* scheme = form.ListItems().front().first;
  const size_t before = form.Referrers().size();
  RefEditConfirmHook.Set([this](const std::string& text) {
    confirms_.push_back(text);
    return true;
  });
  ASSERT_TRUE(form.DeleteItems({scheme})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(confirms_.size(), 1u);
  EXPECT_TRUE(IsItemDeleted(scheme));
  EXPECT_EQ(PeerPrint(b, scheme, "Status"), kServerDeleted);
  const std::vector<TReferentItem*> kept = form.Referrers();
  EXPECT_EQ(kept.size(), before - 1);
  EXPECT_EQ(std::find(kept.begin(), kept.end(), scheme), kept.end());
  form.ShowReferrers(group);
  const std::vector<TReferentItem*> again = form.Referrers();
  EXPECT_EQ(std::find(again.begin(), again.end(), scheme), again.end()) << "a deleted scheme gets no row";
}

// "Copy path to clipboard" on a dish of a category: the root, the category
// and the dish, each in brackets; on the category itself one step less.
TEST_F(EditorChain, ThePathOfADishIsCopiedFromTheRootDown) {
  test::TScriptedContext context;
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo) {
      ASSERT_TRUE(w.SelectTab(static_cast<int>(i)));
    }
  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.ListItems().empty()) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr);
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* dish = w.SelectedItems().at(0);
  auto* classifier = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(classifier, nullptr);
  ASSERT_NE(classifier->GetRoot(), nullptr);
  const std::string root = "[" + classifier->GetRoot()->GetCaption(false) + "]";

  RegisterCopyPathAction();
  TRefEditItemActions actions(w);
  actions.Build();
  TItemActionCommand* copy = nullptr;
  for (const TItemActionCommand& c : actions.Commands())
    if (c.Name.rfind("aTReferentItemCopyPathToMeActionat", 0) == 0) copy = const_cast<TItemActionCommand*>(&c);
  ASSERT_NE(copy, nullptr);
  std::vector<std::string> shown;
  context.Dialogs.OnMessage = [&](TMessageKind, const std::string& message) { shown.push_back(message); };
  actions.Update(*copy, TvqArea::Items);
  EXPECT_EQ(copy->State.Caption, "Copy path to &clipboard");
  ASSERT_TRUE(copy->State.Enabled);
  actions.Execute(*copy, TvqArea::Items);
  const std::string path = root + " - [" + category->GetCaption(false) + "] - [" + dish->GetCaption(false) + "]";
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), path);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Copied to clipboard:\n\n" + path);
  EXPECT_EQ(ItemPathText(classifier, category), root + " - [" + category->GetCaption(false) + "]");
  EXPECT_EQ(ItemPathText(nullptr, dish), "[" + dish->GetCaption(false) + "]");

  ASSERT_TRUE(w.SelectRows({1}, true));
  actions.Update(*copy, TvqArea::Items);
  EXPECT_FALSE(copy->State.Enabled) << "two dishes";
}

// The price copy on the server: a new price type gets every price of the
// source type, object by object, and the editor receives them; requests it
// can not serve are refused with the reason.
TEST_F(EditorChain, ThePriceCopyFillsTheTargetTypeOnTheServer) {
  Login("Admin", password_);
  TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, true, true);
  TReferentCollection* prices = GetCollectionByRefNo(kPricesRefNo, true, true);
  auto* source = static_cast<TReferentItem*>(types->Find(1));
  ASSERT_NE(source, nullptr);
  std::vector<TCommonPriceValue*> sourcePrices;
  for (int32_t i = 0; i < prices->GetCount(); ++i)
    if (auto* p = ObjectAs<TCommonPriceValue>(static_cast<TObject*>(prices->Item(i))))
      if (p->FPriceType.Value() == 1) sourcePrices.push_back(p);
  ASSERT_GT(sourcePrices.size(), 2u);

  TChildProcess& b = Peer();
  const std::string typesName = types->GetNameText();
  ASSERT_EQ(b.Ask("load " + typesName).rfind("OK", 0), 0u);
  const std::string made = b.Ask("newitem " + typesName + " Status 3");
  ASSERT_EQ(made.rfind("OK ", 0), 0u) << made;
  const int32_t into = std::stoi(made.substr(3));
  RunLoopUntil([&] { return types->Find(into) != nullptr; });
  auto* target = static_cast<TReferentItem*>(types->Find(into));
  ASSERT_NE(target, nullptr);

  EXPECT_TRUE(SetServerCustProp(target, "copyValuesFromInto", std::to_string(source->GetIdent()), 600000));
  auto copied = [&] {
    for (TCommonPriceValue* p : sourcePrices) {
      TCommonPriceValue* t = FindPriceValue(p->FObjectID.Value(), into, p->FSpecies);
      if (t == nullptr || t->FValue != p->FValue) return false;
    }
    return true;
  };
  RunLoopUntil(copied);
  EXPECT_TRUE(copied());
  // Copying again changes nothing and makes no second price.
  const int32_t count = prices->GetCount();
  EXPECT_TRUE(SetServerCustProp(target, "copyValuesFromInto", std::to_string(source->GetIdent()), 600000));
  EXPECT_EQ(prices->GetCount(), count);
  EXPECT_EQ(count, static_cast<int32_t>(2 * sourcePrices.size()));

  struct Case {
    TReferentItem* item;
    std::string operation, value, error;
  };
  const std::vector<Case> cases = {
      {target, "copyValuesFromInto", std::to_string(into), "can not be copied into itself"},
      {target, "copyValuesFromInto", "999", "there is no price type 999"},
      {target, "copyValuesFromInto", "1x", "the request can not be read"},
      {target, "WipeDataBase", "", "WipeDataBase is not available on this reference server"},
  };
  for (const Case& c : cases) {
    try {
      SetServerCustProp(c.item, c.operation, c.value, 600000);
      ADD_FAILURE() << c.operation << " " << c.value << " served";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.error), std::string::npos) << c.value << ": " << e.Message();
    }
  }
}

// One refused item rolls the whole delete run back, on the server and here.
TEST_F(EditorChain, ADeleteRunWithARefusedItemDeletesNothing) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.ListItems().size(), 2u);
  TReferentItem* first = w.ListItems()[0].second;
  TReferentItem* second = w.ListItems()[1].second;
  const std::string name = first->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(second->GetIdent())), "OK 1");
  const std::string firstBefore = PeerPrint(b, first, "Status");

  EXPECT_FALSE(w.DeleteItems({first, second}));
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("Items with errors were not deleted."), std::string::npos) << asked_.messages[0];
  EXPECT_FALSE(IsItemDeleted(first));
  EXPECT_FALSE(IsItemDeleted(second));
  EXPECT_FALSE(first->IsEditing());
  EXPECT_EQ(PeerPrint(b, first, "Status"), firstBefore);
  EXPECT_NE(PeerPrint(b, second, "Status"), kServerDeleted);
  EXPECT_GE(w.RowOf(first), 0);
  EXPECT_GE(w.RowOf(second), 0);
}

// The menu window: the tree's category lists its dishes on the dishes tab
// by the chosen order, and the group history walks back.
TEST_F(EditorChain, TheMenuWindowListsACategorysDishesInItsOrder) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_NE(w.Tree(), nullptr);
  ASSERT_FALSE(FirstLevel(w).empty());
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  auto* menu = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kCategListRefNo, true, true));
  TClassifierTreeSource source(*menu);
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.ListItems().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u) << "two categories with dishes";
  ASSERT_TRUE(w.SelectGroups({categories[0]}));
  for (const TListRow& row : w.ListItems()) {
    EXPECT_NE(ObjectAs<TVQ7MenuItem>(row.first), nullptr);
    EXPECT_EQ(source.Parent(row.first), categories[0]) << row.first->GetItemName();
  }
  bool beep = false;
  ASSERT_TRUE(w.SetListArrangeStyle(asCode, beep));
  for (size_t i = 1; i < w.ListItems().size(); ++i)
    EXPECT_LE(source.Code(w.ListItems()[i - 1].first), source.Code(w.ListItems()[i].first));
  ASSERT_TRUE(w.SetListArrangeStyle(asName, beep));
  for (size_t i = 1; i < w.ListItems().size(); ++i)
    EXPECT_LE(CompareByArrangeStyle(source, w.ListItems()[i - 1].first, w.ListItems()[i].first, asName), 0);

  // The table view: the grid shows the category's dishes beside the tree.
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid;
  ASSERT_TRUE(w.SetupGrid(grid));
  ASSERT_EQ(grid.RowCount(), static_cast<int>(w.ListItems().size()));
  EXPECT_NE(grid.FindPropertyColumn("Name"), nullptr);
  {
    QSplitter splitter;
    auto* treeView = new TvqClassTreeView(*w.Tree(), &splitter);
    treeView->Reload();
    ASSERT_TRUE(treeView->SelectGroup(categories[0]));
    CreateObjectGridView(grid, &splitter);
    splitter.resize(760, 360);
    splitter.setSizes({160, 600});
    splitter.show();
    EXPECT_TRUE(uitest::SaveScreenshot(splitter, "refedit_tree_table"));
  }
  ASSERT_TRUE(w.ApplyViewMode(vmList));

  ASSERT_TRUE(w.SelectGroups({categories[1]}));
  ASSERT_TRUE(w.PreviousGroups());
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[0]});
  ASSERT_TRUE(w.NextGroups());
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[1]});
}

// A hierarchical tree shows the classifier's root as its one top node
// unless the form hides it, before or after the inherited InitForm; a flat
// tree shows it only when the form asks for it.
TEST_F(EditorChain, TheRootNodeShowsInAHierarchicalTreeUnlessTheFormHidesIt) {
  Login("Admin", password_);
  auto* menu = dynamic_cast<TClassifier*>(GetCollectionByRefNo(kCategListRefNo, true, true));
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* name;
    TfmTestMenuRoot::TSetUp setUp;
    bool flat;
    bool rootShown;
  } cases[] = {
      {"as is", TfmTestMenuRoot::kAsIs, false, true},
      {"hidden before InitForm", TfmTestMenuRoot::kHideBefore, false, false},
      {"hidden after InitForm", TfmTestMenuRoot::kHideAfter, false, false},
      {"flat", TfmTestMenuRoot::kFlat, true, false},
      {"flat, root asked for", TfmTestMenuRoot::kFlatWithRoot, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfmTestMenuRoot w(c.setUp);
    w.AfterConstruction();
    w.FormShow();
    ASSERT_NE(w.Tree(), nullptr);
    EXPECT_EQ(w.IsFlatTree(), c.flat);
    EXPECT_EQ(w.ShowRootNode(), c.rootShown);
    const auto& top = w.Tree()->TopNodes();
    ASSERT_FALSE(top.empty());
    EXPECT_EQ(top.front()->Item == root, c.rootShown);
    const auto roots = std::count_if(top.begin(), top.end(), [&](const auto& n) { return n->Item == root; });
    EXPECT_EQ(roots, c.rootShown ? 1 : 0);
    if (c.rootShown && !c.flat) {
      EXPECT_EQ(top.size(), 1u);
      EXPECT_FALSE(top.front()->Children.empty()) << "the root node comes expanded";
    }
  }
  // On a shown window the switch draws the tree again and keeps the selected category.
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_TRUE(w.Tree()->RootNodeDrawn());
  TReferentItem* category = FirstLevel(w).back()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  w.SetShowRootNode(false);
  EXPECT_FALSE(w.Tree()->RootNodeDrawn());
  EXPECT_NE(w.Tree()->TopNodes().front()->Item, root);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{category});
  ASSERT_NE(w.Tree()->NodeOf(category), nullptr);
  EXPECT_EQ(w.Tree()->NodeOf(category)->Parent, nullptr) << "a top node now";
}

// A region's national currency offers only the currencies its filter
// admits: rate 1, 100 % as the highest share and no group.
TEST_F(EditorChain, TheNationalCurrencyDropDownOffersAdmittedCurrencies) {
  Login("Admin", password_);
  TReferentCollection* currencies = GetCollectionByRefNo(kCurrencies, true, true);
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  TVQ7RestaurantRegion region;
  TRefProperty editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &region, region.ClassType()->FindProperty("NationalCurrency"));
  ASSERT_EQ(editor.GetRefName(), kCurrencies);
  const TRefComboItems combo = RefComboItemsOf(editor);
  ASSERT_GT(combo.Entries.size(), 1u) << "the demo data has a national currency";
  size_t offered = 0;
  for (const TRefComboEntry& entry : combo.Entries) {
    if (entry.Item == nullptr) continue;
    ++offered;
    auto* currency = ObjectAs<TCurrency>(entry.Item);
    ASSERT_NE(currency, nullptr);
    EXPECT_EQ(currency->FMaxPercent.Value() / 100, 100) << entry.Description;
    EXPECT_EQ(currency->FGroup, 0) << entry.Description;
  }
  EXPECT_LE(offered, static_cast<size_t>(currencies->GetCount()));
  // Choosing one stores it.
  editor.SetValue(combo.Entries.back().Value);
  EXPECT_EQ(std::to_string(region.FNationalCurrency.Value()), combo.Entries.back().Value);
}

// In the regions window the national currency is chosen from the drop-down
// and cleared again (in the order the region's value needs); each choice is
// saved and read by the peer.
TEST_F(EditorChain, TheChosenNationalCurrencyIsSaved) {
  Login("Admin", password_);
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestRegions>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  ASSERT_FALSE(w.ListItems().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* region = w.SelectedItems().at(0);
  TvqInspectorRow* row = w.Inspector().FindRow("NationalCurrency");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TRefProperty*>(row->Editor);
  ASSERT_NE(editor, nullptr);
  const TRefComboItems combo = RefComboItemsOf(*editor);
  const TRefComboEntry* none = nullptr;
  const TRefComboEntry* chosen = nullptr;
  for (const TRefComboEntry& entry : combo.Entries) (entry.Item == nullptr ? none : chosen) = &entry;
  ASSERT_NE(none, nullptr);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(ObjectAs<TCurrency>(chosen->Item)->FGroup, 0);

  // Whichever the region holds now, the other choice comes first.
  w.Inspector().LoadValue(row);
  const bool holdsChosen = row->Value == chosen->Value;
  for (const TRefComboEntry* entry : holdsChosen ? std::vector{none, chosen} : std::vector{chosen, none}) {
    ASSERT_TRUE(w.Inspector().CommitValue(row, entry->Value)) << entry->Description;
    EXPECT_EQ(ObjectAs<TVQ7RestaurantRegion>(region)->FNationalCurrency.Value(),
              entry->Item ? entry->Item->GetIdent() : 0);
    ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
    EXPECT_EQ(PeerPrint(b, region, "NationalCurrency"), "OK " + (entry->Value.empty() ? "0" : entry->Value));
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The demo's collection rights as the station tests them: the manager's
// link editor on a region is editable and the choice is saved; a waiter
// (whose role holds only the view privilege) reads the regions and opens the
// drop-down, but the region refuses the change.
TEST_F(EditorChain, TheManagerEditsADemoCollectionAndAWaiterOnlyReadsIt) {
  struct Case {
    const char* user;
    bool edits;
  } cases[] = {{"Maria", true}, {"Anna", false}};
  TChildProcess& b = Peer();
  RegisterRefPropertyType(TypeInfoOf<TLinkToCurrency>(), TCurrency::StaticClass(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    asked_ = {};
    Login(c.user, staffPassword_);
    EXPECT_EQ(CurrentManUser().FName, c.user);
    TReferentCollection* regions = GetCollectionByRefNo(kRestaurantRegionsRefNo, true, true);
    ASSERT_NE(regions, nullptr);
    EXPECT_TRUE(UserHasCollectionPrivilege(regions, 0));
    EXPECT_EQ(UserHasCollectionPrivilege(regions, 1), c.edits);
    EXPECT_EQ(UserHasCollectionPrivilege(regions, 2), c.edits);
    window_ = std::make_unique<TfmTestRegions>();
    TfmRefEdit& w = *window_;
    w.AfterConstruction();
    w.FormShow();
    ASSERT_FALSE(w.ListItems().empty());
    ASSERT_TRUE(w.SelectRows({0}, true));
    auto* region = ObjectAs<TVQ7RestaurantRegion>(w.SelectedItems().at(0));
    ASSERT_NE(region, nullptr);
    TvqInspectorRow* row = w.Inspector().FindRow("NationalCurrency");
    ASSERT_NE(row, nullptr);
    auto* editor = dynamic_cast<TRefProperty*>(row->Editor);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->HasAttribute(paReadOnly));
    const TRefComboItems combo = RefComboItemsOf(*editor);
    const TRefComboEntry* other = nullptr;
    for (const TRefComboEntry& entry : combo.Entries)
      if (entry.Item != nullptr && entry.Item->GetIdent() != region->FNationalCurrency.Value()) other = &entry;
    ASSERT_NE(other, nullptr);
    const int32_t before = region->FNationalCurrency.Value();
    const int32_t expected = c.edits ? other->Item->GetIdent() : before;
    const bool saved = w.Inspector().CommitValue(row, other->Value) && w.SaveChanges();
    EXPECT_EQ(saved, c.edits);
    EXPECT_EQ(region->FNationalCurrency.Value(), expected);
    EXPECT_EQ(PeerPrint(b, region, "NationalCurrency"), "OK " + std::to_string(expected));
    EXPECT_EQ(asked_.messages.empty(), c.edits);
    Logout();
  }
}

// "Ins" with the tree focused: the tool-bar command of the dishes tab works
// on items, so the groups' commands are tried first and the tree's own one
// makes a subcategory. Focused where no command creates, the dish command
// goes on and the dish goes under the selected category; the peer reads its
// parent.
TEST_F(EditorChain, InsHandsOverToTheTreesCommandThenAddsADishToTheCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.ListItems().empty()) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr);
  const size_t dishes = w.ListItems().size();

  TRefEditCommands commands(w);
  TvqAddAction* menuCommand = nullptr;
  TvqAddAction* toolbarCommand = nullptr;
  bool groupCommands = false;
  for (const std::unique_ptr<TvqAddAction>& a : commands.AddActions()) {
    groupCommands = groupCommands || a->TabIndex < 0;
    if (a->TabIndex == dishesTab && a->ItemClass == TVQ7MenuItem::StaticClass())
      (a->InToolbar ? toolbarCommand : menuCommand) = a.get();
  }
  EXPECT_TRUE(groupCommands) << "the categories' own commands";
  ASSERT_NE(menuCommand, nullptr);
  ASSERT_NE(toolbarCommand, nullptr);
  commands.SetFocusedArea(TvqArea::Groups);
  ASSERT_TRUE(commands.Update());
  // The popup command follows the tree's focus: no dishes are made as groups.
  EXPECT_FALSE(menuCommand->Visible);
  EXPECT_EQ(toolbarCommand->Area, TvqArea::Items);
  EXPECT_TRUE(toolbarCommand->Enabled);
  EXPECT_EQ(toolbarCommand->AddingToParent, category);
  EXPECT_EQ(toolbarCommand->CreatingCopyOf, nullptr) << "no copy from the tree";

  // "Ins" with the tree focused: the tree's own command makes a subcategory.
  toolbarCommand->ByShortcut = true;
  TReferentItem* sub = commands.ExecuteAddAction(*toolbarCommand);
  ASSERT_NE(sub, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(sub->GetCollection(), category->GetCollection());
  EXPECT_EQ(w.AddedMode(), mmGroups);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{sub});
  ASSERT_TRUE(w.UndoChanges());
  EXPECT_EQ(w.Tree()->NodeOf(sub), nullptr);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_EQ(w.ListItems().size(), dishes);
  // Focused where no command creates, the dish command goes on itself.
  commands.SetFocusedArea(TvqArea::Inspector);
  toolbarCommand->ByShortcut = true;
  TReferentItem* fresh = commands.ExecuteAddAction(*toolbarCommand);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_TRUE(fresh->GetRealClass()->InheritsFrom(TVQ7MenuItem::StaticClass()));
  EXPECT_EQ(w.SelectedItems(), std::vector<TReferentItem*>{fresh});
  EXPECT_EQ(w.ListItems().size(), dishes + 1);
  EXPECT_EQ(ObjectAs<TCustomNamedClassifierItem>(fresh)->GetMainParentIdent(), category->GetIdent());
  // While it is pending, adding again is refused until the save.
  commands.SetFocusedArea(TvqArea::Items);
  ASSERT_TRUE(commands.Update());
  EXPECT_FALSE(commands.DeleteState().Enabled) << "a new item selected";
  ASSERT_TRUE(TypeName("Ins dish"));
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Ins dish");
  EXPECT_EQ(PeerPrint(b, fresh, "Parent"), "OK " + std::to_string(category->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The categories' own command with the root selected makes a category: it
// is pending as a group, selected alone in the tree and shown on the
// Properties tab; the save posts it under the root and the peer reads it.
TEST_F(EditorChain, TheGroupCommandAddsACategoryUnderTheRoot) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  ASSERT_NE(root, nullptr);
  // A hierarchical tree that shows its root node, so the root can be selected.
  w.Tree()->SetShowRoot(true);
  w.Tree()->drawTreeItems();
  ASSERT_TRUE(w.SelectGroups({root}));
  const size_t topGroups = w.Tree()->NodeOf(root)->Children.size();

  TRefEditCommands commands(w);
  TvqAddAction* groupCommand = nullptr;
  for (const std::unique_ptr<TvqAddAction>& a : commands.AddActions())
    if (a->TabIndex < 0 && !a->InToolbar) groupCommand = a.get();
  ASSERT_NE(groupCommand, nullptr);
  commands.SetFocusedArea(TvqArea::Groups);
  ASSERT_TRUE(commands.Update());
  EXPECT_EQ(groupCommand->Area, TvqArea::Groups);
  ASSERT_TRUE(groupCommand->Visible);
  ASSERT_TRUE(groupCommand->Enabled);
  EXPECT_EQ(groupCommand->AddingToParent, root);

  int focusAsked = 0;
  w.OnFocusInspector = [&] { ++focusAsked; };
  TReferentItem* fresh = commands.ExecuteAddAction(*groupCommand);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  // The inspector takes the focus on the new category's Name.
  EXPECT_EQ(focusAsked, 1);
  ASSERT_NE(w.Inspector().FocusedRow(), nullptr);
  EXPECT_EQ(w.Inspector().GetFocusedPropName(), "Name");
  EXPECT_EQ(fresh->GetCollection(), static_cast<TReferentCollection*>(menu));
  EXPECT_EQ(w.AddedMode(), mmGroups);
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{fresh});
  EXPECT_TRUE(w.SelectedItems().empty());
  ASSERT_NE(w.Tree()->NodeOf(fresh), nullptr);
  EXPECT_EQ(w.Tree()->NodeOf(fresh)->Parent, w.Tree()->NodeOf(root));
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups + 1);
  EXPECT_TRUE(w.PropertiesPage());
  EXPECT_EQ(w.Inspector().InspectedObject(), fresh);
  // While it is pending, no second group can be added.
  ASSERT_TRUE(commands.Update());
  EXPECT_FALSE(groupCommand->Enabled);

  ASSERT_TRUE(TypeName("Added category"));
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.AddedMode(), mmNone);
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Added category");
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The tree's groups show the image of the add command that makes their
// class; without a picture they show none.
TEST_F(EditorChain, TheTreesGroupsShowTheirAddCommandsImage) {
  Login("Admin", password_);
  ToolImageIndexHook.Set([](const std::string&) { return 7; });
  ScopeExit resetIndex([] { ToolImageIndexHook.Reset(); });
  for (const bool pictured : {true, false}) {
    SCOPED_TRACE(pictured);
    ToolImageHook.Set([pictured](int index) {
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::red);
      return pictured && index == 7 ? image : QImage();
    });
    ScopeExit resetImage([] { ToolImageHook.Reset(); });
    window_ = std::make_unique<TfmTestMenu>();
    TfmRefEdit& w = *window_;
    w.AfterConstruction();
    w.FormShow();
    {
      // The view goes before the window it shows.
      TfmRefEditView view(w);
      TvqClassTreeView* tree = view.Tree();
      ASSERT_NE(tree, nullptr);
      ASSERT_EQ(tree->topLevelItemCount(), 1);
      ASSERT_GT(tree->topLevelItem(0)->childCount(), 0);
      EXPECT_EQ(tree->topLevelItem(0)->child(0)->icon(0).isNull(), !pictured);
    }
    window_.reset();
  }
}

// The window's view over the menu: the tree left of the rows, the groups'
// area while it has the focus; a category picked in the tree lists its
// dishes; "Ins" in the tree adds a category, leaving the focus in the
// inspector and the new category in the tree, which an undo takes away.
TEST_F(EditorChain, TheWindowsTreePicksCategoriesAndHoldsTheGroupsArea) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->objectName(), "tvTree");
  ASSERT_EQ(tree->topLevelItemCount(), 1) << "the root node";
  QTreeWidgetItem* rootItem = tree->topLevelItem(0);

  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(tree->SelectGroup(node->Item));
    ASSERT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{node->Item});
    ASSERT_EQ(view.List()->count(), static_cast<int>(w.ListItems().size()));
    if (view.List()->count() > 0) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr) << "no category with dishes";
  EXPECT_EQ(tree->SelectedGroups(), std::vector<TReferentItem*>{category});
  struct Focus {
    QWidget* widget;
    TvqArea area;
  } focuses[] = {{tree, TvqArea::Groups}, {view.List(), TvqArea::Items}, {tree, TvqArea::Groups}};
  for (const Focus& f : focuses) {
    f.widget->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.widget) << "the window took no focus";
    EXPECT_EQ(view.Commands().FocusedArea(), f.area) << f.widget->objectName().toStdString();
  }
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_tree"));

  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_TRUE(tree->SelectGroup(menu->GetRoot()));
  const int topGroups = rootItem->childCount();
  // "Ins" in the tree: the first command works on the dishes, so the
  // tree's own command takes over and adds a category under the root.
  tree->setFocus();
  QApplication::processEvents();
  const int32_t categories = menu->GetCount();
  QTest::keyClick(tree, Qt::Key_Insert);
  QApplication::processEvents();
  ASSERT_EQ(w.AddedMode(), mmGroups) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(w.SelectedGroups().size(), 1u);
  TReferentItem* fresh = w.SelectedGroups().front();
  EXPECT_EQ(fresh->GetCollection(), static_cast<TReferentCollection*>(menu));
  EXPECT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_TRUE(w.ListItems().empty()) << "no dish was made";
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(view.InspectorView()->isAncestorOf(QApplication::focusWidget()) ||
              QApplication::focusWidget() == view.InspectorView());
  EXPECT_EQ(view.Commands().FocusedArea(), TvqArea::Inspector);
  ASSERT_NE(w.Inspector().FocusedRow(), nullptr);
  EXPECT_EQ(w.Inspector().GetFocusedPropName(), "Name");
  EXPECT_EQ(view.InspectorView()->currentIndex(), view.InspectorView()->IndexOf(w.Inspector().FocusedRow(), 0));
  EXPECT_EQ(tree->SelectedGroups(), std::vector<TReferentItem*>{fresh});
  rootItem = tree->topLevelItem(0);
  EXPECT_EQ(rootItem->childCount(), topGroups + 1);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_new_group"));
  ASSERT_TRUE(w.UndoChanges());
  QApplication::processEvents();
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), topGroups);
  EXPECT_TRUE(tree->SelectedGroups().empty());
  EXPECT_EQ(menu->GetCount(), categories);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// An undone new category leaves the tree and the selection.
TEST_F(EditorChain, AnUndoneNewCategoryLeavesTheTree) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();
  w.Tree()->SetShowRoot(true);
  w.Tree()->drawTreeItems();
  ASSERT_TRUE(w.SelectGroups({root}));
  const size_t topGroups = w.Tree()->NodeOf(root)->Children.size();
  const int32_t count = menu->GetCount();
  TReferentItem* fresh = w.AddNewGroup(menu, nullptr, root);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups + 1);
  ASSERT_TRUE(w.UndoChanges());
  EXPECT_EQ(w.AddedMode(), mmNone);
  EXPECT_TRUE(w.SelectedGroups().empty());
  EXPECT_EQ(w.Tree()->NodeOf(root)->Children.size(), topGroups);
  EXPECT_EQ(menu->GetCount(), count);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// In the menu window an inspector edit of a dish is pending until a send;
// when the send fails (the dish's name was cleared) and the manager keeps
// the edit, the switch to another category is refused and the old category
// and its rows stay.
TEST_F(EditorChain, AFailedSendRefusesTheCategorySwitch) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.ListItems().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(w.SelectGroups({categories[0]}));
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* dish = w.SelectedItems().at(0);
  const std::string before = dish->GetItemName();
  ASSERT_TRUE(TypeName(""));
  EXPECT_EQ(w.ModifiedMode(), mmItems) << "the edit is pending";
  EXPECT_TRUE(w.SaveUndoEnabled());

  asked_.answer = false;  // "Undo changes and continue?" No
  EXPECT_FALSE(w.SelectGroups({categories[1]}));
  ASSERT_EQ(asked_.questions.size(), 1u);
  EXPECT_EQ(asked_.questions[0], "Undo changes and continue?") << asked_.messages[0];
  EXPECT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{categories[0]});
  EXPECT_GE(w.RowOf(dish), 0) << "the old category's rows stay";
  EXPECT_EQ(w.ModifiedMode(), mmItems) << "the edit is still pending";
  EXPECT_EQ(ServerName(dish), before);
}

// Tabs over several groups: a tab shows only when it applies to each group
// alone, though it applies to one of them.
TEST_F(EditorChain, TabsShowOnlyWhenTheyApplyToEachSelectedGroup) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestOddMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  // Shown on its first node, the root; without any group every leaf applies.
  ASSERT_EQ(w.SelectedGroups(), std::vector<TReferentItem*>{w.Tree()->TopNodes().front()->Item});
  ASSERT_TRUE(w.SelectGroups({}));
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i) {
    EXPECT_TRUE(w.Tabs()[i].Visible) << w.Tabs()[i].Caption << ": every leaf applies to the classifier";
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  }
  ASSERT_GE(dishesTab, 0);
  TReferentItem* odd = nullptr;
  TReferentItem* even = nullptr;
  for (const auto& node : FirstLevel(w)) (node->Item->GetIdent() % 2 != 0 ? odd : even) = node->Item;
  ASSERT_NE(odd, nullptr);
  ASSERT_NE(even, nullptr);
  struct Case {
    std::vector<TReferentItem*> groups;
    bool dishes;
  } cases[] = {{{odd}, true}, {{even}, false}, {{odd, even}, false}, {{even, odd}, false}, {{odd}, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.SelectGroups(c.groups));
    EXPECT_EQ(w.Tabs()[size_t(dishesTab)].Visible, c.dishes) << c.groups.size() << " groups";
    for (size_t i = 0; i < w.Tabs().size(); ++i) {
      if (static_cast<int>(i) != dishesTab) {
        EXPECT_TRUE(w.Tabs()[i].Visible) << w.Tabs()[i].Caption;
      }
    }
    if (c.dishes) {
      ASSERT_TRUE(w.SelectTab(dishesTab));
    }
  }
  EXPECT_TRUE(w.TabAppliesTo(w.Tabs()[size_t(dishesTab)], {odd, even})) << "it applies to one of the two";
}

// The window's tab bar shows the controller's visible tabs and follows the
// groups; a click switches the rows' tab, and a switch refused by a failed
// send (the pending dish edit kept) leaves the bar on the old tab.
TEST_F(EditorChain, TheTabBarFollowsTheVisibleTabsAndSwitchesThem) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestOddMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int dishesTab = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(i);
  ASSERT_GE(dishesTab, 0);
  std::vector<TReferentItem*> odds;
  TReferentItem* even = nullptr;
  for (const auto& node : FirstLevel(w)) {
    if (node->Item->GetIdent() % 2 != 0)
      odds.push_back(node->Item);
    else
      even = node->Item;
  }
  ASSERT_FALSE(odds.empty());
  ASSERT_NE(even, nullptr);
  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  QTabBar* bar = view.TabBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), "tabItems");
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  const auto barPlace = [&](int tab) {
    for (int i = 0; i < bar->count(); ++i)
      if (view.TabOfBarIndex(i) == tab) return i;
    return -1;
  };
  const auto expectBarShowsTabs = [&](const std::string& where) {
    QStringList visible;
    for (const TvqTab& tab : w.Tabs())
      if (tab.Visible) visible << QString::fromStdString(tab.Caption);
    QStringList shown;
    for (int i = 0; i < bar->count(); ++i) shown << bar->tabText(i);
    EXPECT_EQ(shown, visible) << where;
    EXPECT_EQ(bar->currentIndex(), barPlace(w.TabIndex())) << where;
    EXPECT_GE(bar->currentIndex(), 0) << where;
  };
  expectBarShowsTabs("the classifier");
  const auto click = [&](int tab) {
    const int place = barPlace(tab);
    if (place < 0) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(place).center());
    QApplication::processEvents();
    return true;
  };

  struct Case {
    TReferentItem* group;
    bool dishes;
  } cases[] = {{odds[0], true}, {even, false}, {odds[0], true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tree->SelectGroup(c.group));
    QApplication::processEvents();
    EXPECT_EQ(barPlace(dishesTab) >= 0, c.dishes) << c.group->GetIdent();
    expectBarShowsTabs("group " + std::to_string(c.group->GetIdent()));
    if (c.dishes) {
      ASSERT_TRUE(click(dishesTab));
      EXPECT_EQ(w.TabIndex(), dishesTab) << "the click switches";
      expectBarShowsTabs("the dishes");
    }
  }
  for (TReferentItem* odd : odds) {
    ASSERT_TRUE(tree->SelectGroup(odd));
    QApplication::processEvents();
    if (!w.ListItems().empty()) break;
  }
  ASSERT_EQ(w.TabIndex(), dishesTab);
  ASSERT_FALSE(w.ListItems().empty()) << "no odd category with dishes";
  EXPECT_EQ(view.List()->count(), static_cast<int>(w.ListItems().size()));
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_tabs"));

  int other = -1;
  for (int i = 0; i < bar->count() && other < 0; ++i)
    if (view.TabOfBarIndex(i) != dishesTab && bar->isTabEnabled(i)) other = view.TabOfBarIndex(i);
  ASSERT_GE(other, 0) << "no second tab to switch to";
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(TypeName(""));
  ASSERT_EQ(w.ModifiedMode(), mmItems) << "the edit is pending";
  asked_.answer = false;  // "Undo changes and continue?" No
  ASSERT_TRUE(click(other));
  ASSERT_EQ(asked_.questions.size(), 1u);
  EXPECT_EQ(asked_.questions[0], "Undo changes and continue?");
  EXPECT_EQ(w.TabIndex(), dishesTab) << "the switch is refused";
  EXPECT_EQ(bar->currentIndex(), barPlace(dishesTab)) << "the bar is back on the dishes";
  EXPECT_EQ(w.ModifiedMode(), mmItems) << "the edit is still pending";
  expectBarShowsTabs("after the refusal");
}

// The "Properties" tab of the menu window inspects the selected category:
// its rename is pending as a groups edit, saved, and read by the peer.
TEST_F(EditorChain, ThePropertiesTabEditsTheSelectedCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int properties = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Properties) properties = static_cast<int>(i);
  ASSERT_EQ(properties, static_cast<int>(w.Tabs().size()) - 1) << "the last tab";
  EXPECT_EQ(w.Tabs()[size_t(properties)].Caption, "Properties");
  EXPECT_TRUE(w.Tabs()[size_t(properties)].Visible);
  EXPECT_NE(w.TabIndex(), properties) << "an item tab comes first";
  TReferentItem* category = FirstLevel(w).front()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectRows({0}, true));
  EXPECT_NE(w.Inspector().InspectedObject(), category) << "the list's item is inspected";

  ASSERT_TRUE(w.SelectTab(properties));
  EXPECT_TRUE(w.PropertiesPage());
  EXPECT_TRUE(w.ListItems().empty());
  EXPECT_EQ(w.Inspector().InspectedObject(), category);
  ASSERT_TRUE(TypeName("Renamed category"));
  EXPECT_EQ(w.ModifiedMode(), mmGroups);
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.ModifiedMode(), mmNone);
  EXPECT_EQ(PeerPrint(b, category, "Name"), "OK Renamed category");
  // Another category on the Properties page is inspected in its place.
  TReferentItem* other = FirstLevel(w).back()->Item;
  ASSERT_NE(other, category);
  ASSERT_TRUE(w.SelectGroups({other}));
  EXPECT_EQ(w.Inspector().InspectedObject(), other);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// A station that dies holding a lock leaves no lock behind: the server
// frees it with the station's connection.
TEST_F(EditorChain, AKilledHolderReleasesItsLock) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({1}, true));
  TReferentItem* item = w.SelectedItems().at(0);
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");
  EXPECT_FALSE(TypeName("Not mine"));
  b.Kill();
  // The server notices the closed connection on its own time: each try is a round trip to it.
  bool edited = false;
  for (int attempt = 0; attempt < 200 && !edited; ++attempt) {
    edited = TypeName("Mine after the kill");
    if (!edited) ServerName(item);
  }
  ASSERT_TRUE(edited) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(ServerName(item), "Mine after the kill");
}

// The menu's categories as a chooser lists them: a window without tree over
// the category classifier.
class TfmTestCategories : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestCategories";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetCollectionNo(kCategListRefNo);
    TfmRefEdit::InitForm();
  }
};

// Dishes name the categories as their parent collection: in the dishes
// window without tree the add command has the user pick the category (a
// cancel makes nothing), the dish goes under it and the peer reads both.
TEST_F(EditorChain, AnAddOnTheDishesWindowAsksForTheCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TReferentCollection* categories = GetCollectionByRefNo(kCategListRefNo, true, true);
  ASSERT_NE(categories, nullptr);
  RegisterEditorForm(categories->GetItemClass(), RefEditFormClassOf<TfmTestCategories>(), kRefEditModeChoose);
  ScopeExit reset([] {
    RunChooserHook.Reset();
    ClearEditorForms();
  });
  TfmRefEdit& w = OpenDishes();
  ASSERT_FALSE(w.AddActions().empty()) << "a category can be chosen, so the dishes get commands";
  TvqAddAction& command = *w.AddActions().front();
  const size_t rows = w.ListItems().size();
  TReferentItem* picked = nullptr;
  for (bool ok : {false, true}) {
    RunChooserHook.Set([&](TfmRefEdit& chooser) {
      EXPECT_EQ(chooser.ModalSelect(), 1);
      if (!chooser.SelectRows({0}, true) || chooser.SelectedItems().empty()) return false;
      picked = chooser.SelectedItems().front();
      return ok && chooser.OkEnabled();
    });
    TReferentItem* made = w.ExecuteAddAction(command);
    if (!ok) {
      EXPECT_EQ(made, nullptr) << "a cancelled pick";
      EXPECT_EQ(w.ListItems().size(), rows);
      EXPECT_EQ(w.ChangeCount(), 0);
      continue;
    }
    ASSERT_NE(made, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(w.NewItemOwner(), picked);
    EXPECT_EQ(ObjectAs<TCustomNamedClassifierItem>(made)->GetMainParentIdent(), picked->GetIdent());
    EXPECT_EQ(w.SelectedItems(), std::vector<TReferentItem*>{made});
    ASSERT_TRUE(TypeName("Owned dish"));
    ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
    EXPECT_EQ(PeerPrint(b, made, "Name"), "OK Owned dish");
    EXPECT_EQ(PeerPrint(b, made, "Parent"), "OK " + std::to_string(picked->GetIdent()));
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The dishes editor of a form whose dishes need no category chosen.
class TfmTestOwnedDishes : public TfmTestDishes {
 public:
  bool TabOffersCreate(const TvqTab&) override { return true; }
};

// The add command, a copy into the tab and a transfer under a group, each
// reaching the server through the window's one commit.
TEST_F(EditorChain, AddCommandsCopiesAndTransfersAreSavedOnTheServer) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  window_ = std::make_unique<TfmTestOwnedDishes>();
  window_->AfterConstruction();
  window_->FormShow();
  RefEditConfirmHook.Set([](const std::string&) { return true; });
  TfmRefEdit& w = *window_;
  ASSERT_GT(w.ListItems().size(), 1u);
  ASSERT_FALSE(w.AddActions().empty());
  TvqAddAction& command = *w.AddActions().front();
  bool visible = false, enabled = false;
  w.UpdateAddAction(command, visible, enabled);
  ASSERT_TRUE(enabled);
  ASSERT_TRUE(command.Execute()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(w.SelectedItems().size(), 1u);
  TReferentItem* made = w.SelectedItems().front();
  ASSERT_TRUE(TypeName("Command dish"));
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, made, "Name"), "OK Command dish");

  TReferentItem* source = w.ListItems().front().second;
  std::vector<TReferentItem*> created;
  EXPECT_EQ(w.AddItemsToTab(w.CurrentTab(), {source, nullptr}, nullptr, created, false), 1);
  ASSERT_EQ(created.size(), 1u);
  TReferentItem* copy = created.front();
  EXPECT_NE(copy, source);
  EXPECT_TRUE(copy->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(w.ChangeCount(), 1);
  w.SelectCreated(created);
  ASSERT_TRUE(TypeName("Copied dish"));
  ASSERT_TRUE(w.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.ChangeCount(), 0);
  EXPECT_FALSE(copy->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, copy, "Name"), "OK Copied dish");
  for (const char* kept : {"Parent", "ModiScheme", "TaxDishType"}) {
    const std::string value = PeerPrint(b, source, kept);
    EXPECT_EQ(value.rfind("OK", 0), 0u) << kept << ": " << value;
    EXPECT_EQ(PeerPrint(b, copy, kept), value) << "the copy keeps the source's " << kept;
  }

  // A deleted dish moved into the ordinary view comes back.
  ASSERT_TRUE(w.DeleteItems({copy})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, copy, "Status"), kServerDeleted);
  ASSERT_TRUE(w.AddItemsToGroup(w.CurrentTab(), {copy}, nullptr))
      << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(IsItemDeleted(copy));
  EXPECT_EQ(PeerPrint(b, copy, "Status"), kServerInactive);
  EXPECT_NE(std::find(w.SelectedItems().begin(), w.SelectedItems().end(), copy), w.SelectedItems().end());
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// Three dishes copied in one menu window and pasted into another category
// in a second window: new dishes under that category, saved in one commit,
// which the peer reads; a cut then moves a dish and empties the clipboard.
TEST_F(EditorChain, DishesCopiedInOneWindowArePastedIntoAnotherCategory) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  RefEditConfirmHook.Set([](const std::string&) { return true; });
  std::unique_ptr<TfmRefEdit> windows[2];
  int dishesTab = -1;
  for (auto& w : windows) {
    w = std::make_unique<TfmTestMenu>();
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->Tabs().size(); ++i)
      if (w->Tabs()[i].Collection != nullptr && w->Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
        dishesTab = static_cast<int>(i);
    ASSERT_GE(dishesTab, 0);
    ASSERT_TRUE(w->SelectTab(dishesTab));
  }
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& target = *windows[1];
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(a)) {
    ASSERT_TRUE(a.SelectGroups({node->Item}));
    if (a.ListItems().size() >= 3) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(a.SelectGroups({categories[0]}));
  ASSERT_TRUE(a.SelectRows({0, 1, 2}, true));
  const std::vector<TReferentItem*> sources = a.SelectedItems();
  ASSERT_EQ(sources.size(), 3u);
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands fromA(a, clip), intoB(target, clip);
  ASSERT_TRUE(fromA.Copy(TvqArea::Items));
  ASSERT_EQ(clip.EntryCount(), 3);

  ASSERT_TRUE(target.SelectGroups({categories[1]}));
  const size_t before = target.ListItems().size();
  // The tree takes no dishes as groups; the list does.
  EXPECT_FALSE(intoB.PasteState(TvqArea::Groups, false).Enabled);
  EXPECT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 3) << (asked_.messages.empty() ? "" : asked_.messages.back());
  const std::vector<TReferentItem*> copies = target.SelectedItems();
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(target.ListItems().size(), before + 3);
  ASSERT_TRUE(target.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  for (size_t i = 0; i < copies.size(); ++i) {
    EXPECT_EQ(std::find(sources.begin(), sources.end(), copies[i]), sources.end());
    EXPECT_FALSE(copies[i]->HasFlag(TReferentItem::rfNew));
    EXPECT_EQ(PeerPrint(b, copies[i], "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
    EXPECT_EQ(PeerPrint(b, copies[i], "Name"), PeerPrint(b, sources[i], "Name"));
  }
  EXPECT_EQ(clip.EntryCount(), 3) << "a copy can be pasted again";

  // A cut: the dish moves under the other category at once.
  ASSERT_TRUE(a.SelectRows({1, 2}, false));
  ASSERT_EQ(a.SelectedItems().size(), 1u);
  TReferentItem* moved = a.SelectedItems().front();
  ASSERT_TRUE(fromA.Cut(TvqArea::Items));
  EXPECT_TRUE(clip.IsCut(moved));
  EXPECT_EQ(GetItemStateWithCut(moved, false), 5);
  EXPECT_FALSE(intoB.PasteState(TvqArea::Items, true).Visible) << "no subitems for a cut";
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(PeerPrint(b, moved, "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
  EXPECT_EQ(clip.EntryCount(), 0) << "a pasted cut is used up";
  EXPECT_FALSE(clip.IsCut(moved));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A dish dragged from one menu window onto another category's node in a
// second window moves there at once; onto its own category it is refused.
TEST_F(EditorChain, ADishDraggedOntoAnotherCategoryMovesThere) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  std::unique_ptr<TfmRefEdit> windows[2];
  for (auto& w : windows) {
    w = std::make_unique<TfmTestMenu>();
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->Tabs().size(); ++i) {
      if (w->Tabs()[i].Collection != nullptr && w->Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo) {
        ASSERT_TRUE(w->SelectTab(static_cast<int>(i)));
      }
    }
  }
  TfmRefEdit& from = *windows[0];
  std::vector<TReferentItem*> categories;
  for (const auto& node : FirstLevel(from)) {
    ASSERT_TRUE(from.SelectGroups({node->Item}));
    if (!from.ListItems().empty()) categories.push_back(node->Item);
  }
  ASSERT_GE(categories.size(), 2u);
  ASSERT_TRUE(from.SelectGroups({categories[0]}));
  TReferentItem* dish = from.ListItems().front().second;
  TRefEditDrops source(from), target(*windows[1]);
  ASSERT_TRUE(source.StartDrag({dish}));
  EXPECT_EQ(GetDragItems(), std::vector<TReferentItem*>{dish});
  EXPECT_EQ(target.Compute(TDropSpot::Tree, categories[0]).Kind, dkNone) << "its own category";
  const TDropState onOther = target.Compute(TDropSpot::Tree, categories[1]);
  EXPECT_EQ(onOther.Kind, dkMove);
  EXPECT_EQ(DropCursor(onOther.Kind), -3004);
  windows[1]->SetReadOnly(true);
  EXPECT_FALSE(target.Accepts(TDropSpot::Tree, categories[1])) << "a read-only window takes no drop";
  windows[1]->SetReadOnly(false);
  ASSERT_TRUE(target.Drop(TDropSpot::Tree, categories[1])) << (asked_.messages.empty() ? "" : asked_.messages.back());
  target.EndDrag();
  EXPECT_TRUE(GetDragItems().empty());
  EXPECT_EQ(PeerPrint(b, dish, "Parent"), "OK " + std::to_string(categories[1]->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The referring items of a fiscal group are the dishes that carry it: the
// reference links give at most 255 of them in the dishes' order, the
// link-editor collector the rest; a deleted dish gets no row.
TEST_F(EditorChain, AFiscalGroupsReferringItemsListItsDishes) {
  Login("Admin", password_);
  // The demo data ships no link catalogue: the record that a dish's
  // TaxDishType names a fiscal group is given here as the catalogue gives it.
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool fromCollection) {
    if (!fromCollection && refNo == kTaxDishTypesRefNo) infos.push_back({kMenuItemsRefNo, "TaxDishType"});
    return static_cast<int>(infos.size());
  });
  TReferentCollection* groups = GetCollectionByRefNo(kTaxDishTypesRefNo, true, true);
  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  // Each group's dishes in the collection's order.
  std::map<int32_t, std::vector<TReferentItem*>> carriers;
  for (int i = 0; i < dishes->GetCount(); ++i)
    if (auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i)); dish && !IsItemDeleted(dish))
      carriers[dish->FTaxDishType.Value()].push_back(dish);
  carriers.erase(0);
  ASSERT_GE(carriers.size(), 2u) << "the demo's dishes carry two fiscal groups";

  const auto dishesOf = [dishes](TReferentItem* group) {
    std::vector<TReferentItem*> listed;
    for (TReferentItem* row : ReferringItems(group))
      if (row->GetCollection() == dishes) listed.push_back(row);
    return listed;
  };
  std::size_t beyondLimit = 0;
  for (const auto& [ident, carrying] : carriers) {
    TReferentItem* group = groups->Find(ident);
    ASSERT_NE(group, nullptr);
    {
      UnregisterReferLinksCollector(&TReferLinksByGeneratedPropsCollector::Make);
      ScopeExit back([] { RegisterReferLinksCollector(&TReferLinksByGeneratedPropsCollector::Make); });
      const std::size_t kept = std::min<std::size_t>(carrying.size(), kReferLinksLimit);
      EXPECT_EQ(dishesOf(group), std::vector<TReferentItem*>(carrying.begin(), carrying.begin() + kept))
          << "group " << ident;
    }
    // TaxDishType's inspector editor is a link editor: every carrier is found.
    const std::vector<TReferentItem*> all = dishesOf(group);
    EXPECT_EQ(std::set<TReferentItem*>(all.begin(), all.end()),
              std::set<TReferentItem*>(carrying.begin(), carrying.end()))
        << "group " << ident;
    EXPECT_EQ(all.size(), carrying.size()) << "each dish once";
    if (carrying.size() > kReferLinksLimit) ++beyondLimit;
    EXPECT_EQ(ReferLinksCaption(group),
              "Items that refers to " + group->GetClassCaption() + " '" + group->GetCaption(false) + "'");
  }
  EXPECT_EQ(ReferLinksCaption(nullptr), "Items that refers to  '<Unknown>'");

  // A deleted dish is found but gets no row.
  const auto& [ident, carrying] = *std::min_element(
      carriers.begin(), carriers.end(), [](const auto& x, const auto& y) { return x.second.size() < y.second.size(); });
  TReferentItem* group = groups->Find(ident);
  const std::size_t before = ReferringItems(group).size();
  ASSERT_GT(before, 0u);
  TfmRefEdit& w = OpenDishes();
  TReferentItem* gone = carrying.front();
  ASSERT_TRUE(w.DeleteItems({gone})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(IsItemDeleted(gone));
  const std::vector<TReferentItem*> after = ReferringItems(group);
  EXPECT_EQ(std::count(after.begin(), after.end(), gone), 0);
  EXPECT_EQ(after.size(), carrying.size() - 1);
  EXPECT_GT(beyondLimit, 0u) << "a group carried by more dishes than the reference links give";
}

// The menu editor whose add commands may work in overview mode.
class TfmTestOverviewMenu : public TfmTestMenu {
 public:
  bool AllowAddInOverview(const TvqTab&) override { return true; }
};

// The place of the dishes tab among a window's tabs; -1 without one.
int DishesTab(TfmRefEdit& w) {
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Collection != nullptr && w.Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo)
      return static_cast<int>(i);
  return -1;
}

std::set<TReferentItem*> RowSet(TfmRefEdit& w) {
  std::set<TReferentItem*> rows;
  for (const TListRow& row : w.ListItems()) rows.insert(row.first);
  return rows;
}

// The browse modes over the menu's categories: the root's own dishes in the
// usual mode, every category's dishes below it with "Include Subtrees",
// every dish of the collection in overview with the tree hidden; the
// commands switch and check them, a selected dish stays selected, and add
// commands work in overview only where the form allows it.
TEST_F(EditorChain, TheBrowseModesListTheMenusDishesByCategory) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  TReferentCollection* dishes = w.Tabs()[size_t(dishesTab)].Collection;
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_NE(menu, nullptr);
  TReferentItem* root = menu->GetRoot();

  // What the usual mode lists for each category, gathered one by one.
  std::set<TReferentItem*> byCategory;
  std::map<TReferentItem*, std::set<TReferentItem*>> ofCategory;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    ofCategory[node->Item] = RowSet(w);
    byCategory.insert(ofCategory[node->Item].begin(), ofCategory[node->Item].end());
  }
  ASSERT_GE(ofCategory.size(), 2u);
  std::set<TReferentItem*> everyDish;
  for (int32_t i = 0; i < dishes->GetCount(); ++i) {
    auto* dish = static_cast<TReferentItem*>(dishes->GetItem(i));
    if (dish->GetIdent() != 0 && !IsItemDeleted(dish)) everyDish.insert(dish);
  }
  ASSERT_TRUE(w.SelectGroups({root}));
  const std::set<TReferentItem*> rootOwn = RowSet(w);
  std::set<TReferentItem*> subtree = rootOwn;
  subtree.insert(byCategory.begin(), byCategory.end());
  ASSERT_GT(byCategory.size(), rootOwn.size()) << "the dishes lie in the categories";

  TfmRefEditView view(w);
  view.resize(900, 420);
  view.show();
  QApplication::processEvents();
  QAction* usual = view.CommandAction("aUsualMode");
  QAction* groups = view.CommandAction("aGroupMode");
  QAction* scan = view.CommandAction("aScanMode");
  ASSERT_TRUE(usual && groups && scan);
  struct Step {
    QAction* action;
    TBrowseMode mode;
    const std::set<TReferentItem*>* rows;
    bool treeShown;
  } steps[] = {
      {groups, bmSubtrees, &subtree, true},  {groups, bmUsual, &rootOwn, true},
      {scan, bmOverview, &everyDish, false}, {groups, bmSubtrees, &subtree, true},
      {scan, bmOverview, &everyDish, false}, {scan, bmUsual, &rootOwn, true},
      {scan, bmOverview, &everyDish, false}, {usual, bmUsual, &rootOwn, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action->objectName().toStdString() + " to " + std::to_string(step.mode));
    view.UpdateCommands();
    ASSERT_TRUE(step.action->isVisible() && step.action->isEnabled());
    step.action->trigger();
    EXPECT_EQ(w.BrowseMode(), step.mode);
    EXPECT_EQ(RowSet(w), *step.rows);
    EXPECT_EQ(view.List()->count(), static_cast<int>(step.rows->size()));
    EXPECT_EQ(view.Tree()->isVisible(), step.treeShown);
    view.UpdateCommands();
    EXPECT_EQ(usual->isChecked(), step.mode == bmUsual);
    EXPECT_EQ(groups->isChecked(), step.mode == bmSubtrees);
    EXPECT_EQ(scan->isChecked(), step.mode == bmOverview);
  }

  // A dish selected in its category stays selected across the modes.
  TReferentItem* category = ofCategory.rbegin()->first;
  ASSERT_FALSE(ofCategory.rbegin()->second.empty());
  ASSERT_TRUE(w.SelectGroups({category}));
  const int row = static_cast<int>(w.ListItems().size()) - 1;
  ASSERT_TRUE(w.SelectRows({row}, true));
  TReferentItem* dish = w.SelectedItems().at(0);
  for (TBrowseMode mode : {bmOverview, bmSubtrees, bmUsual}) {
    ASSERT_TRUE(w.SetBrowseMode(mode));
    EXPECT_EQ(w.SelectedItems(), std::vector<TReferentItem*>{dish}) << mode;
    EXPECT_EQ(w.Inspector().InspectedObject(), dish) << mode;
  }

  // The dishes' add command in overview, as the form decides.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    std::unique_ptr<TfmRefEdit> form =
        allowed ? std::unique_ptr<TfmRefEdit>(new TfmTestOverviewMenu) : std::make_unique<TfmTestMenu>();
    form->AfterConstruction();
    form->FormShow();
    ASSERT_TRUE(form->SelectTab(DishesTab(*form)));
    ASSERT_TRUE(form->SelectGroups({category}));
    TvqAddAction* add = nullptr;
    for (const std::unique_ptr<TvqAddAction>& a : form->AddActions())
      if (a->TabIndex == DishesTab(*form) && a->InToolbar) add = a.get();
    ASSERT_NE(add, nullptr);
    for (TBrowseMode mode : {bmUsual, bmOverview}) {
      ASSERT_TRUE(form->SetBrowseMode(mode));
      bool visible = false, enabled = false;
      form->UpdateAddAction(*add, visible, enabled);
      EXPECT_EQ(enabled, mode == bmUsual || allowed) << mode;
    }
  }
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A window starts on its first node; the next window of the same form class
// starts on the groups the last one showed, with their rows.
TEST_F(EditorChain, TheNextMenuWindowStartsOnTheLastWindowsCategories) {
  Login("Admin", password_);
  auto first = std::make_unique<TfmTestMenu>();
  first->AfterConstruction();
  first->FormShow();
  ASSERT_FALSE(first->Tree()->TopNodes().empty());
  EXPECT_EQ(first->SelectedGroups(), std::vector<TReferentItem*>{first->Tree()->TopNodes().front()->Item});
  const auto& level = FirstLevel(*first);
  ASSERT_GE(level.size(), 3u);
  const std::vector<TReferentItem*> picked{level[1]->Item, level[2]->Item};
  ASSERT_TRUE(first->SelectTab(DishesTab(*first)));
  ASSERT_TRUE(first->SelectGroups(picked));
  const std::set<TReferentItem*> rows = RowSet(*first);
  ASSERT_FALSE(rows.empty());
  first.reset();

  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  EXPECT_EQ(w.SelectedGroups(), picked);
  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  EXPECT_EQ(RowSet(w), rows);
}

// The inspector hides what the inspected class hides: the category's on the
// Properties page, the dish's on the dishes tab; the table view hides what
// its rows' class hides.
TEST_F(EditorChain, TheInspectorHidesWhatTheInspectedClassHides) {
  Login("Admin", password_);
  HiddenPropertiesHook.Set([](TObject* object, bool) {
    return ObjectAs<TVQ7MenuItem>(object) != nullptr ? std::vector<std::string>{"Comment"}
                                                     : std::vector<std::string>{"Status"};
  });
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  int properties = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Properties) properties = static_cast<int>(i);
  ASSERT_GE(properties, 0);
  TReferentItem* category = FirstLevel(w).front()->Item;
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(properties));
  ASSERT_EQ(w.Inspector().InspectedObject(), category);
  EXPECT_NE(w.Inspector().FindRow("Name"), nullptr);
  EXPECT_EQ(w.Inspector().FindRow("Status"), nullptr) << "hidden for the category";

  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  ASSERT_FALSE(w.ListItems().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  EXPECT_NE(w.Inspector().FindRow("Status"), nullptr) << "a dish shows it";
  EXPECT_EQ(w.Inspector().FindRow("Comment"), nullptr);
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid;
  ASSERT_TRUE(w.SetupGrid(grid));
  EXPECT_NE(grid.FindPropertyColumn("Status"), nullptr);
  EXPECT_EQ(grid.FindPropertyColumn("Comment"), nullptr);
  ASSERT_TRUE(w.ApplyViewMode(vmList));
}

// The help bar under the inspector shows the focused property's caption
// and help; its command hides and shows it, kept in the form's HelpVisible.
TEST_F(EditorChain, TheHelpBarShowsTheFocusedPropertysHelp) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  ASSERT_TRUE(w.SetBrowseMode(bmOverview));
  ASSERT_FALSE(w.ListItems().empty());
  ASSERT_TRUE(w.SelectRows({0}, true));
  TfmRefEditView view(w);
  view.resize(900, 460);
  view.show();
  QApplication::processEvents();
  EXPECT_FALSE(view.ItemHelp()->isVisible()) << "the menu form has no item help";
  QAction* help = view.CommandAction("aShowHelp");
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(w.HelpVisible()) << "shown by default";
  EXPECT_TRUE(help->isChecked());

  TvqInspectorRow* name = w.Inspector().FindRow("Name");
  ASSERT_NE(name, nullptr);
  view.InspectorView()->setCurrentIndex(view.InspectorView()->IndexOf(name, 0));
  QApplication::processEvents();
  EXPECT_TRUE(view.InspHelp()->isVisible());
  const std::string text = view.InspHelp()->text().toStdString();
  EXPECT_EQ(text, w.Inspector().HelpText());
  EXPECT_EQ(text.rfind(name->Caption + "::", 0), 0u) << text;
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_help_bar"));

  help->trigger();
  EXPECT_FALSE(w.HelpVisible());
  EXPECT_FALSE(view.InspHelp()->isVisible());
  EXPECT_FALSE(help->isChecked());
  help->trigger();
  EXPECT_TRUE(w.HelpVisible());
  EXPECT_TRUE(view.InspHelp()->isVisible());
}

// The find box under the dishes: Ctrl+F opens it with the focus in its
// edit, the typed text filters the rows at once, a text without rows turns
// it red, closing it lists every row again (leaving "Include Subtrees"),
// and the text comes back with it. A tab without a collection closes it.
TEST_F(EditorChain, TheFindBoxFiltersTheDishesAsTheUserTypes) {
  Login("Admin", password_);
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  const int dishesTab = DishesTab(w);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(w.SelectTab(dishesTab));
  auto* menu = dynamic_cast<TClassifier*>(w.Classifier());
  ASSERT_TRUE(w.SelectGroups({menu->GetRoot()}));
  TfmRefEditView view(w);
  view.resize(900, 460);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  QLineEdit* edit = view.FindEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(view.FindBar()->isVisible()) << "closed at start";
  ASSERT_TRUE(w.SetBrowseMode(bmSubtrees));
  const std::set<TReferentItem*> all = RowSet(w);
  ASSERT_GT(all.size(), 10u);
  // A piece of one dish's name, typed in another case.
  const std::string name = w.ListItems().front().first->GetItemName();
  const QString piece = QString::fromStdString(name).mid(1, 4).toUpper();
  ASSERT_EQ(piece.size(), 4);

  view.List()->setFocus();
  QApplication::processEvents();
  QTest::keyClick(view.List(), Qt::Key_F, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_TRUE(view.FindBar()->isVisible());
  EXPECT_TRUE(view.CommandAction("aLookUp")->isChecked());
  EXPECT_TRUE(w.IsFindActive());
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(RowSet(w), all) << "no text filters nothing";

  QTest::keyClicks(edit, piece);
  QApplication::processEvents();
  std::set<TReferentItem*> expected;
  for (TReferentItem* dish : all)
    if (QString::fromStdString(dish->GetItemName()).contains(piece, Qt::CaseInsensitive)) expected.insert(dish);
  ASSERT_FALSE(expected.empty());
  EXPECT_LT(expected.size(), all.size());
  EXPECT_EQ(RowSet(w), expected);
  EXPECT_EQ(view.List()->count(), static_cast<int>(expected.size()));
  EXPECT_EQ(QApplication::focusWidget(), edit) << "typing keeps the focus";
  EXPECT_EQ(edit->cursorPosition(), piece.size());
  const QColor normal = edit->palette().color(QPalette::Base);
  EXPECT_NE(normal, QColor(255, 102, 102));
  view.UpdateCommands();
  EXPECT_TRUE(view.CommandAction("aGroupMode")->isChecked());
  EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window_find"));

  QTest::keyClicks(edit, "qqzz");
  QApplication::processEvents();
  EXPECT_TRUE(w.ListItems().empty());
  EXPECT_EQ(w.FindColour(), 6711039);
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 102, 102));
  for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_EQ(RowSet(w), expected);
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal);

  // The close button: every row again, and the usual mode.
  auto* close = view.FindBar()->findChild<QToolButton*>("bbLookUpDone");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(view.FindBar()->isVisible());
  EXPECT_FALSE(w.IsFindActive());
  EXPECT_EQ(w.BrowseMode(), bmUsual);
  std::set<TReferentItem*> rootOwn;
  ASSERT_TRUE(w.SetBrowseMode(bmUsual));
  rootOwn = RowSet(w);
  EXPECT_EQ(view.List()->count(), static_cast<int>(rootOwn.size()));

  // Reopened in overview: the text is back and filters again; closing keeps overview.
  ASSERT_TRUE(w.SetBrowseMode(bmOverview));
  view.CommandAction("aLookUp")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(view.FindBar()->isVisible());
  EXPECT_EQ(edit->text(), piece);
  for (const TListRow& row : w.ListItems())
    EXPECT_TRUE(QString::fromStdString(row.first->GetItemName()).contains(piece, Qt::CaseInsensitive));
  EXPECT_GE(w.ListItems().size(), expected.size());

  // The Properties tab has no collection: the find box closes.
  int properties = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Properties) properties = static_cast<int>(i);
  ASSERT_GE(properties, 0);
  ASSERT_TRUE(w.SetBrowseMode(bmUsual));
  ASSERT_TRUE(w.SelectTab(properties));
  QApplication::processEvents();
  EXPECT_FALSE(w.IsFindActive());
  EXPECT_FALSE(view.FindBar()->isVisible());
  view.UpdateCommands();
  EXPECT_FALSE(view.CommandAction("aLookUp")->isEnabled());

  // An add or a paste with the box open asks first; Yes closes the box as
  // its Close button does, leaving "Include Subtrees".
  ASSERT_TRUE(w.SelectTab(dishesTab));
  view.CommandAction("aLookUp")->trigger();
  ASSERT_TRUE(w.IsFindActive());
  ASSERT_TRUE(w.SetBrowseMode(bmSubtrees));
  w.SetFocusedArea(TvqArea::Items);
  RefEditConfirmHook.Set([this](const std::string& text) {
    confirms_.push_back(text);
    return true;
  });
  EXPECT_TRUE(w.ConfirmFindReset());
  EXPECT_EQ(confirms_, std::vector<std::string>{kSearchResetQuestion});
  EXPECT_FALSE(w.IsFindActive());
  EXPECT_EQ(w.BrowseMode(), bmUsual);
  QApplication::processEvents();
  EXPECT_FALSE(view.FindBar()->isVisible());
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The tree's pictures follow the groups: the root node shows the root
// picture; a category made inactive shows its picture greyed until the
// change is undone; a category the peer renames shows the new name.
TEST_F(EditorChain, TheTreesNodesFollowTheirCategoriesStateAndName) {
  Login("Admin", password_);
  ToolImageIndexHook.Set([](const std::string&) { return 7; });
  ScopeExit resetIndex([] { ToolImageIndexHook.Reset(); });
  ToolImageHook.Set([](int) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(255, 255, 255));  // the transparent key
    return image;
  });
  ScopeExit resetImage([] { ToolImageHook.Reset(); });
  window_ = std::make_unique<TfmTestMenu>();
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  TfmRefEditView view(w);
  TvqClassTreeView* tree = view.Tree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* rootItem = tree->topLevelItem(0);
  EXPECT_FALSE(rootItem->icon(0).isNull()) << "the root node's picture";
  ASSERT_GT(rootItem->childCount(), 1);
  const auto picture = [](QTreeWidgetItem* item) { return item->icon(0).pixmap(16, 16).toImage(); };
  TReferentItem* category = FirstLevel(w).front()->Item;
  const auto itemOf = [&] {
    EXPECT_TRUE(tree->ShowSelection({category}));
    return tree->currentItem();
  };
  ASSERT_NE(itemOf(), nullptr);
  const QImage active = picture(itemOf());
  ASSERT_FALSE(active.isNull());

  int properties = -1;
  for (size_t i = 0; i < w.Tabs().size(); ++i)
    if (w.Tabs()[i].Properties) properties = static_cast<int>(i);
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(properties));
  TvqInspectorRow* status = w.Inspector().FindRow("Status");
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(w.Inspector().CommitValue(status, "rsInactive")) << status->Value;
  ASSERT_EQ(GetItemStatus(category), rsInactive);
  view.Reload();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_NE(picture(itemOf()), active) << "the inactive picture";
  ASSERT_TRUE(w.UndoChanges());
  view.Reload();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_EQ(picture(itemOf()), active);

  // The peer's rename reaches the node through the server's events.
  TChildProcess& b = Peer();
  const std::string collection = category->GetCollection()->GetNameText();
  ASSERT_EQ(b.Ask("load " + collection).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("edit " + collection + " " + std::to_string(category->GetIdent()) + " Renamed"), "OK");
  RunLoopUntil([&] {
    w.UpdatesTimerTick();
    return category->GetItemName() == "Renamed" && !w.SyncInProgress();
  });
  QApplication::processEvents();
  ASSERT_NE(itemOf(), nullptr);
  EXPECT_TRUE(itemOf()->text(0).contains("Renamed")) << itemOf()->text(0).toStdString();
  EXPECT_EQ(picture(itemOf()), active);
  // The category's dishes in the list show their pictures the same way.
  ASSERT_TRUE(w.SelectGroups({category}));
  ASSERT_TRUE(w.SelectTab(DishesTab(w)));
  QApplication::processEvents();
  ASSERT_GT(view.List()->count(), 0);
  for (int i = 0; i < view.List()->count(); ++i)
    EXPECT_EQ(view.List()->item(i)->icon().pixmap(16, 16).toImage(), active) << i;
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The price types editor declaring the price types' usage form.
class TfmTestPriceTypes : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmTestPriceTypes";
  explicit TfmTestPriceTypes(std::vector<TClass> usageClasses) : usageClasses_(std::move(usageClasses)) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPriceTypesRefNo, true, true));
    SetUsageForm(FindUsageFormClass("TfmFilterPriceTypes"), usageClasses_, "");
    TfmRefEdit::InitForm();
  }

 private:
  std::vector<TClass> usageClasses_;
};

TEST_F(EditorChain, ADefaultUsageAddedInThePriceTypesUsageFormComesFirstOnTheServer) {
  Login("Admin", password_);
  TRefEditFormClass formClass = FindUsageFormClass("TfmFilterPriceTypes");
  ASSERT_NE(formClass, nullptr);
  window_.reset(formClass->Create());
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  EXPECT_EQ(form.Caption(), "Usage of Price Types");
  EXPECT_FALSE(form.PivotBarVisible());
  EXPECT_TRUE(form.RestaurantSelectorVisible());
  EXPECT_EQ(form.AddDefaultCaption(), "&Add as Default Usage");
  ASSERT_FALSE(form.Tabs().empty());
  EXPECT_EQ(form.Tabs().front().Caption, "Usages");
  EXPECT_EQ(form.Tabs().front().Collection->GetRefID(), kFiltersRefNo);

  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  ASSERT_NE(form.Tree()->FindTreeNode(mainPrices), nullptr) << "the tree offers the demo's price type";
  // Nothing chosen in the tree: nothing to add. (The form opens on its first node.)
  ASSERT_TRUE(form.SelectGroups({}));
  EXPECT_FALSE(form.AddFilterEnabled(false));
  ASSERT_TRUE(form.SelectGroups({mainPrices}));
  EXPECT_TRUE(form.AddFilterEnabled(false));
  EXPECT_TRUE(form.AddFilterEnabled(true));

  ASSERT_TRUE(form.ExecuteAddFilter(false));
  ASSERT_EQ(form.SelectedItems().size(), 1u);
  auto* plain = dynamic_cast<TFilter*>(form.SelectedItems().front());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->FMObject, 1);
  EXPECT_EQ(plain->FFilterType, ftPriceType);
  ASSERT_TRUE(form.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_TRUE(form.ExecuteAddFilter(true));
  auto* first = dynamic_cast<TFilter*>(form.SelectedItems().at(0));
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(form.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());

  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  const std::vector<TFilter*> group = filters->Group(0, ftPriceType);
  ASSERT_EQ(group.size(), 2u);
  EXPECT_EQ(group.front(), first) << "the default goes in front of its group";
  EXPECT_TRUE(first->IsDefaultUsage());
  // Both rows are listed, and the server holds the order.
  EXPECT_GE(form.RowOf(first), 0);
  EXPECT_GE(form.RowOf(plain), 0);
  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + filters->GetNameText()).rfind("OK", 0), 0u);
  const auto priority = [&](TFilter* f) { return std::stoi(PeerPrint(b, f, "Priority").substr(3)); };
  EXPECT_LT(priority(first), priority(plain));
  EXPECT_EQ(PeerPrint(b, first, "MObject"), "OK 1");

  TfmFiltersWindow window(form);
  window.resize(760, 420);
  window.show();
  EXPECT_TRUE(window.PivotCombo()->isHidden());
  EXPECT_FALSE(window.RestaurantInspector()->isHidden());
  // The selector's row takes the conditions' caption of the restaurant.
  std::vector<std::string> captions;
  QAbstractItemModel* rows = window.RestaurantInspector()->model();
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    const QModelIndex parent = pending.back();
    pending.pop_back();
    for (int row = 0; row < rows->rowCount(parent); ++row) {
      const QModelIndex index = rows->index(row, 0, parent);
      captions.push_back(index.data().toString().toStdString());
      pending.push_back(index);
    }
  }
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Restaurant"), captions.end());
  EXPECT_EQ(std::find(captions.begin(), captions.end(), "filter_Restaurant"), captions.end());
  EXPECT_TRUE(uitest::SaveScreenshot(window, "refedit_usage_form"));
}

TEST_F(EditorChain, OpenUsageHandsTheSelectedPriceTypeToItsUsageForm) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  {
    // Only nil classes: no usage command.
    TfmTestPriceTypes none({nullptr});
    none.AfterConstruction();
    EXPECT_FALSE(none.UsageVisible());
    EXPECT_EQ(none.UsageHint(), "");
    EXPECT_EQ(none.ExecuteUsage(), nullptr);
  }
  std::unique_ptr<TfmRefEdit> opened;
  int opens = 0;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass) {
    ++opens;
    if (!opened) {
      opened.reset(formClass->Create());
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  auto editor = std::make_unique<TfmTestPriceTypes>(std::vector<TClass>{nullptr, mainPrices->ClassType()});
  editor->AfterConstruction();
  editor->FormShow();
  EXPECT_TRUE(editor->UsageVisible());
  EXPECT_EQ(editor->UsageHint(), "Open usage conditions list of " + GetClassCaptionPlural(mainPrices->ClassType()));
  ASSERT_TRUE(editor->SelectGroups({mainPrices}));
  TReferentItem* item = nullptr;
  TReferentItem* group = nullptr;
  editor->FindUsageTarget(item, group);
  EXPECT_EQ(group, mainPrices);
  TfmRefEdit* usage = editor->ExecuteUsage();
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(usage->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  // A class the selection only descends from is not declared: nothing to hand over.
  TfmTestPriceTypes other({TReferentItem::StaticClass()});
  other.AfterConstruction();
  other.FormShow();
  ASSERT_TRUE(other.SelectGroups({mainPrices}));
  other.FindUsageTarget(item, group);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(group, nullptr);
  editor.reset();
  opened.reset();
}

// The view's "Open usage": shown and enabled with a declaration, its hint
// naming the items; triggered, it hands the selection over.
TEST_F(EditorChain, TheViewsOpenUsageActionFollowsTheDeclaration) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  std::unique_ptr<TfmRefEdit> opened;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass) {
    if (!opened) {
      opened.reset(formClass->Create());
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  struct Case {
    std::vector<TClass> classes;
    bool shown;
  };
  const Case cases[] = {{{nullptr}, false}, {{nullptr, mainPrices->ClassType()}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TfmTestPriceTypes editor(c.classes);
    editor.AfterConstruction();
    editor.FormShow();
    TfmRefEditView view(editor);
    view.UpdateCommands();
    QAction* usage = view.CommandAction("aUsage");
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(usage->text(), "Open usage");
    EXPECT_EQ(usage->isVisible(), c.shown);
    EXPECT_EQ(usage->isEnabled(), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(usage->toolTip().toStdString(),
              "Open usage conditions list of " + GetClassCaptionPlural(mainPrices->ClassType()));
    ASSERT_TRUE(editor.SelectGroups({mainPrices}));
    usage->trigger();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FormClassName(), "TfmFilterPriceTypes");
    EXPECT_EQ(opened->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  }
  opened.reset();
}

TEST_F(EditorChain, APasteAsksToEndTheSearchAndOverviewTakesNone) {
  Login("Admin", password_);
  std::unique_ptr<TfmRefEdit> windows[2];
  for (auto& w : windows) {
    w = std::make_unique<TfmTestMenu>();
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->Tabs().size(); ++i) {
      if (w->Tabs()[i].Collection != nullptr && w->Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo) {
        ASSERT_TRUE(w->SelectTab(static_cast<int>(i)));
      }
    }
  }
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& b = *windows[1];
  const auto& level = FirstLevel(a);
  ASSERT_GE(level.size(), 2u);
  ASSERT_TRUE(a.SelectGroups({level[0]->Item}));
  ASSERT_FALSE(a.ListItems().empty());
  ASSERT_TRUE(a.SelectRows({0}, true));
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands fromA(a, clip), intoB(b, clip);
  ASSERT_TRUE(fromA.Copy(TvqArea::Items));
  ASSERT_TRUE(b.SelectGroups({level[1]->Item}));
  ASSERT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);

  // Overview lists every dish, whatever the category: nothing to paste into.
  b.SetBrowseMode(bmOverview);
  EXPECT_FALSE(intoB.PasteState(TvqArea::Items, false).Enabled);
  EXPECT_EQ(intoB.Paste(TvqArea::Items, false), -1);
  b.SetBrowseMode(bmUsual);
  ASSERT_TRUE(intoB.PasteState(TvqArea::Items, false).Enabled);

  // A search that lists nothing: the paste asks to end it first.
  b.SetFocusedArea(TvqArea::Items);
  b.SetFindFilter(true, "no dish is called this");
  EXPECT_TRUE(b.ListItems().empty());
  std::vector<std::string> questions;
  bool answer = false;
  RefEditConfirmHook.Set([&](const std::string& q) { return questions.push_back(q), answer; });
  EXPECT_EQ(intoB.Paste(TvqArea::Items, false), -1) << "No keeps the search";
  EXPECT_TRUE(b.FindPanel().Active());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0],
            "Can not execute requested action: search filter is active, reset filter criteria and continue?");
  answer = true;
  ASSERT_EQ(intoB.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(b.FindPanel().Active());
  ASSERT_EQ(b.SelectedItems().size(), 1u);
  EXPECT_GE(b.RowOf(b.SelectedItems().front()), 0) << "the copy is listed once the search is gone";
  b.UndoChanges();
}

// The dishes window that hides their fiscal group.
class TfmTestMenuNoFiscal : public TfmTestMenu {
 public:
  bool ShowProperty(const std::string& name) override { return name != "TaxDishType"; }
};

// A fiscal group dropped on a dish becomes the dish's fiscal group, saved at
// once; a window that hides the property, or two dragged groups, take no
// such drop.
TEST_F(EditorChain, AFiscalGroupDroppedOnADishBecomesItsGroup) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  const TPropInfo* prop = TVQ7MenuItem::StaticClass()->FindProperty("TaxDishType");
  ASSERT_NE(prop, nullptr);
  if (FindRefPropInfoForClass(TVQ7MenuItem::StaticClass(), kTaxDishTypesRefNo) == nullptr)
    RegisterRefPropertyByRefNo(prop->PropType, TVQ7MenuItem::StaticClass(), "TaxDishType", nullptr, nullptr, nullptr,
                               kTaxDishTypesRefNo);
  const auto open = [](std::unique_ptr<TfmRefEdit> w) {
    w->AfterConstruction();
    w->FormShow();
    for (size_t i = 0; i < w->Tabs().size(); ++i) {
      if (w->Tabs()[i].Collection != nullptr && w->Tabs()[i].Collection->GetRefID() == kMenuItemsRefNo) {
        EXPECT_TRUE(w->SelectTab(static_cast<int>(i)));
      }
    }
    return w;
  };
  std::unique_ptr<TfmRefEdit> w = open(std::make_unique<TfmTestMenu>());
  std::unique_ptr<TfmRefEdit> hiding = open(std::make_unique<TfmTestMenuNoFiscal>());
  ASSERT_TRUE(w->SelectGroups({FirstLevel(*w).front()->Item}));
  ASSERT_FALSE(w->ListItems().empty());
  auto* dish = dynamic_cast<TVQ7MenuItem*>(w->ListItems().front().second);
  ASSERT_NE(dish, nullptr);
  TReferentCollection* groups = GetCollectionByRefNo(kTaxDishTypesRefNo, true, true);
  TReferentItem* other = nullptr;
  TReferentItem* second = nullptr;
  for (int i = 0; i < groups->GetCount(); ++i) {
    auto* g = static_cast<TReferentItem*>(groups->GetItem(i));
    if (g->GetIdent() == 0 || IsItemDeleted(g)) continue;
    if (other == nullptr && g->GetIdent() != dish->FTaxDishType.Value())
      other = g;
    else if (second == nullptr && g != other)
      second = g;
  }
  ASSERT_NE(other, nullptr);
  ASSERT_NE(second, nullptr);

  TRefEditDrops drops(*w), hidingDrops(*hiding);
  ASSERT_TRUE(drops.StartDrag({other, second}));
  EXPECT_EQ(drops.Compute(TDropSpot::List, dish).Kind, dkNone) << "two dragged groups";
  ASSERT_TRUE(drops.StartDrag({other}));
  EXPECT_EQ(hidingDrops.Compute(TDropSpot::List, dish).Kind, dkNone) << "the property is hidden there";
  const TDropState state = drops.Compute(TDropSpot::List, dish);
  ASSERT_EQ(state.Kind, dkLinkObject);
  EXPECT_EQ(DropCursor(state.Kind), -3002);
  ASSERT_TRUE(drops.Drop(TDropSpot::List, dish)) << (asked_.messages.empty() ? "" : asked_.messages.back());
  drops.EndDrag();
  EXPECT_EQ(dish->FTaxDishType.Value(), other->GetIdent());
  EXPECT_FALSE(dish->IsEditing());
  EXPECT_EQ(PeerPrint(b, dish, "TaxDishType"), "OK " + std::to_string(other->GetIdent()));
  EXPECT_EQ(w->SelectedItems(), std::vector<TReferentItem*>{dish});
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// A price type dragged from its editor onto the usage list becomes a
// condition in front of the condition under the mouse; the usage form's
// tree takes no such drop.
TEST_F(EditorChain, APriceTypeDroppedOnTheUsageListGoesInFrontOfTheTarget) {
  Login("Admin", password_);
  window_.reset(FindUsageFormClass("TfmFilterPriceTypes")->Create());
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_TRUE(form.SelectGroups({mainPrices}));
  ASSERT_TRUE(form.ExecuteAddFilter(false));
  ASSERT_TRUE(form.ExecuteAddFilter(false));
  ASSERT_TRUE(form.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  const std::vector<TFilter*> before = filters->Group(0, ftPriceType);
  ASSERT_EQ(before.size(), 2u);

  TfmTestPriceTypes editor({mainPrices->ClassType()});
  editor.AfterConstruction();
  editor.FormShow();
  TRefEditDrops source(editor), target(form);
  ASSERT_TRUE(source.StartDrag({mainPrices}));
  EXPECT_NE(target.Compute(TDropSpot::Tree, mainPrices).Kind, dkExternal);
  const TDropState onSecond = target.Compute(TDropSpot::List, before[1]);
  ASSERT_EQ(onSecond.Kind, dkExternal);
  EXPECT_EQ(DropCursor(onSecond.Kind), -3008);
  ASSERT_TRUE(target.Drop(TDropSpot::List, before[1]));
  target.EndDrag();
  ASSERT_EQ(form.SelectedItems().size(), 1u);
  TReferentItem* made = form.SelectedItems().front();
  ASSERT_TRUE(form.SaveChanges()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  const std::vector<TFilter*> after = filters->Group(0, ftPriceType);
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], made);
  EXPECT_EQ(after[2], before[1]);
}

// A dish dragged from one window's list to another window: resting on the
// other window's dishes tab for 500 ms makes it current, resting on a
// folded node for 1,000 ms opens it, and the drop on a category moves the
// dish there on the server. The cursor follows the drop kind.
TEST_F(EditorChain, ADishDraggedBetweenTwoWindowsSwitchesTabOpensANodeAndMoves) {
  Login("Admin", password_);
  TChildProcess& peer = Peer();
  std::unique_ptr<TfmRefEdit> windows[2];
  std::unique_ptr<TfmRefEditView> views[2];
  int dishesTab = -1;
  for (int i = 0; i < 2; ++i) {
    windows[i] = std::make_unique<TfmTestMenu>();
    windows[i]->AfterConstruction();
    windows[i]->FormShow();
    for (size_t t = 0; t < windows[i]->Tabs().size(); ++t)
      if (windows[i]->Tabs()[t].Collection != nullptr &&
          windows[i]->Tabs()[t].Collection->GetRefID() == kMenuItemsRefNo)
        dishesTab = static_cast<int>(t);
    ASSERT_GE(dishesTab, 0);
  }
  TfmRefEdit& a = *windows[0];
  TfmRefEdit& b = *windows[1];
  ASSERT_TRUE(a.SelectTab(dishesTab));
  const auto& level = FirstLevel(a);
  ASSERT_GE(level.size(), 2u);
  TReferentItem* from = level[0]->Item;
  TReferentItem* into = level[1]->Item;
  ASSERT_TRUE(a.SelectGroups({from}));
  ASSERT_FALSE(a.ListItems().empty());
  ASSERT_TRUE(a.SelectRows({0}, true));
  TReferentItem* dish = a.SelectedItems().front();
  // B shows another tab than the dishes.
  int otherTab = -1;
  for (size_t t = 0; t < b.Tabs().size(); ++t)
    if (static_cast<int>(t) != dishesTab && b.Tabs()[t].Visible && b.Tabs()[t].Enabled) otherTab = static_cast<int>(t);
  ASSERT_GE(otherTab, 0);
  ASSERT_TRUE(b.SelectTab(otherTab));
  for (int i = 0; i < 2; ++i) {
    views[i] = std::make_unique<TfmRefEditView>(*windows[i]);
    views[i]->resize(700, 400);
    views[i]->show();
  }
  auto* source = views[0]->findChild<TRefEditDragBinder*>();
  auto* target = views[1]->findChild<TRefEditDragBinder*>();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  std::unique_ptr<QMimeData> data(source->StartDrag(false));
  ASSERT_NE(data, nullptr);
  // The source ends its drag once the drop is done, as after a real one.
  ScopeExit ended([] {
    GetDragItems().clear();
    GetDragSource() = {};
  });
  EXPECT_TRUE(TRefEditDragBinder::IsOwnDrag(data.get()));
  QMimeData foreign;
  foreign.setData(TRefEditDragBinder::kMimeType, QByteArray(4, '\0'));
  EXPECT_FALSE(TRefEditDragBinder::IsOwnDrag(&foreign)) << "another instance's token";

  const auto send = [&](QWidget* widget, QEvent::Type type, QPoint pos) {
    if (type == QEvent::Drop) {
      QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(widget, &drop);
      return drop.isAccepted();
    }
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier, type);
    QApplication::sendEvent(widget, &move);
    return move.isAccepted();
  };
  QTabBar* tabs = views[1]->TabBar();
  int barIndex = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (views[1]->TabOfBarIndex(i) == dishesTab) barIndex = i;
  ASSERT_GE(barIndex, 0);
  TvqClassTreeView* tree = views[1]->Tree();
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* intoNode = tree->NodeItemOf(into);
  ASSERT_NE(intoNode, nullptr);
  QTreeWidgetItem* folded = intoNode->parent();
  ASSERT_NE(folded, nullptr) << "the categories hang under the root's node";
  {
    ManualClock clock;
    ScopedClock installed(clock);
    send(tabs, QEvent::DragEnter, tabs->tabRect(barIndex).center());
    send(tabs, QEvent::DragMove, tabs->tabRect(barIndex).center());
    clock.Advance(499);
    target->TimerTick();
    EXPECT_EQ(b.TabIndex(), otherTab);
    clock.Advance(1);
    target->TimerTick();
    EXPECT_EQ(b.TabIndex(), dishesTab) << "the dishes tab after 500 ms";

    folded->setExpanded(false);
    const QPoint onFolded = tree->visualItemRect(folded).center();
    send(tree->viewport(), QEvent::DragEnter, onFolded);
    clock.Advance(999);
    target->TimerTick();
    EXPECT_FALSE(folded->isExpanded());
    send(tree->viewport(), QEvent::DragMove, onFolded);  // resting on it keeps the wait
    clock.Advance(1);
    target->TimerTick();
    EXPECT_TRUE(folded->isExpanded()) << "the node opens after 1,000 ms";
  }
  const QPoint onFrom = tree->visualItemRect(tree->NodeItemOf(from)).center();
  EXPECT_FALSE(send(tree->viewport(), QEvent::DragMove, onFrom)) << "its own category";
  EXPECT_EQ(target->LastCursor(), -3001);
  const QPoint onInto = tree->visualItemRect(tree->NodeItemOf(into)).center();
  EXPECT_EQ(tree->GroupOf(tree->itemAt(onInto)), into);
  EXPECT_TRUE(send(tree->viewport(), QEvent::DragMove, onInto));
  EXPECT_EQ(target->LastCursor(), -3004);
  EXPECT_TRUE(send(tree->viewport(), QEvent::Drop, onInto));
  GetDragItems().clear();
  EXPECT_EQ(PeerPrint(peer, dish, "Parent"), "OK " + std::to_string(into->GetIdent()));
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
  views[1].reset();
  views[0].reset();
}

// The mouse starts a drag on a window's list: a press on a row and a move
// with the left button beyond the start distance hand the row's dish to
// QDrag with this instance's token, and the drag list empties when the drag
// ends; a short move or one without the button starts none. (The offscreen
// platform ends a drag at once, as a drop nowhere.)
TEST_F(EditorChain, TheMouseStartsADragOfTheListsSelectedDish) {
  Login("Admin", password_);
  TfmTestMenu window;
  window.AfterConstruction();
  window.FormShow();
  int dishesTab = -1;
  for (size_t t = 0; t < window.Tabs().size(); ++t)
    if (window.Tabs()[t].Collection != nullptr && window.Tabs()[t].Collection->GetRefID() == kMenuItemsRefNo)
      dishesTab = static_cast<int>(t);
  ASSERT_GE(dishesTab, 0);
  ASSERT_TRUE(window.SelectTab(dishesTab));
  for (const auto& node : FirstLevel(window))
    if (window.SelectGroups({node->Item}) && !window.ListItems().empty()) break;
  ASSERT_FALSE(window.ListItems().empty());
  TfmRefEditView view(window);
  view.resize(700, 400);
  view.show();
  QListWidget* list = view.List();
  ASSERT_GT(list->count(), 0);
  QWidget* viewport = list->viewport();
  const QPoint row = list->visualItemRect(list->item(0)).center();
  const int far = QApplication::startDragDistance() + 5;
  struct Case {
    const char* name;
    int distance;
    Qt::MouseButtons buttons;
    bool drags;
  };
  const Case cases[] = {
      {"a short move", 1, Qt::LeftButton, false},
      {"a move without the button", far, Qt::NoButton, false},
      {"a move beyond the start distance", far, Qt::LeftButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drags of earlier cases are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(viewport->findChild<QDrag*>(), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, row, viewport->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    ASSERT_EQ(window.SelectedItems().size(), 1u) << "the press selects the row";
    TReferentItem* dish = window.SelectedItems().front();
    EXPECT_EQ(dish, window.ListItems()[0].first);
    const QPoint to = row + QPoint(c.distance, 0);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, c.buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDrag* drag = viewport->findChild<QDrag*>();
    EXPECT_EQ(drag != nullptr, c.drags);
    if (drag != nullptr) {
      EXPECT_TRUE(TRefEditDragBinder::IsOwnDrag(drag->mimeData()));
      // A move unless Ctrl asks for a copy.
      EXPECT_EQ(drag->supportedActions(), Qt::MoveAction | Qt::CopyAction);
      EXPECT_EQ(drag->defaultAction(), Qt::MoveAction);
    }
    EXPECT_TRUE(GetDragItems().empty()) << "the ended drag leaves no items behind";
    EXPECT_EQ(GetDragSource().Window, nullptr) << "nor its source";
    QMouseEvent release(QEvent::MouseButtonRelease, to, viewport->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  }
}

// A combo made of two dishes: a combo group with one modifier per dish, a
// combo scheme with one detail per group (limits 1 to 1, the group's
// modifier as default), and the combo dish named after the first dish under
// the chosen category, all on the server; a second combo finds the system
// containers again.
TEST_F(EditorChain, AComboDishIsMadeFromTwoDishesOnTheServer) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  std::vector<TReferentItem*> components;
  for (int i = 0; i < dishes->GetCount() && components.size() < 2; ++i)
    if (auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i));
        dish && !dynamic_cast<TVQ7MenuItemCombo*>(dish) && IsItemUsable(dish))
      components.push_back(dish);
  ASSERT_EQ(components.size(), 2u);
  TMenuItemComboCompsSettings settings;
  settings.SetArgs({TVarRec(components[0]->GetIdent()), TVarRec(components[1]->GetIdent())});
  ASSERT_EQ(settings.Components(), components);
  // The dialog offers one property beyond the components, named by index.
  RegisterComboCompsProperties();
  const auto offered = [](TMenuItemComboCompsSettings& s) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(&s, props, 0);
    std::vector<std::string> names;
    for (const TPropInfo* p : props) names.push_back(p->Name);
    return names;
  };
  EXPECT_EQ(offered(settings), (std::vector<std::string>{"MenuItem0000", "MenuItem0001", "MenuItem0002"}));
  TMenuItemComboCompsSettings empty;
  EXPECT_EQ(offered(empty), std::vector<std::string>{"MenuItem0000"});
  std::vector<const TPropInfo*> props;
  ASSERT_EQ(CustomPropsOfInstance(&settings, props, 0), 3);
  EXPECT_EQ(GetOrdProp(&settings, props[1]), components[1]->GetIdent());
  EXPECT_EQ(GetOrdProp(&settings, props[2]), 0) << "the next one is empty";
  SetOrdProp(&settings, props[2], components[0]->GetIdent());
  EXPECT_EQ(settings.Components().size(), 3u) << "written past the end, it appends";
  // Writing 0 removes a component and closes the gap; past the end appends.
  TMenuItemComboCompsSettings edited;
  edited.SetArgs({TVarRec(components[0]->GetIdent()), TVarRec(components[1]->GetIdent())});
  edited.SetComponent(0, 0);
  EXPECT_EQ(edited.Components(), std::vector<TReferentItem*>{components[1]});
  TReferentItem* category = dynamic_cast<TClassifier*>(dishes)->GetParentItem(components[1]);
  ASSERT_NE(category, nullptr);
  const auto print = [&](int32_t refNo, int32_t ident, const char* property) {
    return b.Ask("print " + CollectionByRefNo(refNo)->GetNameText() + " " + std::to_string(ident) + " " + property);
  };
  const auto number = [](const std::string& answer) {
    return answer.rfind("OK ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
  };

  TReferentItem* combo = CreateComboMenuItem(components, category);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(dynamic_cast<TVQ7MenuItemCombo*>(combo) != nullptr);
  EXPECT_EQ(PeerPrint(b, combo, "Name"), PeerPrint(b, components[0], "Name"));
  EXPECT_EQ(PeerPrint(b, combo, "Parent"), "OK " + std::to_string(category->GetIdent()));
  const int32_t schemeIdent = number(PeerPrint(b, combo, "ModiScheme"));
  ASSERT_GT(schemeIdent, 0);
  auto* scheme = dynamic_cast<TModiSchemeCombo*>(CollectionByRefNo(kModiSchemesRefNo)->Find(schemeIdent));
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(scheme->GetItemName(), components[0]->GetItemName());
  // The scheme's details, one per component, in the components' order.
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, true);
  std::vector<TModiSchemeDetail*> own;
  for (int i = 0; i < details->GetCount(); ++i)
    if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)); d && d->FModiScheme == schemeIdent)
      own.push_back(d);
  ASSERT_EQ(own.size(), 2u);
  for (size_t i = 0; i < own.size(); ++i) {
    TModiSchemeDetail* d = own[i];
    EXPECT_EQ(number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "UpLimit")), 1);
    EXPECT_EQ(number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "DownLimit")), 1);
    const int32_t group = number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "ModiGroup"));
    const int32_t modifier = number(print(kModiSchemeDetailsRefNo, d->GetIdent(), "DefaultModifier"));
    ASSERT_GT(group, 0);
    ASSERT_GT(modifier, 0);
    EXPECT_TRUE(dynamic_cast<TModiGroupCombo*>(CollectionByRefNo(kModiGroupsRefNo)->Find(group)) != nullptr);
    EXPECT_EQ(print(kModiGroupsRefNo, group, "Name"), PeerPrint(b, components[i], "Name"));
    EXPECT_EQ(number(print(kModifiersRefNo, modifier, "Dish")), components[i]->GetIdent());
    EXPECT_EQ(number(print(kModifiersRefNo, modifier, "Parent")), group);
  }
  // The containers carry the system GUID and are made once.
  const auto containers = [](int32_t refNo) {
    int count = 0;
    TReferentCollection* c = CollectionByRefNo(refNo);
    for (int i = 0; i < c->GetCount(); ++i)
      if (static_cast<TReferentItem*>(c->GetItem(i))->GetGUIDString() == "{9C0FCA81-E8A1-4E31-A331-5B713F5391A9}")
        ++count;
    return count;
  };
  ASSERT_NE(CreateComboMenuItem({components[1]}, category), nullptr);
  EXPECT_EQ(containers(kModiSchemesRefNo), 1);
  EXPECT_EQ(containers(kModiGroupsRefNo), 1);
  EXPECT_TRUE(asked_.messages.empty()) << asked_.messages.front();
}

// The price types editor as the registered main editor of price types.
class TfmTestPriceTypesMain : public TfmTestPriceTypes {
 public:
  static constexpr const char* kFormName = "TfmTestPriceTypesMain";
  TfmTestPriceTypesMain() : TfmTestPriceTypes({}) {}
  std::string FormClassName() const override { return kFormName; }
};

// "Find In Main Hierarchy" of a usage condition goes to its price type in
// the price types' editor; a condition whose object is gone goes nowhere. A
// dish is offered it in the dishes window (outside its categories), not in
// the menu window. The modifiers list of a dish holds its scheme's groups,
// their parents and modifiers, and opens restricted to them. The wipe of
// the check database is the server's to refuse.
TEST_F(EditorChain, MainHierarchyModifiersListAndWipeCommands) {
  Login("Admin", password_);
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  auto* condition = static_cast<TFilter*>(filters->CreateNewItem(0));
  condition->FFilterType = ftPriceType;
  condition->FMObject = 1;
  ScopeExit drop([condition] { condition->Cancel(); });
  EXPECT_EQ(MainHierarchyTarget(condition), mainPrices);

  RegisterEditorForm(mainPrices->ClassType(), RefEditFormClassOf<TfmTestPriceTypesMain>(), 7);
  std::unique_ptr<TfmRefEdit> opened;
  OpenRefEditFormHook.Set([&](TRefEditFormClass formClass) {
    if (!opened) {
      opened.reset(formClass->Create());
      opened->AfterConstruction();
      opened->FormShow();
    }
    return opened.get();
  });
  ScopeExit reset([] { OpenRefEditFormHook.Reset(); });
  ASSERT_TRUE(FindInMainHierarchy(condition));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->FormClassName(), "TfmTestPriceTypesMain");
  EXPECT_EQ(opened->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  condition->FMObject = 999999;
  EXPECT_EQ(MainHierarchyTarget(condition), nullptr);
  EXPECT_FALSE(FindInMainHierarchy(condition)) << "its object is gone";
  opened.reset();

  TReferentCollection* dishes = GetCollectionByRefNo(kMenuItemsRefNo, true, true);
  auto* dish = dynamic_cast<TVQ7MenuItem*>(dishes->Item(1));
  ASSERT_NE(dish, nullptr);
  EXPECT_TRUE(FindInMainHierarchyOffered(dishes, dish)) << "the dishes window";
  EXPECT_FALSE(FindInMainHierarchyOffered(GetCollectionByRefNo(kCategListRefNo, true, true), dish))
      << "the menu window";
  EXPECT_TRUE(FindInMainHierarchyOffered(dishes, condition)) << "a usage condition anywhere";

  // A dish with a scheme: its groups, then their parents and modifiers.
  TVQ7MenuItem* withScheme = nullptr;
  for (int i = 0; i < dishes->GetCount() && withScheme == nullptr; ++i)
    if (auto* d = dynamic_cast<TVQ7MenuItem*>(dishes->Item(i)); d && d->FModiScheme != 0) withScheme = d;
  ASSERT_NE(withScheme, nullptr);
  const std::vector<TReferentItem*> items = ModifiersListItems(withScheme);
  TReferentCollection* details = GetCollectionByRefNo(kModiSchemeDetailsRefNo, true, true);
  std::vector<TReferentItem*> groups;
  for (int i = 0; i < details->GetCount(); ++i)
    if (auto* d = dynamic_cast<TModiSchemeDetail*>(details->Item(i)); d && d->FModiScheme == withScheme->FModiScheme)
      groups.push_back(CollectionByRefNo(kModiGroupsRefNo)->Find(d->FModiGroup));
  ASSERT_FALSE(groups.empty());
  for (TReferentItem* group : groups) {
    EXPECT_NE(std::find(items.begin(), items.end(), group), items.end()) << group->GetItemName();
    auto* node = dynamic_cast<TClassifierItem*>(group);
    ASSERT_NE(node, nullptr);
    for (int32_t i = 0; i < node->GetChildCountIntf(); ++i)
      EXPECT_NE(std::find(items.begin(), items.end(), node->GetChildIntf(i)), items.end());
  }
  TModiSchemeDetail* anyDetail = nullptr;
  for (int i = 0; i < details->GetCount() && anyDetail == nullptr; ++i)
    anyDetail = dynamic_cast<TModiSchemeDetail*>(details->Item(i));
  ASSERT_NE(anyDetail, nullptr);
  EXPECT_EQ(MainHierarchyTarget(anyDetail), CollectionByRefNo(kModiGroupsRefNo)->Find(anyDetail->FModiGroup));
  DefaultShowModifiersList("Modifiers list for '" + withScheme->GetItemName() + "'", items);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Caption().rfind("Modifiers list for '" + withScheme->GetItemName() + "'", 0), 0u)
      << opened->Caption();
  ASSERT_NE(opened->Tree(), nullptr);
  for (TReferentItem* group : groups) EXPECT_NE(opened->Tree()->FindTreeNode(group), nullptr);
  TReferentCollection* allGroups = CollectionByRefNo(kModiGroupsRefNo);
  for (int i = 0; i < allGroups->GetCount(); ++i) {
    auto* group = static_cast<TReferentItem*>(allGroups->GetItem(i));
    if (std::find(items.begin(), items.end(), group) == items.end() && group->GetIdent() != 0) {
      EXPECT_EQ(opened->Tree()->FindTreeNode(group), nullptr) << group->GetItemName() << " is not offered";
    }
  }
  opened.reset();

  // The reference server does not serve the wipe: its refusal reaches the command.
  TReferentCollection* shifts = CollectionByRefNo(kGlobalShiftsRefNo);
  ASSERT_TRUE(shifts != nullptr && shifts->IsServerSynchronised());
  try {
    WipeCheckDataBase();
    ADD_FAILURE() << "the server has no such operation";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("WipeDataBase"), std::string::npos) << e.what();
  }
}

// The discounts' editor, without tree.
class TfmDiscountsProbe : public TfmRefEdit {
 public:
  std::string FormClassName() const override { return "TfmDiscountsProbe"; }
  void InitForm() override {
    SetCollectionNo(kDiscountsRefNo);
    TfmRefEdit::InitForm();
  }
};

// The discounts' usage form picks its pivot among the discounts, sorted by
// name, the first chosen; a deleted discount leaves the bar and the choice
// falls back to the first one left. Setting the same
// pivot collection again keeps the form following it.
TEST_F(EditorChain, TheDiscountsUsageFormFollowsItsPivotDiscounts) {
  Login("Admin", password_);
  window_.reset(FindUsageFormClass("TfmFilterDiscounts")->Create());
  window_->AfterConstruction();
  window_->FormShow();
  auto& form = dynamic_cast<TfmFilters&>(*window_);
  EXPECT_TRUE(form.PivotBarVisible());
  EXPECT_EQ(form.AddDefaultCaption(), "&Add Utmost Usage");
  const auto nodes = [&form] {
    std::vector<TReferentItem*> items;
    for (const TfmFilters::TPivotNode& node : form.PivotNodes()) items.push_back(node.Item);
    return items;
  };
  const std::vector<TReferentItem*> before = nodes();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_LE(CompareText(before[0]->GetItemName(), before[1]->GetItemName()), 0);
  EXPECT_EQ(form.CurrentPivot(), before[0]);
  ASSERT_TRUE(form.SelectPivot(before[1]));
  EXPECT_EQ(form.CurrentPivot(), before[1]);
  form.SetPivotCollection(kDiscountsRefNo);

  TfmFiltersWindow window(form);
  window.resize(760, 420);
  window.show();
  EXPECT_FALSE(window.PivotCombo()->isHidden());
  EXPECT_EQ(window.PivotCombo()->currentIndex(), 1);
  EXPECT_TRUE(uitest::SaveScreenshot(window, "refedit_usage_form_pivot"));

  // Deleted in the discounts' own window.
  TfmDiscountsProbe editor;
  editor.AfterConstruction();
  editor.FormShow();
  RefEditConfirmHook.Set([](const std::string&) { return true; });
  ASSERT_TRUE(editor.DeleteItems({before[1]})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  RunLoopUntil([&] { return form.CurrentPivot() != before[1]; });
  EXPECT_EQ(nodes(), std::vector<TReferentItem*>{before[0]});
  EXPECT_EQ(form.CurrentPivot(), before[0]) << "the first node left";
}

// Setting a parent price type's price deletes the children's own prices.
// Outside a transaction each is locked on the server first, so one the peer
// holds refuses the setting; inside the editor's transaction the commit
// fails as a whole. Either way the server keeps every price until it is free.
TEST_F(EditorChain, AParentPriceIsRefusedWhileThePeerHoldsAChildsOwnPrice) {
  Login("Admin", password_);
  TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, false, false);
  ASSERT_NE(types, nullptr);
  auto* main = types->Find<TPriceType>(1);
  ASSERT_NE(main, nullptr);
  auto* child = static_cast<TPriceType*>(types->CreateNewItem(0));
  child->FName = dynstr040("Happy hour");
  child->FStatus = rsActive;
  child->FParentPriceType = TLinkToPriceTypeUsual(1);
  child->Post();
  TReferentCollection* menu = FindCollectionForItemClass(TVQ7MenuItem::StaticClass());
  ASSERT_NE(menu, nullptr);
  std::vector<TVQ7MenuItem*> dishes;
  for (int32_t i = 0; i < menu->GetCount() && dishes.size() < 2; ++i)
    if (auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); d && d->GetIdent() != 0)
      dishes.push_back(d);
  ASSERT_EQ(dishes.size(), 2u);
  std::vector<int32_t> owns;
  // Own prices of the child type for both dishes, the server's idents kept.
  auto makeOwns = [&] {
    owns.clear();
    for (TVQ7MenuItem* dish : dishes) {
      TCommonPriceValue* own = CreatePriceValue(dish, child, psDish);
      ASSERT_NE(own, nullptr);
      EditAndPost(own, [&] { own->SetValue(TMoney(900)); });
      owns.push_back(own->GetIdent());
    }
  };
  makeOwns();
  TReferentCollection* prices = FindCollectionForItemClass(TPriceUsual::StaticClass());
  ASSERT_NE(prices, nullptr);
  const std::string name = prices->GetNameText();
  // Which of the own prices the server still holds.
  auto onServer = [&] {
    std::string held;
    TRefRemote remote(kDemoServer, name, chain_.Manager().StationName());
    for (int32_t ident : owns) {
      std::string data;
      held += remote.ReadRecord(ident, false, true, data) && !data.empty() ? "1" : "0";
    }
    return held;
  };
  ASSERT_EQ(onServer(), "11");

  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  const std::vector<TReferentItem*> both = {dishes[0], dishes[1]};
  TPriceRowValues rows;
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(owns[1])), "OK 1");
  EXPECT_EQ(CodeOf([&] { rows.SetValue(both, main, psDish, "15"); }), 428);
  EXPECT_EQ(onServer(), "11");
  EXPECT_NE(FindPriceValue(dishes[0]->GetIdent(), child->GetIdent(), psDish), nullptr);
  ASSERT_EQ(b.Ask("unlock " + name + " " + std::to_string(owns[1])).rfind("OK", 0), 0u);
  rows.SetValue(both, main, psDish, "15");
  EXPECT_EQ(onServer(), "00");

  makeOwns();
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(owns[1])), "OK 1");
  TRefTransactionManager* transaction = GetRefTransactionManagerObject();
  SetRefTransactionActive(true);
  rows.SetValue(both, main, psDish, "16");
  EXPECT_ANY_THROW(transaction->Commit());
  transaction->Rollback();
  SetRefTransactionActive(false);
  EXPECT_EQ(onServer(), "11");
}

}  // namespace
}  // namespace vq::test

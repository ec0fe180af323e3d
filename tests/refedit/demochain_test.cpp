// The editor window over the demo chain: edits are locked on the server and
// saved as one transaction, refused commits roll back, the peer's commits
// reach the open window, and the commands follow the pending edits.
#include "demochain_fixture.h"
#include "kernel/programcontext.h"
#include "support/currentdialogs.h"
#include "support/xlsxparts.h"

namespace vq::test {
namespace {

TEST_F(EditorChain, AnEditIsLockedAndSavedInOneCommit) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  EXPECT_FALSE(w.TabSet().HeadersVisible());
  ASSERT_GT(w.Rows().Rows().size(), 1u);
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.Rows().Selected().at(0);
  const std::string before = item->GetItemName();
  EXPECT_FALSE(w.Session().SaveUndoEnabled());
  EXPECT_TRUE(w.Session().Save());  // nothing pending: nothing sent, success

  ASSERT_TRUE(TypeName("Renamed currency"));
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfLocked));
  EXPECT_EQ(w.Session().Modified(), mmItems);
  EXPECT_TRUE(item->IsEditing());
  EXPECT_EQ(ServerName(item), before);
  TChildProcess& b = Peer();
  EXPECT_EQ(b.Ask("load " + item->GetCollection()->GetNameText()).rfind("OK", 0), 0u);
  // The edit holds the server's lock: the peer cannot take it.
  EXPECT_EQ(b.Ask("lock " + item->GetCollection()->GetNameText() + " " + std::to_string(item->GetIdent())), "OK 0");

  int saved = 0;
  RefEditSavedHook.Set([&] { ++saved; });
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(w.Session().Modified(), mmNone);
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
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  for (size_t i = 0; i < w.TabSet().List().size(); ++i) {
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo) {
      ASSERT_TRUE(w.SelectTab(static_cast<int>(i)));
    }
  }
  TfmRefEditView view(w);
  view.resize(1000, 460);
  view.show();
  QApplication::processEvents();
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(view.Tree()->SelectGroup(node->Item));
    if (!w.Rows().Rows().empty()) break;
  }
  ASSERT_FALSE(w.Rows().Rows().empty()) << "no category with dishes";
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
  EXPECT_NE(copied[0].find("[" + w.Rows().Selected().at(0)->GetCaption(false) + "]"), std::string::npos) << copied[0];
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
  TReferentItem* item = w.Rows().Selected().at(0);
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
  EXPECT_EQ(w.Session().Modified(), mmNone);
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
  EXPECT_EQ(w.Session().Modified(), mmNone) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(ServerName(item), "Saved by its key");
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(undo->isEnabled());
  // The row stays selected: the save did not need a move to another row.
  EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{item});
}

TEST_F(EditorChain, AnItemThePeerHoldsCannotBeEdited) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({1}, true));
  TReferentItem* item = w.Rows().Selected().at(0);
  const std::string before = item->GetItemName();
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");

  EXPECT_FALSE(TypeName("Not mine"));
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("PEERB"), std::string::npos) << asked_.messages[0];
  EXPECT_EQ(w.Session().Modified(), mmNone);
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
  TReferentItem* item = w.Rows().Selected().at(0);
  const std::string before = item->GetItemName();
  ASSERT_TRUE(TypeName("Refused name"));
  EXPECT_EQ(item->GetItemName(), "Refused name");
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");

  w.Session().Save();
  ASSERT_EQ(asked_.messages.size(), 1u);
  EXPECT_NE(asked_.messages[0].find("PEERB"), std::string::npos) << asked_.messages[0];
  EXPECT_NE(asked_.messages[0].find("An error occured while trying to save changes. Changes will be discarded."),
            std::string::npos)
      << asked_.messages[0];
  EXPECT_EQ(item->GetItemName(), before);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(ServerName(item), before);
  EXPECT_EQ(w.Session().Modified(), mmNone);
  EXPECT_FALSE(w.Session().SaveUndoEnabled());
}

TEST_F(EditorChain, UndoCancelsTheEditAndFreesTheLock) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.Rows().Selected().at(0);
  const std::string before = item->GetItemName();
  ASSERT_TRUE(TypeName("Undone"));
  ASSERT_TRUE(w.Session().Undo());
  EXPECT_EQ(item->GetItemName(), before);
  EXPECT_FALSE(item->IsEditing());
  EXPECT_EQ(w.Session().Modified(), mmNone);
  TChildProcess& b = Peer();
  const std::string name = item->GetCollection()->GetNameText();
  EXPECT_EQ(b.Ask("load " + name).rfind("OK", 0), 0u);
  EXPECT_EQ(b.Ask("lock " + name + " " + std::to_string(item->GetIdent())), "OK 1");
}

TEST_F(EditorChain, ThePeersCommitReachesTheOpenWindow) {
  Login("Admin", password_);
  TfmRefEdit& w = Open();
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* item = w.Rows().Selected().at(0);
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
  EXPECT_GE(w.Rows().RowOf(item), 0);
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
  const TButtonGrid buttons = LayoutButtons(250, static_cast<int>(rows.size()));
  EXPECT_EQ(buttons.Height, (static_cast<int>(rows.size()) + 1) / 2 * 50);
}

// A dish added and saved, another deleted and saved, then recovered: the
// peer reads each state from the server.
TEST_F(EditorChain, ADishIsAddedDeletedAndRecovered) {
  Login("Admin", password_);
  TChildProcess& b = Peer();
  TfmRefEdit& w = OpenDishes();
  ASSERT_GT(w.Rows().Rows().size(), 1u);
  TReferentItem* dish = w.Rows().Rows().front().second;
  const std::string before = PeerPrint(b, dish, "Status");
  ASSERT_EQ(before.rfind("OK", 0), 0u) << before;

  TReferentItem* fresh = w.Transfer().AddNewItem(nullptr, nullptr, nullptr);
  ASSERT_NE(fresh, nullptr) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_EQ(w.Session().Added(), mmItems);
  EXPECT_EQ(w.Rows().Selected(), std::vector<TReferentItem*>{fresh});
  EXPECT_GE(w.Rows().RowOf(fresh), 0);
  ASSERT_TRUE(TypeName("Added dish"));
  ASSERT_TRUE(w.Session().Save()) << (asked_.messages.empty() ? "" : asked_.messages.back());
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(PeerPrint(b, fresh, "Name"), "OK Added dish");

  ASSERT_TRUE(w.Transfer().DeleteItems({dish})) << (asked_.messages.empty() ? "" : asked_.messages.back());
  ASSERT_EQ(confirms_.size(), 1u);
  EXPECT_EQ(confirms_[0].rfind("Following items will be deleted:\n\n" + dish->GetItemName() + "\n\n", 0), 0u)
      << confirms_[0];
  EXPECT_TRUE(IsItemDeleted(dish));
  EXPECT_LT(w.Rows().RowOf(dish), 0) << "deleted items leave the list outside the recycle bin";
  EXPECT_EQ(PeerPrint(b, dish, "Status"), kServerDeleted);

  w.SetRecycleBin(true);
  w.drawListItems();
  EXPECT_GE(w.Rows().RowOf(dish), 0);
  ASSERT_TRUE(w.Transfer().RecoverItems({dish})) << (asked_.messages.empty() ? "" : asked_.messages.back());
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
  ASSERT_GT(w.Rows().Rows().size(), 1u);
  TReferentItem* dish = w.Rows().Rows().front().second;
  const size_t rows = w.Rows().Rows().size();
  TvqCopyPasteProcessor& clip = GetCopyPasteProcessor();
  TRefEditClipCommands commands(w, clip);
  ASSERT_TRUE(w.SelectRows({0}, true));
  ASSERT_TRUE(commands.Copy(TvqArea::Items));
  for (const bool byDelete : {false, true}) {
    SCOPED_TRACE(byDelete ? "Delete" : "Undo");
    ASSERT_EQ(commands.Paste(TvqArea::Items, false), 1) << (asked_.messages.empty() ? "" : asked_.messages.back());
    ASSERT_EQ(w.Rows().Selected().size(), 1u);
    TReferentItem* draft = w.Rows().Selected().front();
    const int32_t ident = draft->GetIdent();
    EXPECT_TRUE(draft->HasFlag(TReferentItem::rfNew));
    EXPECT_EQ(draft->GetItemName(), dish->GetItemName());
    EXPECT_EQ(w.GetItemCaption(draft), dish->GetItemName()) << "the row shows the name";
    auto* named = dynamic_cast<TCustomNamedClassifierItem*>(draft);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetStatus(), rsDraft);
    EXPECT_EQ(w.Rows().Rows().size(), rows + 1);
    confirms_.clear();
    ASSERT_TRUE(byDelete ? w.Transfer().DeleteItems({draft}) : w.Session().Undo());
    EXPECT_EQ(confirms_.size(), byDelete ? 1u : 0u) << "Delete asks as ever";
    EXPECT_EQ(w.Rows().Rows().size(), rows);
    EXPECT_EQ(w.Session().ChangeCount(), 0);
    EXPECT_EQ(w.Session().Modified(), mmNone);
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
  ASSERT_GT(w.Rows().Rows().size(), 2u);
  ASSERT_TRUE(w.SelectRows({0, 1, 2}, true));
  std::vector<TReferentItem*> dishes = w.Rows().Selected();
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
  EXPECT_EQ(w.Session().Modified(), mmItems) << "the edit is still pending";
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
  ASSERT_EQ(w.Session().Modified(), mmItems);
  std::vector<TReferentItem*> others;
  for (const auto& row : w.Rows().Rows())
    if (row.first != w.Rows().Selected().front()) others.push_back(row.first);
  ASSERT_FALSE(others.empty());
  ScopeExit reset([] { ReferentItemValidators().reset(); });
  bool probed = false, actions = true, deleted = true;
  ReferentItemValidators() = std::make_unique<TDuringPost>([&] {
    probed = true;
    actions = w.CanExecuteActions();
    deleted = w.Transfer().DeleteItems({others.front()});
  });
  asked_.messages.clear();
  EXPECT_TRUE(w.Session().Save());
  ASSERT_TRUE(probed) << "the currency was posted by the save";
  EXPECT_FALSE(actions);
  EXPECT_FALSE(deleted);
  ASSERT_EQ(asked_.messages.size(), 2u);
  EXPECT_EQ(asked_.messages[0], "The changes are being saved. Please wait until the save ends.");
  EXPECT_EQ(w.Session().Modified(), mmNone) << "the save itself went through";
  EXPECT_TRUE(w.CanExecuteActions()) << "after the save";
}

// The dishes' table view exported: the workbook's sheet holds their names.
TEST_F(EditorChain, TheDishesTableIsExportedToAWorkbook) {
  test::TScriptedContext context;
  Login("Admin", password_);
  TfmRefEdit& w = OpenDishes();
  ASSERT_TRUE(w.ApplyViewMode(vmTable));
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  ASSERT_TRUE(w.SetupGrid(grid));
  ASSERT_GT(grid.RowCount(), 2);
  const std::string chosen = temp_.File("dishes.xls");
  context.Dialogs.OnFile = [&](const TFileChoice&) { return chosen; };
  std::string opened;
  context.Dialogs.OnModal(&DefaultOpenExportedFile, [&](const std::string& file) { opened = file; });
  ASSERT_EQ(ExportTable(grid, TTableExportKind::Excel), temp_.File("dishes.xlsx"));
  EXPECT_EQ(opened, temp_.File("dishes.xlsx"));
  const std::string book = test::XlsxPart(opened, "xl/sharedStrings.xml");
  ASSERT_FALSE(book.empty()) << "a zip reader finds the sheet's texts";
  for (const TListRow& row : w.Rows().Rows()) {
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

  TfmReferLinks form(ProgramDialogs());
  form.AfterConstruction();
  form.FormShow();
  ASSERT_TRUE(form.ShowReferrers(group));
  std::set<int32_t> listed;
  for (TReferentItem* row : form.Referrers())
    if (dynamic_cast<TModiScheme*>(row) != nullptr) listed.insert(row->GetIdent());
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(form.Caption(), ReferLinksCaption(group));
  EXPECT_FALSE(form.Policies().View->AllowedViewMode(vmTable));
  // The first tab lists every referring item; each class has its own tab after it.
  ASSERT_EQ(form.TabSet().List().size(), 1 + form.TabClasses().size());
  EXPECT_EQ(form.Rows().Rows().size(), form.Referrers().size());
  int schemesTab = -1;
  for (size_t t = 1; t < form.TabSet().List().size(); ++t)
    if (form.TabClasses()[t - 1] == TModiScheme::StaticClass()) schemesTab = static_cast<int>(t);
  ASSERT_GT(schemesTab, 0);
  EXPECT_EQ(form.TabSet().List()[size_t(schemesTab)].Caption, GetClassCaptionPlural(TModiScheme::StaticClass()));
  ASSERT_TRUE(form.SelectTab(schemesTab));
  ASSERT_EQ(form.Rows().Rows().size(), expected.size());
  for (const TListRow& row : form.Rows().Rows())
    EXPECT_TRUE(expected.count(row.first->GetIdent())) << row.first->GetIdent();
  for (const TvqTab& tab : form.TabSet().List()) EXPECT_FALSE(tab.AllowAdd) << tab.Caption;
  {
    TfmRefEditView view(form);
    view.resize(640, 320);
    view.show();
    EXPECT_EQ(view.windowTitle().toStdString(), ReferLinksCaption(group));
    EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_referring_items"));
  }

  TReferentItem* scheme = form.Rows().Rows().front().first;
  const size_t before = form.Referrers().size();
  dialogs_.OnConfirm = [this](const std::string& text) {
    confirms_.push_back(text);
    return true;
  };
  ASSERT_TRUE(form.Transfer().DeleteItems({scheme})) << (asked_.messages.empty() ? "" : asked_.messages.back());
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
  window_ = std::make_unique<TfmTestMenu>(ProgramDialogs());
  TfmRefEdit& w = *window_;
  w.AfterConstruction();
  w.FormShow();
  for (size_t i = 0; i < w.TabSet().List().size(); ++i)
    if (w.TabSet().List()[i].Collection != nullptr && w.TabSet().List()[i].Collection->GetRefID() == kMenuItemsRefNo) {
      ASSERT_TRUE(w.SelectTab(static_cast<int>(i)));
    }
  TReferentItem* category = nullptr;
  for (const auto& node : FirstLevel(w)) {
    ASSERT_TRUE(w.SelectGroups({node->Item}));
    if (!w.Rows().Rows().empty()) {
      category = node->Item;
      break;
    }
  }
  ASSERT_NE(category, nullptr);
  ASSERT_TRUE(w.SelectRows({0}, true));
  TReferentItem* dish = w.Rows().Selected().at(0);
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

}  // namespace
}  // namespace vq::test

// The add, delete, recycle-bin and recover commands: their states by area
// and selection as tables, and a window's commands that are worked out
// again only after the selection, the focus or the clipboard changed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <functional>
#include <memory>

#include "domain/money/currencies.h"
#include "inspector/base/inspectorview.h"
#include "kernel/programcontext.h"
#include "refedit/commands/addcommands.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "ui/editorhooks.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

// The current tab's menu command over one selected group that holds its collection.
TAddActionFacts ItemCommand() {
  TAddActionFacts f;
  f.Focused = TvqArea::Items;
  f.Level = f.CurrentLevel = 1;
  f.Suits = true;
  f.ParentFromClassifier = true;
  f.Groups = {TAddGroupFacts{false, true, false, 0}};
  return f;
}

// A menu command for the classifier's own groups, the tree focused, the root selected.
TAddActionFacts GroupCommand() {
  TAddActionFacts f;
  f.Focused = TvqArea::Groups;
  f.Level = 0;
  f.CurrentLevel = 1;
  f.Groups = {TAddGroupFacts{true, false, true, 0}};
  return f;
}

TEST(AddCommands, StatesByAreaAndSelection) {
  struct Case {
    const char* what;
    TAddActionFacts (*base)();
    std::function<void(TAddActionFacts&)> change;
    bool visible;
    bool enabled;
  } cases[] = {
      {"the current tab's command", ItemCommand, [](auto&) {}, true, true},
      {"another tab's menu command", ItemCommand, [](auto& f) { f.Suits = false; }, false, false},
      {"another tab's tool-bar command", ItemCommand,
       [](auto& f) {
         f.Suits = false;
         f.InToolbar = true;
       },
       true, false},
      {"two groups selected", ItemCommand, [](auto& f) { f.Groups.push_back(f.Groups.front()); }, true, false},
      {"the root, items take their group from it", ItemCommand, [](auto& f) { f.Groups[0].Root = true; }, true, false},
      {"the root, items without group", ItemCommand,
       [](auto& f) {
         f.Groups[0].Root = true;
         f.ParentFromClassifier = false;
       },
       true, true},
      {"a group closed to children", ItemCommand, [](auto& f) { f.Groups[0].LockFlags = 0x08; }, true, false},
      {"a group closed to leaf children only", ItemCommand, [](auto& f) { f.Groups[0].LockFlags = 0x04; }, true, true},
      {"the collection refuses adding", ItemCommand, [](auto& f) { f.CollectionAllowAdd = false; }, true, false},
      {"a child-mode collection", ItemCommand, [](auto& f) { f.ChildMode = true; }, true, false},
      {"the recycle bin", ItemCommand, [](auto& f) { f.RecycleBin = true; }, true, false},
      {"read-only", ItemCommand, [](auto& f) { f.ReadOnly = true; }, true, false},
      {"the inspector editing", ItemCommand, [](auto& f) { f.InspectorEditing = true; }, true, false},
      {"overview without adding there", ItemCommand, [](auto& f) { f.Overview = true; }, true, false},
      {"a copy of another class", ItemCommand,
       [](auto& f) {
         f.Copying = true;
         f.CopyClassMatches = false;
       },
       true, false},
      {"a copy of the command's class", ItemCommand,
       [](auto& f) {
         f.Copying = true;
         f.CopyClassMatches = true;
       },
       true, true},
      {"the inspector focused", ItemCommand, [](auto& f) { f.Focused = TvqArea::Inspector; }, false, false},
      {"the inspector focused, tool bar", ItemCommand,
       [](auto& f) {
         f.Focused = TvqArea::Inspector;
         f.InToolbar = true;
         f.CurrentTabEnabled = false;
       },
       true, false},
      {"groups: the root, level 0", GroupCommand, [](auto&) {}, true, true},
      {"groups: the root closed to leaf children", GroupCommand, [](auto& f) { f.Groups[0].LockFlags = 0x04; }, true,
       false},
      {"groups: the root closed to tree children", GroupCommand, [](auto& f) { f.Groups[0].LockFlags = 0x08; }, true,
       true},
      {"groups: a level-1 command under its holder, depth 2", GroupCommand,
       [](auto& f) {
         f.Level = 1;
         f.Groups[0] = TAddGroupFacts{false, true, false, 0};
       },
       false, false},
      {"groups: a level-1 command under its holder, depth 3", GroupCommand,
       [](auto& f) {
         f.Level = 1;
         f.TreeDepth = 3;
         f.CurrentLevel = 2;
         f.Groups[0] = TAddGroupFacts{false, true, false, 0};
       },
       true, true},
      {"groups: a group of another classifier", GroupCommand, [](auto& f) { f.Groups[0] = TAddGroupFacts{}; }, false,
       false},
      {"groups: no group selected", GroupCommand, [](auto& f) { f.Groups.clear(); }, false, false},
      {"groups: an add pending of another mode", GroupCommand, [](auto& f) { f.AddedModeFits = false; }, true, false},
      {"groups: flat tree, level 0", GroupCommand, [](auto& f) { f.FlatTree = true; }, true, true},
      {"groups: flat tree, level 1 in the tool bar", GroupCommand,
       [](auto& f) {
         f.FlatTree = true;
         f.Level = 1;
         f.InToolbar = true;
         f.CurrentTabEnabled = false;
       },
       true, false},
  };
  for (const Case& c : cases) {
    TAddActionFacts f = c.base();
    c.change(f);
    bool visible = false, enabled = false;
    AddActionState(f, visible, enabled);
    EXPECT_EQ(visible, c.visible) << c.what;
    EXPECT_EQ(enabled, c.enabled) << c.what;
  }
}

TEST(AddCommands, ToolbarCommandsWorkOnTheirOwnLevel) {
  struct Case {
    bool toolbar;
    bool tabEnabled;
    int level;
    int currentLevel;
    TvqArea focused;
    TvqArea area;
  } cases[] = {
      {false, true, 1, 1, TvqArea::Groups, TvqArea::Groups},  // a menu command follows the focus
      {true, true, 1, 1, TvqArea::Groups, TvqArea::Items},    // the tab's level: items
      {true, true, 0, 1, TvqArea::Items, TvqArea::Groups},    // above it: groups
      {true, true, 2, 1, TvqArea::Groups, TvqArea::Groups},   // below it: the focus
      {true, false, 1, 1, TvqArea::Groups, TvqArea::Groups},  // a disabled tab: the focus
  };
  for (const Case& c : cases) {
    TAddActionFacts f;
    f.InToolbar = c.toolbar;
    f.CurrentTabEnabled = c.tabEnabled;
    f.Level = c.level;
    f.CurrentLevel = c.currentLevel;
    f.Focused = c.focused;
    EXPECT_EQ(AddActionArea(f), c.area) << c.toolbar << c.level << c.currentLevel;
  }
}

TEST(AddCommands, DeleteStates) {
  const auto items = [] {
    TDeleteActionFacts f;
    f.Focused = TvqArea::Items;
    f.Count = 2;
    return f;
  };
  struct Case {
    const char* what;
    std::function<void(TDeleteActionFacts&)> change;
    const char* caption;
    const char* hint;
    bool visible;
    bool enabled;
  } cases[] = {
      {"items", [](auto&) {}, "&Delete", "Delete selected items", true, true},
      {"groups", [](auto& f) { f.Focused = TvqArea::Groups; }, "&Delete", "Delete selected groups", true, true},
      {"references only", [](auto& f) { f.RemovesReferences = true; }, "&Remove", "Remove selected references to items",
       true, true},
      {"nothing selected", [](auto& f) { f.Count = 0; }, "&Delete", "Delete selected items", true, false},
      {"a new item selected", [](auto& f) { f.AnyNew = true; }, "&Delete", "Delete selected items", true, false},
      {"a row of another collection", [](auto& f) { f.AllInTab = false; }, "&Delete", "Delete selected items", true,
       false},
      {"a protected preset", [](auto& f) { f.AnyProtected = true; }, "&Delete", "Delete selected items", true, false},
      {"a parent closed to children", [](auto& f) { f.AnyParentLocked = true; }, "&Delete", "Delete selected items",
       true, false},
      {"a Status not editable", [](auto& f) { f.AnyStatusLocked = true; }, "&Delete", "Delete selected items", true,
       false},
      {"recycle bin, tag 0", [](auto& f) { f.RecycleBin = true; }, "&Delete", "Delete selected items", false, false},
      {"recycle bin, tag 1",
       [](auto& f) {
         f.RecycleBin = true;
         f.Tag = 1;
       },
       "&Delete", "Delete selected items", true, false},
      {"collection refuses, tag 0", [](auto& f) { f.Allowed = false; }, "&Delete", "Delete selected items", false,
       false},
      {"collection refuses, tag 1",
       [](auto& f) {
         f.Allowed = false;
         f.Tag = 1;
       },
       "&Delete", "Delete selected items", true, false},
      {"read-only", [](auto& f) { f.ReadOnly = true; }, "&Delete", "Delete selected items", true, false},
      {"the inspector focused", [](auto& f) { f.Focused = TvqArea::Inspector; }, "&Delete", "Delete selected items",
       false, false},
  };
  for (const Case& c : cases) {
    TDeleteActionFacts f = items();
    c.change(f);
    const TCommandState s = DeleteActionState(f);
    EXPECT_EQ(s.Caption, c.caption) << c.what;
    EXPECT_EQ(s.Hint, c.hint) << c.what;
    EXPECT_EQ(s.Visible, c.visible) << c.what;
    EXPECT_EQ(s.Enabled, c.enabled) << c.what;
  }
}

TEST(AddCommands, RecycleBinAndRecoverStates) {
  struct Case {
    bool recycleBin;
    TvqArea focused;
    bool anyDeleted;
    bool visible;
    bool enabled;
  } cases[] = {
      {false, TvqArea::Items, true, false, false},
      {true, TvqArea::Items, true, true, true},
      {true, TvqArea::Groups, false, true, false},
      {true, TvqArea::Inspector, true, false, false},
  };
  for (const Case& c : cases) {
    const TCommandState s = RecoverActionState(c.recycleBin, c.focused, c.anyDeleted);
    EXPECT_EQ(s.Caption, "&Recover");
    EXPECT_EQ(s.Visible, c.visible) << c.recycleBin << int(c.focused) << c.anyDeleted;
    EXPECT_EQ(s.Enabled, c.enabled) << c.recycleBin << int(c.focused) << c.anyDeleted;
  }
  EXPECT_FALSE(RecycleActionState(false, false).Visible);
  const TCommandState on = RecycleActionState(true, true);
  EXPECT_TRUE(on.Visible && on.Enabled && on.Checked);
  EXPECT_EQ(on.Caption, "&Recycle Bin");
}

// A window over named currencies in memory.
class TfmCurrencies : public TfmRefEdit {
 public:
  explicit TfmCurrencies(TReferentCollection* collection) : TfmRefEdit(ProgramDialogs()), collection_(collection) {}
  std::string FormClassName() const override { return "TfmCurrencies"; }
  void InitForm() override {
    SetCollections({collection_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* collection_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCurrencies, TRefEditRules> {
   public:
    using TFormRules<TfmCurrencies, TRefEditRules>::TFormRules;

    // Currencies name their types as parent collection, which this test has
    // none of: the form makes them without an owner.
    bool TabOffersCreate(const TvqTab&) override { return true; }
  };

 private:
  TRules rules_{*this};
};

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) collection_->CreateItem(ident);
    window_ = std::make_unique<TfmCurrencies>(collection_.get());
    window_->AfterConstruction();
    window_->FormShow();
    commands_ = std::make_unique<TRefEditCommands>(*window_);
  }
  void TearDown() override {
    commands_.reset();
    window_.reset();
    collection_.reset();
  }
  std::unique_ptr<TReferentCollection> collection_;
  std::unique_ptr<TfmCurrencies> window_;
  std::unique_ptr<TRefEditCommands> commands_;
};

TEST_F(Commands, StatesFollowSelectionFocusAndClipboardOnly) {
  // One tab, one class: the menu and the tool-bar command.
  ASSERT_EQ(commands_->AddActions().size(), 2u);
  EXPECT_FALSE(commands_->AddActions()[0]->InToolbar);
  EXPECT_TRUE(commands_->AddActions()[1]->InToolbar);
  EXPECT_TRUE(commands_->Update());
  const int updates = commands_->Updates();
  const TvqAddAction& menu = *commands_->AddActions()[0];
  EXPECT_TRUE(menu.Visible);
  EXPECT_TRUE(menu.Enabled);
  EXPECT_EQ(menu.Caption.rfind("New ", 0), 0u) << menu.Caption;
  EXPECT_FALSE(commands_->DeleteState().Enabled) << "nothing selected";
  EXPECT_TRUE(commands_->RecycleState().Visible) << "currencies have a Status";
  EXPECT_FALSE(commands_->RecoverState().Visible) << "outside the recycle bin";

  // Idle moments change nothing and work nothing out.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(commands_->Update());
  EXPECT_EQ(commands_->Updates(), updates);

  // A selection: Delete enabled, the menu command copies the selected item.
  ASSERT_TRUE(window_->SelectRows({0}, true));
  EXPECT_TRUE(commands_->Update());
  EXPECT_TRUE(commands_->DeleteState().Enabled);
  EXPECT_EQ(menu.CreatingCopyOf, window_->Rows().Selected().front());
  EXPECT_EQ(menu.Caption.rfind("New (as copy) ", 0), 0u) << menu.Caption;

  // The focus on the inspector: no copy, Delete gone, the menu command hidden.
  commands_->SetFocusedArea(TvqArea::Inspector);
  commands_->SetFocusedArea(TvqArea::Inspector);
  EXPECT_TRUE(commands_->Update());
  EXPECT_EQ(menu.CreatingCopyOf, nullptr);
  EXPECT_FALSE(commands_->DeleteState().Visible);
  EXPECT_FALSE(menu.Visible);
  EXPECT_FALSE(commands_->Update());

  // In the recycle bin the add commands are disabled, Recover shows.
  window_->SetRecycleBin(true);
  commands_->SetFocusedArea(TvqArea::Items);
  EXPECT_TRUE(commands_->Update());
  EXPECT_TRUE(menu.Visible);
  EXPECT_FALSE(menu.Enabled);
  EXPECT_TRUE(commands_->RecycleState().Checked);
  EXPECT_TRUE(commands_->RecoverState().Visible);
  EXPECT_FALSE(commands_->RecoverState().Enabled) << "the selected item is not deleted";
  EXPECT_FALSE(commands_->DeleteState().Visible);

  commands_->ClipboardChanged();
  EXPECT_TRUE(commands_->Update());
  EXPECT_EQ(commands_->Updates(), updates + 4);
}

// Deleting sets the Status, so Delete needs it editable for every selected
// item: the program's answer for the item, and none without edit rights.
// The browse-mode commands: a window without tree offers only the usual
// mode, which brings an overview back to it; the states show the mode.
TEST_F(Commands, BrowseModeCommandsSwitchTheWindowsMode) {
  struct Case {
    const char* what;
    TBrowseMode from;
    int command;
    bool done;
    TBrowseMode to;
  } cases[] = {{"usual from overview", bmOverview, 0, true, bmUsual},
               {"usual from usual", bmUsual, 0, true, bmUsual},
               {"groups without tree", bmUsual, 1, false, bmUsual},
               {"overview without tree", bmUsual, 2, false, bmUsual},
               {"unknown command", bmOverview, 3, false, bmOverview}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_->SetBrowseMode(c.from);
    EXPECT_EQ(window_->Rows().Overview(), c.from == bmOverview);
    commands_->Invalidate();
    commands_->Update();
    EXPECT_TRUE(commands_->UsualModeState().Visible);
    EXPECT_EQ(commands_->UsualModeState().Checked, c.from == bmUsual);
    EXPECT_FALSE(commands_->GroupModeState().Visible);
    EXPECT_FALSE(commands_->ScanModeState().Visible);
    EXPECT_EQ(commands_->ExecuteModeCommand(c.command), c.done);
    EXPECT_EQ(window_->Rows().BrowseMode(), c.to);
    commands_->Update();
    EXPECT_EQ(commands_->UsualModeState().Checked, c.to == bmUsual);
    EXPECT_EQ(window_->Rows().Rows().size(), 3u);
  }
}

TEST_F(Commands, DeleteNeedsTheStatusEditable) {
  ScopeExit reset([] { PropertyEditableHook.Reset(); });
  TObject* locked = collection_->FindItem(2);
  PropertyEditableHook.Set(
      [locked](TObject* object, const std::string& name) { return !(object == locked && name == "Status"); });
  const auto item = [this](int32_t ident) { return collection_->Find(ident); };
  struct Case {
    const char* what;
    std::vector<int32_t> idents;
    bool editAllowed;
    bool enabled;
  } cases[] = {
      {"an item whose Status is editable", {1}, true, true},
      {"the item whose Status is not", {2}, true, false},
      {"both", {1, 2}, true, false},
      {"no edit rights", {1}, false, false},
  };
  for (const Case& c : cases) {
    window_->SetEditAllowed(c.editAllowed);
    ASSERT_TRUE(window_->SelectRows({0, 1, 2}, false)) << c.what;
    std::vector<int> rows;
    for (int32_t ident : c.idents) rows.push_back(window_->Rows().RowOf(item(ident)));
    ASSERT_TRUE(window_->SelectRows(rows, true)) << c.what;
    ASSERT_EQ(window_->Rows().Selected().size(), c.idents.size()) << c.what;
    commands_->Update();
    EXPECT_TRUE(commands_->DeleteState().Visible) << c.what;
    EXPECT_EQ(commands_->DeleteState().Enabled, c.enabled) << c.what;
  }
  EXPECT_FALSE(window_->InspEditProperty("Status", locked));
  EXPECT_TRUE(window_->InspEditProperty("CheckMark", locked)) << "no edit rights still allow CheckMark";
}

// The shipped window: its actions follow the list's selection, the focus
// moving between the list and the inspector and the clipboard's changes,
// and stay put (nothing worked out) while none of them happens.
class ViewCommands : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {1, 2, 3}) collection_->CreateItem(ident);
    window_ = std::make_unique<TfmCurrencies>(collection_.get());
    window_->AfterConstruction();
    window_->FormShow();
  }
  void TearDown() override {
    window_.reset();
    collection_.reset();
  }
  std::unique_ptr<TReferentCollection> collection_;
  std::unique_ptr<TfmCurrencies> window_;
};

// The browse-mode buttons show the window's mode and switch it.
TEST_F(ViewCommands, BrowseModeButtonsShowAndSwitchTheMode) {
  window_->SetBrowseMode(bmOverview);
  TfmRefEditView view(*window_);
  view.UpdateCommands();
  QAction* usual = view.CommandAction("aUsualMode");
  QAction* groups = view.CommandAction("aGroupMode");
  QAction* scan = view.CommandAction("aScanMode");
  ASSERT_TRUE(usual && groups && scan);
  EXPECT_TRUE(usual->isVisible() && usual->isEnabled());
  EXPECT_FALSE(usual->isChecked());
  EXPECT_FALSE(groups->isVisible()) << "no tree";
  EXPECT_FALSE(scan->isVisible()) << "no tree";
  usual->trigger();
  EXPECT_EQ(window_->Rows().BrowseMode(), bmUsual);
  EXPECT_TRUE(usual->isChecked());
}

TEST_F(ViewCommands, ActionsFollowSelectionFocusAndClipboard) {
  TfmRefEditView view(*window_);
  view.resize(600, 320);
  view.show();
  view.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(view.Commands().AddActions().size(), 2u);
  QAction* add = view.CommandAction(QString::fromStdString(view.Commands().AddActions()[0]->Name));
  QAction* remove = view.CommandAction("aDelete");
  QAction* recycle = view.CommandAction("aRecycleBin");
  QAction* recover = view.CommandAction("aRecover");
  ASSERT_TRUE(add && remove && recycle && recover);
  // Shown as the view opened: nothing selected, the list's commands.
  EXPECT_TRUE(add->isVisible() && add->isEnabled());
  EXPECT_TRUE(add->text().startsWith("New ")) << add->text().toStdString();
  EXPECT_TRUE(remove->isVisible());
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_TRUE(recycle->isVisible());
  EXPECT_FALSE(recover->isVisible());
  EXPECT_FALSE(view.UpdateCommands()) << "nothing changed since";

  // A row selected in the list.
  view.List()->item(0)->setSelected(true);
  ASSERT_EQ(window_->Rows().Selected().size(), 1u);
  EXPECT_TRUE(view.UpdateCommands());
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_TRUE(add->text().startsWith("New (as copy) ")) << add->text().toStdString();
  EXPECT_FALSE(view.UpdateCommands());

  // The focus moves to the inspector and back to the list.
  auto* inspector = view.findChild<tvqObjectInspector*>();
  ASSERT_NE(inspector, nullptr);
  // Each change is worked out, by the commands' timer when it ticked
  // while the events were processed, else by the call here.
  const auto workedOut = [&view](int before) {
    view.UpdateCommands();
    return view.Commands().Updates() > before;
  };
  int updates = view.Commands().Updates();
  inspector->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), inspector) << "the window took no focus";
  EXPECT_EQ(view.Commands().FocusedArea(), TvqArea::Inspector);
  EXPECT_TRUE(workedOut(updates));
  EXPECT_FALSE(remove->isVisible());
  EXPECT_FALSE(add->isVisible());
  updates = view.Commands().Updates();
  view.List()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(view.Commands().FocusedArea(), TvqArea::Items);
  EXPECT_TRUE(workedOut(updates));
  EXPECT_TRUE(remove->isVisible() && remove->isEnabled());

  // The clipboard's change marks the states stale.
  updates = view.Commands().Updates();
  QGuiApplication::clipboard()->setText("copied");
  QApplication::processEvents();
  EXPECT_TRUE(workedOut(updates));

  // The recycle-bin action switches the window; Recover shows there.
  recycle->trigger();
  EXPECT_TRUE(window_->RecycleBin());
  EXPECT_TRUE(view.UpdateCommands());
  EXPECT_TRUE(recycle->isChecked());
  EXPECT_TRUE(recover->isVisible());
  EXPECT_FALSE(add->isEnabled());
}

}  // namespace
}  // namespace vq::test

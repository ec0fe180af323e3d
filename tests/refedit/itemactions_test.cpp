// The item-actions submenu of an editor window (collected, sorted by class
// depth, named and tagged, enabled by the classes of the selection) and the
// window's other commands: History, the default property, export states and
// the context help, over an in-memory collection.
#include <gtest/gtest.h>

#include "domain/menu/modifiers.h"
#include "domain/money/currencies.h"
#include "kernel/programcontext.h"
#include "refedit/commands/itemactions.h"
#include "refedit/tools/history.h"
#include "refedit/tools/referlinks.h"
#include "refedit/tools/referlinksform.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class TfmActionProbe : public TfmRefEdit {
 public:
  explicit TfmActionProbe(TReferentCollection* collection, bool asClassifier = false)
      : TfmRefEdit(ProgramDialogs()), collection_(collection), asClassifier_(asClassifier) {}
  std::string FormClassName() const override { return "TfmActionProbe"; }
  void InitForm() override {
    if (asClassifier_)
      SetClassifier(collection_);
    else
      SetCollections({collection_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* collection_;
  bool asClassifier_;
};

// An action bound to item classes or to a form, with a class name of its own.
class TNamedAction : public TRefEditActionCommon {
 public:
  TNamedAction(std::string name, uint8_t flags, std::vector<TClass> classes, std::string form = "")
      : name_(std::move(name)), flags_(flags), classes_(std::move(classes)), form_(std::move(form)) {}
  uint8_t Flags() const override { return flags_; }
  std::vector<TClass> GetItemClasses() const override { return classes_; }
  bool SupportsForm(std::string_view formClassName) const override { return !form_.empty() && form_ == formClassName; }
  std::string_view ActionClassName() const override { return name_; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = "Do " + name_;
    lastItems = info.Items.size();
  }
  void Execute(TRefEditActionInfo& info) override { ++executes; }
  size_t lastItems = 0;
  int executes = 0;

 private:
  std::string name_;
  uint8_t flags_;
  std::vector<TClass> classes_;
  std::string form_;
};

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    ClearRefEditActions();
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    collection_->SetRefNo(37);
    for (int32_t ident : {1, 2, 3}) {
      TObject* item = collection_->CreateItem(ident);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), "currency " + std::to_string(ident));
    }
    window_ = std::make_unique<TfmActionProbe>(collection_.get());
    window_->AfterConstruction();
    window_->FormShow();
  }
  ~WindowCommands() override {
    window_.reset();
    ClearRefEditActions();
    DefaultPropertyHook.Reset();
    ReferringPropsHook.Reset();
  }
  // Current while the window is made: its dialogs are the window's.
  test::TScriptedContext context_;
  std::unique_ptr<TReferentCollection> collection_;
  std::unique_ptr<TfmActionProbe> window_;
};

// An action that asks a question through the dialogs of its call.
class TAskingAction : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return afItems; }
  std::vector<TClass> GetItemClasses() const override { return {TReferentItem::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TAskingAction"; }
  void Execute(TRefEditActionInfo& info) override { answers.push_back(info.UserDialogs().AskYesNo("Go on?")); }
  std::vector<bool> answers;
};

// An action that goes while registered leaves the list: clearing the list later
// must not write into it, and the actions after it keep answering at their place.
TEST(RefEditActionList, AnActionThatGoesLeavesTheListAndTheOthersMoveUp) {
  ClearRefEditActions();
  TNamedAction first("TFirst", TRefEditActionCommon::afItems, {});
  TNamedAction last("TLast", TRefEditActionCommon::afItems, {});
  first.Register();
  {
    TNamedAction gone("TGone", TRefEditActionCommon::afItems, {});
    gone.Register();
    last.Register();
    ASSERT_EQ(last.Index(), 2);
  }
  EXPECT_EQ(GetRefEditActions(), (std::vector<TRefEditActionCommon*>{&first, &last}));
  EXPECT_EQ(first.Index(), 0);
  EXPECT_EQ(last.Index(), 1);
  EXPECT_EQ(RefEditActionAt(1), &last);
  EXPECT_EQ(RefEditActionAt(2), nullptr);
  ClearRefEditActions();
  EXPECT_EQ(last.Index(), -1);
}

TEST_F(WindowCommands, ActionsAreSortedByClassDepthNamedAndTagged) {
  TNamedAction deep("TDeep", TRefEditActionCommon::afItems, {TCurrency::StaticClass()});
  TNamedAction base("TBase", TRefEditActionCommon::afItems | 0x04, {TReferentItem::StaticClass()});
  TNamedAction form("TFormBound", TRefEditActionCommon::afEither, {}, "TfmActionProbe");
  TNamedAction other("TOther", TRefEditActionCommon::afItems, {TCurrencyFaceValue::StaticClass()});
  TNamedAction menu("TMenu", TRefEditActionCommon::afItems | TRefEditActionCommon::afSubMenu,
                    {TReferentItem::StaticClass()});
  TNamedAction subA("TSubA", TRefEditActionCommon::afItems, {}), subB("TSubB", TRefEditActionCommon::afItems, {});
  menu.AddSubAction(&subA);
  menu.AddSubAction(&subB);
  for (TRefEditActionCommon* a : std::initializer_list<TRefEditActionCommon*>{&deep, &base, &form, &other, &menu})
    a->Register();

  TRefEditItemActions actions(*window_);
  actions.Build();
  actions.Build();  // once per window
  struct Expected {
    const char* name;
    const char* caption;
    const char* parent;
    int flags;
    int32_t tag;
  } expected[] = {
      // The form's action first (a class outside TReferentItem counts -1),
      // then TReferentItem's in list order, then the subclass's.
      {"aTFormBoundat00000002", "cTFormBound", "", 0x04 | 0x08, 2},
      {"aTBaseat00000001", "cTBase", "", 0x02 | 0x04 | 0x08, 1},
      {"aTMenuat00000004", "cTMenu", "", 0x02 | 0x10, 4},
      {"aTSubA0", "cTSubA0", "biaTMenuat00000004", 0x02, 4 + (1 << 16)},
      {"aTSubB1", "cTSubB1", "biaTMenuat00000004", 0x02, 4 + (2 << 16)},
      {"aTDeepat00000000", "cTDeep", "", 0x02 | 0x08, 0},
  };
  ASSERT_EQ(actions.Commands().size(), std::size(expected)) << "an action for no class of the window is left out";
  for (size_t i = 0; i < std::size(expected); ++i) {
    const TItemActionCommand& c = actions.Commands()[i];
    EXPECT_EQ(c.Name, expected[i].name) << i;
    EXPECT_EQ(c.State.Caption, expected[i].caption) << i;
    EXPECT_EQ(c.Parent, expected[i].parent) << i;
    EXPECT_EQ(c.Flags, expected[i].flags) << i;
    EXPECT_EQ(c.Tag, expected[i].tag) << i;
  }
  EXPECT_EQ(TRefEditItemActions::ClassDepth(TReferentItem::StaticClass()), 0);
  EXPECT_GT(TRefEditItemActions::ClassDepth(TCurrency::StaticClass()), 0);
  EXPECT_EQ(TRefEditItemActions::ClassDepth(TObject::StaticClass()), -1);
}

TEST_F(WindowCommands, AnActionIsShownOnlyWhenItSupportsEverySelectedClass) {
  TNamedAction currencies("TCurrencies", TRefEditActionCommon::afItems, {TCurrency::StaticClass()});
  TNamedAction faces("TFaces", TRefEditActionCommon::afItems, {TCurrencyFaceValue::StaticClass()});
  TNamedAction form("TFormBound", TRefEditActionCommon::afItems, {}, "TfmActionProbe");
  TNamedAction groupsOnly("TGroupsOnly", TRefEditActionCommon::afGroups, {TCurrency::StaticClass()});
  for (TRefEditActionCommon* a : std::initializer_list<TRefEditActionCommon*>{&currencies, &faces, &form, &groupsOnly})
    a->Register();
  TRefEditItemActions actions(*window_);
  actions.Build();
  ASSERT_TRUE(window_->SelectRows({0, 1}, true));

  const auto shown = [&](TNamedAction& a) {
    for (const TItemActionCommand& c : actions.Commands())
      if (c.Action == &a) {
        TItemActionCommand copy = c;
        actions.Update(copy, TvqArea::Items);
        return std::make_pair(copy.State.Visible, copy.State.Caption);
      }
    return std::make_pair(false, std::string("not built"));
  };
  EXPECT_EQ(shown(currencies), std::make_pair(true, std::string("Do TCurrencies")));
  EXPECT_EQ(currencies.lastItems, 2u);
  EXPECT_EQ(shown(form), std::make_pair(true, std::string("Do TFormBound"))) << "bound to the form";
  EXPECT_FALSE(shown(groupsOnly).first) << "an action for groups in the item view";
  EXPECT_EQ(shown(faces).second, "not built") << "no class of the window";

  EXPECT_EQ(actions.SubmenuState(TvqArea::Items).Caption, "Actions (2 items selected)");
  EXPECT_EQ(actions.SubmenuState(TvqArea::Groups).Caption, "Actions (0 items selected)");

  TItemActionCommand* command = actions.Find("aTCurrenciesat00000000");
  ASSERT_NE(command, nullptr);
  actions.Execute(*command, TvqArea::Items);
  EXPECT_EQ(currencies.executes, 1);
  EXPECT_EQ(actions.FillInfo(command->Tag, TvqArea::Items).Area, 2);
}

TEST_F(WindowCommands, TheGateLetsUndoAndPasteThroughAndHistoryNeedsItsHook) {
  // Nothing pending: every command runs.
  for (const char* name : {"aUndo", "aPaste", "aEditPaste", "aDelete", "aActivate"})
    EXPECT_TRUE(RefEditCommandGate(*window_, name)) << name;

  TReferentItem* saved = window_->Rows().Rows()[0].first;
  auto* fresh = static_cast<TReferentItem*>(collection_->CreateItem(9));
  fresh->SetFlag(TReferentItem::rfNew, true);
  window_->CommandSet().SetHistoryOpener(nullptr);
  EXPECT_FALSE(HistoryState(*window_, {saved}).Visible) << "hidden without the hook";
  std::vector<TObject*> opened;
  window_->CommandSet().SetHistoryOpener([&](TUserDialogs&, TObject* object) { opened.push_back(object); });
  EXPECT_TRUE(HistoryState(*window_, {saved}).Visible);
  EXPECT_TRUE(HistoryState(*window_, {saved}).Enabled);
  EXPECT_FALSE(HistoryState(*window_, {saved, window_->Rows().Rows()[1].first}).Enabled) << "two objects";
  EXPECT_FALSE(HistoryState(*window_, {}).Enabled);
  EXPECT_FALSE(HistoryState(*window_, {fresh}).Enabled) << "never saved";
  EXPECT_TRUE(RunHistory(*window_, {saved}));
  EXPECT_EQ(opened, std::vector<TObject*>{saved});
}

// History shows in the windows of a program that keeps item history (the
// manager) and stays hidden in the others (the bitmap editor's picture chooser).
TEST_F(WindowCommands, HistoryShowsOnlyInWindowsOfAProgramThatKeepsItemHistory) {
  TReferentItem* saved = window_->Rows().Rows()[0].first;
  for (const bool offered : {false, true}) {
    InstallItemHistory(offered);
    TfmActionProbe window(collection_.get());
    window.AfterConstruction();
    window.FormShow();
    EXPECT_EQ(HistoryState(window, {saved}).Visible, offered);
    EXPECT_EQ(static_cast<bool>(window.CommandSet().HistoryOpener()), offered);
  }
  InstallItemHistory(false);
}

TEST_F(WindowCommands, DefaultPropertyExportAndHelp) {
  TScriptedDialogs& dialogs = context_.Dialogs;
  TDefaultPropertyCommand def;
  EXPECT_FALSE(def.Update(*window_).Visible) << "nothing selected";
  ASSERT_TRUE(window_->SelectRows({0}, true));
  EXPECT_FALSE(def.Update(*window_).Visible) << "the class names no default property";
  int asked = 0;
  DefaultPropertyHook.Set([&](TObject*) { return ++asked, std::string("Name"); });
  ASSERT_TRUE(window_->SelectRows({0}, false));
  def.Update(*window_);
  ASSERT_TRUE(window_->SelectRows({1}, true));
  TCommandState state = def.Update(*window_);
  EXPECT_TRUE(state.Visible);
  EXPECT_TRUE(state.Enabled);
  EXPECT_EQ(state.Caption.rfind("Edit property ", 0), 0u) << state.Caption;
  ASSERT_TRUE(window_->SelectRows({1}, false));
  ASSERT_TRUE(window_->SelectRows({2}, true));
  def.Update(*window_);
  EXPECT_EQ(asked, 1) << "asked again only for another class";
  EXPECT_TRUE(def.Execute(*window_));
  EXPECT_EQ(window_->Inspector().GetFocusedPropName(), "Name");
  window_->SetReadOnly(true);
  EXPECT_FALSE(def.Update(*window_).Enabled);
  window_->SetReadOnly(false);
  ASSERT_TRUE(window_->SelectRows({0, 2}, true));
  EXPECT_FALSE(def.Update(*window_).Visible) << "two items";

  struct Case {
    const char* caption;
    bool grid;
    int objects;
    bool visible, enabled;
  } exports[] = {
      {"&Export", false, 3, false, false},        {"Export to &Excel", false, 3, false, false},
      {"Export to &Excel", true, 0, true, false}, {"Export to &XML", true, 2, true, true},
      {"&Export", true, 0, true, true},
  };
  for (const Case& c : exports) {
    const TCommandState s = ExportState(c.caption, c.grid, c.objects);
    EXPECT_EQ(s.Visible, c.visible) << c.caption << c.grid << c.objects;
    EXPECT_EQ(s.Enabled, c.enabled) << c.caption << c.grid << c.objects;
  }

  std::vector<std::pair<std::string, int32_t>> shown;
  dialogs.OnModal(&DefaultShowHelp,
                  [&](const std::string& file, int32_t context) { shown.emplace_back(file, context); });
  EXPECT_TRUE(ShowRefEditHelp(*window_, TvqArea::Items, 1));
  EXPECT_FALSE(ShowRefEditHelp(*window_, TvqArea::Items, 2));
  TfmActionProbe over(collection_.get(), true);
  over.AfterConstruction();
  over.FormShow();
  EXPECT_TRUE(ShowRefEditHelp(over, TvqArea::Groups, 13)) << "the tree: the classifier's number";
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, int32_t>>{{"vq7.chm", 370}, {"vq7.chm", 370}}));
  EXPECT_TRUE(dialogs.Messages().empty()) << "the topic is named only in a debugging run";
  // Started with "debug", the program names the topic before it shows it.
  ProgramArgumentsHook.Set([] { return std::vector<std::string>{"/debug"}; });
  EXPECT_TRUE(ShowRefEditHelp(over, TvqArea::Groups, 1));
  ProgramArgumentsHook.Reset();
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages().front().Caption, "Calling help");
  EXPECT_EQ(dialogs.Messages().front().Text, "370");
  EXPECT_EQ(shown.size(), 3u);
}

// "Referring Items": offered for every item, enabled for one item of a
// collection something can refer to.
TEST_F(WindowCommands, ReferringItemsIsEnabledForAnItemSomethingCanReferTo) {
  TScriptedDialogs& dialogs = context_.Dialogs;
  collection_->SetRefNo(250);  // no trade object, no link records
  TModiGroup group(5);
  struct Case {
    const char* what;
    std::vector<TReferentItem*> selection;
    bool linked;
    bool enabled;
  } cases[] = {
      {"an item of a collection nothing points into", {window_->Rows().Rows()[0].first}, false, false},
      {"the same once a link record points into it", {window_->Rows().Rows()[0].first}, true, true},
      {"two items", {window_->Rows().Rows()[0].first, window_->Rows().Rows()[1].first}, true, false},
      {"nothing", {}, true, false},
      {"a modifier group, whatever the links", {&group}, false, true},
  };
  for (const Case& c : cases) {
    ReferringPropsHook.Set([&](int32_t refNo, TRefLinkInfos& infos, bool) {
      if (c.linked && refNo == 250) infos.push_back({7, "Currency"});
      return static_cast<int>(infos.size());
    });
    EXPECT_EQ(CanHaveReferLinks(c.selection), c.enabled) << c.what;
  }

  EnsureApplication();
  ReferringPropsHook.Set([](int32_t refNo, TRefLinkInfos& infos, bool) {
    if (refNo == 250) infos.push_back({7, "Currency"});
    return static_cast<int>(infos.size());
  });
  RegisterReferringItemsAction();
  RegisterReferringItemsAction();
  ASSERT_EQ(GetRefEditActions().size(), 1u) << "registered once";
  TRefEditItemActions actions(*window_);
  actions.Build();
  TItemActionCommand* command = actions.Find("aTReferringItemsat00000000");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Flags, 11);
  std::vector<TReferentItem*> opened;
  dialogs.OnModal(&DefaultOpenReferLinks, [&](TUserDialogs&, TReferentItem* target) { opened.push_back(target); });
  ASSERT_TRUE(window_->SelectRows({0}, true));
  actions.Update(*command, TvqArea::Items);
  EXPECT_EQ(command->State.Caption, "Referring Items");
  EXPECT_TRUE(command->State.Visible);
  EXPECT_TRUE(command->State.Enabled);
  actions.Execute(*command, TvqArea::Items);
  EXPECT_EQ(opened, std::vector<TReferentItem*>{window_->Rows().Rows()[0].first});
  ReferringPropsHook.Reset();
  actions.Update(*command, TvqArea::Items);
  EXPECT_TRUE(command->State.Visible) << "always shown";
  EXPECT_FALSE(command->State.Enabled);
}

// An item action asks the user through the dialogs its window hands in
// with each call, not through the program's current ones: the window's
// scripted answers steer it; a call without dialogs finds nobody to ask.
TEST_F(WindowCommands, AnItemActionAsksThroughTheDialogsOfItsWindow) {
  EnsureApplication();
  TAskingAction asking;
  asking.Register();
  TRefEditItemActions actions(*window_);
  actions.Build();
  TItemActionCommand* command = actions.Find("aTAskingActionat00000000");
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(window_->SelectRows({0}, true));
  // A context made after the window is the program's now, not the window's.
  test::TScriptedContext program;
  program.Dialogs.OnQuestion = [](const std::string&) { return true; };
  context_.Dialogs.AnswerYesNo(true);
  context_.Dialogs.AnswerYesNo(false);
  actions.Execute(*command, TvqArea::Items);
  actions.Execute(*command, TvqArea::Items);
  EXPECT_EQ(asking.answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(context_.Dialogs.Questions(), (std::vector<std::string>{"Go on?", "Go on?"}));
  EXPECT_TRUE(program.Dialogs.Questions().empty()) << "the program's dialogs were asked";

  // Run by hand: the dialogs of the info answer; without them nobody does,
  // though the program's dialogs would say yes.
  TScriptedDialogs handed;
  handed.AnswerYesNo(true);
  TRefEditActionInfo info;
  info.Items = {window_->Rows().Rows()[0].first};
  info.Dialogs = &handed;
  asking.RunExecute(info);
  info.Dialogs = nullptr;
  asking.RunExecute(info);
  EXPECT_EQ(asking.answers, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(handed.Questions().size(), 1u);
  EXPECT_TRUE(program.Dialogs.Questions().empty());
}

}  // namespace
}  // namespace vq::test

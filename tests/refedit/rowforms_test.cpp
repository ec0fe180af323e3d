// The rules of their own that editor forms of the collections and usage
// forms add to the generic window: link tabs, moves, help topics, add
// command captions, tab states and option bits of the forms, and the pivots
// and trees of the usage forms; over the demo chain (vq7refserv --init-demo
// serves it on loopback, this process logs in and loads as the manager does)
// and, for the rules alone, over small collections of their own.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "demoeditors.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/restchildrules.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/menu/modifiers.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/devices.h"
#include "kernel/taskkernel.h"
#include "refedit/commands/itemactions.h"
#include "refedit/forms/notesforms.h"
#include "refedit/forms/refforms.h"
#include "refedit/usage/filtersform.h"
#include "refedit/usage/filtersview.h"
#include "refedit/usage/usagekinds.h"
#include "refedit/window/editoptions.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/format.h"
#include "ui/debugconsole.h"

namespace vq::test {
namespace {

class RowFormsChain : public DemoEditors {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoEditors::SetUp());
    RegisterRefForms();
  }
  void TearDown() override {
    window_.reset();
    ClearEditorForms();
    DemoEditors::TearDown();
  }

  // The first tab whose item class is cls or inherits from it; null when none.
  static const TvqTab* TabOfClass(TfmRefEdit& w, TClass cls) {
    for (const TvqTab& tab : w.TabSet().List())
      if (TClass own = TvqTab::GetItemClass(&tab); own != nullptr && !tab.Properties && own->InheritsFrom(cls))
        return &tab;
    return nullptr;
  }
  // The caption an add command of that tab shows once updated; empty without one.
  static std::string AddCaptionOn(TfmRefEdit& w, const TvqTab* tab) {
    for (const auto& action : w.CommandSet().AddActions()) {
      if (w.TabSet().TabOf(*action) != tab) continue;
      bool visible = false, enabled = false;
      w.Policies().Make->UpdateAddAction(*action, visible, enabled);
      return action->Caption;
    }
    return {};
  }
  TfmFilters& OpenUsage(const char* form) {
    TRefEditFormClass cls = FindUsageFormClass(form);
    EXPECT_NE(cls, nullptr) << form;
    window_.reset(cls->Create(ProgramDialogs()));
    window_->AfterConstruction();
    window_->FormShow();
    return dynamic_cast<TfmFilters&>(*window_);
  }
  static TReferentItem* Item(int32_t refNo, int32_t ident) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    return c != nullptr ? c->Find(ident) : nullptr;
  }
};

TEST_F(RowFormsChain, SchemeDetailsAndEmployeeGroupsLinkToTheirTargets) {
  const struct {
    const char* form;
    TClass tabClass;
    const char* linkProp;
    int32_t source;
    TClass sourceClass;
    bool targetsShown;
  } cases[] = {
      {"TfmModiSchemes", TModiSchemeDetail::StaticClass(), "ModiGroup", kModiGroupsRefNo,
       TModiGroupUsual::StaticClass(), false},
      {"TfmModifierSchemesCombo", TModiSchemeDetail::StaticClass(), "ModiGroup", kModiGroupsRefNo,
       TModiGroupCombo::StaticClass(), false},
      {"TfmEmployeeGroups", TEmployeeGroupDetail::StaticClass(), "Employee", kEmployeesRefNo, nullptr, true},
  };
  for (const auto& c : cases) {
    TfmRefEdit& w = Open(c.form);
    const TvqTab* tab = TabOfClass(w, c.tabClass);
    ASSERT_NE(tab, nullptr) << c.form;
    EXPECT_EQ(tab->LinkPropName(), c.linkProp) << c.form;
    EXPECT_EQ(tab->ShowLinkTargets, c.targetsShown) << c.form;
    ASSERT_EQ(tab->RefInfos().size(), 1u) << c.form;
    ASSERT_NE(tab->RefInfos().front().Collection, nullptr) << c.form;
    EXPECT_EQ(tab->RefInfos().front().Collection->GetRefID(), c.source) << c.form;
    if (c.sourceClass != nullptr) EXPECT_EQ(tab->RefInfos().front().ItemClass, c.sourceClass) << c.form;
  }
  // The employees' memberships are the tab's rows, not inspector rows.
  EXPECT_FALSE(window_->Policies().Inspect->ShowProperty("EMPLOYEEGROUPS^1"));
  EXPECT_TRUE(window_->Policies().Inspect->ShowProperty("Name"));
}

TEST_F(RowFormsChain, ScriptsAreCopiedWithinTheirGroupOnly) {
  TfmRefEdit& w = Open("TfmScripts");
  TReferentItem* script = Item(kScriptsRefNo, kDemoFormScript);
  ASSERT_NE(script, nullptr);
  TReferentItem* type = Item(kScriptTypesRefNo, static_cast<TVQ7PasScript*>(script)->GetMainParentIdent());
  TReferentItem* other = nullptr;
  for (int32_t i = 0; TReferentCollection* types = CollectionByRefNo(kScriptTypesRefNo); ++i) {
    if (i >= types->GetCount()) break;
    if (types->Item(i) != type && types->Item(i)->GetIdent() != 0) other = types->Item(i);
  }
  ASSERT_NE(type, nullptr);
  ASSERT_NE(other, nullptr);
  IRefEditMakePolicy& rules = *w.Policies().Make;
  EXPECT_FALSE(rules.AllowMoveItem(script, type, 0, other)) << "moved";
  EXPECT_FALSE(rules.AllowMoveItem(script, type, 0, type)) << "moved in place";
  EXPECT_TRUE(rules.AllowMoveItem(script, type, 1, type)) << "copied in its group";
  EXPECT_FALSE(rules.AllowMoveItem(script, type, 1, other)) << "copied elsewhere";
}

TEST_F(RowFormsChain, HelpTopicsCaptionsTabsAndOptionsOfTheForms) {
  // The tariffs' windows have topics of their own, whatever is focused.
  const struct {
    const char* form;
    int topic;
  } topics[] = {{"TfmTariffs", kTariffsHelp}, {"TfmTarificationTypes", kTarificationTypesHelp}};
  for (const auto& t : topics) {
    TfmRefEdit& w = Open(t.form);
    EXPECT_EQ(RefEditHelpContext(w, TvqArea::Items), t.topic) << t.form;
    EXPECT_EQ(RefEditHelpContext(w, TvqArea::Groups), t.topic) << t.form;
  }

  // The interfaces' command makes an interface and says so.
  {
    TfmRefEdit& w = Open("TfmInterfaces");
    const TvqTab* devices = TabOfClass(w, TVQ7Device::StaticClass());
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(AddCaptionOn(w, devices), "New Interface");
  }

  // Rated devices and quantity warnings are made under names of their own.
  {
    TfmRefEdit& w = Open("TfmHallPlansTables");
    EXPECT_EQ(AddCaptionOn(w, &w.TabSet().List()[size_t(TabOf(w, kTablesRefNo, kRatedDevicesTab))]),
              "New Rated Device");
    EXPECT_NE(AddCaptionOn(w, &w.TabSet().List()[size_t(TabOf(w, kTablesRefNo, 0))]), "New Rated Device");
  }
  {
    TfmRefEdit& w = Open("TfmServiceCheckes");
    const int warnings = TabOf(w, kServiceChecksRefNo, kWarningsTab);
    ASSERT_GE(warnings, 0);
    EXPECT_EQ(AddCaptionOn(w, &w.TabSet().List()[size_t(warnings)]), "New Warning");
    // Its tool-bar command shows only where it can make one: under a service scheme.
    TvqAddAction* command = nullptr;
    for (const auto& action : w.CommandSet().AddActions())
      if (action->TabIndex == warnings && action->InToolbar) command = action.get();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(w.SelectGroups({}));
    bool visible = true, enabled = true;
    w.Policies().Make->UpdateAddAction(*command, visible, enabled);
    EXPECT_FALSE(visible);
    EXPECT_EQ(visible, enabled);
  }

  // The event log's table fits its columns to the window, as the stop list's does.
  EXPECT_NE(Open("TfmEventLog").Policies().Inspect->GetEditorOptions() & eoFitGridColumns, 0);
  {
    TfmRefEdit& w = Open("TfmLookUpItemsBlockLists");
    ASSERT_TRUE(w.ApplyViewMode(vmTable));
    TfmRefEditView view(w);
    view.resize(700, 400);
    view.show();
    QApplication::processEvents();
    auto* grid = view.findChild<QTableView*>("ogGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->horizontalHeader()->count(), 0);
    for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
      EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(i), QHeaderView::Stretch) << i;
  }
}

TEST_F(RowFormsChain, TheParametersUsageOffersParametersWithExceptionsAndTheirConditionsOnly) {
  TfmFilters& form = OpenUsage("TfmFilterParameters");
  std::vector<int32_t> parameters;
  for (const TfmFilters::TPivotNode& node : form.PivotNodes())
    if (ObjectAs<TParameter>(static_cast<TObject*>(node.Item)) != nullptr) parameters.push_back(node.Item->GetIdent());
  std::sort(parameters.begin(), parameters.end());
  // The Boolean and the integer parameters take exceptions, the others none.
  EXPECT_EQ(parameters, (std::vector<int32_t>{kDemoBoolParameter, kDemoBoolParameter + 1}));
  TReferentItem* pivot = Item(kParametersRefNo, kDemoBoolParameter);
  ASSERT_NE(pivot, nullptr);
  ASSERT_TRUE(form.SelectPivot(pivot));
  // Its exception is the tree's object; the conditions lose what it cannot tell apart.
  ASSERT_FALSE(form.Tree()->TopNodes().empty());
  EXPECT_EQ(form.Tree()->TopNodes().front()->Item->GetCollection()->GetRefID(), kParameterExceptionsRefNo);
  std::vector<std::string> hidden;
  form.FillHiddenProps(0, {TFilter::StaticClass()}, hidden);
  for (const std::string& name : ParameterUsageHiddenConditions(pivot))
    EXPECT_EQ(std::count(hidden.begin(), hidden.end(), name), 1) << name;
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), "Filter_Restaurant"), 0);

  // The tree's popup menu starts with the two add commands, on their keys;
  // a double click on an object adds a plain condition for it under the pivot.
  TfmFiltersWindow window(form);
  auto* menu = window.View()->findChild<QMenu*>("bpmTree");
  ASSERT_NE(menu, nullptr);
  ASSERT_GE(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->objectName(), "aAddFilter");
  EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));
  EXPECT_EQ(menu->actions()[1]->objectName(), "aAddDefaultFilter");
  EXPECT_EQ(menu->actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  TReferentItem* exception = form.Tree()->TopNodes().front()->Item;
  ASSERT_TRUE(form.SelectGroups({exception}));
  ASSERT_TRUE(form.TreeDoubleClick());
  ASSERT_EQ(form.Rows().Selected().size(), 1u);
  auto* condition = ObjectAs<TFilter>(static_cast<TObject*>(form.Rows().Selected().front()));
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->FMObject, exception->GetIdent());
  EXPECT_EQ(condition->FParentObject, kDemoBoolParameter);
  EXPECT_TRUE(form.Session().Undo());
}

TEST_F(RowFormsChain, TheSelectorsUsageListsTheGroupsOfTheChosenTypeAndTheNotesUsageOneForm) {
  {
    TfmFilters& form = OpenUsage("TfmFilterSelectors");
    TReferentCollection* groups = CollectionByRefNo(kSelectorGroupsRefNo);
    ASSERT_NE(groups, nullptr);
    TSelectorGroup* group = nullptr;
    for (int32_t i = 0; i < groups->GetCount() && group == nullptr; ++i)
      if (auto* g = ObjectAs<TSelectorGroup>(static_cast<TObject*>(groups->Item(i))); g && g->GetSelectorType() != 0)
        group = g;
    ASSERT_NE(group, nullptr);
    // Locating a group picks its selector type as pivot; the tree holds that type's groups only.
    ASSERT_TRUE(form.LocateItem(group));
    ASSERT_NE(form.CurrentPivot(), nullptr);
    EXPECT_EQ(form.CurrentPivot()->GetIdent(), group->GetSelectorType());
    EXPECT_NE(form.Tree()->FindTreeNode(group), nullptr);
    for (const auto& node : form.Tree()->TopNodes()) {
      auto* listed = ObjectAs<TSelectorGroup>(static_cast<TObject*>(node->Item));
      ASSERT_NE(listed, nullptr);
      EXPECT_EQ(listed->GetSelectorType(), group->GetSelectorType());
    }
    // Ctrl+P reaches the pivot from the keyboard: its list opens, and closes again.
    TfmFiltersWindow window(form);
    window.resize(800, 500);
    window.show();
    QApplication::processEvents();
    auto* pivot = window.findChild<QAction*>("aPivotAction");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    pivot->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window.PivotCombo()->view()->isVisible());
    pivot->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(window.PivotCombo()->view()->isVisible());
  }
  TfmFilters& notes = OpenUsage("TfmFilterStickyNotes");
  ASSERT_NE(notes.CurrentPivot(), nullptr);
  EXPECT_EQ(notes.CurrentPivot()->GetIdent(), kNotesFormIdent);
  EXPECT_EQ(notes.CurrentPivot()->GetCollection()->GetRefID(), kFormsRefNo);
  EXPECT_FALSE(notes.PivotBarVisible());
}

// The console a trace reaches: the titles of the blocks opened.
class TRecordingConsole : public IDebugConsole {
 public:
  void logDebug(std::string_view, std::initializer_list<TVarRec>) override {}
  void logDebugInit(std::string_view format, std::initializer_list<TVarRec> args) override {
    Blocks.push_back(Format(format, std::span<const TVarRec>(args.begin(), args.size())));
  }
  void logDebugDone() override {}
  std::vector<std::string> Blocks;
};

TEST_F(RowFormsChain, TheTreeAndListDrawnAgainAreTracedAsTheWholeWindow) {
  TfmRefEdit& w = Open("TfmScripts");
  ASSERT_NE(w.Tree(), nullptr);
  TRecordingConsole console;
  SetDebugConsole(&console);
  w.SetShowRootNode(!w.ShowRootNode());
  SetDebugConsole(nullptr);
  EXPECT_EQ(std::count(console.Blocks.begin(), console.Blocks.end(), "TfmScripts.drawAll"), 1);
}

// Keyboard layouts and award types over small collections of their own.
class RowFormRules : public ::testing::Test {
 protected:
  void SetUp() override { StartBaseReferenceManager(false, "MAN1"); }
  void TearDown() override {
    for (auto& [refNo, name] : oldNames_) {
      RefCollectionTable()[refNo] = nullptr;
      RefCollectionNames()[refNo] = name;
    }
    StopBaseReferenceManager();
  }
  template <class T>
  TReferentCollection* Add(int32_t refNo, const char* name) {
    oldNames_.emplace_back(refNo, RefCollectionNames()[refNo]);
    RefCollectionNames()[refNo] = name;
    auto* c = new TReferentCollection(T::StaticClass(), 16, 16);
    c->SetName(name);
    c->MarkLoaded();
    RefCollectionTable()[refNo] = c;
    return c;
  }
  std::vector<std::pair<int32_t, std::string>> oldNames_;
};

TEST_F(RowFormRules, ALayoutGoesOnlyToATypeOfItsOwnModule) {
  TReferentCollection* types = Add<TKBDType>(kKbdTypesRefNo, "KBDTYPES");
  const struct {
    int32_t ident;
    const char* module;
    int32_t moduleIdent;
  } made[] = {{1, "KBD64.DLL", 3}, {2, "KBD64.DLL", 3}, {3, "kbd64.dll", 3}, {4, "KBD64.DLL", 4}};
  for (const auto& m : made) {
    auto* type = static_cast<TKBDType*>(types->CreateItem(m.ident));
    type->FModuleName = String12(m.module);
    type->FModuleIdent = m.moduleIdent;
  }
  auto* layout = static_cast<TKbdLayout*>(Add<TKbdLayout>(kKbdLayoutsRefNo, "KBDLAYOUTS")->CreateItem(1));
  layout->FKBDType = TLinkToKbdType(1);
  const struct {
    int32_t target;
    bool goes;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}};
  for (const auto& c : cases) EXPECT_EQ(KeyboardLayoutMayGo(layout, types->Find(c.target)), c.goes) << c.target;
  EXPECT_FALSE(KeyboardLayoutMayGo(layout, nullptr));
  EXPECT_TRUE(KeyboardLayoutMayGo(types->Find(1), types->Find(4))) << "a type is no layout";
}

TEST_F(RowFormRules, AnAwardTypeGoesUnderAGroupWhoseNearestKindAdmitsIt) {
  TReferentCollection* infos = Add<TClassInfoItem>(kClassInfosRefNo, "CLASSINFOS");
  auto* anyType = static_cast<TClassInfoItem*>(infos->CreateItem(1));
  anyType->SetNameOfClass(String32("TAwardsPenaltiesType"));
  auto* fixedOnly = static_cast<TClassInfoItem*>(infos->CreateItem(2));
  fixedOnly->SetNameOfClass(String32("TFixedAwardType"));
  TReferentCollection* groups = Add<TAwardPenaltyGroup>(kAwardPenaltyGroupsRefNo, "AWARDSPENALTIESGROUPS");
  auto group = [&](int32_t ident, int32_t parent, int32_t kind) {
    auto* g = static_cast<TAwardPenaltyGroup*>(groups->CreateItem(ident));
    g->FParent = TLinkToAwardPenaltyGroup(parent);
    g->FitemsKind = TLinkToClassInfo(kind);
    return g;
  };
  TReferentItem* fixedGroup = group(1, 0, 2);
  TReferentItem* underFixed = group(2, 1, 0);
  TReferentItem* anyGroup = group(3, 0, 1);
  TReferentItem* plain = group(4, 0, 0);
  const struct {
    TReferentItem* owner;
    TClass cls;
    bool admits;
  } cases[] = {
      {fixedGroup, TFixedAwardType::StaticClass(), true},  {fixedGroup, TManualAwardType::StaticClass(), false},
      {underFixed, TFixedAwardType::StaticClass(), true},  {underFixed, TManualPenaltyType::StaticClass(), false},
      {anyGroup, TManualPenaltyType::StaticClass(), true}, {plain, TFixedAwardType::StaticClass(), false},
      {nullptr, TFixedAwardType::StaticClass(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AwardPenaltyGroupAdmits(c.owner, c.cls), c.admits)
        << (c.owner ? c.owner->GetIdent() : 0) << " " << c.cls->ClassName();
  // Parameter 186 at 2 offers seven type classes, else all eleven; the groups always.
  EXPECT_EQ(SplitClassNames(AwardsPenaltiesGroupsClassFilter(2)).size(), 8u);
  EXPECT_EQ(SplitClassNames(AwardsPenaltiesGroupsClassFilter(-1)).size(), 12u);
  EXPECT_EQ(SplitClassNames(AwardsPenaltiesGroupsClassFilter(-1)).front(), "TAwardPenaltyGroup");
}

}  // namespace
}  // namespace vq::test

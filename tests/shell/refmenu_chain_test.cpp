// The reference-book menu over the demo chain: vq7refserv --init-demo makes
// a data folder, vq7refserv serves it on loopback, this process logs in and
// loads as the manager does, and the menu opens every editor form the
// program has, each over its collection.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "core/localize.h"
#include "core/rpc.h"
#include "domain/access.h"
#include "domain/basetypes.h"
#include "domain/cardreaders.h"
#include "domain/classifications.h"
#include "domain/currencies.h"
#include "domain/employees.h"
#include "domain/filters.h"
#include "domain/itemedit.h"
#include "domain/manuser.h"
#include "domain/menuitems.h"
#include "domain/modifiers.h"
#include "domain/prices.h"
#include "domain/restaurants.h"
#include "domain/servicechecks.h"
#include "domain/stationenums.h"
#include "domain/tradegroups.h"
#include "domain/xmlbasket.h"
#include "inspector/groupsetedit.h"
#include "inspector/linkprop.h"
#include "inspector/objinspector.h"
#include "inspector/propreg.h"
#include "kernel/net_support.h"
#include "refedit/actioncommands.h"
#include "refedit/cashscreenforms.h"
#include "refedit/chooser.h"
#include "refedit/classtree.h"
#include "refedit/clipboard.h"
#include "refedit/dropcontrol.h"
#include "refedit/filtersform.h"
#include "refedit/filtersview.h"
#include "refedit/menuimport.h"
#include "refedit/refeditform.h"
#include "refedit/refeditreg.h"
#include "refedit/refedittypes.h"
#include "refedit/refeditview.h"
#include "refedit/refforms.h"
#include "refedit/sysinfo.h"
#include "refedit/tgobjects.h"
#include "refload/refloader.h"
#include "refs/classif.h"
#include "refs/linktypes.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refs/refremote.h"
#include "refserv/demodata.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "script/pricecalc.h"
#include "script/qt/priceformulamodel.h"
#include "shell/analysislink.h"
#include "shell/currentrest.h"
#include "shell/editoranswers.h"
#include "shell/mainframe.h"
#include "shell/managerhooks.h"
#include "shell/menuregs.h"
#include "shell/refmenu.h"
#include "shell/refmenuview.h"
#include "shell/shellhooks.h"
#include "shell/styleseditor.h"
#include "shell/tradegroupbar.h"
#include "support/demologin.h"
#include "support/loadeditems.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class RefMenuChain : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    ClearEditorForms();
    registration_ = RegisterRefForms();
    InstallLinkChooser();
    frame_ = std::make_unique<TfmMain>();
    menu_ = new TRefMenu(*frame_, {"vq7man"}, "");
    frame_->AfterMenuRights = [this] { menu_->UpdateMenuState(); };
    frame_->resize(1000, 700);
    frame_->show();
    frame_->UpdateMenuState();
  }

  void TearDown() override {
    frame_.reset();
    ClearEditorForms();
    RefMenuConfirmHook = nullptr;
    RefEditFormForClassHook.Reset();
    RefChooseItemHook.Reset();
    chain_.Stop();
  }

  // Opens the menu editor on a dish of the first category and renames it
  // there, which opens the window's pending changes.
  void RenameDishInMenuEditor(int32_t ident, const std::string& newName, TfmRefEdit*& editor) {
    TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int dishTab = -1;
    for (size_t i = 0; i < form.Tabs().size(); ++i)
      if (form.Tabs()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
    ASSERT_GE(dishTab, 0);
    ASSERT_TRUE(form.SelectTab(dishTab));
    ASSERT_TRUE(form.SelectGroups({CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1)}));
    TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(ident);
    ASSERT_TRUE(form.SelectRows({form.RowOf(dish)}, true));
    TvqInspectorRow* name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, newName));
    editor = &form;
  }

  // The first menu entry whose target is that form.
  static const TRefMenuEntry* EntryOf(const std::string& form) {
    for (const TRefMenuEntry& e : RefMenuEntries())
      if (e.Kind == TRefMenuKind::Button && form == e.Target) return &e;
    return nullptr;
  }

  TDemoLogin chain_{"MANA"};
  TRefFormRegistrationResult registration_;
  std::unique_ptr<TfmMain> frame_;
  TRefMenu* menu_ = nullptr;
};

TEST_F(RefMenuChain, EveryFormOpensOverItsCollectionFromItsMenuEntry) {
  int throughMenu = 0;
  std::set<std::string> failed;
  for (const TRefFormRow& row : RefFormRows()) {
    SCOPED_TRACE(row.Name);
    TRefFormWindow* window = nullptr;
    try {
      if (const TRefMenuEntry* entry = EntryOf(row.Name)) {
        QAction* action = nullptr;
        for (QAction* a : frame_->findChildren<QAction*>(entry->Name)) action = a;
        ASSERT_NE(action, nullptr);
        // The demo turns off the parameters and conditions of a few items; a
        // hidden action (never shown, or the debug-only ones) reads disabled.
        static const std::set<std::string> conditional{"bbBonuses",       "bbTariffs",    "bbTarifficationTypes",
                                                       "bbDosingDevices", "bbLocalRests", "bbScheduledReports",
                                                       "bbConsummators"};
        EXPECT_EQ(action->isEnabled(), conditional.count(entry->Name) == 0) << "the administrator holds every right";
        menu_->Trigger(*entry);
        ++throughMenu;
        for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
          if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == row.Name) window = w;
      } else {
        window = menu_->OpenForm(row.Name);
      }
    } catch (const std::exception& e) {
      failed.insert(std::string(row.Name) + ": " + e.what());
      continue;
    }
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    // A classifier shows itself; a collection without tree shows as a tab.
    auto* shown = ObjectAs<TReferentCollection>(form.Classifier());
    ASSERT_NE(shown, nullptr);
    bool found = shown->GetRefID() == row.RefNo;
    for (const TvqTab& tab : form.Tabs()) found = found || (tab.Collection && tab.Collection->GetRefID() == row.RefNo);
    EXPECT_TRUE(found);
    EXPECT_NE(form.Caption().find(row.Caption), std::string::npos) << form.Caption();
    EXPECT_FALSE(form.Tabs().empty());
    if (row.Options & rfFlatTree) {
      EXPECT_TRUE(form.Tree() && form.Tree()->Rule().FlatTree);
    }
    // The same entry again brings the open window forward.
    EXPECT_EQ(menu_->OpenForm(row.Name), window);
    static const std::set<std::string> shots{"TfmTaxes", "TfmRights", "TfmCategEdit", "TfmCurrencies"};
    if (shots.count(row.Name) && form.Tree()) {
      // The first group's items fill the list of the picture.
      for (const auto& node : form.Tree()->TopNodes())
        if (node->Item && form.SelectGroups({node->Item})) break;
      window->View().Reload();
    }
    if (shots.count(row.Name)) uitest::SaveScreenshot(*window->parentWidget(), std::string("refmenu_") + row.Name);
    frame_->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(failed.empty()) << *failed.begin();
  EXPECT_GT(throughMenu, 30);
}

TEST_F(RefMenuChain, LinkedSystemsTypesKeepTheTemplateMarkAndCopyOriginToThemselves) {
  TRefFormWindow* window = menu_->OpenForm("TfmLinkedSystemsTypes");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  for (const char* name : {"isTemplate", "ISTEMPLATE", "copiedfrom"}) {
    EXPECT_FALSE(form.ShowProperty(name)) << name;
    EXPECT_FALSE(form.AllowEditProperty(name)) << name;
  }
  EXPECT_TRUE(form.ShowProperty("Name"));
  EXPECT_TRUE(form.AllowEditProperty("FilePath"));
  // A type made under the root stays as it is; one made under it is a template.
  auto* types = ObjectAs<TClassifier>(form.Classifier());
  ASSERT_NE(types, nullptr);
  TClass typeClass = GetClass("TLinkedSystemsType");
  const TPropInfo* mark = typeClass->FindProperty("isTemplate");
  ASSERT_NE(mark, nullptr);
  TReferentItem* top = form.CreateNewItem(types, typeClass, types->GetRoot(), nullptr, 0);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(top->GetIdent(), 0);
  EXPECT_EQ(GetOrdProp(top, mark), 0);
  TReferentItem* below = form.CreateNewItem(types, typeClass, top, nullptr, 0);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(GetOrdProp(below, mark), 1);
  form.RollbackTransaction();
  frame_->MdiArea()->closeAllSubWindows();
}

TEST_F(RefMenuChain, RegistrationsCountTheFormsStillMissing) {
  EXPECT_EQ(registration_.Registered + static_cast<int>(registration_.Missing.size()), 110);
  // The registry answers with the rows' forms.
  TRefEditFormClass taxes = FindRefEditFormClass(GetClass("TVQ7Tax"), kRefEditModeShow);
  ASSERT_NE(taxes, nullptr);
  EXPECT_EQ(taxes->Name, "TfmTaxes");
  for (const std::string& missing : registration_.Missing) EXPECT_EQ(missing.find("TfmTaxes"), std::string::npos);
  // Link types take the collection and the editor form of their item class.
  const TMenuRegistrationResult links = RegisterMenuLinkTypes();
  EXPECT_EQ(links.Registered + static_cast<int>(links.Missing.size()), 86);
  EXPECT_EQ(links.Registered, 86) << (links.Missing.empty() ? "" : links.Missing.front());
  struct LinkCase {
    const TTypeInfo* type;
    const char* itemClass;
    const char* form;
  };
  const LinkCase linkCases[] = {
      {TypeInfoOf<TLinkToCurrency>(), "TCurrency", "TfmCurrencies"},
      {TypeInfoOf<TLinkToTax>(), "TVQ7Tax", "TfmTaxes"},
      {TypeInfoOf<TLinkToHallPlanItem>(), "Tvq7Table", "TfmTables"},
      {TypeInfoOf<TLinkToDocument>(), "TVQ7Document", ""},
      {TypeInfoOf<TUOT>(), "TUnchangeableOrderType", nullptr},
      {TypeInfoOf<TCOT>(), "TChangeableOrderType", nullptr},
      {TypeInfoOf<TLinkToClassInfo>(), "TClassInfoItem", nullptr},
  };
  for (const LinkCase& c : linkCases) {
    const TRefPropInfo* info = FindRefPropInfo(c.type, nullptr, "");
    ASSERT_NE(info, nullptr) << c.itemClass;
    EXPECT_EQ(info->ItemClass, GetClass(c.itemClass)) << c.itemClass;
    EXPECT_GT(info->RefNo, 0) << c.itemClass;
    if (c.form != nullptr) {
      EXPECT_EQ(info->EditFormClass, *c.form ? static_cast<const void*>(FindRefFormClass(c.form)) : nullptr)
          << c.itemClass;
    }
  }
  // Tables register twice; the first registration answers in every mode.
  for (const uint8_t mode : {uint8_t(1), kRefEditModeShow, kRefEditModeChoose}) {
    TRefEditFormClass tables = FindRefEditFormClass(GetClass("Tvq7Table"), mode);
    ASSERT_NE(tables, nullptr) << int(mode);
    EXPECT_EQ(tables->Name, "TfmTables") << int(mode);
  }
}

TEST_F(RefMenuChain, LinkPropertiesPointIntoTheirCollectionsThroughTheirFilters) {
  RegisterMenuLinkTypes();
  const TMenuRegistrationResult links = RegisterMenuLinkProperties();
  EXPECT_EQ(LinkPropertyRegistrations().size(), 46u);
  EXPECT_EQ(LinkByRefNoRegistrations().size(), 34u);
  // Left out: the designers' classes and the property editors not built yet.
  const std::set<std::string> missing(links.Missing.begin(), links.Missing.end());
  const std::set<std::string> expectedMissing{"TGOperationButton.Operation: TVQ7Operation",
                                              "TGMenuItem.Operation: TVQ7Operation",
                                              "TImageListItem.ImageIndex: TImageNode",
                                              "TxFormat.ImageIndex: TImageNode",
                                              "TMapItem.ImageIndex: TImageNode",
                                              "TGTabSheet.ImageIndex: TImageNode",
                                              "TGCustomBMPPanel.ImageIndex: TImageNode",
                                              "TGMenuItem.ImageIndex: TImageNode",
                                              "TBasePanel.Operation"};
  EXPECT_EQ(missing, expectedMissing);
  EXPECT_EQ(links.Registered + links.Missing.size(), 80u);

  // Each registered row answers for its own property (the newest entry wins).
  const auto ownerClass = [](const char* name) -> TClass {
    if (name == nullptr) return nullptr;
    for (const std::string prefix : {"", "TVQ7", "Tvq7"})
      if (TClass cls = GetClass(prefix.empty() ? std::string(name) : prefix + (name + 1))) return cls;
    return nullptr;
  };
  // The owner's property type; an owner without the property (any reference
  // item that has one) registers the row's plain type.
  const auto propType = [](TClass owner, const char* prop, const char* rowType) -> const TTypeInfo* {
    const TPropInfo* info = owner != nullptr ? owner->FindProperty(prop) : nullptr;
    if (info != nullptr) return info->PropType;
    if (std::string(rowType) == "Integer") return TypeInfoOf<int32_t>();
    if (std::string(rowType) == "Smallint") return TypeInfoOf<int16_t>();
    if (std::string(rowType) == "TImageIndex") return TypeInfoOf<TImageIndex>();
    return nullptr;
  };
  int checked = 0;
  for (const TLinkPropertyRegistration& row : LinkPropertyRegistrations()) {
    SCOPED_TRACE(std::string(row.Owner ? row.Owner : row.PropType) + "." + row.PropName);
    const TClass owner = ownerClass(row.Owner);
    if (row.Owner != nullptr && owner == nullptr) continue;
    const TTypeInfo* type = propType(owner, row.PropName, row.PropType);
    if (row.Owner == nullptr) {
      for (const TTypeInfo* link : LinkTypeInfos())
        if (link != nullptr && link->Name == row.PropType) type = link;
    }
    ASSERT_NE(type, nullptr);
    const TRefPropInfo* info = FindRefPropInfo(type, owner, row.PropName);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ItemFilter, row.Filter);
    EXPECT_EQ(info->ItemClass, ownerClass(row.ItemClass));
    EXPECT_EQ(info->EditFormClass == nullptr, (row.Flags & 1) != 0 || info->ItemClass == nullptr ||
                                                  RefEditFormForClassHook(info->ItemClass) == nullptr);
    ++checked;
  }
  for (const TLinkByRefNoRegistration& row : LinkByRefNoRegistrations()) {
    SCOPED_TRACE(std::string(row.Owner) + "." + row.PropName);
    const TClass owner = ownerClass(row.Owner);
    const TTypeInfo* type = propType(owner, row.PropName, row.PropType);
    if (owner == nullptr || type == nullptr) continue;
    if (row.Editor != nullptr && missing.count(std::string(row.Owner) + "." + row.PropName + ": " + row.Editor))
      continue;
    const TRefPropInfo* info = FindRefPropInfo(type, owner, row.PropName);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->RefNo, row.RefNo);
    EXPECT_EQ(info->ItemFilter, row.Filter);
    // A set row is edited by the editor it names.
    if (row.Editor != nullptr) {
      const std::unique_ptr<TObject> instance = owner->Create();
      const TPropInfo* prop = owner->FindProperty(row.PropName);
      ASSERT_NE(prop, nullptr);
      EXPECT_STREQ(GetPropertyEditorClass(prop, instance.get())->Name, row.Editor);
    }
    ++checked;
  }
  EXPECT_EQ(checked, links.Registered);

  // An employee's link offers employees and roles through the first filter:
  // a role stands for itself, an employee for his role, role 100008 never.
  const TRefItemFilter byRole = SuitableItemsFilter(1);
  TReferentCollection* roles = CollectionByRefNo(61);
  TReferentCollection* employees = CollectionByRefNo(63);
  ASSERT_NE(roles, nullptr);
  ASSERT_NE(employees, nullptr);
  int admitted = 0;
  for (int i = 0; i < roles->GetCount(); ++i) {
    TReferentItem* role = roles->Item(i);
    EXPECT_EQ(byRole(role, nullptr), role->GetIdent() != 100008) << role->GetIdent();
  }
  for (int i = 0; i < employees->GetCount(); ++i) {
    auto* employee = ObjectAs<TEmployee>(static_cast<TObject*>(employees->Item(i)));
    ASSERT_NE(employee, nullptr);
    TRole* role = employee->GetRole();
    EXPECT_EQ(byRole(employee, nullptr), role == nullptr || role->GetIdent() != 100008) << employee->GetIdent();
    admitted += byRole(employee, nullptr) ? 1 : 0;
  }
  EXPECT_GT(admitted, 0);
  TReferentCollection* restaurants = CollectionByRefNo(137);
  ASSERT_NE(restaurants, nullptr);
  ASSERT_GT(restaurants->GetCount(), 0);
  EXPECT_FALSE(byRole(restaurants->Item(0), nullptr)) << "an item of neither collection";
}

// The names of an editor's sub-rows.
std::vector<std::string> SubRowNames(TvqPropertyEditor& editor) {
  std::vector<std::string> names;
  editor.GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    std::string name;
    row->GetName(name);
    names.push_back(name);
    delete row;
  });
  return names;
}

// A currency's classification row offers the demo's classifications and
// links one; its sub-rows are that classification's categories, each the bit
// of its number in the group in LimitDishes. A service check's row keeps
// its categories in PrintGroups the same way; a card reader's input device
// types are chosen from a plain list.
TEST_F(RefMenuChain, ClassificationRowsOfferTheCategoriesOfTheirClassification) {
  RegisterMenuLinkTypes();
  RegisterMenuLinkProperties();
  // A foreign currency that takes no prepayments may be limited to categories.
  TCurrency* euro = nullptr;
  TReferentCollection* currencies = GetCollectionByRefNo(kCurrenciesRefNo, true, true);
  for (int32_t i = 0; euro == nullptr && i < currencies->GetCount(); ++i)
    if (auto* c = ObjectAs<TCurrency>(static_cast<TObject*>(currencies->Item(i))); c && !c->IsNational()) euro = c;
  ASSERT_NE(euro, nullptr);
  ASSERT_EQ(euro->FGroup, 0);
  const TPropInfo* group = euro->ClassType()->FindProperty("Group");
  ASSERT_EQ(GetPropertyEditorClass(group, euro), TCurrencyGroupEdit::StaticEditorClass());
  const TCurrencyFlags flags = euro->FFlags;
  euro->FFlags.Include(cfRestrictPrepay);
  ScopeExit restore([euro, flags] {
    euro->FGroup = 0;
    euro->FFlags = flags;
    euro->GetLimitDishes()->Clear();
  });
  TCurrencyGroupEdit currency(nullptr, 1, nullptr);
  currency.SetPropEntry(0, euro, group);
  EXPECT_TRUE(currency.GetAttribute(paValueList));
  EXPECT_TRUE(currency.GetAttribute(paSubProperties));
  std::set<std::string> values;
  currency.GetValues([&](const std::string& text, TObject*) { values.insert(text); });
  EXPECT_EQ(values, (std::set<std::string>{"Bar", "Kitchen"})) << "classifications, no categories";
  EXPECT_TRUE(SubRowNames(currency).empty()) << "no classification linked";

  currency.SetValue("kitchen");
  EXPECT_EQ(euro->FGroup, kDemoKitchenClassification);
  std::string text;
  currency.GetValueText(text);
  EXPECT_EQ(text, "Kitchen");
  EXPECT_EQ(SubRowNames(currency), (std::vector<std::string>{"Cold kitchen", "Hot kitchen"}));
  currency.GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    std::string name;
    row->GetName(name);
    if (name == "Hot kitchen") row->SetValue("True");
    delete row;
  });
  EXPECT_TRUE(euro->GetLimitDishes()->GetBit(kDemoHotCategory & 0xFF)) << "the bit of its number in the group";
  EXPECT_FALSE(euro->GetLimitDishes()->GetBit(kDemoColdCategory & 0xFF));
  EXPECT_THROW(currency.SetValue("Hot kitchen"), Exception) << "a category is no classification";
  currency.SetValue("Bar");
  EXPECT_EQ(SubRowNames(currency), (std::vector<std::string>{"Drinks"}));
  currency.SetValue("");
  EXPECT_EQ(euro->FGroup, 0);

  // A service check: the same rows over PrintGroups.
  std::unique_ptr<TObject> object(TServiceCheck::StaticClass()->Create());
  auto* check = ObjectAs<TServiceCheck>(object.get());
  ASSERT_NE(check, nullptr);
  const TPropInfo* sifr = check->ClassType()->FindProperty("GroupSifr");
  ASSERT_EQ(GetPropertyEditorClass(sifr, check), TServiceCheckGroupEdit::StaticEditorClass());
  TServiceCheckGroupEdit printed(nullptr, 1, nullptr);
  printed.SetPropEntry(0, check, sifr);
  printed.SetValue("Kitchen");
  EXPECT_EQ(check->FGroupSifr, kDemoKitchenClassification);
  EXPECT_EQ(SubRowNames(printed), (std::vector<std::string>{"Cold kitchen", "Hot kitchen"}));
  printed.SetValue("[Cold kitchen]");
  EXPECT_TRUE(check->GetPrintGroups()->GetBit(kDemoColdCategory & 0xFF)) << "typed into the set";
  // "Drinks" of the bar has the same number in its group: it is no element here.
  printed.SetValue("[Cold kitchen, Drinks]");
  EXPECT_TRUE(check->GetPrintGroups()->GetBit(kDemoColdCategory & 0xFF));
  EXPECT_EQ(printed.Elements().size(), 2u);
  EXPECT_EQ(check->FGroupSifr, kDemoKitchenClassification) << "a typed list is no classification";

  // The demo's card reader: its device types in one plain list.
  auto* reader = GetCollectionByRefNo(kMcrAlgorithmsRefNo, true, true)->Find<TMcrAlgorithm>(kDemoEmployeeCardReader);
  TReferentCollection* devices = CollectionByRefNo(kInpDevTypesRefNo);
  ASSERT_TRUE(reader && devices);
  std::vector<TReferentItem*> made;
  for (const char* name : {"Magnetic", "Barcode"}) {
    TReferentItem* type = devices->CreateNewItem(0);
    ASSERT_NE(type, nullptr);
    SetStrProp(type, type->ClassType()->FindProperty("Name"), name);
    made.push_back(type);
  }
  ScopeExit drop([&] {
    reader->GetMcrDevTypes()->Clear();
    for (TReferentItem* type : made) type->Cancel();
  });
  const TPropInfo* types = reader->ClassType()->FindProperty("McrDevTypes");
  ASSERT_EQ(GetPropertyEditorClass(types, reader), TMcrDevTypesEdit::StaticEditorClass());
  TMcrDevTypesEdit dev(nullptr, 1, nullptr);
  dev.SetPropEntry(0, reader, types);
  dev.SetValue("[Barcode]");
  EXPECT_TRUE(reader->GetMcrDevTypes()->GetBit(made[1]->GetIdent()));
  EXPECT_FALSE(reader->GetMcrDevTypes()->GetBit(made[0]->GetIdent()));
  dev.GetValueText(text);
  EXPECT_EQ(text, "[Barcode]");
  TLongSetChooseModel chooser;
  ASSERT_TRUE(chooser.Execute(dev));
  EXPECT_EQ(chooser.TopNodes().size(), 2u);
  for (const auto& node : chooser.Nodes()) EXPECT_FALSE(node.Group) << node.Caption;
}

TEST_F(RefMenuChain, ReportsWithoutAnyReportStayHiddenAfterLogin) {
  // The demo chain has no reports: the submenu is built empty and never shown.
  EXPECT_EQ(menu_->BuildReportsMenu(), 0);
  EXPECT_TRUE(menu_->Model().State("bsReports")->Visible);
  menu_->HideEmptyReports();
  EXPECT_FALSE(menu_->Model().State("bsReports")->Visible);
  menu_->UpdateMenuState();
  EXPECT_FALSE(menu_->Model().State("bsReports")->Visible) << "the rights pass does not bring it back";
  EXPECT_FALSE(menu_->Menu("bsReports")->menuAction()->isVisible());
}

TEST_F(RefMenuChain, MenuShowsOnTheFrameAndServerCommandsAnswerWithTheRefusal) {
  QMenu* money = menu_->Menu("sbMoney");
  ASSERT_NE(money, nullptr);
  EXPECT_TRUE(frame_->menuBar()->actions().contains(money->menuAction()));
  EXPECT_TRUE(menu_->Action("bbTaxes")->isEnabled());
  EXPECT_TRUE(menu_->Action("bbDiscounts")->isEnabled());
  EXPECT_TRUE(menu_->Action("bbDiscounts")->isVisible());
  EXPECT_FALSE(menu_->Action("bbTeamViewer")->isEnabled()) << "no remote-support program configured";
  money->popup(frame_->mapToGlobal(QPoint(200, 30)));
  QCoreApplication::processEvents();
  uitest::SaveScreenshot(*money, "refmenu_money");
  money->hide();

  std::vector<std::string> asked;
  RefMenuConfirmHook = [&asked](const std::string& text) {
    asked.push_back(text);
    return false;
  };
  menu_->Trigger(*TRefMenuModel::Find("bbSyncOn"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Do you really want to switch synchronization ON for all Cash Servers?");
  RefMenuConfirmHook = [](const std::string&) { return true; };
  for (const char* name : {"bbSyncOff", "bbRecalAllPrices"}) {
    try {
      menu_->Trigger(*TRefMenuModel::Find(name));
      ADD_FAILURE() << name << " was not refused";
    } catch (const EReferentException& e) {
      EXPECT_NE(std::string(e.what()).size(), 0u) << name;
    }
  }
  // The server commands are enabled and reach the server, which answers
  // why it cannot serve them.
  for (const char* name : {"bbSaveReferences", "bbCollectMidData", "bbDebugOn", "bbDebugOff", "bbRecalcCubes"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(menu_->Action(name), nullptr);
    EXPECT_TRUE(menu_->Action(name)->isEnabled());
    try {
      menu_->Trigger(*TRefMenuModel::Find(name));
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().empty());
    }
  }
}

// Every entry that names a window opens one when enabled; the disabled ones
// are those whose windows belong to parts still to come, named here.
TEST_F(RefMenuChain, EveryEntryWithAWindowOpensItAndTheGreyedOnesAreNamed) {
  // Modal dialogs of their own, run by their own tests.
  static const std::set<std::string> modal{"TfmXMLExport", "TfmCBExParams"};
  std::vector<std::string> greyed;
  int opened = 0;
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    if (e.Kind != TRefMenuKind::Button || e.IsCommand() || e.Target[0] == '\0' || modal.count(e.Target)) continue;
    QAction* action = menu_->Action(e.Name);
    if (action == nullptr || !action->isVisible()) continue;
    SCOPED_TRACE(e.Name);
    if (!action->isEnabled()) {
      greyed.push_back(e.Name);
      continue;
    }
    try {
      menu_->Trigger(e);
    } catch (const std::exception& error) {
      ADD_FAILURE() << e.Target << ": " << error.what();
      continue;
    }
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList();
    EXPECT_FALSE(windows.empty()) << e.Target << " opened no window";
    if (!windows.empty()) {
      ++opened;
      uitest::SaveScreenshot(*windows.back(), std::string("refmenu_all_") + e.Target);
    }
    frame_->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
  }
  EXPECT_GT(opened, 60);
  // Off by the demo's system parameters (tariffs, consumers, serving positions, bonuses), and the
  // windows of parts still to come: cubes. Drawers as devices are on in the demo.
  const std::vector<std::string> expected{"bbTariffs", "bbTarifficationTypes", "bbConsummators", "bbPositions",
                                          "bbBonuses", "bbPositions",          "bbCubes"};
  EXPECT_EQ(greyed, expected);
}

// Qt's own complaints about objects, widgets and threads: parents in
// another thread, timers stopped from the wrong one, widgets freed twice.
std::vector<std::string>& QtComplaints() {
  static std::vector<std::string> complaints;
  return complaints;
}

void KeepQtComplaint(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const std::string text = message.toStdString();
  if (type != QtDebugMsg && type != QtInfoMsg)
    for (const char* word : {"QObject", "QWidget", "QThread", "QTimer", "QSocketNotifier"})
      if (text.find(word) != std::string::npos) QtComplaints().push_back(text);
}

// Editors opened from the menu after a real login, then the frame and its
// windows freed as at the program's exit: Qt has nothing to complain about.
TEST_F(RefMenuChain, OpeningEditorsAndClosingTheFrameLeaveNoQtWarnings) {
  QtComplaints().clear();
  const QtMessageHandler previous = qInstallMessageHandler(&KeepQtComplaint);
  ScopeExit restore([&] { qInstallMessageHandler(previous); });
  int opened = 0;
  for (const char* form : {"TfmCategEdit", "TfmPriceTypes", "TfmTables", "TfmCurrencies", "TfmEmployees"}) {
    SCOPED_TRACE(form);
    const TRefMenuEntry* entry = EntryOf(form);
    ASSERT_NE(entry, nullptr);
    menu_->Trigger(*entry);
    QCoreApplication::processEvents();
    ++opened;
  }
  ShowStylesEditor(*frame_);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), opened + 1);
  frame_->close();
  frame_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(QtComplaints().empty()) << QtComplaints().front();
}

TEST_F(RefMenuChain, CurrentRestaurantChangesOnTheServer) {
  menu_->BuildRestaurantMenu();
  QMenu* restaurants = menu_->Menu("bsRestaurant");
  ASSERT_NE(restaurants, nullptr);
  const int32_t before = CurrentRestaurantIdent();
  ASSERT_GT(before, 0) << "the administrator's employee names a restaurant";
  QAction* other = nullptr;
  int checked = 0;
  for (QAction* a : restaurants->actions()) {
    if (a->isChecked()) {
      ++checked;
      EXPECT_EQ(a->data().toInt(), before);
      EXPECT_FALSE(a->isEnabled());
    } else if (other == nullptr) {
      other = a;
    }
  }
  EXPECT_EQ(checked, 1);
  ASSERT_NE(other, nullptr) << "the demo has two restaurants";
  EXPECT_FALSE(SetCurrentRestaurant(before)) << "the current one again sends nothing";
  other->trigger();
  const int32_t wanted = other->data().toInt();
  for (int i = 0; i < 200 && CurrentRestaurantIdent() != wanted; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(CurrentRestaurantIdent(), wanted);
  menu_->BuildRestaurantMenu();
  for (QAction* a : restaurants->actions()) EXPECT_EQ(a->isChecked(), a->data().toInt() == wanted);
}

// A trade group that usage filters keep for the other restaurant hides its
// rows from this manager's inspector, as the manager's start-up answers the
// rule: unless a filter names this restaurant too, or the manager switched
// the rule off (SecretFilterSwitch).
TEST_F(RefMenuChain, ASecretTradeGroupsRowsHideFromTheOtherRestaurantsManager) {
  constexpr int32_t kLunchGroup = 3;  // the demo's "Lunch"
  InstallEditorAnswers();
  // The rule does not hold at restaurant 2: this manager works at the demo's restaurant 1.
  if (CurrentRestaurantIdent() != 1) {
    ASSERT_TRUE(SetCurrentRestaurant(1));
    for (int i = 0; i < 200 && CurrentRestaurantIdent() != 1; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ASSERT_EQ(CurrentRestaurantIdent(), 1);
  TReferentCollection* filters = GetCollectionByRefNo(kFiltersRefNo, true, false);
  TReferentItem* dish = GetCollectionByRefNo(kMenuItemsRefNo, true, false)->Find<TReferentItem>(1);
  ASSERT_NE(filters, nullptr);
  ASSERT_NE(dish, nullptr);
  const std::string lunch = GetCollectionLinkPrefix(kTradeGroupsRefNo) + std::to_string(kLunchGroup);
  // Whether the dish's inspector shows a row of the lunch group.
  auto shown = [&] {
    TvqInspectorModel inspector;
    inspector.SetInspectedObject(dish);
    for (TvqInspectorRow* row : inspector.Rows())
      if (row->Visible && row->Name == lunch) return true;
    return false;
  };
  ASSERT_TRUE(shown()) << "no filter keeps it yet";
  auto filter = [&](int32_t ident, int32_t restaurant) {
    return test::LoadedItem<TFilter>(filters, ident, [&](TFilter* f) {
      f->FFilterType = ftTradeGroup;
      f->FMObject = kLunchGroup;
      f->FFilterRestaurant = TLinkToRestaurant(restaurant);
    });
  };
  filter(9001, 2);
  EXPECT_FALSE(shown()) << "kept for restaurant 2";
  ShellState().SecretFilterSwitch = false;
  EXPECT_TRUE(shown()) << "the rule switched off";
  ShellState().SecretFilterSwitch = true;
  filter(9002, 1);
  EXPECT_TRUE(shown()) << "a filter names this restaurant too";
}

// The window of the frame's MDI area showing that form class; null when none.
TRefFormWindow* FrameWindowOf(TfmMain& frame, std::string_view formClass) {
  for (QMdiSubWindow* sub : frame.MdiArea()->subWindowList())
    if (auto* w = qobject_cast<TRefFormWindow*>(sub->widget()); w && w->FormClassName() == formClass) return w;
  return nullptr;
}

// Each usage entry of the menu is enabled and opens its usage form, with the
// pivot bar and restaurant selector, over the usage conditions of its kind;
// an entry whose form the program lacks stays disabled.
TEST_F(RefMenuChain, EveryUsageEntryOpensItsUsageForm) {
  int opened = 0;
  for (const TUsageFormRow& row : UsageFormRows()) {
    SCOPED_TRACE(row.Name);
    const TRefMenuEntry* entry = EntryOf(row.Name);
    if (entry == nullptr) continue;
    QAction* action = menu_->Action(entry->Name);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled()) << entry->Name;
    EXPECT_TRUE(action->isVisible()) << entry->Name;
    action->trigger();
    TRefFormWindow* window = FrameWindowOf(*frame_, row.Name);
    ASSERT_NE(window, nullptr) << "the entry opens its form in the frame";
    ASSERT_NE(window->FiltersWindow(), nullptr);
    auto* form = dynamic_cast<TfmFilters*>(&window->Form());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->UsageKind(), row.Kind);
    EXPECT_EQ(form->FormClassName(), row.Name);
    bool listsConditions = false;
    for (const TvqTab& tab : form->Tabs())
      listsConditions = listsConditions || tab.Collection == CollectionByRefNo(kFiltersRefNo);
    EXPECT_TRUE(listsConditions);
    // The entry again brings the same window forward.
    action->trigger();
    EXPECT_EQ(FrameWindowOf(*frame_, row.Name), window);
    ++opened;
    if (std::string_view(row.Name) == "TfmFilterPriceTypes")
      uitest::SaveScreenshot(*window->parentWidget(), "refmenu_TfmFilterPriceTypes");
    frame_->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(opened, 17);
  QAction* drawers = menu_->Action("bbDrawersUs");
  ASSERT_NE(drawers, nullptr);
  // The demo keeps cash drawers as devices (parameter 112 on), so their usage form is offered.
  ASSERT_TRUE(drawers->isEnabled());
  drawers->trigger();
  QCoreApplication::processEvents();
  EXPECT_NE(FrameWindowOf(*frame_, "TfmFilterDrawers"), nullptr);
  frame_->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
}

// An editor over the price types, the one kind the demo has usage objects of.
class TfmFramePriceTypes : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmFramePriceTypes";
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    SetClassifier(GetCollectionByRefNo(kPriceTypesRefNo, true, true));
    SetUsageForm(FindUsageFormClass("TfmFilterPriceTypes"), {TPriceType::StaticClass()}, "");
    TfmRefEdit::InitForm();
  }
};

// "Open usage" and "Find In Main Hierarchy" of an editor in the frame open
// their forms as the frame's child windows, reused while open.
TEST_F(RefMenuChain, OpenUsageAndFindInMainHierarchyOpenInTheFrame) {
  TReferentItem* mainPrices = GetCollectionByRefNo(kPriceTypesRefNo, true, true)->Find(1);
  ASSERT_NE(mainPrices, nullptr);
  ASSERT_EQ(mainPrices->ClassType(), TPriceType::StaticClass());
  TRefFormWindow* editor = menu_->OpenForm(RefEditFormClassOf<TfmFramePriceTypes>());
  ASSERT_NE(editor, nullptr);
  TfmRefEdit& form = editor->Form();
  ASSERT_TRUE(form.SelectGroups({mainPrices}));
  const int before = static_cast<int>(frame_->MdiArea()->subWindowList().size());
  TfmRefEdit* usage = form.ExecuteUsage();
  ASSERT_NE(usage, nullptr);
  TRefFormWindow* usageWindow = FrameWindowOf(*frame_, "TfmFilterPriceTypes");
  ASSERT_NE(usageWindow, nullptr);
  EXPECT_EQ(&usageWindow->Form(), usage);
  EXPECT_EQ(usageWindow->window(), frame_.get()) << "a child of the frame, not a window of its own";
  EXPECT_EQ(static_cast<int>(frame_->MdiArea()->subWindowList().size()), before + 1);
  EXPECT_EQ(usage->SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_FALSE(top->isVisible() && qobject_cast<TfmFiltersWindow*>(top) != nullptr) << "a usage window on its own";
  EXPECT_EQ(form.ExecuteUsage(), usage) << "the open usage window is reused";
  EXPECT_EQ(static_cast<int>(frame_->MdiArea()->subWindowList().size()), before + 1);
  usageWindow->FiltersWindow()->Reload();
  uitest::SaveScreenshot(*frame_, "refmenu_usage_in_frame");

  // A usage condition leads to its price type in the type's registered
  // editor, which the frame opens again once every window was closed.
  frame_->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  RegisterEditorForm(TPriceType::StaticClass(), RefEditFormClassOf<TfmFramePriceTypes>(), 7);
  auto* filters = dynamic_cast<TFilters*>(GetCollectionByRefNo(kFiltersRefNo, true, true));
  ASSERT_NE(filters, nullptr);
  auto* condition = static_cast<TFilter*>(filters->CreateNewItem(0));
  condition->FFilterType = ftPriceType;
  condition->FMObject = mainPrices->GetIdent();
  const bool located = FindInMainHierarchy(condition);
  condition->Cancel();
  ASSERT_TRUE(located);
  TRefFormWindow* found = FrameWindowOf(*frame_, TfmFramePriceTypes::kFormName);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->window(), frame_.get());
  EXPECT_EQ(found->Form().SelectedGroups(), std::vector<TReferentItem*>{mainPrices});
  frame_->MdiArea()->closeAllSubWindows();
}

// The currencies editor seen through the demo's trade groups: marks, the
// included-only filter and the schedule marks on a currency type's currencies.
// A currency made in the currencies editor under a currency type takes the
// type as its parent (the parent link is written through the classifier's
// index) and the type's fiscal-register settings, and is saved.
TEST_F(RefMenuChain, ANewCurrencyIsMadeUnderItsTypeWithTheTypesFiscalSettings) {
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  int currencyTab = -1;
  for (size_t i = 0; i < form.Tabs().size(); ++i)
    if (form.Tabs()[i].Collection == CollectionByRefNo(kCurrenciesRefNo)) currencyTab = static_cast<int>(i);
  ASSERT_GE(currencyTab, 0);
  ASSERT_TRUE(form.SelectTab(currencyTab));
  auto* type = dynamic_cast<TCurrencyType*>(CollectionByRefNo(kCurrencyTypesRefNo)->Find(1));
  ASSERT_NE(type, nullptr);
  type->FFiscRegPayType2 = 7;
  ASSERT_TRUE(form.SelectGroups({type}));
  auto* fresh = dynamic_cast<TCurrency*>(form.AddNewItem(nullptr, nullptr, type));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->FParent.Value(), type->GetIdent());
  EXPECT_EQ(fresh->FFiscRegPayType[1], 7);
  EXPECT_EQ(fresh->FFiscRegUnfiscType, type->FFiscRegUnfiscType);
  fresh->FName = dynstr040("Test coins");
  EXPECT_TRUE(form.SaveChanges());
  EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfNew));
  EXPECT_EQ(fresh->FParent.Value(), type->GetIdent());
  frame_->MdiArea()->closeAllSubWindows();
}

TEST_F(RefMenuChain, TheCurrenciesEditorLooksThroughATradeGroup) {
  for (const char* name : {"TfmCategEdit", "TfmModifiers", "TfmOrderTypes"})
    EXPECT_NE(dynamic_cast<TfmRefTGObjects*>(&menu_->OpenForm(name)->Form()), nullptr) << name;
  frame_->MdiArea()->closeAllSubWindows();
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(window, nullptr);
  auto* form = dynamic_cast<TfmRefTGObjects*>(&window->Form());
  ASSERT_NE(form, nullptr) << "the currencies editor is a trade-group editor";
  EXPECT_EQ(dynamic_cast<TfmRefTGObjects*>(&menu_->OpenForm("TfmTaxes")->Form()), nullptr);
  // A currencyType with currencies, on the currencies' tab.
  int currencyTab = -1;
  for (size_t i = 0; i < form->Tabs().size(); ++i)
    if (form->Tabs()[i].Collection == CollectionByRefNo(kCurrenciesRefNo)) currencyTab = static_cast<int>(i);
  ASSERT_GE(currencyTab, 0);
  ASSERT_TRUE(form->SelectTab(currencyTab));
  TReferentItem* currencyType = nullptr;
  const std::function<void(const std::vector<std::unique_ptr<TvqClassTree::TNode>>&)> find =
      [&](const std::vector<std::unique_ptr<TvqClassTree::TNode>>& nodes) {
        for (const auto& node : nodes) {
          if (currencyType != nullptr) return;
          if (node->Item != nullptr && form->SelectGroups({node->Item}) && !form->ListItems().empty()) {
            currencyType = node->Item;
            return;
          }
          form->Tree()->Expand(node.get());
          find(node->Children);
        }
      };
  find(form->Tree()->TopNodes());
  ASSERT_NE(currencyType, nullptr) << "no currency type with currencies";
  const size_t currencies = form->ListItems().size();
  TReferentItem* currency = form->ListItems().front().first;

  // No group: unrestricted, the items keep their own images.
  EXPECT_EQ(form->GetTradeGroupIdent(), 0);
  EXPECT_TRUE(form->IsTradeGroupUnrestricted());
  EXPECT_EQ(form->GetItemImageName(currency), "");
  form->SetTradeGroup(999);
  EXPECT_EQ(form->GetTradeGroupIdent(), 0) << "an unknown group leaves none chosen";

  form->SetTradeGroup(3);
  ASSERT_EQ(form->GetTradeGroupIdent(), 3);
  auto* lunch = form->TradeGroup();
  EXPECT_FALSE(form->IsTradeGroupUnrestricted());
  // Lunch inherits from the chain's group, which holds no currency.
  EXPECT_EQ(form->GetItemImageName(currency), "TradeGroupRemovedInh");
  form->SetIncludedOnly(true);
  EXPECT_TRUE(form->ListItems().empty()) << "the lunch group includes no currency yet";

  // Details that add the type and the currency show both again, the
  // currency marked added; removing the currency drops it from the list.
  auto* details = dynamic_cast<TTradeGroupDetails*>(CollectionByRefNo(kTradeGroupDetailsRefNo));
  ASSERT_NE(details, nullptr);
  std::vector<TTradeGroupDetail*> made;
  for (TReferentItem* item : {currencyType, currency}) {
    auto* detail = ObjectAs<TTradeGroupDetail>(details->CreateNewItem(0));
    ASSERT_NE(detail, nullptr);
    detail->FParent = TLinkToTradeGroup(3);
    detail->FTradeObject = item == currency ? toCurrency : toCurrencyType;
    detail->FObjectSifr = item->GetIdent();
    detail->FFlag = gdfAdd;
    details->AddToIndexes(detail);
    made.push_back(detail);
  }
  form->RedrawEditor();
  ASSERT_TRUE(form->SelectGroups({currencyType})) << "the type is in the tree again";
  ASSERT_TRUE(form->SelectTab(currencyTab));
  ASSERT_EQ(form->ListItems().size(), 1u);
  EXPECT_EQ(form->ListItems().front().first, currency);
  EXPECT_EQ(form->GetItemImageName(currency), "TradeGroupAdded");
  made.back()->FFlag = gdfRemove;
  form->RedrawEditor();
  EXPECT_TRUE(form->ListItems().empty()) << "a removed currency leaves the list";
  form->SetIncludedOnly(false);
  EXPECT_EQ(form->ListItems().size(), currencies);
  EXPECT_EQ(form->GetItemImageName(currency), "TradeGroupRemoved");

  // The whole kind in the group: the currencies' tab cannot be narrowed, no marks.
  lunch->SetAllKind(toCurrency, true);
  EXPECT_TRUE(form->IsTradeGroupUnrestricted());
  EXPECT_EQ(form->GetItemImageName(currency), "");
  lunch->SetAllKind(toCurrency, false);

  // Schedule marks are for items on sale: a currency keeps its mark.
  form->SetScheduleMarks(true);
  EXPECT_EQ(form->GetItemImageName(currency), "TradeGroupRemoved");
  form->SetScheduleMarks(false);

  // Clearing the group switches included-only off.
  form->SetIncludedOnly(true);
  form->SetTradeGroup(0);
  EXPECT_FALSE(form->IncludedOnly());
  EXPECT_EQ(form->ListItems().size(), currencies);
  for (TTradeGroupDetail* detail : made) {
    details->RemoveFromIndexes(detail, true);
    detail->Cancel();
  }

  // On the menu editor a dish that no schedule names at the restaurant
  // shows "always", even through a trade group.
  auto* menuForm = dynamic_cast<TfmRefTGObjects*>(&menu_->OpenForm("TfmCategEdit")->Form());
  ASSERT_NE(menuForm, nullptr);
  TReferentItem* dish = GetCollectionByRefNo(kMenuItemsRefNo, true, true)->Find(1);
  ASSERT_NE(dish, nullptr);
  menuForm->SetTradeGroup(3);
  menuForm->SetScheduleMarks(true);
  EXPECT_EQ(menuForm->GetItemImageName(dish), "FILTER_ALWAYS");
  menuForm->SetScheduleMarks(false);
  EXPECT_EQ(menuForm->GetItemImageName(dish), "TradeGroupRemovedInh");
  frame_->MdiArea()->closeAllSubWindows();
}

// The editor forms declare their usage forms: "Open usage" is offered with
// the hint the form names, and on the price types it opens their usage list.
TEST_F(RefMenuChain, EditorFormsOfferTheirUsageForms) {
  int declared = 0;
  for (const TRefFormRow& row : RefFormRows()) {
    if (row.UsageForm[0] == '\0') continue;
    SCOPED_TRACE(row.Name);
    std::vector<TClass> classes;
    for (const std::string& name : SplitClassNames(row.UsageClasses))
      if (TClass cls = GetClass(name)) classes.push_back(cls);
    if (classes.empty() || FindUsageFormClass(row.UsageForm) == nullptr) continue;
    TRefFormWindow* window = menu_->OpenForm(row.Name);
    ASSERT_NE(window, nullptr);
    const TfmRefEdit& form = window->Form();
    EXPECT_TRUE(form.UsageVisible());
    const std::string noun =
        GetClassCaptionPlural(row.UsageTitleClass[0] ? GetClass(row.UsageTitleClass) : classes.front());
    EXPECT_EQ(form.UsageHint(), Format(Translate("Open usage conditions list of %s"), {TVarRec(noun)}));
    ++declared;
    frame_->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
  }
  EXPECT_GE(declared, 8);
  TRefFormWindow* taxes = menu_->OpenForm("TfmTaxes");
  ASSERT_NE(taxes, nullptr);
  EXPECT_FALSE(taxes->Form().UsageVisible()) << "taxes have no usage list";
  frame_->MdiArea()->closeAllSubWindows();

  // A trade group's usage list opens in the frame at that group.
  TReferentItem* lunch = GetCollectionByRefNo(kTradeGroupsRefNo, true, true)->Find(3);
  ASSERT_NE(lunch, nullptr);
  TRefFormWindow* editor = menu_->OpenForm("TfmTradeGroups");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->Form().SelectGroups({lunch}));
  TfmRefEdit* usage = editor->Form().ExecuteUsage();
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(usage->FormClassName(), "TfmFilterTradeGroups");
  EXPECT_EQ(usage->SelectedGroups(), std::vector<TReferentItem*>{lunch});
  TRefFormWindow* usageWindow = FrameWindowOf(*frame_, "TfmFilterTradeGroups");
  ASSERT_NE(usageWindow, nullptr);
  EXPECT_EQ(usageWindow->window(), frame_.get());
  usageWindow->FiltersWindow()->Reload();
  uitest::SaveScreenshot(*frame_, "refmenu_trade_group_usage");
  frame_->MdiArea()->closeAllSubWindows();
}

// The trade-group bar: its group goes to every open goods editor, its
// switches act on the active one, and it shows only over such an editor.
TEST_F(RefMenuChain, TheTradeGroupBarDrivesTheGoodsEditors) {
  TTradeGroupBar& bar = menu_->TradeGroupBar();
  bar.FillGroups();
  QComboBox* combo = bar.Combo();
  ASSERT_EQ(combo->count(), 4) << "none and the demo's three groups";
  EXPECT_EQ(combo->itemData(0).toInt(), 0);
  auto* menuForm = dynamic_cast<TfmRefTGObjects*>(&menu_->OpenForm("TfmCategEdit")->Form());
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(menuForm, nullptr);
  ASSERT_NE(window, nullptr);
  auto* currencies = dynamic_cast<TfmRefTGObjects*>(&window->Form());
  ASSERT_NE(currencies, nullptr);
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  bar.UpdateState();
  ASSERT_EQ(bar.ActiveEditor(), currencies);
  EXPECT_TRUE(bar.Bar()->isVisible());
  // No group: included only reads checked and cannot be changed.
  EXPECT_TRUE(bar.IncludedOnlyAction()->isChecked());
  EXPECT_FALSE(bar.IncludedOnlyAction()->isEnabled());

  combo->setCurrentIndex(combo->findData(3));
  EXPECT_EQ(currencies->GetTradeGroupIdent(), 3);
  EXPECT_EQ(menuForm->GetTradeGroupIdent(), 3) << "every open goods editor takes the group";
  EXPECT_TRUE(bar.IncludedOnlyAction()->isEnabled());
  EXPECT_FALSE(bar.IncludedOnlyAction()->isChecked());
  bar.IncludedOnlyAction()->trigger();
  EXPECT_TRUE(currencies->IncludedOnly());
  EXPECT_FALSE(menuForm->IncludedOnly()) << "the switch acts on the active editor only";
  bar.ScheduleAction()->trigger();
  EXPECT_TRUE(currencies->ScheduleMarks());
  EXPECT_TRUE(bar.ScheduleAction()->isChecked());
  uitest::SaveScreenshot(*frame_, "refmenu_trade_group_bar");

  // Back to no group: included only goes off with it.
  combo->setCurrentIndex(0);
  EXPECT_EQ(currencies->GetTradeGroupIdent(), 0);
  EXPECT_FALSE(currencies->IncludedOnly());
  // Over another editor, or with the option off, the bar hides.
  TRefFormWindow* taxes = menu_->OpenForm("TfmTaxes");
  ASSERT_NE(taxes, nullptr);
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(taxes->parentWidget()));
  bar.UpdateState();
  EXPECT_FALSE(bar.Bar()->isVisible());
  frame_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
  bar.UpdateState();
  EXPECT_TRUE(bar.Bar()->isVisible());
  bar.ShowAction()->trigger();
  EXPECT_FALSE(bar.ShowAction()->isChecked());
  EXPECT_FALSE(bar.Bar()->isVisible());
  bar.ShowAction()->trigger();
  frame_->MdiArea()->closeAllSubWindows();
}

// The goods editors' own rules: a currency moves only between types of one
// format; usual modifiers and combo items never move or copy into each
// other's editor.
TEST_F(RefMenuChain, GoodsEditorsKeepTheirRules) {
  TRefFormWindow* window = menu_->OpenForm("TfmCurrencies");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* types = GetCollectionByRefNo(kCurrencyTypesRefNo, true, true);
  auto* cash = types->Find<TCurrencyType>(1);
  auto* cards = types->Find<TCurrencyType>(2);
  auto* euro = GetCollectionByRefNo(kCurrenciesRefNo, true, true)->Find<TCurrency>(1);
  ASSERT_NE(cash, nullptr);
  ASSERT_NE(cards, nullptr);
  ASSERT_NE(euro, nullptr);
  ASSERT_EQ(cash->FCurrencyFormat, cards->FCurrencyFormat);
  EXPECT_TRUE(form.AllowMoveItem(euro, cash, 0, cards));
  const TPayLineType format = cards->FCurrencyFormat;
  cards->FCurrencyFormat = pltCrCard;
  EXPECT_FALSE(form.AllowMoveItem(euro, cash, 0, cards)) << "another format";
  EXPECT_TRUE(form.AllowMoveItem(euro, cash, 1, cards)) << "a copy goes anywhere";
  cards->FCurrencyFormat = format;

  frame_->MdiArea()->closeAllSubWindows();

  struct Case {
    const char* form;
    const char* itemClass;
    bool allowed;
  };
  const Case cases[] = {
      {"TfmModifiers", "TModifierUsual", true},
      {"TfmModifiers", "TModifierCombo", false},
      {"TfmModifiersGroupsCombo", "TModifierCombo", true},
      {"TfmModifiersGroupsCombo", "TModifierUsual", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + c.itemClass);
    TRefFormWindow* editor = menu_->OpenForm(c.form);
    ASSERT_NE(editor, nullptr);
    TClass cls = GetClass(c.itemClass);
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TObject> object(cls->Create());
    auto* item = ObjectAs<TReferentItem>(object.get());
    ASSERT_NE(item, nullptr);
    for (int flag : {0, 1}) EXPECT_EQ(editor->Form().AllowMoveItem(item, nullptr, flag, nullptr), c.allowed);
    // A loaded modifier is of the collection's base class; its real class decides.
    auto* loaded = CollectionByRefNo(kModifiersRefNo)->Find<TModifier>(1);
    ASSERT_NE(loaded, nullptr);
    if (std::string(c.itemClass) == loaded->GetRealClass()->ClassName()) {
      EXPECT_EQ(editor->Form().AllowMoveItem(loaded, nullptr, 0, nullptr), c.allowed);
    }
  }
  frame_->MdiArea()->closeAllSubWindows();

  // Groups of modifiers: a usual group under another shows only inside a container.
  TRefFormWindow* groups = menu_->OpenForm("TfmModiGroups");
  ASSERT_NE(groups, nullptr);
  auto* modiGroups = GetCollectionByRefNo(kModiGroupsRefNo, true, true);
  // A usual group of its own, moved under the demo's groups.
  // Never saved: an ident of its own, clear of what another test's session left in the collection.
  int32_t unused = 1;
  for (int i = 0; i < modiGroups->GetCount(); ++i) unused = std::max(unused, modiGroups->Item(i)->GetIdent() + 1);
  auto* first = ObjectAs<TModiGroup>(modiGroups->CreateNewItem(unused, GetClass("TModiGroupUsual")));
  auto* second = modiGroups->Find<TModiGroup>(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(groups->Form().ItemVisible(first)) << "no parent";
  first->FParent = 2;
  EXPECT_FALSE(groups->Form().ItemVisible(first)) << "under a usual group";
  second->FModiGroupType = mgtUsualContainer;
  EXPECT_TRUE(groups->Form().ItemVisible(first)) << "under a container";
  second->FModiGroupType = mgtUsual;
  first->Cancel();
  frame_->MdiArea()->closeAllSubWindows();
}

// The menu and modifier editors recalculate the prices of an item not yet
// saved each time a change redraws it; saved items and other editors leave
// prices to the server.
TEST_F(RefMenuChain, GoodsEditorsRecalculateThePricesOfANewItemOnRedraw) {
  std::vector<std::pair<int32_t, int32_t>> calls;
  RecalcObjectPricesHook.Set([&](int32_t object, int32_t refNo) { calls.emplace_back(object, refNo); });
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  struct Case {
    const char* form;
    int32_t itemsRefNo, groupsRefNo, group;
    const char* itemClass;
    bool recalculates;
  };
  const Case cases[] = {
      {"TfmCategEdit", kMenuItemsRefNo, kCategListRefNo, 1, "TVQ7MenuItemUsual", true},
      {"TfmModifiers", kModifiersRefNo, kModiGroupsRefNo, 1, "TModifierUsual", true},
      {"TfmCurrencies", kCurrenciesRefNo, kCurrencyTypesRefNo, 1, "TCurrency", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    calls.clear();
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int tab = -1;
    for (size_t i = 0; i < form.Tabs().size(); ++i)
      if (form.Tabs()[i].Collection == CollectionByRefNo(c.itemsRefNo)) tab = static_cast<int>(i);
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(form.SelectTab(tab));
    TReferentItem* group = CollectionByRefNo(c.groupsRefNo)->Find<TReferentItem>(c.group);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(form.SelectGroups({group}));
    ASSERT_FALSE(form.ListItems().empty());

    // The tab's collection makes items of its base class; the editor still adds its own classes.
    ASSERT_TRUE(form.CurrentTab()->AllowAdd);
    TReferentItem* fresh = form.AddNewItem(GetClass(c.itemClass), nullptr, group);
    ASSERT_NE(fresh, nullptr);
    ASSERT_TRUE(fresh->HasFlag(TReferentItem::rfNew));
    TvqInspectorRow* name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, "Made in test"));
    const std::pair<int32_t, int32_t> expected{fresh->GetIdent(), c.itemsRefNo};
    if (c.recalculates) {
      RunLoopUntil([&] {
        form.UpdatesTimerTick();
        return std::find(calls.begin(), calls.end(), expected) != calls.end();
      });
      EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end());
    } else {
      RunLoopUntil([&] {
        form.UpdatesTimerTick();
        return !form.SyncInProgress() && form.PendingNotifications().Count() == 0;
      });
      EXPECT_TRUE(calls.empty());
    }
    for (const auto& call : calls) EXPECT_EQ(call, expected) << "only the new item";
    EXPECT_TRUE(form.UndoChanges());

    // A stored item edited and redrawn: nothing to recalculate here.
    calls.clear();
    TReferentItem* stored = form.ListItems().front().first;
    ASSERT_TRUE(form.SelectRows({0}, true));
    name = form.Inspector().FindRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(form.Inspector().CommitValue(name, "Renamed in test"));
    RunLoopUntil([&] {
      form.UpdatesTimerTick();
      return !form.SyncInProgress() && form.PendingNotifications().Count() == 0;
    });
    EXPECT_TRUE(calls.empty()) << "stored item " << stored->GetIdent();
    EXPECT_TRUE(form.UndoChanges());
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// With the price calculation installed, a dish's prices follow its price
// types' formulas: a type whose default formula doubles the demo's main
// price gets its value for a demo dish inside the editor's pending changes,
// and undoing them takes it away again.
TEST_F(RefMenuChain, ADishsPricesFollowTheFormulasOfTheirTypes) {
  InstallPriceCalculation();
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  auto* types = GetCollectionByRefNo(kPriceTypesRefNo, true, true);
  auto* formulas = GetCollectionByRefNo(kPriceFormulasRefNo, true, true);
  const int64_t main = FindPriceValue(1, 1, psDish) ? FindPriceValue(1, 1, psDish)->GetValue().Value() : kNoPrice;
  ASSERT_NE(main, kNoPrice) << "the demo prices its dishes";
  // A type of this test's own and its formula, known here only.
  auto* doubled = ObjectAs<TPriceType>(types->CreateNewItem(0, TPriceTypeUsual::StaticClass()));
  ASSERT_NE(doubled, nullptr);
  doubled->FName = dynstr040("Doubled");
  doubled->FStatus = rsActive;
  auto* formula = ObjectAs<TPriceFormula>(formulas->CreateNewItem(0, TPriceFormulaDoCalc::StaticClass()));
  ASSERT_NE(formula, nullptr);
  formula->FPriceType = doubled->GetIdent();
  formula->FScope = fsClassifier;
  formula->FDefault = true;
  formula->GetFormula()->SetText("PRICE := P1 * 2;");
  ScopeExit drop([&] {
    formula->Cancel();
    doubled->Cancel();
  });

  // An edit opens the window's pending changes; the calculation writes into them.
  TfmRefEdit* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(RenameDishInMenuEditor(1, "Priced in test", editor));
  TfmRefEdit& form = *editor;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(1);
  RecalcObjectPricesHook(dish->GetIdent(), kMenuItemsRefNo);
  TCommonPriceValue* made = FindPriceValue(dish->GetIdent(), doubled->GetIdent(), psDish);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetValue().Value(), 2 * main);
  EXPECT_EQ(FindPriceValue(dish->GetIdent(), 1, psDish)->GetValue().Value(), main) << "its source stays";
  EXPECT_TRUE(form.UndoChanges());
  EXPECT_EQ(FindPriceValue(dish->GetIdent(), doubled->GetIdent(), psDish), nullptr);
  frame_->MdiArea()->closeAllSubWindows();
}

// The demo's terrace prices follow its main prices by formula: a dish's main
// price set to 10.00 in the menu editor gives 11.00 on the terrace, saved
// with the window; the formula editor shows the formula under the main
// type's caption.
TEST_F(RefMenuChain, TheTerracePriceFollowsTheMainPrice) {
  InstallPriceCalculation();
  ScopeExit reset([] { RecalcObjectPricesHook.Reset(); });
  TfmRefEdit* editor = nullptr;
  ASSERT_NO_FATAL_FAILURE(RenameDishInMenuEditor(2, "Terrace test dish", editor));
  TfmRefEdit& form = *editor;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(2);
  TCommonPriceValue* main = FindPriceValue(dish->GetIdent(), 1, psDish);
  ASSERT_NE(main, nullptr);
  EditAndPost(main, [&] { main->SetValue(TMoney(1000)); });
  TCommonPriceValue* terrace = FindPriceValue(dish->GetIdent(), kDemoTerracePriceType, psDish);
  ASSERT_NE(terrace, nullptr);
  EXPECT_EQ(terrace->GetValue().Value(), 1100);
  EXPECT_TRUE(form.SaveChanges());
  terrace = FindPriceValue(dish->GetIdent(), kDemoTerracePriceType, psDish);
  ASSERT_NE(terrace, nullptr);
  EXPECT_EQ(terrace->GetValue().Value(), 1100);
  EXPECT_FALSE(terrace->HasFlag(TReferentItem::rfNew)) << "stored with the window";
  frame_->MdiArea()->closeAllSubWindows();

  auto* formula = CollectionByRefNo(kPriceFormulasRefNo)->Find<TPriceFormula>(1);
  ASSERT_NE(formula, nullptr);
  auto* mainType = CollectionByRefNo(kPriceTypesRefNo)->Find<TReferentItem>(1);
  TPriceFormulaModel model(kDemoTerracePriceType, formula->GetIdent(), frPrice);
  model.SetFormula(formula->GetFormulaText());
  EXPECT_FALSE(model.Extended());
  EXPECT_EQ(model.Text(), "  PRICE := Price" + std::to_string(mainType->GetItemCode()) + " * 1.1;");
  EXPECT_EQ(model.GetFormula(), kDemoTerraceFormula);
}

// Every editor of the menu lists the demo's items: they are of the kinds the
// editors list and make, as a chain's own items are, and each dish hangs
// under its category.
TEST_F(RefMenuChain, EveryMenuEditorListsTheDemoItems) {
  struct Case {
    const char* form;
    int32_t refNo;       // the tab's collection
    int32_t groupRefNo;  // the group selected first (0: none)
    int32_t group;
    const char* itemClass;
  };
  const Case cases[] = {
      {"TfmCategEdit", kMenuItemsRefNo, kCategListRefNo, 1, "TVQ7MenuItemUsual"},
      {"TfmMenuGroups", kCategListRefNo, 0, 0, "TCategListItemUsual"},
      {"TfmGroupEdit", kMenuItemsRefNo, kClassificatorGroupsRefNo, kDemoColdCategory, "TVQ7MenuItemUsual"},
      {"TfmModifiers", kModifiersRefNo, kModiGroupsRefNo, 1, "TModifierUsual"},
      {"TfmModiGroups", kModiGroupsRefNo, 0, 0, "TModiGroupUsual"},
      {"TfmModiSchemes", kModiSchemeDetailsRefNo, kModiSchemesRefNo, 1, "TModiSchemeDetailUsual"},
      {"TfmModifierSchemesUsualOnly", kModiSchemesRefNo, 0, 0, "TModiSchemeUsual"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    int tab = -1;
    for (size_t i = 0; i < form.Tabs().size(); ++i)
      if (form.Tabs()[i].Collection == CollectionByRefNo(c.refNo)) tab = static_cast<int>(i);
    ASSERT_GE(tab, 0);
    ASSERT_TRUE(form.SelectTab(tab));
    if (c.groupRefNo != 0) {
      TReferentItem* group = CollectionByRefNo(c.groupRefNo)->Find<TReferentItem>(c.group);
      ASSERT_NE(group, nullptr);
      ASSERT_TRUE(form.SelectGroups({group}));
    }
    ASSERT_FALSE(form.ListItems().empty()) << "nothing listed";
    for (const auto& row : form.ListItems())
      EXPECT_STREQ(row.first->GetRealClass()->ClassName().c_str(), c.itemClass) << row.first->GetItemName();
    frame_->MdiArea()->closeAllSubWindows();
  }
  // Each dish of a category is its child in the menu's classifier.
  TReferentItem* starters = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  std::vector<TReferentItem*> children;
  GetChildItemsList(starters, children);
  std::set<int32_t> dishes;
  for (TReferentItem* child : children)
    if (child != nullptr && child->GetCollection() == CollectionByRefNo(kMenuItemsRefNo))
      dishes.insert(child->GetIdent());
  EXPECT_EQ(dishes.size(), static_cast<size_t>(kDemoDishesPerCategory));
  EXPECT_TRUE(dishes.count(1));
}

// "Save item(-s) to XML file..." on a dish puts the dish in the basket under
// the links of its menu groups, so the groups travel with it.
TEST_F(RefMenuChain, ADishGoesIntoTheXMLBasketUnderItsMenuGroup) {
  TXMLExchangeClassifier basket;
  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(121);  // category 4
  ASSERT_NE(dish, nullptr);
  TXMLExchangeLinkedItem* link = AddItemWithPath(&basket, basket.GetRootLink(), dish);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->FRefNo, kMenuItemsRefNo);
  TXMLExchangeLinkedItem* group = basket.FindLinkTo(kCategListRefNo, 4);
  ASSERT_NE(group, nullptr) << "the dish's menu group";
  EXPECT_EQ(link->GetParentLink(), group->GetIdent());
}

// The classification editor over the demo's kitchen classification: its
// categories list their dishes and the classification the dishes in none of
// them; groups move only where a classification or category belongs, dishes
// move but are never copied; deleting a dish takes it out of the selected
// category only, and deleting a category that holds dishes asks first.
TEST_F(RefMenuChain, TheClassificationEditorKeepsCategoriesUnderClassifications) {
  TRefFormWindow* window = menu_->OpenForm("TfmGroupEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* groups = GetCollectionByRefNo(kClassificatorGroupsRefNo, true, true);
  auto* kitchen = groups->Find<TClassificatorGroup>(kDemoKitchenClassification);
  auto* cold = groups->Find<TClassificatorGroup>(kDemoColdCategory);
  auto* hot = groups->Find<TClassificatorGroup>(kDemoHotCategory);
  auto* root = groups->Find<TClassificatorGroup>(0);
  ASSERT_TRUE(kitchen && cold && hot && root);
  int dishTab = -1;
  for (size_t i = 0; i < form.Tabs().size(); ++i)
    if (form.Tabs()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
  ASSERT_GE(dishTab, 0);
  EXPECT_EQ(form.Tabs()[size_t(dishTab)].Kind, 2);
  ASSERT_TRUE(form.SelectTab(dishTab));

  auto listed = [&](TReferentItem* group) {
    std::set<int32_t> idents;
    if (!form.SelectGroups({group})) return idents;
    for (const auto& row : form.ListItems()) idents.insert(row.first->GetIdent());
    return idents;
  };
  const std::set<int32_t> coldDishes = listed(cold);
  // Menu categories 1 and 3 of 40 dishes each are cold, 2 and 4 hot, the rest in neither.
  EXPECT_EQ(coldDishes.size(), 80u);
  EXPECT_TRUE(coldDishes.count(1) && coldDishes.count(81) && !coldDishes.count(41));
  EXPECT_EQ(listed(hot).size(), 80u);
  const std::set<int32_t> outside = listed(kitchen);
  EXPECT_EQ(outside.size(), 160u);
  EXPECT_TRUE(outside.count(161) && !outside.count(1));

  TReferentItem* dish = CollectionByRefNo(kMenuItemsRefNo)->Find<TReferentItem>(1);
  ASSERT_NE(dish, nullptr);
  struct Move {
    TReferentItem* item;
    TReferentItem* target;
    int flag;
    bool allowed;
    const char* what;
  };
  const Move moves[] = {
      {cold, root, 0, false, "a category onto the root"},
      {cold, hot, 0, false, "a category under a category"},
      {cold, kitchen, 0, true, "a category under a classification"},
      {kitchen, root, 0, true, "a classification onto the root"},
      {kitchen, kitchen, 0, false, "a classification under a classification"},
      {dish, hot, 0, true, "a dish moved to another category"},
      {dish, hot, 1, false, "a dish copied"},
  };
  for (const Move& m : moves) EXPECT_EQ(form.AllowMoveItem(m.item, nullptr, m.flag, m.target), m.allowed) << m.what;
  EXPECT_FALSE(form.AllowDropOnRoot(groups));
  kitchen->FFlags.Include(cgfGroupingRequired);
  EXPECT_FALSE(form.AllowMoveItem(dish, cold, 0, kitchen)) << "into a classification that requires grouping";
  kitchen->FFlags.Exclude(cgfGroupingRequired);

  // The add commands: classifications on the root, categories under a classification.
  for (TReferentItem* selected : std::initializer_list<TReferentItem*>{root, kitchen}) {
    ASSERT_TRUE(form.SelectGroups({selected}));
    for (const auto& action : form.AddActions()) {
      if (action->ItemClass != TClassification::StaticClass() && action->ItemClass != TCategory::StaticClass())
        continue;
      bool visible = true, enabled = true;
      form.UpdateAddAction(*action, visible, enabled);
      if (!visible) continue;
      const bool wanted = (action->ItemClass == TClassification::StaticClass()) == (selected == root);
      EXPECT_EQ(enabled, wanted) << action->ItemClass->ClassName() << " with " << selected->GetItemName()
                                 << " selected";
    }
  }
  // A new category takes the classification's Sifr and a free number in it,
  // a new classification a free Sifr of its own.
  struct NewGroup {
    TReferentItem* parent;
    TClass cls;
    int32_t sifr;
  };
  for (const NewGroup& g : {NewGroup{kitchen, TCategory::StaticClass(), kDemoKitchenClassification >> 8},
                            NewGroup{root, TClassification::StaticClass(), (kDemoBarClassification >> 8) + 1}}) {
    SCOPED_TRACE(g.cls->ClassName());
    ASSERT_TRUE(form.SelectGroups({g.parent}));
    TReferentItem* made = form.AddNewGroup(groups, g.cls, g.parent);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetIdent() >> 8, g.sifr);
    EXPECT_EQ(made->GetRealClass(), g.cls);
    if (g.cls == TCategory::StaticClass()) {
      EXPECT_EQ(made->GetIdent() & 0xFF, (kDemoHotCategory & 0xFF) + 1);
    }
    EXPECT_TRUE(form.UndoChanges());
  }

  std::vector<std::string> asked;
  bool answer = true;
  RefEditConfirmHook.Set([&](const std::string& text) {
    asked.push_back(text);
    return answer;
  });
  ScopeExit restore([] { RefEditConfirmHook.Reset(); });
  ASSERT_TRUE(form.SelectTab(dishTab));
  ASSERT_TRUE(form.SelectGroups({cold}));
  ASSERT_TRUE(form.DeleteItems({dish}));
  EXPECT_FALSE(IsItemDeleted(dish)) << "the dish itself stays";
  RunLoopUntil([&] {
    form.UpdatesTimerTick();
    return listed(cold).count(1) == 0;
  });
  EXPECT_EQ(listed(cold).size(), 79u);
  EXPECT_EQ(listed(kitchen).count(1), 1u) << "outside every kitchen category now";

  // A category holding dishes: asked once; No deletes nothing.
  asked.clear();
  answer = false;
  ASSERT_TRUE(form.SelectGroups({kitchen}));
  EXPECT_FALSE(form.DeleteItems({hot}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0],
            "Menu items from category 'Hot kitchen' will be moved to classification 'Kitchen', do you want "
            "to continue?");
  EXPECT_FALSE(IsItemDeleted(hot));
  EXPECT_EQ(listed(hot).size(), 80u);
  frame_->MdiArea()->closeAllSubWindows();
}

// The classification list: the tree holds the classifications, the list
// the selected classification's categories from the classifier's own tab,
// the only tab outside the overview; the add command is named for the area
// that has the focus. Both classification editors show a classification
// group's trade-group link only while categories alone are selected.
TEST_F(RefMenuChain, TheClassificationListShowsTheCategoriesOfItsClassifications) {
  TRefFormWindow* window = menu_->OpenForm("TfmCategories");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* groups = GetCollectionByRefNo(kClassificatorGroupsRefNo, true, true);
  auto* kitchen = groups->Find<TClassificatorGroup>(kDemoKitchenClassification);
  auto* cold = groups->Find<TClassificatorGroup>(kDemoColdCategory);
  auto* hot = groups->Find<TClassificatorGroup>(kDemoHotCategory);
  ASSERT_TRUE(kitchen && cold && hot);
  ASSERT_TRUE(form.SelectGroups({kitchen}));
  for (const bool overview : {false, true}) {
    form.SetOverviewMode(overview);
    for (const TvqTab& tab : form.Tabs()) {
      if (tab.Collection == nullptr) continue;
      const bool own = tab.Collection == groups;
      EXPECT_EQ(form.TabAppliesTo(tab, {kitchen}), overview ? form.TfmRefEdit::TabAppliesTo(tab, {kitchen}) : own)
          << tab.Collection->GetRefID() << (overview ? " in the overview" : "");
    }
  }
  form.SetOverviewMode(false);
  form.UpdateTabs();
  ASSERT_NE(form.CurrentTab(), nullptr);
  EXPECT_EQ(form.CurrentTab()->Collection, groups);
  std::set<int32_t> rows;
  for (const auto& row : form.ListItems()) rows.insert(row.first->GetIdent());
  EXPECT_EQ(rows, (std::set<int32_t>{kDemoColdCategory, kDemoHotCategory}));

  ASSERT_FALSE(form.AddActions().empty());
  for (const auto& [area, caption] :
       {std::pair{TvqArea::Groups, "New Classification"}, std::pair{TvqArea::Items, "New Category"}}) {
    form.SetFocusedArea(area);
    for (const auto& action : form.AddActions()) {
      bool visible = true, enabled = true;
      form.UpdateAddAction(*action, visible, enabled);
      EXPECT_EQ(action->Caption, caption);
      EXPECT_EQ(action->Hint, caption);
    }
  }
  window->View().Reload();
  EXPECT_TRUE(uitest::SaveScreenshot(*window->parentWidget(), "refmenu_TfmCategories"));
  frame_->MdiArea()->closeAllSubWindows();

  struct Link {
    const char* form;
    std::vector<TReferentItem*> selected;
    int32_t refNo;
    bool shown;
  };
  const Link links[] = {
      {"TfmCategories", {kitchen}, kTradeGroupsRefNo, false},
      {"TfmCategories", {kitchen}, kPriceTypesRefNo, true},
      {"TfmGroupEdit", {cold}, kTradeGroupsRefNo, true},
      {"TfmGroupEdit", {cold, hot}, kTradeGroupsRefNo, true},
      {"TfmGroupEdit", {kitchen}, kTradeGroupsRefNo, false},
      {"TfmGroupEdit", {cold, kitchen}, kTradeGroupsRefNo, false},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(std::string(l.form) + " with " + std::to_string(l.selected.size()) + " selected");
    TRefFormWindow* editor = menu_->OpenForm(l.form);
    ASSERT_NE(editor, nullptr);
    editor->Form().SelectGroups(l.selected);
    ASSERT_EQ(editor->Form().SelectedGroups(), l.selected);
    EXPECT_EQ(editor->Form().ShowRefProperty(cold, l.refNo), l.shown);
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// The menu editor: a dish made as a copy starts without the source's names,
// and tariff details are never made there.
TEST_F(RefMenuChain, TheMenuEditorCopiesADishWithoutItsNames) {
  TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  EXPECT_FALSE(form.CollectionAllowAdd(nullptr, GetClass("TTariffDetail")));
  int dishTab = -1;
  for (size_t i = 0; i < form.Tabs().size(); ++i)
    if (form.Tabs()[i].Collection == CollectionByRefNo(kMenuItemsRefNo)) dishTab = static_cast<int>(i);
  ASSERT_GE(dishTab, 0);
  ASSERT_TRUE(form.SelectTab(dishTab));
  TReferentItem* category = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  ASSERT_TRUE(form.SelectGroups({category}));
  auto* source = CollectionByRefNo(kMenuItemsRefNo)->Find<TVQ7MenuItem>(1);
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(source->GetItemName().empty());
  auto* copy = ObjectAs<TVQ7MenuItem>(form.AddNewItem(source->GetRealClass(), source, category));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  for (const char* name : {"Name", "AltName", "ShortName", "AltShortName"})
    EXPECT_EQ(GetStrProp(copy, copy->ClassType()->FindProperty(name)), "") << name;
  EXPECT_EQ(copy->FParent, source->FParent) << "the rest is copied";
  EXPECT_TRUE(form.UndoChanges());
  frame_->MdiArea()->closeAllSubWindows();
}

// "&Import Menu": offered outside the recycle bin; with one tree item
// selected it asks for a text file and sends it to the server under that
// item. The demo server has no menu import: its refusal is shown, nothing
// changes here, and a cancelled dialog or a selection of two sends nothing.
TEST_F(RefMenuChain, TheMenuEditorImportsAMenuFileUnderTheSelectedTreeItem) {
  test::TScriptedContext context;
  TRefFormWindow* window = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(window, nullptr);
  TfmRefEdit& form = window->Form();
  auto* tools = dynamic_cast<IFormToolCommands*>(&form);
  ASSERT_NE(tools, nullptr);
  const std::vector<TFormToolCommand> commands = tools->ToolCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_STREQ(commands[0].Name, "aImportMenu");
  EXPECT_STREQ(commands[0].Caption, "&Import Menu");
  EXPECT_EQ(commands[0].Position, 2);
  EXPECT_EQ(commands[0].Flags, 10);
  EXPECT_NE(window->View().findChild<QAction*>("aImportMenu"), nullptr);
  for (const bool bin : {false, true, false}) {
    form.SetRecycleBin(bin);
    bool visible = true, enabled = !bin;
    tools->UpdateToolCommand("aImportMenu", visible, enabled);
    EXPECT_EQ(enabled, !bin) << "recycle bin " << bin;
    EXPECT_TRUE(visible);
  }

  TTempFolder folder;
  const std::string file = folder.File("menu.txt");
  std::ofstream(file, std::ios::binary) << "Soup;1.50\r\nTea;0.80\r\n";
  std::vector<TFileChoice> asked;
  std::string answer;
  context.Dialogs.OnFile = [&](const TFileChoice& request) {
    asked.push_back(request);
    return answer;
  };
  std::vector<std::string> errors;
  RefEditErrorHook.Set([&](const std::string& message, const std::string&) {
    errors.push_back(message);
    return false;
  });
  ScopeExit reset([] { RefEditErrorHook.Reset(); });
  TReferentCollection* menuItems = CollectionByRefNo(kMenuItemsRefNo);
  const int32_t dishes = menuItems->GetCount();
  TReferentItem* starters = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  TReferentItem* mains = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(2);
  ASSERT_TRUE(starters && mains);

  struct Case {
    std::vector<TReferentItem*> groups;
    std::string file;
    bool asks, runs;
    const char* what;
  };
  const Case cases[] = {
      {{starters, mains}, file, false, false, "two tree items: no dialog"},
      {{starters}, "", true, false, "the dialog cancelled"},
      {{starters}, file, true, true, "a file under one category"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    errors.clear();
    answer = c.file;
    ASSERT_TRUE(form.SelectGroups(c.groups));
    EXPECT_EQ(tools->ExecuteToolCommand("aImportMenu"), c.runs);
    ASSERT_EQ(asked.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(asked[0].DefaultExt, "txt");
      EXPECT_EQ(asked[0].Filter, "Text files|*.txt|All files|*.*");
    }
    ASSERT_EQ(errors.size(), c.runs ? 1u : 0u);
    if (c.runs) {
      EXPECT_NE(errors[0].find("RefImportMenuFromFile is not available"), std::string::npos) << errors[0];
    }
    EXPECT_EQ(menuItems->GetCount(), dishes);
  }
  EXPECT_FALSE(tools->ExecuteToolCommand("aAddContent")) << "not a command of this form";
  frame_->MdiArea()->closeAllSubWindows();
}

// A combo group saved under the root of the combo groups editor (the demo has none).
TReferentItem* SaveComboGroup(TfmRefEdit& combo, const std::string& name) {
  TReferentItem* root = ObjectAs<TClassifier>(combo.Classifier())->GetRoot();
  if (root == nullptr || !combo.SelectGroups({root})) return nullptr;
  TReferentItem* group =
      combo.AddNewGroup(GetCollectionByRefNo(kModiGroupsRefNo, true, true), TModiGroupCombo::StaticClass(), root);
  TvqInspectorRow* row = combo.Inspector().FindRow("Name");
  if (group == nullptr || row == nullptr || !combo.Inspector().CommitValue(row, name)) return nullptr;
  return combo.sendModified(false) ? group : nullptr;
}

// Dishes dragged from the menu editor's tree and moved onto one selected
// combo group become its combo modifiers, named like the dishes and linked
// to them; a copy drop, a drag from the list or from the window itself, a
// non-dish among the dishes and two selected groups make nothing.
TEST_F(RefMenuChain, DishesDroppedOnAComboGroupBecomeItsComboModifiers) {
  TRefFormWindow* menuWindow = menu_->OpenForm("TfmCategEdit");
  ASSERT_NE(menuWindow, nullptr);
  TfmRefEdit& menuForm = menuWindow->Form();
  TRefFormWindow* comboWindow = menu_->OpenForm("TfmModifiersGroupsCombo");
  ASSERT_NE(comboWindow, nullptr);
  TfmRefEdit& combo = comboWindow->Form();
  TReferentItem* group = SaveComboGroup(combo, "Menu of the day");
  ASSERT_NE(group, nullptr);
  TReferentItem* root = ObjectAs<TClassifier>(combo.Classifier())->GetRoot();
  TReferentCollection* menuItems = CollectionByRefNo(kMenuItemsRefNo);
  std::vector<TReferentItem*> dishes;
  for (int32_t ident : {1, 2, 41}) dishes.push_back(menuItems->Find<TReferentItem>(ident));
  for (TReferentItem* dish : dishes) ASSERT_NE(dish, nullptr);
  TReferentItem* category = CollectionByRefNo(kCategListRefNo)->Find<TReferentItem>(1);
  ASSERT_NE(category, nullptr);
  TReferentCollection* modifiers = CollectionByRefNo(kModifiersRefNo);
  const int32_t before = modifiers->GetCount();

  TRefEditDrops fromMenu(menuForm), fromCombo(combo), onCombo(combo);
  struct Refused {
    TRefEditDrops* source;
    std::vector<TReferentItem*> dragged;
    bool fromTree;
    std::vector<TReferentItem*> selected;
    const char* what;
  };
  std::vector<TReferentItem*> withCategory = dishes;
  withCategory.push_back(category);
  const Refused refused[] = {
      {&fromMenu, dishes, false, {group}, "from the menu editor's list"},
      {&fromCombo, dishes, true, {group}, "from the combo window itself"},
      {&fromMenu, withCategory, true, {group}, "a category among the dishes"},
      {&fromMenu, {}, true, {group}, "nothing dragged"},
      {&fromMenu, dishes, true, {root, group}, "two groups selected"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    combo.SelectGroups(r.selected);
    ASSERT_EQ(combo.SelectedGroups(), r.selected);
    r.source->StartDrag(r.dragged, r.fromTree);
    EXPECT_NE(onCombo.Compute(TDropSpot::List, nullptr).Kind, dkExternal);
    EXPECT_FALSE(onCombo.Drop(TDropSpot::List, nullptr));
    onCombo.EndDrag();
  }
  EXPECT_EQ(modifiers->GetCount(), before);

  ASSERT_TRUE(combo.SelectGroups({group}));
  ASSERT_TRUE(fromMenu.StartDrag(dishes, true));
  EXPECT_EQ(GetDragSource().Window, &menuForm);
  EXPECT_EQ(onCombo.Compute(TDropSpot::List, nullptr).Kind, dkExternal);
  EXPECT_FALSE(onCombo.Drop(TDropSpot::List, nullptr, true)) << "a copy makes nothing";
  EXPECT_EQ(modifiers->GetCount(), before);
  ASSERT_TRUE(onCombo.Drop(TDropSpot::List, nullptr));
  onCombo.EndDrag();
  EXPECT_EQ(GetDragSource().Window, nullptr);
  std::vector<TReferentItem*> made;
  for (int32_t i = 0; i < modifiers->GetCount(); ++i)
    if (auto* modifier = ObjectAs<TModifier>(static_cast<TObject*>(modifiers->Item(i)));
        modifier && modifier->FParent == group->GetIdent())
      made.push_back(modifier);
  std::sort(made.begin(), made.end(), [](TReferentItem* a, TReferentItem* b) { return a->GetIdent() < b->GetIdent(); });
  ASSERT_EQ(made.size(), dishes.size());
  EXPECT_EQ(modifiers->GetCount(), before + 3);
  for (size_t i = 0; i < made.size(); ++i) {
    auto* modifier = ObjectAs<TModifier>(made[i]);
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(modifier->ClassType()->InheritsFrom(TModifierCombo::StaticClass()));
    EXPECT_EQ(modifier->FDish.Value(), dishes[i]->GetIdent());
    EXPECT_EQ(modifier->GetItemName(), dishes[i]->GetItemName());
    EXPECT_EQ(GetStrProp(modifier, modifier->ClassType()->FindProperty("AltName")),
              GetStrProp(dishes[i], dishes[i]->ClassType()->FindProperty("AltName")));
  }
  EXPECT_TRUE(combo.UndoChanges());
  EXPECT_EQ(modifiers->GetCount(), before);
  frame_->MdiArea()->closeAllSubWindows();
}

// A container of modifier groups is made on the root only: the modifiers
// editor wants the root as the one selected group, the combo groups editor
// the root first.
TEST_F(RefMenuChain, ContainersOfModifierGroupsAreMadeOnTheRoot) {
  struct Case {
    const char* form;
    const char* container;
    bool combo, onRoot, onGroup, onRootAndGroup;
  };
  const Case cases[] = {
      {"TfmModifiers", "TModiGroupUsualContainer", false, true, false, false},
      // Two groups: the editor's own rule already refuses.
      {"TfmModifiersGroupsCombo", "TModiGroupComboContainer", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    TRefFormWindow* window = menu_->OpenForm(c.form);
    ASSERT_NE(window, nullptr);
    TfmRefEdit& form = window->Form();
    TReferentItem* root = ObjectAs<TClassifier>(form.Classifier())->GetRoot();
    TReferentItem* group =
        c.combo ? SaveComboGroup(form, "Combo test") : CollectionByRefNo(kModiGroupsRefNo)->Find<TReferentItem>(1);
    ASSERT_TRUE(root && group);
    TvqAddAction* container = nullptr;
    for (const auto& action : form.AddActions())
      if (action->ItemClass == GetClass(c.container)) container = action.get();
    ASSERT_NE(container, nullptr);
    const std::pair<std::vector<TReferentItem*>, bool> selections[] = {
        {{root}, c.onRoot}, {{group}, c.onGroup}, {{root, group}, c.onRootAndGroup}};
    // The group commands are the tree's.
    form.SetFocusedArea(TvqArea::Groups);
    for (const auto& [selected, wanted] : selections) {
      form.SelectGroups(selected);
      ASSERT_EQ(form.SelectedGroups(), selected);
      bool visible = true, enabled = true;
      form.UpdateAddAction(*container, visible, enabled);
      EXPECT_EQ(visible && enabled, wanted)
          << selected.size() << " selected, first the root: " << (selected[0] == root);
    }
    frame_->MdiArea()->closeAllSubWindows();
  }
}

// The login's last preparation runs the settings analysis for the
// administrator (privilege 102) unless Shift is held; every run first brings
// the server's settings files, and the stored option decides whether the
// login run shows anything. The menu runs it forced and opens the styles editor.
TEST_F(RefMenuChain, TheSettingsAnalysisRunsAfterLoginAndFromTheMenu) {
  test::TScriptedContext context;
  TTempFolder folder{"vqanalysis"};
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  ConnectSettingsAnalysis(*frame_);
  int shown = 0;
  bool shift = false;
  context.Dialogs.OnModal(&ShowSysInfo, [&](TfmSysInfo& form) {
    ++shown;
    EXPECT_EQ(form.OnStart()->isChecked(), frame_->FormComponent()->FDoWarnChecks);
  });
  ShiftHeldHook.Set([&] { return shift; });
  // The demo's first waiter carries card 9123, outside the standard codes: the analysis always has a finding.
  ScopeExit restore([&] {
    DisconnectSettingsAnalysis();
    ShiftHeldHook.Reset();
    std::filesystem::current_path(was);
  });
  ASSERT_TRUE(UserHasPrivilege(102));

  struct Case {
    const char* what;
    bool shift, option;
    bool fetched;
    int shown;
  };
  for (const Case& c : {Case{"Shift held", true, true, false, 0}, Case{"option off", false, false, true, 0},
                        Case{"option on", false, true, true, 1}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("dflt.ini");
    shown = 0;
    shift = c.shift;
    frame_->Store()->SetActive(false);
    frame_->FormComponent()->FDoWarnChecks = c.option;
    PrepareManagerAfterLoad();
    EXPECT_EQ(std::filesystem::exists("dflt.ini"), c.fetched);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(frame_->Store()->Active(), c.fetched) << "the frame's store is read after the fetch";
  }

  auto entry = [](const char* name) {
    for (const TRefMenuEntry& e : RefMenuEntries())
      if (e.Kind == TRefMenuKind::Button && std::string_view(e.Name) == name) return e;
    ADD_FAILURE() << name;
    return TRefMenuEntry{};
  };
  shown = 0;
  shift = true;
  frame_->FormComponent()->FDoWarnChecks = false;
  menu_->Trigger(entry("bbSystemInfo"));
  EXPECT_EQ(shown, 1) << "the menu command ignores the option and Shift";

  menu_->Trigger(entry("bbStylesEditor"));
  TfmStylesEditor* editor = nullptr;
  for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
    if (auto* e = qobject_cast<TfmStylesEditor*>(sub->widget()); e && e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr) << "a window of the frame";
  menu_->Trigger(entry("bbStylesEditor"));
  EXPECT_EQ(&ShowStylesEditor(*frame_), editor) << "one editor for the program";
  editor->Cancel();
}

}  // namespace
}  // namespace vq::test

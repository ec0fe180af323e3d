// The reference-book menu over the demo chain: vq7refserv --init-demo makes
// a data folder, vq7refserv serves it on loopback, this process logs in and
// loads as the manager does, and the menu opens every editor form the
// program has, each over its collection.
#include "refmenu_chain.h"
#include "cashscreen/screenio.h"
#include "checkview/checkview.h"
#include "kernel/programcontext.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <fstream>
#include <iterator>

#include "inspector/settings/inspsettingsview.h"
#include "shell/menus/inspsettingswindow.h"
#include "support/currentdialogs.h"
#include "ui/propstore.h"

namespace vq::test {
namespace {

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
    for (const TvqTab& tab : form.TabSet().List())
      found = found || (tab.Collection && tab.Collection->GetRefID() == row.RefNo);
    EXPECT_TRUE(found);
    EXPECT_NE(form.Caption().find(row.Caption), std::string::npos) << form.Caption();
    EXPECT_FALSE(form.TabSet().List().empty());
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
    EXPECT_FALSE(form.Policies().Inspect->ShowProperty(name)) << name;
    EXPECT_FALSE(form.Policies().Inspect->AllowEditProperty(name)) << name;
  }
  EXPECT_TRUE(form.Policies().Inspect->ShowProperty("Name"));
  EXPECT_TRUE(form.Policies().Inspect->AllowEditProperty("FilePath"));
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
  form.Session().Rollback();
  frame_->MdiArea()->closeAllSubWindows();
}

TEST_F(RefMenuChain, RegistrationsCountTheFormsStillMissing) {
  EXPECT_EQ(registration_.Registered + static_cast<int>(registration_.Missing.size()), 110);
  EXPECT_EQ(registration_.Missing, std::vector<std::string>{});
  // Class infos open in their own form, as a link to one or its usage asks.
  TRefEditFormClass classInfos = FindRefEditFormClass(GetClass("TClassInfoItem"), kRefEditModeShow);
  ASSERT_NE(classInfos, nullptr);
  EXPECT_EQ(classInfos->Name, "TfmClassInfos");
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
  // The screen and check-view classes, as the manager registers them before
  // its menu (whatever other tests of this program did first).
  RegisterCashScreenClasses();
  RegisterCheckViewClasses();
  RegisterMenuLinkTypes();
  const TMenuRegistrationResult links = RegisterMenuLinkProperties();
  EXPECT_EQ(LinkPropertyRegistrations().size(), 46u);
  EXPECT_EQ(LinkByRefNoRegistrations().size(), 34u);
  // Left out: the property editors not built yet.
  const std::set<std::string> missing(links.Missing.begin(), links.Missing.end());
  const std::set<std::string> expectedMissing{"TGMenuItem.Operation: TVQ7Operation",
                                              "TImageListItem.ImageIndex: TImageNode",
                                              "TMapItem.ImageIndex: TImageNode", "TGMenuItem.ImageIndex: TImageNode"};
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
    // A screen component's link opens no editor window of its own.
    if (owner == nullptr || owner->InheritsFrom(TReferentItem::StaticClass())) {
      EXPECT_EQ(info->EditFormClass == nullptr, (row.Flags & 1) != 0 || info->ItemClass == nullptr ||
                                                    RefEditFormForClassHook(info->ItemClass) == nullptr);
    }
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
  currency.SetDialogs(test::CurrentProgramDialogs());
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
  printed.SetDialogs(test::CurrentProgramDialogs());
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
  const size_t demoTypes = size_t(devices->GetCount());
  std::vector<TReferentItem*> made;
  for (const char* name : {"Magnetic", "Barcode"}) {
    TReferentItem* type = devices->CreateNewItem(0);
    ASSERT_NE(type, nullptr);
    SetStrProp(type, type->ClassType()->FindProperty("Name"), name);
    made.push_back(type);
  }
  TLongSet256 demoBits;
  demoBits.Assign(reader->GetMcrDevTypes());
  ScopeExit drop([&] {
    reader->GetMcrDevTypes()->Assign(&demoBits);
    for (TReferentItem* type : made) type->Cancel();
  });
  const TPropInfo* types = reader->ClassType()->FindProperty("McrDevTypes");
  ASSERT_EQ(GetPropertyEditorClass(types, reader), TMcrDevTypesEdit::StaticEditorClass());
  TMcrDevTypesEdit dev(nullptr, 1, nullptr);
  dev.SetDialogs(test::CurrentProgramDialogs());
  dev.SetPropEntry(0, reader, types);
  dev.SetValue("[Barcode]");
  EXPECT_TRUE(reader->GetMcrDevTypes()->GetBit(made[1]->GetIdent()));
  EXPECT_FALSE(reader->GetMcrDevTypes()->GetBit(made[0]->GetIdent()));
  dev.GetValueText(text);
  EXPECT_EQ(text, "[Barcode]");
  TLongSetChooseModel chooser;
  ASSERT_TRUE(chooser.Execute(dev));
  EXPECT_EQ(chooser.TopNodes().size(), demoTypes + 2);
  for (const auto& node : chooser.Nodes()) EXPECT_FALSE(node.Group) << node.Caption;
}

TEST_F(RefMenuChain, TheDemoReportsFillTheReportsMenuAfterLogin) {
  // The demo chain's group "Sales" holds three reports: the submenu keeps them.
  EXPECT_EQ(menu_->BuildReportsMenu(), 3);
  menu_->HideEmptyReports();
  EXPECT_TRUE(menu_->Model().State("bsReports")->Visible);
  menu_->UpdateMenuState();
  EXPECT_TRUE(menu_->Model().State("bsReports")->Visible);
}

TEST_F(RefMenuChain, MenuShowsOnTheFrameAndServerCommandsReachTheServer) {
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
  TScriptedContext context;
  context.Dialogs.OnQuestion = [&asked](const std::string& text) {
    asked.push_back(text);
    return false;
  };
  menu_->Trigger(*TRefMenuModel::Find("bbSyncOn"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Do you really want to switch synchronization ON for all Cash Servers?");
  context.Dialogs.OnQuestion = [](const std::string&) { return true; };
  for (const char* name : {"bbSyncOff", "bbRecalAllPrices"}) {
    try {
      menu_->Trigger(*TRefMenuModel::Find(name));
      ADD_FAILURE() << name << " was not refused";
    } catch (const EReferentException& e) {
      EXPECT_NE(std::string(e.what()).size(), 0u) << name;
    }
  }
  // The server commands are enabled and reach the server: it saves its
  // references, and says why it cannot serve the others (no reporting
  // database here to recalculate cubes in, no cash servers to collect from,
  // no debug switch).
  ASSERT_NE(menu_->Action("bbSaveReferences"), nullptr);
  EXPECT_TRUE(menu_->Action("bbSaveReferences")->isEnabled());
  EXPECT_NO_THROW(menu_->Trigger(*TRefMenuModel::Find("bbSaveReferences")));
  const std::pair<const char*, const char*> refused[] = {
      {"bbRecalcCubes", "RefRecalcCubes is not available on this reference server: it has no reporting database"},
      {"bbCollectMidData", "CollectMidData is not available on this reference server: it has no cash servers"},
      {"bbDebugOn", "TurnDebugOn is not available"},
      {"bbDebugOff", "TurnDebugOff is not available"}};
  for (const auto& [name, why] : refused) {
    SCOPED_TRACE(name);
    ASSERT_NE(menu_->Action(name), nullptr);
    EXPECT_TRUE(menu_->Action(name)->isEnabled());
    try {
      menu_->Trigger(*TRefMenuModel::Find(name));
      ADD_FAILURE() << "not refused";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(why), std::string::npos) << e.Message();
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
  // Off by the demo's system parameters (tariffs, consumers, serving positions, bonuses). Drawers
  // as devices are on in the demo.
  const std::vector<std::string> expected{"bbTariffs", "bbTarifficationTypes", "bbConsummators", "bbPositions",
                                          "bbBonuses", "bbPositions"};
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
  // The frame's caption names the restaurant and the reporting server this station talks to.
  const auto caption = [](int32_t restaurant) {
    return "Tessary 7 Manager Station (Restaurant: " +
           FindItem(CollectionByRefNo(kRestaurantsRefNo), restaurant, true)->GetItemName() +
           ", server: Reporting [VQ7SRV])";
  };
  EXPECT_EQ(frame_->windowTitle().toStdString(), caption(before));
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
  EXPECT_EQ(frame_->windowTitle().toStdString(), caption(wanted));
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
    TvqInspectorModel inspector{test::CurrentProgramDialogs()};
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
    for (const TvqTab& tab : form->TabSet().List())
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
  using TfmRefEdit::TfmRefEdit;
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
  TRefFormWindow* editor = menu_->OpenForm(RefEditFormClassOf<TfmFramePriceTypes>(), ProgramDialogs());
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
  const bool located = FindInMainHierarchy(ProgramDialogs(), condition);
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
  for (size_t i = 0; i < form.TabSet().List().size(); ++i)
    if (form.TabSet().List()[i].Collection == CollectionByRefNo(kCurrenciesRefNo)) currencyTab = static_cast<int>(i);
  ASSERT_GE(currencyTab, 0);
  ASSERT_TRUE(form.SelectTab(currencyTab));
  auto* type = dynamic_cast<TCurrencyType*>(CollectionByRefNo(kCurrencyTypesRefNo)->Find(1));
  ASSERT_NE(type, nullptr);
  type->FFiscRegPayType2 = 7;
  ASSERT_TRUE(form.SelectGroups({type}));
  auto* fresh = dynamic_cast<TCurrency*>(form.Transfer().AddNewItem(nullptr, nullptr, type));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->FParent.Value(), type->GetIdent());
  EXPECT_EQ(fresh->FFiscRegPayType[1], 7);
  EXPECT_EQ(fresh->FFiscRegUnfiscType, type->FFiscRegUnfiscType);
  fresh->FName = dynstr040("Test coins");
  EXPECT_TRUE(form.Session().Save());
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
  for (size_t i = 0; i < form->TabSet().List().size(); ++i)
    if (form->TabSet().List()[i].Collection == CollectionByRefNo(kCurrenciesRefNo)) currencyTab = static_cast<int>(i);
  ASSERT_GE(currencyTab, 0);
  ASSERT_TRUE(form->SelectTab(currencyTab));
  TReferentItem* currencyType = nullptr;
  const std::function<void(const std::vector<std::unique_ptr<TvqClassTree::TNode>>&)> find =
      [&](const std::vector<std::unique_ptr<TvqClassTree::TNode>>& nodes) {
        for (const auto& node : nodes) {
          if (currencyType != nullptr) return;
          if (node->Item != nullptr && form->SelectGroups({node->Item}) && !form->Rows().Rows().empty()) {
            currencyType = node->Item;
            return;
          }
          form->Tree()->Expand(node.get());
          find(node->Children);
        }
      };
  find(form->Tree()->TopNodes());
  ASSERT_NE(currencyType, nullptr) << "no currency type with currencies";
  const size_t currencies = form->Rows().Rows().size();
  TReferentItem* currency = form->Rows().Rows().front().first;

  // No group: unrestricted, the items keep their own images.
  EXPECT_EQ(form->GetTradeGroupIdent(), 0);
  EXPECT_TRUE(form->IsTradeGroupUnrestricted());
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "");
  form->SetTradeGroup(999);
  EXPECT_EQ(form->GetTradeGroupIdent(), 0) << "an unknown group leaves none chosen";

  form->SetTradeGroup(3);
  ASSERT_EQ(form->GetTradeGroupIdent(), 3);
  auto* lunch = form->TradeGroup();
  EXPECT_FALSE(form->IsTradeGroupUnrestricted());
  // Lunch inherits from the chain's group, which holds no currency.
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "TradeGroupRemovedInh");
  form->SetIncludedOnly(true);
  EXPECT_TRUE(form->Rows().Rows().empty()) << "the lunch group includes no currency yet";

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
  ASSERT_EQ(form->Rows().Rows().size(), 1u);
  EXPECT_EQ(form->Rows().Rows().front().first, currency);
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "TradeGroupAdded");
  made.back()->FFlag = gdfRemove;
  form->RedrawEditor();
  EXPECT_TRUE(form->Rows().Rows().empty()) << "a removed currency leaves the list";
  form->SetIncludedOnly(false);
  EXPECT_EQ(form->Rows().Rows().size(), currencies);
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "TradeGroupRemoved");

  // The whole kind in the group: the currencies' tab cannot be narrowed, no marks.
  lunch->SetAllKind(toCurrency, true);
  EXPECT_TRUE(form->IsTradeGroupUnrestricted());
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "");
  lunch->SetAllKind(toCurrency, false);

  // Schedule marks are for items on sale: a currency keeps its mark.
  form->SetScheduleMarks(true);
  EXPECT_EQ(form->Policies().Rows->GetItemImageName(currency), "TradeGroupRemoved");
  form->SetScheduleMarks(false);

  // Clearing the group switches included-only off.
  form->SetIncludedOnly(true);
  form->SetTradeGroup(0);
  EXPECT_FALSE(form->IncludedOnly());
  EXPECT_EQ(form->Rows().Rows().size(), currencies);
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
  EXPECT_EQ(menuForm->Policies().Rows->GetItemImageName(dish), "FILTER_ALWAYS");
  menuForm->SetScheduleMarks(false);
  EXPECT_EQ(menuForm->Policies().Rows->GetItemImageName(dish), "TradeGroupRemovedInh");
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

// The Inspector Settings window keeps the text page's column widths in
// user.ini and finds them again the next time it opens.
TEST_F(RefMenuChain, InspectorSettingsKeepsItsColumnWidths) {
  TTempFolder folder{"vq_inspsettings_store"};
  const std::string saved = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit back([&] {
    FlushSharedIniImage();
    SetStoreBaseFolder(saved);
  });
  {
    TfmSettings window;
    ASSERT_TRUE(window.Opened());
    window.show();
    window.View()->TextTree()->header()->resizeSection(1, 222);
  }
  FlushSharedIniImage();
  std::ifstream ini(folder.File("user.ini"));
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("ColumnWidths="), std::string::npos) << text;
  TfmSettings again;
  again.show();
  EXPECT_EQ(again.View()->TextTree()->header()->sectionSize(1), 222);
}

// Opened from its menu entry, the window stands in an editor window of the
// main frame: the place the user gave that window is where it opens again.
TEST_F(RefMenuChain, InspectorSettingsOpensWhereItWasLeft) {
  TTempFolder folder{"vq_inspsettings_place"};
  const std::string saved = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  ScopeExit back([&] {
    FlushSharedIniImage();
    SetStoreBaseFolder(saved);
  });
  auto open = [this]() -> QMdiSubWindow* {
    menu_->Trigger(*EntryOf("TfmSettings"));
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
      if (qobject_cast<TfmSettings*>(sub->widget()) != nullptr) return sub;
    return nullptr;
  };
  QMdiSubWindow* first = open();
  ASSERT_NE(first, nullptr);
  const QRect placed(37, 23, 512, 344);
  first->setGeometry(placed);
  first->close();
  QCoreApplication::processEvents();
  ASSERT_EQ(frame_->MdiArea()->subWindowList().size(), 0);
  FlushSharedIniImage();
  std::ifstream ini(folder.File("user.ini"));
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("{NormPos}=\"37,23,549,367\""), std::string::npos) << text;
  EXPECT_EQ(text.find("ColumnWidths=\"\""), std::string::npos) << text;
  QMdiSubWindow* again = open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->geometry(), placed);
  frame_->MdiArea()->closeAllSubWindows();
}

}  // namespace
}  // namespace vq::test

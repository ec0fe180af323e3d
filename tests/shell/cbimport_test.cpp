// "Import Cost From &Cellarby" on the demo chain that vq7refserv serves on
// loopback: the settings' rules by the cost price type's warehouse version,
// the editors' lists, the department list, the runs from the action and the
// menu, and the server's refusal (it has no warehouse exchange) shown as the
// import's error.
#include <gtest/gtest.h>

#include <QPushButton>

#include <map>

#include "core/system/rpc.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsform.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/typinfo.h"
#include "shell/exchange/cbimportsettings.h"
#include "shell/menus/menuregs.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::shelltest {
namespace {

TEST(CB4ImportTexts, ListsDepartmentsAndTheirShownNames) {
  const struct {
    const char* text;
    std::vector<std::string> entries;
  } lists[] = {
      {"", {}},
      {"FOOD", {"FOOD"}},
      {"FOOD,DRINKS", {"FOOD", "DRINKS"}},
      {"\"Main store\" BAR", {"Main store", "BAR"}},
      {"\"a, b\",c d", {"a, b", "c", "d"}},
  };
  for (const auto& l : lists) EXPECT_EQ(CommaTextEntries(l.text), l.entries) << l.text;

  const std::pair<const char*, const char*> shown[] = {
      {"Kitchen;7", "Kitchen"}, {"Kitchen", "Kitchen"}, {"", ""}, {";3", ""}, {"a;b;c", "a"}};
  for (const auto& [value, text] : shown) EXPECT_EQ(DepartmentShown(value), text) << value;

  using Pairs = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(DepartmentPairs("Kitchen\r\nBar\nCellar\n", "7\nx\n99999999999\n"),
            (Pairs{{"Kitchen", 7}, {"Bar", 0}, {"Cellar", 0}}));
  EXPECT_EQ(DepartmentPairs("", ""), Pairs{});
  EXPECT_THROW(DepartmentPairs("Kitchen\nBar\n", "7\n"), EAssertionFailed);
}

// The manager logged in on the demo chain with every collection loaded.
class CB4ImportOfTheChain : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    RegisterStandardPropertyEditors();
    RegisterCostImportAction();
    context.Dialogs.OnMessage = [this](TMessageKind, const std::string& message) { done_.push_back(message); };
    CB4ImportStorageHook.Set([this] { return temp_.File("user.ini"); });
  }
  void TearDown() override {
    CB4ImportStorageHook.Reset();
    CB4ImportCallHook.Reset();
    chain_.Stop();
  }
  static int32_t InfoOf(TClass cls) { return CostClassInfoIdent(cls); }
  // The values a row's editor lists when its list opens.
  static std::vector<std::string> Values(TvqInspectorRow* row) {
    std::vector<std::string> values;
    if (row == nullptr) return values;
    row->Editor->InvalidateValueList();
    row->Editor->GetValues([&](const std::string& v, TObject*) { values.push_back(v); });
    return values;
  }
  static bool Shown(TSettingsItem& item, const std::string& name) {
    bool show = true;
    item.ShowProperty(name, show);
    return show;
  }

  test::TTempFolder temp_{"vqcb4import"};
  test::TDemoLogin chain_{"MANC"};
  std::vector<std::string> done_;
};

TEST_F(CB4ImportOfTheChain, TheCostPriceTypesVersionDecidesCodesModeAndOk) {
  ASSERT_EQ(CellarbyVersionText(kDemoWarehouse4Costs), "Cellarby 4");
  ASSERT_EQ(CellarbyVersionText(kDemoWarehouse5Costs), "Cellarby 5");
  EXPECT_EQ(CellarbyVersionText(1), "") << "a usual price type without a configuration";
  EXPECT_EQ(CellarbyVersionText(4242), "");

  TCB4importSettings settings;
  settings.SetArgs({TVarRec(TVQ7MenuItemUsual::StaticClass()), TVarRec(5)});
  // The chain describes the dishes' base class only.
  ASSERT_NE(FindClassInfo(TVQ7MenuItem::StaticClass()), nullptr);
  EXPECT_EQ(FindClassInfo(TVQ7MenuItemUsual::StaticClass()), nullptr);
  ASSERT_EQ(InfoOf(TVQ7MenuItemUsual::StaticClass()), FindClassInfo(TVQ7MenuItem::StaticClass())->GetIdent());
  EXPECT_EQ(settings.GetObjectRefNo().Value(), InfoOf(TVQ7MenuItemUsual::StaticClass()));
  EXPECT_EQ(settings.GetObjectIdent().Value(), 5);
  EXPECT_THROW(settings.SetArgs({TVarRec(TVQ7MenuItemUsual::StaticClass()), TVarRec(int64_t(1) << 40)}), ERangeError);
  EXPECT_EQ(settings.GetCB4CostType(), ctFIFO);
  EXPECT_TRUE(settings.GetTaxesInc());
  EXPECT_TRUE(settings.GetActiveOnly());
  EXPECT_FALSE(settings.CanApply());

  // Version 4: two stores leave the store empty, the one group is taken, an
  // average cost becomes FIFO; OK waits for a store.
  settings.SetCB4CostType(ctAVG);
  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse4Costs));
  EXPECT_EQ(settings.Mode(), 0);
  EXPECT_EQ(settings.GetStoreCode().Value(), "");
  EXPECT_EQ(settings.GetGroupCode().Value(), "FOOD");
  EXPECT_EQ(settings.GetCB4CostType(), ctFIFO);
  EXPECT_TRUE(Shown(settings, "StoreCode"));
  EXPECT_FALSE(Shown(settings, "DepartmentId"));
  EXPECT_FALSE(settings.CanApply());
  settings.SetStoreCode(TStringSelect("BAR"));
  EXPECT_TRUE(settings.CanApply());
  settings.SetCB4CostType(ctAVG);
  EXPECT_TRUE(Shown(settings, "CB4CostType"));
  EXPECT_EQ(settings.GetCB4CostType(), ctFIFO) << "shown for version 4";

  // Version 5: the codes are cleared again, the department is asked instead of the store.
  settings.SetCB4CostType(ctAVG);
  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse5Costs));
  EXPECT_EQ(settings.Mode(), 1);
  EXPECT_EQ(settings.GetCB4CostType(), ctAVG);
  EXPECT_EQ(settings.GetStoreCode().Value(), "");
  EXPECT_EQ(settings.GetGroupCode().Value(), "") << "two groups";
  EXPECT_FALSE(Shown(settings, "StoreCode"));
  EXPECT_TRUE(Shown(settings, "DepartmentId"));
  settings.SetGroupCode(TStringSelect("DRINKS"));
  EXPECT_FALSE(settings.CanApply());
  settings.SetDepartmentId(TStringSelect("Bar;3"));
  EXPECT_TRUE(settings.CanApply());
  settings.SetObjectRefNo(TLinkToSomeItem(0));
  EXPECT_FALSE(settings.CanApply());

  for (const char* name : {"CalculationDate", "ObjectRefNo", "ObjectIdent"}) {
    bool edit = true, store = true;
    settings.EditProperty(name, edit);
    settings.StoreProperty(name, store);
    EXPECT_FALSE(edit) << name;
    EXPECT_FALSE(store) << name;
  }
}

TEST_F(CB4ImportOfTheChain, TheEditorsListTheChainsClassesItemsCodesAndCostTypes) {
  RegisterMenuLinkTypes();  // the cost price type shows by its name
  RegisterMenuLinkProperties();
  TCB4importSettings settings;
  settings.SetArgs({TVarRec(TVQ7MenuItemUsual::StaticClass()), TVarRec(3)});
  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse4Costs));
  TSettingsFormModel model(settings, temp_.File("user.ini"), test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  TvqInspectorModel& inspector = form.Inspector();
  auto row = [&](const std::string& name) {
    TvqInspectorRow* r = inspector.FindRow(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
  };
  const std::map<std::string, std::string> editors = {
      {"ObjectRefNo", "TCB4DomainDataClassProperty"},
      {"ObjectIdent", "TCB4RefsObjectIdentProperty"},
      {"StoreCode", "TCB4StoreCode"},
      {"GroupCode", "TCB4GroupCode"},
      {"CB4CostType", "TCB4CostTypeProperty"},
  };
  for (const auto& [name, editor] : editors)
    if (TvqInspectorRow* r = row(name)) {
      EXPECT_STREQ(r->Editor->EditorClassName(), editor.c_str()) << name;
    }

  // The class infos of the cost item classes the chain has; the dishes of the chosen one.
  const std::string dishInfo = FindClassInfo(TVQ7MenuItem::StaticClass())->GetCaption(false);
  const std::vector<std::string> classes = Values(row("ObjectRefNo"));
  EXPECT_NE(std::find(classes.begin(), classes.end(), dishInfo), classes.end());
  TvqInspectorRow* ident = row("ObjectIdent");
  inspector.LoadValue(ident);
  EXPECT_EQ(ident->Value, RefItemOf<TReferentItem>(kMenuItemsRefNo, 3)->GetCaption(false));
  EXPECT_EQ(Values(ident).size(), std::size_t(kDemoCategories * kDemoDishesPerCategory));

  EXPECT_EQ(Values(row("StoreCode")), (std::vector<std::string>{"Main store", "BAR"}));
  EXPECT_EQ(Values(row("GroupCode")), (std::vector<std::string>{"FOOD"}));
  inspector.CommitValue(row("StoreCode"), "Main store");
  EXPECT_EQ(settings.GetStoreCode().Value(), "Main store");
  EXPECT_TRUE(model.OkEnabled());

  // No average cost for version 4, all three for version 5.
  EXPECT_EQ(Values(row("CB4CostType")), (std::vector<std::string>{"LIFO", "FIFO"}));
  inspector.CommitValue(row("CB4CostType"), "AVG");
  EXPECT_EQ(settings.GetCB4CostType(), ctFIFO) << "not offered, not taken";
  inspector.CommitValue(row("CB4CostType"), "LIFO");
  EXPECT_EQ(settings.GetCB4CostType(), ctLIFO);
  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse5Costs));
  EXPECT_EQ(SuitableCostTypes(&settings), (std::vector<TCB4CostType>{ctLIFO, ctFIFO, ctAVG}));
  EXPECT_EQ(Values(row("GroupCode")), (std::vector<std::string>{"FOOD", "DRINKS"}));
  settings.SetSelfCostType(TLinkToPriceTypeCosts(0));
  EXPECT_TRUE(SuitableCostTypes(&settings).empty());
  EXPECT_TRUE(SuitableCostTypes(nullptr).empty());
  // A configuration named as version 4 offers no average cost either.
  auto* type5 = RefItemOf<TPriceType>(kPriceTypesRefNo, kDemoWarehouse5Costs);
  auto* config5 = RefItemOf<TCellarbyConfig>(kCellarbyConfigsRefNo, kDemoWarehouse5Config);
  const dynstr040 name = config5->FName;
  config5->FName = dynstr040("cellarby 4");
  settings.SetSelfCostType(TLinkToPriceTypeCosts(type5->GetIdent()));
  EXPECT_EQ(SuitableCostTypes(&settings), (std::vector<TCB4CostType>{ctLIFO, ctFIFO}));
  config5->FName = name;

  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse4Costs));
  settings.SetStoreCode(TStringSelect("BAR"));
  inspector.RefreshRows(true);
  form.resize(480, 420);
  form.UpdateOk();
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Cellarby Import Parameters");
  EXPECT_TRUE(form.OkButton()->isEnabled());
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TCB4importSettings"));
}

TEST_F(CB4ImportOfTheChain, TheDepartmentListComesFromTheServerAndStoresTheChosenId) {
  RegisterMenuLinkTypes();
  RegisterMenuLinkProperties();
  TCB4importSettings settings;
  settings.SetArgs({TVarRec(TVQ7MenuItemUsual::StaticClass()), TVarRec(1)});
  settings.SetSelfCostType(TLinkToPriceTypeCosts(kDemoWarehouse5Costs));
  TSettingsFormModel model(settings, temp_.File("user.ini"), test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  TvqInspectorRow* row = form.Inspector().FindRow("DepartmentId");
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->Editor->EditorClassName(), "TDepartmentRidProperty");
  // This server has no warehouse exchange: opening the list shows its reason.
  try {
    Values(row);
    ADD_FAILURE() << "the list opened";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("RefImportCB5GetDepartList is not available on this reference server"),
              std::string::npos)
        << e.Message();
  }
  form.resize(480, 420);
  form.show();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TCB4importSettings_version5"));

  // A warehouse that answers: the call gets a fresh copy of the settings.
  std::vector<std::string> asked;
  CB4ImportCallHook.Set([&](const std::string& function, TCB4importSettings& sent) {
    asked.push_back(function + " " + sent.GetGroupCode().Value() + " " +
                    std::to_string(sent.GetSelfCostType().Value()));
    EXPECT_NE(&sent, &settings);
    return std::pair<std::string, std::string>("Kitchen\nBar\n", "7\nnone\n");
  });
  settings.SetGroupCode(TStringSelect("FOOD"));
  EXPECT_EQ(Values(row), (std::vector<std::string>{"Kitchen", "Bar"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"RefImportCB5GetDepartList FOOD 52"}));
  const struct {
    const char* chosen;
    const char* stored;
    const char* shown;
  } choices[] = {
      {"Kitchen", "Kitchen;7", "Kitchen"},
      {"Bar", "Bar;0", "Bar"},
      {"Cellar", "Bar;0", "Bar"},  // not in the list: nothing changes
      {"", "", ""},
  };
  for (const auto& c : choices) {
    form.Inspector().CommitValue(row, c.chosen);
    EXPECT_EQ(settings.GetDepartmentId().Value(), c.stored) << c.chosen;
    std::string text;
    row->Editor->GetValueText(text);
    EXPECT_EQ(text, c.shown) << c.chosen;
  }
  // Names and ids that do not pair up.
  CB4ImportCallHook.Set([](const std::string&, TCB4importSettings&) {
    return std::pair<std::string, std::string>("Kitchen\nBar\n", "7\n");
  });
  EXPECT_THROW(Values(row), EAssertionFailed);
}

TEST_F(CB4ImportOfTheChain, TheImportAsksTheServerByVersionAndShowsItsRefusal) {
  // What the dialog was given, and the choice its user makes.
  std::vector<std::string> dialogs;
  int32_t choose = kDemoWarehouse4Costs;
  bool accept = true;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = static_cast<TCB4importSettings&>(model.Item());
    dialogs.push_back(std::to_string(item.GetObjectRefNo().Value()) + "/" +
                      std::to_string(item.GetObjectIdent().Value()));
    item.SetSelfCostType(TLinkToPriceTypeCosts(choose));
    item.SetStoreCode(TStringSelect("BAR"));
    item.SetGroupCode(TStringSelect("FOOD"));
    item.SetDepartmentId(TStringSelect("Kitchen;7"));
    return accept && model.OkEnabled();
  });
  TReferentItem* dish = RefItemOf<TReferentItem>(kMenuItemsRefNo, 7);
  ASSERT_NE(dish, nullptr);
  const std::string dishInfo = std::to_string(InfoOf(dish->ClassType()));

  const struct {
    int32_t priceType;
    const char* refused;
  } versions[] = {
      {kDemoWarehouse4Costs, "RefImportCB4CostType is not available on this reference server: it has no accounting"},
      {kDemoWarehouse5Costs, "RefImportCB5CostType is not available on this reference server: it has no accounting"},
  };
  for (const auto& v : versions) {
    choose = v.priceType;
    try {
      RunCostImportForItem(dish);
      ADD_FAILURE() << "no refusal for " << v.priceType;
    } catch (const ERPCRunCdeclException& e) {
      EXPECT_NE(e.Message().find(v.refused), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(dialogs, (std::vector<std::string>{dishInfo + "/7", dishInfo + "/7"}));
  EXPECT_TRUE(done_.empty()) << "no success after a refusal";

  // The choice is kept for the next import; the item is not.
  TCB4importSettings kept;
  kept.SetName("instanceOfTCB4importSettings");
  {
    TSettingsFormModel restore(kept, temp_.File("user.ini"), test::CurrentProgramDialogs());
    restore.RestoreValues();
  }
  EXPECT_EQ(kept.GetSelfCostType().Value(), kDemoWarehouse5Costs);
  EXPECT_EQ(kept.GetObjectIdent().Value(), 0);

  // A cost price type without a warehouse: no remote call, and still done.
  std::vector<std::string> calls;
  CB4ImportCallHook.Set([&](const std::string& function, TCB4importSettings&) {
    calls.push_back(function);
    return std::pair<std::string, std::string>();
  });
  auto* type = RefItemOf<TPriceType>(kPriceTypesRefNo, kDemoWarehouse5Costs);
  const TLinkToCellarbyConfig link = type->FCBSettingsLink;
  type->FCBSettingsLink = TLinkToCellarbyConfig(0);
  choose = kDemoWarehouse5Costs;
  EXPECT_TRUE(RunCostImport(dish->ClassType(), dish->GetIdent()));
  type->FCBSettingsLink = link;
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(done_, (std::vector<std::string>{"Cost import done"}));

  // A combo modifier imports for its dish.
  TModifierCombo combo(900);
  combo.FDish = TLinkToVQ7MenuItemUsual(7);
  dialogs.clear();
  done_.clear();
  choose = kDemoWarehouse4Costs;
  RunCostImportForItem(&combo);
  EXPECT_EQ(calls, (std::vector<std::string>{"RefImportCB4CostType"}));
  EXPECT_EQ(done_, (std::vector<std::string>{"Cost import done"}));
  // The menu command names no item and the category list's class info; the
  // chain has none, so OK stays off and nothing is asked.
  EXPECT_EQ(InfoOf(TCategListItem::StaticClass()), 0);
  EXPECT_FALSE(RunCostImport(TCategListItem::StaticClass(), 0));
  RunCostImportCommand();
  // Cancel stops; no item, no dialog.
  accept = false;
  EXPECT_FALSE(RunCostImport(dish->ClassType(), dish->GetIdent()));
  RunCostImportForItem(nullptr);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(done_.size(), 1u);
  EXPECT_EQ(dialogs, (std::vector<std::string>{dishInfo + "/7", "0/0", "0/0", dishInfo + "/7"}));
}

// The reference editor's action: registered once, for the cost item classes,
// enabled for exactly one selected item, running the import for it.
TEST_F(CB4ImportOfTheChain, TheActionServesOneSelectedCostItem) {
  RegisterCostImportAction();  // again: still once
  std::vector<TRefEditActionCommon*> found;
  for (TRefEditActionCommon* a : GetRefEditActions())
    if (a->ActionClassName() == "TCostImportAction") found.push_back(a);
  ASSERT_EQ(found.size(), 1u);
  TRefEditActionCommon& action = *found.front();
  for (TClass cls : {TVQ7MenuItemUsual::StaticClass(), TCategListItemUsual::StaticClass(), TCategory::StaticClass(),
                     TModifierUsual::StaticClass(), TModiGroupUsual::StaticClass(), TModifierCombo::StaticClass()})
    EXPECT_TRUE(action.SupportsClass(cls)) << cls->ClassName();
  EXPECT_FALSE(action.SupportsClass(TCurrency::StaticClass()));

  TReferentItem* first = RefItemOf<TReferentItem>(kMenuItemsRefNo, 1);
  TReferentItem* second = RefItemOf<TReferentItem>(kMenuItemsRefNo, 2);
  std::vector<std::string> dialogs;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    dialogs.push_back(std::to_string(static_cast<TCB4importSettings&>(model.Item()).GetObjectIdent().Value()));
    return false;
  });
  const struct {
    std::vector<TReferentItem*> items;
    bool enabled;
  } selections[] = {{{}, false}, {{first}, true}, {{first, second}, false}};
  for (const auto& sel : selections) {
    TRefEditActionInfo info;
    info.Items = sel.items;
    action.UpdateInfo(info);
    EXPECT_EQ(info.Caption, "Import Cost From &Cellarby");
    EXPECT_EQ(info.Hint, "Import Cost From Cellarby");
    EXPECT_EQ(info.Enabled, sel.enabled) << sel.items.size();
    action.Execute(info);
  }
  EXPECT_EQ(dialogs, std::vector<std::string>{"1"}) << "only the one selected item is imported";
}

}  // namespace
}  // namespace vq::shelltest

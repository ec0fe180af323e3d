#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/meta/generatedprops.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/collnotify.h"
#include "kernel/taskkernel.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "shell/hooks/propapplic.h"

namespace vq::rulestest {

// An item of a class no rule names.
class TOtherItem : public TReferentItem {
  VQ_OBJECT(TOtherItem, TReferentItem)
 public:
  using TReferentItem::TReferentItem;
};

VQ_BEGIN_CLASS(TOtherItem)
VQ_END_CLASS

namespace {

class PropertyRulesTest : public ::testing::Test {
 protected:
  PropertyRulesTest() {
    ParameterValueTextsHook.Set([this](std::int32_t ident) { return paramTexts_[ident]; });
    PrivilegeHook.Set([this](std::int32_t n) { return n != 1 || privilege1_; });
    RuleParamBoolHook.Set([](std::int32_t, bool fallback) { return fallback; });
    RuleParamStringHook.Set([](std::int32_t) { return std::string(); });
  }
  template <class T>
  T* Item(std::int32_t ident) {
    auto owned = std::make_unique<T>(ident);
    T* raw = owned.get();
    items_.push_back(std::move(owned));
    return raw;
  }
  // A loaded collection of T under the running manager, for the items a
  // rule's item refers to.
  template <class T>
  TReferentCollection* Loaded(std::int32_t refNo, const char* name) {
    return Register(new TReferentCollection(T::StaticClass(), 4, 4), refNo, name);
  }
  template <class T>
  static T* In(TReferentCollection* collection, std::int32_t ident) {
    return static_cast<T*>(collection->CreateItem(ident));
  }

  std::vector<std::unique_ptr<TReferentItem>> items_;
  std::map<std::int32_t, std::vector<std::string>> paramTexts_;
  // A cash group whose fiscal module uses register type `type`, and the
  // collection-change notifier that collects the types in use.
  void UseFiscalRegisterType(std::int32_t type) {
    auto* descript = new TWModDescript;
    descript->FFileName = "FR.DLL";
    descript->FModIdent = 1;
    auto* typeNum = static_cast<TWModParameter*>(descript->GetParams()->CreateItem(4));
    typeNum->FParName = "#RO#FiscRegTypeNum";
    typeNum->FParType = 1;
    typeNum->FDefInt = type;
    GetWorkModDescList(false)->AddSorted(descript);
    StartManager();
    RefCollectionNames()[std::size_t(kCashGroupsRefNo)] = "CASHGROUPS";
    groups_ = new TCashGroups;  // the manager's stop frees it
    groups_->SetName("CASHGROUPS");
    groups_->MarkLoaded();
    auto* group = static_cast<TCashGroup*>(groups_->CreateItem(1));
    group->ConfigList->Add("FR.DLL", 1, 0)->FModClass = 2120;
    CreateCollChangesNotificator()->RebuildFiscalDevices();
  }
  void StartManager() {
    if (task0_) return;
    task0_ = std::make_unique<TTask0Scope>();
    StartBaseReferenceManager(false, "STATION1");
  }
  // A loaded collection of the running manager under its fixed number; the
  // manager's stop frees it.
  template <class C>
  C* Register(C* collection, std::int32_t refNo, const char* name) {
    StartManager();
    RefCollectionNames()[std::size_t(refNo)] = name;
    collection->SetName(name);
    collection->MarkLoaded();
    return collection;
  }
  ~PropertyRulesTest() override {
    FreeCollChangesNotificator();
    DoneWorkModClient();
    if (task0_) {
      StopBaseReferenceManager();
      task0_.reset();
    }
  }
  TCashGroups* groups_ = nullptr;
  std::unique_ptr<TTask0Scope> task0_;
  bool privilege1_ = false;
};

struct Case {
  TObject* object;
  const char* name;
  bool shown;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(IsPropertyApplicable(c.name, c.object), c.shown)
        << c.name << " of " << (c.object ? c.object->ClassName() : "nil");
}

TEST_F(PropertyRulesTest, PresetIdentZeroAndNil) {
  auto* other = Item<TOtherItem>(5);
  auto* zero = Item<TOtherItem>(0);
  ExpectCases({{other, "OvalisPreset", false},
               {other, "Name", true},
               {zero, "Name", false},
               {zero, "OvalisPreset", false},
               {nullptr, "Name", false}});
  privilege1_ = true;
  ExpectCases({{other, "OvalisPreset", true}, {zero, "OvalisPreset", false}});
}

TEST_F(PropertyRulesTest, CurrencyRulesFollowItsTypeAndFiscalPayTypes) {
  auto* type = In<TCurrencyType>(Loaded<TCurrencyType>(kCurrencyTypesRefNo, "CURRENCYTYPES"), 1);
  auto* cash = Item<TCurrency>(10);
  cash->FParent = TLinkToCurrencyType(1);
  auto* typeless = Item<TCurrency>(11);
  typeless->FParent = TLinkToCurrencyType(2);  // no such type
  UseFiscalRegisterType(2);
  type->FCurrencyFormat = pltCrCard;
  cash->FMaxPercent = TPercent(kPercent100);
  ExpectCases({
      {cash, "FiscRegPayType3", true},
      {cash, "FiscRegPayType2", false},
      {cash, "FiscRegPayType0", false},
      {cash, "FiscRegPayType9", false},
      {cash, "FISCDEVPARAMS^Port", true},
      {cash, "Discount", true},
      {cash, "MaxPercent", true},
      {cash, "AuthorizeTerminal", true},
      {cash, "MagnCardType", false},
      {cash, "ExtraInfoNeeded", true},
      {cash, "RestrictThisInChange", true},
      {cash, "TipCharge", false},
      {cash, "Format", false},
      {cash, "AutoChange", true},
      {cash, "CalcAsDiscount", true},
      {cash, "ReserveFiscal", false},
      {cash, "Name", true},
      {typeless, "RestrictThisInChange", false},
      {typeless, "Discount", false},
      {typeless, "MInterface", false},
  });
  cash->FFiscRegUnfiscType = fruNoReceipt;
  cash->FFlags.Include(cfBasicCurr);
  cash->FFlags.Include(cfExtraInfoNeeded);
  cash->FFlags.Include(cfExtraInfoWithKB);
  cash->FDiscount = 3;
  type->FCurrencyFormat = pltOneDishOnly;
  ExpectCases({{cash, "FiscRegPayType3", false},
               {cash, "ReserveFiscal", true},
               {cash, "TipCharge", false},
               {cash, "Format", true},
               {cash, "MaxPercent", false},
               {cash, "UseComboCategory", true},
               {cash, "DiscountAllDishes", false},
               {cash, "CalcAsDiscount", false}});
  // Discount 3 exists once the discounts are loaded.
  In<TDiscount>(Loaded<TDiscount>(kDiscountsRefNo, "DISCOUNTS"), 3);
  ExpectCases({{cash, "DiscountAllDishes", true}});
  cash->FDiscount = 4;
  ExpectCases({{cash, "DiscountAllDishes", false}});
  auto* type2 = Item<TCurrencyType>(2);
  type2->FFiscRegUnfiscType = fruFiscal;
  ExpectCases({{type2, "FiscRegPayType3", true}, {type2, "FiscRegPayType1", false}});
}

TEST_F(PropertyRulesTest, DiscountDetailsShowTheValueFieldOfTheirDiscount) {
  TReferentCollection* discounts = Loaded<TDiscount>(kDiscountsRefNo, "DISCOUNTS");
  auto* percent = In<TDiscount>(discounts, 1);
  percent->FCountType = ctPercent;
  auto* amount = In<TDiscount>(discounts, 2);
  amount->FCountType = ctAmount;
  auto* ofPercent = Item<TDiscountDetail>(11);
  ofPercent->FDiscount = TLinkToDiscount(1);
  auto* ofAmount = Item<TDiscountDetail>(12);
  ofAmount->FDiscount = TLinkToDiscount(2);
  auto* orphan = Item<TDiscountDetail>(13);
  orphan->FDiscount = TLinkToDiscount(3);  // no such discount
  ofPercent->FFlags.Include(ddfFromQnt);
  ExpectCases({{ofPercent, "DPercent", true},
               {ofPercent, "Amount", false},
               {ofAmount, "DPercent", false},
               {ofAmount, "Amount", true},
               {orphan, "DPercent", false},
               {orphan, "Amount", false},
               {ofPercent, "UseQntType", true},
               {ofPercent, "FromAmountEffectsExcess", false},
               {ofAmount, "FromQnt", false},
               {orphan, "Category", false},
               {amount, "AllowMultiple", true},
               {percent, "AllowMultiple", false},
               {amount, "ExcludeFromEarnings", false},
               {amount, "MagnCardType", true},
               {amount, "DiscountDistrMode", false}});
  amount->FMode = dmMarkup;
  amount->FChargeMenuItem = TLinkToVQ7MenuItemUsual(7);
  amount->FFlags.Include(dfUnfiscalOperation);
  // A card-reader algorithm bound to the markup.
  auto* algorithms = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
  auto* algorithm = static_cast<TMcrAlgorithm*>(algorithms->CreateItem(1));
  algorithm->FObjType = mtDiscount;
  algorithm->FObjID = amount->GetIdent();
  ExpectCases({{amount, "ExcludeFromEarnings", true}, {amount, "IgnoreCardExpireDate", false}});
}

TEST_F(PropertyRulesTest, PriceFormulasAndPriceTypes) {
  auto* type = In<TPriceType>(Loaded<TPriceType>(kPriceTypesRefNo, "PRICETYPES"), 1);
  type->FFlags = {ptConsumPercent};
  auto* classifier = Item<TPriceFormula>(2);
  classifier->FScope = fsClassifier;
  auto* consum = Item<TPriceFormula>(3);
  consum->FScope = fsConsumClassifier;
  auto* bonus = Item<TPriceFormula>(4);
  bonus->FScope = fsBonusClassifier;
  auto* typeless = Item<TPriceFormula>(5);
  typeless->FScope = fsConsumClassifier;
  typeless->FPriceType = 2;  // no such price type
  for (TPriceFormula* f : {classifier, consum, bonus}) f->FPriceType = 1;
  ExpectCases({{classifier, "ClearPrice", false},
               {classifier, "DiscMarkup", false},
               {consum, "ClearPrice", true},
               {consum, "DiscMarkup", true},
               {bonus, "ClearPrice", false},
               {bonus, "DiscMarkup", false},
               {typeless, "ClearPrice", false},
               {typeless, "DiscMarkup", false},
               {type, "ConsumPercent", true},
               {type, "CBCellarby", true}});
  consum->FFlags.Include(ffClearPrice);
  type->FFlags.Include(ptNotPrice);
  ExpectCases({{consum, "DiscMarkup", false}, {type, "BonusPercent", false}});
}

TEST_F(PropertyRulesTest, ParametersShowTheirOwnValueKindAndEnumSource) {
  TParameters params;
  auto* enumGuid = static_cast<TParameter*>(params.CreateItem(1));
  enumGuid->FParType = ptEnum;
  enumGuid->FEnumType = String40("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}");
  auto* enumPlain = static_cast<TParameter*>(params.CreateItem(2));
  enumPlain->FParType = ptEnum;
  enumPlain->FEnumType = String40("B7F909EE-AE7B-40F7-B71A-5718EF155C3C");
  auto* text = static_cast<TParameter*>(params.CreateItem(3));
  text->FParType = ptString;
  text->FFlags = {pfAltLang};
  ExpectCases({{enumGuid, "EnumData", true},
               {enumGuid, "EnumValue", false},
               {enumPlain, "EnumData", false},
               {enumPlain, "EnumValue", true},
               {enumGuid, "BoolValue", false},
               {text, "StringValue", true},
               {text, "ShortValue", false},
               {text, "AltStringValue", true},
               {text, "MinValue", false},
               {text, "Comment", true}});
  EXPECT_TRUE(IsGuidText("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}"));
  EXPECT_FALSE(IsGuidText("{B7F909EE-AE7B-40F7-B71A-5718EF155C3G}"));
  EXPECT_FALSE(IsGuidText("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C"));
}

TEST_F(PropertyRulesTest, ParameterExceptionsShowTheValueRowsOfTheirParameter) {
  auto* params = Register(new TParameters, kParametersRefNo, "PARAMETERS");
  auto* text = static_cast<TParameter*>(params->CreateItem(7));
  text->FParType = ptString;
  text->FFlags = {pfAltLang};
  auto* number = static_cast<TParameter*>(params->CreateItem(8));
  number->FParType = ptInteger;
  auto* byGuid = static_cast<TParameter*>(params->CreateItem(9));
  byGuid->FParType = ptEnum;
  byGuid->FEnumType = String40("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}");
  auto* onText = Item<TParameterException>(1);
  onText->FParameter = 7;
  auto* onNumber = Item<TParameterException>(2);
  onNumber->FParameter = 8;
  auto* onEnum = Item<TParameterException>(3);
  onEnum->FParameter = 9;
  auto* orphan = Item<TParameterException>(4);
  orphan->FParameter = 99;
  ExpectCases({{onText, "StringValue", true},
               {onText, "AltStringValue", true},
               {onText, "BoolValue", false},
               {onNumber, "ShortValue", true},
               {onNumber, "StringValue", false},
               {onNumber, "AltStringValue", false},
               {onEnum, "EnumData", true},
               {onEnum, "EnumValue", false},
               {orphan, "BoolValue", true},
               {orphan, "StringValue", false}});
}

TEST_F(PropertyRulesTest, UserAttributesTablesAndCardAlgorithms) {
  auto* table = Item<Tvq7Table>(1);
  auto* rated = Item<Tvq7Table>(2);
  rated->FHallPlanItemKind = pikRated;
  auto* other = Item<TOtherItem>(3);
  paramTexts_[182] = {"2"};
  ExpectCases({{table, "UserAttribute3", false},
               {table, "UserAttribute2", true},
               {table, "UserAttribute", true},
               {other, "UserAttribute1", false},
               {table, "Lane", false},
               {rated, "Lane", true},
               {rated, "PagerMsgNum", false},
               {table, "PagerMsgNum", true}});
  paramTexts_[182] = {"1", "x", "3"};  // an active exception entry holds 3
  ExpectCases({{table, "UserAttribute3", true}});

  auto* mcr = Item<TMcrAlgorithm>(4);
  mcr->FAlgType = mcrCheckPrefix;
  mcr->FObjType = mtDiscount;
  ExpectCases({{mcr, "Prefix", true}, {mcr, "DLLName", false}, {mcr, "FillEdit", false}});
  mcr->FObjID = 9;
  ExpectCases({{mcr, "FillEdit", true}});
}

// Service checks, courses and the void and deposit reasons decide from their
// own flags, layout links and card and cash kinds.
TEST_F(PropertyRulesTest, ServiceChecksCoursesAndReasonsFollowTheirOwnSettings) {
  auto* plain = Item<TServiceCheck>(1);
  auto* warning = Item<TServiceCheck>(2);
  warning->FFlags.Include(scQuantityWarning);
  auto* printed = Item<TServiceCheck>(3);
  printed->FMaket = 4;
  printed->FRemindMaket = 5;
  printed->FGroupSifr = 7;
  auto* timed = Item<TKurs>(4);
  auto* draft = Item<TKurs>(5);
  draft->FFlags.Include(kfDraft);
  auto* manual = Item<TKurs>(6);
  manual->FFlags.Include(kfManually);
  auto* named = Item<TOrderVoid>(7);
  named->FFlags.Include(ovfInputName);
  auto* unnamed = Item<TOrderVoid>(8);
  auto* cardFiscal = Item<TDepositCollectReason>(9);
  cardFiscal->FCardDeposit = nyfFiscal;
  auto* cardPlain = Item<TDepositCollectReason>(10);
  cardPlain->FCardWithdrawal = nyfYes;
  auto* prepay = Item<TDepositCollectReason>(11);
  prepay->FFlags.Include(dcrPrepay);
  auto* cashFiscal = Item<TDepositCollectReason>(12);
  cashFiscal->FCashOut = nyfFiscal;
  cashFiscal->FUndistrMarkup = TLinkToUndistributedMarkup(3);
  ExpectCases({{plain, "RemindMaket", true},
               {warning, "VoidMaket", false},
               {plain, "BothPrintType", false},
               {printed, "BothPrintType", true},
               {warning, "Common4Classif", false},
               {printed, "Common4Classif", true},
               {timed, "MinutesToNext", true},
               {draft, "MinutesToNext", false},
               {manual, "MinutesToNext", false},
               {timed, "Format", false},
               {manual, "Format", true},
               {named, "Format", true},
               {unnamed, "Format", false},
               {cardFiscal, "TransactionCode", true},
               {cardFiscal, "TransmitSpent", true},
               {cardFiscal, "UndistrMarkup", true},
               {cardPlain, "TransactionCode", true},
               {cardPlain, "TransmitSpent", false},
               {cardPlain, "UndistrMarkup", false},
               {prepay, "TransactionCode", false},
               {prepay, "UndistrMarkup", true},
               {prepay, "LateDeleteMarkup", true},
               {cardPlain, "UseOfAdvanceCurrency", false},
               {cashFiscal, "UndistrMarkup", true},
               {cashFiscal, "TransactionCode", false}});
}

TEST_F(PropertyRulesTest, LayoutsPriceTypesDevicesAndEmployeesReadTheirOwnRelations) {
  auto* documents = Register(new TVQ7Documents, kDocumentsRefNo, "DOCUMENTS");
  auto* bill = static_cast<TVQ7Document*>(documents->CreateItem(1));
  bill->FIsFiscal = true;
  auto* report = static_cast<TVQ7Document*>(documents->CreateItem(2));
  report->FIsReport = true;
  report->FDocument = TLinkToDocument(31);  // under the customer-relations document
  auto* makets = Register(new TMakets, kMaketsRefNo, "MAKETS");
  auto* billLayout = static_cast<TMaket*>(makets->CreateItem(10));
  billLayout->FDocument = TLinkToDocument(1);
  auto* reportLayout = static_cast<TMaket*>(makets->CreateItem(11));
  reportLayout->FDocument = TLinkToDocument(2);
  auto* orphanLayout = static_cast<TMaket*>(makets->CreateItem(12));
  orphanLayout->FDocument = TLinkToDocument(99);
  auto* onBill = Item<TMaketSchemeDetail>(20);
  onBill->FMaket = TLinkToMaket(10);
  auto* onReport = Item<TMaketSchemeDetail>(21);
  onReport->FMaket = TLinkToMaket(11);
  auto* bare = Item<TMaketSchemeDetail>(22);

  auto* configs =
      Register(new TReferentCollection(TCellarbyConfig::StaticClass(), 4, 4), kCellarbyConfigsRefNo, "CELLARBYCONFIGS");
  auto* v5 = static_cast<TCellarbyConfig*>(configs->CreateItem(1));
  v5->FCellarbyVersion = cbv5;
  configs->CreateItem(2);  // version 4
  auto* onV5 = Item<TPriceType>(30);
  onV5->FCBSettingsLink = TLinkToCellarbyConfig(1);
  auto* onV4 = Item<TPriceType>(31);
  onV4->FCBSettingsLink = TLinkToCellarbyConfig(2);
  auto* unlinked = Item<TPriceType>(32);

  auto* placed = Item<TVQ7Device>(40);
  placed->FStation = TLinkToStation(3);
  auto* loose = Item<TVQ7Device>(41);

  auto* roles = Register(new TRoles, kRolesRefNo, "ROLES");
  static_cast<TRole*>(roles->CreateItem(50))->FRestaurant = TLinkToRestaurant(5);
  static_cast<TRole*>(roles->CreateItem(51))->FRestaurant = TLinkToRestaurant(2);
  auto* links = Register(new TEmployeeRoleItems, kEmployeeRolesRefNo, "EMPLOYEEROLES");
  auto link = [&](std::int32_t ident, std::int32_t role, std::int32_t employee) {
    auto* item = static_cast<TEmployeeRoleItem*>(links->CreateItem(ident));
    item->FParent = TLinkToRoleItem(role);
    item->FChild = TLinkToEmployee(employee);
  };
  auto* elsewhere = Item<TEmployee>(60);
  link(1, 50, 60);
  auto* alsoHere = Item<TEmployee>(61);
  link(2, 50, 61);
  link(3, 51, 61);
  auto* roleless = Item<TEmployee>(62);

  ExpectCases({
      {billLayout, "FiscRegFlags", true},
      {billLayout, "Maket", true},
      {billLayout, "BuildOnRepServer", false},
      {reportLayout, "FiscRegFlags", false},
      {reportLayout, "BuildOnRepServer", true},
      {orphanLayout, "Maket", false},
      {onBill, "NFMaket", true},
      {onBill, "Maket2", false},
      {onBill, "RsrvPrinterPurpose", true},
      {onReport, "NFMaket", false},
      {onReport, "Maket2", true},
      {onReport, "RsrvPrinterPurpose", false},
      {bare, "RsrvPrinterPurpose", true},
      {bare, "NFMaket", false},
      {onV5, "CBCellarby", false},
      {onV4, "CBCellarby", true},
      {unlinked, "CBCellarby", true},
      {placed, "Module", true},
      {placed, "DevStation", true},
      {loose, "Module", false},
      {loose, "NonFiscalOnly", false},
      {elsewhere, "DefaultRestaurant", false},
      {elsewhere, "DefaultRepsServer", false},
      {alsoHere, "DefaultRestaurant", true},
      {roleless, "DefaultRestaurant", true},
  });
  billLayout->SetMaketFlag(mfGraphMaket, true);
  ExpectCases({{billLayout, "FiscRegFlags", false}});
}

// Rules that read the item's own typed fields or its main parent's: a scheme's
// view-group flag, a period detail's date flags, a selector's operation, a
// selector group's hierarchy type, a cube's purpose and a tariff's rate type.
TEST_F(PropertyRulesTest, SchemesPeriodsSelectorsCubesAndTariffDetailsReadTheirTypedFields) {
  auto* scheme = Item<TMaketScheme>(1);
  auto* detail = Item<TPeriodDetail>(2);
  auto* selector = Item<TSelector>(3);
  auto* group = Item<TSelectorGroup>(4);
  auto* hierarchy = In<TSelectorHierarhy>(Loaded<TSelectorHierarhy>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES"), 5);
  group->FParent = TLinkToSelectorHierarhy(5);
  auto* cube = Item<Tvq7OlapCube>(6);
  auto* tariffDetail = Item<TTariffDetail>(7);
  auto* tariff = In<TVQ7MenuItemTarif>(Loaded<TVQ7MenuItemTarif>(kMenuItemsRefNo, "MENUITEMS"), 8);
  tariffDetail->FTarifMenuItem = TLinkToVQ7MenuItem(8);
  hierarchy->FSelectorType = TSelectorType(kNoDefaultPageSelectorTypes[0]);
  cube->FCubePurpose = caReferencesData;
  tariff->FRateType = rtOneTime;
  const std::string monday = DayOfWeekCaption(0);
  ExpectCases({
      {scheme, "VisualTypeColor", false},
      {detail, monday.c_str(), false},
      {detail, "ExcPeriod", false},
      {selector, "RefParameter", false},
      {selector, "Parameter", true},
      {group, "DefaultSelector", false},
      {cube, "ReferenceN", true},
      {cube, "SQLQuery", true},
      {cube, "NextTime", false},
      {tariffDetail, "TariffDetailMaxDuration", false},
  });
  scheme->FFlags.Include(msfDocumentViewGroup);
  detail->FDateFlags.Include(dfDayOfWeek);
  detail->FDateFlags.Include(dfExcPeriod);
  hierarchy->FSelectorType = TSelectorType(5);
  cube->FCubePurpose = caCashReportData;
  tariff->FRateType = rtPerMinute;
  ExpectCases({
      {scheme, "VisualTypeColor", true},
      {detail, monday.c_str(), true},
      {detail, "ExcPeriod", true},
      {group, "DefaultSelector", true},
      {cube, "ReferenceN", false},
      {cube, "SQLQuery", false},
      {cube, "NextTime", false},
      {tariffDetail, "TariffDetailMaxDuration", true},
  });
  cube->FCubePurpose = caReportData;
  ExpectCases({{cube, "SQLQuery", true}, {cube, "NextTime", true}});
  // Which selector types give their groups a page shown first; a group
  // outside the hierarchy has type 0.
  for (const auto& [type, shown] : {std::pair{3, false}, {17, false}, {1, true}, {53, true}}) {
    hierarchy->FSelectorType = TSelectorType(type);
    ExpectCases({{group, "DefaultSelector", shown}});
  }
  group->FParent = TLinkToSelectorHierarhy(6);
  ExpectCases({{group, "DefaultSelector", true}});
  // A screen-form instance is for a touch screen when its form is a plain form.
  TReferentCollection* forms = Loaded<TVQ7Form>(kFormsRefNo, "FORMS");
  In<TVQ7Form>(forms, 1)->FFormType = ftForm;
  In<TVQ7Form>(forms, 2)->FFormType = ftCheckFormat;
  for (const auto& [form, shown] : {std::pair{1, true}, {2, false}, {3, false}}) {
    auto* instance = Item<TVQ7FormDetail>(20 + form);
    instance->FFormClass = TLinkToFormClass(form);
    ExpectCases({{instance, "TouchScreen", shown}});
  }

  // A generated property type links an enumeration for the list kinds and a
  // collection for the referent kind.
  auto* generated = Item<TGeneratedPropType>(9);
  const struct {
    int32_t kind;
    bool enumLink, refId;
  } kinds[] = {{kGenKindANSI, false, false},
               {kGenKindValueList, true, false},
               {kGenKindANSIWithList, true, false},
               {kGenKindReferent, false, true}};
  for (const auto& k : kinds) {
    generated->FVQPropKind = TIntsEnum(k.kind);
    ExpectCases({{generated, "VQEnumLink", k.enumLink}, {generated, "VQPropRefID", k.refId}});
  }
}

// The kinds of menu item show the rows of their own kind: a usual dish those
// of its price mode, a combo no device links, a tariff its time limits only
// when it is not charged once.
TEST_F(PropertyRulesTest, MenuItemKindsShowTheRowsOfTheirPriceModeAndRateType) {
  // An item's kind is its sale-object type.
  auto* dish = Item<TVQ7MenuItemUsual>(11);
  auto* combo = Item<TVQ7MenuItemCombo>(12);
  auto* tariff = Item<TVQ7MenuItemTarif>(13);
  combo->FSaleObjectType = sotComboMenuItem;
  tariff->FSaleObjectType = sotTarifItem;
  // In the price mode in which a dish shows its device links.
  combo->SetPriceMode(pmPerDose);
  struct ModeCase {
    TMIPriceMode mode;
    const char* name;
    bool shown;
  };
  const ModeCase modes[] = {
      {pmPerPiece, "ChangeQntOnce", false},       {pmPerPiece, "PortionWeight", false},
      {pmPerPiece, "ConfirmQnt", true},           {pmPerPiece, "DEVICES^1", false},
      {pmPerUnitOfWeight, "ChangeQntOnce", true}, {pmPerUnitOfWeight, "PortionWeight", true},
      {pmPerDose, "ChangeQntOnce", false},        {pmPerDose, "ConfirmQnt", false},
      {pmPerDose, "AddLineMode", false},          {pmPerDose, "DEVICES^1", true},
      {pmPerPortion, "PRICETYPES^2Bonus", false}, {pmPerPortion, "PRICETYPES^2", true},
  };
  for (const ModeCase& c : modes) {
    dish->SetPriceMode(c.mode);
    ASSERT_EQ(dish->GetPriceMode(), c.mode);
    EXPECT_EQ(IsPropertyApplicable(c.name, dish), c.shown) << c.name << " in price mode " << int(c.mode);
  }
  ExpectCases({{combo, "DEVICES^1", false},
               {combo, "PRICETYPES^2LoLimit", false},
               {combo, "PRICETYPES^2", true},
               {tariff, "TRADEGROUPS^1", false},
               {tariff, "DEVICES^1", false}});
  for (const auto& [rate, shown] :
       {std::pair{rtOneTime, false}, std::pair{rtPerMinute, true}, std::pair{rtPerHour, true}}) {
    tariff->FRateType = rate;
    for (const char* name : {"MaximumTarifTime", "MinimumTarifTime", "IgnoredTarifTime"})
      EXPECT_EQ(IsPropertyApplicable(name, tariff), shown) << name << " at rate type " << int(rate);
  }
}

}  // namespace
}  // namespace vq::rulestest

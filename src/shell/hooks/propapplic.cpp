#include "shell/hooks/propapplic.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>

#include "core/values/vqclass.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/meta/generatedprops.h"
#include "domain/meta/ruleidents.h"
#include "domain/model/itemsof.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/propread.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/money/taxes.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/sync/collnotify.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

using TRule = std::function<std::optional<bool>(const std::string& name, TObject* object)>;

using namespace propread;

// System parameters the rules read.
constexpr std::int32_t kParamDiscountDistribution = 223;
constexpr std::int32_t kParamLargeImageFolder = 241;
constexpr std::int32_t kParamGuestTypeAttributes = 179;
constexpr std::int32_t kParamEmployeeAttributes = 180;
constexpr std::int32_t kParamOrderTypeAttributes = 181;
constexpr std::int32_t kParamTableAttributes = 182;

// Register type k (1..8) is used by some station's fiscal module, as the
// collection-change notifier keeps them; none before it exists.
bool FiscRegTypeInUse(std::int32_t k) {
  const TVQ7CollChangesNotificator* notificator = CollChangesNotificator();
  return notificator && notificator->IsFiscRegTypeUsed(k);
}

// The device's station runs a fiscal configuration for it.
bool HasFiscalDriver(TObject* o) {
  auto* device = ObjectAs<TVQ7Device>(o);
  return device && device->HasFiscalDriver();
}

// "FiscRegPayType" + K (likewise "FiscRegTaxType" + K): K in 1..8 and K-1 in use;
// without a number after the prefix nothing more is asked.
bool PayTypeNumberInUse(const std::string& name, std::string_view prefix) {
  const std::string rest = name.substr(prefix.size());
  if (rest.empty()) return true;
  std::int32_t k = 0;
  if (!TryStrToInt(rest, k)) return true;
  return k >= 1 && k <= 8 && FiscRegTypeInUse(k);
}

constexpr TParameterType kValueTypes[] = {ptBoolean, ptInteger, ptString, ptTime, ptRef, ptEnum};

bool IsValueKindName(const std::string& name) {
  for (TParameterType type : kValueTypes)
    if (SameText(name, ParameterValueName(type))) return true;
  return false;
}

// The value rows of a parameter or of an exception of it (p null: an
// exception without a parameter, read as a Boolean one).
std::optional<bool> ParameterValueRule(const std::string& n, const TParameter* p) {
  const TParameterType type = p ? p->FParType : ptBoolean;
  const bool enumByGuid = p && IsGuidText(p->FEnumType.Value());
  if (NameIs(n, {"EnumData"})) return type == ptEnum && enumByGuid;
  if (NameIs(n, {"EnumValue"})) return type == ptEnum && !enumByGuid;
  if (IsValueKindName(n)) return SameText(n, ParameterValueName(type));
  if (NameIs(n, {"AltStringValue"})) return p && p->FFlags.Contains(pfAltLang) && type == ptString;
  return std::nullopt;
}

// The price-type flag whose percentage a formula of that scope computes; none for the others.
std::optional<TPriceTypeFlag> ScopeFlag(TFormulaScope scope) {
  switch (scope) {
    case fsConsumClassifier:
      return ptConsumPercent;
    case fsBonusClassifier:
      return ptBonusPercent;
    case fsModifier:
    case fsModiGroup:
      return ptModiPercent;
    case fsModifierCombo:
    case fsModiGroupCombo:
      return ptComboPercent;
    case fsLoLimitClassifier:
      return ptDishLimitPercent;
    default:
      return std::nullopt;
  }
}

// -- the class rules, first matching class first ---------------------------------------------------

std::optional<bool> ClassificatorGroupRule(const std::string& n, TObject* o) {
  const std::int32_t ident = IdentOf(o), num = ident % 256;
  if (IsLinkOf(n, "TRADEGROUPS") || NameIs(n, {"SortOrder", "EntityDetails"})) return num != 0;
  if (NameIs(n, {"GroupingRequired", "EditRight", "UseInReports"})) return num == 0;
  if (NameIs(n, {"DepartCode"})) return num != 0 && ident - num == GetParameterShortValue(kParamClassification, 0);
  return std::nullopt;
}

std::optional<bool> FiscalPayTypeRule(const std::string& n, TFiscRegUnfiscType unfiscType) {
  if (StartsText(n, "FiscRegPayType") || IsLinkOf(n, "FISCDEVPARAMS"))
    return unfiscType == fruFiscal && (!StartsText(n, "FiscRegPayType") || PayTypeNumberInUse(n, "FiscRegPayType"));
  return std::nullopt;
}

std::optional<bool> CurrencyRule(const std::string& n, TObject* o) {
  auto* c = ObjectAs<TCurrency>(o);
  if (!c) return std::nullopt;
  TCurrencyType* ct = c->GetCurrencyType();
  auto formatIs = [ct](std::initializer_list<TPayLineType> formats) {
    if (!ct) return false;
    for (TPayLineType format : formats)
      if (ct->FCurrencyFormat == format) return true;
    return false;
  };
  const bool extraInfo = c->GetCurrFlag(cfExtraInfoNeeded);
  const bool restrictChange = c->GetCurrFlag(cfRestrictChangeOnThisInPay);
  if (NameIs(n, {"Discount", "TipCharge", "RestrictChangeOnThisInPay", "ExtraInfoNeeded", "RestrictThisInChange"})) {
    if (!ct || formatIs({pltOneDishOnly})) return false;
    if (NameIs(n, {"RestrictChangeOnThisInPay", "RestrictThisInChange"})) return true;
  }
  if (NameIs(n, {"MaxPercent"})) return c->FDiscount == 0 && !c->IsNational();
  if (NameIs(n, {"Discount"}))
    return !RuleParamBoolHook(kParamDiscountDistribution, false) && c->FMaxPercent.Value() == kPercent100;
  if (NameIs(n, {"DiscountAllDishes"}))
    return c->FDiscount != 0 && RefItemOf<TDiscount>(kDiscountsRefNo, c->FDiscount) != nullptr;
  if (NameIs(n, {"TipCharge"})) return c->IsBasic() || restrictChange;
  if (const std::optional<bool> payType = FiscalPayTypeRule(n, c->FFiscRegUnfiscType)) return payType;
  if (NameIs(n, {"MagnCardType"})) return formatIs({pltPayCard, pltOtherNonCash});
  if (NameIs(n, {"MInterface"})) return ct && !formatIs({pltCash});
  if (NameIs(n, {"ExtraInfoWithKB", "ExtraInfoCaption"})) return extraInfo;
  if (NameIs(n, {"AuthorizeTerminal", "ForEncashment"})) return formatIs({pltCrCard});
  if (NameIs(n, {"Format"})) return extraInfo && c->GetCurrFlag(cfExtraInfoWithKB);
  if (NameIs(n, {"InterfaceRequired", "FCPayTransaction", "FCSubAccount"})) return c->FMInterface != 0;
  if (NameIs(n, {"ExtraInfoNeeded"})) return !formatIs({pltCash});
  if (NameIs(n, {"AutoChange"})) return !restrictChange;
  if (NameIs(n, {"Group"})) return !c->IsNational();
  if (NameIs(n, {"PrepayReason"})) return c->GetAllowPrepays();
  if (NameIs(n, {"UseComboCategory"})) return c->FGroup != 0 || formatIs({pltOneDishOnly});
  if (NameIs(n, {"CalcAsDiscount"})) return !c->IsBasic();
  if (NameIs(n, {"ReserveFiscal"})) return c->FFiscRegUnfiscType != fruFiscal;
  return std::nullopt;
}

std::optional<bool> CurrencyTypeRule(const std::string& n, TObject* o) {
  auto* type = ObjectAs<TCurrencyType>(o);
  return type ? FiscalPayTypeRule(n, type->FFiscRegUnfiscType) : std::nullopt;
}

std::optional<bool> ServiceCheckRule(const std::string& n, TObject* o) {
  auto* check = ObjectAs<TServiceCheck>(o);
  if (!check) return std::nullopt;
  const bool warning = check->FFlags.Contains(scQuantityWarning);
  if (NameIs(n, {"RemindMaket", "VoidMaket", "WeightMaket", "PackBeforePrint"})) return !warning;
  if (NameIs(n, {"BothPrintType"})) return check->FMaket != 0 && check->FRemindMaket != 0 && !warning;
  if (NameIs(n, {"Common4Classif"})) return check->FGroupSifr != 0;
  return std::nullopt;
}

std::optional<bool> DiscountRule(const std::string& n, TObject* o) {
  auto* d = ObjectAs<TDiscount>(o);
  if (!d) return std::nullopt;
  if (NameIs(n, {"AllowMultiple"})) return d->FCountType == ctAmount;
  if (NameIs(n, {"ExcludeFromEarnings"}))
    return d->FMode == dmMarkup && d->FChargeMenuItem.Value() != 0 && d->GetDiscFlag(dfUnfiscalOperation);
  if (NameIs(n, {"MagnCardType", "IgnoreCardExpireDate"})) return d->GetMcrAlgorithm() == 0;
  if (NameIs(n, {"DiscountDistrMode", "SurplusDistrMode"}))
    return d->FMode == dmDiscount && RuleParamBoolHook(kParamDiscountDistribution, false);
  return std::nullopt;
}

std::optional<bool> DiscountDetailRule(const std::string& n, TObject* o) {
  auto* detail = ObjectAs<TDiscountDetail>(o);
  if (!detail) return std::nullopt;
  TDiscount* d = detail->GetDiscount();
  const bool ofAmount = d && d->FCountType == ctAmount, ofPercent = d && d->FCountType == ctPercent;
  if (NameIs(n, {"Category"})) return d && d->FClassification != 0;
  if (NameIs(n, {"FromAmountEffectsExcess"})) return detail->FFlags.Contains(ddfFromAmount) && ofPercent;
  if (NameIs(n, {"FromQnt"})) return ofPercent;
  if (NameIs(n, {"UseQntType"})) return ofPercent && detail->FFlags.Contains(ddfFromQnt);
  if (NameIs(n, {"DPercent", "Amount"}))
    return (ofAmount && SameText(n, "Amount")) || (ofPercent && SameText(n, "DPercent"));
  return std::nullopt;
}

std::optional<bool> FormDetailRule(const std::string& n, TObject* o) {
  auto* detail = ObjectAs<TVQ7FormDetail>(o);
  if (!detail || !NameIs(n, {"TouchScreen"})) return std::nullopt;
  return detail->GetFormType() == ftForm;
}

std::optional<bool> MaketRule(const std::string& n, TObject* o) {
  auto* maket = ObjectAs<TMaket>(o);
  if (!maket) return std::nullopt;
  TVQ7Document* doc = maket->GetDocumentItem();
  const bool fiscal = doc && doc->FIsFiscal, report = doc && doc->FIsReport;
  if (NameIs(n, {"FiscRegFlags"})) return doc && fiscal && !maket->GetMaketFlag(mfGraphMaket);
  if (NameIs(n, {"Maket"})) return doc && !(fiscal && report);
  if (NameIs(n, {"BuildOnRepServer"})) return doc && report && !fiscal;
  return std::nullopt;
}

std::optional<bool> MaketSchemeRule(const std::string& n, TObject* o) {
  auto* scheme = ObjectAs<TMaketScheme>(o);
  if (!scheme) return std::nullopt;
  if (n.size() >= 10 && SameText(std::string_view(n).substr(0, 10), "VisualType"))
    return scheme->FFlags.Contains(msfDocumentViewGroup);
  return std::nullopt;
}

std::optional<bool> MaketSchemeDetailRule(const std::string& n, TObject* o) {
  auto* detail = ObjectAs<TMaketSchemeDetail>(o);
  if (!detail) return std::nullopt;
  TVQ7Document* doc = detail->GetDocumentItem();
  const std::int32_t id = IdentOf(doc);
  // A document's parent document is its Document link.
  if (NameIs(n, {"RsrvPrinterPurpose"})) return !doc || doc->FDocument.Value() != kKitchenBaseDocument;
  if (NameIs(n, {"NFMaket", "NFMainPrinterPurpose", "NFRsrvPrinterPurpose"}))
    return doc && id == kNonFiscalOutputDocument;
  if (NameIs(n, {"Maket2", "Maket3", "Maket4", "Maket5", "Maket6", "Maket7", "Maket8", "Maket9", "Maket10"}))
    return doc && doc->FIsReport && !doc->FIsFiscal;
  if (NameIs(n, {"PackBeforePrint"}))
    return doc && std::ranges::find(kPackableDocuments, id) != std::end(kPackableDocuments);
  return std::nullopt;
}

std::optional<bool> EntranceCardTypeRule(const std::string& n, TObject*) {
  if (NameIs(n, {"CheckWaiter", "GuestType", "Tariffication"})) return false;
  return std::nullopt;
}

std::optional<bool> McrAlgorithmRule(const std::string& n, TObject* o) {
  auto* algorithm = ObjectAs<TMcrAlgorithm>(o);
  if (!algorithm) return std::nullopt;
  // Each kind of algorithm shows the one property that defines it.
  static constexpr std::pair<const char*, TMcrType> kByType[] = {{"McrScrpt", mcrScript70},
                                                                 {"DLLName", mcrDLL70},
                                                                 {"Prefix", mcrCheckPrefix},
                                                                 {"ParseInterface", mcrInterface},
                                                                 {"MCRMask", mcrCheckMask}};
  for (const auto& [name, type] : kByType)
    if (SameText(n, name)) return algorithm->FAlgType == type;
  if (NameIs(n, {"FillEdit"})) {
    const TMcrObjectType type = algorithm->FObjType;
    return type == mtFunctionKey || type == mtMenuItem || (type == mtDiscount && algorithm->FObjID != 0);
  }
  return std::nullopt;
}

std::optional<bool> ParameterRule(const std::string& n, TObject* o) {
  auto* p = ObjectAs<TParameter>(o);
  if (!p) return std::nullopt;
  if (NameIs(n, {"MinValue", "MaxValue"})) return p->FParType == ptInteger;
  return ParameterValueRule(n, p);
}

std::optional<bool> ParameterExceptionRule(const std::string& n, TObject* o) {
  auto* exception = ObjectAs<TParameterException>(o);
  if (!exception) return std::nullopt;
  return ParameterValueRule(n, exception->GetParameter());
}

std::optional<bool> PeriodDetailRule(const std::string& n, TObject* o) {
  auto* detail = ObjectAs<TPeriodDetail>(o);
  if (!detail) return std::nullopt;
  for (int day = 0; day < 7; ++day)
    if (SameText(n, DayOfWeekCaption(day))) return detail->FDateFlags.Contains(dfDayOfWeek);
  if (NameIs(n, {"ExcludingPeriod", "ExcPeriod"})) return detail->FDateFlags.Contains(dfExcPeriod);
  return std::nullopt;
}

std::optional<bool> PriceFormulaRule(const std::string& n, TObject* o) {
  auto* formula = ObjectAs<TPriceFormula>(o);
  if (!formula) return std::nullopt;
  auto* type = RefItemOf<TPriceType>(kPriceTypesRefNo, formula->GetPriceType().Value());
  const std::optional<TPriceTypeFlag> flag = ScopeFlag(formula->FScope);
  const bool typeHasFlag = type && flag && type->FFlags.Contains(*flag);
  if (NameIs(n, {"ClearPrice"})) return typeHasFlag;
  if (NameIs(n, {"DiscMarkup"}))
    return !formula->GetClearPrice() && type && (formula->FScope == fsConsumClassifier || typeHasFlag);
  return std::nullopt;
}

std::optional<bool> PriceTypeRule(const std::string& n, TObject* o) {
  auto* type = ObjectAs<TPriceType>(o);
  if (!type) return std::nullopt;
  // The flags as the type shows them (a cost type hides those without meaning for costs).
  if (NameIs(n, {"ConsumPercent", "BonusPercent"})) return !type->GetFlagBit(ptNotPrice);
  if (NameIs(n, {"DefConsumPercent"})) return type->GetFlagBit(ptConsumPercent);
  if (NameIs(n, {"DefBonusPercent"})) return type->GetFlagBit(ptBonusPercent);
  if (NameIs(n, {"DefComboPercent"})) return type->GetFlagBit(ptComboPercent);
  if (NameIs(n, {"CBCellarby"})) {
    auto* config = RefItemOf<TCellarbyConfig>(kCellarbyConfigsRefNo, type->FCBSettingsLink.Value());
    if (!config) return std::nullopt;
    return config->FCellarbyVersion == cbv4;
  }
  return std::nullopt;
}

std::optional<bool> SelectorRule(const std::string& n, TObject* o) {
  auto* selector = ObjectAs<TSelector>(o);
  if (!selector) return std::nullopt;
  const bool takesItem = GetOperationParamRefNum(selector->FGoToOperation) != 0;
  if (NameIs(n, {"RefParameter"})) return takesItem;
  if (NameIs(n, {"Parameter"})) return !takesItem;
  return std::nullopt;
}

std::optional<bool> DeviceRule(const std::string& n, TObject* o) {
  if (!NameIs(n, {"Module", "DevStation", "NonFiscalOnly"})) return std::nullopt;
  auto* device = ObjectAs<TVQ7Device>(o);
  if (!device) return std::nullopt;
  const bool hasStation = device->FStation.Value() != 0;
  if (SameText(n, "NonFiscalOnly")) return hasStation && HasFiscalDriver(o);
  return hasStation;
}

std::optional<bool> KursRule(const std::string& n, TObject* o) {
  auto* course = ObjectAs<TKurs>(o);
  if (!course) return std::nullopt;
  const bool manually = course->FFlags.Contains(kfManually);
  if (NameIs(n, {"MinutesToNext"})) return !course->FFlags.Contains(kfDraft) && !manually;
  if (NameIs(n, {"Format", "InputName"})) return manually;
  return std::nullopt;
}

std::optional<bool> SelectorGroupRule(const std::string& n, TObject* o) {
  auto* group = ObjectAs<TSelectorGroup>(o);
  if (!group || !NameIs(n, {"DefaultSelector"})) return std::nullopt;
  return SelectorTypeHasDefaultPage(group->GetSelectorType());
}

std::optional<bool> TableRule(const std::string& n, TObject* o) {
  auto* table = ObjectAs<Tvq7Table>(o);
  if (!table) return std::nullopt;
  const THallPlanItemKind kind = table->FHallPlanItemKind;
  if (kind == pikTable && NameIs(n, {"LogDevice", "Tariff", "MaxDeviceTime", "OnOffInterval", "ShutDownOnLimitExceeded",
                                     "Lane", "UseDeviceAsTable"}))
    return false;
  if (kind == pikRated && NameIs(n, {"ButtonNum", "PagerMsgNum", "TableUseKind"})) return false;
  return std::nullopt;
}

std::optional<bool> OlapCubeRule(const std::string& n, TObject* o) {
  auto* cube = ObjectAs<Tvq7OlapCube>(o);
  if (!cube) return std::nullopt;
  const TOlapCubePurpose purpose = cube->FCubePurpose;
  if (NameIs(n, {"ReferenceN"})) return purpose == caReferencesData;
  if (NameIs(n, {"SQLQuery"})) return purpose != caCashReportData;
  if (NameIs(n, {"Periodicity", "NextTime", "FixedHour", "WasError", "LastTime", "LastError", "RecalcTime"}))
    return purpose == caReportData;
  return std::nullopt;
}

std::optional<bool> TariffDetailRule(const std::string& n, TObject* o) {
  auto* detail = ObjectAs<TTariffDetail>(o);
  if (!detail || !NameIs(n, {"TariffDetailMaxDuration"})) return std::nullopt;
  auto* tariff = RefItemOf<TVQ7MenuItem>(kMenuItemsRefNo, detail->FTarifMenuItem.Value());
  return tariff && tariff->FRateType != rtOneTime;
}

std::optional<bool> TaxRateItemRule(const std::string& n, TObject*) {
  if (!StartsText(n, "FiscRegTaxType") || n.size() == 14) return std::nullopt;
  return PayTypeNumberInUse(n, "FiscRegTaxType");
}

std::optional<bool> DepositCollectReasonRule(const std::string& n, TObject* o) {
  auto* reason = ObjectAs<TDepositCollectReason>(o);
  if (!reason) return std::nullopt;
  const TNoYesFiscal deposit = reason->FCardDeposit, withdrawal = reason->FCardWithdrawal;
  const bool fiscalCard = deposit == nyfFiscal || withdrawal == nyfFiscal;
  const bool prepay = reason->FFlags.Contains(dcrPrepay);
  if (NameIs(n, {"TransactionCode"}))
    return deposit == nyfYes || withdrawal == nyfYes || (fiscalCard && reason->FUndistrMarkup.Value() == 0);
  if (NameIs(n, {"Format"})) return reason->FFlags.Contains(dcrInputName);
  if (NameIs(n, {"UndistrMarkup"}))
    return prepay || reason->FCashIn == nyfFiscal || reason->FCashOut == nyfFiscal || fiscalCard;
  if (NameIs(n, {"TransmitSpent"})) return fiscalCard;
  if (NameIs(n, {"LateDeleteMarkup", "UseOfAdvanceCurrency"})) return prepay;
  return std::nullopt;
}

std::optional<bool> OrderVoidRule(const std::string& n, TObject* o) {
  auto* reason = ObjectAs<TOrderVoid>(o);
  if (reason && NameIs(n, {"Format"})) return reason->FFlags.Contains(ovfInputName);
  return std::nullopt;
}

std::optional<bool> EmployeeRule(const std::string& n, TObject* o) {
  if (!NameIs(n, {"DefaultRestaurant", "DefaultRepsServer"})) return std::nullopt;
  auto* employee = ObjectAs<TEmployee>(o);
  if (!employee) return std::nullopt;
  const std::vector<TReferentItem*> links = employee->GetRoleLinks();
  if (links.empty()) return true;
  // Roles in link order; a role without a restaurant (or a missing role) passes.
  for (std::int32_t i = 0; i < std::int32_t(links.size()); ++i) {
    TRole* role = employee->GetRoleItem(i);
    const std::int32_t restaurant = role ? role->FRestaurant.Value() : 0;
    if (restaurant == 0 || restaurant == kPreferredRoleRestaurant) return true;
  }
  return false;
}

std::optional<bool> GeneratedPropTypeRule(const std::string& n, TObject* o) {
  auto* type = ObjectAs<TGeneratedPropType>(o);
  if (!type) return std::nullopt;
  const int32_t kind = type->FVQPropKind.Value();
  if (NameIs(n, {"VQEnumLink"})) return kind == kGenKindValueList || kind == kGenKindANSIWithList;
  if (NameIs(n, {"VQPropRefID"})) return kind == kGenKindReferent;
  return std::nullopt;
}

struct TClassRule {
  TClass (*Class)();
  std::optional<bool> (*Rule)(const std::string&, TObject*);
};

constexpr TClassRule kClassRules[] = {
    {&TClassificatorGroup::StaticClass, ClassificatorGroupRule},
    {&TCurrency::StaticClass, CurrencyRule},
    {&TCurrencyType::StaticClass, CurrencyTypeRule},
    {&TServiceCheck::StaticClass, ServiceCheckRule},
    {&TDiscount::StaticClass, DiscountRule},
    {&TDiscountDetail::StaticClass, DiscountDetailRule},
    {&TVQ7FormDetail::StaticClass, FormDetailRule},
    {&TMaket::StaticClass, MaketRule},
    {&TMaketScheme::StaticClass, MaketSchemeRule},
    {&TMaketSchemeDetail::StaticClass, MaketSchemeDetailRule},
    {&TEntranceCardType::StaticClass, EntranceCardTypeRule},
    {&TMcrAlgorithm::StaticClass, McrAlgorithmRule},
    {&TParameter::StaticClass, ParameterRule},
    {&TParameterException::StaticClass, ParameterExceptionRule},
    {&TPeriodDetail::StaticClass, PeriodDetailRule},
    {&TPriceFormula::StaticClass, PriceFormulaRule},
    {&TPriceType::StaticClass, PriceTypeRule},
    {&TSelector::StaticClass, SelectorRule},
    {&TVQ7Device::StaticClass, DeviceRule},
    {&TKurs::StaticClass, KursRule},
    {&TSelectorGroup::StaticClass, SelectorGroupRule},
    {&Tvq7Table::StaticClass, TableRule},
    {&Tvq7OlapCube::StaticClass, OlapCubeRule},
    {&TTariffDetail::StaticClass, TariffDetailRule},
    {&TTaxRateItem::StaticClass, TaxRateItemRule},
    {&TDepositCollectReason::StaticClass, DepositCollectReasonRule},
    {&TOrderVoid::StaticClass, OrderVoidRule},
    {&TEmployee::StaticClass, EmployeeRule},
    {&TGeneratedPropType::StaticClass, GeneratedPropTypeRule},
};

}  // namespace

bool IsGuidText(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = text[i];
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool IsUserAttributeApplicable(const std::string& name, TObject* object) {
  const std::size_t at = UpperCase(name).find("USERATTRIBUTE");
  if (at == std::string::npos || at + 13 == name.size()) return true;
  std::int32_t k = 0;
  if (!TryStrToInt(name.substr(at + 13), k)) return true;
  std::int32_t param = 0;
  if (ObjectAs<TGuestsType>(object))
    param = kParamGuestTypeAttributes;
  else if (ObjectAs<TEmployee>(object))
    param = kParamEmployeeAttributes;
  else if (ObjectAs<TUnchangeableOrderType>(object))
    param = kParamOrderTypeAttributes;
  else if (ObjectAs<Tvq7Table>(object))
    param = kParamTableAttributes;
  else
    return false;
  std::int64_t largest = 0;
  for (const std::string& text : ParameterValueTextsHook(param)) {
    std::int64_t v = 0;
    if (TryStrToInt64(Trim(text), v) && v > largest) largest = v;
  }
  return largest >= k;
}

bool IsMenuItemPropertyApplicable(const std::string& name, TObject* object) {
  auto* item = ObjectAs<TReferentItem>(object);
  if (!item) return true;
  if (SameText(name, "LargeImagePath") && RuleParamStringHook(kParamLargeImageFolder).empty()) return false;
  const TClass cls = item->GetRealClass();
  const bool priceTypeHidden =
      IsLinkOf(name, "PRICETYPES") &&
      (ContainsText(name, "Consummation") || ContainsText(name, "Bonus") || ContainsText(name, "LoLimit"));
  if (cls->InheritsFrom(TVQ7MenuItemCombo::StaticClass())) return !IsLinkOf(name, "DEVICES") && !priceTypeHidden;
  if (cls->InheritsFrom(TVQ7MenuItemUsual::StaticClass())) {
    auto* menuItem = ObjectAs<TVQ7MenuItem>(object);
    const TMIPriceMode mode = menuItem ? menuItem->GetPriceMode() : pmPerPiece;
    if (NameIs(name, {"ChangeQntOnce", "TaraWeight"})) return mode != pmPerPiece && mode != pmPerDose;
    if (NameIs(name, {"ConfirmQnt", "AddLineMode"})) return mode != pmPerDose;
    if (NameIs(name, {"PortionWeight", "OneFreeQuantity"})) return mode != pmPerPiece;
    if (priceTypeHidden) return false;
    if (IsLinkOf(name, "DEVICES")) return mode == pmPerDose;
    return true;
  }
  if (cls->InheritsFrom(TVQ7MenuItemTarif::StaticClass())) {
    if (IsLinkOf(name, "PRICETYPES") || IsLinkOf(name, "TRADEGROUPS") || IsLinkOf(name, "DEVICES")) return false;
    auto* tariff = ObjectAs<TVQ7MenuItem>(object);
    if (tariff && tariff->FRateType == rtOneTime &&
        NameIs(name, {"MaximumTarifTime", "MinimumTarifTime", "IgnoredTarifTime"}))
      return false;
  }
  return true;
}

bool IsPropertyApplicable(const std::string& name, TObject* object) {
  bool answer = true;
  if (SameText(name, "OvalisPreset"))
    answer = UserHasPrivilege(kPresetPrivilege) || (IsPresetProtected(object) & 0x01) != 0;
  if (auto* item = ObjectAs<TReferentItem>(object); item && item->GetIdent() == 0) return false;
  if (!object) return false;
  for (const TClassRule& rule : kClassRules) {
    if (!object->InheritsFrom(rule.Class())) continue;
    if (const std::optional<bool> decided = rule.Rule(name, object)) answer = *decided;
    break;
  }
  if (answer) answer = IsUserAttributeApplicable(name, object);
  if (answer) answer = IsMenuItemPropertyApplicable(name, object);
  return answer;
}

// -- defaults of the hooks ------------------------------------------------------------------------------

bool DefaultRuleParamBool(std::int32_t ident, bool fallback) { return GetParamBool(ident, fallback); }
std::string DefaultRuleParamString(std::int32_t ident) { return GetParameterStringValue(ident, ""); }

std::vector<std::string> DefaultParameterValueTexts(std::int32_t ident) {
  TParameter* p = GetParameter(ident);
  if (!p) return {};
  if (p->FParType == ptString) {
    std::vector<std::string> texts{p->FStringValue.Value()};
    if (p->FFlags.Contains(pfAltLang)) {
      texts.push_back(p->FAltStringValue.Value());
      texts.push_back(std::to_string(p->FShortValue));
    }
    return texts;
  }
  return {std::to_string(p->FShortValue)};
}

std::string DayOfWeekCaption(int day) {
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return day >= 0 && day < 7 ? kDays[day] : "";
}

}  // namespace vq

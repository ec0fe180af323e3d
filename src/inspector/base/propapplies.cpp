#include "inspector/base/propapplies.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/meta/ruleidents.h"
#include "domain/model/prioritycollection.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/dosing.h"
#include "domain/stations/hardware.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// The cube classifier's groups the cube rules name.
constexpr std::int32_t kCubeGroupOfReports = 1;
constexpr std::int32_t kCubeGroupOfScripts = 16;
// The operations that take a linked script.
constexpr std::int32_t kScriptedOperations[][2] = {{911, 920}, {1011, 1020}};

bool IsDefault(TReferentItem& item) {
  auto* collection = ObjectAs<TPriorityCollection>(item.GetCollection());
  return collection && collection->IsDefaultItem(&item);
}

// No active restaurant has the currency as its basic or national currency.
bool NoRestaurantUses(TCurrency& currency) {
  TReferentCollection* restaurants = CollectionByRefNo(kRestaurantsRefNo);
  if (!restaurants) return true;
  const std::int32_t ident = currency.GetIdent();
  for (std::int32_t i = 0; i < restaurants->GetCount(); ++i) {
    auto* r = ObjectAs<TVQ7Restaurant>(restaurants->Item(i));
    if (!r || !r->GetActiveHierarchy()) continue;
    if (r->GetBasicCurrency().Value() == ident || r->GetNationalCurrency().Value() == ident) return false;
  }
  return true;
}

// The cube's group in the cube classifier, -1 when it has none.
std::int32_t CubeGroup(Tvq7OlapCube& cube) {
  const std::int32_t scheme = cube.GetScheme().Value();
  TReferentCollection* schemes = CollectionByRefNo(kOlapCubeSchemesRefNo);
  if (!schemes || scheme == 0 || !FindItem(schemes, scheme, false)) return -1;
  return scheme;
}

bool ReportDocument(TMaketSchemeDetail& detail) {
  if (!CollectionByRefNo(kDocumentsRefNo) || !CollectionByRefNo(kMaketsRefNo)) return false;
  TVQ7Document* document = detail.GetDocumentItem();
  return document && document->FIsReport && !document->FIsFiscal;
}

bool DriverAllows(TDeviceDriver& driver, const std::string& name) {
  return !driver.Rule || driver.Rule->IsPropertyAllowed(&driver, name);
}

bool FilterNotDefault(TFilter& filter) {
  static constexpr TFilterType kDefaultBound[] = {ftUOT,         ftTradeGroup, ftServiceScheme, ftKbdLayouts,
                                                  ftMaketScheme, ftFormScheme, ftColorScheme,   ftPriceType};
  for (TFilterType type : kDefaultBound)
    if (filter.FFilterType == type) return !IsDefault(filter);
  return true;
}

bool ScriptedOperation(std::int32_t ident) {
  for (const auto& [first, last] : kScriptedOperations)
    if (ident >= first && ident <= last) return true;
  return false;
}

// --- the table ---------------------------------------------------------------

// A row's condition on an item of the row's class.
using TCondition = bool (*)(TObject& item, const std::string& propName);

struct TRule {
  TPropertyApplyRuleInfo Info;
  TClass (*Class)();
  TCondition Applies;
};

// A row of class T; its condition reads the item as a T.
#define RULE(T, names, reads, body)                                                        \
  TRule {                                                                                  \
    {#T, names, reads}, &T::StaticClass, [](TObject& item, const std::string& n) -> bool { \
      T& o = static_cast<T&>(item);                                                        \
      (void)o;                                                                             \
      (void)n;                                                                             \
      return body;                                                                         \
    }                                                                                      \
  }

const TRule kRules[] = {
    RULE(TDiscount, "CombineWithAnyDisc", "Mode,AllowMultiple", o.FMode != dmMarkup && !o.GetDiscFlag(dfAllowMultiple)),
    RULE(TDiscount, "OnDish", "Mode,ChargeMenuItem", o.FMode == dmDiscount || o.FChargeMenuItem.Value() == 0),
    RULE(TDiscount, "ChargeMenuItem", "DiscountObjectType", o.FDiscountObjectType == dotUndistrMarkup),
    RULE(TDiscount, "MaxAmount,MaxPercent", "AllowMultiple", !o.GetDiscFlag(dfAllowMultiple)),
    RULE(TCurrency, "Discount", "BasicCurrency", !o.GetCurrFlag(cfBasicCurr)),
    RULE(TCurrency, "ExtraInfoNeeded", "MInterface", o.FMInterface == 0),
    RULE(TCurrency, "UseComboCategory", "",
         o.GetCurrencyType() && o.GetCurrencyType()->FCurrencyFormat != pltOneDishOnly),
    RULE(TCurrency, "RestrictChangeOnThisInPay", "Group",
         o.FGroup == 0 || !o.GetCurrencyType() || o.GetCurrencyType()->FCurrencyFormat == pltCash),
    RULE(TCurrency, "Group", "AllowPrepays,Group", !o.GetAllowPrepays() || o.FGroup != 0),
    RULE(TCurrency, "InterfaceRequired", "", NoRestaurantUses(o)),
    RULE(TVQ7MenuItem, "ScaleCoef", "PriceMode", o.GetPriceMode() != pmPerPiece),
    RULE(TVQ7MenuItem, "DontPack,PortionName,AltPortion", "PriceMode", o.GetPriceMode() != pmPerUnitOfWeight),
    RULE(TModifier, "AddToName,ReplaceName", "SaveInCheck", o.GetSaveInCheck()),
    RULE(TModiSchemeDetail, "DefaultModifier,ReplaceDefModifier", "Flags,DefaultModifier",
         o.FFlags.Contains(msoDownLimited) && (!SameText(n, "ReplaceDefModifier") || o.FDefaultModifier != 0)),
    RULE(TParameter, "*", "AccessLevel", UserHasPrivilege(o.FAccessLevel)),
    RULE(TFilter, "*", "FilterType", FilterNotDefault(o)),
    RULE(TVQ7FormDetail, "Charset", "AutoTranslate", !o.GetFormFlag(ffAutoTranslate)),
    RULE(TEmployee, "Status", "", o.GetIdent() != CurrentManUser().FIdent),
    RULE(TKurs, "AllowTimes", "Draft", !o.FFlags.Contains(kfDraft)),
    RULE(TKurs, "Draft", "AllowTimes", !o.FFlags.Contains(kfAllowTimes)),
    RULE(TKurs, "DelayCooking", "Manually", o.FFlags.Contains(kfManually)),
    RULE(TPriceFormula, "ClearPrice,DiscMarkup", "Scope", o.FScope != fsModifier && o.FScope != fsModiGroup),
    RULE(TPriceFormula, "Formula", "pfCalcType", o.GetCalcType() == pfctScript),
    RULE(TVQ7Restaurant, "Code", "", UserHasPrivilege(kPresetPrivilege)),
    RULE(Tvq7OlapCube, "Periodicity,NextTime", "CubePurpose", o.FCubePurpose != caReferencesData),
    RULE(Tvq7OlapCube, "SourceType", "Scheme", CubeGroup(o) >= 0 && CubeGroup(o) != kCubeGroupOfScripts),
    RULE(Tvq7OlapCube, "SQLScript", "Scheme", CubeGroup(o) == kCubeGroupOfScripts),
    RULE(Tvq7OlapCube, "AutoFieldsOnCategory", "Scheme,CubePurpose",
         CubeGroup(o) == kCubeGroupOfReports && (o.FCubePurpose == caReportData || o.FCubePurpose == caReferencesData)),
    RULE(TPeriodDetail, "ConsiderMonth,ConsiderYear", "DateFlags",
         o.FDateFlags.Contains(dfStartDate) && o.FDateFlags.Contains(dfEndDate)),
    RULE(TTariffDetail,
         "TariffDetailPeriod,TariffDetailCOT,TariffDetailUOT,TariffDetailGuestType,TariffDetailTable,"
         "TariffDetailQLSDefaulter,TariffDetailMaxDuration,TariffDetailTarifficType,TariffDetailFromGuest,"
         "TariffDetailToGuest,TariffSwitchOff,LinkedTariffId",
         "", !IsDefault(o)),
    RULE(TTariffDetail, "TariffSwitchOff", "TariffDetailPeriod,TariffDetailMaxDuration",
         o.FTariffDetailPeriod.Value() != 0 || o.FTariffDetailMaxDuration.Value() != 0),
    RULE(TTariffDetail, "Price,TariffSwitchOff", "LinkedTariffId", o.FLinkedTariffId.Value() == 0),
    RULE(TMaketSchemeDetail, "RepParams", "", ReportDocument(o)),
    RULE(TDosingDevice, "MenuItem", "", !(o.IsEditing() || o.HasFlag(TReferentItem::rfNew))),
    RULE(TVQ7Operation, "LinkedScript", "", ScriptedOperation(o.GetIdent())),
    RULE(TVQ7Operation, "MustBeReconfirmed,OperatorConfirmation", "AccessControl", o.GetSysFlag(ofAccessControl)),
    RULE(TRole, "Status,Privileges,OpRights", "", o.GetIdent() != CurrentManUser().FRole),
    RULE(TRole, "Status,Privileges,Reports", "OvalisPreset", o.FOvalisPreset != pmOvalis),
    RULE(TClassificatorGroup, "UseInReports", "",
         o.GetIdent() != std::int32_t(std::int16_t(GetParameterShortValue(kParamReportsClassification, 0)))),
    RULE(TDeviceDriver, "*", "", DriverAllows(o, n)),
};
#undef RULE

bool NameListed(const char* list, const std::string& name) {
  if (std::string_view(list) == "*") return true;
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (SameText(rest.substr(0, comma), name)) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

bool PropertyApplies(const std::string& propName, TObject* item) {
  if (!item) return false;
  // The rows of the first class in the table the item belongs to.
  TClass matched = nullptr;
  for (const TRule& rule : kRules) {
    const TClass cls = rule.Class();
    if (matched ? cls != matched : !item->InheritsFrom(cls)) continue;
    if (!matched) {
      matched = cls;
      // An employee's links into the employee groups always apply.
      if (matched == TEmployee::StaticClass() && propName.find('^') != std::string::npos) return true;
    }
    if (NameListed(rule.Info.PropNames, propName) && !rule.Applies(*item, propName)) return false;
  }
  return true;
}

const TPropertyApplyRuleInfo* PropertyApplyRules(int& count) {
  static std::vector<TPropertyApplyRuleInfo> infos = [] {
    std::vector<TPropertyApplyRuleInfo> v;
    for (const TRule& r : kRules) v.push_back(r.Info);
    return v;
  }();
  count = int(infos.size());
  return infos.data();
}

}  // namespace vq

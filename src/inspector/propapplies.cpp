#include "inspector/propapplies.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "domain/access.h"
#include "domain/currencies.h"
#include "domain/hardware.h"
#include "domain/manuser.h"
#include "domain/parameters.h"
#include "domain/prioritycollection.h"
#include "domain/receipts.h"
#include "domain/restaurants.h"
#include "refs/refcollection.h"
#include "refs/referent.h"
#include "refs/refregistry.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// --- reading an item by its published properties -----------------------------

const TPropInfo* Prop(TObject* o, std::string_view name) {
  const TPropInfo* p = o ? o->ClassType()->FindProperty(name) : nullptr;
  return p && p->HasGetter() ? p : nullptr;
}
std::int64_t Int(TObject* o, std::string_view name) {
  const TPropInfo* p = Prop(o, name);
  if (!p) return 0;
  if (p->Family == TValueFamily::Ordinal) return GetInt64Prop(o, p);
  if (p->Family == TValueFamily::String) {
    std::int64_t v = 0;
    return TryStrToInt64(GetStrProp(o, p), v) ? v : 0;
  }
  return 0;
}
bool Bool(TObject* o, std::string_view name) { return Int(o, name) != 0; }
bool EnumIs(TObject* o, std::string_view name, std::string_view value) {
  const TPropInfo* p = Prop(o, name);
  return p && p->Kind == tkEnumeration && SameText(GetEnumName(p->PropType, GetOrdProp(o, p)), value);
}
bool SetHas(TObject* o, std::string_view name, std::string_view element) {
  const TPropInfo* p = Prop(o, name);
  if (!p || p->Kind != tkSet) return false;
  const int bit = GetEnumValue(GetSetElementType(p->PropType), element);
  return bit >= 0 && bit < 64 && ((std::uint64_t(GetOrdProp(o, p)) >> bit) & 1u) != 0;
}
std::int32_t IdentOf(TObject* o) {
  auto* item = ObjectAs<TReferentItem>(o);
  return item ? item->GetIdent() : 0;
}

bool IsDefault(TObject* o) {
  auto* item = ObjectAs<TReferentItem>(o);
  auto* collection = item ? ObjectAs<TPriorityCollection>(item->GetCollection()) : nullptr;
  return collection && collection->IsDefaultItem(item);
}

TCurrencyType* CurrencyTypeOf(TObject* o) {
  auto* currency = ObjectAs<TCurrency>(o);
  return currency ? currency->GetCurrencyType() : nullptr;
}

// No active restaurant has the currency as its basic or national currency.
bool NoRestaurantUses(TObject* o) {
  TReferentCollection* restaurants = CollectionByRefNo(137);
  if (!restaurants) return true;
  const std::int32_t ident = IdentOf(o);
  for (std::int32_t i = 0; i < restaurants->GetCount(); ++i) {
    auto* r = ObjectAs<TVQ7Restaurant>(restaurants->Item(i));
    if (!r || !r->GetActiveHierarchy()) continue;
    if (r->GetBasicCurrency().Value() == ident || r->GetNationalCurrency().Value() == ident) return false;
  }
  return true;
}

// The cube's group in the cube classifier, -1 when it has none.
std::int32_t CubeGroup(TObject* o) {
  const std::int32_t scheme = std::int32_t(Int(o, "Scheme"));
  TReferentCollection* schemes = CollectionByRefNo(123);
  if (!schemes || scheme == 0 || !FindItem(schemes, scheme, false)) return -1;
  return scheme;
}

bool ReportDocument(TObject* o) {
  auto* detail = ObjectAs<TMaketSchemeDetail>(o);
  if (!CollectionByRefNo(kDocumentsRefNo) || !CollectionByRefNo(45)) return false;
  TVQ7Document* document = detail ? detail->GetDocumentItem() : nullptr;
  return document && document->FIsReport && !document->FIsFiscal;
}

bool DriverAllows(TObject* o, const std::string& name) {
  auto* driver = ObjectAs<TDeviceDriver>(o);
  return !driver || !driver->Rule || driver->Rule->IsPropertyAllowed(driver, name);
}

bool FilterNotDefault(TObject* o) {
  static const char* const kDefaultBound[] = {"ftUOT",         "ftTradeGroup", "ftServiceScheme", "ftKbdLayouts",
                                              "ftMaketScheme", "ftFormScheme", "ftColorScheme",   "ftPriceType"};
  for (const char* type : kDefaultBound)
    if (EnumIs(o, "FilterType", type)) return !IsDefault(o);
  return true;
}

// --- the table ---------------------------------------------------------------

using TCondition = bool (*)(TObject* item, const std::string& propName);

struct TRule {
  TPropertyApplyRuleInfo Info;
  TCondition Applies;
};

#define RULE(cls, names, reads, body)                                   \
  TRule {                                                               \
    {cls, names, reads}, [](TObject* o, const std::string& n) -> bool { \
      (void)o;                                                          \
      (void)n;                                                          \
      return body;                                                      \
    }                                                                   \
  }

const TRule kRules[] = {
    RULE("TDiscount", "CombineWithAnyDisc", "Mode,AllowMultiple",
         !EnumIs(o, "Mode", "dmMarkup") && !Bool(o, "AllowMultiple")),
    RULE("TDiscount", "OnDish", "Mode,ChargeMenuItem",
         EnumIs(o, "Mode", "dmDiscount") || Int(o, "ChargeMenuItem") == 0),
    RULE("TDiscount", "ChargeMenuItem", "DiscountObjectType", EnumIs(o, "DiscountObjectType", "dotUndistrMarkup")),
    RULE("TDiscount", "MaxAmount,MaxPercent", "AllowMultiple", !Bool(o, "AllowMultiple")),
    RULE("TCurrency", "Discount", "BasicCurrency", !Bool(o, "BasicCurrency")),
    RULE("TCurrency", "ExtraInfoNeeded", "MInterface", Int(o, "MInterface") == 0),
    RULE("TCurrency", "UseComboCategory", "",
         CurrencyTypeOf(o) && CurrencyTypeOf(o)->FCurrencyFormat != pltOneDishOnly),
    RULE("TCurrency", "RestrictChangeOnThisInPay", "Group",
         Int(o, "Group") == 0 || !CurrencyTypeOf(o) || CurrencyTypeOf(o)->FCurrencyFormat == pltCash),
    RULE("TCurrency", "Group", "AllowPrepays,Group", !Bool(o, "AllowPrepays") || Int(o, "Group") != 0),
    RULE("TCurrency", "InterfaceRequired", "", NoRestaurantUses(o)),
    RULE("TVQ7MenuItem", "ScaleCoef", "PriceMode", !EnumIs(o, "PriceMode", "pmPerPiece")),
    RULE("TVQ7MenuItem", "DontPack,PortionName,AltPortion", "PriceMode", !EnumIs(o, "PriceMode", "pmPerUnitOfWeight")),
    RULE("TModifier", "AddToName,ReplaceName", "SaveInCheck", Bool(o, "SaveInCheck")),
    RULE(
        "TModiSchemeDetail", "DefaultModifier,ReplaceDefModifier", "Flags,DefaultModifier",
        SetHas(o, "Flags", "msoDownLimited") && (!SameText(n, "ReplaceDefModifier") || Int(o, "DefaultModifier") != 0)),
    RULE("TParameter", "*", "AccessLevel", UserHasPrivilege(std::int32_t(Int(o, "AccessLevel")))),
    RULE("TFilter", "*", "FilterType", FilterNotDefault(o)),
    RULE("TVQ7FormDetail", "Charset", "AutoTranslate", !Bool(o, "AutoTranslate")),
    RULE("TEmployee", "Status", "", IdentOf(o) != CurrentManUser().FIdent),
    RULE("TKurs", "AllowTimes", "Draft", !Bool(o, "Draft")),
    RULE("TKurs", "Draft", "AllowTimes", !Bool(o, "AllowTimes")),
    RULE("TKurs", "DelayCooking", "Manually", Bool(o, "Manually")),
    RULE("TPriceFormula", "ClearPrice,DiscMarkup", "Scope",
         !EnumIs(o, "Scope", "fsModifier") && !EnumIs(o, "Scope", "fsModiGroup")),
    RULE("TPriceFormula", "Formula", "pfCalcType", EnumIs(o, "pfCalcType", "pfctScript")),
    RULE("TVQ7Restaurant", "Code", "", UserHasPrivilege(1)),
    RULE("Tvq7OlapCube", "Periodicity,NextTime", "CubePurpose", !EnumIs(o, "CubePurpose", "caReferencesData")),
    RULE("Tvq7OlapCube", "SourceType", "Scheme", CubeGroup(o) >= 0 && CubeGroup(o) != 16),
    RULE("Tvq7OlapCube", "SQLScript", "Scheme", CubeGroup(o) == 16),
    RULE("Tvq7OlapCube", "AutoFieldsOnCategory", "Scheme,CubePurpose",
         CubeGroup(o) == 1 &&
             (EnumIs(o, "CubePurpose", "caReportData") || EnumIs(o, "CubePurpose", "caReferencesData"))),
    RULE("TPeriodDetail", "ConsiderMonth,ConsiderYear", "DateFlags",
         SetHas(o, "DateFlags", "dfStartDate") && SetHas(o, "DateFlags", "dfEndDate")),
    RULE("TTariffDetail",
         "TariffDetailPeriod,TariffDetailCOT,TariffDetailUOT,TariffDetailGuestType,TariffDetailTable,"
         "TariffDetailQLSDefaulter,TariffDetailMaxDuration,TariffDetailTarifficType,TariffDetailFromGuest,"
         "TariffDetailToGuest,TariffSwitchOff,LinkedTariffId",
         "", !IsDefault(o)),
    RULE("TTariffDetail", "TariffSwitchOff", "TariffDetailPeriod,TariffDetailMaxDuration",
         Int(o, "TariffDetailPeriod") != 0 || Int(o, "TariffDetailMaxDuration") != 0),
    RULE("TTariffDetail", "Price,TariffSwitchOff", "LinkedTariffId", Int(o, "LinkedTariffId") == 0),
    RULE("TMaketSchemeDetail", "RepParams", "", ReportDocument(o)),
    RULE("TDosingDevice", "MenuItem", "",
         !(ObjectAs<TReferentItem>(o) &&
           (ObjectAs<TReferentItem>(o)->IsEditing() || ObjectAs<TReferentItem>(o)->HasFlag(TReferentItem::rfNew)))),
    RULE("TVQ7Operation", "LinkedScript", "",
         (IdentOf(o) >= 911 && IdentOf(o) <= 920) || (IdentOf(o) >= 1011 && IdentOf(o) <= 1020)),
    RULE("TVQ7Operation", "MustBeReconfirmed,OperatorConfirmation", "AccessControl", Bool(o, "AccessControl")),
    RULE("TRole", "Status,Privileges,OpRights", "", IdentOf(o) != CurrentManUser().FRole),
    RULE("TRole", "Status,Privileges,Reports", "OvalisPreset", !EnumIs(o, "OvalisPreset", "pmOvalis")),
    RULE("TClassificatorGroup", "UseInReports", "",
         IdentOf(o) != std::int32_t(std::int16_t(GetParameterShortValue(116, 0)))),
    RULE("TDeviceDriver", "*", "", DriverAllows(o, n)),
};
#undef RULE

bool ClassNamed(TClass cls, std::string_view name) {
  for (TClass c = cls; c; c = c->ClassParent())
    if (c->ClassName() == name) return true;
  return false;
}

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
  const TClass cls = item->ClassType();
  const char* matched = nullptr;
  for (const TRule& rule : kRules) {
    if (matched && std::string_view(rule.Info.ClassName) != matched) continue;
    if (!ClassNamed(cls, rule.Info.ClassName)) continue;
    matched = rule.Info.ClassName;
    // An employee's links into the employee groups always apply.
    if (std::string_view(matched) == "TEmployee" && propName.find('^') != std::string::npos) return true;
    if (NameListed(rule.Info.PropNames, propName) && !rule.Applies(item, propName)) return false;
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

#include <string_view>

#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/prices.h"
#include "domain/model/basetypes.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/domainrows/rightseditors.h"
#include "inspector/editors/groupsetedit.h"
#include "inspector/links/linkprop.h"
#include "refload/staticrefs.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"
#include "shell/menus/menuregs.h"

namespace vq {
namespace {

constexpr int32_t kRolesRefNo = 61;
constexpr int32_t kEmployeesRefNo = 63;
// The role whose holders are never offered as an item's employee.
constexpr int32_t kHiddenRole = 100008;
// The layout that system parameter 238 names is no report of its own.
constexpr int32_t kParamExcludedReportMaket = 238;

int32_t CollectionRefNo(TReferentItem* item) {
  TReferentCollection* collection = item->GetCollection();
  return collection != nullptr ? collection->GetRefNo() : 0;
}

bool EmployeesAndRoles(TReferentItem* item, TvqPropertyEditor*) {
  TRole* role = nullptr;
  switch (CollectionRefNo(item)) {
    case kRolesRefNo:
      role = dynamic_cast<TRole*>(item);
      if (role == nullptr) return false;
      break;
    case kEmployeesRefNo: {
      auto* employee = dynamic_cast<TEmployee*>(item);
      if (employee == nullptr) return false;
      role = employee->GetRole();
      if (role == nullptr) return true;
      break;
    }
    default:
      return false;
  }
  return role->GetIdent() != kHiddenRole;
}

bool PrintingStations(TReferentItem* item, TvqPropertyEditor*) {
  auto* station = dynamic_cast<TCashStation*>(item);
  return station != nullptr && station->FSTType != sttWinPrint;
}

bool PlainCourses(TReferentItem* item, TvqPropertyEditor*) {
  auto* course = dynamic_cast<TKurs*>(item);
  return course != nullptr && !course->FFlags.Contains(kfDraft) && !course->FFlags.Contains(kfManually);
}

bool SelectorOperations(TReferentItem* item, TvqPropertyEditor*) {
  auto* operation = dynamic_cast<TVQ7Operation*>(item);
  return operation != nullptr && operation->GetSysFlag(ofGoToSelector);
}

TVQ7Document* MaketDocument(TReferentItem* item) {
  auto* maket = dynamic_cast<TMaket*>(item);
  return maket != nullptr ? maket->GetDocumentItem() : nullptr;
}

template <int32_t Document>
bool MaketsOfDocument(TReferentItem* item, TvqPropertyEditor*) {
  TVQ7Document* document = MaketDocument(item);
  return document != nullptr && document->GetIdent() == Document;
}

bool PurposesButSix(TReferentItem* item, TvqPropertyEditor*) {
  return dynamic_cast<TPrinterPurpose*>(item) != nullptr && item->GetIdent() != 6;
}

template <int32_t ScriptType>
bool ScriptsOfType(TReferentItem* item, TvqPropertyEditor*) {
  auto* script = dynamic_cast<TVQ7PasScript*>(item);
  return script != nullptr && script->FParent.Value() == ScriptType;
}

bool ChargedMarkups(TReferentItem* item, TvqPropertyEditor*) {
  auto* discount = dynamic_cast<TDiscount*>(item);
  return discount != nullptr && discount->IsMarkup() && discount->FChargeMenuItem.Value() != 0;
}

bool ChargedAmountMarkups(TReferentItem* item, TvqPropertyEditor* editor) {
  return ChargedMarkups(item, editor) && static_cast<TDiscount*>(item)->FCountType == ctAmount;
}

bool PrepayReasons(TReferentItem* item, TvqPropertyEditor*) {
  auto* reason = dynamic_cast<TDepositCollectReason*>(item);
  if (reason == nullptr || !reason->FFlags.Contains(dcrPrepay)) return false;
  TReferentCollection* discounts = CollectionByRefNo(kDiscountsRefNo);
  TReferentItem* markup = discounts != nullptr ? discounts->Find(reason->FUndistrMarkup.Value()) : nullptr;
  return markup != nullptr && RefItemIsUsable(markup);
}

bool PrepayCurrencies(TReferentItem* item, TvqPropertyEditor*) {
  auto* currency = dynamic_cast<TCurrency*>(item);
  if (currency == nullptr) return false;
  TCurrencyType* type = currency->GetCurrencyType();
  if (type == nullptr) return false;
  switch (type->FCurrencyFormat) {
    case pltCash:
    case pltCrCard:
    case pltPayCard:
    case pltOtherNonCash:
      break;
    default:
      return false;
  }
  return !currency->FFlags.Contains(cfRestrictChangeOnThisInPay) || currency->FTipCharge != 0;
}

bool ReportMakets(TReferentItem* item, TvqPropertyEditor*) {
  TVQ7Document* document = MaketDocument(item);
  if (document == nullptr || !document->FIsReport || document->FIsFiscal || document->GetIsSystem()) return false;
  const int32_t ident = item->GetIdent();
  return ident != 6 && ident != 77 && ident != GetParameterShortValue(kParamExcludedReportMaket, 0);
}

bool PricingTypes(TReferentItem* item, TvqPropertyEditor*) {
  auto* type = dynamic_cast<TPriceType*>(item);
  return type != nullptr && !type->FFlags.Contains(ptNotPrice);
}

bool InterfaceDevices(TReferentItem* item, TvqPropertyEditor*) {
  auto* device = dynamic_cast<TVQ7Device*>(item);
  return device != nullptr && device->GetIsInterface();
}

bool TariffDevices(TReferentItem* item, TvqPropertyEditor*) {
  auto* device = dynamic_cast<TVQ7Device*>(item);
  return device != nullptr && device->GetIsTariff();
}

constexpr TRefItemFilter F1 = EmployeesAndRoles, F2 = PrintingStations, F3 = PlainCourses, F4 = SelectorOperations,
                         F5 = MaketsOfDocument<27>, F6 = PurposesButSix, F7 = ScriptsOfType<2>, F8 = ScriptsOfType<6>,
                         F9 = ChargedMarkups, F10 = ChargedAmountMarkups, F11 = PrepayReasons, F12 = PrepayCurrencies,
                         F13 = ReportMakets, F14 = PricingTypes, F15 = InterfaceDevices, F16 = TariffDevices,
                         F17 = MaketsOfDocument<3>;
constexpr uint32_t kNoForm = 1;

// Owner null: any property of that type.
constexpr TLinkPropertyRegistration kLinkPropertyRows[] = {
    {"Integer", "TFilter", "Filter_Period", "TPeriod", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_TradeGroup", "TTradeGroup", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_TableGroup", "TTableGroup", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_GuestType", "TGuestsType", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_HallPlan", "THallPlan", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_EmployeeGroup", "TEmployeeGroup", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_Defaulter", "TDefaulterType", nullptr, kNoForm},
    {"Integer", "TFilter", "Filter_Employee", "TEmployee", F1, 0},
    {"Integer", "TFilter", "Filter_Role", "TRole", F1, 0},
    {"Integer", "TReferentItem", "Employee", "TEmployee", F1, 0},
    {"Integer", "TFilter", "Filter_Station", "TCashStation", F2, 0},
    {"Integer", "TVQ7MenuItem", "Kurs", "TKurs", F3, 0},
    {"Integer", "TSelector", "GoToOperation", "TVQ7Operation", F4, 0},
    {"Integer", "TCurrency", "TipCharge", "TDiscount", nullptr, 0},
    {"Integer", "TMaketSchemeDetail", "NFMaket", "TMaket", F5, 0},
    {"Integer", "TMaketSchemeDetail", "XMLPrinterPurpose", "TPrinterPurpose", F6, 0},
    {"TLinkedScript", "TMcrAlgorithm", "LinkedScript", "TVQ7PasScript", F7, kNoForm},
    {"TLinkedScript", "TVQ7Operation", "LinkedScript", "TVQ7PasScript", F8, kNoForm},
    {"TLinkToUndistributedMarkup", nullptr, "", "TDiscount", F9, 0},
    {"TLinkToUndistributedMarkup", "TDepositCollectReason", "UndistrMarkup", "TDiscount", F10, 0},
    {"Smallint", "TReferentItem", "RightLvl", "TRight", nullptr, 0},
    {"Integer", "TReferentItem", "Maket", "TMaket", nullptr, 0},
    {"Integer", "TReferentItem", "FOperation", "TVQ7Operation", nullptr, 0},
    {"Integer", "TReferentItem", "Discount", "TDiscount", nullptr, 0},
    {"Integer", "TDiscountDetail", "BonusType", "TBonusType", nullptr, 0},
    {"TLinkToKurs", nullptr, "", "TKurs", nullptr, 0},
    {"Integer", "TEntranceCardType", "PrepayReasonID", "TDepositCollectReason", F11, 0},
    {"Integer", "TEntranceCardType", "PrepayCurrID", "TCurrency", F12, 0},
    {"Integer", "TMaketSchemeDetail", "Maket2", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket3", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket4", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket5", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket6", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket7", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket8", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket9", "TMaket", F13, 0},
    {"Integer", "TMaketSchemeDetail", "Maket10", "TMaket", F13, 0},
    {"Integer", "TGOperationButton", "Operation", "TVQ7Operation", nullptr, 0},
    {"Integer", "TGMenuItem", "Operation", "TVQ7Operation", nullptr, 0},
    {"Integer", "TImageListItem", "ImageIndex", "TImageNode", nullptr, 0},
    {"Integer", "TxFormat", "ImageIndex", "TImageNode", nullptr, 0},
    {"Integer", "TMapItem", "ImageIndex", "TImageNode", nullptr, 0},
    {"Integer", "TGTabSheet", "ImageIndex", "TImageNode", nullptr, 0},
    {"Integer", "TGCustomBMPPanel", "ImageIndex", "TImageNode", nullptr, 0},
    {"Integer", "TGMenuItem", "ImageIndex", "TImageNode", nullptr, 0},
    {"TImageIndex", "TCustomVisualNamedClassifierItem", "VisualType_Image", "TImageNode", nullptr, 0},
};

// Editor names the program has no class for leave their row out.
constexpr TLinkByRefNoRegistration kLinkByRefNoRows[] = {
    {"Integer", "TReferentItem", "TaxDishType", 35, nullptr, nullptr},
    {"Integer", "TReferentItem", "TaxPayType", 34, nullptr, nullptr},
    {"Integer", "TTradeGroup", "PriceType", 19, F14, nullptr},
    {"Integer", "Tvq7Table", "Hall", 56, nullptr, nullptr},
    {"Integer", "Tvq7Table", "TableGroup", 54, nullptr, nullptr},
    {"Integer", "TReferentItem", "GuestType", 57, nullptr, nullptr},
    {"Integer", "TReferentItem", "Period", 2, nullptr, nullptr},
    {"Integer", "TReferentItem", "MInterface", 70, F15, nullptr},
    {"Integer", "TMcrAlgorithm", "ParseInterface", 70, F15, nullptr},
    {"Integer", "Tvq7Table", "LogDevice", 70, F16, nullptr},
    {"Integer", "TDiscount", "Classification", 8, nullptr, nullptr},
    {"Integer", "TServiceCheck", "RemindMaket", 45, F17, nullptr},
    {"Integer", "TServiceCheck", "VoidMaket", 45, F17, nullptr},
    {"Integer", "TServiceCheck", "WeightMaket", 45, F17, nullptr},
    {"Integer", "TServiceCheck", "TransferMaket", 45, F17, nullptr},
    {"Integer", "TEmployee", "Role", 61, nullptr, nullptr},
    {"Integer", "Tvq7OlapReport", "RepGroup", 126, nullptr, nullptr},
    {"Integer", "TTariffDetail", "TariffDetailTable", 55, nullptr, nullptr},
    {"Integer", "TTariffDetail", "TariffDetailQLSDefaulter", 53, nullptr, nullptr},
    {"Integer", "TTariffDetail", "TariffDetailTarifficType", 144, nullptr, nullptr},
    {"Integer", "TTariffDetail", "TariffDetailGuestType", 57, nullptr, nullptr},
    {"Integer", "TEntranceCardType", "GuestType", 57, nullptr, nullptr},
    {"TLinkToPluginConfigType", "Tvq7OlapCube", "PluginConfigType", 196, nullptr, nullptr},
    {"TLongSet2040", "TRole", "Rights", 4, nullptr, "TRightsEdit"},
    {"TLongSet256", "TRole", "OpRights", 73, nullptr, "TRoleOpRightsEdit"},
    {"TLongSet256", "TRole", "Privileges", 92, nullptr, "TPrivilegesEdit"},
    {"TLongSet2040", "TRole", "Reports", 130, nullptr, "TObjectRightsEdit"},
    {"TLongSet2040", "TCashStation", "Rights", 4, nullptr, "TLongSetProperty"},
    {"TLongSet256", "TMcrAlgorithm", "McrDevTypes", 99, nullptr, "TMcrDevTypesEdit"},
    {"TLongSet256", "TVQ7FunctionKey", "SlctTypes", 83, nullptr, "TLongSetProperty"},
    {"TLongSet2040", "TVQReportServer", "ItemsRights", 130, nullptr, "TLongSetProperty"},
    {"Integer", "TCurrency", "Group", 8, nullptr, "TCurrencyGroupEdit"},
    {"Integer", "TServiceCheck", "GroupSifr", 8, nullptr, "TServiceCheckGroupEdit"},
    {"Integer", "TBasePanel", "Operation", 74, nullptr, nullptr},
};

// The product prefix stands in for "T" where the program names a class so.
TClass ClassByName(std::string_view name) {
  if (TClass cls = GetClass(name)) return cls;
  const std::string rest(name.substr(1));
  for (const char* prefix : {"TVQ7", "Tvq7"})
    if (TClass cls = GetClass(prefix + rest)) return cls;
  return nullptr;
}

const TTypeInfo* LinkTypeByName(std::string_view name) {
  for (const TTypeInfo* info : LinkTypeInfos())
    if (info != nullptr && info->Name == name) return info;
  return nullptr;
}

// The row's type by name: the plain integers, the link types and the few
// named integer types the tables use.
const TTypeInfo* TypeByName(std::string_view name) {
  if (name == "Integer") return TypeInfoOf<int32_t>();
  if (name == "Smallint") return TypeInfoOf<int16_t>();
  if (name == "TImageIndex") return TypeInfoOf<TImageIndex>();
  if (name == "TLinkedScript") return TypeInfoOf<TLinkedScript>();
  return LinkTypeByName(name);
}

// The owner's own property decides the type where it has one: the program
// types some links more precisely than a plain integer.
const TTypeInfo* RowType(TClass owner, std::string_view propName, std::string_view typeName) {
  if (owner != nullptr && !propName.empty())
    if (const TPropInfo* prop = owner->FindProperty(propName); prop != nullptr && prop->PropType != nullptr)
      return prop->PropType;
  return TypeByName(typeName);
}

std::string RowName(const char* owner, const char* propName, const char* typeName) {
  return owner != nullptr ? std::string(owner) + "." + propName : std::string(typeName);
}

}  // namespace

std::span<const TLinkPropertyRegistration> LinkPropertyRegistrations() { return kLinkPropertyRows; }
std::span<const TLinkByRefNoRegistration> LinkByRefNoRegistrations() { return kLinkByRefNoRows; }

TMenuRegistrationResult RegisterMenuLinkProperties() {
  TMenuRegistrationResult result;
  for (const TLinkPropertyRegistration& row : kLinkPropertyRows) {
    const TClass owner = row.Owner != nullptr ? ClassByName(row.Owner) : nullptr;
    const TTypeInfo* type =
        row.Owner == nullptr || owner != nullptr ? RowType(owner, row.PropName, row.PropType) : nullptr;
    const TClass target = ClassByName(row.ItemClass);
    if (type == nullptr || target == nullptr) {
      result.Missing.push_back(RowName(row.Owner, row.PropName, row.PropType) + ": " + row.ItemClass);
      continue;
    }
    RegisterRefProperty(type, owner, row.PropName, row.Flags, row.Filter, target);
    ++result.Registered;
  }
  for (const TLinkByRefNoRegistration& row : kLinkByRefNoRows) {
    const TClass owner = ClassByName(row.Owner);
    const TTypeInfo* type = owner != nullptr ? RowType(owner, row.PropName, row.PropType) : nullptr;
    // A row whose named editor is not built stays out: a plain link editor would misread a set.
    TvqPropertyEditorClass editor = nullptr;
    if (row.Editor != nullptr) {
      editor = FindGroupSetEditor(row.Editor);
      if (editor == nullptr) editor = LongSetEditorByName(row.Editor);
    }
    if (type == nullptr || (row.Editor != nullptr && editor == nullptr)) {
      result.Missing.push_back(RowName(row.Owner, row.PropName, row.PropType) +
                               (row.Editor != nullptr ? std::string(": ") + row.Editor : std::string()));
      continue;
    }
    RegisterRefPropertyByRefNo(type, owner, row.PropName, editor, row.Filter, nullptr, row.RefNo);
    ++result.Registered;
  }
  return result;
}

int RegisterStaticLinkProperties() {
  ClearStaticRefProps();
  int registered = 0;
  auto add = [&registered](const char* ownerName, const char* propName, int32_t refNo, TClass target) {
    const TClass owner = ownerName != nullptr ? ClassByName(ownerName) : nullptr;
    if (owner == nullptr || propName == nullptr || owner->FindProperty(propName) == nullptr) return;
    RegisterStaticRefProp(owner, propName, refNo, target);
    ++registered;
  };
  for (const TLinkPropertyRegistration& row : kLinkPropertyRows)
    if (const TClass target = ClassByName(row.ItemClass)) add(row.Owner, row.PropName, 0, target);
  for (const TLinkByRefNoRegistration& row : kLinkByRefNoRows)
    if (row.Editor == nullptr) add(row.Owner, row.PropName, row.RefNo, nullptr);
  return registered;
}

TRefItemFilter SuitableItemsFilter(int number) {
  static constexpr TRefItemFilter kFilters[] = {F1,  F2,  F3,  F4,  F5,  F6,  F7,  F8, F9,
                                                F10, F11, F12, F13, F14, F15, F16, F17};
  return number >= 1 && number <= 17 ? kFilters[number - 1] : nullptr;
}

}  // namespace vq

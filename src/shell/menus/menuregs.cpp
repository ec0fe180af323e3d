#include "shell/menus/menuregs.h"

#include <string_view>

#include "domain/halls/restaurants.h"
#include "inspector/links/linkprop.h"
#include "refs/items/linktypes.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr TLinkTypeRegistration kLinkTypeRows[] = {
    {"TLinkToEmployee", "TEmployee", 0},
    {"TLinkToBrigade", "TBrigade", 0},
    {"TLinkToCurrency", "TCurrency", 0},
    {"TLinkToRestaurant", "TRestaurant", 0},
    {"TLinkToVQ7MenuItemUsual", "TVQ7MenuItemUsual", 0},
    {"TLinkToVQ7MenuItemTarif", "TVQ7MenuItemTarif", 0},
    {"TLinkToVQ7MenuItemCombo", "TVQ7MenuItemCombo", 0},
    {"TLinkToClassificatorGroup", "TClassificatorGroup", 0},
    {"TLinkToPrinterPurpose", "TPrinterPurpose", 0},
    {"TLinkToModiGroup", "TModiGroup", 0},
    {"TLinkToModiSchemeUsual", "TModiSchemeUsual", 0},
    {"TLinkToModiSchemeCombo", "TModiSchemeCombo", 0},
    {"TLinkToExtBaseConfig", "TExtBaseConfig", 0},
    {"TLinkToDisplayResolution", "TDisplayResolution", 0},
    {"TLinkToRestaurantConcept", "TRestaurantConcept", 0},
    {"TLinkToRestaurantRegion", "TRestaurantRegion", 0},
    {"TLinkToPriceTypeUsual", "TPriceTypeUsual", 0},
    {"TLinkToPriceTypeCosts", "TPriceTypeCosts", 0},
    {"TLinkToCellarbyConfig", "TCellarbyConfig", 0},
    {"TLinkToDiscount", "TDiscount", 0},
    {"TLinkToDiscountPayment", "TDiscountPayment", 0},
    {"TLinkToPeriod", "TPeriod", 0},
    {"TLinkToMaket", "TMaket", 0},
    {"TLinkToTradeGroup", "TTradeGroup", 0},
    {"TLinkToBaseDialect", "TBaseDialect", 0},
    {"TLinkToTableGroup", "TTableGroup", 0},
    {"TLinkToImageNode", "TImageNode", 0},
    // The runtime's class record is TClassInfo; the items' class is TClassInfoItem.
    {"TLinkToClassInfo", "TClassInfoItem", 0},
    {"TLinkToVQ7PasScript", "TVQ7PasScript", 0},
    {"TLinkToFundsAccountingPlace", "TFundsAccountingPlace", 0},
    {"TLinkToRestaurantFranchise", "TRestaurantFranchise", 0},
    {"TLinkToAccessObjectRight", "TAccessObjectRight", 0},
    {"TLinkToDocument", "TDocument", 1},
    {"TLinkToEnumTypeInfo", "TEnumTypeInfo", 0},
    {"TLinkToEnumDataInfo", "TEnumDataInfo", 0},
    {"TLinkToFormScheme", "TFormScheme", 0},
    {"TLinkToImageList", "TImageList", 0},
    {"TLinkToCashGroup", "TCashGroup", 0},
    {"TLinkToDiscountType", "TDiscountType", 0},
    {"TLinkToConsumType", "TConsumType", 0},
    {"TLinkToAwardPenaltyGroup", "TAwardPenaltyGroup", 0},
    {"TLinkToParameterHierarhy", "TParameterHierarhy", 0},
    {"TLinkToOperationClass", "TOperationClass", 0},
    {"TLinkToPrivilegeGroup", "TPrivilegeGroup", 0},
    {"TLinkToClassInfoGroup", "TClassInfoGroup", 0},
    {"TLinkToOlapCubeScheme", "TOlapCubeScheme", 0},
    {"TLinkToScheduledReport", "TScheduledReport", 0},
    {"TLinkToLinkedSystemsType", "TLinkedSystemsType", 0},
    {"TLinkToLinkedSystemsConf", "TLinkedSystemsConf", 0},
    {"TLinkToGeneratedPropGroup", "TGeneratedPropGroup", 0},
    {"TLinkToPasScriptType", "TPasScriptType", 0},
    {"TLinkToColorMapping", "TColorMapping", 0},
    {"TLinkToPeriodGroup", "TPeriodGroup", 0},
    {"TLinkToPriceConstantType", "TPriceConstantType", 0},
    {"TLinkToFunctionKeyGroup", "TFunctionKeyGroup", 0},
    {"TLinkToSelectorHierarhy", "TSelectorHierarhy", 0},
    {"TLinkToCurrencyType", "TCurrencyType", 0},
    {"TLinkToSelector", "TSelector", 0},
    {"TLinkToTax", "TTax", 0},
    {"TLinkToTaxDishType", "TTaxDishType", 0},
    {"TLinkToTaxPayType", "TTaxPayType", 0},
    {"TLinkToServiceScheme", "TServiceScheme", 0},
    {"TLinkToEmployeeGroup", "TEmployeeGroup", 0},
    {"TLinkToAliasLanguage", "TAliasLanguage", 0},
    {"TLinkToEntityDetailsRefItem", "TEntityDetailsRefItem", 0},
    {"TLinkToCheckListItemRefItem", "TCheckListItemRefItem", 0},
    {"TLinkToCheckListType", "TCheckListType", 0},
    {"TLinkToDepositCollectReason", "TDepositCollectReason", 0},
    {"TLinkToCategListItem", "TCategListItem", 1},
    {"TLinkToMidServer", "TCashGroup", 0},
    {"TLinkToRoleItem", "TRole", 0},
    {"TLinkToReportsServer", "TVQReportServer", 0},
    {"TLinkToHallPlanItem", "Tvq7Table", 0},
    {"TLinkToDoserDevice", "TVQ7DoserDev", 0},
    {"TLinkToCOT", "TChangeableOrderType", 0},
    {"TCOT", "TChangeableOrderType", 0},
    {"TLinkToUOT", "TUnchangeableOrderType", 0},
    {"TUOT", "TUnchangeableOrderType", 0},
    {"TLinkToOLAPReportGroup", "Tvq7OlapReportGroup", 0},
    {"TLinkToOLAPReport", "Tvq7OlapReport", 0},
    {"TLinkToRightLevel", "TRight", 0},
    {"TLinkToRightsGroup", "TRightGroup", 0},
    {"TLinkToKbdType", "TKBDType", 0},
    {"TLinkToParameter", "TParameter", 0},
    {"TLinkToFormClass", "TVQ7Form", 0},
    {"TLinkToEventListItem", "TEventListRefItem", 0},
};

// The link types, and the two order-type links the restaurant domain declares.
const TTypeInfo* LinkTypeNamed(std::string_view name) {
  for (const TTypeInfo* info : LinkTypeInfos())
    if (info != nullptr && info->Name == name) return info;
  if (name == "TCOT") return TypeInfoOf<TCOT>();
  if (name == "TUOT") return TypeInfoOf<TUOT>();
  return nullptr;
}

TClass LinkItemClass(std::string_view name) {
  if (TClass cls = GetClass(name)) return cls;
  const std::string_view rest = name.substr(1);
  for (const char* prefix : {"TVQ7", "Tvq7"})
    if (TClass cls = GetClass(std::string(prefix) + std::string(rest))) return cls;
  return nullptr;
}

}  // namespace

std::span<const TLinkTypeRegistration> LinkTypeRegistrations() { return kLinkTypeRows; }

TMenuRegistrationResult RegisterMenuLinkTypes() {
  TMenuRegistrationResult result;
  for (const TLinkTypeRegistration& row : kLinkTypeRows) {
    const TTypeInfo* type = LinkTypeNamed(row.LinkType);
    TClass cls = LinkItemClass(row.ItemClass);
    if (type == nullptr || cls == nullptr) {
      result.Missing.push_back(std::string(row.LinkType) + ": " + row.ItemClass);
      continue;
    }
    RegisterRefPropertyType(type, cls, row.Flags);
    ++result.Registered;
  }
  return result;
}

}  // namespace vq

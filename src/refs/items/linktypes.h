// The link types: one distinct named 32-bit signed integer type per kind of
// link target, each with a type record of its own name, so that property
// editors and the XML and SQL layers tell a link to an employee from a link
// to a station and from a plain number. A value is the ident of an item of
// the target collection; which collection a property points into is given
// per property by the item class's reference-property types.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/typinfo.h"

namespace vq {

VQ_LINK(TLinkToSomeItem);
VQ_LINK(TLinkToRoleItem);
VQ_LINK(TLinkToSomeRestRoleItem);
VQ_LINK(TLinkToBrigade);
VQ_LINK(TLinkToMidServer);
VQ_LINK(TLinkToCashServDataStatus);
VQ_LINK(TLinkToEmployee);
VQ_LINK(TLinkToCurrency);
VQ_LINK(TLinkToRestaurant);
VQ_LINK(TLinkToRestaurantConcept);
VQ_LINK(TLinkToRestaurantRegion);
VQ_LINK(TLinkToPrinterPurpose);
VQ_LINK(TLinkToHallPlan);
VQ_LINK(TLinkToHallPlanItem);
VQ_LINK(TLinkToTableGroup);
VQ_LINK(TLinkToCategListItem);
VQ_LINK(TLinkToVQ7MenuItem);
VQ_LINK(TLinkToVQ7MenuItemUsual);
VQ_LINK(TLinkToVQ7MenuItemTarif);
VQ_LINK(TLinkToVQ7MenuItemCombo);
VQ_LINK(TLinkToClassificatorGroup);
VQ_LINK(TLinkToModiGroup);
VQ_LINK(TLinkToModiScheme);
VQ_LINK(TLinkToModiSchemeUsual);
VQ_LINK(TLinkToModiSchemeCombo);
VQ_LINK(TLinkToReportsServer);
VQ_LINK(TLinkToOLAPCubeStatus);
VQ_LINK(TLinkToVQ7OlapCube);
VQ_LINK(TLinkToServingPosition);
VQ_LINK(TLinkToExtBaseConfig);
VQ_LINK(TLinkToDisplayResolution);
VQ_LINK(TLinkToDiscount);
VQ_LINK(TLinkToDiscountPayment);
VQ_LINK(TLinkToMaket);
VQ_LINK(TLinkToMaketScheme);
VQ_LINK(TLinkToDocument);
VQ_LINK(TLinkToSelectorGroup);
VQ_LINK(TLinkToStation);
VQ_LINK(TLinkToDevice);
VQ_LINK(TLinkToDoserDevice);
VQ_LINK(TLinkToAccessObjectRight);
VQ_LINK(TLinkToPriceType);
VQ_LINK(TLinkToPriceTypeUsual);
VQ_LINK(TLinkToPriceTypeCosts);
VQ_LINK(TLinkToCellarbyConfig);
VQ_LINK(TLinkToTradeGroup);
VQ_LINK(TLinkToPeriod);
VQ_LINK(TLinkToSchedulePeriod);
VQ_LINK(TLinkToOperationalHours);
VQ_LINK(TLinkToCOT);
VQ_LINK(TLinkToUOT);
VQ_LINK(TLinkToImageNode);
VQ_LINK(TLinkToServerSyncData);
VQ_LINK(TLinkToOLAPReportGroup);
VQ_LINK(TLinkToOLAPReport);
VQ_LINK(TLinkToRightLevel);
VQ_LINK(TLinkToRightsGroup);
VQ_LINK(TLinkToClassInfo);
VQ_LINK(TLinkToBaseDialect);
VQ_LINK(TLinkToFundsAccountingPlace);
VQ_LINK(TLinkToRestaurantFranchise);
VQ_LINK(TLinkToVQ7PasScript);
VQ_LINK(TLinkToScriptOfKind);
VQ_LINK(TLinkToFormItem);
VQ_LINK(TLinkToFormScheme);
VQ_LINK(TLinkToKbdType);
VQ_LINK(TLinkToImageList);
VQ_LINK(TLinkToCashGroup);
VQ_LINK(TLinkToDiscountType);
VQ_LINK(TLinkToConsumType);
VQ_LINK(TLinkToAwardPenaltyGroup);
VQ_LINK(TLinkToParameterHierarhy);
VQ_LINK(TLinkToParameter);
VQ_LINK(TLinkToOperationClass);
VQ_LINK(TLinkToPrivilegeGroup);
VQ_LINK(TLinkToClassInfoGroup);
VQ_LINK(TLinkToOlapCubeScheme);
VQ_LINK(TLinkToScheduledReport);
VQ_LINK(TLinkToLinkedSystemsType);
VQ_LINK(TLinkToLinkedSystemsConf);
VQ_LINK(TLinkToGeneratedPropGroup);
VQ_LINK(TLinkToPasScriptType);
VQ_LINK(TLinkToColorMapping);
VQ_LINK(TLinkToPeriodGroup);
VQ_LINK(TLinkToPriceConstantType);
VQ_LINK(TLinkToFunctionKeyGroup);
VQ_LINK(TLinkToSelectorHierarhy);
VQ_LINK(TLinkToCurrencyType);
VQ_LINK(TLinkToFormClass);
VQ_LINK(TLinkToSelector);
VQ_LINK(TLinkToTax);
VQ_LINK(TLinkToTaxDishType);
VQ_LINK(TLinkToTaxPayType);
VQ_LINK(TLinkToServiceScheme);
VQ_LINK(TLinkToEmployeeGroup);
VQ_LINK(TLinkToAliasLanguage);
VQ_LINK(TLinkToPluginConfigType);
VQ_LINK(TLinkToExtBaseConfigNoPresets);
VQ_LINK(TLinkToPrinterDevice4ServChck);
VQ_LINK(TLinkToDiscountInComposition);
VQ_LINK(TLinkToUndistributedMarkup);
VQ_LINK(TLinkToKurs);
VQ_LINK(TLinkToEnumTypeInfo);
VQ_LINK(TLinkToEnumDataInfo);
VQ_LINK(TLinkToRefColID);
VQ_LINK(TLinkToEntityRefItem);
VQ_LINK(TLinkToEntityDetailsRefItem);
VQ_LINK(TLinkToCheckListItemRefItem);
VQ_LINK(TLinkToCheckListType);
VQ_LINK(TLinkToOrderVoidsItem);
VQ_LINK(TLinkToDepositCollectReason);
VQ_LINK(TLinkToEnumPropValues);
VQ_LINK(TLinkToEventListItem);

// The type records of every link type, in declaration order.
std::span<const TTypeInfo* const> LinkTypeInfos();

}  // namespace vq

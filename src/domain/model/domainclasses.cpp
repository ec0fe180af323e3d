#include "domain/model/domainclasses.h"
#include "domain/stations/devicelookup.h"

#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/halls/selectortypes.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/menu/prices.h"
#include "domain/menu/pricevalues.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumregistry.h"
#include "domain/meta/generatedprops.h"
#include "domain/meta/reftablelist.h"
#include "domain/meta/reftables.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "domain/model/prioritycollection.h"
#include "domain/model/tradeobjitem.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/money/shifts.h"
#include "domain/money/taxes.h"
#include "domain/olap/eventlogs.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/scripts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"
#include "domain/settings/filters.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/settings/periods.h"
#include "domain/staff/aliases.h"
#include "domain/staff/awards.h"
#include "domain/staff/bandedrights.h"
#include "domain/staff/employeeroleindex.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/staff/privileges.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/dosing.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/syncmenus.h"
#include "rtl/object.h"

namespace vq {

void RegisterDomainClasses() {
  // By name, for the tables that create collections and items from class
  // names (the reference loader, object streams naming an item's class).
  RegisterClasses({
      // aliases.h
      TAliasLanguage::StaticClass(),
      TAlias::StaticClass(),
      TAliases::StaticClass(),
      // availability.h
      TAvailabilityScheduleItemCommon::StaticClass(),
      TAvailabilityScheduleItemGlobal::StaticClass(),
      TAvailabilityScheduleItemLocals::StaticClass(),
      TAvailabilityScheduleCollCommon::StaticClass(),
      TAvailabilityScheduleCollGlobal::StaticClass(),
      TAvailabilityScheduleCollLocals::StaticClass(),
      // awards.h
      TAwardPenaltyGroup::StaticClass(),
      TAwardPenaltyGroups::StaticClass(),
      TAwardsPenaltiesType::StaticClass(),
      TEmployeeAwardType::StaticClass(),
      TEmployeePenaltyType::StaticClass(),
      TFixedAwardType::StaticClass(),
      TManualAwardType::StaticClass(),
      TReceiptSumAwardType::StaticClass(),
      TReceiptDishesQntAwardType::StaticClass(),
      TWorkTimeAwardType::StaticClass(),
      TWorkTimeShiftAwardType::StaticClass(),
      TFixedPenaltyType::StaticClass(),
      TManualPenaltyType::StaticClass(),
      TLatenessPenaltyType::StaticClass(),
      TWorkTimePenaltyType::StaticClass(),
      TReceiptCountAwardType::StaticClass(),
      TAwardsPenaltiesTypes::StaticClass(),
      // bandedrights.h
      TPropRight::StaticClass(),
      TBandRight::StaticClass(),
      TPropRights::StaticClass(),
      TBandRights::StaticClass(),
      TBandedPropsRights::StaticClass(),
      TBandedPropsRightsCollection::StaticClass(),
      // cardreaders.h
      TMcrAlgorithm::StaticClass(),
      TInpDevType::StaticClass(),
      TKurs::StaticClass(),
      TOrderVoid::StaticClass(),
      TDepositCollectReason::StaticClass(),
      TWarnGroup::StaticClass(),
      TKurses::StaticClass(),
      TMcrAlgorithms::StaticClass(),
      // checklists.h
      TCheckListType::StaticClass(),
      TCustomCheckListRefItem::StaticClass(),
      TCheckListRefItem::StaticClass(),
      TCheckListRefItems::StaticClass(),
      TCustomCheckListItemRefItem::StaticClass(),
      TCheckListItemRefItem::StaticClass(),
      TCheckListItemRefItems::StaticClass(),
      TFundsAccountingPlace::StaticClass(),
      TFundsAccountingPlaces::StaticClass(),
      TPeriodGroup::StaticClass(),
      TPeriodGroups::StaticClass(),
      // classifications.h
      TClassificatorGroup::StaticClass(),
      TClassification::StaticClass(),
      TCategory::StaticClass(),
      TClassificatorGroups::StaticClass(),
      TDishGroupItem::StaticClass(),
      TDishGroupItems::StaticClass(),
      TDishGroupParentIndex::StaticClass(),
      // classinfos.h
      TClassInfoGroup::StaticClass(),
      THideItem::StaticClass(),
      THideItems::StaticClass(),
      TItemPropertyRestriction::StaticClass(),
      TItemPropertyRestrictions::StaticClass(),
      TSQLProp::StaticClass(),
      TSQLProps::StaticClass(),
      TClassInfoItem::StaticClass(),
      TClassInfos::StaticClass(),
      TLogValue::StaticClass(),
      THistoryEntry::StaticClass(),
      THistoryEntries::StaticClass(),
      THistoryItem::StaticClass(),
      TItemHistory::StaticClass(),
      // currencies.h
      TCurrencyType::StaticClass(),
      TRateClass::StaticClass(),
      TCurrency::StaticClass(),
      TCurrencyFaceValue::StaticClass(),
      TDefaulterType::StaticClass(),
      // currencybans.h
      TCurrencyBan::StaticClass(),
      TCurrencyBans::StaticClass(),
      TCustomCurrenciesBannedItem::StaticClass(),
      TCurrenciesBannedItems::StaticClass(),
      // devices.h
      TVQ7DeviceDetail::StaticClass(),
      TVQ7DeviceDetails::StaticClass(),
      TVQ7IntfDLL::StaticClass(),
      TVQ7IntfDLLs::StaticClass(),
      TVQ7Device::StaticClass(),
      TVQ7Devices::StaticClass(),
      TVQ7Interface::StaticClass(),
      TVQ7CashDrawer::StaticClass(),
      TVQ7PrinterDev::StaticClass(),
      TVQ7RaterDev::StaticClass(),
      TVQ7DoserDev::StaticClass(),
      TVQ7ScalesDev::StaticClass(),
      // discounts.h
      TDiscountType::StaticClass(),
      TDiscount::StaticClass(),
      TDiscountUsual::StaticClass(),
      TDiscountMarkup::StaticClass(),
      TDiscountUndistributedMarkup::StaticClass(),
      TDiscountPayment::StaticClass(),
      TDiscountDetail::StaticClass(),
      TDiscountComposition::StaticClass(),
      TDiscountCompositions::StaticClass(),
      TBonusType::StaticClass(),
      TDiscountsClassifier::StaticClass(),
      TDiscountDetails::StaticClass(),
      // employees.h
      TRightGroup::StaticClass(),
      TRight::StaticClass(),
      TRights::StaticClass(),
      TRoleReportingServer::StaticClass(),
      TRoleReportingServers::StaticClass(),
      TRole::StaticClass(),
      TRoles::StaticClass(),
      TBrigade::StaticClass(),
      TBrigades::StaticClass(),
      TEmployee::StaticClass(),
      TEmployees::StaticClass(),
      TEmployeeRoleItem::StaticClass(),
      TEmployeeRoleItems::StaticClass(),
      // enumregistry.h
      TEnumTypeInfo::StaticClass(),
      TEnumTypeInfos::StaticClass(),
      TEnumDataInfo::StaticClass(),
      TEnumDataInfos::StaticClass(),
      // extbases.h
      TExtBaseUpgrade::StaticClass(),
      TExtBaseUpgrades::StaticClass(),
      TExtBaseConfig::StaticClass(),
      TExtBaseConfigs::StaticClass(),
      TBaseDialect::StaticClass(),
      TBaseDialects::StaticClass(),
      TVQReportServer::StaticClass(),
      TVQReportServers::StaticClass(),
      TVQReportServerCashServ::StaticClass(),
      TVQReportServerCashServs::StaticClass(),
      TVQReportServerSyncItem::StaticClass(),
      TVQReportServerSyncItems::StaticClass(),
      TCashServDataStatus::StaticClass(),
      TCashServDataStatuses::StaticClass(),
      // filters.h
      TFilter::StaticClass(),
      TFilters::StaticClass(),
      // guests.h
      TGuestsType::StaticClass(),
      TConsumType::StaticClass(),
      TConsumator::StaticClass(),
      TGuestsTypes::StaticClass(),
      // halls.h
      TServingPosition::StaticClass(),
      TServingPositions::StaticClass(),
      TTableGroup::StaticClass(),
      TTableGroups::StaticClass(),
      TTableAttributeAssign::StaticClass(),
      TTableAttributesAssigns::StaticClass(),
      Tvq7Table::StaticClass(),
      Tvq7Tables::StaticClass(),
      THallPlanItem::StaticClass(),
      THallPlanItems::StaticClass(),
      THallPlan::StaticClass(),
      THallPlans::StaticClass(),
      // imagelists.h
      TVQ7ImageList::StaticClass(),
      TImageNode::StaticClass(),
      TVQ7ImageLists::StaticClass(),
      TImageNodes::StaticClass(),
      // keyboards.h
      TKBDType::StaticClass(),
      TKbdLayoutKey::StaticClass(),
      TKbdKeysCollection::StaticClass(),
      TKbdLayout::StaticClass(),
      TKbdLayouts::StaticClass(),
      TVQ7FunctionKeyGroup::StaticClass(),
      TVQ7FunctionKey::StaticClass(),
      TVQ7FunctionKeys::StaticClass(),
      // manuser.h
      TManUserInfo::StaticClass(),
      // menuitems.h
      TSelectorLinkedItem::StaticClass(),
      TTaxDishTypedItem::StaticClass(),
      TRecommendedMenuItem::StaticClass(),
      TRecommendedMenuItems::StaticClass(),
      TVQ7MenuItem::StaticClass(),
      TVQ7MenuItemUsual::StaticClass(),
      TVQ7MenuItemTarif::StaticClass(),
      TVQ7MenuItemCombo::StaticClass(),
      TVQ7MenuItems::StaticClass(),
      TCategListItem::StaticClass(),
      TCategListItemUsual::StaticClass(),
      TCategListItemTarif::StaticClass(),
      TCategListItems::StaticClass(),
      // modifiers.h
      TModifier::StaticClass(),
      TModifierUsual::StaticClass(),
      TModifierCombo::StaticClass(),
      tModifiers::StaticClass(),
      TModiGroup::StaticClass(),
      TModiGroupUsual::StaticClass(),
      TModiGroupCombo::StaticClass(),
      TModiGroupUsualContainer::StaticClass(),
      TModiGroupComboContainer::StaticClass(),
      TModiGroups::StaticClass(),
      TModiScheme::StaticClass(),
      TModiSchemeUsual::StaticClass(),
      TModiSchemeCombo::StaticClass(),
      TModiSchemeUsualContainer::StaticClass(),
      TModiSchemeComboContainer::StaticClass(),
      TModiSchemes::StaticClass(),
      TModiSchemeDetail::StaticClass(),
      TModiSchemeDetailUsual::StaticClass(),
      TModiSchemeDetailCombo::StaticClass(),
      TModiSchemeDetails::StaticClass(),
      // namedclassifier.h
      TCustomNamedClassifierItem::StaticClass(),
      TNamedClassifierItem::StaticClass(),
      // nameditems.h
      TNamedItem::StaticClass(),
      TClassifierItemBase::StaticClass(),
      TCustomNameOnlyClassifierItem::StaticClass(),
      TNameOnlyClassifierItem::StaticClass(),
      // operations.h
      TVQ7OperationClass::StaticClass(),
      TVQ7OperationDetail::StaticClass(),
      TVQ7OperationDetails::StaticClass(),
      TVQ7Operation::StaticClass(),
      TVQ7OperationDishControl::StaticClass(),
      TVQ7OperationClasses::StaticClass(),
      TVQ7Operations::StaticClass(),
      TChangeableOrderType::StaticClass(),
      TCOTUsage::StaticClass(),
      TCOTUsageCollection::StaticClass(),
      TUnchangeableOrderType::StaticClass(),
      TChangeableOrderTypes::StaticClass(),
      TUnchangeableOrderTypes::StaticClass(),
      // parameters.h
      TParameter::StaticClass(),
      TParameters::StaticClass(),
      // paramexceptions.h
      TParameterHierarhy::StaticClass(),
      TParameterHierarhies::StaticClass(),
      TParameterException::StaticClass(),
      TParameterExceptions::StaticClass(),
      // periods.h
      TPeriod::StaticClass(),
      TPeriodDetail::StaticClass(),
      TPeriods::StaticClass(),
      TPeriodDetails::StaticClass(),
      // prices.h
      TPriceType::StaticClass(),
      TPriceTypeUsual::StaticClass(),
      TPriceTypeCosts::StaticClass(),
      TPriceTypes::StaticClass(),
      TPriceFormula::StaticClass(),
      TPriceFormulaManual::StaticClass(),
      TPriceFormulaDoCalc::StaticClass(),
      TPriceFormulaConsts::StaticClass(),
      TPriceFormulas::StaticClass(),
      TPriceConstantType::StaticClass(),
      TPriceConstant::StaticClass(),
      TPriceConstantTypes::StaticClass(),
      TPriceConstants::StaticClass(),
      TCommonPriceValue::StaticClass(),
      TPrice::StaticClass(),
      TPriceUsual::StaticClass(),
      TPriceCosts::StaticClass(),
      TPrices::StaticClass(),
      // prioritycollection.h
      TPriorityCollection::StaticClass(),
      // receipts.h
      TVQ7Document::StaticClass(),
      TVQ7Documents::StaticClass(),
      TMaket::StaticClass(),
      TMaketText::StaticClass(),
      TMaketGraph::StaticClass(),
      TMakets::StaticClass(),
      TMaketScheme::StaticClass(),
      TMaketSchemes::StaticClass(),
      TMaketSchemeDetail::StaticClass(),
      TMaketSchemeDetails::StaticClass(),
      TServiceScheme::StaticClass(),
      TServiceSchemes::StaticClass(),
      // reftables.h
      TRefLink::StaticClass(),
      TRefLinks::StaticClass(),
      // reportitems.h
      TScheduledReport::StaticClass(),
      TScheduledReports::StaticClass(),
      TScheduledReportRecipient::StaticClass(),
      TScheduledReportRecipients::StaticClass(),
      TOlapCubeFieldDetail::StaticClass(),
      TDocumentMaketSchemeLink::StaticClass(),
      TDocumentMaketSchemeLinks::StaticClass(),
      // resolutions.h
      TDisplayResolution::StaticClass(),
      TDisplayResolutions::StaticClass(),
      // restaurants.h
      TPrinterPurpose::StaticClass(),
      TPrinterAssign::StaticClass(),
      TPrinterAssignForRestaurant::StaticClass(),
      TPrinterAssignForCash::StaticClass(),
      TPrinterAssigns::StaticClass(),
      TVQ7RestaurantRegion::StaticClass(),
      TVQ7RestaurantConcept::StaticClass(),
      TVQ7Restaurant::StaticClass(),
      TVQ7Restaurants::StaticClass(),
      TVQ7ColorMapping::StaticClass(),
      TVQ7ColorSchemeDetail::StaticClass(),
      TVQ7ColorSchemeDetails::StaticClass(),
      TVQ7ColorScheme::StaticClass(),
      TVQ7ColorSchemes::StaticClass(),
      TTariffDetail::StaticClass(),
      TTariffDetails::StaticClass(),
      TTarifficationType::StaticClass(),
      TEntranceCardType::StaticClass(),
      TTableAttribute::StaticClass(),
      TBusinessPeriod::StaticClass(),
      TCellarbyConfig::StaticClass(),
      // screenforms.h
      TVQ7Form::StaticClass(),
      TVQ7Forms::StaticClass(),
      TVQ7FormDetail::StaticClass(),
      TVQ7NotesStore::StaticClass(),
      TVQ7FormDetails::StaticClass(),
      TFormSchemeDetail::StaticClass(),
      TFormSchemeDetails::StaticClass(),
      TFormScheme::StaticClass(),
      TFormSchemes::StaticClass(),
      TFormSchemeChild::StaticClass(),
      TFormSchemeChilds::StaticClass(),
      // scripts.h
      TVQ7PasScriptType::StaticClass(),
      TVQ7PasScript::StaticClass(),
      TEmployeeGroup::StaticClass(),
      TEmployeeGroupDetail::StaticClass(),
      TAnyItemLink::StaticClass(),
      TAnyItemLinks::StaticClass(),
      // selectors.h
      TSelectorHierarhy::StaticClass(),
      TSelectorGroup::StaticClass(),
      TSelectorDetail::StaticClass(),
      TSelector::StaticClass(),
      TSelectorTypeVSTradeObj::StaticClass(),
      TSelectorHierarhies::StaticClass(),
      TSelectorGroups::StaticClass(),
      TSelectors::StaticClass(),
      TSelectorDetails::StaticClass(),
      // shifts.h
      TGlobalShift::StaticClass(),
      TGlobalShifts::StaticClass(),
      TGlobalShiftStat::StaticClass(),
      TGlobalShiftStats::StaticClass(),
      // smallcolls.h
      TLinkedSystemsType::StaticClass(),
      TLinkedSystemsConf::StaticClass(),
      TRestaurantFranchise::StaticClass(),
      TDeliveryZone::StaticClass(),
      TFiscDevZRKey::StaticClass(),
      TEntityRefItem::StaticClass(),
      TEntityDetailsRefItem::StaticClass(),
      TEventListRefItem::StaticClass(),
      TServerSyncData::StaticClass(),
      TLinkedSystemsTypes::StaticClass(),
      TLinkedSystemsConfs::StaticClass(),
      TRestaurantFranchises::StaticClass(),
      TDeliveryZones::StaticClass(),
      TFiscDevZRKeys::StaticClass(),
      TEntityRefItems::StaticClass(),
      TEntityDetailsRefItems::StaticClass(),
      TEventListRefItems::StaticClass(),
      TServerSyncDatas::StaticClass(),
      // stations.h
      TCashGroup::StaticClass(),
      TCashGroups::StaticClass(),
      TCashStation::StaticClass(),
      TCashesList::StaticClass(),
      TCashGroupUsual::StaticClass(),
      TCashGroupReserve::StaticClass(),
      // syncmenus.h
      TSyncCollItemBase::StaticClass(),
      TSyncMenuDataItem::StaticClass(),
      TSyncModeDataItem::StaticClass(),
      TSyncModeDataColl::StaticClass(),
      TSyncMenuDataColl::StaticClass(),
      // taxes.h
      TVQ7Tax::StaticClass(),
      TTaxRateItem::StaticClass(),
      TTaxRateField::StaticClass(),
      TTaxDishRateField::StaticClass(),
      TTaxPayRateField::StaticClass(),
      TTaxRateFields::StaticClass(),
      TCustomTaxRatedItem::StaticClass(),
      TTaxAnyRule::StaticClass(),
      TTaxDishType::StaticClass(),
      TTaxDishRule::StaticClass(),
      TTaxPayType::StaticClass(),
      TTaxPayRule::StaticClass(),
      TVQ7Taxes::StaticClass(),
      TTaxDishRules::StaticClass(),
      TTaxPayRules::StaticClass(),
      // tradegroups.h
      TTradeGroup::StaticClass(),
      TTradeGroups::StaticClass(),
      TTradeGroupDetail::StaticClass(),
      TTradeGroupDetails::StaticClass(),
      // tradeobjitem.h
      TTradeObjReferentItem::StaticClass(),
      // visualitems.h
      TCustomVisualNamedClassifierItem::StaticClass(),
      TVisualNamedClassifierItem::StaticClass(),
      TVisualSalesClassifierItem::StaticClass(),
      // cashconfig.h
      TAssignList::StaticClass(),
      TCashParamValue::StaticClass(),
      TCashParamList::StaticClass(),
      TCashConfig::StaticClass(),
      TCashConfList::StaticClass(),
      // workmodules.h
      TSetIntegerID::StaticClass(),
      TWModParValue::StaticClass(),
      TWModParValueList::StaticClass(),
      TWModParameter::StaticClass(),
      TWModParamList::StaticClass(),
      TWModDescript::StaticClass(),
      TWModDescList::StaticClass(),
      TWModDescCloneList::StaticClass(),
      // hardware.h
      TDeviceDriver::StaticClass(),
      TFiscTypeProp::StaticClass(),
      TFiscTypeProps::StaticClass(),
      TFiscDevParams::StaticClass(),
      TFiscDevParamsCol::StaticClass(),
  });
  // Collections the reference loader creates beside the ones above.
  RegisterClasses({
      // devicelookup.h
      TDeviceDataLookUpItem::StaticClass(),
      TDeviceDataBefSubsts::StaticClass(),
      TDeviceDataAftSubsts::StaticClass(),
      TDeviceDataBlockList::StaticClass(),
      TDeviceDataAftSubstMenuItem::StaticClass(),
      TDeviceDataAftSubstCurrency::StaticClass(),
      TDeviceDataAftSubstEmployee::StaticClass(),
      TDeviceDataAftSubstDiscount::StaticClass(),
      TDeviceDataAftSubstEntranceCardType::StaticClass(),
      TDeviceDataAftSubstFunctionKey::StaticClass(),
      TDeviceDataAftSubstInterface::StaticClass(),
      TDeviceDataAftSubstChangeableOrderType::StaticClass(),
      TDeviceDataRIBarCode::StaticClass(),
      TDeviceDataLookUpItems::StaticClass(),
      // dosing.h
      TDosingDeviceAssignItem::StaticClass(),
      TDosingDeviceAssigns::StaticClass(),
      TDosingDevice::StaticClass(),
      TDosingDevices::StaticClass(),
      // generatedprops.h
      TGeneratedPropGroup::StaticClass(),
      TGeneratedPropGroups::StaticClass(),
      TGeneratedPropTypeClassInfo::StaticClass(),
      TGeneratedPropTypeClassInfos::StaticClass(),
      TGeneratedPropType::StaticClass(),
      TRefGeneratedPropType::StaticClass(),
      TOrderGeneratedPropType::StaticClass(),
      TGeneratedPropTypes::StaticClass(),
      TGeneratedPropData::StaticClass(),
      TGeneratedPropDatas::StaticClass(),
      // olapfields.h
      Tvq7OlapCubeField::StaticClass(),
      Tvq7OlapCubeFields::StaticClass(),
      TCheckTableField::StaticClass(),
      TCheckTableFields::StaticClass(),
      // olapitems.h
      Tvq7OlapCubeScheme::StaticClass(),
      Tvq7OlapCubeSchemes::StaticClass(),
      Tvq7OlapCube::StaticClass(),
      Tvq7OlapCubes::StaticClass(),
      Tvq7OlapReport::StaticClass(),
      Tvq7OlapReports::StaticClass(),
      Tvq7OlapReportGroup::StaticClass(),
      Tvq7OlapReportGroups::StaticClass(),
      TRefExtendedField::StaticClass(),
      TRefExtendedFields::StaticClass(),
      Tvq7OLAPCubeStatus::StaticClass(),
      Tvq7OLAPCubeStatuses::StaticClass(),
      TCheckTable::StaticClass(),
      TCheckTables::StaticClass(),
      TCubeDialect::StaticClass(),
      TCubeDialects::StaticClass(),
      Tvq7CashReportDetail::StaticClass(),
      Tvq7CashReportDetails::StaticClass(),
      // pricevalues.h
      TPriceValueItem::StaticClass(),
      TPriceValues::StaticClass(),
      TLocalPricesItem::StaticClass(),
      TLocalPricesColl::StaticClass(),
      TCustomLocalRestsItem::StaticClass(),
      TLocalRestsItem::StaticClass(),
      TLocalRestsColl::StaticClass(),
      // privileges.h
      TPrivilegeGroup::StaticClass(),
      TPrivilegeGroups::StaticClass(),
      TPrivilegeDetail::StaticClass(),
      TPrivilegeDetails::StaticClass(),
      TPrivilege::StaticClass(),
      TPrivileges::StaticClass(),
      Tvq7AccessObjectRight::StaticClass(),
      Tvq7AccessObjectRights::StaticClass(),
      // reftablelist.h
      TRefTable::StaticClass(),
      TRefTables::StaticClass(),
      // selectortypes.h
      TVQ7SelectorType::StaticClass(),
      TVQ7SelectorTypes::StaticClass(),
      // servicechecks.h
      TServiceCheck::StaticClass(),
      TServiceChecks::StaticClass(),
      // eventlogs.h
      TEventLogData::StaticClass(),
      TEventLogDatas::StaticClass(),
      // employeeroleindex.h
      TEmployeeRoleParentIndex::StaticClass(),
  });
}

}  // namespace vq

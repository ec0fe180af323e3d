// The domain's named types: fixed-point scalars, bounded strings, ident and
// code types with editors of their own, and the domain enumerations. Each is a
// distinct type record, so the inspector, XML and SQL layers can tell them
// apart by name; the fixed-point decimals of the scalars are given here too.
#pragma once

#include <cstdint>
#include <string>

#include "core/numeric.h"
#include "rtl/typinfo.h"

// A domain enumeration whose values the Part that uses it gives: a one-byte
// enumeration type record of its own, value names still to come.
#define VQ_DOMAIN_ENUM(Name) VQ_DOMAIN_ENUM_RANGE(Name, 255)
// The same for the element of a set, which holds at most 32 values.
#define VQ_DOMAIN_FLAG(Name) VQ_DOMAIN_ENUM_RANGE(Name, 31)
#define VQ_DOMAIN_ENUM_RANGE(Name, Max)                                                 \
  enum Name : std::uint8_t {};                                                          \
  inline const ::vq::TTypeInfo* TypeInfoFor(Name*) {                                    \
    static const ::vq::TTypeInfo info =                                                 \
        ::vq::MakeOrdinalType(#Name, ::vq::tkEnumeration, ::vq::otUByte, 0, Max);         \
    return &info;                                                                       \
  }                                                                                     \
  inline const ::vq::TTypeInfo* TypeInfo_##Name() { return TypeInfoFor(static_cast<Name*>(nullptr)); } \
  static_assert(true)

namespace vq {

// Bounded 8-bit strings: a length byte and at most N characters.
VQ_SHORTSTRING(String3, 3);
VQ_SHORTSTRING(String4, 4);
VQ_SHORTSTRING(String5, 5);
VQ_SHORTSTRING(String10, 10);
VQ_SHORTSTRING(String12, 12);
VQ_SHORTSTRING(String14, 14);
VQ_SHORTSTRING(String20, 20);
VQ_SHORTSTRING(String25, 25);
VQ_SHORTSTRING(String32, 32);
VQ_SHORTSTRING(String35, 35);
VQ_SHORTSTRING(String40, 40);
VQ_SHORTSTRING(String50, 50);
VQ_SHORTSTRING(String100, 100);
VQ_SHORTSTRING(String255, 255);
VQ_SHORTSTRING(TFormat, 255);
VQ_SHORTSTRING(SNString, 31);

// Fixed-point scalars with their decimals, and other 64-bit values.
VQ_FIXED(TMoney, std::int64_t, 2);
VQ_FIXED(TPriceValue, std::int64_t, 2);
VQ_FIXED(TPriceValueMain, std::int64_t, 2);
VQ_FIXED(TQuantity, std::int64_t, 3);
VQ_FIXED(TWeight, std::int64_t, 3);
VQ_FIXED(TRate, std::int64_t, 4);
VQ_TYPE(TCoordinate, std::int64_t);
VQ_TYPE(TGeneratedI64PropValue, std::int64_t);

// 32-bit values: percentages, weights, and idents or codes with editors of their own.
VQ_FIXED(TPercent, std::int32_t, 2);
VQ_TYPE(TSmallWeight, std::int32_t);
VQ_TYPE(TCategoryAffiliation, std::int32_t);
VQ_TYPE(TTaxRuleRate, std::int32_t);
VQ_TYPE(TFiscalDeviceType, std::int32_t);
VQ_TYPE(TFormAssignment, std::int32_t);
VQ_TYPE(TGroupSelectorProp, std::int32_t);
VQ_TYPE(TColorMapping, std::int32_t);
VQ_TYPE(TInterfaceDLLProp, std::int32_t);
VQ_TYPE(TPrinterAssignProp, std::int32_t);
VQ_TYPE(TDosingDeviceAssign, std::int32_t);
VQ_TYPE(TSelectorGroupAffiliation, std::int32_t);
VQ_TYPE(THexValueI32, std::int32_t);
VQ_TYPE(TvqDate, double);
VQ_TYPE(TSelectorType, std::uint8_t);

// Strings with editors of their own; TPasswordString is masked wherever shown.
VQ_TYPE(TPasswordString, std::string);
VQ_TYPE(TEMailAddressString, std::string);
VQ_TYPE(TMaketSelectorAssign, std::string);
VQ_TYPE(TLargeImageFileName, std::string);
VQ_TYPE(TLargeImageFileNames, std::string);
VQ_TYPE(TEditableLongString, std::string);
VQ_TYPE(TReadOnlyLongString, std::string);
VQ_TYPE(TADOConnectionString, std::string);
VQ_TYPE(TScheduledRecipients, std::string);
VQ_TYPE(TScheduledReportFilt, std::string);
VQ_TYPE(TViewPropsGroupString, std::string);
VQ_TYPE(TGeneratedANSIPropValue, std::string);
VQ_TYPE(TGeneratedUTF8PropValue, std::string);
VQ_TYPE(TGeneratedLstPropValue, std::string);
VQ_WIDESTRING(TGeneratedWIDEPropValue);
VQ_TYPE(TReportServerDataBan, bool);
VQ_TYPE(TReportServerFTPSync, bool);

// Domain enumerations and their sets.
VQ_DOMAIN_ENUM(TLogPartType);
VQ_DOMAIN_ENUM(TPriceSpecies);
VQ_DOMAIN_ENUM(TFormulaRef);
VQ_DOMAIN_ENUM(TTradeObj);
VQ_DOMAIN_ENUM(TFieldSubType);
VQ_DOMAIN_ENUM(TFieldFilterMode);
VQ_DOMAIN_ENUM(TFieldDateFilterMode);
VQ_DOMAIN_ENUM(TFieldCalculationMode);
VQ_DOMAIN_ENUM(TOSType);
VQ_DOMAIN_ENUM(TSTType);
VQ_DOMAIN_FLAG(TSyncStatesFlag);
VQ_DOMAIN_ENUM(TRenameActionType);
VQ_DOMAIN_ENUM(TModulesCheckMode);
VQ_DOMAIN_ENUM(TCubeSourceType);
VQ_DOMAIN_ENUM(THallPlanLoadMode);
VQ_DOMAIN_FLAG(TDeviceType);
VQ_DOMAIN_ENUM(TGraphicStyleType);
VQ_DOMAIN_ENUM(TTessaryAuthType);
VQ_DOMAIN_ENUM(TRecordStatus);
VQ_DOMAIN_ENUM(TDrawItemState);
VQ_DOMAIN_ENUM(TCashStartWindow);
VQ_DOMAIN_ENUM(TAddGuestToTableKind);
VQ_DOMAIN_ENUM(TEntranceCardMode);
VQ_DOMAIN_ENUM(TOrderBtnPaintType);
VQ_DOMAIN_ENUM(TUseInvoiceKind);
VQ_DOMAIN_ENUM(TClockBtnSet);
VQ_DOMAIN_ENUM(TPayCardUseMode);
VQ_DOMAIN_ENUM(TCashStationMode);
VQ_DOMAIN_ENUM(TOpenDrawerMode);
VQ_DOMAIN_ENUM(tCheckUOTRightMode);
VQ_DOMAIN_ENUM(TPrepayCountMethod);
VQ_DOMAIN_ENUM(TInvoicePrintMode);
VQ_DOMAIN_ENUM(TLineAddingMode);
VQ_DOMAIN_ENUM(TQuickCheckCreationMode);
VQ_DOMAIN_ENUM(TOrderQueueNumberFormatType);
VQ_DOMAIN_ENUM(TAfterQuickCheckMode);
VQ_DOMAIN_ENUM(TMaxAmountControlMode);
VQ_DOMAIN_ENUM(TCategSumCalcType);
VQ_DOMAIN_ENUM(TVisitPropertyUseKind);
VQ_DOMAIN_ENUM(tCB4SalePlace);
VQ_DOMAIN_ENUM(TRegisterOnDrawerType);
VQ_DOMAIN_ENUM(TKDSVDUComponentsMode);
VQ_DOMAIN_ENUM(TWaiterUnregisterRule);
VQ_DOMAIN_ENUM(TOpenDrawersOnCloseCommon);
VQ_DOMAIN_ENUM(TAutoChoiceTableMode);
VQ_DOMAIN_ENUM(TAutoChoiceOrderMode);
VQ_DOMAIN_ENUM(TDrawerOpenKind);
VQ_DOMAIN_ENUM(TAfterDrawerMaxAmount);
VQ_DOMAIN_ENUM(TCommonShiftAutoClose);
VQ_DOMAIN_ENUM(TKitchenMessagePeriodicity);
VQ_DOMAIN_ENUM(TClockInOutMode);
VQ_DOMAIN_ENUM(TPartialEncashmentMode);
VQ_DOMAIN_ENUM(TBillAllwaysMode);
VQ_DOMAIN_ENUM(TFixPriceMode);
VQ_DOMAIN_ENUM(TDishProhibitionMode);
VQ_DOMAIN_ENUM(TBackgroundReceiptPrinting);
VQ_DOMAIN_ENUM(TPaymentsBindingMode);
VQ_DOMAIN_ENUM(TOrderSeqNumResetType);
VQ_DOMAIN_ENUM(TRealEncashmentMode);
VQ_DOMAIN_ENUM(TVQ7FormType);
VQ_DOMAIN_ENUM(TFilterType);
VQ_DOMAIN_ENUM(TChargeLocalization);
VQ_DOMAIN_ENUM(TChargeSource);
VQ_DOMAIN_ENUM(TSessionType);
VQ_DOMAIN_ENUM(TCashKind);
VQ_DOMAIN_ENUM(TInputType);
VQ_DOMAIN_ENUM(TKDSDishState);
VQ_DOMAIN_FLAG(TKDSDishFlag);
VQ_DOMAIN_ENUM(TBanquetState);
VQ_DOMAIN_FLAG(tFiscRegPrintFlag);
VQ_DOMAIN_ENUM(tCloseShiftType);
VQ_DOMAIN_ENUM(tSplitBySeatType);
VQ_DOMAIN_ENUM(tFiscOrderState);
VQ_DOMAIN_ENUM(TDishRestServerType);
VQ_DOMAIN_ENUM(TComboAssistantType);
VQ_DOMAIN_ENUM(TBrowserKind);
VQ_DOMAIN_ENUM(TCheckListFillingQuality);
VQ_SET(TSyncStatesFlags, TSyncStatesFlag);
VQ_SET(TDeviceTypes, TDeviceType);
VQ_SET(TKDSDishFlags, TKDSDishFlag);
VQ_SET(tFiscRegPrintFlags, tFiscRegPrintFlag);

// True for exactly TMoney, TPriceValue and TPriceValueMain.
bool IsMoneyTypeInfo(const TTypeInfo* type);
// The decimal places of a property by its declared type (the record's
// Decimals: 2 for money and percentages, 3 for quantities and weights, 4 for
// rates, 0 otherwise). When scale is given and the decimals are above 0 it
// receives 10^decimals.
int PropDecimalPlaces(const TPropInfo* prop, int64_t* scale = nullptr);
int TypeDecimalPlaces(const TTypeInfo* type);

// The reference-collection number from which the parameter of a cash-station
// operation is chosen, and back; unlisted values give 0.
int32_t GetOperationParamRefNum(int32_t operationCode);
int32_t GetRefNumOperation(int32_t refNum);

}  // namespace vq

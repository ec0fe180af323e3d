// The domain's named types: fixed-point scalars, bounded strings, and ident
// and code types with editors of their own. Each is a distinct type record,
// so the inspector, XML and SQL layers can tell them apart by name; the
// fixed-point decimals of the scalars are given here too.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/numeric.h"
#include "rtl/typinfo.h"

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

// Enumeration captions: hidden and reserved values, lookups both ways and
// the registration checks.
#include <gtest/gtest.h>

#include "core/values/longset.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/domainenums.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "domain/meta/stationenums.h"
#include "domain/model/basetypes.h"
#include "domain/periphery/receipts.h"
#include "domain/settings/filters.h"
#include "domain/settings/periods.h"
#include "domain/stations/stations.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

VQ_ENUM(TTestColour, tcRed, tcGreen, tcSecret, tcUnused);
VQ_SET(TTestColours, TTestColour);
VQ_ENUM(TTestPlain, tpOne, tpTwo);

class EnumCaptionsTest : public ::testing::Test {
 protected:
  EnumCaptionsTest() {
    RegisterEnumCaptions(VQ_TYPEINFO(TTestColour), {"Red", "Green", "####Secret", kReservedCaption});
  }
  ~EnumCaptionsTest() override { ClearEnumCaptions(); }
  const TTypeInfo* colour_ = VQ_TYPEINFO(TTestColour);
};

TEST_F(EnumCaptionsTest, CaptionsWithHiddenAndReservedValues) {
  EXPECT_EQ(GetEnumCaption(colour_, tcGreen, false), "Green");
  EXPECT_EQ(GetEnumCaption(colour_, tcSecret, false), "Secret");
  EXPECT_EQ(GetEnumCaption(colour_, tcUnused, false), kReservedCaption);
  EXPECT_FALSE(IsEnumValueHidden(colour_, tcRed));
  EXPECT_TRUE(IsEnumValueHidden(colour_, tcSecret));
  EXPECT_TRUE(IsEnumValueHidden(colour_, tcUnused));
  std::string raw;
  EXPECT_TRUE(GetRegisteredCaption(colour_, tcSecret, raw));
  EXPECT_EQ(raw, "####Secret");
  // An unregistered type has no caption: its values read as words, never
  // as identifiers; a value out of range raises.
  EXPECT_FALSE(GetRegisteredCaption(VQ_TYPEINFO(TTestPlain), tpTwo, raw));
  EXPECT_EQ(raw, "tpTwo");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTestPlain), tpTwo, false), "Two");
  EXPECT_THROW(GetEnumCaption(VQ_TYPEINFO(TTestPlain), 5, false), eEnumException);
  EXPECT_EQ(GetSetCaptions(VQ_TYPEINFO(TTestColours), 0b0011), "[Red,Green]");
  EXPECT_EQ(GetSetCaptions(VQ_TYPEINFO(TTestColours), 0), "[]");
}

TEST_F(EnumCaptionsTest, ValueByCaption) {
  struct Case {
    std::string text;
    int64_t expected;
  };
  const Case cases[] = {
      {"green", tcGreen}, {"SECRET", tcSecret}, {kReservedCaption, tcRed}, {"tcUnused", tcUnused}, {"Blue", -1}};
  for (const Case& c : cases) EXPECT_EQ(EnumValueByCaption(colour_, c.text), c.expected) << c.text;
  EXPECT_EQ(EnumValueByCaption(VQ_TYPEINFO(TTestPlain), "tpTwo"), tpTwo);
  // The words shown for an uncaptioned value read back to it.
  EXPECT_EQ(EnumValueByCaption(VQ_TYPEINFO(TTestPlain), "two"), tpTwo);
  EXPECT_EQ(EnumValueByCaption(VQ_TYPEINFO(TTestPlain), "Three"), -1);
}

TEST_F(EnumCaptionsTest, FindTypeByName) {
  EXPECT_EQ(FindEnumTypeInfo("ttestcolour"), colour_);
  EXPECT_EQ(FindEnumTypeInfo("TNoSuchType"), TypeInfoOf<uint8_t>());
}

TEST_F(EnumCaptionsTest, RegistrationChecksAndDerivedDefaults) {
  EXPECT_THROW(RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One"}), EAssertionFailed);
  EXPECT_THROW(
      RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One", "Two"}, {"{48074210-B80B-4C7F-A2D7-109ECB5EFE50}"}),
      EAssertionFailed);
  // Without captions and GUIDs: the value names and GUIDs derived from the type name.
  RegisterSetCaptions(VQ_TYPEINFO(TTestColours), "");  // the element type is registered already; replaced
  RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {});
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTestPlain), tpOne, false), "One");
  TGUID one = GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpOne);
  EXPECT_EQ(one, DerivedEnumGUID("TTestPlain", 0));
  EXPECT_FALSE(one == GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpTwo));
  EXPECT_FALSE(one == TGUID{});
  RegisterEnumCaptions(VQ_TYPEINFO(TTestPlain), {"One", "Two"},
                       {"{48074210-B80B-4C7F-A2D7-109ECB5EFE50}", "{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}"});
  EXPECT_EQ(GetEnumValueGUID(VQ_TYPEINFO(TTestPlain), tpTwo), TGUID::Parse("{B7F909EE-AE7B-40F7-B71A-5718EF155C3C}"));
}

TEST(DomainEnumerationsTest, BaseItemEnumerations) {
  RegisterDomainEnumerations();
  RegisterDomainEnumerations();  // the start-up routine may run again
  const TTypeInfo* status = VQ_TYPEINFO(TRecordStatus);
  EXPECT_TRUE(IsEnumValueHidden(status, rsDraft));
  EXPECT_FALSE(IsEnumValueHidden(status, rsActive));
  EXPECT_EQ(GetEnumCaption(status, rsDraft, false), "First Draft");
  EXPECT_EQ(EnumValueByCaption(status, "active"), rsActive);
  EXPECT_EQ(GetEnumValueGUID(status, rsActive), TGUID::Parse("{9F51EA88-B088-4539-B816-AA31A2D1AE6A}"));
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TTradeObj), toModiScheme, false), "Combo Scheme");
  EXPECT_EQ(GetEnumCaption(TypeInfoOf<bool>(), 1, false), "Yes");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TButtonStyle), bsBothLeft, false), "Both left");
  EXPECT_EQ(FindEnumTypeInfo("TRECORDSTATUS"), status);
}

// Every published enumeration is registered with one caption per value, so
// a type declared with more or fewer values than it shows fails here.
TEST(DomainEnumerationsTest, EveryPublishedTypeIsRegisteredWithItsValues) {
  RegisterDomainEnumerations();
  const std::pair<const char*, int64_t> types[] = {{"TRecordStatus", 4},
                                                   {"TButtonStyle", 8},
                                                   {"TTradeObj", 28},
                                                   {"TMoneyRoundRule", 11},
                                                   {"TRoundRule", 6},
                                                   {"TParameterType", 7},
                                                   {"TDBLang", 2},
                                                   {"TOperationOption", 5},
                                                   {"TOperationExtraConfirmation", 4},
                                                   {"TColorDepth", 5},
                                                   {"TDeviceType", 9},
                                                   {"tPagerType", 3},
                                                   {"TFormulaScope", 9},
                                                   {"TPriceSpecies", 7},
                                                   {"TFormulaRef", 7},
                                                   {"TSystemOrigin", 4},
                                                   {"TUseQntType", 4},
                                                   {"TVQ7FormType", 21},
                                                   {"TAffiliationType", 11},
                                                   {"TDiscountMode", 2},
                                                   {"TTaxUseRule", 2},
                                                   {"TFilterType", 29},
                                                   {"TMcrObjectType", 14},
                                                   {"TMcrType", 5},
                                                   {"TPayLineType", 8},
                                                   {"TAuType", 5},
                                                   {"TDrawItemState", 8},
                                                   {"TChargeLocalization", 6},
                                                   {"TCountType", 2},
                                                   {"TChargeSource", 17},
                                                   {"TSessionType", 7},
                                                   {"TInputType", 8},
                                                   {"tBankTransactionType", 6},
                                                   {"TKDSDishState", 9},
                                                   {"TTariffRoundRule", 3},
                                                   {"TComboJoinMode", 3},
                                                   {"TComboSplitMode", 3},
                                                   {"TMIAddLineMode", 3},
                                                   {"TAutoFillMode", 4},
                                                   {"TNoYesFiscal", 3},
                                                   {"TGeneratedPropGroupKind", 2},
                                                   {"TMIPriceMode", 4},
                                                   {"TRateType", 3},
                                                   {"tSCBothPrintType", 3},
                                                   {"TFiscRegUnfiscType", 5},
                                                   {"TCalcPercentType", 2},
                                                   {"TEntranceCardMode", 3},
                                                   {"THallPlanLoadMode", 4},
                                                   {"TTableUseKind", 3},
                                                   {"TFormLang", 3},
                                                   {"TvqPresetMode", 5},
                                                   {"TOSType", 2},
                                                   {"TSTType", 4},
                                                   {"TCubeSourceType", 5},
                                                   {"TMoneyDistributionMode", 2},
                                                   {"TLookUpTableMode", 4},
                                                   {"TFieldCalculationMode", 8},
                                                   {"TQDBMineType", 4},
                                                   {"TReportCalculatePeriod", 3},
                                                   {"TAwardPenaltyMeasureUnit", 2},
                                                   {"TAwardPenaltyCalcRule", 9},
                                                   {"TAwardCalcInterval", 3},
                                                   {"tAfterShiftClosure", 6},
                                                   {"TPriceFormulaCalcType", 3},
                                                   {"TSyncStatesFlag", 6},
                                                   {"TGraphicStyleType", 3},
                                                   {"TUnfiscalPayXmlMode", 2},
                                                   {"TCellarbyVersion", 2},
                                                   {"TBrowserKind", 3},
                                                   {"TONLogLevel", 3},
                                                   {"TKbdVisualMode", 2},
                                                   {"TextHorAlign", 3},
                                                   {"TextVerAlign", 3},
                                                   {"TMapItemTextAlign", 5},
                                                   {"TSortType", 4},
                                                   {"tdDimAxis", 5},
                                                   {"tdFactAggrModifier", 13},
                                                   {"tdDimModifier", 14},
                                                   {"tdFactAggrID", 5},
                                                   {"TOlapCubePeriodicity", 19},
                                                   {"TOlapCubePurpose", 4},
                                                   {"TFieldFilterMode", 3},
                                                   {"TFieldDateFilterMode", 6},
                                                   {"TQueryLoggingType", 3},
                                                   {"TCB4CostType", 3}};
  for (const auto& [name, count] : types) {
    const TTypeInfo* type = FindEnumTypeInfo(name);
    ASSERT_TRUE(SameText(type->Name, name)) << name << " is not registered";
    EXPECT_EQ(type->MaxValue + 1, count) << name;
    std::string caption;
    EXPECT_TRUE(GetRegisteredCaption(type, count - 1, caption)) << name;
  }
  // Sets register their element type's captions.
  const TTypeInfo* days = VQ_TYPEINFO(TVQ7DaysOfWeek)->CompType;
  EXPECT_EQ(GetEnumCaption(days, 0, false), "Sunday");
  EXPECT_EQ(GetEnumCaption(days, 6, false), "Saturday");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TGraphicParameters)->CompType, 2, false), "Simple graphic mode");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(tFiscRegPrintFlags)->CompType, 8, false), "Print voided dishes");
  // Captions the table fixes.
  const TTypeInfo* filters = VQ_TYPEINFO(TFilterType);
  for (int64_t reserved : {3, 5, 10, 13, 17, 25})
    EXPECT_EQ(GetEnumCaption(filters, reserved, false), kReservedCaption) << reserved;
  EXPECT_EQ(GetEnumCaption(filters, 26, false), "Courses");
  EXPECT_EQ(GetEnumCaption(filters, 28, false), "Plugins Configurations");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TKDSDishState), kdsNone, false), "");
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(TKDSDishState), kdsOut, false), "Offtake");
  EXPECT_TRUE(IsEnumValueHidden(VQ_TYPEINFO(tAfterShiftClosure), 3));
  EXPECT_EQ(GetEnumCaption(VQ_TYPEINFO(tAfterShiftClosure), 5, false), "Quit to OS");
  EXPECT_EQ(GetEnumValueGUID(VQ_TYPEINFO(TCB4CostType), ctAVG), TGUID::Parse("{434808A7-2468-4C20-8389-B2E16B082A92}"));
  EXPECT_EQ(GetEnumValueGUID(VQ_TYPEINFO(TAffiliationType), gatAdded), DerivedEnumGUID("TAffiliationType", gatAdded));
}

}  // namespace
}  // namespace vq::test

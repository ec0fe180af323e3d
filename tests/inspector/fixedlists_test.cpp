// Small editors with fixed lists and ranges: offsets from UTC as text, one
// device type out of a set; time ranges in whole milliseconds.
#include <gtest/gtest.h>

#include <cmath>
#include "core/values/stdtypes.h"
#include "domain/halls/restaurants.h"
#include "domain/meta/enumcaptions.h"
#include "domain/stations/devices.h"
#include "inspector/domainrows/fixedlists.h"

#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/opshours.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

TEST(UTCOffsets, TextsAreParsedAndShown) {
  struct Case {
    const char* text;
    double minutes;
    const char* shown;
  } cases[] = {
      {"UTC+05:45", 345, "UTC+05:45"},
      {"utc-03:30", -210, "UTC-03:30"},
      {"UTC", 0, "UTC"},
      {"UTC-12:00", -720, "UTC-12:00"},
      {"x UTC+13:00", 780, "UTC+13:00"},
      {"GMT+01:00", 0, "UTC"},
      {"UTC+5:45", 0, "UTC"},
      {"", 0, "UTC"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ParseUTCOffset(c.text) * 1440.0, c.minutes, 1e-6) << c.text;
    EXPECT_EQ(UTCOffsetText(ParseUTCOffset(c.text)), c.shown) << c.text;
  }
  // Every offered text reads back as itself.
  ASSERT_EQ(UTCOffsetTexts().size(), 34u);
  for (const std::string& text : UTCOffsetTexts()) EXPECT_EQ(UTCOffsetText(ParseUTCOffset(text)), text);
}

TEST(UTCOffsets, ARegionRowShowsAndStoresTheOffset) {
  RegisterStandardPropertyEditors();
  TVQ7RestaurantRegion region(1);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&region);
  TvqInspectorRow* row = inspector.FindRow("UTCOffsets");
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->Editor->EditorClassName(), "TPropEditUTCOffsets");
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "UTC");
  inspector.CommitValue(row, "UTC+05:45");
  EXPECT_NEAR(region.FUTCOffsets * 24, 5.75, 1e-9);
  inspector.CommitValue(row, "utc-03:30");
  EXPECT_NEAR(region.FUTCOffsets * 24, -3.5, 1e-9);
  row->ValueLoaded = false;
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "UTC-03:30");
}

TEST(DeviceTypes, OneTypeIsChosenAndSeveralStayAsTheyAre) {
  RegisterStandardPropertyEditors();
  TPrinterPurpose purpose(1);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&purpose);
  TvqInspectorRow* row = inspector.FindRow("DeviceTypes");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TDeviceTypesEditor*>(row->Editor);
  ASSERT_NE(editor, nullptr);
  const std::string printer = GetEnumCaption(VQ_TYPEINFO(TDeviceType), dtPrinter);
  const std::string drawer = GetEnumCaption(VQ_TYPEINFO(TDeviceType), dtDrawer);
  std::vector<std::string> values;
  editor->GetValues([&](const std::string& v, TObject*) { values.push_back(v); });
  EXPECT_EQ(values.size(), 5u);  // empty and the four printer types
  EXPECT_EQ(values[0], "");
  inspector.CommitValue(row, printer);
  EXPECT_EQ(purpose.FDeviceTypes, TDeviceTypes{dtPrinter});
  EXPECT_EQ(editor->Value(), printer);
  inspector.CommitValue(row, drawer);  // no printer type: ignored
  EXPECT_EQ(purpose.FDeviceTypes, TDeviceTypes{dtPrinter});
  inspector.CommitValue(row, "no such type");
  EXPECT_EQ(purpose.FDeviceTypes, TDeviceTypes{dtPrinter});
  inspector.CommitValue(row, "");
  EXPECT_TRUE(purpose.FDeviceTypes.Empty());
  purpose.FDeviceTypes = TDeviceTypes{dtPrinter, dtCustomer};
  EXPECT_EQ(editor->Value(), "[multitype]");
  EXPECT_TRUE(editor->GetAttribute(paReadOnly));
  editor->SetValue(printer);
  EXPECT_EQ(purpose.FDeviceTypes, (TDeviceTypes{dtPrinter, dtCustomer}));
  EXPECT_FALSE(editor->GetAttribute(paDialog));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(TimeRanges, TimesAreWholeMillisecondsWithinThirtyTwoBits) {
  const std::pair<double, int32_t> cases[] = {
      {0.5, 43200000}, {86399999 / 86400000.0, 86399999}, {1.0, 86400000}, {-0.25, -21600000}, {24.8, 2142720000}};
  for (const auto& [days, ms] : cases) {
    EXPECT_EQ(DaysToMilliseconds(days), ms) << days;
    EXPECT_DOUBLE_EQ(MillisecondsToDays(ms), ms / 86400000.0);
  }
  EXPECT_THROW(DaysToMilliseconds(24.9), ERangeError);
  EXPECT_THROW(DaysToMilliseconds(-24.9), ERangeError);
  EXPECT_THROW(DaysToMilliseconds(std::nan("")), ERangeError);
}

// A time range calls back around its reads and writes, never from inside one.
TEST(TimeRanges, TheValueCallsBackOnce) {
  TTimeValue value;
  int reads = 0, changes = 0;
  value.OnRead = [&](TTimeValue& v) {
    ++reads;
    v.SetStartTime(0.25);  // inside a call: no change reported
  };
  value.OnChange = [&](TTimeValue& v) {
    ++changes;
    (void)v.GetEndTime();  // inside a call: no read reported
  };
  EXPECT_DOUBLE_EQ(value.GetStartTime(), 0.25);
  value.SetEndTime(0.75);
  EXPECT_EQ(reads, 2);  // the write reads the stored range first
  EXPECT_EQ(changes, 1);
}

// Writing one time of a fresh value keeps the other time as stored.
TEST(TimeRanges, WritingOneTimeKeepsTheOtherAsStored) {
  for (const bool start : {true, false}) {
    double stored[2] = {0.375, 0.875};
    TTimeValue value;
    value.OnRead = [&](TTimeValue& v) {
      v.StartTime = stored[0];
      v.EndTime = stored[1];
    };
    value.OnChange = [&](TTimeValue& v) {
      stored[0] = v.StartTime;
      stored[1] = v.EndTime;
    };
    if (start)
      value.SetStartTime(0.25);
    else
      value.SetEndTime(0.75);
    EXPECT_DOUBLE_EQ(stored[0], start ? 0.25 : 0.375) << start;
    EXPECT_DOUBLE_EQ(stored[1], start ? 0.875 : 0.75) << start;
  }
}

}  // namespace
}  // namespace vq::test

// Reading items through their published properties by name, as the rules of
// which properties apply read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "domain/menu/modifiers.h"
#include "domain/model/propread.h"
#include "domain/money/discounts.h"
#include "domain/settings/filters.h"
#include "domain/staff/employees.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

using namespace propread;

const TPropInfo* Published(TObject& o, const char* name) {
  const TPropInfo* p = o.ClassType()->FindProperty(name);
  EXPECT_NE(p, nullptr) << o.ClassName() << "." << name;
  return p;
}

// Every family reads as a number: a date and time by its whole days, an
// owned object as set, digits in a text by their value. A reader that read
// the time or the object as 0 would call a set value absent.
TEST(PropRead, EveryFamilyReadsAsANumber) {
  TDiscount discount;
  TRole role;
  TFilter filter;
  SetFloatProp(&filter, Published(filter, "Filter_StartAT"), 12.75);
  SetStrProp(&discount, Published(discount, "Name"), "42");
  SetEnumProp(&discount, Published(discount, "Mode"), "dmMarkup");
  ASSERT_EQ(Published(filter, "Filter_StartAT")->Family, TValueFamily::Float);
  ASSERT_EQ(Published(role, "Privileges")->Family, TValueFamily::Object);
  struct Case {
    TObject* item;
    const char* name;
    std::int64_t number;
    std::string text;
    bool empty;
  };
  const Case cases[] = {
      {&filter, "Filter_StartAT", 12, "", false}, {&role, "Privileges", 1, "", false},
      {&discount, "Name", 42, "42", false},       {&discount, "Mode", 1, "dmMarkup", false},
      {&discount, "NoSuchProperty", 0, "", true}, {nullptr, "Name", 0, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Int(c.item, c.name), c.number) << c.name;
    EXPECT_EQ(Bool(c.item, c.name), c.number != 0) << c.name;
    EXPECT_EQ(Str(c.item, c.name), c.text) << c.name;
    EXPECT_EQ(Empty(c.item, c.name), c.empty) << c.name;
  }
  EXPECT_TRUE(EnumIs(&discount, "Mode", "DMMARKUP")) << "names compare without case";
  EXPECT_FALSE(EnumIs(&discount, "Mode", "dmDiscount"));
}

TEST(PropRead, SetElementsAndClasses) {
  TModiSchemeDetail detail;
  SetSetProp(&detail, Published(detail, "Flags"), "[msoDownLimited]");
  EXPECT_TRUE(SetHas(&detail, "Flags", "msoDownLimited"));
  EXPECT_FALSE(SetHas(&detail, "Flags", "msoNoSuchOption")) << "an unknown element is not held";
  EXPECT_FALSE(SetHas(&detail, "Name", "msoDownLimited")) << "not a set";
  EXPECT_TRUE(IsA(&detail, "TModiSchemeDetail"));
  EXPECT_TRUE(IsA(&detail, "TReferentItem")) << "an ancestor by name";
  EXPECT_FALSE(IsA(&detail, "TModifier"));
  EXPECT_TRUE(IsLinkOf("DEVICES^12", "DEVICES"));
  EXPECT_FALSE(IsLinkOf("DEVICESX^12", "DEVICES"));
  EXPECT_FALSE(IsLinkOf("DEVICES", "DEVICES"));
}

}  // namespace
}  // namespace vq::test

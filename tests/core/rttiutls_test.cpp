#include "core/values/rttiutls.h"

#include <gtest/gtest.h>

#include <string>

#include "core/values/longset.h"
#include "rtl/classes.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

VQ_ENUM(TThreeWay, twLeft, twMiddle, twRight);

class Base : public TPersistent {
  VQ_OBJECT(Base, TPersistent)

 public:
  int32_t Code = 0;
  std::string Name;
  double Ratio = 0;
  TThreeWay Way = twLeft;
  int64_t Big = 0;
  int32_t ReadOnly = 0;
};

class Derived : public Base {
  VQ_OBJECT(Derived, Base)

 public:
  std::string Extra;
};

class Unrelated : public TPersistent {
  VQ_OBJECT(Unrelated, TPersistent)
};

VQ_BEGIN_CLASS(Base)
VQ_PROP(Code, &Base::Code, &Base::Code);
VQ_PROP(Name, &Base::Name, &Base::Name);
VQ_PROP(Ratio, &Base::Ratio, &Base::Ratio);
VQ_PROP(Way, &Base::Way, &Base::Way);
VQ_PROP(Big, &Base::Big, &Base::Big);
VQ_PROP(ReadOnly, &Base::ReadOnly, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(Derived)
VQ_PROP(Extra, &Derived::Extra, &Derived::Extra);
VQ_END_CLASS

VQ_BEGIN_CLASS(Unrelated)
VQ_END_CLASS

TEST(Rttiutls, PublishedPropList) {
  TStringList list;
  list.Add("stale");
  EXPECT_EQ(GetPublishedPropList(nullptr, list), 0);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(GetPublishedPropList(TObject::StaticClass(), list), 0);
  ASSERT_EQ(GetPublishedPropList(Derived::StaticClass(), list), 7);
  EXPECT_EQ(list.Get(0), "CODE");
  EXPECT_EQ(list.Get(6), "EXTRA");
  EXPECT_EQ(reinterpret_cast<const TPropInfo*>(list.Objects(1)), Derived::StaticClass()->FindProperty("Name"));
}

TEST(Rttiutls, AssignCopiesTheCommonClassOnly) {
  Derived from;
  from.Code = 7;
  from.Name = "seven";
  from.Ratio = 0.5;
  from.Way = twRight;
  from.Big = INT64_C(1) << 40;
  from.ReadOnly = 9;
  from.Extra = "not copied";
  Base to;
  assignPublishedProps(&from, &to);
  EXPECT_EQ(to.Code, 7);
  EXPECT_EQ(to.Name, "seven");
  EXPECT_EQ(to.Ratio, 0.5);
  EXPECT_EQ(to.Way, twRight);
  EXPECT_EQ(to.Big, INT64_C(1) << 40);
  EXPECT_EQ(to.ReadOnly, 0);  // no setter

  Derived back;
  TStringList names;
  names.Add("Name");
  assignPublishedProps(&to, &back, &names);
  EXPECT_EQ(back.Name, "seven");
  EXPECT_EQ(back.Code, 0);

  Unrelated other;
  try {
    assignPublishedProps(&from, &other);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("rttiutls.assignPublishedProps: no common ancestor"), std::string::npos);
  }
}

TEST(Guids, TextRoundTripAndStrictParsing) {
  TGUID g;
  g.D1 = 0x0BB9C771;
  g.D2 = 0xAC48;
  g.D3 = 0x4B49;
  const uint8_t tail[8] = {0x7A, 0x97, 0x5A, 0x57, 0x7A, 0x24, 0x00, 0xFF};
  std::copy(tail, tail + 8, g.D4);
  EXPECT_EQ(GUIDToStr(g), "{0BB9C771-AC48-4B49-7A97-5A577A2400FF}");
  EXPECT_EQ(StrToGUIDChecked(GUIDToStr(g)), g);
  EXPECT_EQ(StrToGUIDChecked("{0bb9c771-ac48-4b49-7a97-5a577a2400ff}"), g);

  const std::string fresh = NewGUIDString();
  EXPECT_EQ(fresh.size(), 38u);
  EXPECT_EQ(GUIDToStr(StrToGUIDChecked(fresh)), fresh);
  EXPECT_NE(NewGUIDString(), fresh);
  // A seed starts the sequence over: a build made in one order gets the same GUIDs.
  SeedNewGUIDs(42);
  const std::string first = NewGUIDString(), second = NewGUIDString();
  SeedNewGUIDs(42);
  EXPECT_EQ(NewGUIDString(), first);
  EXPECT_EQ(NewGUIDString(), second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first[15], '4') << "still version 4: " << first;

  for (const char* bad : {"0BB9C771-AC48-4B49-7A97-5A577A2400FF", "{0BB9C771-AC48-4B49-7A97-5A577A2400FF",
                          "{0BB9C771+AC48-4B49-7A97-5A577A2400FF}", "", "{0BB9C771-AC48-4B49-7A975-A577A2400FF}"}) {
    try {
      StrToGUIDChecked(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError&) {
      ADD_FAILURE() << "shape error expected for " << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("Unable to make guid from string (") + bad + ")");
    }
  }
  EXPECT_THROW(StrToGUIDChecked("{0BB9C77G-AC48-4B49-7A97-5A577A2400FF}"), EConvertError);
}

TEST(EnumNames, CheckedNaming) {
  EXPECT_EQ(GetEnumNameChecked(TypeInfoOf<TThreeWay>(), 2, true), "twRight");
  EXPECT_EQ(GetEnumNameChecked(TypeInfoOf<TThreeWay>(), 7, false), "* Bad value 7 *");
  try {
    GetEnumNameChecked(TypeInfoOf<TThreeWay>(), -1, true);
    FAIL();
  } catch (eEnumException& e) {
    EXPECT_EQ(e.Message(), "Bad value -1 for enumeration type TThreeWay");
  }
  EXPECT_EQ(GetEnumNameChecked(TypeInfoOf<bool>(), 1, true), GetEnumName(TypeInfoOf<bool>(), 1));
}

}  // namespace
}  // namespace vq::test

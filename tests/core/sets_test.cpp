#include <gtest/gtest.h>

#include <string>

#include "core/values/integerset.h"
#include "core/values/longset.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

std::string Bytes(std::initializer_list<int> head, size_t total) {
  std::string s(total, '\0');
  size_t i = 0;
  for (int b : head) s[i++] = char(b);
  return s;
}

TEST(TLongSet, BitsAreStoredLowestFirst) {
  TLongSet256 set;
  set.Include(0);
  set.SetBit(9, true);
  EXPECT_EQ(set.GetAsString(), Bytes({0x01, 0x02}, 32));
  EXPECT_EQ(set.CountBits(), 2);
  EXPECT_TRUE(set.Contains(9));
  set.Exclude(9);
  EXPECT_FALSE(set.GetBit(9));
}

TEST(TLongSet, IndexBoundsPerClass) {
  TLongSet256 s256;
  TLongSet2040 s2040;
  TLongSetSized s10(10);
  struct Case {
    TLongSet* set;
    int32_t lastGood;
    const char* name;
  };
  for (const Case& c :
       {Case{&s256, 255, "TLongSet256"}, Case{&s2040, 2039, "TLongSet2040"}, Case{&s10, 15, "TLongSetSized"}}) {
    c.set->SetBit(c.lastGood, true);
    EXPECT_TRUE(c.set->GetBit(c.lastGood));
    EXPECT_EQ(c.set->GetMaxIndex(), c.lastGood);
    for (int32_t bad : {c.lastGood + 1, -1}) {
      try {
        c.set->SetBit(bad, true);
        ADD_FAILURE() << c.name << " accepted " << bad;
      } catch (eSetException& e) {
        EXPECT_EQ(e.Message(), std::string("Illegal Bit index for set class ") + c.name);
        EXPECT_EQ(e.GetErrorCode(), -1);
      }
    }
    EXPECT_THROW(c.set->GetBit(c.lastGood + 1), eSetException);
  }
  EXPECT_EQ(s10.GetByteSize(), 2);
  s10.SetAll();
  EXPECT_EQ(s10.CountBits(), 16);
  EXPECT_EQ(s2040.GetByteSize(), 255);
}

TEST(TLongSet, SetAsStringCutsOrClearsTheRest) {
  TLongSet256 set;
  set.SetAsString(std::string(40, '\x5A'));
  EXPECT_EQ(set.GetAsString(), std::string(32, '\x5A'));
  set.SetAsString("\x01\x02\x03");
  EXPECT_EQ(set.GetAsString(), Bytes({1, 2, 3}, 32));
  TLongSetSized small(10);
  small.SetAsString("\xFF\xFF\xFF");
  EXPECT_EQ(small.GetAsByteSet()[1], 0xFF);
  EXPECT_EQ(small.GetAsByteSet()[2], 0x00);
}

TEST(TLongSet, AssignAndNotifications) {
  TLongSet256 a, b;
  int changes = 0;
  b.OnChange = [&](TLongSet* sender) {
    EXPECT_EQ(sender, &b);
    ++changes;
  };
  a.Include(7);
  b.Assign(&a);
  EXPECT_TRUE(b.Contains(7));
  EXPECT_EQ(changes, 1);
  b.Assign(nullptr);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(changes, 3);  // clearing notifies, then the assignment
  b.SetAsString("\x01");
  EXPECT_EQ(changes, 5);
  TLongSet2040 other;
  EXPECT_THROW(b.Assign(&other), EConvertError);
  auto empty = a.CreateEmpty();
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_EQ(empty->GetByteSize(), 32);
  EXPECT_EQ(TLongSetSized(10).CreateEmpty()->GetByteSize(), 2);
}

TIntegerSet Range(int32_t low, int32_t high) {
  TIntegerSet set;
  if (high >= set.GetLow()) {
    set.SetHigh(high);
    set.SetLow(low);
  } else {
    set.SetLow(low);
    set.SetHigh(high);
  }
  return set;
}

TEST(TIntegerSet, FindStateOverFullAndPartialBytes) {
  TIntegerSet set = Range(0, 9);
  for (int32_t v = 0; v <= 9; ++v) set.setBitState(v, 1);
  int32_t found = -1;
  EXPECT_FALSE(set.findState(false, found));  // spare bits 10..15 are no result
  set.setBitState(7, 0);
  EXPECT_TRUE(set.findState(false, found));
  EXPECT_EQ(found, 7);

  TIntegerSet hundred = Range(100, 199);
  EXPECT_FALSE(hundred.findState(true, found));
  hundred.setBitState(100, 1);
  EXPECT_TRUE(hundred.findState(true, found));
  EXPECT_EQ(found, 100);
  hundred.setBitState(100, 2);  // other states change nothing
  EXPECT_TRUE(hundred.getBitState(100));
  hundred.Fill(true);
  EXPECT_FALSE(hundred.findState(false, found));
}

TEST(TIntegerSet, OneValueRangeHoldsItsValue) {
  TIntegerSet set = Range(5, 5);
  EXPECT_TRUE(set.InRange(5));
  EXPECT_FALSE(set.getBitState(5));
  set.setBitState(5, 1);
  EXPECT_TRUE(set.getBitState(5));
  int32_t found = 0;
  EXPECT_FALSE(set.findState(false, found));
  EXPECT_TRUE(set.findState(true, found));
  EXPECT_EQ(found, 5);
}

TEST(TIntegerSet, OutOfRangeAndBadRangesRaise) {
  TIntegerSet set = Range(-10, 10);
  try {
    set.getBitState(11);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("TIntegerSet.getBitState: index value is out of bounds"), std::string::npos);
  }
  EXPECT_THROW(set.setBitState(-11, 1), EAssertionFailed);
  EXPECT_THROW(set.SetLow(11), EAssertionFailed);
  set.setBitState(-10, 1);
  int32_t found = 0;
  EXPECT_TRUE(set.findState(true, found));
  EXPECT_EQ(found, -10);
  set.SetHigh(20);  // a new range starts empty
  EXPECT_FALSE(set.findState(true, found));
}

}  // namespace
}  // namespace vq::test

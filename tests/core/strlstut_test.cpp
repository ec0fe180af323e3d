#include "core/text/strlstut.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(StrUtils, CompareTextNumeric) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"9", "10", -1},
      {"10", "9", 1},
      {"abc", "1", 1},
      {"1", "abc", -1},
      {"12a", "12b", -1},
      {"12", "12", 0},
      {"2 Tables", "10 Tables", -1},
      {"12", "12a", -1},
      {"12a", "12", 1},
      {"", "", 0},
      {"Abc", "abc", 0},
      {"1234567890", "2", -1},  // ten digits: plain text, "1" < "2"
      {"9999999999", "10", 1},  // plain text again, "9" > "1"
  };
  for (const Case& c : cases) EXPECT_EQ(CompareTextNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(StrUtils, BetweenMarkers) {
  EXPECT_EQ(StrBetween("[", "]", "a[b]c"), "b");
  EXPECT_EQ(StrBetween("'", "'", "x'yz'w"), "yz");
  EXPECT_EQ(StrBetween("<<", ">>", "a>>b<<c>>"), "");
  EXPECT_EQ(StrBetween("ab", "b", "ab"), "");  // overlapping markers find nothing

  std::string s = "a<<X>>b";
  EXPECT_EQ(ExtractBetween("<<", ">>", s), "X");
  EXPECT_EQ(s, "ab");
  s = "a<<X";
  EXPECT_EQ(ExtractBetween("<<", ">>", s), "");
  EXPECT_EQ(s, "a<<X");
}

TEST(StrUtils, CuttingAndPadding) {
  EXPECT_EQ(StrBefore("=", "a=b=c"), "a");
  EXPECT_EQ(StrBefore("=", "abc"), "abc");
  EXPECT_EQ(StrAfter("=", "a=b=c"), "b=c");
  EXPECT_EQ(StrAfter("=", "abc"), "");
  const std::string_view seps[] = {";", ","};
  EXPECT_EQ(StrBeforeAny(seps, "a,b;c"), "a,b");
  EXPECT_EQ(StrBeforeAny(seps, "abc"), "");
  std::string s = "k1|k2";
  EXPECT_EQ(ExtractToken("|", s), "k1");
  EXPECT_EQ(s, "k2");
  EXPECT_EQ(ExtractToken("|", s), "k2");
  EXPECT_EQ(s, "");
  std::string head, tail;
  SplitAtFirst("a:b:c", ":", head, tail);
  EXPECT_EQ(head + "/" + tail, "a/b:c");
  SplitAtFirst("abc", ":", head, tail);
  EXPECT_EQ(head + "/" + tail, "abc/");
  EXPECT_EQ(PadRight("ab", "xy", 5), "abxyxy");
  EXPECT_EQ(PadLeft("7", "0", 3), "007");
  EXPECT_EQ(PadLeft("1234", "0", 3), "1234");
  EXPECT_EQ(PadRight("a", "", 3), "a");
  EXPECT_EQ(StrIf("", "x"), "");
  EXPECT_EQ(StrIf("t", "x"), "x");
  EXPECT_EQ(AppendIfNotEmpty("a", ", "), "a, ");
  EXPECT_EQ(AppendIfNotEmpty("", ", "), "");
  TByteSet digits{};
  for (int c = '0'; c <= '9'; ++c) digits[c / 8] |= uint8_t(1u << (c % 8));
  EXPECT_EQ(RemoveCharsInSet("a1b22c", digits), "abc");
  const std::string_view subs[] = {"AB", "c"};
  EXPECT_EQ(RemoveSubStrings(subs, "xabYabCz"), "xYz");
  const std::string_view any[] = {"z", "cd", "b"};
  EXPECT_EQ(FirstPosOfAny(any, "abcd"), 2);
  EXPECT_EQ(FirstPosOfAny(any, "xyw"), 0);
}

TEST(StrUtils, ArraysAndNumbers) {
  const std::string_view texts[] = {"One", "two"};
  EXPECT_EQ(IndexOfText("TWO", texts), 1);
  EXPECT_FALSE(TextInArray("three", texts));
  const int32_t ints[] = {4, 8, 8};
  EXPECT_EQ(IndexOfInt(8, ints), 1);
  EXPECT_FALSE(IntInArray(5, ints));
  const std::pair<int32_t, int32_t> pairs[] = {{1, 2}, {2, 1}};
  EXPECT_EQ(IndexOfIntPair(pairs, 2, 1), 1);
  EXPECT_FALSE(IntPairInArray(pairs, 1, 1));
  // Pointers that agree in their low 32 bits are still different pointers.
  int64_t block[2];
  const void* low = reinterpret_cast<const void*>(uintptr_t(0x100000000ULL) + uintptr_t(8));
  const void* arr[] = {&block[0], low};
  EXPECT_TRUE(PointerInArray(&block[0], arr));
  EXPECT_FALSE(PointerInArray(reinterpret_cast<const void*>(uintptr_t(8)), arr));
  EXPECT_EQ(SignOfInt64(0), 0);
  EXPECT_EQ(SignOfInt64(-5), -1);
  EXPECT_EQ(CompareIntDesc(3, 2), -1);
  EXPECT_TRUE(Int64InRange(5, 5, 5));
  EXPECT_EQ(IfThenStr(false, "a", "b"), "b");
}

TEST(StrUtils, ParseIntList) {
  int32_t v[3];
  ParseIntList("1,x,3", v, 0);
  EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{1, 0, 0}));
  ParseIntList("", v, 9);
  EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{9, 9, 9}));
  ParseIntList("-4,5", v, 7);
  EXPECT_EQ(std::vector<int32_t>(v, v + 3), (std::vector<int32_t>{-4, 5, 7}));
}

TEST(StrUtils, MatchPermutationVisitsEveryArrangement) {
  auto eq = [](int32_t a, int32_t b) { return a == b; };
  EXPECT_TRUE(MatchPermutation({}, {}, eq));
  const int32_t one[] = {1}, two[] = {2};
  EXPECT_FALSE(MatchPermutation(one, two, eq));
  const int32_t a[] = {1, 2, 3, 4, 5}, b[] = {5, 3, 1, 4, 2}, c[] = {5, 3, 1, 4, 4};
  EXPECT_TRUE(MatchPermutation(a, b, eq));
  EXPECT_FALSE(MatchPermutation(a, c, eq));
  EXPECT_FALSE(MatchPermutation(one, a, eq));
  EXPECT_THROW(MatchPermutation(one, two, nullptr), EAssertionFailed);
}

TEST(StrUtils, FitSizesToTotal) {
  int32_t sizes[] = {1, 1};
  const int32_t mins[] = {0, 0}, maxs[] = {3, 10};
  EXPECT_TRUE(FitSizesToTotal(sizes, mins, maxs, 10));
  EXPECT_EQ(sizes[0], 3);
  EXPECT_EQ(sizes[1], 7);
  int32_t full[] = {3, 10};
  EXPECT_FALSE(FitSizesToTotal(full, mins, maxs, 20));
  int32_t zeros[] = {0, 0};
  EXPECT_TRUE(FitSizesToTotal(zeros, mins, maxs, 6));
  EXPECT_EQ(zeros[0], 3);
  EXPECT_EQ(zeros[1], 3);
  const int32_t shortMins[] = {0};
  EXPECT_THROW(FitSizesToTotal(sizes, shortMins, maxs, 10), EAssertionFailed);
}

int ComparePtr(const void* a, const void* b) {
  const auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(TConformList, PairsGrowSortAndCheckIndexes) {
  TConformList list;
  auto P = [](intptr_t v) { return reinterpret_cast<void*>(v); };
  for (intptr_t i = 0; i < 100; ++i) list.Add(P(100 - i), P(i));
  EXPECT_EQ(list.GetCount(), 100);
  EXPECT_GE(list.GetCapacity(), 100);
  EXPECT_EQ(list.ValueOf(P(1)), P(99));
  EXPECT_EQ(list.IndexOfValue(P(5)), 5);
  list.SortByKeys(&ComparePtr);
  EXPECT_EQ(list.GetKey(0), P(1));
  EXPECT_EQ(list.GetValue(0), P(99));  // the pair stays together
  list.SortByValues(&ComparePtr);
  EXPECT_EQ(list.GetValue(0), P(0));
  EXPECT_EQ(list.Keys().size(), 100u);
  EXPECT_EQ(list.Keys()[0], P(100));
  list.Delete(0);
  EXPECT_EQ(list.GetKey(0), P(99));
  try {
    list.Delete(list.GetCount());
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (99)");
  }
  EXPECT_THROW(list.SetCapacity(5), EListError);
  try {
    list.SetCount(-1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List count out of bounds (-1)");
  }
  list.SetCount(2);
  list.SetCount(4);
  EXPECT_EQ(list.GetKey(3), nullptr);
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
  // Growth: 4 while small, then 16, then a quarter.
  TConformList grow;
  std::vector<int32_t> caps;
  for (int i = 0; i < 100; ++i) {
    grow.Add(nullptr, nullptr);
    if (caps.empty() || caps.back() != grow.GetCapacity()) caps.push_back(grow.GetCapacity());
  }
  EXPECT_EQ(caps, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(StringLists, UniqueNamesJoinSplitMerge) {
  TStringList forms;
  forms.Add("Form");
  forms.Add("Form1");
  EXPECT_EQ(getUniqueString(forms, "Form"), "Form2");
  EXPECT_EQ(getUniqueString(forms, "Grid"), "Grid");

  TStringList lines;
  EXPECT_EQ(JoinStrings(lines, ", "), "");
  SplitToStrings(lines, ";", ";a;;b;");
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(JoinStrings(lines, ", "), "a, b");

  TStringList keep;
  keep.Add("b");
  lines.Add("c");
  mergeStrings(lines, keep, laAnd);
  EXPECT_EQ(JoinStrings(lines, ","), "b");
  EXPECT_THROW(mergeStrings(lines, keep, laOr), EAssertionFailed);
}

TEST(StringLists, FreeStringsObjectsFreesAndClears) {
  TStringList owned;
  owned.AddObject("x", new TPersistent);
  owned.AddObject("y", nullptr);
  FreeStringsObjects(owned, false);
  EXPECT_EQ(owned.Count(), 2);
  EXPECT_EQ(owned.Objects(0), nullptr);
  FreeStringsObjects(owned, true);
  EXPECT_EQ(owned.Count(), 0);
}

class Resettable : public TPersistent {
  VQ_OBJECT(Resettable, TPersistent)

 public:
  int32_t Count = 5;
  double Ratio = 1.5;
  std::string Text = "t";
  TPersistent* Child = nullptr;
};

VQ_BEGIN_CLASS(Resettable)
VQ_PROP(Count, &Resettable::Count, &Resettable::Count);
VQ_PROP(Ratio, &Resettable::Ratio, &Resettable::Ratio);
VQ_PROP(Text, &Resettable::Text, &Resettable::Text);
VQ_PROP(Child, &Resettable::Child, &Resettable::Child);
VQ_END_CLASS

TEST(ClassHelpers, LookupsDistancesAndReset) {
  const TClass classes[] = {TStrings::StaticClass(), TPersistent::StaticClass()};
  EXPECT_EQ(IndexOfClass(TStringList::StaticClass(), classes, false), 0);
  EXPECT_EQ(IndexOfClass(TStringList::StaticClass(), classes, true), -1);
  EXPECT_EQ(IndexOfClass(nullptr, classes, false), -1);
  Resettable r;
  EXPECT_EQ(IndexOfObjectClass(&r, classes, false), 1);
  EXPECT_EQ(IndexOfObjectClass(nullptr, classes, false), -1);
  EXPECT_TRUE(InheritsFromAny(&r, classes));
  EXPECT_FALSE(InheritsFromAny(nullptr, classes));
  EXPECT_EQ(ClassDistance(TStringList::StaticClass(), TPersistent::StaticClass()), 2);
  EXPECT_EQ(ClassDistance(TPersistent::StaticClass(), TStringList::StaticClass()), -1);
  EXPECT_EQ(ClassDistance(nullptr, TPersistent::StaticClass()), -1);

  TPersistent child;
  r.Child = &child;
  for (const char* name : {"Count", "ratio", "TEXT", "Child", "NoSuch"}) ResetPropByName(&r, name);
  EXPECT_EQ(r.Count, 0);
  EXPECT_EQ(r.Ratio, 0.0);
  EXPECT_EQ(r.Text, "");
  EXPECT_EQ(r.Child, &child);  // other kinds are left as they are
}

TEST(CompareLists, CaseRulesAndNamesOnSortedLists) {
  TCompareList exact;
  EXPECT_LT(exact.CompareStrings("B", "a"), 0);  // by character codes
  tCompareListInsensitive loose;
  EXPECT_EQ(loose.CompareStrings("ABC", "abc"), 0);
  tSortedCompareListInsensitive sorted;
  sorted.Add("Price=10");
  sorted.Add("name=x");
  sorted.Add("Zone=3");
  EXPECT_TRUE(sorted.Sorted());
  EXPECT_EQ(sorted.Get(0), "name=x");
  EXPECT_EQ(sorted.IndexOfName("NAME"), 0);
  EXPECT_EQ(sorted.IndexOfName("zone"), 2);
  EXPECT_EQ(sorted.IndexOfName("Pr"), -1);
  EXPECT_TRUE(tSortedStringList().Sorted());
}

TEST(Colours, RandomNamedColorComesFromTheWebTable) {
  // AliceBlue (F0F8FF) and YellowGreen (9ACD32) as BGR, and plain red.
  const std::set<int32_t> some = {0xFFF8F0, 0x32CD9A, 0x0000FF};
  std::set<int32_t> seen;
  for (int i = 0; i < 5000; ++i) seen.insert(RandomNamedColor());
  EXPECT_LE(seen.size(), 138u);  // Aqua/Cyan and Fuchsia/Magenta share values
  EXPECT_GT(seen.size(), 120u);
  for (int32_t c : some) EXPECT_EQ(seen.count(c), 1u) << std::hex << c;
  for (int32_t c : seen) EXPECT_EQ(c & ~0xFFFFFF, 0);
}

TEST(CompareLists, CountedPersistentFreesItselfWithTheLastReference) {
  auto* object = new exttypes::TInterfacedPersistent;
  {
    IPtr<IInterface> a(static_cast<IInterface*>(object));
    IPtr<IInterface> b = a;
    EXPECT_EQ(object->RefCount(), 2);
  }
  // Freed here; leak checkers would report it otherwise.
  SUCCEED();
}

}  // namespace
}  // namespace vq::test

#include "core/text/smalllists.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vq::test {
namespace {

TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

std::multiset<std::string> ListContents(const TStrings& list) {
  std::multiset<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.insert(list.Get(i));
  return out;
}

TEST(StringListHelpers, MergeStrings) {
  TStringList a = Lines({"a", "b", "c"});
  TStringList b = Lines({"b", "d"});
  mergeStrings(a, &b, msSymmetricDifference);
  EXPECT_EQ(ListContents(a), (std::multiset<std::string>{"a", "c", "d"}));
  EXPECT_EQ(a.UpdateCount(), 0);

  TStringList c = Lines({"a", "b", "c"});
  mergeStrings(c, &b, msIntersect);
  EXPECT_EQ(ListContents(c), (std::multiset<std::string>{"b"}));

  mergeStrings(c, nullptr, 7);  // nothing to merge with: no check either
  EXPECT_THROW(mergeStrings(c, &b, 2), EAssertionFailed);
  EXPECT_EQ(c.UpdateCount(), 0);

  TStringList x = Lines({"a", "b"});
  TStringList y = Lines({"b", "a"});
  TStringList z = Lines({"a", "c"});
  EXPECT_TRUE(StringListsSame(x, y));
  EXPECT_FALSE(StringListsSame(x, z));
  EXPECT_FALSE(StringListsSame(x, Lines({"a"})));
  EXPECT_EQ(x.Count(), 2);  // the comparison works on a copy
}

TEST(StringListHelpers, RemovingAndFiltering) {
  TStringList list = Lines({"x", "a", "x", "b", "x"});
  EXPECT_TRUE(RemoveString(list, "x"));
  EXPECT_EQ(StringsToDelimited(list, ","), "a,x,b,x");
  RemoveAllStrings(list, "x");
  EXPECT_FALSE(RemoveString(list, "x"));
  EXPECT_EQ(StringsToDelimited(list, ","), "a,b");

  TStringList many = Lines({"1", "22", "333", "4444"});
  SubtractStrings(many, Lines({"22", "4444", "5"}));
  EXPECT_EQ(StringsToDelimited(many, ","), "1,333");

  TStringList filtered = Lines({"keep", "drop", "keep2", "drop"});
  FilterStrings(filtered, [](TStrings& l, int i) { return l.Get(i).rfind("keep", 0) == 0; });
  EXPECT_EQ(StringsToDelimited(filtered, ","), "keep,keep2");
  FilterStrings(filtered, nullptr);
  EXPECT_EQ(filtered.Count(), 2);

  WrapStrings(filtered, "[", "]");
  EXPECT_EQ(StringsToDelimited(filtered, ";"), "[keep];[keep2]");
}

TEST(StringListHelpers, DelimitedTextBothWays) {
  EXPECT_EQ(StringsToDelimited(Lines({"", "a", "", "b"}), ","), "a,,b");
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a;b;", {"a", "b", ""}}, {"", {}}, {";", {"", ""}}, {"one", {"one"}}, {"a;;b", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList list = Lines({"stale"});
    SplitToStringsByChar(list, c.text, ';');
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list.Get(i));
    EXPECT_EQ(got, c.lines) << c.text;
  }
  TStringList list;
  AddFormattedLine(list, "%s=%d", {"n", 5});
  EXPECT_EQ(list.Get(0), "n=5");
}

// Records its name in a shared log when freed.
class TFreedInOrder : public TObject {
 public:
  TFreedInOrder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  ~TFreedInOrder() override { log_.push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(ObjectLists, FreeingObjectsWithTheirEntries) {
  std::vector<std::string> freed;
  TStringList lines;
  lines.AddObject("a", new TFreedInOrder("a", freed));
  lines.AddObject("b", nullptr);
  lines.AddObject("c", new TFreedInOrder("c", freed));
  FreeObjectsAndLines(lines);
  EXPECT_EQ(lines.Count(), 0);
  EXPECT_EQ(freed, (std::vector<std::string>{"c", "a"}));  // from the last line

  freed.clear();
  std::vector<TObject*> list{new TFreedInOrder("x", freed), nullptr, new TFreedInOrder("y", freed)};
  ClearObjectList(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(freed, (std::vector<std::string>{"x", "y"}));  // from the first entry
}

TEST(StringListHelpers, DuplicatePointers) {
  int a, b, c;
  std::vector<void*> pointers{&a, &b, &a, &c, &b, &a};
  RemoveDuplicatePointers(pointers);
  EXPECT_EQ(pointers, (std::vector<void*>{&a, &b, &c}));
}

TEST(LockableStrings, SharedBetweenThreads) {
  auto shared = CreateLockableStrings(std::make_unique<TStringList>());
  EXPECT_TRUE(shared->IsEmpty());
  TObject* marker = reinterpret_cast<TObject*>(&shared);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < 500; ++i) shared->AddObject(std::to_string(t) + "/" + std::to_string(i), nullptr);
    });
  for (auto& th : threads) th.join();
  shared->AddObject("marker", marker);
  EXPECT_EQ(shared->FindObject("marker"), marker);
  EXPECT_EQ(shared->FindObject("none"), nullptr);
  {
    TStringList& list = shared->LockList();
    EXPECT_EQ(list.Count(), 2001);
    // The lock is re-entrant: the holder may call the other operations.
    EXPECT_FALSE(shared->IsEmpty());
    shared->UnlockList();
  }
  shared->RemoveObject(marker);
  EXPECT_EQ(shared->FindObject("marker"), nullptr);
  shared->Clear();
  EXPECT_TRUE(shared->IsEmpty());
}

TEST(MetaList, SortedPointersWithOwnComparison) {
  int values[] = {30, 10, 20, 10};
  std::vector<void*> deleted;
  {
    TMetaList list(
        [](const void* a, const void* b) { return *static_cast<const int*>(a) - *static_cast<const int*>(b); },
        [&](void* p) { deleted.push_back(p); });
    EXPECT_EQ(list.AddSorted(&values[0]), -1);
    EXPECT_EQ(list.AddSorted(&values[1]), -1);
    EXPECT_EQ(list.AddSorted(&values[2]), -1);
    // An equal value in a unique list is not added; its index is the answer.
    EXPECT_EQ(list.AddSorted(&values[3]), 0);
    EXPECT_EQ(list.Count(), 3);
    list.Unique = false;
    EXPECT_EQ(list.AddSorted(&values[3]), -1);
    EXPECT_EQ(list.Items(0), &values[1]);
    EXPECT_EQ(list.Items(1), &values[3]);  // after the equal entry
    int probe = 25, index = -1;
    EXPECT_FALSE(list.Search(&probe, -1, index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(list.Search(&probe, 2, index));  // only the first two entries
    EXPECT_EQ(index, 2);
    list.InsertAt(nullptr, 0);
    list.Delete(1);
    EXPECT_EQ(deleted, (std::vector<void*>{&values[1]}));
  }
  // Destruction hands every remaining non-null item to OnDelete.
  EXPECT_EQ(deleted.size(), 4u);
}

TEST(MetaList, DefaultComparisonOrdersPointers) {
  int a[3];
  TMetaList list;
  list.AddSorted(&a[2]);
  list.AddSorted(&a[0]);
  EXPECT_EQ(list.AddSorted(&a[1]), -1);
  EXPECT_EQ(list.AddSorted(&a[0]), 0);  // the same pointer twice is added once
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0), &a[0]);
  EXPECT_EQ(list.Items(2), &a[2]);
}

TEST(IdentifierTables, ColoursAndCharsets) {
  struct Case {
    const char* name;
    int32_t value;
  };
  const Case colours[] = {{"clBtnFace", 0xC0C0C0},
                          {"CLBTNFACE", 0xC0C0C0},
                          {"clWindowText", 0},
                          {"clWindow", static_cast<int32_t>(0xFF000005)},
                          {"clNone", 0x1FFFFFFF},
                          {"clRed", 0x0000FF},
                          {"clMenuBar", static_cast<int32_t>(0xFF00001E)},
                          {"clCream", 0xF0FBFF}};
  for (const auto& c : colours) {
    int32_t v = -1;
    EXPECT_TRUE(IdentToColor(c.name, v)) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  int32_t v;
  EXPECT_FALSE(IdentToColor("clNoSuchColour", v));

  EXPECT_TRUE(IdentToCharsetValue("russian_charset", v));
  EXPECT_EQ(v, 204);
  std::string name;
  EXPECT_TRUE(CharsetValueToIdent(254, name));
  EXPECT_EQ(name, "MAINLANG_CHARSET");
  EXPECT_FALSE(CharsetValueToIdent(163, name));
  TStringList names;
  FillCharsetNames(names);
  ASSERT_EQ(names.Count(), 11);
  EXPECT_EQ(names.Get(0), "ANSI_CHARSET");
  EXPECT_EQ(reinterpret_cast<intptr_t>(names.GetObject(8)), 204);
}

TEST(NotationConverter, Base36WithFourDigits) {
  TNotationConverter c("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 4);
  EXPECT_EQ(c.convertInto(0), "0");
  EXPECT_EQ(c.convertIntoPadded(4, 35), "000Z");
  EXPECT_EQ(c.convertIntoPadded(2, 36 * 36), "100");
  EXPECT_EQ(c.getMaxValue(), 36LL * 36 * 36 * 36 - 1);
  EXPECT_EQ(c.getMinValue(), 0);
  EXPECT_EQ(c.convertFrom("ZZZZ"), c.getMaxValue());
  EXPECT_EQ(c.convertFrom(""), 0);
  EXPECT_EQ(c.convertFrom(c.convertInto(123456)), 123456);
  EXPECT_THROW(c.convertFrom("00010"), EAssertionFailed);
  EXPECT_THROW(c.convertFrom("0a"), EAssertionFailed);
  EXPECT_THROW(c.convertInto(-1), EAssertionFailed);
  EXPECT_THROW(c.convertInto(36LL * 36 * 36 * 36), EAssertionFailed);
  EXPECT_THROW(c.valuePartToSymbol(36), ERangeError);
  EXPECT_EQ(TNotationConverter("01", 0).getMaxValue(), 0);
  TNotationConverter wide("01", 70);
  EXPECT_THROW(wide.convertFrom(std::string(64, '1')), EIntOverflow);
  EXPECT_THROW(wide.getMaxValue(), EIntOverflow);
  EXPECT_THROW(TNotationConverter("7", 3), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test

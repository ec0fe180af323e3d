// The cube tree and dimension-value streams: exact bytes, the LastCols rule,
// and damaged streams refused before anything large is allocated.
#include "olap/cube/cubedata.h"

#include <gtest/gtest.h>

#include "olap/cube/cubemodel.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// Little-endian bytes of a 32-bit integer and of a length-prefixed text.
std::string Int(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}
std::string Str(const std::string& s) { return Int(static_cast<int32_t>(s.size())) + s; }

// A node record without columns and with the given children.
std::string Leaf(int32_t tag, const std::string& caption) {
  return Int(tag) + Str("k") + Str(caption) + Int(0) + Int(0);
}
std::string Col(const std::string& facts, const std::string& headers) { return Str(facts) + Str(headers); }

// Root "All" with one column; child "A" with two columns and a grandchild
// "A1" with one; child "B" with one column; ColCount 2, MarkCount 1.
std::string SampleTree() {
  const std::string a1 = Int(3) + Str("a1") + Str("A1") + Int(1) + Col("5\r\n", "2024\r\n") + Int(0);
  const std::string a =
      Int(2) + Str("a") + Str("A") + Int(2) + Col("1\r\n2\r\n", "X\r\n") + Col("3\r\n", "Y\r\n") + Int(1) + a1;
  const std::string b = Int(4) + Str("b") + Str("B") + Int(1) + Col("9\r\n", "Z\r\n") + Int(0);
  return Int(1) + Str("") + Str("All") + Int(1) + Col("15\r\n", "") + Int(2) + a + b + Int(2) + Int(1);
}

TEST(CubeStreamHelpers, IntegersAreLittleEndianBothWays) {
  TStringStream s;
  WriteStreamInt(s, -2);
  WriteStreamInt(s, 0x01020304);
  EXPECT_EQ(s.DataString(), std::string("\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 8));
  s.SetPosition(0);
  EXPECT_EQ(ReadStreamInt(s), -2);
  EXPECT_EQ(ReadStreamInt(s), 0x01020304);
  EXPECT_THROW(ReadStreamInt(s), EReadError);
}

TEST(CubeStreamHelpers, TextLengthsTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // expected, when it reads
    bool raises;
  };
  const Case cases[] = {
      {"zero length", Int(0) + "xyz", "", false},
      {"negative length reads empty", Int(-7) + "xyz", "", false},
      {"exact", Str("abc"), "abc", false},
      {"length past the end", Int(4) + "abc", "", true},
      {"huge length is refused before allocating", Int(0x7FFFFFFF) + "a", "", true},
      {"short length field", std::string("\x01\x00", 2), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringStream s(c.bytes);
    std::string text = "old";
    if (c.raises) {
      EXPECT_THROW(ReadStreamString(s, text), EReadError);
    } else {
      ReadStreamString(s, text);
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(CubeStreamHelpers, EmptyTextWritesOnlyItsLength) {
  TStringStream s;
  WriteStreamString(s, "");
  WriteStreamString(s, "ab");
  EXPECT_EQ(s.DataString(), Int(0) + Int(2) + "ab");
}

TEST(CubeStreamHelpers, StringToStreamReplacesAndRewinds) {
  TMemoryStream s;
  StringToStream(s, "a much longer old content");
  StringToStream(s, "new");
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Size(), 3);
  s.SetPosition(2);
  std::string all;
  StreamToString(s, all);
  EXPECT_EQ(all, "new");
}

TEST(CubeTree, EmptyRootThenBothCounts) {
  TStringStream s(Leaf(7, "Total") + Int(12) + Int(0));
  tdCubeData data;
  data.LoadFromStream(s);
  EXPECT_EQ(data.Root().Tag, 7);
  EXPECT_EQ(data.Root().Caption, "Total");
  EXPECT_EQ(data.Root().ChildCount(), 0);
  EXPECT_EQ(data.Root().ColCount(), 0);
  EXPECT_EQ(data.Root().LastColCount(), 0);
  EXPECT_EQ(data.ColCount, 12);
  EXPECT_EQ(data.MarkCount, 0);
}

TEST(CubeTree, LoadsNodesColumnsAndLevels) {
  TStringStream s(SampleTree());
  tdCubeData data;
  data.LoadFromStream(s);
  TCubeNode& root = data.Root();
  ASSERT_EQ(root.ChildCount(), 2);
  TCubeNode* a = root.Child(0);
  EXPECT_EQ(a->Key, "a");
  EXPECT_EQ(a->Level(), 1);
  EXPECT_EQ(a->Parent(), &root);
  EXPECT_EQ(a->Owner(), &data);
  ASSERT_EQ(a->ColCount(), 2);
  EXPECT_EQ(a->OwnCol(0)->FactValues().Count(), 2);
  EXPECT_EQ(a->OwnCol(0)->FactValues()[1], "2");
  EXPECT_EQ(a->OwnCol(1)->Headers()[0], "Y");
  EXPECT_EQ(a->Child(0)->Level(), 2);
  EXPECT_EQ(data.ColCount, 2);
  EXPECT_EQ(data.MarkCount, 1);
}

TEST(CubeTree, ColReadsTheColumnsOfTheLastNodeReadInTheSubtree) {
  TStringStream s(SampleTree());
  tdCubeData data;
  data.LoadFromStream(s);
  TCubeNode& root = data.Root();
  TCubeNode* a = root.Child(0);
  // "A" ends with its grandchild "A1": its row reads A1's one column.
  ASSERT_EQ(a->LastColCount(), 1);
  EXPECT_EQ(a->Col(0)->FactValues()[0], "5");
  EXPECT_EQ(a->Col(0)->Headers()[0], "2024");
  // A leaf reads its own columns; the root the last leaf's, "B".
  EXPECT_EQ(a->Child(0)->Col(0), a->Child(0)->OwnCol(0));
  EXPECT_EQ(root.Col(0), root.Child(1)->OwnCol(0));
  EXPECT_THROW(root.Col(1), std::out_of_range);
}

TEST(CubeTree, WritesTheBytesItRead) {
  TStringStream in(SampleTree());
  tdCubeData data;
  data.LoadFromStream(in);
  TStringStream out;
  data.SaveToStream(out);
  EXPECT_EQ(out.DataString(), SampleTree());
}

TEST(CubeTree, ClearEmptiesAndLoadingWithoutClearAppends) {
  tdCubeData data;
  TStringStream first(SampleTree());
  data.LoadFromStream(first);
  TStringStream second(SampleTree());
  data.LoadFromStream(second);
  EXPECT_EQ(data.Root().ChildCount(), 4);
  data.Clear();
  EXPECT_EQ(data.Root().ChildCount(), 0);
  EXPECT_EQ(data.Root().ColCount(), 0);
  EXPECT_EQ(data.Root().LastColCount(), 0);
  EXPECT_EQ(data.ColCount, 0);
  EXPECT_EQ(data.MarkCount, 0);
}

TEST(CubeTree, EveryTruncationRaisesTheReadErrorAndKeepsWhatWasRead) {
  const std::string whole = SampleTree();
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TStringStream s(whole.substr(0, cut));
    tdCubeData data;
    EXPECT_THROW(data.LoadFromStream(s), EReadError);
  }
  // Cut inside "B": "A" with its subtree stays.
  TStringStream s(whole.substr(0, whole.size() - 20));
  tdCubeData data;
  EXPECT_THROW(data.LoadFromStream(s), EReadError);
  ASSERT_GE(data.Root().ChildCount(), 1);
  EXPECT_EQ(data.Root().Child(0)->Child(0)->Caption, "A1");
}

TEST(CubeTree, CountsThatCannotFitAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"columns", Int(0) + Str("") + Str("") + Int(100000000) + Int(0) + Int(0) + Int(0)},
      {"children", Int(0) + Str("") + Str("") + Int(0) + Int(0x7FFFFFFF) + Int(0) + Int(0)},
      // Two children announced, bytes for one node only.
      {"children beyond the rest", Int(0) + Str("") + Str("") + Int(0) + Int(2) + Leaf(1, "x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStringStream s(c.bytes);
    tdCubeData data;
    EXPECT_THROW(data.LoadFromStream(s), EReadError);
    EXPECT_EQ(data.Root().ChildCount(), 0);
  }
}

TEST(CubeTree, NegativeCountsCountNothing) {
  TStringStream s(Int(0) + Str("") + Str("") + Int(-3) + Int(-1) + Int(5) + Int(6));
  tdCubeData data;
  data.LoadFromStream(s);
  EXPECT_EQ(data.Root().ColCount(), 0);
  EXPECT_EQ(data.Root().ChildCount(), 0);
  EXPECT_EQ(data.ColCount, 5);
  EXPECT_EQ(data.MarkCount, 6);
}

// A chain of nodes each with one child, depth levels below the root.
std::string Chain(int depth) {
  std::string bytes = Leaf(0, "leaf");
  for (int i = 0; i < depth; ++i) bytes = Int(0) + Str("") + Str("") + Int(0) + Int(1) + bytes;
  return bytes + Int(0) + Int(0);
}

TEST(CubeTree, NestingIsBounded) {
  {
    TStringStream s(Chain(kMaxCubeTreeDepth));
    tdCubeData data;
    data.LoadFromStream(s);
    const TCubeNode* node = &data.Root();
    while (node->ChildCount() > 0) node = node->Child(0);
    EXPECT_EQ(node->Level(), kMaxCubeTreeDepth);
  }
  TStringStream s(Chain(kMaxCubeTreeDepth + 1));
  tdCubeData data;
  EXPECT_THROW(data.LoadFromStream(s), EReadError);
}

TEST(CubeDimValues, EmptyStreamsGiveNoEntries) {
  for (const std::string& bytes : {std::string(), Int(0)}) {
    TCubeDimValues values;
    values.Add()->FDimName = "stale";
    TStringStream s(bytes);
    values.LoadFromStream(s);
    EXPECT_EQ(values.Count(), 0);
  }
}

TEST(CubeDimValues, ReadsSortedWithoutDuplicatesAndFindsByNameInAnyCase) {
  TStringStream s(Int(2) + Str("Dish") + Str("Soup\r\nBread\r\nSoup\r\n") + Str("Date") + Str(""));
  TCubeDimValues values;
  values.LoadFromStream(s);
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(values.Item(0)->GetValues()->Text(), "Bread\r\nSoup\r\n");
  EXPECT_EQ(values.FindByName("dISH"), values.Item(0));
  EXPECT_EQ(values.FindByName("date"), values.Item(1));
  EXPECT_EQ(values.FindByName("Dishes"), nullptr);
}

TEST(CubeDimValues, WritesCountNamesAndLines) {
  TCubeDimValues values;
  TCubeDimValue* dish = values.Add();
  dish->FDimName = "Dish";
  dish->GetValues()->Add("Tea");
  dish->GetValues()->Add("Coffee");
  values.Add()->FDimName = "Hall";
  EXPECT_EQ(values.SaveToString(), Int(2) + Str("Dish") + Str("Coffee\r\nTea\r\n") + Str("Hall") + Int(0));
}

TEST(CubeDimValues, CountBeyondTheStreamIsRefused) {
  TStringStream s(Int(1000000) + Str("Dish") + Str(""));
  TCubeDimValues values;
  EXPECT_THROW(values.LoadFromStream(s), EReadError);
  EXPECT_EQ(values.Count(), 0);
}

TEST(CubeDimValues, ComponentTextStoresValuesOnlyWhenThereAreSome) {
  TCubeDimValues values;
  TCubeDimValue* dish = values.Add();
  dish->FDimName = "Dish";
  dish->GetValues()->Add("Tea");
  values.Add()->FDimName = "Hall";
  const std::string text = ContainedObjectText(&values);
  EXPECT_EQ(text.find("Values"), text.rfind("Values")) << text;
  TCubeDimValues back;
  ASSERT_TRUE(ReadContainedObject(&back, text));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Item(0)->GetValues()->Text(), "Tea\r\n");
  EXPECT_EQ(back.Item(1)->FDimName, "Hall");
  EXPECT_EQ(back.Item(1)->GetValues()->Count(), 0);
}

}  // namespace
}  // namespace vq

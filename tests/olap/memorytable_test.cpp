// The in-memory table: record layout byte for byte, null slots, the
// structure stream with its checks, cursor and bookmarks, posting and
// deleting, wide strings that do not fit.
#include <gtest/gtest.h>

#include <cstring>

#include "olap/cube/memorytable.h"
#include "rtl/datetime.h"

namespace vq::test {
namespace {

std::string Int32(int32_t v) {
  std::string s(4, '\0');
  std::memcpy(s.data(), &v, 4);
  return s;
}

// An integer and a string of size 10: 4 + 11 + 8 bytes.
TMemoryTable SmallTable() {
  TMemoryTable table;
  table.SetFieldDefs({{"QNT", 0, 3, 0, 0}, {"NAME", 0, 1, 0, 10}});
  return table;
}

void AddRow(TMemoryTable& table, const Variant& qnt, const Variant& name) {
  table.Append();
  table.SetValue(0, qnt);
  table.SetValue(1, name);
  table.Post();
}

TEST(MemoryTable, RecordsAreBytesOfTheSharedLayout) {
  TMemoryTable table = SmallTable();
  EXPECT_EQ(table.RecordSize(), 23);
  AddRow(table, 7, "Tea");
  AddRow(table, 0, "");
  std::string first = Int32(7) + std::string("Tea\0\0\0\0\0\0\0\0", 11) + Int32(0) + std::string(4, '\0');
  std::string second = Int32(0) + std::string(11, '\0') + Int32(1) + std::string(4, '\0');
  EXPECT_EQ(table.Records(), first + second);
  table.First();
  ASSERT_TRUE(table.Next());
  EXPECT_EQ(table.Value(0).AsInt64(), 7);
  EXPECT_EQ(table.Value(1).AsString(), "Tea");
  ASSERT_TRUE(table.Next());
  EXPECT_TRUE(table.Value(0).IsNull()) << "a stored 0 reads as null";
  EXPECT_TRUE(table.Value(1).IsNull());
  EXPECT_EQ(table.Bookmark(), 1);
  EXPECT_FALSE(table.Next());

  // Structure: count, per field name length, name, attributes, type, precision, size; records.
  const std::string structure = table.SaveStructure();
  EXPECT_EQ(structure, Int32(2) + Int32(3) + "QNT" + Int32(0) + Int32(3) + Int32(0) + Int32(0) + Int32(4) + "NAME" +
                           Int32(0) + Int32(1) + Int32(0) + Int32(10) + Int32(2));
  TMemoryTable copy;
  copy.LoadFromStrings(structure, table.Records());
  EXPECT_EQ(copy.RecordCount(), 2);
  EXPECT_EQ(copy.SaveStructure(), structure);
  EXPECT_EQ(copy.Records(), table.Records());
}

TEST(MemoryTable, TypesOfTheSlots) {
  TMemoryTable table;
  table.SetFieldDefs({{"S", 0, 2, 0, 0},
                      {"B", 0, 5, 0, 0},
                      {"L", 0, 25, 0, 0},
                      {"F", 0, 6, 0, 0},
                      {"D", 0, 9, 0, 0},
                      {"T", 0, 10, 0, 0},
                      {"DT", 0, 11, 0, 0},
                      {"W", 0, 24, 0, 9}});
  EXPECT_EQ(table.RecordSize(), 2 + 2 + 8 + 8 + 8 + 8 + 8 + 10 + 8);
  const TDateTime when = EncodeDateTime(2026, 12, 14, 21, 30, 5, 250);
  table.Append();
  table.SetValue(0, -3);
  table.SetValue(1, true);
  table.SetValue(2, 1LL << 40);
  table.SetValue(3, 2.5);
  table.SetValue(4, when.Value());
  table.SetValue(5, when.Value());
  table.SetValue(6, when.Value());
  table.SetValue(7, "Чай");
  table.Post();
  EXPECT_EQ(table.Value(0).AsInt64(), -3);
  EXPECT_TRUE(table.Value(1).AsInt64());
  EXPECT_EQ(table.Value(2).AsInt64(), 1LL << 40);
  EXPECT_DOUBLE_EQ(table.Value(3).AsDouble(), 2.5);
  EXPECT_DOUBLE_EQ(table.Value(4).AsDouble(), double(int64_t(when.Value())));
  EXPECT_NEAR(table.Value(5).AsDouble(), when.Value() - double(int64_t(when.Value())), 1e-9);
  EXPECT_NEAR(table.Value(6).AsDouble(), when.Value(), 1e-9);
  EXPECT_EQ(table.Value(7).AsString(), "Чай");
  // Day 1 is 1 January of year 1.
  std::string slot;
  ASSERT_TRUE(table.GetFieldData(4, slot));
  int32_t day = 0;
  std::memcpy(&day, slot.data(), 4);
  EXPECT_EQ(day, int32_t(when.Value()) + 693594);
  // Four wide characters need 10 bytes: the slot of size 9 has 10.
  table.Edit();
  EXPECT_THROW(table.SetValue(7, "abcde"), MTError) << "refused before anything is written";
  table.Cancel();
  EXPECT_EQ(table.Value(7).AsString(), "Чай");
}

TEST(MemoryTable, CursorDeletingAndBookmarks) {
  TMemoryTable table = SmallTable();
  for (int i = 1; i <= 3; ++i) AddRow(table, i, "R" + std::to_string(i));
  try {
    table.GotoBookmark(5);
    FAIL() << "no error";
  } catch (const MTError& e) {
    EXPECT_EQ(e.Message(), "Bookmark 5 not found!");
  }
  table.SetRecNo(2);
  EXPECT_EQ(table.Value(0).AsInt64(), 2);
  table.SetRecNo(9);
  EXPECT_EQ(table.RecNo(), 2) << "other values are ignored";
  AddRow(table, 4, "R4");
  EXPECT_EQ(table.Index(), 3) << "inserting appends at the end";
  table.GotoBookmark(0);
  table.Delete();
  std::vector<int64_t> left;
  for (table.First(); table.Next();) left.push_back(table.Value(0).AsInt64());
  EXPECT_EQ(left, (std::vector<int64_t>{2, 3, 4}));
  table.Last();
  EXPECT_FALSE(table.Next());
  TMemoryTable one = SmallTable();
  AddRow(one, 1, "x");
  one.Delete();
  EXPECT_EQ(one.RecordCount(), 0);
  EXPECT_EQ(one.Index(), -1);
  EXPECT_TRUE(one.Records().empty());
}

TEST(MemoryTable, StructureStreamsAreChecked) {
  TMemoryTable table;
  const std::string fields = Int32(1) + Int32(1) + "A" + Int32(0) + Int32(3) + Int32(0) + Int32(0);
  table.LoadStructure(fields);
  EXPECT_EQ(table.RecordCount(), 0) << "no count after the definitions";
  EXPECT_EQ(table.RecordSize(), 12);
  EXPECT_THROW(table.LoadStructure(Int32(1000000) + Int32(1)), MTError) << "more fields than bytes";
  EXPECT_THROW(table.LoadStructure(Int32(1) + Int32(900) + "A" + std::string(20, '\0')), MTError);
  EXPECT_THROW(table.LoadFromStrings(fields + Int32(3), std::string(12, 'x')), MTError) << "3 records need 36 bytes";
  try {
    table.LoadStructure(Int32(1) + Int32(1) + "W" + Int32(0) + Int32(4) + Int32(0) + Int32(0));
    FAIL() << "no error";
  } catch (const MTError& e) {
    EXPECT_EQ(e.Message(), "FieldType (ftWord) of Field \"W\" not supported!");
  }
}

}  // namespace
}  // namespace vq::test

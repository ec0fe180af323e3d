#include "print/graph/pddatatable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "print/pddb.h"
#include "print/pdvalues.h"

namespace vq {
namespace {

// A receipt's dishes: every mapped kind of field, a link field among them.
struct Dishes {
  TPDDataSet set;
  TPDDataTable table;
  explicit Dishes(const std::vector<std::string>& names) {
    set.SetName("Dishes");
    set.SetSystemName("RDishes");
    set.FieldDefs()->AddField(TPDVarType::vtString, "Name");
    set.FieldDefs()->AddField(TPDVarType::vtInteger, "Qty");
    set.FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
    set.FieldDefs()->AddField(TPDVarType::vtBoolean, "Paid");
    set.FieldDefs()->AddField(TPDVarType::vtDateTime, "At");
    set.FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter", {}, 63);
    set.SetRawRecCount(static_cast<int32_t>(names.size()));
    for (int r = 0; r < static_cast<int>(names.size()); ++r) {
      set.SetValueAt(r, 0, VarFromStr(names[r]));
      set.SetValueAt(r, 1, VarFromInt(r + 1));
      set.SetValueAt(r, 2, VarFromFloat(12.5 * (r + 1)));
      set.SetValueAt(r, 3, VarFromBool(r % 2 == 0));
    }
    set.Open();
    table.SetPDDataSet(&set);
  }
  std::string Text(int field) {
    char buffer[TPDDataTable::kStringSize + 1] = {};
    EXPECT_TRUE(table.GetFieldData(table.Fields().at(field), buffer));
    return std::string(buffer, strnlen(buffer, TPDDataTable::kStringSize));
  }
  template <class T>
  T Value(int field) {
    T v{};
    EXPECT_TRUE(table.GetFieldData(table.Fields().at(field), &v));
    return v;
  }
};

TEST(PDDataTable, MapsFieldsAndNamesItselfAfterTheDataset) {
  Dishes d({"Soup"});
  EXPECT_EQ(d.table.Name(), "PDRDishes");
  d.table.SetName("Other");
  EXPECT_EQ(d.table.Name(), "PDRDishes");
  const struct {
    const char* name;
    TPDFieldType type;
    int32_t size, offset;
  } expected[] = {
      {"Name", TPDFieldType::String, 255, 0}, {"Qty", TPDFieldType::Integer, 4, 255},
      {"Sum", TPDFieldType::Float, 8, 259},   {"Paid", TPDFieldType::Boolean, 4, 267},
      {"At", TPDFieldType::DateTime, 8, 271}, {"Waiter", TPDFieldType::String, 255, 279},
  };
  ASSERT_EQ(d.table.Fields().size(), std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k) {
    const TPDTableField& f = d.table.Fields()[k];
    EXPECT_EQ(f.Name, expected[k].name);
    EXPECT_EQ(f.FieldNo, static_cast<int32_t>(k + 1));
    EXPECT_EQ(f.Type, expected[k].type) << f.Name;
    EXPECT_EQ(f.Size, expected[k].size) << f.Name;
    EXPECT_EQ(f.Offset, expected[k].offset) << f.Name;
  }
  EXPECT_EQ(d.table.RecordSize(), 534);
  d.table.SetPDDataSet(nullptr);
  EXPECT_EQ(d.table.Name(), "");
  EXPECT_TRUE(d.table.Fields().empty());
}

TEST(PDDataTable, WalksTheRecordsWithBookmarksAndCutsLongTexts) {
  Dishes d({"Soup", std::string(300, 'x'), "Tea"});
  EXPECT_EQ(d.table.GetRecord(TPDGetMode::Current), TPDGetResult::Error);
  EXPECT_EQ(d.table.GetRecord(TPDGetMode::Prior), TPDGetResult::Bof);
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  EXPECT_EQ(d.Text(0), "Soup");
  EXPECT_EQ(d.Value<int32_t>(1), 1);
  EXPECT_EQ(d.Value<double>(2), 12.5);
  EXPECT_EQ(d.Value<uint8_t>(3), 1);
  EXPECT_EQ(d.table.Bookmark(), 0);
  EXPECT_TRUE(d.table.BookmarkCurrent());
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  EXPECT_EQ(d.Text(0), std::string(255, 'x'));
  EXPECT_EQ(d.Value<int32_t>(1), 2);
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  EXPECT_EQ(d.table.RecNo(), 3);
  EXPECT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Eof);
  d.table.Last();
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Prior), TPDGetResult::Ok);
  EXPECT_EQ(d.Text(0), "Tea");
  EXPECT_EQ(d.table.Bookmark(), 2);
  d.table.GotoBookmark(0);
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Current), TPDGetResult::Ok);
  EXPECT_EQ(d.Text(0), "Soup");
  for (int bad : {-1, 3}) {
    try {
      d.table.GotoBookmark(bad);
      ADD_FAILURE() << bad;
    } catch (const EPDDataTableError& e) {
      EXPECT_EQ(e.Message(), "Bookmark " + std::to_string(bad) + " not found!");
    }
  }
  // Record numbers 0, the current one and past the count change nothing.
  for (int n : {0, 1, 4}) {
    d.table.SetRecNo(n);
    EXPECT_EQ(d.table.RecNo(), 1) << n;
  }
  d.table.SetRecNo(3);
  EXPECT_EQ(d.Text(0), "Tea");

  Dishes empty({});
  EXPECT_EQ(empty.table.RecordCount(), 0);
  EXPECT_EQ(empty.table.GetRecord(TPDGetMode::Next), TPDGetResult::Eof);
  EXPECT_EQ(empty.table.GetRecord(TPDGetMode::Current), TPDGetResult::Eof);
  EXPECT_EQ(empty.table.GetRecord(TPDGetMode::Prior), TPDGetResult::Bof);
  char buffer[255];
  EXPECT_FALSE(empty.table.GetFieldData(empty.table.Fields()[0], buffer));
}

TEST(PDDataTable, FilterSkipsRejectedRecords) {
  Dishes d({"Soup", "Steak", "Tea"});
  d.table.Filtered = true;
  std::vector<TPDTableState> states;
  d.table.OnFilterRecord = [&d, &states](TPDDataTable& table) {
    states.push_back(table.State());
    return d.Text(0) != "Steak";
  };
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  EXPECT_EQ(d.Text(0), "Tea");
  EXPECT_EQ(states, std::vector<TPDTableState>(3, TPDTableState::Filter));
  EXPECT_EQ(d.table.State(), TPDTableState::Browse);
  d.table.OnFilterRecord = [](TPDDataTable&) { return false; };
  EXPECT_EQ(d.table.GetRecord(TPDGetMode::Current), TPDGetResult::Error);
}

TEST(PDDataTable, RefusesWritesAndValuesItCannotHold) {
  Dishes d({"Soup"});
  ASSERT_EQ(d.table.GetRecord(TPDGetMode::Next), TPDGetResult::Ok);
  d.table.Insert();
  EXPECT_EQ(d.table.State(), TPDTableState::Insert);
  EXPECT_EQ(d.set.GetRecCount(), 2);
  // The row being appended reads as zeros.
  EXPECT_EQ(d.Text(0), "");
  EXPECT_EQ(d.Value<double>(2), 0);
  EXPECT_THROW(d.table.Post(), EPDDataTableError);
  d.table.Cancel();
  EXPECT_EQ(d.set.GetRecCount(), 2);
  for (auto write : {+[](TPDDataTable& t) { t.Post(); }, +[](TPDDataTable& t) { t.Delete(); },
                     +[](TPDDataTable& t) { t.SetFieldData(t.Fields()[0], "x"); }}) {
    try {
      write(d.table);
      ADD_FAILURE() << "a write went through";
    } catch (const EPDDataTableError& e) {
      EXPECT_EQ(e.Message(), "Not implemented!");
    }
  }

  Dishes big({"Soup"});
  big.set.SetValueAt(0, 1, VarFromInt(int64_t{1} << 33));
  EXPECT_THROW(big.table.GetRecord(TPDGetMode::Next), ERangeError);

  TPDDataSet odd;
  odd.FieldDefs()->AddField(TPDVarType::vtNone, "Odd");
  odd.SetRawRecCount(1);
  odd.Open();
  TPDDataTable table;
  table.SetPDDataSet(&odd);
  EXPECT_EQ(table.Fields()[0].Type, TPDFieldType::Unknown);
  EXPECT_EQ(table.Fields()[0].Size, 4);
  try {
    table.GetRecord(TPDGetMode::Next);
    ADD_FAILURE() << "a field of unknown type was read";
  } catch (const EPDDataTableError& e) {
    EXPECT_EQ(e.Message(), "Not implemented!");
  }
}

}  // namespace
}  // namespace vq

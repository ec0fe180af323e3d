#include <gtest/gtest.h>

#include "localdb/base/dbutils.h"

namespace vq::test {
namespace {

std::unique_ptr<TDataSet> Table(const std::string& name, TFieldDefs defs) {
  auto ds = std::make_unique<TDataSet>(name);
  ds->FieldDefs() = std::move(defs);
  ds->Open();
  return ds;
}

struct Progress : ITableCopyProgress {
  int total = -1;
  std::vector<int> positions;
  void SetTotal(int count) override { total = count; }
  void SetPosition(int index) override { positions.push_back(index); }
};

TEST(TableCopy, MatchesFieldsByNameAndReplacesTheDestination) {
  auto src =
      Table("MENUITEMS",
            {{"SIFR", TFieldType::ftInteger}, {"NAME", TFieldType::ftString, 20}, {"ONLYSRC", TFieldType::ftFloat}});
  for (int i = 1; i <= 3; ++i) {
    src->Append();
    src->FieldByName("SIFR").SetAsInteger(i);
    if (i != 2) src->FieldByName("NAME").SetAsString("n" + std::to_string(i));
    src->FieldByName("ONLYSRC").SetAsFloat(1.5);
    src->Post();
  }
  auto dst = Table(
      "COPY", {{"name", TFieldType::ftString, 20}, {"SIFR", TFieldType::ftLargeint}, {"EXTRA", TFieldType::ftInteger}});
  dst->Append();
  dst->FieldByName("SIFR").SetAsLargeInt(99);
  dst->Post();

  Progress progress;
  dbUT().copyTable(*src, *dst, &progress);
  EXPECT_EQ(progress.total, 3);
  EXPECT_EQ(progress.positions, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(dst->RecordCount(), 3);
  dst->First();
  for (int i = 1; i <= 3; ++i, dst->Next()) {
    EXPECT_EQ(dst->FieldByName("SIFR").Value().VarType(), varInt64);
    EXPECT_EQ(dst->FieldByName("SIFR").AsLargeInt(), i);
    EXPECT_EQ(dst->FieldByName("NAME").IsNull(), i == 2) << "a NULL stays NULL";
    EXPECT_TRUE(dst->FieldByName("EXTRA").IsNull());
  }
}

TEST(TableCopy, FailedPostCancelsTheRecordAndNamesTheSourceTable) {
  auto src = Table("PRICES", {{"V", TFieldType::ftInteger}});
  for (int v : {1, 2}) {
    src->Append();
    src->Fields(0).SetAsInteger(v);
    src->Post();
  }
  auto dst = Table("T", {{"V", TFieldType::ftInteger}});
  dst->BeforePost = [](TDataSet& ds) {
    if (ds.Fields(0).AsInteger() == 2) throw EConvertError("value refused");
  };
  try {
    dbUT().copyTable(*src, *dst);
    ADD_FAILURE() << "the refused post went unnoticed";
  } catch (const ETableCopyException& e) {
    EXPECT_EQ(e.Message(), "Table copy error (tableName: PRICES): value refused (EConvertError)");
  }
  EXPECT_EQ(dst->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(dst->RecordCount(), 1);

  // A field that cannot be copied also leaves no half-filled record.
  auto floats = Table("F", {{"V", TFieldType::ftFloat}});
  floats->Append();
  floats->Fields(0).SetAsFloat(2.5);
  floats->Post();
  auto ints = Table("I", {{"V", TFieldType::ftInteger}});
  try {
    dbUT().copyTable(*floats, *ints);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TdbUT.copyFieldData: different field types");
  }
  EXPECT_EQ(ints->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ints->RecordCount(), 0);
}

TEST(TableCopy, FieldConversions) {
  using FT = TFieldType;
  struct Case {
    const char* name;
    FT from;
    Variant value;
    FT to;
    Variant expected;
  } cases[] = {
      {"A", FT::ftSmallint, 7, FT::ftInteger, 7},
      {"A", FT::ftWord, 65535, FT::ftInteger, 65535},
      {"A", FT::ftInteger, -5, FT::ftLargeint, -5LL},
      {"A", FT::ftInteger, 12, FT::ftString, "12"},
      {"A", FT::ftLargeint, 1LL << 40, FT::ftString, "1099511627776"},
      {"utcOffsets", FT::ftLargeint, 10800LL, FT::ftFloat, 10800.0},
      {"A", FT::ftBCD, 1.25, FT::ftFloat, 1.25},
      {"A", FT::ftWideString, "w", FT::ftString, "w"},
      {"A", FT::ftString, "text", FT::ftBlob, "text"},
      {"A", FT::ftBytes, std::string("ab\0cd", 5), FT::ftString, "ab"},
      {"A", FT::ftBytes, std::string("ab\0cd", 5), FT::ftBlob, std::string("ab\0cd", 5)},
      {"A", FT::ftBlob, std::string("xy\0z", 4), FT::ftString, "xy"},
      {"A", FT::ftDateTime, Variant::FromDate(45351.5), FT::ftDateTime, Variant::FromDate(45351.5)},
      {"A", FT::ftBoolean, true, FT::ftBoolean, true},
  };
  for (const auto& c : cases) {
    auto src = Table("S", {{c.name, c.from}});
    auto dst = Table("D", {{c.name, c.to}});
    src->Append();
    src->Fields(0).SetValue(c.value);
    dst->Append();
    dbUT().copyFieldData(src->Fields(0), dst->Fields(0));
    EXPECT_EQ(dst->Fields(0).Value(), c.expected) << c.name << " " << int(c.from) << " -> " << int(c.to);
    EXPECT_EQ(dst->Fields(0).Value().VarType(), c.expected.VarType()) << int(c.from) << " -> " << int(c.to);
  }
  struct Refused {
    FT from, to;
  } refused[] = {{FT::ftFloat, FT::ftInteger},
                 {FT::ftString, FT::ftInteger},
                 {FT::ftLargeint, FT::ftFloat},
                 {FT::ftBlob, FT::ftBytes}};
  for (const auto& r : refused) {
    auto src = Table("S", {{"A", r.from}});
    auto dst = Table("D", {{"A", r.to}});
    src->Append();
    dst->Append();
    EXPECT_THROW(dbUT().copyFieldData(src->Fields(0), dst->Fields(0)), Exception) << int(r.from);
  }
  // Equal types of a kind the copy does not know are an internal error.
  auto src = Table("S", {{"A", FT::ftWord}});
  auto dst = Table("D", {{"A", FT::ftWord}});
  src->Append();
  dst->Append();
  EXPECT_THROW(dbUT().copyFieldData(src->Fields(0), dst->Fields(0)), EAssertionFailed);
}

TEST(DataSetHelpers, FieldDefaultsAndTheLink) {
  auto ds = Table("T", {{"N", TFieldType::ftInteger}, {"S", TFieldType::ftString, 5}});
  ds->Append();
  ds->FieldByName("N").SetAsInteger(3);
  ds->FieldByName("S").SetAsString("x");
  ds->Post();
  EXPECT_EQ(dbUT().FieldAsInteger(*ds, "n", -1), 3);
  EXPECT_EQ(dbUT().FieldAsInteger(*ds, "missing", -1), -1);
  EXPECT_EQ(dbUT().FieldAsString(*ds, "S", "d"), "x");
  EXPECT_EQ(dbUT().FieldAsString(*ds, "missing", "d"), "d");

  IDataSetLnkPtr link = CreateDataSetLnk(std::move(ds));
  ds = nullptr;
  link->DataSet()->First();
  EXPECT_EQ(link->RecordCount(), 1);
  EXPECT_EQ(link->FieldByName("N").AsInteger(), 3);
  EXPECT_FALSE(link->Eof());
  link->Next();
  EXPECT_TRUE(link->Eof());
  link->SetDataSet(nullptr);
  EXPECT_EQ(link->DataSet(), nullptr);
  EXPECT_THROW(link->RecordCount(), EAssertionFailed);
  EXPECT_THROW(link->Next(), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test

// The one text of a table: what a data set's rows become, read back whole,
// and every text that is not one whole table refused before anything is
// allocated for it.
#include "olap/sql/rowsettext.h"

#include <gtest/gtest.h>

#include "localdb/base/dataset.h"
#include "olap/cube/memorytable.h"

namespace vq {
namespace {

TMemoryTable Sample() {
  TDataSet rows("N");
  rows.FieldDefs() = {{"DISH", TFieldType::ftString, 10},
                      {"QNT", TFieldType::ftInteger, 0},
                      {"SUMMA", TFieldType::ftBCD, 0},
                      {"SOLD", TFieldType::ftDateTime, 0}};
  rows.Open();
  const struct {
    const char* dish;
    int qnt;
    double summa;
  } values[] = {{"Soup", 2, 7.5}, {"A longer dish name", 1, 12.25}, {"", 0, 0}};
  for (const auto& v : values) {
    rows.Append();
    rows.Fields(0).SetAsString(v.dish);
    rows.Fields(1).SetAsInteger(v.qnt);
    rows.Fields(2).SetAsFloat(v.summa);
    rows.Fields(3).SetAsDateTime(TDateTime(46300.5));
    rows.Post();
  }
  return MemoryTableOfDataSet(rows);
}

TEST(RowSetText, ADataSetsRowsComeBackWithTheirTypes) {
  const TMemoryTable table = Sample();
  ASSERT_EQ(table.FieldDefs().size(), 4u);
  EXPECT_EQ(table.FieldDefs()[0].Size, 18) << "as wide as the longest text, not the declared 10";
  EXPECT_EQ(table.FieldDefs()[2].DataType, int32_t(TFieldType::ftFloat)) << "BCD travels as a float";
  TMemoryTable back;
  LoadRowSetText(RowSetText(table), back);
  ASSERT_EQ(back.RecordCount(), 3);
  back.First();
  back.Next();
  back.Next();
  EXPECT_EQ(back.Value(0).AsString(), "A longer dish name");
  EXPECT_EQ(back.Value(1).AsInteger(), 1);
  EXPECT_DOUBLE_EQ(back.Value(2).AsDouble(), 12.25);
  EXPECT_DOUBLE_EQ(back.Value(3).AsDouble(), 46300.5);
}

TEST(RowSetText, OnlyAWholeTextIsRead) {
  const std::string whole = RowSetText(Sample());
  // Every cut of the text is refused, wherever it falls.
  for (size_t length = 0; length < whole.size(); ++length) {
    TMemoryTable table;
    EXPECT_THROW(LoadRowSetText(whole.substr(0, length), table), MTError) << length;
  }
  std::string huge = whole;
  huge[kRowSetHeader.size() + 3] = '\x7F';  // a structure length of about 2 GB
  std::string trailing = whole + "x";
  std::string header = whole;
  header[0] = 'W';
  for (const std::string* text : {&huge, &trailing, &header}) {
    TMemoryTable table;
    EXPECT_THROW(LoadRowSetText(*text, table), MTError);
  }
}

TEST(RowSetText, APackedTextUnpacksToItsTableAndOnlyToIt) {
  const TMemoryTable table = Sample();
  const std::string plain = RowSetText(table), packed = PackedRowSetText(table);
  ASSERT_EQ(packed.substr(0, kPackedRowSetHeader.size()), kPackedRowSetHeader);
  TMemoryTable back;
  LoadRowSetText(packed, back);
  EXPECT_EQ(RowSetText(back), plain);

  auto withLength = [&](uint32_t n) {
    std::string text = packed;
    for (int i = 0; i < 4; ++i) text[kPackedRowSetHeader.size() + size_t(i)] = char((n >> (8 * i)) & 0xFF);
    return text;
  };
  const struct {
    std::string text;
    const char* what;
  } refused[] = {
      {packed.substr(0, packed.size() - 2), "cut short"},
      {packed + "x", "a byte more"},
      {withLength(uint32_t(plain.size() + 1)), "a length one more than it unpacks to"},
      {withLength(uint32_t(plain.size() - 1)), "a length one less"},
      {withLength(0x7FFFFFFF), "a length no text of its size can hold"},
      // A packed text inside a packed one is not unpacked again.
      {std::string(kPackedRowSetHeader) + std::string(kPackedRowSetHeader), "a packed header inside"},
  };
  for (const auto& r : refused) {
    TMemoryTable t;
    EXPECT_THROW(LoadRowSetText(r.text, t), MTError) << r.what;
  }
}

}  // namespace
}  // namespace vq

// The one text of a table: what a data set's rows become, read back whole,
// and every text that is not one whole table refused before anything is
// allocated for it.
#include "olap/sql/rowsettext.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <optional>

#include "localdb/base/dataset.h"
#include "olap/cube/memorytable.h"
#include "support/tempfolder.h"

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

// A table of zero-filled records of one wide text field: its rows cost
// almost nothing packed, so a small text can state a large table.
std::string ZeroRowsStructure(int32_t records) {
  TMemoryTable shape;
  shape.SetFieldDefs({{.Name = "NOTE", .DataType = 1, .Size = 65000}});
  std::string structure = shape.SaveStructure();
  // The record count closes the structure.
  structure.resize(structure.size() - 4);
  for (int i = 0; i < 4; ++i) structure.push_back(char((records >> (8 * i)) & 0xFF));
  return structure;
}

std::string LengthBytes(uint64_t n) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(char((n >> (8 * i)) & 0xFF));
  return bytes;
}

// The plain text of that table, deflated as it is made: the text itself is
// never held, whatever length it has.
std::string PackedZeroRows(int32_t records, int level) {
  const std::string structure = ZeroRowsStructure(records);
  const uint64_t recordBytes = uint64_t(records) * 65009;
  const std::string head =
      std::string(kRowSetHeader) + LengthBytes(structure.size()) + structure + LengthBytes(recordBytes);
  const uint64_t plain = head.size() + recordBytes;
  std::string packed = std::string(kPackedRowSetHeader) + LengthBytes(plain);
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  const std::string zeros(1 << 20, '\0');
  char out[1 << 16];
  auto pump = [&](const char* data, size_t size, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      packed.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  };
  pump(head.data(), head.size(), Z_NO_FLUSH);
  for (uint64_t left = recordBytes; left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
    left -= n;
    pump(zeros.data(), n, Z_NO_FLUSH);
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return packed;
}

// The peak of the process's resident memory, from now on, above what it
// holds now; nullopt where the kernel keeps no resettable peak.
class TResidentPeak {
 public:
  TResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    ok_ = bool(clear);
    start_ = Status("VmRSS:");
  }
  std::optional<int64_t> Growth() const {
    if (!ok_ || start_ < 0) return std::nullopt;
    return Status("VmHWM:") - start_;
  }

 private:
  static int64_t Status(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
    return -1;
  }
  bool ok_ = false;
  int64_t start_ = -1;
};

// A cube of about a megabyte that states more rows than a row set
// may hold is refused before they are unpacked; one within the bound is
// unpacked once, straight into the table, and a cube file's bytes are read
// once: the peak stays near the rows' own size, not twice it.
TEST(RowSetText, AHugeCubeFromASmallTextIsRefusedAndABigOneIsHeldOnce) {
  // 300 MiB of rows in a text of about a megabyte.
  constexpr int32_t kBombRows = 4840;
  const std::string bomb = PackedZeroRows(kBombRows, Z_BEST_SPEED);
  ASSERT_LT(bomb.size(), 2u << 20) << "the fixture is small";
  TMemoryTable refused;
  try {
    LoadRowSetText(bomb, refused);
    FAIL() << "a packed text of " << bomb.size() << " bytes unpacked to "
           << int64_t(refused.RecordCount()) * refused.RecordSize();
  } catch (const MTError& e) {
    EXPECT_NE(std::string(e.what()).find("can not hold"), std::string::npos) << e.what();
  }
  EXPECT_EQ(refused.RecordCount(), 0);

  constexpr int32_t kRows = 1024;  // 64 MiB of records
  const int64_t rows = int64_t(kRows) * 65009;
  const std::string packed = PackedZeroRows(kRows, Z_BEST_SPEED);
  test::TTempFolder temp("vqrowset");
  const std::string packedFile = temp.File("packed.cub"), plainFile = temp.File("plain.cub");
  std::ofstream(packedFile, std::ios::binary) << packed;
  {
    TMemoryTable table;
    LoadRowSetText(packed, table);
    std::ofstream(plainFile, std::ios::binary) << RowSetText(table);
  }
  const struct {
    const char* what;
    std::function<void(TMemoryTable&)> load;
  } ways[] = {
      {"a packed text", [&](TMemoryTable& t) { LoadRowSetText(packed, t); }},
      {"a packed cube file", [&](TMemoryTable& t) { LoadCubeDataFile(packedFile, t); }},
      {"a plain cube file", [&](TMemoryTable& t) { LoadCubeDataFile(plainFile, t); }},
  };
  for (const auto& way : ways) {
    TResidentPeak peak;
    TMemoryTable table;
    way.load(table);
    ASSERT_EQ(int64_t(table.RecordCount()) * table.RecordSize(), rows) << way.what;
    const std::optional<int64_t> growth = peak.Growth();
    if (!growth) GTEST_SKIP() << "the kernel keeps no resettable peak of resident memory";
    EXPECT_LT(*growth, rows * 3 / 2) << way.what << ": the rows were held more than once";
  }
}

}  // namespace
}  // namespace vq

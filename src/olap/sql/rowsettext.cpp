#include "olap/sql/rowsettext.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "localdb/base/dataset.h"
#include "olap/cube/memorytable.h"
#include "rtl/format.h"

namespace vq {

namespace {

void AppendLength(std::string& text, size_t length) {
  const uint32_t n = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) text.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// The next length-prefixed part; refused when its length passes the bytes left.
std::string_view TakePart(std::string_view& rest, const char* what) {
  if (rest.size() < 4) throw MTError(Format("Row set: the %s length is cut off", {std::string(what)}));
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(static_cast<unsigned char>(rest[size_t(i)])) << (8 * i);
  rest.remove_prefix(4);
  if (n > rest.size())
    throw MTError(Format("Row set: the %s of %d bytes passes the %d bytes left",
                         {std::string(what), int64_t(n), int64_t(rest.size())}));
  std::string_view part = rest.substr(0, n);
  rest.remove_prefix(n);
  return part;
}

// The memory table's type of a data set's field; types it has no slot for travel as text.
int32_t SlotTypeOf(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftBoolean:
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
      return static_cast<int32_t>(type);
    case TFieldType::ftWord:
      return static_cast<int32_t>(TFieldType::ftInteger);
    case TFieldType::ftBCD:
      return static_cast<int32_t>(TFieldType::ftFloat);
    default:
      return static_cast<int32_t>(TFieldType::ftString);
  }
}

// Where the parts of a plain text lie.
struct TPlainParts {
  std::string_view Structure;
  size_t RecordsAt = 0, RecordsSize = 0;
};

TPlainParts PlainParts(std::string_view text) {
  if (text.substr(0, kRowSetHeader.size()) != kRowSetHeader) throw MTError("Row set: the header is missing");
  std::string_view rest = text.substr(kRowSetHeader.size());
  TPlainParts parts;
  parts.Structure = TakePart(rest, "structure");
  const std::string_view records = TakePart(rest, "records");
  if (!rest.empty()) throw MTError(Format("Row set: %d bytes follow the records", {int64_t(rest.size())}));
  parts.RecordsAt = size_t(records.data() - text.data());
  parts.RecordsSize = records.size();
  return parts;
}

uint32_t ReadLength(const char* at) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return n;
}

// The deflated stream of a packed text, unpacked piece by piece into the
// places the caller gives, so the whole plain text is never held at once.
class TUnpacker {
 public:
  explicit TUnpacker(std::string_view packed) {
    if (inflateInit(&z_) != Z_OK) throw MTError("Row set: the packed text can not be unpacked");
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z_.avail_in = uInt(packed.size());
  }
  ~TUnpacker() { inflateEnd(&z_); }
  TUnpacker(const TUnpacker&) = delete;
  TUnpacker& operator=(const TUnpacker&) = delete;

  // Exactly size bytes into out; the stream ending or failing first refuses the text.
  void Read(char* out, size_t size) {
    while (size > 0) {
      const uInt chunk = uInt(std::min<size_t>(size, 1u << 30));
      z_.next_out = reinterpret_cast<Bytef*>(out);
      z_.avail_out = chunk;
      const int result = inflate(&z_, Z_NO_FLUSH);
      const size_t made = chunk - z_.avail_out;
      if (result != Z_OK && !(result == Z_STREAM_END && made == chunk)) Short();
      if (made == 0) Short();
      out += made;
      size -= made;
    }
  }
  std::string Read(size_t size) {
    std::string part(size, '\0');
    Read(part.data(), size);
    return part;
  }
  // The stream ends here and nothing follows it.
  void Finish() {
    char extra = 0;
    z_.next_out = reinterpret_cast<Bytef*>(&extra);
    z_.avail_out = 1;
    if (inflate(&z_, Z_FINISH) != Z_STREAM_END || z_.avail_out != 1 || z_.avail_in != 0) Short();
  }

 private:
  [[noreturn]] static void Short() { throw MTError("Row set: the packed text does not unpack to its length"); }
  z_stream z_{};
};

// A packed text's plain text, its parts checked as they come: the records
// are unpacked once, into the table, and only after the structure says
// that their length is its records'.
void LoadPackedRowSetText(std::string_view text, TMemoryTable& table) {
  std::string_view rest = text.substr(kPackedRowSetHeader.size());
  if (rest.size() < 4) throw MTError("Row set: the packed length is cut off");
  const uint32_t n = ReadLength(rest.data());
  rest.remove_prefix(4);
  // Deflate packs at most about 1000:1, so a stated length far beyond
  // that is refused before anything is allocated for it.
  if (n > kMaxRowSetBytes || uint64_t(n) > uint64_t(rest.size()) * 1032 + 64)
    throw MTError(Format("Row set: a packed text of %d bytes can not hold %d", {int64_t(rest.size()), int64_t(n)}));
  const size_t fixed = kRowSetHeader.size() + 8;
  if (n < fixed) throw MTError("Row set: the packed length is shorter than a row set");
  TUnpacker unpacker(rest);
  // A packed text holds a plain one, never another packed one.
  if (unpacker.Read(kRowSetHeader.size()) != kRowSetHeader) throw MTError("Row set: the header is missing");
  const uint32_t structureSize = ReadLength(unpacker.Read(4).data());
  if (structureSize > n - fixed)
    throw MTError(Format("Row set: the structure of %d bytes passes the stated length", {int64_t(structureSize)}));
  const std::string structure = unpacker.Read(structureSize);
  const uint32_t recordsSize = ReadLength(unpacker.Read(4).data());
  if (uint64_t(recordsSize) != uint64_t(n) - fixed - structureSize)
    throw MTError("Row set: the packed text does not unpack to its length");
  table.LoadStructure(structure);
  if (table.RecordBytes() != int64_t(recordsSize))
    throw MTError(Format("Record text of %d bytes does not hold %d records of %d bytes",
                         {int64_t(recordsSize), table.RecordCount(), table.RecordSize()}));
  std::string records = unpacker.Read(recordsSize);
  unpacker.Finish();
  table.AdoptRecords(std::move(records));
}

}  // namespace

std::string RowSetText(const TMemoryTable& table) {
  const std::string structure = table.SaveStructure();
  std::string text(kRowSetHeader);
  AppendLength(text, structure.size());
  text += structure;
  AppendLength(text, table.Records().size());
  text += table.Records();
  return text;
}

std::string PackedRowSetText(const TMemoryTable& table) {
  const std::string plain = RowSetText(table);
  if (plain.size() > kMaxRowSetBytes) throw MTError("Row set: the table is too large to pack");
  uLongf size = compressBound(uLong(plain.size()));
  std::string packed(kPackedRowSetHeader);
  AppendLength(packed, plain.size());
  const size_t at = packed.size();
  packed.resize(at + size);
  if (compress2(reinterpret_cast<Bytef*>(packed.data() + at), &size, reinterpret_cast<const Bytef*>(plain.data()),
                uLong(plain.size()), Z_BEST_SPEED) != Z_OK)
    throw MTError("Row set: the table could not be packed");
  packed.resize(at + size);
  return packed;
}

void LoadRowSetText(std::string_view text, TMemoryTable& table) {
  if (text.substr(0, kPackedRowSetHeader.size()) == kPackedRowSetHeader) {
    LoadPackedRowSetText(text, table);
    return;
  }
  const TPlainParts parts = PlainParts(text);
  table.LoadFromStrings(parts.Structure, text.substr(parts.RecordsAt, parts.RecordsSize));
}

void LoadRowSetText(std::string&& text, TMemoryTable& table) {
  if (text.substr(0, kPackedRowSetHeader.size()) == kPackedRowSetHeader) {
    LoadPackedRowSetText(text, table);
    return;
  }
  const TPlainParts parts = PlainParts(text);
  table.LoadStructure(std::string(parts.Structure));
  // The records stay where they are read: the text's own bytes, moved to its front.
  text.erase(0, parts.RecordsAt);
  table.AdoptRecords(std::move(text));
}

void LoadCubeDataFile(const std::string& fileName, TMemoryTable& table) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFOpenError(Format("Cannot open file \"%s\".", {fileName}));
  // A file larger than any row-set text is refused before it is read.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(fileName, ec);
  if (ec || size > uintmax_t(kMaxRowSetBytes) + 64)
    throw MTError(Format("Row set: the cube file %s is larger than a row set may be", {fileName}));
  std::string text(size_t(size), '\0');
  in.read(text.data(), std::streamsize(size));
  // The file changed size while it was read: what was read is not the file.
  if (size_t(in.gcount()) != text.size() || in.peek() != std::char_traits<char>::eof())
    throw MTError(Format("Row set: the cube file %s changed while it was read", {fileName}));
  LoadRowSetText(std::move(text), table);
}

TMemoryTable MemoryTableOfDataSet(TDataSet& rows) {
  std::vector<TMemFieldDef> defs;
  for (int f = 0; f < rows.FieldCount(); ++f) {
    const TField& field = rows.Fields(f);
    defs.push_back({.Name = field.FieldName(), .DataType = SlotTypeOf(field.DataType())});
  }
  // Text slots are as wide as the longest value, so nothing is cut.
  for (rows.First(); !rows.Eof(); rows.Next())
    for (int f = 0; f < rows.FieldCount(); ++f)
      if (defs[size_t(f)].DataType == static_cast<int32_t>(TFieldType::ftString))
        defs[size_t(f)].Size = std::max<int32_t>(defs[size_t(f)].Size, int32_t(rows.Fields(f).AsString().size()));
  for (TMemFieldDef& def : defs)
    if (def.DataType == static_cast<int32_t>(TFieldType::ftString)) def.Size = std::max<int32_t>(def.Size, 1);
  TMemoryTable table;
  table.SetFieldDefs(std::move(defs));
  for (rows.First(); !rows.Eof(); rows.Next()) {
    table.Append();
    for (int f = 0; f < rows.FieldCount(); ++f) table.SetValue(f, rows.Fields(f).Value());
    table.Post();
  }
  return table;
}

}  // namespace vq

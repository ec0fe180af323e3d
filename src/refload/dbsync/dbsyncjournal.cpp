#include "refload/dbsync/dbsyncjournal.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <pugixml.hpp>
#include <system_error>

#include "core/charsets.h"
#include "core/memstream.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/sevenzip.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "rtl/variant.h"

namespace vq {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

[[noreturn]] void BadInteger(std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid integer value", {std::string(text)}));
}

[[noreturn]] void BadFloat(std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid floating point value", {std::string(text)}));
}

// Decimal only, in the C locale; a leading "+" is allowed.
std::int64_t ParseInt64(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) BadInteger(text);
  return value;
}

long double ParseExtended(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) BadFloat(text);
  return value;
}

// Exact decimal to four places (half away from zero beyond them).
Currency ParseCurrency(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (t.find_first_of("eE") != std::string_view::npos) {
    long double v = ParseExtended(t);
    if (std::fabs(v) > 922337203685477.5807L) throw EOverflow("Floating point overflow");
    return Currency{static_cast<std::int64_t>(std::llround(v * 10000.0L))};
  }
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  std::int64_t value = 0;
  int decimals = -1;
  bool digits = false, roundUp = false;
  for (char c : t) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') BadFloat(text);
    digits = true;
    if (decimals >= 4) {
      if (decimals == 4) roundUp = c >= '5';
      ++decimals;
      continue;
    }
    if (value > (INT64_MAX - (c - '0')) / 10) BadFloat(text);
    value = value * 10 + (c - '0');
    if (decimals >= 0) ++decimals;
  }
  if (!digits) BadFloat(text);
  for (int d = std::max(decimals, 0); d < 4; ++d) {
    if (value > INT64_MAX / 10) BadFloat(text);
    value *= 10;
  }
  if (roundUp) {
    if (value == INT64_MAX) BadFloat(text);
    ++value;
  }
  return Currency{negative ? -value : value};
}

bool ParseBoolean(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (SameText(t, "True")) return true;
  if (SameText(t, "False")) return false;
  return ParseInt64(t) != 0;
}

std::uint32_t ReadUInt32Attribute(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return 0;
  std::int64_t v = ParseInt64(a.value());
  if (v < 0 || v > 4294967295LL) throw ERangeError("Range check error");
  return static_cast<std::uint32_t>(v);
}

int TypeCode(std::string_view name) {
  for (std::size_t i = 0; i < kJournalParamTypes.size(); ++i)
    if (SameText(name, kJournalParamTypes[i])) return static_cast<int>(i);
  return -1;
}

TVarRec ConvertParam(int type, std::string_view typeName, std::string_view text, std::vector<IBlobValuePtr>& blobs) {
  switch (type) {
    case 0: {
      std::int64_t v = ParseInt64(text);
      if (v < INT32_MIN || v > INT32_MAX) BadInteger(text);
      return TVarRec(static_cast<int>(v));
    }
    case 1:
      return TVarRec(static_cast<long long>(ParseInt64(text)));
    case 2:
      return TVarRec(ParseBoolean(text));
    case 3:
      return TVarRec(ParseExtended(text));
    case 4:
      return TVarRec(ParseCurrency(text));
    case 5:
      return TVarRec(Variant(std::string(text)));
    case 6: {
      if (text.empty()) throw ERangeError("Range check error");
      std::u16string wide = Utf8ToWide(text);
      if (wide.empty()) throw ERangeError("Range check error");
      if (wide[0] < 0x80) return TVarRec(static_cast<char>(wide[0]));
      return TVarRec(wide[0]);
    }
    case 7:
      return TVarRec(std::string(text));
    case 9:
      return TVarRec(Utf8ToCurDataStr(text));
    case 10: {
      IBlobValuePtr blob = MakeBlobValue(DecodeJournalBase64(text));
      blobs.push_back(blob);
      return BlobParam(blob);
    }
    case 11:
      return TVarRec(DecodeJournalBase64(text));
    default:
      AssertFailed(std::string(typeName) + " not implemented", __FILE__, __LINE__);
  }
}

}  // namespace

std::string DecodeJournalBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) > 32) clean += c;
  if (clean.size() < 4) return {};
  auto value = [&](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    throw EConvertError("Invalid Base64 text");
  };
  std::size_t end = clean.size();
  int padding = 0;
  while (end > 0 && clean[end - 1] == '=' && padding < 2) {
    --end;
    ++padding;
  }
  if ((end + static_cast<std::size_t>(padding)) % 4 != 0 && padding > 0) throw EConvertError("Invalid Base64 text");
  if (end % 4 == 1) throw EConvertError("Invalid Base64 text");
  std::string out;
  out.reserve(end / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(value(clean[i]));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::vector<std::string> SplitJournalBatches(std::string_view sql) {
  std::vector<std::string> batches;
  std::string current;
  auto flush = [&] {
    if (!TrimBlanks(current).empty()) batches.push_back(current);
    current.clear();
  };
  std::size_t pos = 0;
  while (pos <= sql.size()) {
    std::size_t eol = sql.find('\n', pos);
    std::string_view line = sql.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    if (SameText(TrimBlanks(line), "GO")) {
      flush();
    } else {
      current.append(line);
      if (eol != std::string_view::npos) current += '\n';
    }
    if (eol == std::string_view::npos) break;
    pos = eol + 1;
  }
  flush();
  return batches;
}

TSQLQueryInfo::TSQLQueryInfo(std::string sqlText, TArrayOfConst params, const std::vector<std::string>* paramNames,
                             std::uint32_t rowsUpdated, std::uint32_t duration, std::vector<IBlobValuePtr> blobs)
    : Params(std::move(params)),
      Duration(duration),
      SQLText(std::move(sqlText)),
      RowsUpdated(rowsUpdated),
      Blobs(std::move(blobs)) {
  if (paramNames) {
    if (paramNames->size() != Params.size())
      AssertFailed(
          Format("%d<>%d, %s", {static_cast<int>(paramNames->size()), static_cast<int>(Params.size()), SQLText}),
          __FILE__, __LINE__);
    ParamNames = *paramNames;
  } else {
    ParamNames.assign(Params.size(), "?");
  }
}

TDBSyncJournal::TDBSyncJournal(const std::string& inputPath, const std::string& alias, std::string archivePassword)
    : archivePassword_(std::move(archivePassword)) {
  if (!inputPath.empty()) TJournalDirectoryTools::ForceJournalFolder(inputPath, alias);
}

void TDBSyncJournal::Clear() {
  document_.reset();
  readFailed_ = false;
  commands_.clear();
  oldTransactionGUID_.clear();
}

void TDBSyncJournal::AddCommand(std::string sqlText, TArrayOfConst params, const std::vector<std::string>* paramNames,
                                std::uint32_t rowsUpdated, std::uint32_t duration, std::vector<IBlobValuePtr> blobs) {
  commands_.push_back(std::make_unique<TSQLQueryInfo>(std::move(sqlText), std::move(params), paramNames, rowsUpdated,
                                                      duration, std::move(blobs)));
}

// A read document: pugixml parses in place in a buffer it owns and frees
// with the document.
struct TDBSyncJournal::TDocument {
  pugi::xml_document Doc;
  pugi::xml_node Root;
};

TDBSyncJournal::~TDBSyncJournal() = default;

namespace {

// Reads command into query, reusing its storage.
void ReadJournalCommand(const pugi::xml_node& command, TSQLQueryInfo& query) {
  query.Params.clear();
  query.Blobs.clear();
  std::size_t count = 0;
  for (pugi::xml_node param = command.child("Param"); param; param = param.next_sibling("Param")) ++count;
  query.Params.reserve(count);
  query.ParamNames.resize(count);
  std::size_t at = 0;
  for (pugi::xml_node param = command.child("Param"); param; param = param.next_sibling("Param"), ++at) {
    const char* typeName = param.attribute("Type").value();
    pugi::xml_attribute name = param.attribute("Name");
    query.ParamNames[at].assign(name ? name.value() : "?");
    query.Params.push_back(ConvertParam(TypeCode(typeName), typeName, param.text().get(), query.Blobs));
  }
  query.RowsUpdated = ReadUInt32Attribute(command, "RowsUpdated");
  query.Duration = ReadUInt32Attribute(command, "Duration");
  query.SQLText.assign(command.child("Text").text().get());
}

}  // namespace

void TDBSyncJournal::LoadFromStream(TStream& stream, bool compressed) {
  OpenFromStream(stream, compressed);
  ScopeExit close([this] { document_.reset(); });
  for (pugi::xml_node command = document_->Root.first_child(); command; command = command.next_sibling()) {
    if (command.type() != pugi::node_element) continue;
    auto query = std::make_unique<TSQLQueryInfo>(std::string(), TArrayOfConst{}, nullptr, 0, 0);
    ReadJournalCommand(command, *query);
    commands_.push_back(std::move(query));
  }
}

void TDBSyncJournal::OpenFromStream(TStream& stream, bool compressed) {
  Clear();
  if (!compressed) return ParseDocument(stream);
  // The item goes to a stream of its own that spills to a temporary file,
  // so a large journal is never held whole as a string.
  TTempOwnFileCacheStream unpacked("DBSyncJournal");
  T7zReadLimits limits;
  limits.MaxItemSize = maxUnpackSize_;
  Extract7zFirstItem(stream, archivePassword_, unpacked, limits);
  unpacked.SetPosition(0);
  ParseDocument(unpacked);
}

int TDBSyncJournal::OpenedCount() const {
  int count = 0;
  if (document_)
    for (pugi::xml_node command = document_->Root.first_child(); command; command = command.next_sibling())
      count += command.type() == pugi::node_element ? 1 : 0;
  return count;
}

void TDBSyncJournal::ForEachCommand(const std::function<void(const TSQLQueryInfo& command, int index)>& apply) {
  if (!document_) return;
  ScopeExit close([this] { document_.reset(); });
  TSQLQueryInfo query(std::string(), TArrayOfConst{}, nullptr, 0, 0);
  int index = 0;
  for (pugi::xml_node command = document_->Root.first_child(); command; command = command.next_sibling()) {
    if (command.type() != pugi::node_element) continue;
    {
      ScopeFail failed([this] { readFailed_ = true; });
      ReadJournalCommand(command, query);
    }
    apply(query, index++);
  }
}

void TDBSyncJournal::ParseDocument(TStream& stream) {
  std::int64_t size = stream.Size() - stream.Position();
  if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() / 2)
    throw EDBSyncJournalError("The journal is too large");
  std::size_t length = static_cast<std::size_t>(size);
  void* buffer = pugi::get_memory_allocation_function()(length ? length : 1);
  if (buffer == nullptr) throw EOutOfMemory("Out of memory");
  auto document = std::make_unique<TDocument>();
  {
    ScopeFail release([buffer] { pugi::get_memory_deallocation_function()(buffer); });
    stream.ReadBuffer(buffer, static_cast<std::int64_t>(length));
  }
  pugi::xml_parse_result parsed = document->Doc.load_buffer_inplace_own(
      buffer, length, pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata);
  if (!parsed)
    throw EDBSyncJournalError(
        Format("Malformed journal: %s at offset %d", {parsed.description(), static_cast<std::int64_t>(parsed.offset)}));
  document->Root = document->Doc.document_element();
  if (!document->Root) throw EDBSyncJournalError("Malformed journal: no root element");
  oldTransactionGUID_ = document->Root.attribute("OldTransactionGUID").value();
  document_ = std::move(document);
}

}  // namespace vq

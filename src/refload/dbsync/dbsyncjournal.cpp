#include "refload/dbsync/dbsyncjournal.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <pugixml.hpp>
#include <system_error>

#include "core/text/charsets.h"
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
  opened_.reset();
  readFailed_ = false;
  commands_.clear();
  oldTransactionGUID_.clear();
}

void TDBSyncJournal::AddCommand(std::string sqlText, TArrayOfConst params, const std::vector<std::string>* paramNames,
                                std::uint32_t rowsUpdated, std::uint32_t duration, std::vector<IBlobValuePtr> blobs) {
  commands_.push_back(std::make_unique<TSQLQueryInfo>(std::move(sqlText), std::move(params), paramNames, rowsUpdated,
                                                      duration, std::move(blobs)));
}

TDBSyncJournal::~TDBSyncJournal() = default;

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 16;
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

[[noreturn]] void Malformed(std::string_view what, std::int64_t offset) {
  throw EDBSyncJournalError(Format("Malformed journal: %s at offset %d", {std::string(what), offset}));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of a journal as they are read or unpacked, from where the
// document starts.
class TJournalInput {
 public:
  TJournalInput(TStream& stream, bool compressed, std::int64_t start, const std::string& password,
                std::int64_t maxUnpackSize)
      : stream_(stream) {
    if (compressed) {
      T7zReadLimits limits;
      limits.MaxItemSize = maxUnpackSize;
      item_ = std::make_unique<T7zItemReader>(stream, password, limits);
    } else {
      stream.SetPosition(start);
    }
  }
  std::size_t Read(char* buffer, std::size_t n) {
    if (item_) return item_->Read(buffer, n);
    std::int64_t got = stream_.Read(buffer, static_cast<std::int64_t>(n));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

 private:
  TStream& stream_;
  std::unique_ptr<T7zItemReader> item_;
};

// Splits a document into its root's start tag and the root's child elements,
// one at a time, as the bytes arrive: only the element being read is held,
// and each is parsed as a document of its own.
class TJournalScanner {
 public:
  explicit TJournalScanner(TJournalInput& input) : input_(input) {}

  // Skips the prolog and reads the root's start tag, answered as an element
  // of its own ("<r a='1'/>"); its attributes are checked by the parse.
  std::string ReadRoot() {
    if (Ensure(3) && buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    for (;;) {
      while (Ensure(1) && IsBlank(buf_[pos_])) ++pos_;
      if (!Ensure(1)) Malformed("no root element", Offset());
      if (buf_[pos_] != '<') Malformed("text before the root element", Offset());
      if (SkipMarkup(true)) continue;
      if (!Ensure(2) || buf_[pos_ + 1] == '/') Malformed("no root element", Offset());
      const std::size_t at = pos_;
      auto [name, closed] = ReadStartTag();
      rootName_ = std::move(name);
      rootEnded_ = closed;
      std::string tag = buf_.substr(at, pos_ - at);
      if (!closed) tag.insert(tag.size() - 1, "/");
      return tag;
    }
  }

  // The next child element of the root into element, with the offset it
  // starts at; false after the root's end, once the rest of the input was
  // found blank but for comments and processing instructions.
  bool NextElement(std::string& element, std::int64_t& offset) {
    Compact();
    while (!rootEnded_) {
      if (!SkipTo('<')) Malformed("no end of the root element", Offset());
      if (SkipMarkup(false)) continue;
      if (!Ensure(2)) Malformed("no end of the root element", Offset());
      if (buf_[pos_ + 1] == '/') {
        if (ReadEndTag() != rootName_) Malformed("end tag does not match", Offset());
        rootEnded_ = true;
        break;
      }
      const std::size_t at = pos_;
      offset = Offset();
      ReadElement();
      element.assign(buf_, at, pos_ - at);
      return true;
    }
    for (;;) {
      Compact();
      while (Ensure(1) && IsBlank(buf_[pos_])) ++pos_;
      if (!Ensure(1)) return false;
      if (StartsWith("<!--"))
        SkipPast("-->");
      else if (StartsWith("<?"))
        SkipPast("?>");
      else
        Malformed("content after the root element", Offset());
    }
  }

 private:
  std::int64_t Offset() const { return consumed_ + static_cast<std::int64_t>(pos_); }

  bool Fill() {
    if (ended_) return false;
    const std::size_t had = buf_.size();
    buf_.resize(had + kReadChunk);
    const std::size_t got = input_.Read(buf_.data() + had, kReadChunk);
    buf_.resize(had + got);
    ended_ = got == 0;
    return got > 0;
  }
  bool Ensure(std::size_t n) {
    while (buf_.size() - pos_ < n)
      if (!Fill()) return false;
    return true;
  }
  // Drops what was read; called only between elements.
  void Compact() {
    if (pos_ < kReadChunk) return;
    buf_.erase(0, pos_);
    consumed_ += static_cast<std::int64_t>(pos_);
    pos_ = 0;
  }
  // Where what starts at or after pos_ (npos at the end of the input).
  std::size_t Find(std::string_view what) {
    std::size_t from = pos_;
    for (;;) {
      const std::size_t at = buf_.find(what, from);
      if (at != std::string::npos) return at;
      if (buf_.size() >= what.size()) from = std::max(from, buf_.size() - what.size() + 1);
      if (!Fill()) return std::string::npos;
    }
  }
  bool SkipTo(char c) {
    const std::size_t at = Find(std::string_view(&c, 1));
    if (at == std::string::npos) return false;
    pos_ = at;
    return true;
  }
  void SkipPast(std::string_view end) {
    const std::size_t at = Find(end);
    if (at == std::string::npos) Malformed("unterminated markup", Offset());
    pos_ = at + end.size();
  }
  bool StartsWith(std::string_view what) { return Ensure(what.size()) && buf_.compare(pos_, what.size(), what) == 0; }

  // Skips a comment, processing instruction or CDATA section at pos_ (a
  // document type too when outside); false for a tag.
  bool SkipMarkup(bool outside) {
    if (StartsWith("<!--")) {
      SkipPast("-->");
    } else if (StartsWith("<?")) {
      SkipPast("?>");
    } else if (!outside && StartsWith("<![CDATA[")) {
      SkipPast("]]>");
    } else if (outside && StartsWith("<!DOCTYPE")) {
      int brackets = 0;
      for (pos_ += 9;; ++pos_) {
        if (!Ensure(1)) Malformed("unterminated document type", Offset());
        const char c = buf_[pos_];
        brackets += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == '>' && brackets <= 0) break;
      }
      ++pos_;
    } else if (StartsWith("<!")) {
      Malformed("unexpected markup", Offset());
    } else {
      return false;
    }
    return true;
  }

  std::string_view NameAt(std::size_t at) {
    std::size_t end = at;
    while (Ensure(end - pos_ + 1) && !IsBlank(buf_[end]) && buf_[end] != '/' && buf_[end] != '>') ++end;
    if (end == at) Malformed("element without a name", Offset());
    return std::string_view(buf_).substr(at, end - at);
  }

  // The start tag at pos_: its name and whether it closes itself.
  std::pair<std::string, bool> ReadStartTag() {
    std::string name(NameAt(pos_ + 1));
    char quote = 0;
    for (std::size_t at = pos_ + 1 + name.size();; ++at) {
      if (!Ensure(at - pos_ + 1)) Malformed("unterminated start tag", Offset());
      const char c = buf_[at];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '<') {
        Malformed("unterminated start tag", Offset());
      } else if (c == '>') {
        const bool closed = buf_[at - 1] == '/';
        pos_ = at + 1;
        return {std::move(name), closed};
      }
    }
  }

  std::string ReadEndTag() {
    std::string name(NameAt(pos_ + 2));
    std::size_t at = pos_ + 2 + name.size();
    while (Ensure(at - pos_ + 1) && IsBlank(buf_[at])) ++at;
    if (!Ensure(at - pos_ + 1) || buf_[at] != '>') Malformed("unterminated end tag", Offset());
    pos_ = at + 1;
    return name;
  }

  // Reads past the element whose start tag is at pos_, checking that its
  // tags nest.
  void ReadElement() {
    std::vector<std::string> open;
    do {
      if (!open.empty()) {
        if (!SkipTo('<')) Malformed("unterminated element", Offset());
        if (SkipMarkup(false)) continue;
        if (!Ensure(2)) Malformed("unterminated element", Offset());
        if (buf_[pos_ + 1] == '/') {
          if (ReadEndTag() != open.back()) Malformed("end tag does not match", Offset());
          open.pop_back();
          continue;
        }
      }
      auto [name, closed] = ReadStartTag();
      if (!closed) open.push_back(std::move(name));
    } while (!open.empty());
  }

  TJournalInput& input_;
  std::string buf_;
  std::size_t pos_ = 0;
  std::int64_t consumed_ = 0;
  std::string rootName_;
  bool rootEnded_ = false, ended_ = false;
};

// Parses element (read at offset) in place.
pugi::xml_node ParseElement(pugi::xml_document& doc, std::string& element, std::int64_t offset) {
  pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(element.data(), element.size(), kParseFlags, pugi::encoding_utf8);
  if (!parsed) Malformed(parsed.description(), offset + static_cast<std::int64_t>(parsed.offset));
  return doc.document_element();
}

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
  ReadCommands(
      [this](TSQLQueryInfo& query, int) { commands_.push_back(std::make_unique<TSQLQueryInfo>(std::move(query))); });
}

void TDBSyncJournal::OpenFromStream(TStream& stream, bool compressed) {
  Clear();
  const std::int64_t start = compressed ? 0 : stream.Position();
  // A first pass checks the whole document (and an archive's CRC) and counts
  // its commands; ForEachCommand reads them in a second.
  TJournalInput input(stream, compressed, start, archivePassword_, maxUnpackSize_);
  TJournalScanner scanner(input);
  std::string element = scanner.ReadRoot();
  pugi::xml_document doc;
  std::string guid = ParseElement(doc, element, 0).attribute("OldTransactionGUID").value();
  int count = 0;
  std::int64_t offset = 0;
  while (scanner.NextElement(element, offset)) {
    ParseElement(doc, element, offset);
    ++count;
  }
  oldTransactionGUID_ = std::move(guid);
  opened_ = TOpened{&stream, compressed, start, count};
}

int TDBSyncJournal::OpenedCount() const { return opened_ ? opened_->Count : 0; }

void TDBSyncJournal::ForEachCommand(const std::function<void(const TSQLQueryInfo& command, int index)>& apply) {
  ReadCommands([&apply](TSQLQueryInfo& query, int index) { apply(query, index); });
}

void TDBSyncJournal::ReadCommands(const std::function<void(TSQLQueryInfo& command, int index)>& take) {
  if (!opened_) return;
  const TOpened opened = *opened_;
  opened_.reset();
  std::optional<TJournalInput> input;
  std::optional<TJournalScanner> scanner;
  {
    ScopeFail failed([this] { readFailed_ = true; });
    input.emplace(*opened.Stream, opened.Compressed, opened.Start, archivePassword_, maxUnpackSize_);
    scanner.emplace(*input);
    scanner->ReadRoot();
  }
  TSQLQueryInfo query(std::string(), TArrayOfConst{}, nullptr, 0, 0);
  std::string element;
  std::int64_t offset = 0;
  for (int index = 0;; ++index) {
    {
      ScopeFail failed([this] { readFailed_ = true; });
      if (!scanner->NextElement(element, offset)) break;
      pugi::xml_document doc;
      ReadJournalCommand(ParseElement(doc, element, offset), query);
    }
    take(query, index);
  }
}

}  // namespace vq

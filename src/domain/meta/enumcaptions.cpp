#include "domain/meta/enumcaptions.h"

#include <map>
#include <memory>

#include "core/security/md5.h"
#include "core/text/datalangs.h"
#include "core/text/readablename.h"
#include "core/values/longset.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {
namespace {

struct TEnumValueNames {
  const TTypeInfo* Type = nullptr;
  std::vector<std::string> Captions;
  std::vector<TGUID> GUIDs;
};

struct TRegistry {
  std::vector<std::unique_ptr<TEnumValueNames>> inOrder;
  std::map<const TTypeInfo*, TEnumValueNames*> byType;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

const TEnumValueNames* Find(const TTypeInfo* type) {
  auto it = Registry().byType.find(type);
  return it == Registry().byType.end() ? nullptr : it->second;
}

// Equal without regard to case, beyond ASCII as well (Cyrillic captions).
bool SameCaption(const std::string& a, const std::string& b) {
  if (SameText(a, b)) return true;
  std::u16string wa = Utf8ToWide(a), wb = Utf8ToWide(b);
  if (wa.size() != wb.size()) return false;
  auto fold = [](char16_t c) -> char16_t {
    if (c >= u'A' && c <= u'Z') return char16_t(c + 0x20);
    if (c >= 0x0410 && c <= 0x042F) return char16_t(c + 0x20);  // Cyrillic capitals
    if (c >= 0x0400 && c <= 0x040F) return char16_t(c + 0x50);
    return c;
  };
  for (std::size_t i = 0; i < wa.size(); ++i)
    if (fold(wa[i]) != fold(wb[i])) return false;
  return true;
}

std::string WithoutHiddenMarker(const std::string& caption) {
  std::size_t at = caption.find("####");
  return at == std::string::npos ? caption : caption.substr(0, at) + caption.substr(at + 4);
}

}  // namespace

TGUID DerivedEnumGUID(const std::string& typeName, int64_t value) {
  TMD5Digest digest;
  MD5OfString(UpperCase(typeName) + "." + std::to_string(value), digest);
  TGUID g;
  const uint8_t* b = digest.Bytes;
  g.D1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  g.D2 = uint16_t(b[4] << 8 | b[5]);
  g.D3 = uint16_t((b[6] << 8 | b[7]) & 0x0FFF) | 0x3000;  // a name-based GUID
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80);
  return g;
}

void RegisterEnumCaptions(const TTypeInfo* type, std::vector<std::string> captions,
                          const std::vector<std::string>& guids) {
  // Types given without captions or GUIDs show their value names and get
  // GUIDs derived from the type name, so every value still has both.
  if (captions.empty()) captions = type->Names();
  if (!guids.empty() && guids.size() != captions.size())
    throw EAssertionFailed("Bad registration for type " + type->Name, __FILE__, __LINE__);
  auto entry = std::make_unique<TEnumValueNames>();
  entry->Type = type;
  for (std::size_t i = 0; i < captions.size(); ++i)
    entry->GUIDs.push_back(guids.empty() ? DerivedEnumGUID(type->Name, int64_t(i)) : TGUID::Parse(guids[i]));
  entry->Captions = std::move(captions);
  int64_t values = type->MaxValue + 1;
  if (values != int64_t(entry->Captions.size()))
    throw EAssertionFailed("Values count " + std::to_string(values) + " and names count " +
                               std::to_string(entry->Captions.size()) + " for enumerated " + type->Name,
                           __FILE__, __LINE__);
  // A second registration of a type replaces the first in its place, so the
  // start-up routine may run again.
  if (auto it = Registry().byType.find(type); it != Registry().byType.end()) {
    *it->second = std::move(*entry);
    return;
  }
  Registry().byType[type] = entry.get();
  Registry().inOrder.push_back(std::move(entry));
}

void RegisterSetCaptions(const TTypeInfo* setType, const std::string& captions, const std::vector<std::string>& guids) {
  std::vector<std::string> lines;
  if (!captions.empty()) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = captions.find('\n', start);
      std::string line = captions.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  }
  RegisterEnumCaptions(setType->CompType, std::move(lines), guids);
}

TGUID GetEnumValueGUID(const TTypeInfo* type, int64_t value) {
  const TEnumValueNames* e = Find(type);
  if (!e || value < 0 || value >= int64_t(e->GUIDs.size())) return {};
  return e->GUIDs[std::size_t(value)];
}

bool GetRegisteredCaption(const TTypeInfo* type, int64_t value, std::string& text) {
  const TEnumValueNames* e = Find(type);
  if (e && value >= 0 && value < int64_t(e->Captions.size())) {
    text = e->Captions[std::size_t(value)];
    return true;
  }
  text = GetEnumNameChecked(type, value, true);
  return false;
}

bool IsEnumValueHidden(const TTypeInfo* type, int64_t value) {
  const TEnumValueNames* e = Find(type);
  if (!e || value < 0 || value >= int64_t(e->Captions.size())) return false;
  const std::string& c = e->Captions[std::size_t(value)];
  return c == kReservedCaption || c.starts_with("####");
}

std::string GetEnumCaption(const TTypeInfo* type, int64_t value) {
  return GetEnumCaption(type, value, IsAltLanguageActive());
}

std::string GetEnumCaption(const TTypeInfo* type, int64_t value, bool alternative) {
  std::string raw;
  // A value without caption (a type registered without captions keeps its
  // value names) is shown in words, never by its identifier.
  if (!GetRegisteredCaption(type, value, raw) || raw == GetEnumName(type, value)) return ReadableName(raw);
  if (raw == kReservedCaption) return raw;
  std::string result;
  TranslateDataText(WithoutHiddenMarker(raw), alternative, result);
  return result;
}

int64_t EnumValueByCaption(const TTypeInfo* type, const std::string& text) {
  if (const TEnumValueNames* e = Find(type)) {
    for (std::size_t i = 0; i < e->Captions.size(); ++i) {
      const std::string& c = e->Captions[i];
      if (text == kReservedCaption) {
        if (c != kReservedCaption) return int64_t(i);
        continue;
      }
      std::string bare = c.find("####") != std::string::npos ? c.substr(4) : c;
      std::string main, alt;
      TranslateDataText(bare, false, main);
      TranslateDataText(bare, true, alt);
      if (SameCaption(main, text) || SameCaption(alt, text)) return int64_t(i);
    }
  }
  const int64_t byName = GetEnumValue(type, text);
  if (byName >= 0 || type == nullptr || type->Kind != tkEnumeration) return byName;
  // The words an uncaptioned value is shown in read back to it.
  for (int64_t v = type->MinValue; v <= type->MaxValue; ++v)
    if (SameCaption(ReadableName(GetEnumName(type, v)), text)) return v;
  return -1;
}

std::string GetSetCaptions(const TTypeInfo* setType, uint32_t bits) {
  std::string text = "[";
  bool first = true;
  for (int i = 0; i < 32; ++i) {
    if (!(bits & (uint32_t(1) << i))) continue;
    if (!first) text += ",";
    text += GetEnumCaption(setType->CompType, i);
    first = false;
  }
  return text + "]";
}

const TTypeInfo* FindEnumTypeInfo(const std::string& name) {
  for (const auto& e : Registry().inOrder)
    if (SameText(e->Type->Name, name)) return e->Type;
  return TypeInfoOf<uint8_t>();
}

void ClearEnumCaptions() {
  Registry().byType.clear();
  Registry().inOrder.clear();
}

}  // namespace vq

#include "core/values/rttiutls.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "rtl/classes.h"
#include "rtl/stringlist.h"
#include "rtl/variant.h"

namespace vq {
namespace {

constexpr const char* kRttiSource = "common.lib/rttiutls";

uint32_t HexPiece(std::string_view text, size_t at, size_t digits) {
  uint32_t v = 0;
  for (size_t i = at; i < at + digits; ++i) {
    const char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) throw EConvertError("'$" + std::string(text.substr(at, digits)) + "' is not a valid integer value");
    v = v * 16 + uint32_t(d);
  }
  return v;
}

}  // namespace

const TTypeInfo* GetBaseTypeData(const TTypeInfo* type) { return type->BaseType ? type->BaseType : type; }

void RaiseReadError(const std::string& text) { throw EReadError(text); }

int GetPublishedPropList(TClass cls, TStrings& list) {
  list.Clear();
  if (cls == nullptr || !cls->InheritsFrom(TPersistent::StaticClass())) return 0;
  for (const TPropInfo* prop : cls->Properties())
    list.AddObject(UpperCase(prop->Name), reinterpret_cast<TObject*>(const_cast<TPropInfo*>(prop)));
  return list.Count();
}

void assignPublishedProps(TObject* source, TObject* target, const TStrings* names) {
  TClass common = (source && target) ? CommonPropClass(source, target) : nullptr;
  if (common == nullptr) AssertFailed("rttiutls.assignPublishedProps: no common ancestor", kRttiSource, __LINE__);
  for (const TPropInfo* prop : common->Properties()) {
    if (names != nullptr && names->IndexOf(prop->Name) < 0) continue;
    assignPublishedProperty(source, target, prop);
  }
}

void assignPublishedProperty(TObject* source, TObject* target, const TPropInfo* prop) {
  if (!prop->HasGetter() || !prop->HasSetter()) return;
  // Handlers are not copied: they are bound to the source object.
  if (prop->Kind != tkMethod && CopyPlainProp(source, target, prop)) return;
  switch (prop->Kind) {
    case tkClass: {
      auto* from = ObjectAs<TPersistent>(GetObjectProp(source, prop));
      auto* to = ObjectAs<TPersistent>(GetObjectProp(target, prop));
      if (from == nullptr || to == nullptr) return;
      try {
        assignPublishedProps(from, to);
      } catch (const EConvertError&) {
        // A nested value that does not convert leaves that object as it is.
      }
      return;
    }
    case tkMethod:
    case tkArray:
    case tkRecord:
    case tkInterface:
    case tkDynArray:
      return;
    default:
      AssertFailed("rttiutls.assignPublishedProperty: unsupported prop kind", kRttiSource, __LINE__);
  }
}

std::string GUIDToStr(const TGUID& g) {
  char text[39];
  std::snprintf(text, sizeof text, "{%.8X-%.4X-%.4X-%.2X%.2X-%.2X%.2X%.2X%.2X%.2X%.2X}", unsigned(g.D1), unsigned(g.D2),
                unsigned(g.D3), unsigned(g.D4[0]), unsigned(g.D4[1]), unsigned(g.D4[2]), unsigned(g.D4[3]),
                unsigned(g.D4[4]), unsigned(g.D4[5]), unsigned(g.D4[6]), unsigned(g.D4[7]));
  return text;
}

TGUID StrToGUIDChecked(std::string_view text) {
  if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
      text[37] != '}')
    throw Exception("Unable to make guid from string (" + std::string(text) + ")");
  TGUID g;
  g.D1 = HexPiece(text, 1, 8);
  g.D2 = uint16_t(HexPiece(text, 10, 4));
  g.D3 = uint16_t(HexPiece(text, 15, 4));
  const size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) g.D4[i] = uint8_t(HexPiece(text, bytes[i], 2));
  return g;
}

namespace {
// One seeded engine: a random device read per GUID is slow where items are made in bulk.
std::mutex guidMutex;
std::mt19937_64& GUIDEngine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}
}  // namespace

void SeedNewGUIDs(uint64_t seed) {
  std::lock_guard lock(guidMutex);
  GUIDEngine().seed(seed);
}

std::string NewGUIDString() {
  std::mt19937_64& engine = GUIDEngine();
  TGUID g;
  {
    std::lock_guard lock(guidMutex);
    const uint64_t a = engine();
    const uint64_t b = engine();
    g.D1 = static_cast<uint32_t>(a >> 32);
    g.D2 = static_cast<uint16_t>(a >> 16);
    g.D3 = static_cast<uint16_t>((a & 0x0FFF) | 0x4000);  // version 4
    for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<uint8_t>(b >> (8 * i));
  }
  g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return GUIDToStr(g);
}

}  // namespace vq

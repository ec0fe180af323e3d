#include "rtl/intf.h"

#include <cstdio>

#include "rtl/object.h"

namespace vq {

void TGUID::BadGUID(std::string_view text) {
  throw EInvalidGUID("'" + std::string(text) + "' is not a valid GUID value");
}

std::string GUIDToString(const TGUID& g) {
  char buf[39];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2, g.D3, g.D4[0],
                g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return buf;
}

bool Supports(TObject* instance, const TGUID& iid) {
  // Looks at the class record only: no reference is counted, so an object
  // whose count is 0 is not freed by asking.
  return instance && instance->ClassType()->FindInterface(iid) != nullptr;
}

bool ObjectSupports(TObject* instance, const TGUID& iid, void** out) {
  *out = nullptr;
  if (!instance) return false;
  return instance->GetInterface(iid, out);
}

bool InterfaceSupports(IInterface* instance, const TGUID& iid, void** out) {
  *out = nullptr;
  if (!instance) return false;
  return instance->QueryInterface(iid, out) == S_OK && *out != nullptr;
}

}  // namespace vq

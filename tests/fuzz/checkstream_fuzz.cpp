// Fuzz target of the check model's stored form: a stored check (visit and
// order-session strings) changed as the input says, and the input itself as
// an order-session string, read into a fresh model. The input's first byte
// picks the string to change; then each three bytes are a 16-bit position
// and a byte XOR-ed in there, a zero byte cutting the string at that point.
// A vq::Exception is a correct refusal, after which the check must be empty;
// a crash, a hang, an escaped foreign exception, a half-loaded refused check
// or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/checkitem.h"
#include "storedcheck.h"

using namespace vq;
using namespace vq::test;

namespace {

std::string Changed(std::string text, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 3 <= size && !text.empty(); i += 3) {
    const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % text.size();
    if (data[i + 2] == 0)
      text.resize(at);
    else
      text[at] = static_cast<char>(text[at] ^ data[i + 2]);
  }
  return text;
}

void LoadSessions(const std::string& text) {
  TOrderSessions sessions;
  try {
    sessions.LoadFromString(text);
    sessions.GetLineCount();
  } catch (const Exception&) {
    if (sessions.Count() != 0) std::abort();  // refused, yet half loaded
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const StoredCheck stored = [] {
    RegisterCheckItemClasses();
    return MakeStoredCheck();
  }();
  if (size == 0) return 0;
  if (data[0] & 1) {
    TVisit visit;
    try {
      visit.LoadFromString(Changed(stored.visit, data + 1, size - 1));
      visit.GetPaid();
    } catch (const Exception&) {
    }
  } else {
    LoadSessions(Changed(stored.sessions, data + 1, size - 1));
  }
  LoadSessions(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}

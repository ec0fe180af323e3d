// libFuzzer target: random bytes as a polled answer's event records and as one
// event block, through the record splitter and the payload reader. A refusal
// (a vq::Exception) is correct; a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "refload/pollevents.h"
#include "refs/sync/eventstream.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    vq::ApplyEvents(std::string_view(reinterpret_cast<const char*>(data), size), "S");
  } catch (const vq::Exception&) {
  }
  try {
    const vq::TRefEventPayload payload = vq::ParseEventPayload(vq::TNetBytes(data, data + size));
    if (payload.Record.size() > size) return -1;
  } catch (const vq::Exception&) {
  }
  return 0;
}

// libFuzzer target: random bytes into the component-stream conversions (binary
// to text, text to binary, form detection), and the text made from a binary
// stream back into binary. EComponentStreamError and the runtime's other
// exceptions are correct refusals (names in a damaged stream need not be
// identifiers, so their text may not read back); a crash, a hang or a
// sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/data/componentstream.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto attempt = [](auto&& f) {
    try {
      f();
    } catch (const vq::Exception&) {
    }
  };
  attempt([&] {
    vq::TStringStream s(bytes);
    vq::DetectComponentStreamFormat(s);
  });
  attempt([&] { vq::ComponentTextToBinary(vq::ComponentBinaryToText(bytes)); });
  attempt([&] { vq::ComponentBinaryToText(vq::ComponentTextToBinary(bytes)); });
  return 0;
}

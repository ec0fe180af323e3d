// libFuzzer target: random bytes as the print tool reads its two inputs, a
// stored layout and a stored data source, each in its text or binary form.
// A refusal (the runtime's exceptions, a layout error reported through its
// hook) is correct; a crash, a hang or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    vq::RegisterLayoutClasses();
    return true;
  }();
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    vq::TPDReport report;
    vq::TStringStream s(bytes);
    report.LoadFromStream(s);
  } catch (const vq::Exception&) {
  }
  try {
    vq::TPDDataSource source;
    vq::TStringStream s(bytes);
    source.LoadFromStream(s);
  } catch (const vq::Exception&) {
  }
  return 0;
}

// Fuzz target of the XML query interface: the input is a request as a
// client sends it, answered by the station's executor with the reading
// commands registered (no collections are loaded, so they refuse as they do
// for an unknown name). Every input must get an answer document that parses;
// a crash, a hang, a large allocation, an escaped exception or an answer
// that is not XML is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "http/xmlexec.h"
#include "http/xmlrefcmds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vq;
  static const std::unique_ptr<TXMLExecutor> executor = [] {
    RegisterXMLReadingCommands();
    return CreateXMLExecutor();
  }();
  const std::string answer =
      executor->ProcessRequest(nullptr, std::string_view(reinterpret_cast<const char*>(data), size), 0);
  pugi::xml_document document;
  if (!document.load_string(answer.c_str()) || !document.child("VQ7QueryResult")) std::abort();
  return 0;
}

// A viewer the manager starts in tests: it records its arguments, one a
// line, into the file VQ_RECORD_FILE names, followed by the content of the
// file an argument "cubeInfo=<file>" names as it found it. The record
// appears whole (written aside, then renamed), so a test may wait for it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  const char* record = std::getenv("VQ_RECORD_FILE");
  if (record == nullptr || *record == '\0') return 2;
  std::ostringstream text;
  std::string cubeInfo;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    text << arg << '\n';
    if (arg.rfind("cubeInfo=", 0) == 0) cubeInfo = arg.substr(9);
  }
  if (!cubeInfo.empty()) {
    std::ifstream in(cubeInfo, std::ios::binary);
    text << "--- " << cubeInfo << '\n' << std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string aside = std::string(record) + ".part";
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    out << text.str();
    if (!out) return 1;
  }
  return std::rename(aside.c_str(), record) == 0 ? 0 : 1;
}

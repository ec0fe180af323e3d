// vq7-lzw pack IN OUT | unpack [--max-size BYTES] IN OUT: packs or unpacks a
// file in the LZW format. Unpacking stops with an error past BYTES (64 MiB,
// the largest blob a station stores, unless given): a few hundred kilobytes
// can unpack to gigabytes.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/data/lzw.h"
#include "kernel/programcontext.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace {

constexpr int64_t kDefaultMaxSize = int64_t{64} << 20;

bool ReadFile(const char* path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr, "usage: vq7-lzw pack IN OUT\n       vq7-lzw unpack [--max-size BYTES] IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc < 2) return Usage();
  const std::string_view mode = argv[1];
  if (mode != "pack" && mode != "unpack") return Usage();
  const bool pack = mode == "pack";
  int64_t maxSize = kDefaultMaxSize;
  int next = 2;
  if (!pack && argc > next && std::string_view(argv[next]) == "--max-size") {
    if (argc <= next + 1) return Usage();
    const std::string_view text = argv[next + 1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), maxSize);
    if (error != std::errc() || end != text.data() + text.size() || maxSize < 0) {
      std::fprintf(stderr, "vq7-lzw: --max-size takes a number of bytes, not %s\n", argv[next + 1]);
      return 2;
    }
    next += 2;
  }
  if (argc != next + 2) return Usage();
  const char* source = argv[next];
  const char* target = argv[next + 1];
  std::string input;
  if (!ReadFile(source, input)) {
    std::fprintf(stderr, "vq7-lzw: cannot read %s: %s\n", source, std::strerror(errno));
    return 1;
  }
  std::string output;
  const int result = pack ? vq::LZWCompressBytes(input, output) : vq::LZWDecompressBytes(input, output, maxSize);
  if (result == vq::kLZWCorrupt) {
    std::fprintf(stderr, "vq7-lzw: %s is not valid LZW data (cut short or an impossible code)\n", source);
    return 1;
  }
  if (result == vq::kLZWTooLarge) {
    std::fprintf(stderr, "vq7-lzw: %s unpacks to more than %lld bytes (--max-size)\n", source,
                 static_cast<long long>(maxSize));
    return 1;
  }
  if (result != vq::kLZWOk) {
    std::fprintf(stderr, "vq7-lzw: %s failed (result %d)\n", argv[1], result);
    return 1;
  }
  try {
    vq::WriteFileDurably(target, output);
  } catch (const vq::Exception& e) {
    std::fprintf(stderr, "vq7-lzw: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}

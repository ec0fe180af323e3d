// vq7-lzw pack IN OUT | unpack IN OUT: packs or unpacks a file in the LZW format.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/data/lzw.h"
#include "kernel/programcontext.h"

namespace {

bool ReadFile(const char* path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const char* path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
    std::fprintf(stderr, "usage: vq7-lzw pack IN OUT\n       vq7-lzw unpack IN OUT\n");
    return 2;
  }
  const bool pack = std::strcmp(argv[1], "pack") == 0;
  std::string input;
  if (!ReadFile(argv[2], input)) {
    std::fprintf(stderr, "vq7-lzw: cannot read %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  std::string output;
  const int result = pack ? vq::LZWCompressBytes(input, output) : vq::LZWDecompressBytes(input, output);
  if (result == vq::kLZWCorrupt) {
    std::fprintf(stderr, "vq7-lzw: %s is not valid LZW data (cut short or an impossible code)\n", argv[2]);
    return 1;
  }
  if (result != vq::kLZWOk) {
    std::fprintf(stderr, "vq7-lzw: %s failed (result %d)\n", argv[1], result);
    return 1;
  }
  if (!WriteFile(argv[3], output)) {
    std::fprintf(stderr, "vq7-lzw: cannot write %s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }
  return 0;
}

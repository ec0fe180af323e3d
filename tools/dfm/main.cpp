// vq7-dfm FILE: prints the text form of a binary component stream (a resource
// header in front is skipped). vq7-dfm --binary TEXTFILE OUTFILE: converts the
// text form back into the binary form.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "core/data/componentstream.h"
#include "kernel/programcontext.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

bool ReadFile(const char* path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr, "usage: vq7-dfm FILE\n       vq7-dfm --binary TEXTFILE OUTFILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  const bool toBinary = argc == 4 && std::strcmp(argv[1], "--binary") == 0;
  if (!toBinary && argc != 2) return Usage();
  if (!toBinary && argv[1][0] == '-') return Usage();
  const char* input = toBinary ? argv[2] : argv[1];
  std::string data;
  if (!ReadFile(input, data)) {
    std::fprintf(stderr, "vq7-dfm: cannot read %s: %s\n", input, std::strerror(errno));
    return 1;
  }
  try {
    vq::TStringStream in(std::move(data));
    if (toBinary) {
      if (vq::DetectComponentStreamFormat(in) != vq::kComponentStreamText)
        throw vq::Exception("not a component stream in text form (it must start with object or inherited)");
      vq::TStringStream out;
      vq::ComponentTextToBinary(in, out);
      std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
      file.write(out.DataString().data(), static_cast<std::streamsize>(out.DataString().size()));
      file.close();
      if (!file) {
        std::fprintf(stderr, "vq7-dfm: cannot write %s: %s\n", argv[3], std::strerror(errno));
        return 1;
      }
      return 0;
    }
    if (vq::DetectComponentStreamFormat(in) != vq::kComponentStreamBinary)
      throw vq::Exception("not a binary component stream (no TPF0 signature)");
    vq::TStringStream out;
    vq::ComponentBinaryToText(in, out);
    std::cout << out.DataString();
    std::cout.flush();
  } catch (const vq::Exception& e) {
    std::fprintf(stderr, "vq7-dfm: %s: %s\n", input, e.what());
    return 1;
  }
  return 0;
}

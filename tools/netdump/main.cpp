// vq7-netdump FILE: prints the net object streams in FILE as indented text.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "kernel/programcontext.h"
#include "refs/items/startup.h"
#include "refs/streams/netdump.h"
#include "rtl/sysutils.h"

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  vq::InitReferenceModel();
  if (argc != 2) {
    std::fprintf(stderr, "usage: vq7-netdump FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vq7-netdump: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    std::cout << vq::NetStreamToText(bytes.data(), bytes.size());
  } catch (const vq::Exception& e) {
    std::cout.flush();
    std::fprintf(stderr, "vq7-netdump: %s\n", e.what());
    return 1;
  }
  return 0;
}

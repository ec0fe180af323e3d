// vq7-cubebuild $<hex>: the cube builder a station starts with
// "clientBuildsTree"; attaches to the block its host names and builds the
// trees it asks for until the host stops it or ends.
// vq7-cubebuild --tree <cube file> <structure file> [<values file> [<filter items file>]]:
// writes the tree of one request to standard output.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubetreebuild.h"

namespace {

// Reported in the block; hosts accept builders above 7.4.16.0.
constexpr int32_t kBuilderVersion = 7041601;

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("Cannot open file \"") + name + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--tree" && argc >= 4) {
      vq::TCubeBuildRequest request;
      request.DataFile = argv[2];
      request.CubeStruct = ReadFile(argv[3]);
      if (argc > 4) request.FilteredValues = ReadFile(argv[4]);
      if (argc > 5) request.FilterItems = ReadFile(argv[5]);
      const std::string tree = vq::BuildCubeTreeText(request);
      std::fwrite(tree.data(), 1, tree.size(), stdout);
      return 0;
    }
    const int block = vq::ParseCubeBuilderArgument(first);
    if (block < 0) {
      std::cerr << "usage: vq7-cubebuild $<block descriptor in hex> | --tree <cube file> <structure file> "
                   "[<values file> [<filter items file>]]\n";
      return 2;
    }
    vq::TCubeBuilderAttach builder(block, kBuilderVersion);
    builder.Serve([](const vq::TCubeBuildRequest& request) { return vq::BuildCubeTreeText(request); });
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "vq7-cubebuild: " << e.what() << "\n";
    return 1;
  }
}

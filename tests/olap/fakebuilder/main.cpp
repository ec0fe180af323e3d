// vq7-fakecubebuild $<hex>: a cube builder whose answer the cube name picks:
// "echo" the request's parts and its process id, "tmp" its TMP, "fail" the
// error flag, "die" an end in mid-request, "hang" no answer at all.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "olap/cube/cubebuilder.h"
#include "rtl/sysutils.h"

int main(int argc, char** argv) {
  const int block = vq::ParseCubeBuilderArgument(argc > 1 ? argv[1] : "");
  if (block < 0) return 2;
  const char* version = std::getenv("VQ7_FAKE_BUILDER_VERSION");
  try {
    vq::TCubeBuilderAttach builder(block, version != nullptr ? std::atoi(version) : 7041601);
    builder.Serve([](const vq::TCubeBuildRequest& r) -> std::string {
      if (r.CubeName == "fail") throw vq::Exception("The fake builder fails");
      if (r.CubeName == "die") _exit(3);
      if (r.CubeName == "hang")
        for (;;) pause();
      if (r.CubeName == "tmp") return std::getenv("TMP") != nullptr ? std::getenv("TMP") : "";
      return r.CubeName + "|" + r.FilterItems + "|" + r.FilteredValues + "|" + r.DataFile + "|" + r.CubeStruct + "|" +
             std::to_string(getpid());
    });
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}

// The cube-file cache folder: files left for deletion at the next start are
// deleted when the next cache of the folder is made, and only inside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "olap/cubefile.h"
#include "rtl/scopeguard.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

TEST(CubeFileCache, FilesListedForDeletionGoAtTheNextStart) {
  TTempFolder temp("vqcubefile");
  const std::string folder = temp.File("cubes");
  fs::create_directories(folder);
  auto touch = [](const std::string& name) { std::ofstream(name) << "cube"; };
  const std::string inside = folder + "/00000001.cub", kept = folder + "/00000002.cub";
  const std::string outside = temp.File("elsewhere.cub");
  touch(inside);
  touch(kept);
  touch(outside);

  SetCubeBufferPath(folder + "/");
  ScopeExit restore([] { SetCubeBufferPath("Cubes/"); });
  CubeFileCache();
  DeleteCubeFileAtRestart(inside);
  DeleteCubeFileAtRestart(inside);
  DeleteCubeFileAtRestart(outside);
  {
    std::ifstream list(folder + "/delete-at-start.lst");
    std::string text((std::istreambuf_iterator<char>(list)), {});
    EXPECT_EQ(text, inside + "\n" + outside + "\n") << "each file listed once";
  }
  EXPECT_TRUE(fs::exists(inside)) << "nothing goes before the next start";

  SetCubeBufferPath(folder + "/");  // as a new run of the program
  CubeFileCache();
  EXPECT_FALSE(fs::exists(inside));
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(outside)) << "a listed name outside the cube folder is left alone";
  EXPECT_FALSE(fs::exists(folder + "/delete-at-start.lst"));
}

}  // namespace
}  // namespace vq::test

// The manager's launcher: a program starts detached with its arguments as
// they are (no shell reads them); a program that is not there does not start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/spinuntil.h"
#include "support/tempfolder.h"
#include "ui/qtlauncher.h"

namespace vq::test {
namespace {

TEST(QtProgramLauncher, StartsAProgramWithItsArgumentsAsTheyAreAndNotAMissingOne) {
  TTempFolder folder("vq7launcher");
  const std::string out = folder.Path() + "/out";
  TQtProgramLauncher launcher;
  // The script writes its first argument, whole, and then renames the file into place.
  const std::string argument = "a b;c $HOME 'q'";
  ASSERT_TRUE(launcher.StartDetached(
      "/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"", "sh", argument, out}));
  ASSERT_TRUE(SpinUntil([&] { return std::filesystem::exists(out); }, std::chrono::seconds(20)))
      << "the started program wrote nothing";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), argument);

  EXPECT_FALSE(launcher.StartDetached(folder.Path() + "/no-such-viewer", {"cubeInfo=x"}));
}

}  // namespace
}  // namespace vq::test

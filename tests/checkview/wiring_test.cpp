// What programs get from the library: the screen tool reads, resaves and
// draws stored formats, and the inspector's field rows follow the view items.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "check/dishes.h"
#include "checkview/checkview.h"
#include "inspector/links/fieldformatobject.h"
#include "kernel/programcontext.h"

extern const char CHECKVIEW_FORMATS_DIR[];
extern const char VQ7_SCREEN_PATH[];

namespace vq::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CheckViewWiring, TheScreenToolResavesAndDrawsAStoredFormat) {
  const fs::path dir = fs::temp_directory_path() / ("vq7checkview_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path form = fs::path(CHECKVIEW_FORMATS_DIR) / "receipt.txt";
  const std::string command = std::string(VQ7_SCREEN_PATH) + " --resave " + (dir / "out.txt").string() + " --png " +
                              (dir / "out.png").string() + " " + form.string() + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
  const int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_EQ(ReadAll(dir / "out.txt"), ReadAll(form));
  EXPECT_GT(fs::file_size(dir / "out.png"), 0u);
  fs::remove_all(dir);
}

TEST(CheckViewWiring, FieldRowsOfferWhatTheViewItemsAdmit) {
  ProgramSettings().SetValue(kPicturesFolderSetting, "/srv/pictures");
  InstallCheckView();
  EXPECT_EQ(PicturesFolder(), "/srv/pictures");
  ProgramSettings().SetValue(kPicturesFolderSetting, "");
  SetPicturesFolder("");
  TClass dish = TDish::StaticClass();
  EXPECT_TRUE(FormatPropertyFilterHook(dish, dish->FindProperty("Name")));
  EXPECT_FALSE(FormatPropertyFilterHook(dish, dish->FindProperty("Modifiers")));
  EXPECT_FALSE(FormatPropertyFilterHook(dish, dish->FindProperty("Sifr")));
  EXPECT_TRUE(FormatPropertyFilterHook(TCheckView::StaticClass(), TCheckView::StaticClass()->FindProperty("Caption")));

  FormatPropertyFilterHook.Reset();
}

}  // namespace
}  // namespace vq::test

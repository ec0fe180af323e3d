// Large image lists: entries only below the image folder, the list's store rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/system/errors.h"
#include "domain/staff/employees.h"
#include "inspector/editors/largeimages.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TEST(LargeImages, OnlyRelativeNamesBelowTheFolderAreEntries) {
  struct Case {
    const char* entry;
    bool safe;
  } cases[] = {
      {"dish.png", true},
      {"Menu\\Soups\\tom.png", true},
      {"menu/soups/tom.png", true},
      {"..\\secret.png", false},
      {"Menu\\..\\..\\x.png", false},
      {"/etc/passwd", false},
      {"\\\\server\\share", false},
      {"C:\\images\\a.png", false},
      {"", false},
      {"Menu\\\\a.png", false},
      {"./a.png", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeImageEntry(c.entry), c.safe) << c.entry;
  EXPECT_EQ(ImageEntryPath("/srv/Images/", "Menu\\Soups\\tom.png"), "/srv/Images/Menu/Soups/tom.png")
      << "the folder keeps its case; stored separators become the file system's";
  EXPECT_THROW(ImageEntryPath("/srv/Images/", "..\\x.png"), ProcessErrorException);
}

TEST(LargeImages, StoringAnEntryAddsReplacesDeletesAndRefusesOutsideNames) {
  struct Case {
    const char* list;
    int index;
    const char* text;
    const char* after;
  } cases[] = {
      {"", -1, "a.png", "a.png"},
      {"a.png;b.png", -1, "c.png", "a.png;b.png;c.png"},
      {"a.png;b.png", 1, "d.png", "a.png;d.png"},
      {"a.png;b.png", 0, "", "b.png"},
      {"a.png", 5, "e.png", "a.png;e.png"},
      {" a.png ; b.png ", -1, "", "a.png;b.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoreImageEntry(c.list, c.index, c.text), c.after) << c.list << " " << c.index;
  EXPECT_THROW(StoreImageEntry("a.png", -1, "..\\..\\etc\\shadow"), ProcessErrorException);
}

TEST(LargeImages, AChosenFileCountsOnlyWhenItLiesBelowTheFolder) {
  TTempFolder temp("vqimages");
  const std::string folder = temp.File("Images");
  std::filesystem::create_directories(folder + "/Menu");
  std::ofstream(folder + "/Menu/tom.png") << "x";
  std::ofstream(temp.File("outside.png")) << "x";
  EXPECT_EQ(ImageEntryOfFile(folder + "/", folder + "/Menu/tom.png"), "Menu\\tom.png");
  EXPECT_EQ(ImageEntryOfFile(folder + "/", temp.File("outside.png")), "");
  EXPECT_EQ(ImageEntryOfFile(folder + "/", folder + "/Menu/../../outside.png"), "");
}

TEST(LargeImages, WithoutTheImageFolderTheChooserRefusesWith5108) {
  test::TScriptedContext context;
  TEmployee employee;
  TLargeImageFileNameProperty row(nullptr, 1, nullptr);
  row.SetPropEntry(0, &employee, TEmployee::StaticClass()->FindProperty("LargeImagePath"));
  std::string text;
  row.GetValueText(text);
  EXPECT_EQ(text, "<Click '...' to add an image>");
  bool asked = false;
  context.Dialogs.OnFile = [&](const TFileChoice&) {
    asked = true;
    return std::string();
  };
  TEditInfo info;
  info.ButtonIndex = 0;
  try {
    row.ButtonClick(info);
    ADD_FAILURE() << "the chooser opened without a folder";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 5108);
  }
  EXPECT_FALSE(asked);
  // Typed text goes through the same store rules.
  row.SetValue("Staff\\maria.png");
  EXPECT_EQ(employee.FLargeImagePath.Value(), "Staff\\maria.png");
  EXPECT_THROW(row.SetValue("../maria.png"), ProcessErrorException);
  EXPECT_EQ(employee.FLargeImagePath.Value(), "Staff\\maria.png");
}

}  // namespace
}  // namespace vq::test

// Two managers on the demo chain edit one keyboard layout: each fetches the
// keyboard's driver into its own folder, A gives two keys a dish and a digit
// and saves, B's open editor asks to reload and then shows them, and a test
// station reads the stored keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editmanagers.h"

extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class KeyboardManagers : public EditManagers {
 protected:
  KeyboardManagers() : EditManagers("vqe2ekbd") {}
};

TEST_F(KeyboardManagers, AKeyAssignedAndSavedByOneManagerReachesTheOthersOpenEditor) {
  auto a = Manager("A");
  auto b = Manager("B");
  for (auto [station, folder] : {std::pair{a.get(), "a"}, std::pair{b.get(), "b"}}) {
    // The layouts' editor, then the first layout's "Keys" row.
    ASSERT_EQ(station->Ask("open 30").rfind("OK", 0), 0u);
    ASSERT_EQ(station->Ask("answer yes"), "OK");
    std::filesystem::create_directories(folder_.File(folder));
    ASSERT_EQ(station->Ask(std::string("kbdlayout 1 ") + folder_.File(folder)), "OK 64");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder_.File(folder)) / "KBDDLL" / "KBD64.DLL"))
        << "each manager fetches the driver into its own folder";
  }
  ASSERT_EQ(a->Ask("kbdkeys 30 31"), "OK |");
  ASSERT_EQ(a->Ask("kbdkey 30 dish 2"), "OK");
  ASSERT_EQ(a->Ask("kbdkey 31 digit 5"), "OK");
  const std::string shown = a->Ask("kbdkeys 30 31");
  ASSERT_EQ(shown.substr(shown.size() - 2), "|5") << shown;
  ASSERT_NE(shown, "OK |5") << "the dish's key shows its name";
  ASSERT_EQ(a->Ask("kbdsave"), "OK");

  // B is asked, reloads and shows A's keys.
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "kbdkeys 30 31", shown, &last)) << last;
  EXPECT_EQ(b->Ask("questions"), "OK Current layout was changed by other user. Do you want to reload it?");

  // A test station reads the stored keys.
  auto reader = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, StationIni("T", false), 60000);
  ASSERT_EQ(reader->ReadLine().value_or(""), "READY");
  ASSERT_EQ(reader->Ask("login Admin " + password_).rfind("OK 1 ", 0), 0u);
  const std::string stored = reader->Ask("entries KBDLAYOUTS 1 Keys");
  EXPECT_NE(stored.find(",30,31"), std::string::npos) << stored;
}

}  // namespace
}  // namespace vq::test

// Every entry of the main menu opens its window (or its dialog) and closes
// again without an error, as a new user tries them one by one. Entries that
// end the program, switch its language or restaurant, or start work on the
// cash servers or the whole database are left out.
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace vq::test {
namespace {

// Path beginnings of entries that change more than a window shows.
constexpr const char* kLeftOut[] = {
    "User/Exit",           "User/Current Restaurant/", "Language/",          "Window/", "Service/Synchronization/",
    "Service/Data Backup", "Service/Data Restore",     "Service/Recalc All",
};

bool LeftOut(const std::string& path) {
  for (const char* prefix : kLeftOut)
    if (path.rfind(prefix, 0) == 0) return true;
  return false;
}

class MainMenuScenario : public Scenario {};

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST_F(MainMenuScenario, EveryEntryOpensAndClosesWithoutAnError) {
  const std::string frame = A().Ask("window");
  ASSERT_TRUE(StartsWith(frame, "OK ")) << frame;
  const std::string listed = A().Ask("menus");
  ASSERT_TRUE(StartsWith(listed, "OK ")) << listed;
  std::vector<std::string> paths;
  std::istringstream in(listed.substr(3));
  for (std::string path; std::getline(in, path, '|');)
    if (!LeftOut(path)) paths.push_back(path);
  ASSERT_GT(paths.size(), 100u) << listed;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string opened = A().Ask("menu " + path);
    ASSERT_TRUE(StartsWith(opened, "OK")) << opened;
    const bool dialog = StartsWith(opened, "OK dialog ");
    if (dialog) {
      const std::string title = opened.substr(10, opened.find(':') - 10);
      EXPECT_EQ(title.find("Error"), std::string::npos) << opened;
      EXPECT_EQ(title.find("Warning"), std::string::npos) << opened;
    }
    // What the entry opened closes without a question; an entry that opens
    // nothing (the main window stays the active one) leaves nothing to close.
    if (dialog || opened != frame) {
      EXPECT_EQ(A().Ask("close"), "OK");
    }
    ASSERT_EQ(A().Ask("window"), frame) << "left open after " << path;
  }
}

}  // namespace
}  // namespace vq::test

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

bool Lists(const std::string& answer, const std::string& path) {
  std::istringstream in(answer.substr(answer.rfind("OK ", 0) == 0 ? 3 : 0));
  for (std::string entry; std::getline(in, entry, '|');)
    if (entry == path) return true;
  return false;
}

// The debug console traces every window opened while it is open, each as a
// block with its time; the schedule's reference synchronisation is not
// offered while the manager works with the reference server itself, which
// then keeps its backup and restore.
TEST_F(MainMenuScenario, TheDebugConsoleTracesOpenedWindowsAndTheScheduleSyncWaitsForAReportServer) {
  const std::string enabled = A().Ask("menus");
  EXPECT_TRUE(Lists(enabled, "Service/Manager Station/Debug console")) << enabled;
  EXPECT_TRUE(Lists(enabled, "Service/Data Backup")) << enabled;
  const std::string all = A().Ask("menus all");
  EXPECT_FALSE(Lists(all, "Service/Synchronize references (schedule)")) << all;

  const std::string console = A().Ask("menu Service/Manager Station/Debug console");
  ASSERT_TRUE(StartsWith(console, "OK ")) << console;
  const std::string title = console.substr(3);
  const std::string opened = A().Ask("menu Personnel/Employees");
  ASSERT_TRUE(StartsWith(opened, "OK ")) << opened;
  const std::string trace = A().Ask("text " + title);
  ASSERT_TRUE(StartsWith(trace, "OK ")) << trace;
  // "[hh:nn:ss] -> <frame>.openMdiWindow (<form>)", then at the same depth
  // "[hh:nn:ss] <- <the same> (<seconds> s)".
  std::istringstream lines(trace.substr(3));
  std::string block, depth;
  bool closed = false;
  for (std::string line; std::getline(lines, line, '|');) {
    if (line.size() < 11 || line[0] != '[' || line[9] != ']') continue;
    const std::string body = line.substr(11);
    const std::string blanks = body.substr(0, body.find_first_not_of(' '));
    const std::string rest = body.substr(blanks.size());
    if (block.empty() && rest.rfind("-> ", 0) == 0 && rest.find(".openMdiWindow (") != std::string::npos) {
      block = rest.substr(3);
      depth = blanks;
    } else if (!block.empty() && rest.rfind("<- " + block + " (", 0) == 0) {
      EXPECT_EQ(blanks, depth) << line;
      EXPECT_EQ(rest.substr(rest.size() - 3), " s)") << line;
      closed = true;
    }
  }
  EXPECT_FALSE(block.empty()) << trace;
  EXPECT_TRUE(closed) << trace;

  // Closed, the console writes nowhere and the next window opens as well.
  EXPECT_EQ(A().Ask("close"), "OK");
  EXPECT_EQ(A().Ask("menu Service/Manager Station/Debug console"), console) << "one console at most";
  EXPECT_EQ(A().Ask("close"), "OK");
  const std::string again = A().Ask("menu Personnel/Employees");
  EXPECT_TRUE(StartsWith(again, "OK ")) << again;
  const std::string shown = A().Ask("windows");
  EXPECT_EQ(shown.find(title), std::string::npos) << shown;
}

}  // namespace
}  // namespace vq::test

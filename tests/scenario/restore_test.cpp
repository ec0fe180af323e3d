// Data Backup and Data Restore from the Service menu: the backup archives
// every ticked row and keeps a copy on this station; the restore picks that
// copy where it was written, asks first naming what it replaces, and
// afterwards the open windows show the restored data, from which the next
// save goes on. The menu editor's table exports after all this as before.
#include <string>

#include "scenario.h"

namespace vq::test {
namespace {

// The demo's "Beef burger 200 g" in "Grill" and its main price.
constexpr int kRestoredBurger = 128;
constexpr const char* kDemoPrice = "23.22";

class RestoreScenario : public Scenario {
 protected:
  // Data Backup with the rows ticked as they come: the report's text.
  std::string Backup() {
    const std::string dialog = A().Ask("menu Service/Data Backup");
    if (!StartsWith(dialog, "OK dialog Backup / Restore Settings")) return dialog;
    const std::string report = A().Ask("button OK");
    if (StartsWith(report, "OK dialog ")) A().Ask("button OK");
    return report;
  }
};

TEST_F(RestoreScenario, ARestoreAsksFirstAndTheWindowsShowTheRestoredData) {
  const std::string report = Backup();
  ASSERT_TRUE(Contains(report, "Backup operation completed successfully.")) << report;
  // "Events Log File" is ticked as the dialog comes: the server's log is
  // archived; the log and checks databases, which it has none of, are not ticked.
  EXPECT_TRUE(Contains(report, "log/vq7refserv.log")) << report;
  EXPECT_FALSE(Contains(report, "Not archived")) << report;

  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g",
                      std::string("until 5 inspect Main prices => ") + kDemoPrice, "set Main prices=25.00", "save",
                      "until 5 enabled Save => disabled"}));
  ASSERT_EQ(ServerPrice(kRestoredBurger), "25.00");

  // The file dialog opens where this station keeps the backup's copy: its bare name picks it.
  const std::string chooser = A().Ask("menu Service/Data Restore");
  ASSERT_TRUE(StartsWith(chooser, "OK dialog Select backup file...")) << chooser;
  const std::string question = A().Ask("file backup.VQ7BAK");
  ASSERT_TRUE(StartsWith(question, "OK dialog ")) << question;
  EXPECT_TRUE(Contains(question, "vq7refserv.ini")) << question;
  EXPECT_TRUE(Contains(question, "users.ini")) << question;
  EXPECT_EQ(ServerPrice(kRestoredBurger), "25.00") << "nothing is replaced before the answer";
  const std::string restored = A().Ask("button Yes");
  ASSERT_TRUE(Contains(restored, "Restore operation completed successfully.")) << restored;
  ASSERT_TRUE(A().Do({"button OK"}));
  EXPECT_EQ(ServerPrice(kRestoredBurger), kDemoPrice);

  // The open editor shows the restored price, and a save from there goes on from it.
  EXPECT_TRUE(A().Do({std::string("until 10 inspect Main prices => ") + kDemoPrice}));
  ASSERT_TRUE(A().Do({"set Main prices=26.00", "save", "until 5 enabled Save => disabled"}));
  EXPECT_EQ(ServerPrice(kRestoredBurger), "26.00");

  // The exchange window opened and closed, the editor refreshed: its table exports.
  ASSERT_TRUE(A().Do({"menu Service/XML Import/export", "until 5 window => XML Import/export", "close",
                      "until 5 window => Menu", "action Refresh"}));
  const std::string exported = A().Ask("action Export to XML");
  EXPECT_TRUE(StartsWith(exported, "OK dialog ")) << exported;
  EXPECT_FALSE(Contains(exported, "Inspection of different classes")) << exported;
  A().Ask("close");
}

TEST_F(RestoreScenario, ARestoreDeclinedChangesNothing) {
  ASSERT_TRUE(Contains(Backup(), "Backup operation completed successfully."));
  ASSERT_TRUE(A().Do({"menu Menu/Menu", "tree Grill", "row Beef burger 200 g", "set Main prices=25.00", "save",
                      "until 5 enabled Save => disabled"}));
  ASSERT_TRUE(StartsWith(A().Ask("menu Service/Data Restore"), "OK dialog Select backup file..."));
  const std::string question = A().Ask("file backup.VQ7BAK");
  ASSERT_TRUE(StartsWith(question, "OK dialog ")) << question;
  ASSERT_TRUE(A().Do({"button No", "until 5 window => Menu"}));
  EXPECT_EQ(ServerPrice(kRestoredBurger), "25.00");
  EXPECT_EQ(A().Ask("inspect Main prices"), "OK 25.00");
}

}  // namespace
}  // namespace vq::test

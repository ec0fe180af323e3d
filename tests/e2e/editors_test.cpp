// Two managers with an editor window each over the demo currencies: the
// server S (vq7refserv) on an ephemeral port over a copy of the demo data,
// and manager stations of the edit station program (tools/editstation),
// which run the manager's own start-up, login and loading, driven line by
// line over pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "editmanagers.h"

extern char** environ;

namespace vq::test {
namespace {

constexpr const char* kCurrencies = "52";

class TwoManagers : public EditManagers {
 protected:
  TwoManagers() : EditManagers("vqe2eedit") {}

  // A manager logged in as the administrator (or as Maria) with an editor over the currencies.
  std::unique_ptr<TStationProcess> Manager(const std::string& name, bool lockOnEdit, bool maria = false) {
    auto station = maria ? EditManagers::MariaManager(name, lockOnEdit) : EditManagers::Manager(name, lockOnEdit);
    const std::string opened = station->Ask(std::string("open ") + kCurrencies);
    EXPECT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    return station;
  }
};

TEST_F(TwoManagers, LockSaveAndSeeEachOthersChanges) {
  auto a = Manager("A", true);
  auto b = Manager("B", true);
  ASSERT_EQ(a->Ask("select 1"), "OK");
  ASSERT_EQ(b->Ask("select 1"), "OK");
  const std::string before = b->Ask("show Name");
  ASSERT_EQ(before.rfind("OK ", 0), 0u) << before;

  // A types a new name: A holds the lock, B's edit is refused naming A.
  ASSERT_EQ(a->Ask("type Name Dollar"), "OK");
  const std::string refused = b->Ask("type Name Pound");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("locked by A (Admin)"), std::string::npos) << refused;
  EXPECT_EQ(b->Ask("show Name"), before);

  // A saves in one commit; B's list and inspector follow through the server's events.
  const auto saved = std::chrono::steady_clock::now();
  ASSERT_EQ(a->Ask("save"), "OK");
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "row 1", "OK Dollar", &last)) << last;
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(b->Ask("show Name"), "OK Dollar");
  std::cout << "commit to the other window: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown - saved).count() << " ms" << std::endl;
  EXPECT_EQ(a->Ask("screenshot " + folder_.File("unused.png")), "OK");

  // A's next edit holds the lock until A dies; then B may edit.
  ASSERT_EQ(a->Ask("type Name Euro"), "OK");
  EXPECT_EQ(b->Ask("type Name Pound").rfind("ERR ", 0), 0u);
  a->Kill();
  EXPECT_TRUE(AnswersEventually(*b, "type Name Pound", "OK", &last)) << last;
  EXPECT_EQ(b->Ask("save"), "OK");
}

TEST_F(TwoManagers, ARefusedCommitRollsBack) {
  auto a = Manager("A", true);
  // C edits without lock-on-edit: the server learns of the edit only at the commit.
  auto c = Manager("C", false);
  ASSERT_EQ(a->Ask("select 2"), "OK");
  ASSERT_EQ(c->Ask("select 2"), "OK");
  const std::string before = c->Ask("show Name");
  ASSERT_EQ(a->Ask("type Name Voucher"), "OK");
  ASSERT_EQ(c->Ask("type Name Coupon"), "OK");
  EXPECT_EQ(c->Ask("show Name"), "OK Coupon");
  const std::string refused = c->Ask("save");
  EXPECT_NE(refused.find("An error occured while trying to save changes. Changes will be discarded."),
            std::string::npos)
      << refused;
  EXPECT_EQ(c->Ask("show Name"), before);
  // A's edit goes on and saves.
  EXPECT_EQ(a->Ask("save"), "OK");
  std::string last;
  EXPECT_TRUE(AnswersEventually(*c, "show Name", "OK Voucher", &last)) << last;
}

// Without lock-on-edit both managers edit one currency; A saves first. B's
// save, of an edit begun before A's change reached it, would overwrite a
// value B never saw: it is refused naming A's station and user, and B then
// shows A's value. An edit B begins after that saves.
TEST_F(TwoManagers, ASaveOverAChangeTheWriterNeverSawIsRefused) {
  auto a = Manager("A", false);
  auto b = Manager("B", false);
  ASSERT_EQ(a->Ask("select 2"), "OK");
  ASSERT_EQ(b->Ask("select 2"), "OK");
  ASSERT_EQ(a->Ask("type Name Franc"), "OK");
  ASSERT_EQ(b->Ask("type Name Krone"), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");
  const std::string refused = b->Ask("save");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  const std::string asked = b->Ask("asked");
  EXPECT_NE(asked.find("changed by A (Admin)"), std::string::npos) << asked;
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "show Name", "OK Franc", &last)) << last;
  ASSERT_EQ(b->Ask("type Name Krone"), "OK");
  EXPECT_EQ(b->Ask("save"), "OK") << b->Ask("asked");
  EXPECT_TRUE(AnswersEventually(*a, "show Name", "OK Krone", &last)) << last;
}

// Maria on M holds a currency: each refusal the administrator meets names
// her and her station, not the one who asks: the lock asked for on edit, the
// save of an editor without lock-on-edit, and the save of an edit begun
// before her change arrived.
TEST_F(TwoManagers, ARefusalNamesTheUserAndStationThatHoldTheItem) {
  auto m = Manager("M", true, true);
  auto a = Manager("A", true);
  auto c = Manager("C", false);
  for (auto* station : {m.get(), a.get(), c.get()}) ASSERT_EQ(station->Ask("select 1"), "OK");
  ASSERT_EQ(m->Ask("type Name Dollar"), "OK");
  const std::string locked = a->Ask("type Name Pound");
  EXPECT_EQ(locked.rfind("ERR ", 0), 0u) << locked;
  ASSERT_EQ(c->Ask("type Name Rand"), "OK");
  const std::string saved = c->Ask("save");
  const std::string savedAsked = c->Ask("asked");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {{"the lock on edit", locked}, {"a save without lock-on-edit", saved + savedAsked}};
  for (const Case& x : cases) {
    EXPECT_NE(x.text.find("Maria"), std::string::npos) << x.what << ": " << x.text;
    EXPECT_NE(x.text.find("M (Maria)"), std::string::npos) << x.what << ": " << x.text;
    EXPECT_EQ(x.text.find("Admin"), std::string::npos) << x.what << ": " << x.text;
  }
  ASSERT_EQ(m->Ask("save"), "OK");
  // C's new edit, begun before M's change reached it, is refused too.
  auto d = Manager("D", false);
  ASSERT_EQ(d->Ask("select 1"), "OK");
  ASSERT_EQ(d->Ask("type Name Peso"), "OK");
  auto later = Manager("L", false, true);
  ASSERT_EQ(later->Ask("select 1"), "OK");
  ASSERT_EQ(later->Ask("type Name Yen"), "OK");
  ASSERT_EQ(later->Ask("save"), "OK");
  const std::string changed = d->Ask("save") + d->Ask("asked");
  EXPECT_NE(changed.find("L (Maria)"), std::string::npos) << changed;
}

}  // namespace
}  // namespace vq::test

// The server's change history, employee accounts and role grants, end to
// end: vq7refserv on a copy of the demo data and stations of the test station
// program logged in as the demo's administrator, its manager Maria (every
// privilege but 83), the waiter Anna (only the view privilege) and a user
// without a role.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "demoserver.h"
#include "refs/sync/logindigest.h"
#include "rtl/inifiles.h"

namespace vq::test {
namespace {

class ServerAccounts : public DemoServerSuite {
 protected:
  ServerAccounts() : DemoServerSuite("vqe2eacc") {}

  // A user without a role.
  void PrepareData() override {
    TMemIniFile users(folder_.File("data/users.ini"));
    users.WriteInteger("User500", "Ident", 500);
    users.WriteString("User500", "Name", "Guest");
    users.WriteString("User500", "Digest", StoredPasswordDigest(500, "guest-pass"));
    users.UpdateFile();
  }
};

TEST_F(ServerAccounts, AnItemsHistoryHoldsEveryCommittedChangeWithItsUserAndOldAndNewValues) {
  auto maria = Station("A", "Maria");
  ASSERT_EQ(maria->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(maria->Ask("load ROLES").rfind("OK ", 0), 0u);
  EXPECT_EQ(maria->Ask("history 52 1"), "OK 0");
  ASSERT_EQ(maria->Ask("edit CURRENCIES 1 Dollar"), "OK");
  ASSERT_EQ(maria->Ask("edit CURRENCIES 1 Pound"), "OK");
  // A set change keeps both sets; only what changed is recorded.
  ASSERT_EQ(maria->Ask("bits ROLES 12 Privileges 3,240"), "OK");
  ASSERT_EQ(maria->Ask("bits ROLES 12 Privileges 1,3"), "OK");
  // A commit the server refuses records nothing.
  EXPECT_EQ(maria->Ask("bits ROLES 12 Privileges 1,3,83").rfind("ERR 610 ", 0), 0u);

  // Another station, another user: the history is the server's, not the writer's.
  auto admin = StationWithLogin("B", "Admin " + admin_);
  EXPECT_EQ(admin->Ask("history 52 1"), "OK 2 |1 10 Name=Euro>Dollar |1 10 Name=Dollar>Pound");
  EXPECT_EQ(admin->Ask("history 61 12"), "OK 2 |1 10 Privileges={240}>{3,240} |1 10 Privileges={3,240}>{1,3}");
  ASSERT_EQ(admin->Ask("load CURRENCIES").rfind("OK ", 0), 0u);
  ASSERT_EQ(admin->Ask("newitem CURRENCIES"), "OK 3");
  const std::string inserted = admin->Ask("history 52 3");
  EXPECT_EQ(inserted.rfind("OK 1 |0 1 ", 0), 0u) << inserted;
  EXPECT_NE(inserted.find(" Name=>CURRENCIES 3"), std::string::npos) << inserted;

  // Reading it takes the collection's view right; a user without a role has none.
  auto guest = StationWithLogin("C", "Guest guest-pass");
  EXPECT_EQ(guest->Ask("history 52 1").rfind("ERR 221 ", 0), 0u);
  EXPECT_EQ(guest->Ask("history 250 1").rfind("ERR 405 ", 0), 0u);
}

TEST_F(ServerAccounts, ARoleGetsNoPrivilegeItsWriterLacks) {
  auto maria = Station("A", "Maria");
  auto admin = StationWithLogin("B", "Admin " + admin_);
  for (auto* station : {maria.get(), admin.get()}) ASSERT_EQ(station->Ask("load ROLES").rfind("OK ", 0), 0u);
  ExpectAnswers(*maria, {
                            // Maria holds 5 but not 83, the backups' privilege.
                            {"bits ROLES 12 Privileges 5,240", "OK"},
                            {"bits ROLES 12 Privileges 5,83,240", "ERR 610 "},
                            // Taking a privilege away needs none.
                            {"bits ROLES 12 Privileges 240", "OK"},
                            // Her own role gets 83 no more than another.
                            {"bits ROLES 13 Privileges 1,83", "ERR 610 "},
                            // A role that holds 83 is above her: she neither strips nor removes it.
                            {"bits ROLES 11 Privileges 1", "ERR 610 "},
                            {"delete ROLES 21", "ERR 610 "},
                        });
  // The refused commits changed nothing on the server.
  EXPECT_EQ(admin->Ask("history 61 12"), "OK 2 |1 10 Privileges={240}>{5,240} |1 10 Privileges={5,240}>{240}");
  EXPECT_EQ(admin->Ask("history 61 13"), "OK 0");
  EXPECT_EQ(admin->Ask("history 61 11"), "OK 0");
  auto fresh = StationWithLogin("C", "Admin " + admin_);
  ASSERT_EQ(fresh->Ask("load ROLES").rfind("OK ", 0), 0u);
  EXPECT_EQ(fresh->Ask("print ROLES 21"), "OK Administrators 2");
  // The administrator holds 83 and may give it, once Maria's last change
  // has reached the copy it edits (it travels on its own).
  std::string seen;
  for (int i = 0; i < 200 && (seen = admin->Ask("localbits ROLES 12 Privileges")) != "OK 240"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(seen, "OK 240");
  EXPECT_EQ(admin->Ask("bits ROLES 12 Privileges 83,240"), "OK");
}

TEST_F(ServerAccounts, CardCodesAreCheckedByTheEmployeesCardReaderAndKeptOffTheLog) {
  auto maria = Station("A", "Maria");
  auto anna = Station("B", "Anna");
  ExpectAnswers(*maria, {
                            {"call RefGetEmployeeCardCode 100", "OK 9123"},
                            {"call RefGetEmployeeCardCode 101", "OK "},
                            // The demo's reader takes four digits, each card once.
                            {"call RefSetEmployeeCardCode 101 A 12345", "ERR 5122 "},
                            {"call RefSetEmployeeCardCode 101 A hex:31324134", "ERR 5122 "},  // 12A4
                            {"call RefSetEmployeeCardCode 101 A 9123", "ERR 5121 "},
                            {"call RefSetEmployeeCardCode 101 A 1234", "OK "},
                            {"call RefGetEmployeeCardCode 101", "OK 1234"},
                            // The administrator's code logs in with more than she holds.
                            {"call RefSetEmployeeCardCode 1 A 4711", "ERR 5124 "},
                            {"call RefGetEmployeeCardCode 1", "ERR 5124 "},
                            // The holder may set the own code again; an empty one takes the card away.
                            {"call RefSetEmployeeCardCode 100 A 9123", "OK "},
                            {"call RefSetEmployeeCardCode 100 A hex:", "OK "},
                            {"call RefGetEmployeeCardCode 100", "OK "},
                            {"call RefSetEmployeeCardCode 102 A 9123", "OK "},
                            {"call RefSetEmployeeCardCode 999 A 5555", "ERR 5113 "},
                        });
  // A waiter holds neither privilege 92 nor a way round it.
  ExpectAnswers(*anna, {
                           {"call RefGetEmployeeCardCode 101", "ERR 610 "},
                           {"call RefSetEmployeeCardCode 100 A 4321", "ERR 610 "},
                       });
  // The server writes its log behind the answers, in their order: once B's
  // last refusal is there, so is everything the calls before it wrote.
  const std::string last =
      "610: User Anna should have the privilege 92 to perform this operation. | protocol stack: "
      "RPC RefSetEmployeeCardCode from B";
  std::string log = ServerLog();
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       log.find(last) == std::string::npos && std::chrono::steady_clock::now() < deadline; log = ServerLog())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(log.find(last), std::string::npos) << "the server's log never showed B's last refusal:\n" << log;
  for (const char* code : {"1234", "9123", "12345", "12A4", "4321"})
    EXPECT_EQ(log.find(code), std::string::npos) << code << " in the server's log";
}

TEST_F(ServerAccounts, AnEmployeesNewPasswordIsTheirLoginAndNeverAboveTheSetter) {
  auto maria = Station("A", "Maria");
  ExpectAnswers(*maria, {
                            {"call RefSetEmployeePassword 101 A ben-new-pass", "OK "},
                            {"call RefSetEmployeePassword 101 A hex:", "ERR 5123 "},
                            // Neither the administrator's login nor her own role's betters.
                            {"call RefSetEmployeePassword 1 A admin-taken", "ERR 5124 "},
                        });
  auto ben = StationWithLogin("B", "Ben ben-new-pass");
  EXPECT_EQ(ben->Ask("login Ben " + staff_).rfind("ERR 5102 ", 0), 0u);
  // A waiter lacks privilege 4.
  EXPECT_EQ(ben->Ask("login Ben ben-new-pass").rfind("OK 101 ", 0), 0u);
  EXPECT_EQ(ben->Ask("call RefSetEmployeePassword 102 B clara-new").rfind("ERR 610 ", 0), 0u);
  const std::string log = ServerLog();
  for (const char* secret : {"ben-new-pass", "admin-taken", "clara-new"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in the server's log";
}

TEST_F(ServerAccounts, AnEmployeesAccountIdentifierIsKeptForThoseWhoMayChangeEmployees) {
  auto maria = Station("A", "Maria");
  auto anna = Station("B", "Anna");
  ExpectAnswers(*maria, {
                            {"call RPCRefSetCustProp 63 101 USersSID S-1-22-1-1001", "OK 1"},
                            {"call RPCRefSetCustProp 63 102 USersSID S-1-22-1-1001", "OK 1"},  // moves to Clara
                            {"call RPCRefSetCustProp 63 101 USersSID hex:", "OK 1"},
                            {"call RPCRefSetCustProp 63 101 USersSID S-1-22--1", "ERR 5114 "},
                            {"call RPCRefSetCustProp 63 101 USersSID hex:532d312d78", "ERR 5114 "},  // S-1-x
                            {"call RPCRefSetCustProp 63 1 USersSID S-1-22-1-0", "ERR 5124 "},
                            {"call RPCRefSetCustProp 63 999 USersSID S-1-22-1-5", "ERR 5113 "},
                        });
  // A waiter sets only the own account's.
  ExpectAnswers(*anna, {
                           {"call RPCRefSetCustProp 63 100 USersSID S-1-22-1-1002", "OK 1"},
                           {"call RPCRefSetCustProp 63 101 USersSID S-1-22-1-1003", "ERR 221 "},
                       });
}

}  // namespace
}  // namespace vq::test

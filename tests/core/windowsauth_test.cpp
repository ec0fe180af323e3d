// The account identity on the POSIX account database.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include "core/security/windowsauth.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

TEST(WindowsAuth, MakeUserNameQualifiesOnlyNamesOfTheDomain) {
  EXPECT_EQ(TWindowsAuth::MakeUserName("", "anna"), "anna");
  EXPECT_EQ(TWindowsAuth::MakeUserName("D", "anna"), "D\\anna");
  EXPECT_EQ(TWindowsAuth::MakeUserName("D", "D\\anna"), "D\\anna");
  EXPECT_EQ(TWindowsAuth::MakeUserName("D", "d\\anna"), "d\\anna");
  EXPECT_THROW(TWindowsAuth::MakeUserName("D", "E\\anna"), Exception);
}

TEST(WindowsAuth, TheRunningAccountAndALookedUpOneHaveTheSameIdentifier) {
  ASSERT_TRUE(TWindowsAuth::Load());
  std::string sid, name;
  ASSERT_TRUE(TWindowsAuth::GetCurrentUserSid(sid));
  EXPECT_EQ(sid, "S-1-22-1-" + std::to_string(geteuid()));
  ASSERT_TRUE(TWindowsAuth::GetCurrentUserName(name));
  EXPECT_EQ(name, getpwuid(geteuid())->pw_name);
  const std::string host = TWindowsAuth::HostName();
  // The same account by its name, alone, on this host and in this host's domain.
  for (const auto& [system, domain] :
       std::vector<std::pair<std::string, std::string>>{{"", ""}, {host, ""}, {"", host}}) {
    std::string found, foundDomain = domain;
    ASSERT_TRUE(TWindowsAuth::LookupAccountSid(system, name, found, foundDomain)) << system << "/" << domain;
    EXPECT_EQ(found, sid);
    EXPECT_EQ(foundDomain, host);
  }
  std::string rootSid, rootDomain;
  ASSERT_TRUE(TWindowsAuth::LookupAccountSid("", "root", rootSid, rootDomain));
  EXPECT_EQ(rootSid, "S-1-22-1-0");
}

TEST(WindowsAuth, UnknownAccountsAndOtherSystemsAreRefused) {
  std::string sid, domain;
  EXPECT_THROW(TWindowsAuth::LookupAccountSid("", "no-such-account-vq7", sid, domain), EOSError);
  try {
    TWindowsAuth::LookupAccountSid("elsewhere-vq7", "root", sid, domain);
    ADD_FAILURE() << "another system answered";
  } catch (const EOSError& e) {
    EXPECT_NE(e.Message().find("not available on this platform"), std::string::npos) << e.Message();
  }
  domain = "OTHERDOMAIN";
  EXPECT_THROW(TWindowsAuth::LookupAccountSid("", "root", sid, domain), EOSError);
  EXPECT_TRUE(sid.empty()) << "nothing is answered for a refused look-up";
}

}  // namespace
}  // namespace vq

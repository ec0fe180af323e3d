#include <fstream>
#include <set>
#include <sstream>

#include "core/security/md5.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/nameditems.h"
#include "domain/staff/access.h"
#include "shell/frame/shellhooks.h"
#include "shell_fixture.h"

namespace vq::shelltest {
namespace {

std::string Md5Hex(const std::string& text) {
  TMD5Digest d;
  MD5OfString(text, d);
  return DigestToHex(d);
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST(LoginDigests, DigestCredentialAndClientNameFollowTheAccountKind) {
  struct Case {
    const char* user;
    const char* password;
    std::string digestInput;
  } cases[] = {
      {"Alice", "secret", "00000000secret"},
      {"VQ7 12", "pw", "00061A8Cpw"},       // 400,000 + 12
      {"VQ7 7 extra", "pw", "00061A87pw"},  // the number ends at the blank
      {"VQ7 x", "pw", "00061A7Fpw"},        // not a number: -1
      {"VQ7 5", "", "00061A85"},
      {"the VQ7 5", "", "00061A7F"},  // "VQ7 " anywhere, but the number is read after the first four
  };
  for (const auto& c : cases) EXPECT_EQ(LoginDigest(c.user, c.password), Md5Hex(c.digestInput)) << c.user;
  EXPECT_EQ(StoredPasswordDigest(0x1A2B, "pw"), Md5Hex("00001A2Bpw"));
  EXPECT_EQ(LoginDigest("Alice", "x").size(), 32u);

  EXPECT_EQ(LoginCredential("Alice", "secret", false), "secret");
  EXPECT_EQ(LoginCredential("VQ7 12", "pw", false), std::to_string(PasswordTextHash("PW")));
  EXPECT_EQ(LoginCredential("VQ7 12", "pw", true), "pw");

  TClientNameValues v{"00ABCDEF", "093005", "host1", "bob"};
  EXPECT_EQ(ExpandClientName("Man_%computername%_%Time%", v), "Man_host1_093005");
  EXPECT_EQ(ExpandClientName("%RANDOM%%USERNAME%%random%", v), "00ABCDEFbob00ABCDEF");
  EXPECT_EQ(ExpandClientName("A%COMPUTERNAME%", TClientNameValues{}), "A%COMPUTERNAME%");
}

// The challenge login: a proof holds for the password it was made from, and
// for nothing else; the old unsalted stored form carries over without the
// password.
TEST(LoginDigests, AProofAnswersItsChallengeForItsPasswordOnly) {
  const TLoginChallenge challenge{7, "0011223344556677", 50, "n-1"};
  const std::string stored = SaltedStoredPassword(7, "pass word", 50, challenge.Salt);
  const std::string proof = LoginProof("Alice", "pass word", challenge);
  EXPECT_TRUE(CheckLoginProof(stored, "alice", "n-1", proof)) << "user names compare without case";
  struct Case {
    const char* what;
    std::string stored, user, nonce, proof;
  } refused[] = {
      {"another password", stored, "Alice", "n-1", LoginProof("Alice", "pass worD", challenge)},
      {"another nonce", stored, "Alice", "n-2", proof},
      {"another user", stored, "Bob", "n-1", proof},
      {"the stored form as a proof", stored, "Alice", "n-1", stored.substr(stored.rfind('$') + 1)},
      {"another salt", SaltedStoredPassword(7, "pass word", 50, "8899"), "Alice", "n-1", proof},
      {"another ident", SaltedStoredPassword(8, "pass word", 50, challenge.Salt), "Alice", "n-1", proof},
      {"the old unsalted form", StoredPasswordDigest(7, "pass word"), "Alice", "n-1", proof},
      {"a short proof", stored, "Alice", "n-1", proof.substr(2)},
      {"an empty proof", stored, "Alice", "n-1", ""},
  };
  for (const Case& c : refused) EXPECT_FALSE(CheckLoginProof(c.stored, c.user, c.nonce, c.proof)) << c.what;
  // The old form's carried-over key is the key of the password itself.
  EXPECT_EQ(SaltedStoredFromDigest(StoredPasswordDigest(7, "pass word"), challenge.Salt, 50), stored);
  // Two stored forms of one password differ by their fresh salts.
  EXPECT_NE(SaltedStoredPassword(7, "pass word", 50), SaltedStoredPassword(7, "pass word", 50));
  EXPECT_EQ(stored.find("pass word"), std::string::npos);

  std::string salt, key;
  int32_t rounds = 0;
  ASSERT_TRUE(ParseSaltedStoredPassword(stored, salt, rounds, key));
  EXPECT_EQ(salt, challenge.Salt);
  EXPECT_EQ(rounds, 50);
  EXPECT_EQ(key.size(), 32u);
  for (const std::string& bad : {std::string("SCRAM-SHA-256$0$00$") + std::string(64, 'a'),
                                 std::string("SCRAM-SHA-256$99999999$00$") + std::string(64, 'a'),
                                 std::string("SCRAM-SHA-256$10$zz$") + std::string(64, 'a'),
                                 std::string("SCRAM-SHA-256$10$00$") + std::string(62, 'a'),
                                 std::string("SCRAM-SHA-256$10$") + std::string(64, 'a'), StoredPasswordDigest(1, "x")})
    EXPECT_FALSE(ParseSaltedStoredPassword(bad, salt, rounds, key)) << bad;
  // A challenge that asks a station to spin is refused before any work.
  EXPECT_THROW(LoginProof("Alice", "x", {7, "00", kMaxStoredPasswordRounds + 1, "n"}), EConvertError);
}

class LoginCallTest : public ShellFixture {};

TEST_F(LoginCallTest, RefDoUserLoginGetsItsEightArgumentsAndFillsTheUserRecord) {
  TManUserInfo record;
  DoUserLogin(kServer, "Alice", "s3cr3t!", record, 20000);
  std::lock_guard<std::mutex> lock(server_->m);
  ASSERT_EQ(server_->loginArgs.size(), 8u);
  const auto& a = server_->loginArgs;
  EXPECT_EQ(VarRecToStr(a[0]), "Alice");
  // The proof that answers the challenge travels, never the password nor
  // an unsalted digest of it.
  EXPECT_EQ(server_->challenges, 1);
  EXPECT_EQ(VarRecToStr(a[1]), LoginProof("Alice", "s3cr3t!", server_->challenge));
  EXPECT_EQ(a[2].VInteger(), 1);
  EXPECT_EQ(VarRecToStr(a[3]), "7.6.5.459");
  EXPECT_EQ(a[4].VInteger(), 0);
  EXPECT_EQ(a[5].VInteger(), 0);
  EXPECT_EQ(VarRecToStr(a[6]), "");
  EXPECT_EQ(a[7].VInteger(), 20000);
  EXPECT_EQ(record.FIdent, 1007);
  EXPECT_EQ(record.FName, "Alice");
  EXPECT_TRUE(record.GetPrivileges()->Contains(5));
}

TEST_F(LoginCallTest, AnOldServerIsRefusedWith5101AndDisconnected) {
  server_->version = "7.6.2.0";
  TManUserInfo record;
  try {
    DoUserLogin(kServer, "Alice", "pw", record, 20000);
    ADD_FAILURE() << "no 5101";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 5101);
    EXPECT_NE(e.Message().find("Illegal version 7.6.2.0 of reference server, need 7.6.3.0 or higher"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_FALSE(manager_->IsConnected(kServer));
  EXPECT_EQ(record.FIdent, 0);

  server_->version = "";  // an answer without a version is accepted
  DoUserLogin(kServer, "Alice", "pw", record, 20000);
  EXPECT_EQ(record.FIdent, 1007);
}

TEST_F(LoginCallTest, ARefusedLoginRaisesAndNoSecretReachesTheLog) {
  server_->refuseLogin = true;
  TManUserInfo record;
  EXPECT_THROW(DoUserLogin(kServer, "Alice", "Pa55-word", record, 20000), ERPCRunCdeclException);
  const std::string log = AllLog();
  EXPECT_NE(log.find("Wrong password for user Alice"), std::string::npos) << log;
  EXPECT_EQ(log.find("Pa55-word"), std::string::npos) << log;
  EXPECT_EQ(log.find(Md5Hex("00000000Pa55-word")), std::string::npos) << log;
}

TEST_F(LoginCallTest, ATakenClientNameGives5109) {
  // Our kernel refuses a hello under a name in use; here the server's own
  // name, reached through a second server entry so the call leaves the station.
  const std::string ini = temp_.File("vq7man.ini");
  const std::string address = test::Address(*serverKernel_);
  WriteAll(ini, "[Network]\nCredential=installation-secret\nListen=0\n[NetServers]\nALIAS=" + address + "\n" +
                    std::string(kServer) + "=" + address + "\n");
  ShellState().ServerName = "ALIAS";
  try {
    InitManagerNetKernel(kServer, ini);
    ADD_FAILURE() << "no 5109";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 5109);
    EXPECT_NE(e.Message().find("Manager Station with same network name 'VQ7SRV' is already running"),
              std::string::npos);
  }
  ShellState().ServerName = kServer;
  EXPECT_EQ(ManagerNetKernel(), nullptr);
  SetNetKernel(manager_.get());

  InitManagerNetKernel("MAN2", ini);
  ASSERT_NE(ManagerNetKernel(), nullptr);
  EXPECT_TRUE(ManagerNetKernel()->IsConnected(kServer));
  EXPECT_NE(AllLog().find("*** Manager Station 7.6.5.459 started, ininame = " + ini + ", netname = MAN2 ***"),
            std::string::npos);
  {
    TBatonRelease release;
    StopManagerNetKernel();
  }
  SetNetKernel(manager_.get());
}

TEST_F(LoginCallTest, ServerIniFilesComeDownAndGoBackWithoutWipingTheServerCopy) {
  server_->files["user1007"] = "[a]\nx=1\n";
  server_->files["dflt"] = "[d]\n";
  const std::string user = temp_.File("user.ini"), dflt = temp_.File("dflt.ini"), tmpl = temp_.File("tmpl.ini");
  DownloadUserIni(kServer, 1007, user);
  DownloadDfltIni(kServer, dflt);
  DownloadTmplIni(kServer, tmpl);
  EXPECT_EQ(ReadAll(user), "[a]\nx=1\n");
  EXPECT_EQ(ReadAll(dflt), "[d]\n");
  EXPECT_TRUE(std::filesystem::exists(tmpl));
  EXPECT_EQ(ReadAll(tmpl), "");

  WriteAll(user, "[a]\nx=2\n");
  UploadUserIni(kServer, 1007, user);
  UploadTmplIni(kServer, tmpl);  // empty: not sent
  EXPECT_EQ(server_->files["user1007"], "[a]\nx=2\n");
  EXPECT_EQ(server_->uploads, 1);

  // A failed download leaves an empty file, which must not replace the server's copy.
  server_->failIni = true;
  DownloadUserIni(kServer, 1007, user);
  EXPECT_EQ(ReadAll(user), "");
  UploadUserIni(kServer, 1007, user);
  EXPECT_EQ(server_->files["user1007"], "[a]\nx=2\n");
  std::filesystem::remove(tmpl);
  UploadTmplIni(kServer, tmpl);  // missing: not sent
  EXPECT_EQ(server_->uploads, 1);
}

TEST(ManagerHooks, ADeletedStationItemComesBackOnlyWithPrivilege115) {
  InitManagerHooks();
  std::set<int32_t> held;
  PrivilegeHook.Set([&](int32_t n) { return held.count(n) == 1; });
  TNamedClassifierItem item;
  TRecordStatus target = rsActive;
  item.FStatus = rsActive;
  EXPECT_NO_THROW(StationItemsValidatorHook(&item, target));
  item.FStatus = rsDeleted;
  EXPECT_THROW(StationItemsValidatorHook(&item, target), ProcessErrorException);
  held.insert(115);
  EXPECT_NO_THROW(StationItemsValidatorHook(&item, target));
}

TEST(ManagerTables, ErrorCodesNameTheirPropertyAndAltLanguageNamesFollowTheSwitch) {
  EXPECT_EQ(ErrorCodePropertyName(543), "Status");
  EXPECT_EQ(ErrorCodePropertyName(559), "NetName");
  EXPECT_EQ(ErrorCodePropertyName(575), "FactSrcFact");
  EXPECT_EQ(ErrorCodePropertyName(500), "");
  EXPECT_TRUE(IsEditedInAltLanguage("altname", false));
  EXPECT_FALSE(IsEditedInAltLanguage("Comment", true));
  EXPECT_TRUE(IsEditedInAltLanguage("Comment2", true));
  EXPECT_FALSE(IsEditedInAltLanguage("Comment2", false));
}

}  // namespace
}  // namespace vq::shelltest

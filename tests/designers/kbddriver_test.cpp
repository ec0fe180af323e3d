// Keyboard drivers: the description format and its refusals, loading once per
// path, and fetching a driver from a loopback reference server into "KBDDLL".
#include "designers/keyboard/kbddriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/data/lzw.h"
#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "domain/stations/workmodules.h"
#include "kernel/kernel_test_support.h"
#include "refs/sync/refremote.h"
#include "support/errorcode.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TKeyboardDescription SmallKeyboard() {
  TKeyboardDescription d;
  d.Keys = {{7, 0, 0, 150, 150}, {8, 150, 0, 300, 150}, {9, 0, 150, 150, 120}};
  d.HasZeros = true;
  d.ZeroKey = 9;
  d.DoubleZeroKey = 8;
  d.CanMakeALT = true;
  return d;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Packed(const std::string& bytes) {
  std::string packed;
  EXPECT_EQ(LZWCompressBytes(bytes, packed), kLZWOk);
  return packed;
}

TEST(KeyboardDescription, ReadsWhatItWritesAndDefaultsWithoutOptionalLines) {
  const TKeyboardDescription d = SmallKeyboard();
  const auto read = ParseKeyboardDescription(KeyboardDescriptionText(d));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Keys, d.Keys);
  EXPECT_TRUE(read->HasZeros);
  EXPECT_EQ(read->ZeroKey, 9);
  EXPECT_EQ(read->DoubleZeroKey, 8);
  EXPECT_TRUE(read->CanMakeALT);

  // Windows line ends, blank lines and no "zeros" or "alt": no fixed keys, no ALT.
  const auto plain = ParseKeyboardDescription("VQ7KBD 1\r\n\r\nkey 1 0 0 100000 100000\r\n");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Keys.size(), 1u);
  EXPECT_FALSE(plain->HasZeros);
  EXPECT_EQ(plain->ZeroKey, -1);
  EXPECT_FALSE(plain->CanMakeALT);
}

TEST(KeyboardDescription, RefusesWhatIsNoDescription) {
  std::string many = "VQ7KBD 1\n";
  for (int i = 0; i <= kMaxKbdKeys; ++i) many += "key " + std::to_string(i) + " 0 0 10 10\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"a native library", std::string("MZ\x90\0\x03\0\0\0", 8) + "This program cannot be run"},
      {"empty", ""},
      {"another version", "VQ7KBD 2\nkey 1 0 0 10 10\n"},
      {"garbage line", "VQ7KBD 1\nkey 1 0 0 10 10\nhello\n"},
      {"missing field", "VQ7KBD 1\nkey 1 0 0 10\n"},
      {"not a number", "VQ7KBD 1\nkey 1 0 0 10 1O\n"},
      {"negative left", "VQ7KBD 1\nkey 1 -1 0 10 10\n"},
      {"height over the range", "VQ7KBD 1\nkey 1 0 0 10 100001\n"},
      {"repeated code", "VQ7KBD 1\nkey 1 0 0 10 10\nkey 1 20 0 10 10\n"},
      {"negative code", "VQ7KBD 1\nkey -1 0 0 10 10\n"},
      {"two zeros lines", "VQ7KBD 1\nzeros 1 2\nzeros 1 2\n"},
      {"alt other than 0 or 1", "VQ7KBD 1\nalt 2\n"},
      {"over the key limit", many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reason;
    EXPECT_FALSE(ParseKeyboardDescription(c.text, &reason));
    EXPECT_FALSE(reason.empty());
  }
  // Exactly the limit is still a keyboard.
  many.resize(many.rfind("key "));
  EXPECT_TRUE(ParseKeyboardDescription(many));
}

TEST(KeyboardDescription, ModuleNamesMustBeBareFileNames) {
  const struct {
    const char* name;
    bool bare;
  } cases[] = {
      {"KBD64.DLL", true}, {"kbd", true},         {"", false},      {".", false},
      {"..", false},       {"../KBD.DLL", false}, {"a/b", false},   {"a\\b", false},
      {"C:KBD", false},    {"KBD..DLL", false},   {"KB\nD", false}, {"KB\x7F", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBareModuleFileName(c.name), c.bare) << c.name;
}

class KeyboardDriverTest : public KernelFixture {
 protected:
  KeyboardDriverTest() { UnloadKeyboardDrivers(); }
  ~KeyboardDriverTest() override { UnloadKeyboardDrivers(); }
  TTempFolder temp_{"vq_kbddriver"};
};

TEST_F(KeyboardDriverTest, OnePathIsReadOnceAndTheCurrentDriverAnswers) {
  const std::filesystem::path a = std::filesystem::path(temp_.Path()) / "A.DLL";
  const std::filesystem::path b = std::filesystem::path(temp_.Path()) / "B.DLL";
  WriteFile(a, KeyboardDescriptionText(SmallKeyboard()));
  WriteFile(b, "VQ7KBD 1\nkey 1 0 0 11 11\n");

  int32_t zero = 0, doubleZero = 0;
  EXPECT_FALSE(DriverFixedZeros(zero, doubleZero));  // nothing loaded yet
  EXPECT_EQ(zero, -1);

  ASSERT_TRUE(LoadKeyboardDriver(a.string()));
  EXPECT_TRUE(DriverCanMakeALT());
  EXPECT_TRUE(DriverFixedZeros(zero, doubleZero));
  EXPECT_EQ(zero, 9);
  EXPECT_EQ(doubleZero, 8);

  // A second keyboard without fixed keys answers -1 for both.
  ASSERT_TRUE(LoadKeyboardDriver(b.string()));
  EXPECT_FALSE(DriverFixedZeros(zero, doubleZero));
  EXPECT_EQ(zero, -1);
  EXPECT_EQ(doubleZero, -1);
  EXPECT_FALSE(DriverCanMakeALT());

  // The file changes on disk, but a loaded path is not read again.
  WriteFile(a, "VQ7KBD 1\n");
  ASSERT_TRUE(LoadKeyboardDriver(a.string()));
  std::vector<TKbdDriverKey> keys;
  DriverGetKeys([&](const TKbdDriverKey& k) { keys.push_back(k); });
  EXPECT_EQ(keys, SmallKeyboard().Keys);
  EXPECT_TRUE(FindKeyboardDriver(b.string()));
  EXPECT_FALSE(FindKeyboardDriver((std::filesystem::path(temp_.Path()) / "C.DLL").string()));
}

TEST_F(KeyboardDriverTest, ABadFileLeavesTheCurrentDriverAndIsTriedAgain) {
  const std::filesystem::path good = std::filesystem::path(temp_.Path()) / "GOOD.DLL";
  const std::filesystem::path bad = std::filesystem::path(temp_.Path()) / "BAD.DLL";
  WriteFile(good, KeyboardDescriptionText(SmallKeyboard()));
  WriteFile(bad, std::string("MZ\x90\0", 4));
  ASSERT_TRUE(LoadKeyboardDriver(good.string()));
  EXPECT_FALSE(LoadKeyboardDriver(bad.string()));
  EXPECT_FALSE(LoadKeyboardDriver((std::filesystem::path(temp_.Path()) / "MISSING.DLL").string()));
  EXPECT_TRUE(DriverCanMakeALT());  // still the good one
  // An oversized file is refused without being parsed.
  const std::filesystem::path huge = std::filesystem::path(temp_.Path()) / "HUGE.DLL";
  WriteFile(huge, "VQ7KBD 1\n" + std::string(70 * 1024, '\n'));
  EXPECT_FALSE(LoadKeyboardDriver(huge.string()));

  WriteFile(bad, KeyboardDescriptionText(SmallKeyboard()));
  EXPECT_TRUE(LoadKeyboardDriver(bad.string()));
}

// The manager (A) fetches from a loopback reference server (B).
class KeyboardDriverFetchTest : public KeyboardDriverTest {
 protected:
  KeyboardDriverFetchTest() {
    StartStationPair(a_, b_);
    RefServerName = "B";
    served_ = Packed(KeyboardDescriptionText(SmallKeyboard()));
    calls_ = 0;
    RegisterOwnServerFunction("AGetWorkModFile", [](const TArrayOfConst& args, TArrayOfConst& results) {
      ++calls_;
      results.push_back(TVarRec(served_));
    });
    RegisterExceptErrors({474, 475, 701});
  }
  ~KeyboardDriverFetchTest() override {
    StopStationPair(*a_, *b_);
    RefServerName.clear();
  }
  std::filesystem::path Driver(const std::string& name) const {
    return std::filesystem::path(KeyboardDriverFolder(temp_.Path())) / name;
  }
  // The code PrepareKeyboardDriver raises; 0 when it answers true.
  int32_t Prepare(const std::string& name, int32_t ident, TWModDescList* descriptions = nullptr) {
    return CodeOf([&] { EXPECT_TRUE(PrepareKeyboardDriver(name, ident, temp_.Path(), descriptions)); });
  }

  static inline std::string served_;
  static inline std::atomic<int> calls_{0};
  std::unique_ptr<TNetKernel> a_, b_;
};

TEST_F(KeyboardDriverFetchTest, AnUndescribedModuleIsFetchedOnceAndThenUsedWithoutTheServer) {
  EXPECT_EQ(Prepare("KBD64.DLL", 1), 0);
  EXPECT_EQ(calls_.load(), 1);
  EXPECT_EQ(ReadFile(Driver("KBD64.DLL")), KeyboardDescriptionText(SmallKeyboard()));
  ASSERT_TRUE(LoadKeyboardDriver(Driver("KBD64.DLL").string()));
  EXPECT_TRUE(DriverCanMakeALT());

  // With the server gone, the file already in the folder serves.
  StopStationPair(*a_, *b_);
  StartStationPair(a_, b_);
  RegisterOwnServerFunction("AGetWorkModFile", [](const TArrayOfConst&, TArrayOfConst&) { throw Exception("gone"); });
  EXPECT_EQ(Prepare("KBD64.DLL", 1), 0);
  EXPECT_EQ(calls_.load(), 1);
  // While a missing one raises the remote-call failure.
  EXPECT_THROW(PrepareKeyboardDriver("OTHER.DLL", 1, temp_.Path(), nullptr), ERPCRunCdeclException);
  EXPECT_FALSE(std::filesystem::exists(Driver("OTHER.DLL")));
}

TEST_F(KeyboardDriverFetchTest, ModulesOfAnotherClassAndNamesOutsideTheFolderAreRefused) {
  TWModDescList descriptions;
  auto* printer = new TWModDescript;
  printer->FFileName = "PRN.DLL";
  printer->FModIdent = 1;
  printer->FAClass = 1180;
  descriptions.AddSorted(printer);
  auto* keyboard = new TWModDescript;
  keyboard->FFileName = "KBD.DLL";
  keyboard->FModIdent = 1;
  keyboard->FAClass = kKeyboardModuleClass;
  descriptions.AddSorted(keyboard);

  EXPECT_EQ(Prepare("KBD.DLL", 1, &descriptions), 0);
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("PRN.DLL", 1, temp_.Path(), &descriptions); }), 474);
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("../PRN.DLL", 1, temp_.Path(), nullptr); }), 474);
  // Without a name or with a negative ident, it is refused quietly.
  ErrorKernel().ClearErrorSpecials(474);
  EXPECT_FALSE(PrepareKeyboardDriver("", 1, temp_.Path(), nullptr));
  auto* unnumbered = new TWModDescript;
  unnumbered->FFileName = "PRN.DLL";
  unnumbered->FModIdent = -1;
  unnumbered->FAClass = 1180;
  descriptions.AddSorted(unnumbered);
  EXPECT_FALSE(PrepareKeyboardDriver("PRN.DLL", -1, temp_.Path(), &descriptions));
  EXPECT_EQ(calls_.load(), 1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp_.Path()) / "PRN.DLL"));
}

TEST_F(KeyboardDriverFetchTest, UnpackingAndFolderFailuresLeaveNoFile) {
  served_ = "\xFF\xFF\xFF";  // not LZW
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("KBD.DLL", 1, temp_.Path(), nullptr); }), 701);
  served_.clear();  // unpacks to nothing
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("KBD.DLL", 1, temp_.Path(), nullptr); }), 701);
  // Unpacks past the most a description takes (64 KiB): stopped there.
  served_ = Packed(std::string(64 * 1024 + 1, '\n'));
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("KBD.DLL", 1, temp_.Path(), nullptr); }), 701);
  EXPECT_TRUE(std::filesystem::is_empty(KeyboardDriverFolder(temp_.Path())));
  served_ = Packed(std::string(64 * 1024, '\n'));
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("FULL.DLL", 1, temp_.Path(), nullptr); }), 0);
  EXPECT_EQ(ReadFile(Driver("FULL.DLL")).size(), 64u * 1024);
  std::filesystem::remove(Driver("FULL.DLL"));

  // The driver folder's place is taken by a file.
  TTempFolder other{"vq_kbddriver"};
  WriteFile(KeyboardDriverFolder(other.Path()), "x");
  EXPECT_EQ(CodeOf([&] { PrepareKeyboardDriver("KBD.DLL", 1, other.Path(), nullptr); }), 475);

  // Reports that do not raise answer false.
  ErrorKernel().ClearErrorSpecials(701);
  served_ = "\xFF\xFF\xFF";
  EXPECT_FALSE(PrepareKeyboardDriver("KBD.DLL", 1, temp_.Path(), nullptr));
}

}  // namespace
}  // namespace vq::test

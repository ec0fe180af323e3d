// Texts sealed with the local database key: what opens, what stays as it
// is, and which texts a save scope seals.
#include <gtest/gtest.h>

#include <string>

#include "localdb/qdb/qdbnotify.h"
#include "localdb/sqlite/sealedtext.h"
#include "rtl/scopeguard.h"

namespace vq {
namespace {

TEST(SealedText, OpensWithItsKeyAndLeavesEverythingElseAsItIs) {
  const std::string sealed = SealText("s3cret-pin");
  ASSERT_TRUE(IsSealedText(sealed));
  EXPECT_EQ(sealed.find("s3cret"), std::string::npos);
  EXPECT_NE(SealText("s3cret-pin"), sealed) << "a fresh nonce per value";
  std::string damaged = sealed;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string stored;
    std::string read;
  } cases[] = {
      {"sealed", sealed, "s3cret-pin"},
      {"plain, as older files hold it", "s3cret-pin", "s3cret-pin"},
      {"empty", "", ""},
      {"damaged: kept, not lost", damaged, damaged},
      {"the mark without a body", "{VQSEALED1}", "{VQSEALED1}"},
      {"the mark with a short body", "{VQSEALED1}QUJD", "{VQSEALED1}QUJD"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenSealedText(c.stored), c.read) << c.what;
  EXPECT_EQ(SealText(""), "");

  // Another key does not open it.
  ScopeExit restore([] { SetLocalDBKey(""); });
  SetLocalDBKey("another local key");
  EXPECT_EQ(OpenSealedText(sealed), sealed);
  const std::string other = SealText("s3cret-pin");
  SetLocalDBKey("");
  EXPECT_EQ(OpenSealedText(other), other);
  EXPECT_EQ(OpenSealedText(sealed), "s3cret-pin");
}

TEST(SealedText, ASaveScopeSealsTheTextsItNames) {
  EXPECT_FALSE(SealingTexts());
  EXPECT_EQ(StoredText("pin-1"), "pin-1");
  {
    const TSealedTextScope outer({"pin-1", ""});
    EXPECT_TRUE(SealingTexts());
    {
      const TSealedTextScope inner({"pin-2"});
      EXPECT_EQ(OpenSealedText(StoredText("pin-2")), "pin-2");
      EXPECT_TRUE(IsSealedText(StoredText("pin-2")));
    }
    EXPECT_EQ(StoredText("pin-2"), "pin-2") << "the inner scope ended";
    EXPECT_TRUE(IsSealedText(StoredText("pin-1")));
    EXPECT_EQ(StoredText(""), "");
    EXPECT_EQ(StoredText("pin-10"), "pin-10");
    // A value that did not open stays as it was read, not sealed twice.
    const std::string unopened = SealText("x");
    const TSealedTextScope again({unopened});
    EXPECT_EQ(StoredText(unopened), unopened);
  }
  EXPECT_FALSE(SealingTexts());
}

}  // namespace
}  // namespace vq

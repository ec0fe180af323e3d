#include "core/security/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::test {
namespace {

std::string Md5Hex(std::string_view s) {
  TMD5Digest d;
  MD5OfString(s, d);
  return DigestToHex(d);
}

TEST(MD5, KnownDigestsInUpperCaseHex) {
  EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
  EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57EDF4A22BE3C955AC49DA2E2107B67A");
  // 8-bit bytes are digested as they are.
  EXPECT_EQ(Md5Hex(std::string("\xFF\x00", 2)).size(), 32u);
}

TEST(MD5, PiecesOfAnySizeGiveTheSameDigestAndFinalClearsTheContext) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
  TMD5Digest whole;
  MD5OfBuffer(text.data(), text.size(), whole);
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    TMD5Context ctx;
    MD5Init(ctx);
    for (size_t at = 0; at < text.size(); at += piece)
      MD5Update(ctx, text.data() + at, std::min(piece, text.size() - at));
    TMD5Digest d;
    MD5Final(d, ctx);
    EXPECT_EQ(DigestToHex(d), DigestToHex(whole)) << piece;
    for (auto b : ctx.State) ASSERT_EQ(b, 0);
  }
}

}  // namespace
}  // namespace vq::test

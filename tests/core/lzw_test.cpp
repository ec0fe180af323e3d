#include "core/data/lzw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rtl/streams.h"

namespace vq::test {
namespace {

constexpr int64_t kUnbounded = INT64_MAX;

// Lists the codes of a packed stream the way a reader sees them: 257 widens,
// 258 returns to 9 bits, 256 ends.
std::vector<int> Codes(const std::string& packed) {
  std::vector<int> codes;
  uint32_t buffer = 0;
  int bits = 0;
  int width = 9;
  size_t pos = 0;
  for (;;) {
    while (bits < width) {
      if (pos == packed.size()) return codes;
      buffer |= uint32_t(uint8_t(packed[pos++])) << bits;
      bits += 8;
    }
    const int code = int(buffer & ((1u << width) - 1));
    buffer >>= width;
    bits -= width;
    codes.push_back(code);
    if (code == 256) return codes;
    if (code == 257) ++width;
    if (code == 258) width = 9;
  }
}

std::string Pack(const std::string& data) {
  std::string out;
  EXPECT_EQ(LZWCompressBytes(data, out), kLZWOk);
  return out;
}

std::string Noise(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = char(gen() & 0xFF);
  return s;
}

TEST(LZW, SmallInputsPackToExactBytes) {
  struct Case {
    std::string input;
    std::string packed;
  } cases[] = {
      {"", ""},
      // 'A' and the end code, 9 bits each: 18 bits in 3 bytes.
      {"A", std::string("\x41\x00\x02", 3)},
      // 'a', the new string "aa" (259), the end.
      {"aaa", std::string("\x61\x06\x02\x04", 4)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pack(c.input), c.packed) << c.input;
    std::string back;
    EXPECT_EQ(LZWDecompressBytes(c.packed, back, kUnbounded), kLZWOk);
    EXPECT_EQ(back, c.input);
  }
}

TEST(LZW, CodeFiveHundredElevenIsPrecededByAWidening) {
  const std::string run(40000, 'x');
  const auto packed = Pack(run);
  const auto codes = Codes(packed);
  int widen = -1;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 257) {
      widen = int(i);
      break;
    }
  ASSERT_GT(widen, 0);
  // The code that needed the wider form follows at once, and it is 511.
  EXPECT_EQ(codes[widen + 1], 511);
  EXPECT_EQ(codes[widen - 1], 510);
  std::string back;
  EXPECT_EQ(LZWDecompressBytes(packed, back, kUnbounded), kLZWOk);
  EXPECT_EQ(back, run);
}

TEST(LZW, FullTableClearsAndStartsAgainAtNineBits) {
  const std::string data = Noise(30000, 7);
  const auto packed = Pack(data);
  const auto codes = Codes(packed);
  size_t clear = 0;
  while (clear < codes.size() && codes[clear] != 258) ++clear;
  ASSERT_LT(clear, codes.size());
  // Widening stops at 12 bits: three widen codes before the first clear.
  int widens = 0;
  for (size_t i = 0; i < clear; ++i) widens += codes[i] == 257;
  EXPECT_EQ(widens, 3);
  // Entries 259..4095 were made, one per code written after the first.
  int written = 0;
  for (size_t i = 0; i < clear; ++i) written += codes[i] != 257;
  EXPECT_EQ(written, (4095 - 259 + 1) + 1);
  // After the clear the next code is a plain byte at 9 bits.
  EXPECT_LT(codes[clear + 1], 256);
  std::string back;
  EXPECT_EQ(LZWDecompressBytes(packed, back, kUnbounded), kLZWOk);
  EXPECT_EQ(back, data);
}

TEST(LZW, RoundTripsMixedData) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i % 97) + " of the hall plan\r\n";
  for (const auto& data : {text, Noise(100000, 3), std::string(1, '\0'), std::string(300000, '\xFF')}) {
    std::string back;
    ASSERT_EQ(LZWDecompressBytes(Pack(data), back, kUnbounded), kLZWOk);
    EXPECT_EQ(back, data);
  }
}

TEST(LZW, CorruptInputIsRefused) {
  const auto packed = Pack(Noise(20000, 11));
  std::string out;
  // Cut anywhere before the end code.
  for (size_t cut : {size_t(1), size_t(2), packed.size() / 2, packed.size() - 2})
    EXPECT_EQ(LZWDecompressBytes(packed.substr(0, cut), out, kUnbounded), kLZWCorrupt) << cut;

  auto pack_codes = [](const std::vector<std::pair<int, int>>& codes) {
    std::string s;
    uint32_t buffer = 0;
    int bits = 0;
    for (auto [code, width] : codes) {
      buffer |= uint32_t(code) << bits;
      bits += width;
      while (bits >= 8) {
        s.push_back(char(buffer & 0xFF));
        buffer >>= 8;
        bits -= 8;
      }
    }
    if (bits) s.push_back(char(buffer));
    return s;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> codes;
  } cases[] = {
      {"widen past 12 bits", {{65, 9}, {257, 9}, {257, 10}, {257, 11}, {257, 12}, {256, 12}}},
      {"code ahead of the table", {{65, 9}, {300, 9}, {256, 9}}},
      {"first code not a byte", {{259, 9}, {256, 9}}},
      {"clear followed by a string code", {{65, 9}, {258, 9}, {260, 9}, {256, 9}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LZWDecompressBytes(pack_codes(c.codes), out, kUnbounded), kLZWCorrupt) << c.what;
  // A valid sequence in the same hand-made form decodes.
  EXPECT_EQ(LZWDecompressBytes(pack_codes({{65, 9}, {66, 9}, {259, 9}, {256, 9}}), out, kUnbounded), kLZWOk);
  EXPECT_EQ(out, "ABAB");
}

TEST(LZW, StreamsStartAtTheirPositionAndStopBehindTheEndCode) {
  TStringStream source("skipHELLO HELLO HELLO");
  source.Seek(4, soBeginning);
  TStringStream packed;
  ASSERT_EQ(LZWCompress(source, packed), kLZWOk);
  const std::string tail = "trailing";
  TStringStream input(packed.DataString() + tail);
  TStringStream unpacked;
  ASSERT_EQ(LZWDecompress(input, unpacked, kUnbounded), kLZWOk);
  EXPECT_EQ(unpacked.DataString(), "HELLO HELLO HELLO");
  EXPECT_EQ(input.Position(), int64_t(packed.DataString().size()));

  TStringStream empty, nothing;
  EXPECT_EQ(LZWDecompress(empty, nothing, kUnbounded), kLZWOk);
  EXPECT_EQ(nothing.Size(), 0);
}

TEST(LZW, UnpackingStopsAtTheCallersBound) {
  // 4 MiB of one byte packs to a few kilobytes: a small bomb.
  const std::string data(4 << 20, 'x');
  const std::string packed = Pack(data);
  ASSERT_LT(packed.size(), size_t(16) << 10);
  const int64_t size = int64_t(data.size());
  struct Case {
    int64_t bound;
    int result;
  } cases[] = {
      {size, kLZWOk}, {size + 1, kLZWOk}, {size - 1, kLZWTooLarge}, {1 << 20, kLZWTooLarge}, {0, kLZWTooLarge}};
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(LZWDecompressBytes(packed, out, c.bound), c.result) << c.bound;
    EXPECT_EQ(out.size(), c.result == kLZWOk ? data.size() : 0) << c.bound;

    TStringStream input(packed), unpacked;
    EXPECT_EQ(LZWDecompress(input, unpacked, c.bound), c.result) << c.bound;
    EXPECT_LE(unpacked.Size(), c.bound);
  }
  // An empty source needs no room at all.
  std::string nothing;
  EXPECT_EQ(LZWDecompressBytes("", nothing, 0), kLZWOk);
}

}  // namespace
}  // namespace vq::test

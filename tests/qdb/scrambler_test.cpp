#include "localdb/qdb/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char QDB_TEST_DATA[];

namespace vq {
namespace {

std::vector<std::uint8_t> Pattern(int n) {
  std::vector<std::uint8_t> b(n);
  for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::string Unhex(const std::string& h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

// The transform's constants are frozen: a file written today must read the
// same way in every later build.
TEST(Scrambler, EncodingMatchesTheGoldenFile) {
  std::ifstream in(std::string(QDB_TEST_DATA) + "/scrambler_golden.txt");
  ASSERT_TRUE(in) << "golden file missing";
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '|');) f.push_back(x);
    ASSERT_EQ(f.size(), 5u) << line;
    const std::string key = f[0] == "-" ? "" : Unhex(f[0]);
    const int length = std::stoi(f[1]), offset = std::stoi(f[2]);
    TScrambler s;
    s.SetKey(key);
    auto buf = Pattern(length);
    EXPECT_EQ(s.Checksum(buf.data(), length, offset), std::stoul(f[3])) << line;
    s.Encode(buf.data(), length, offset);
    EXPECT_EQ(Hex(buf.data() + offset, length - offset), f[4] == "-" ? "" : f[4]) << line;
    // Bytes before the offset are never touched.
    EXPECT_EQ(Hex(buf.data(), offset), Hex(Pattern(length).data(), offset));
    ++rows;
  }
  EXPECT_GE(rows, 20);
}

TEST(Scrambler, ChecksumIsSumOfLittleEndianWordsWithLoneLastByte) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFF};
  // 0xABCD + 0x0201 + 0x0403 + 0xFF
  EXPECT_EQ(ScramblerChecksum(0xABCD, data, 5), (0xABCD + 0x0201 + 0x0403 + 0xFF) & 0xFFFF);
  EXPECT_EQ(ScramblerChecksum(0xABCD, data, 0), 43981);
  const std::uint8_t ff[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(ScramblerChecksum(0xABCD, ff, 4), (0xABCD + 0xFFFF + 0xFFFF) & 0xFFFF) << "wraps modulo 65536";
  TScrambler s;
  EXPECT_EQ(s.Checksum(data, 5, 5), 43981) << "an empty range gives the start value";
  EXPECT_EQ(s.Checksum(data, 5, 1), ScramblerChecksum(0xABCD, data + 1, 4));
}

TEST(Scrambler, DecodeRestoresEveryRangeAndKey) {
  std::mt19937 rng(7);
  const std::vector<std::string> keys = {"", std::string(12, 'a'), std::string(13, 'b'), "secret",
                                         std::string(300, 'z')};
  std::vector<int> lengths;
  for (int n = 1; n <= 17; ++n) lengths.push_back(n);
  lengths.push_back(65518);
  for (const auto& key : keys) {
    TScrambler s;
    s.SetKey(key);
    for (int n : lengths) {
      for (int offset : {0, 3}) {
        std::vector<std::uint8_t> buf(n + offset);
        for (auto& b : buf) b = static_cast<std::uint8_t>(rng());
        const auto plain = buf;
        s.Encode(buf.data(), static_cast<std::uint16_t>(buf.size()), static_cast<std::uint16_t>(offset));
        if (n >= 8) {
          EXPECT_NE(buf, plain) << "key " << key.size() << " length " << n;
        }
        s.Decode(buf.data(), static_cast<std::uint16_t>(buf.size()), static_cast<std::uint16_t>(offset));
        EXPECT_EQ(buf, plain) << "key " << key.size() << " length " << n << " offset " << offset;
      }
    }
  }
}

TEST(Scrambler, LaneDecodeGivesTheBytewiseResult) {
  std::mt19937 rng(11);
  TScrambler s;
  s.SetKey("lanes");
  for (int n : {8,  9,  13, 15, 16, 17, 24,  29,  30,  31,  32,   33,   47,    48,   56,
                63, 64, 65, 95, 96, 97, 112, 113, 511, 512, 1001, 4096, 65024, 65518}) {
    for (int offset : {0, 1, 5}) {
      std::vector<std::uint8_t> a(n + offset);
      for (auto& b : a) b = static_cast<std::uint8_t>(rng());
      auto b = a, narrow = a;
      s.Decode(a.data(), static_cast<std::uint16_t>(a.size()), static_cast<std::uint16_t>(offset));
      s.DecodeBytewise(b.data(), static_cast<std::uint16_t>(b.size()), static_cast<std::uint16_t>(offset));
      s.DecodeNarrow(narrow.data(), static_cast<std::uint16_t>(narrow.size()), static_cast<std::uint16_t>(offset));
      EXPECT_EQ(a, b) << "length " << n << " offset " << offset;
      EXPECT_EQ(narrow, b) << "narrow, length " << n << " offset " << offset;
    }
  }
}

// The one-pass decode into another buffer (or in place) gives the bytewise
// decode and the plain bytes' checksum, for lengths around its 56-byte steps
// and 7-byte groups, every key byte in play.
TEST(Scrambler, DecodeCopyGivesTheBytewiseResultAndItsChecksum) {
  std::mt19937 rng(13);
  // "-": never keyed, as the file cache's scrambler is (its word passes are
  // identities).
  for (const std::string key : {"copy", "", "another key entirely", "-"}) {
    TScrambler s;
    if (key != "-") s.SetKey(key);
    for (int n :
         {1, 7, 15, 16, 55, 56, 57, 62, 63, 64, 111, 112, 113, 119, 120, 167, 168, 169, 1000, 4096, 65517, 65518}) {
      std::vector<std::uint8_t> encoded(n);
      for (auto& b : encoded) b = static_cast<std::uint8_t>(rng());
      auto expected = encoded;
      s.DecodeBytewise(expected.data(), static_cast<std::uint16_t>(n), 0);
      const std::uint16_t sum = s.Checksum(expected.data(), static_cast<std::uint16_t>(n), 0);
      // Guard bytes on both sides of the target stay as they were.
      std::vector<std::uint8_t> target(n + 128, 0xEE);
      EXPECT_EQ(s.DecodeCopy(encoded.data(), target.data() + 64, static_cast<std::uint16_t>(n)), sum)
          << "key " << key << " length " << n;
      EXPECT_EQ(std::vector<std::uint8_t>(target.begin() + 64, target.begin() + 64 + n), expected)
          << "key " << key << " length " << n;
      EXPECT_EQ(
          std::count(target.begin(), target.begin() + 64, 0xEE) + std::count(target.end() - 64, target.end(), 0xEE),
          128)
          << "key " << key << " length " << n;
      auto inPlace = encoded;
      EXPECT_EQ(s.DecodeCopy(inPlace.data(), inPlace.data(), static_cast<std::uint16_t>(n)), sum);
      EXPECT_EQ(inPlace, expected) << "in place, key " << key << " length " << n;
    }
  }
  // The pass-through kinds copy and sum as their Checksum does.
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  std::vector<std::uint8_t> out(5);
  TSummedNullScrambler summed;
  EXPECT_EQ(summed.DecodeCopy(bytes.data(), out.data(), 5), summed.Checksum(bytes.data(), 5, 0));
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(TNullScrambler().DecodeCopy(bytes.data(), out.data(), 5), 21315);
}

// DecodeCopy as on processors without 64-byte shuffles (with AVX2 the
// checksum is summed in the decode's last pass, and a scrambler never keyed
// leaves its word passes out) against the bytewise decode: lengths around
// its 32-byte vectors, 28-byte permutation steps and tails, then random
// lengths, keys and bytes, into another buffer and in place; DecodeNarrow
// gives the same bytes.
TEST(Scrambler, DecodeCopyNarrowGivesTheBytewiseResultAndItsChecksum) {
  std::mt19937 rng(17);
  struct Case {
    std::string key;  // "-": never keyed, as the file cache's scrambler is
    int length;
  };
  std::vector<Case> cases;
  for (const std::string key : {"chunks", "-"})
    for (int n : {1, 31, 32, 33, 57, 58, 59, 63, 64, 65, 85, 86, 87, 95, 96, 97, 4095, 4096, 65516, 65517, 65518})
      cases.push_back({key, n});
  for (int i = 0; i < 200; ++i) {
    std::string key(rng() % 20, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    cases.push_back({i % 4 == 0 ? "-" : key, static_cast<int>(1 + rng() % (i % 2 ? 300 : 65518))});
  }
  for (const Case& c : cases) {
    TScrambler s;
    if (c.key != "-") s.SetKey(c.key);
    const int n = c.length;
    const auto length = static_cast<std::uint16_t>(n);
    std::vector<std::uint8_t> encoded(n);
    for (auto& b : encoded) b = static_cast<std::uint8_t>(rng());
    auto expected = encoded;
    s.DecodeBytewise(expected.data(), length, 0);
    const std::uint16_t sum = s.Checksum(expected.data(), length, 0);
    std::vector<std::uint8_t> target(n + 128, 0xEE);
    ASSERT_EQ(s.DecodeCopyNarrow(encoded.data(), target.data() + 64, length), sum)
        << "key " << c.key.size() << " length " << n;
    ASSERT_EQ(std::vector<std::uint8_t>(target.begin() + 64, target.begin() + 64 + n), expected)
        << "key " << c.key.size() << " length " << n;
    ASSERT_EQ(std::count(target.begin(), target.begin() + 64, 0xEE) + std::count(target.end() - 64, target.end(), 0xEE),
              128)
        << "key " << c.key.size() << " length " << n;
    auto inPlace = encoded;
    ASSERT_EQ(s.DecodeCopyNarrow(inPlace.data(), inPlace.data(), length), sum);
    ASSERT_EQ(inPlace, expected) << "in place, key " << c.key.size() << " length " << n;
    inPlace = encoded;
    s.DecodeNarrow(inPlace.data(), length, 0);
    ASSERT_EQ(inPlace, expected) << "DecodeNarrow, key " << c.key.size() << " length " << n;
  }
}

TEST(Scrambler, KeyExpansion) {
  auto expanded = [](const std::string& k) {
    TScrambler s;
    s.SetKey(k);
    return std::string(reinterpret_cast<const char*>(s.ExpandedKey()), TScrambler::kKeyBytes);
  };
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(TScrambler().ExpandedKey()), 13), std::string(13, '\0'))
      << "a scrambler never keyed uses the all-zero key";
  std::string a(128, 'q'), b = a;
  a += std::string(72, 'A');
  b += std::string(72, 'B');
  EXPECT_EQ(expanded(a), expanded(b)) << "only the first 128 characters count";
  std::string c(128, 'q'), d = c;
  d[100] = 'r';
  EXPECT_NE(expanded(c), expanded(d)) << "a late character still changes the key";
  EXPECT_NE(expanded("abc"), expanded("abd"));
  EXPECT_NE(expanded(std::string(12, 'x')), expanded(std::string(13, 'x')));
}

TEST(Scrambler, NullScramblerPassesThrough) {
  TNullScrambler n;
  auto buf = Pattern(40);
  const auto plain = buf;
  n.SetKey("anything");
  n.Encode(buf.data(), 40, 0);
  EXPECT_EQ(buf, plain);
  EXPECT_EQ(n.Checksum(buf.data(), 40, 2), 21315);
  EXPECT_EQ(n.Version(), 0);
  EXPECT_EQ(TScrambler().Version(), 1);
}

TEST(Scrambler, AqtimeSwitchSelectsThePassThroughScrambler) {
  struct Case {
    std::vector<const char*> argv;
    bool null;
  } cases[] = {
      {{"prog"}, false},           {{"prog", "-aqtime"}, true},   {{"prog", "/AQTime"}, true},
      {{"prog", "aqtime"}, false}, {{"prog", "-aqtimes"}, false},
  };
  for (auto& c : cases) {
    SetUseNullScramblerFromArgs(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(UseNullScrambler(), c.null) << c.argv.back();
    EXPECT_EQ(CreateScrambler()->Version(), c.null ? 0 : 1);
  }
  SetUseNullScrambler(false);
}

}  // namespace
}  // namespace vq

#include "refs/streams/netformat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace vq::test {
namespace {

std::string FormatBytes(std::initializer_list<int> b) {
  std::string s;
  for (int x : b) s.push_back(static_cast<char>(x));
  return s;
}

template <class F>
std::string Written(F f) {
  std::string out;
  {
    TNetDataWriter w(out);
    f(w);
  }
  return out;
}

TEST(NetFormatInteger, TakesTheSmallestTagAndReadsBack) {
  struct Case {
    int64_t value;
    TNetTag tag;
    size_t size;
  } cases[] = {
      {0, TNetTag::Int8, 2},
      {-128, TNetTag::Int8, 2},
      {127, TNetTag::Int8, 2},
      {128, TNetTag::Int16, 3},
      {-129, TNetTag::Int16, 3},
      {32767, TNetTag::Int16, 3},
      {32768, TNetTag::Int32, 5},
      {-32769, TNetTag::Int32, 5},
      {INT32_MAX, TNetTag::Int32, 5},
      {INT32_MIN, TNetTag::Int32, 5},
      {int64_t{INT32_MAX} + 1, TNetTag::Int64, 9},
      {int64_t{INT32_MIN} - 1, TNetTag::Int64, 9},
      {INT64_MIN, TNetTag::Int64, 9},
  };
  for (const Case& c : cases) {
    const std::string s = Written([&](TNetDataWriter& w) { w.WriteInteger(c.value); });
    ASSERT_EQ(s.size(), c.size) << c.value;
    EXPECT_EQ(static_cast<TNetTag>(s[0]), c.tag) << c.value;
    TNetDataReader r(s.data(), s.size());
    EXPECT_EQ(r.ReadInteger(), c.value);
    EXPECT_TRUE(r.AtEnd());
  }
  EXPECT_EQ(Written([](TNetDataWriter& w) { w.WriteInteger(300); }), FormatBytes({0x03, 0x2C, 0x01}));
}

TEST(NetFormatDateTime, IsWrittenAsIntegerMilliseconds) {
  EXPECT_EQ(Written([](TNetDataWriter& w) { w.WriteDateTimeMs(0.5); }), FormatBytes({0x04, 0x00, 0x2E, 0x93, 0x02}));
  EXPECT_EQ(DateTimeToNetMs(0.5), 43200000);
  EXPECT_EQ(DateTimeToNetMs(1.5), 129600000);
  // A date in 2026 needs more than 32 bits of milliseconds.
  const std::string s = Written([](TNetDataWriter& w) { w.WriteDateTimeMs(46000.25); });
  EXPECT_EQ(static_cast<TNetTag>(s[0]), TNetTag::Int64);
  TNetDataReader r(s.data(), s.size());
  EXPECT_DOUBLE_EQ(NetMsToDateTime(r.ReadInteger()), 46000.25);
  EXPECT_EQ(NetMsToDateTime(0), 0.0);
  EXPECT_THROW(DateTimeToNetMs(std::numeric_limits<double>::infinity()), ENetStreamError);
  EXPECT_THROW(DateTimeToNetMs(1e300), ENetStreamError);
}

TEST(NetFormatString, LengthChoosesShortOrLongTag) {
  const std::string s255 = Written([](TNetDataWriter& w) { w.WriteAnsiString(std::string(255, 'x')); });
  ASSERT_EQ(s255.size(), 2u + 255u);
  EXPECT_EQ(s255[0], 6);
  EXPECT_EQ(static_cast<uint8_t>(s255[1]), 255);
  const std::string s256 = Written([](TNetDataWriter& w) { w.WriteAnsiString(std::string(256, 'y')); });
  ASSERT_EQ(s256.size(), 5u + 256u);
  EXPECT_EQ(s256[0], 12);
  EXPECT_EQ(s256.substr(1, 4), FormatBytes({0x00, 0x01, 0x00, 0x00}));
  for (const std::string* s : {&s255, &s256}) {
    TNetDataReader r(s->data(), s->size());
    const TNetTag t = r.ReadTag();
    EXPECT_EQ(r.ReadTextPayload(t).size(), s == &s255 ? 255u : 256u);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(NetFormatString, TextAndWideTextFollowTheChoiceRules) {
  struct Case {
    const char* text;
    bool wide;
    TNetTag tag;
  } cases[] = {
      {"abc", false, TNetTag::String},
      {"caf\xC3\xA9", false, TNetTag::Utf8String},      // byte above 127
      {"abc", true, TNetTag::String},                   // pure ASCII
      {"a\xC3\xA9", true, TNetTag::Utf8String},         // 3 UTF-8 bytes < 2 * 2 units
      {"\xD0\x9F\xD1\x80", true, TNetTag::WideString},  // 4 bytes, not shorter than 2 * 2
      {"\xE4\xB8\xAD", true, TNetTag::WideString},      // 3 bytes >= 2 * 1
      {"", true, TNetTag::WideString},                  // 0 is not below 0
      {"\xF0\x9F\x98\x80", true, TNetTag::WideString},  // surrogate pair
  };
  for (const Case& c : cases) {
    const std::string s = Written([&](TNetDataWriter& w) {
      if (c.wide)
        w.WriteWideString(c.text);
      else
        w.WriteString(c.text);
    });
    EXPECT_EQ(static_cast<TNetTag>(s[0]), c.tag) << c.text;
    TNetDataReader r(s.data(), s.size());
    const TNetTag t = r.ReadTag();
    EXPECT_EQ(r.ReadTextPayload(t), c.text);
    EXPECT_TRUE(r.AtEnd());
  }
  EXPECT_EQ(Written([](TNetDataWriter& w) { w.WriteWideString("\xD0\x9F"); }),
            FormatBytes({18, 1, 0, 0, 0, 0x1F, 0x04}));
}

TEST(NetFormatString, AsciiTextIsFoundWhereverAByteAbove127Stands) {
  // Lengths around the word size and the tag limit, a high byte at every
  // place (the checks read several bytes at once, the tail overlapping).
  for (size_t n : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 255, 256, 300}) {
    const std::string ascii(n, 'a');
    EXPECT_TRUE(IsAsciiText(ascii)) << n;
    const std::string asAnsi = Written([&](TNetDataWriter& w) {
      w.WriteByte(1);
      w.WriteAnsiString(ascii);
    });
    EXPECT_EQ(Written([&](TNetDataWriter& w) {
                w.WriteByte(1);
                EXPECT_TRUE(w.WriteAsciiText(ascii)) << n;
              }),
              asAnsi)
        << n;
    for (size_t at = 0; at < n; ++at) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(IsAsciiText(text)) << n << " at " << at;
      const std::string written = Written([&](TNetDataWriter& w) {
        w.WriteByte(1);
        EXPECT_FALSE(w.WriteAsciiText(text)) << n << " at " << at;
      });
      // The bytes copied before the check failed are not kept.
      EXPECT_EQ(written, "\x01") << n << " at " << at;
    }
  }
}

TEST(NetFormatIdent, ReservedNamesBecomeTheirTags) {
  struct Case {
    const char* ident;
    std::string bytes;
  } cases[] = {
      {"false", FormatBytes({8})},
      {"TRUE", FormatBytes({9})},
      {"null", FormatBytes({0})},
      {"NIL", FormatBytes({13})},
      {"Foo", FormatBytes({7, 3, 'F', 'o', 'o'})},
  };
  for (const Case& c : cases) EXPECT_EQ(Written([&](TNetDataWriter& w) { w.WriteIdent(c.ident); }), c.bytes) << c.ident;
}

TEST(NetFormatExtended, KnownBytes) {
  uint8_t b[10];
  DoubleToExtended(1.0, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 10), FormatBytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  DoubleToExtended(-2.0, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 10), FormatBytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
}

TEST(NetFormatExtended, EveryDoubleRoundTripsBitForBit) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.1,
                                M_PI,
                                DBL_MIN,
                                DBL_TRUE_MIN,
                                -DBL_TRUE_MIN,
                                DBL_MIN - DBL_TRUE_MIN,
                                DBL_MAX,
                                -DBL_MAX,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                123456789.123456789};
  std::mt19937_64 rng(42);
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<double>(rng()));
  for (double v : values) {
    uint8_t b[10];
    DoubleToExtended(v, b);
    const double back = ExtendedToDouble(b);
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(v)) << v;
  }
}

TEST(NetFormatExtended, WiderValuesRoundToNearestEven) {
  auto make = [](uint64_t mant, uint16_t se) {
    uint8_t b[10];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(mant >> (8 * i));
    b[8] = static_cast<uint8_t>(se);
    b[9] = static_cast<uint8_t>(se >> 8);
    return ExtendedToDouble(b);
  };
  const double next = std::nextafter(1.0, 2.0);
  EXPECT_EQ(make(0x8000000000000400ull, 0x3FFF), 1.0);                        // tie, even stays
  EXPECT_EQ(make(0x8000000000000401ull, 0x3FFF), next);                       // above the tie
  EXPECT_EQ(make(0x8000000000000C00ull, 0x3FFF), std::nextafter(next, 2.0));  // tie, odd rounds up
  EXPECT_EQ(make(0xFFFFFFFFFFFFFFFFull, 0x3FFF), 2.0);                        // carry into the exponent
  EXPECT_TRUE(std::isinf(make(0x8000000000000000ull, 0x3FFF + 1024)));
  EXPECT_TRUE(std::isinf(make(0xFFFFFFFFFFFFFFFFull, 0x3FFF + 1023)));  // a carry past the largest exponent
  EXPECT_EQ(make(0x8000000000000000ull, 0x3FFF - 1022), DBL_MIN);       // the smallest normal
  EXPECT_EQ(make(0xFFFFFFFFFFFFFFFFull, 0x3FFF - 1023), DBL_MIN);       // a subnormal rounding up to it
  EXPECT_EQ(make(0x8000000000000000ull, 1), 0.0);                       // far below the double range
  EXPECT_EQ(make(0x4000000000000000ull, 0x3FFF), 0.5);                  // unnormal significand
  EXPECT_EQ(make(0x8000000000000000ull, 0x3FFF - 1074), DBL_TRUE_MIN);
}

TEST(NetFormatReader, RefusesSizesBeyondWhatRemainsBeforeAllocating) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"long string", FormatBytes({12, 0x40, 0x42, 0x0F, 0x00, 'a', 'b'})},
      {"negative long string", FormatBytes({12, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"wide string", FormatBytes({18, 0xFF, 0xFF, 0xFF, 0x3F, 'a', 0})},
      {"utf8 string", FormatBytes({20, 0x05, 0, 0, 0, 'a'})},
      {"binary", FormatBytes({10, 0x7F, 0xFF, 0xFF, 0xFF})},
      {"short string", FormatBytes({6, 9, 'a'})},
      {"truncated int32", FormatBytes({4, 1, 2})},
      {"truncated extended", FormatBytes({5, 0, 0, 0})},
      {"unknown tag", FormatBytes({21})},
      {"set without terminator", FormatBytes({11, 1, 'A'})},
  };
  for (const Case& c : cases) {
    TNetDataReader r(c.bytes.data(), c.bytes.size());
    EXPECT_THROW(r.SkipPlainValue(), ENetStreamError) << c.what;
  }
  const std::string s = FormatBytes({12, 0x40, 0x42, 0x0F, 0x00});
  TNetDataReader r(s.data(), s.size());
  try {
    r.ReadTextPayload(r.ReadTag());
    FAIL();
  } catch (const ENetStreamError& e) {
    EXPECT_NE(e.Message().find("1000000"), std::string::npos) << e.Message();
  }
}

TEST(NetFormatReader, NestingIsBounded) {
  std::string deep(10000, static_cast<char>(TNetTag::List));
  TNetDataReader r(deep.data(), deep.size());
  EXPECT_THROW(r.SkipPlainValue(), ENetStreamError);
}

}  // namespace
}  // namespace vq::test

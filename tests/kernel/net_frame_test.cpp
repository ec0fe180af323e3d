// The frame layer's bounds: lengths checked before anything is allocated,
// reads past the end and over-long names refused.
#include <gtest/gtest.h>

#include <functional>

#include "kernel/netframe.h"

namespace vq::test {
namespace {

using namespace netframe;

TEST(NetFrame, LengthsAreCheckedAgainstTheLimit) {
  struct Case {
    std::uint32_t length;
    bool ok;
  } cases[] = {{0, false}, {1, true}, {512, true}, {513, false}, {0xFFFFFFFF, false}};
  for (auto& c : cases) {
    std::uint8_t header[4];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<std::uint8_t>(c.length >> (8 * i));
    if (c.ok)
      EXPECT_EQ(CheckedFrameLength(header, 512), c.length);
    else
      EXPECT_THROW(CheckedFrameLength(header, 512), ENetProtocolError) << c.length;
  }
}

TEST(NetFrame, ReaderRefusesWhatIsNotThere) {
  struct Case {
    TNetBytes input;
    std::function<void(TReader&)> read;
  } cases[] = {
      {{}, [](TReader& r) { r.U8(); }},
      {{1, 2, 3}, [](TReader& r) { r.U32(); }},
      {{5, 'a', 'b'}, [](TReader& r) { r.ShortString(); }},
      {{0xFF, 0xFF, 0xFF, 0xFF, 'x'}, [](TReader& r) { r.LongBytes(); }},
      {{32,  'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
        'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'},
       [](TReader& r) { r.Name(); }},
      {{1, 'a', 'x'},
       [](TReader& r) {
         r.ShortString();
         r.ExpectEnd();
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TReader r(cases[i].input);
    EXPECT_THROW(cases[i].read(r), ENetProtocolError) << "case " << i;
  }
}

TEST(NetFrame, WrittenFramesReadBack) {
  TNetBytes f;
  auto start = BeginFrame(f, TFrameKind::Call);
  TWriter w(f);
  w.U32(7);
  w.ShortString("Echo");
  w.LongString("args");
  w.U64(0x0102030405060708ull);
  FinishFrame(f, start);
  ASSERT_EQ(CheckedFrameLength(f.data(), 1024), f.size() - kHeaderSize);
  TReader r(f.data() + kHeaderSize, f.size() - kHeaderSize);
  EXPECT_EQ(r.U8(), static_cast<std::uint8_t>(TFrameKind::Call));
  EXPECT_EQ(r.U32(), 7u);
  EXPECT_EQ(r.Name(), "Echo");
  EXPECT_EQ(r.LongString(), "args");
  EXPECT_EQ(r.U64(), 0x0102030405060708ull);
  EXPECT_NO_THROW(r.ExpectEnd());
  EXPECT_THROW(TWriter(f).ShortString(std::string(256, 'x')), ENetProtocolError);
}

}  // namespace
}  // namespace vq::test

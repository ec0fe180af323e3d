#include "rtl/streams.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace vq::test {
namespace {

class TempDir : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  test::TTempFolder folder_{"vq_streams"};
};

TEST(TMemoryStream, GrowsInEightKilobyteStepsAndKeepsData) {
  TMemoryStream s;
  s.WriteBuffer("a", 1);
  EXPECT_EQ(s.Capacity(), 8192);
  std::vector<char> block(8192, 'x');
  s.WriteBuffer(block.data(), static_cast<int64_t>(block.size()));
  EXPECT_EQ(s.Capacity(), 16384);
  EXPECT_EQ(s.Size(), 8193);
  s.SetPosition(0);
  char first = 0;
  s.ReadBuffer(&first, 1);
  EXPECT_EQ(first, 'a');
  // Seek past the end and write: the gap reads as zeros.
  s.Seek(10, soEnd);
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.Size(), 8204);
  EXPECT_EQ(static_cast<char*>(s.Memory())[8193], 0);
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

// A descendant with its own growth rule, as the core's streams have.
class TSixteenKStream : public TMemoryStream {
 public:
  ~TSixteenKStream() override { Clear(); }
  int calls = 0;

 protected:
  void* Realloc(int64_t& newCapacity) override {
    ++calls;
    if (newCapacity > 0) newCapacity = (newCapacity + 16383) / 16384 * 16384;
    storage_.resize(static_cast<size_t>(newCapacity));
    return storage_.empty() ? nullptr : storage_.data();
  }

 private:
  std::vector<char> storage_;
};

TEST(TMemoryStream, DescendantChangesTheCapacityRule) {
  TSixteenKStream s;
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Capacity(), 16384);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(std::memcmp(s.Memory(), "abc", 3), 0);
}

TEST(TStream, ShortTransfersRaise) {
  TMemoryStream s;
  s.WriteBuffer("12345", 5);
  s.SetPosition(3);
  char buf[8];
  try {
    s.ReadBuffer(buf, 3);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  s.SetPosition(0);
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(s, 0), 5);
  EXPECT_EQ(std::memcmp(copy.Memory(), "12345", 5), 0);
  s.SetPosition(4);
  EXPECT_THROW(copy.CopyFrom(s, 2), EReadError);
}

TEST(TStringStream, OverwritesInPlaceAndExtendsAtTheEnd) {
  TStringStream s(std::string(20, '-'));
  s.WriteString("0123456789");
  EXPECT_EQ(s.DataString(), "0123456789----------");
  s.Seek(-2, soEnd);
  s.WriteString("ABCD");
  EXPECT_EQ(s.DataString(), "0123456789--------ABCD");
  s.SetPosition(2);
  EXPECT_EQ(s.ReadString(3), "234");
  EXPECT_EQ(s.Seek(100, soBeginning), 22);
}

TEST(TBytesStream, BytesHoldTheWrittenData) {
  TBytesStream s(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(s.Size(), 3);
  s.Seek(0, soEnd);
  s.WriteBuffer("\x04", 1);
  EXPECT_EQ(s.Capacity(), 8192);
  ASSERT_GE(s.Bytes().size(), 4u);
  EXPECT_EQ(s.Bytes()[3], 4);
  EXPECT_EQ(s.Bytes()[0], 1);
}

TEST_F(TempDir, FileStreamModesAndErrors) {
  const std::string name = Path("data.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello", 5);
    EXPECT_EQ(f.Size(), 5);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream f(name, fmOpenReadWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("!", 1);
    f.SetSize(3);
  }
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), m.Size()), "hel");

  try {
    TFileStream f(Path("missing.bin"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + Path("missing.bin") + "\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(Path("no/such/dir.bin"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(folder_.Path(), fmOpenRead), EFOpenError);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(StreamClasses, StreamsReportTheirClassRecords) {
  TMemoryStream memory;
  TStringStream text("x");
  EXPECT_EQ(memory.ClassName(), "TMemoryStream");
  EXPECT_TRUE(memory.InheritsFrom(TStream::StaticClass()));
  EXPECT_EQ(text.ClassName(), "TStringStream");
  EXPECT_FALSE(text.InheritsFrom(TCustomMemoryStream::StaticClass()));
}

}  // namespace
}  // namespace vq::test

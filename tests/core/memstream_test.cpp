#include "core/data/memstream.h"

#include "core/data/fileutils.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vq::test {
namespace {

TEST(tHeapMemStream, CapacitiesStayBelowSixteenKiBSteps) {
  tHeapMemStream s;
  s.WriteBuffer("a", 1);
  EXPECT_EQ(s.Capacity(), 16380);
  std::string fill(16379, 'b');
  s.WriteBuffer(fill.data(), int64_t(fill.size()));
  EXPECT_EQ(s.Capacity(), 16380);
  s.WriteBuffer("c", 1);  // byte 16,381
  EXPECT_EQ(s.Capacity(), 32764);
  s.SetSize(10);  // never shrinks except to 0
  EXPECT_EQ(s.Capacity(), 32764);
  EXPECT_EQ(s.DataString(), "a" + std::string(9, 'b'));
  s.Clear();
  EXPECT_EQ(s.Capacity(), 0);
}

TEST(TMemStream, GrowsByHalfAndShrinksBelowTwoThirds) {
  TMemStream s;
  s.SetCapacity(32768);
  EXPECT_EQ(s.Capacity(), 32768);
  struct Case {
    int64_t asked, capacity;
  };
  for (const Case& c : {Case{30000, 32768}, Case{1000, 16384}, Case{100000, 147456}}) {
    TMemStream m;
    m.SetCapacity(32768);
    m.SetCapacity(c.asked);
    EXPECT_EQ(m.Capacity(), c.capacity) << c.asked;
  }
}

TEST(TMemStream, ReleasedHandleOutlivesTheStream) {
  auto s = std::make_unique<TMemStream>();
  s->WriteBuffer("0123456789", 10);
  TGlobalHandle h = TMemStream::ReleaseHandle(std::move(s));
  ASSERT_NE(h, nullptr);
  EXPECT_GE(GlobalBlockSize(h), 16384);
  EXPECT_EQ(std::memcmp(GlobalBlockData(h), "0123456789", 10), 0);

  auto again = TMemStream::CreateOnHandle(h, 4);
  EXPECT_EQ(again->Size(), 4);
  std::string head(4, '\0');
  again->ReadBuffer(head.data(), 4);
  EXPECT_EQ(head, "0123");
  EXPECT_EQ(TMemStream::ReleaseHandle(nullptr), nullptr);
}

TEST(tFixedMemStream, WritesInPlaceAndRefusesToGrow) {
  char buffer[8] = {};
  tFixedMemStream s(buffer, 8);
  EXPECT_EQ(s.Write("ABCDEFGH", 8), 8);
  EXPECT_EQ(std::string(buffer, 8), "ABCDEFGH");
  try {
    s.Write("Z", 1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Fixed stream does not allow sizing");
  }
  EXPECT_THROW(s.SetSize(4), Exception);
  EXPECT_THROW(tFixedMemStream(buffer, -1), EAssertionFailed);
}

TEST(tStringStream, OverwritesInsideTheString) {
  tStringStream s(std::string(20, '.') + "");
  s.WriteString("0123456789");
  EXPECT_EQ(s.DataString(), "0123456789" + std::string(10, '.'));
}

TEST(TToolMemoryStream, ReachableAsATransportStream) {
  TToolMemoryStream s;
  void* p = nullptr;
  ASSERT_EQ(s.Transport()->QueryInterface(ITransportStream::IID, &p), S_OK);
  auto* t = static_cast<ITransportStream*>(p);
  EXPECT_EQ(t->Write("hello", 5), 5);
  EXPECT_EQ(t->Seek(1, 0), 1);
  char two[2];
  EXPECT_EQ(t->Read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "el");
  EXPECT_EQ(t->_Release(), -1);
  TTransportStream wrapped{IPtr<ITransportStream>(t)};
  EXPECT_EQ(wrapped.Seek(0, soEnd), 5);
  EXPECT_EQ(s.DataString(), "hello");
}

// A file of known bytes for cache-stream tests.
class CacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("cache");
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  test::TTempFolder folder_{"vq_cache"};
  std::string path_;
  int fd_ = -1;
};

TEST_F(CacheFile, WindowsMoveWholeAndSeekPastEndReadsNothing) {
  std::vector<uint8_t> data(3 * TCacheStream::WindowSize + 100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  {
    TCacheStream s(fd_, 0);
    EXPECT_EQ(s.Write(data.data(), int64_t(data.size())), int64_t(data.size()));
    s.FlushWindow();
    EXPECT_EQ(s.Size(), int64_t(data.size()));
    std::vector<uint8_t> back(data.size());
    s.SetPosition(0);
    EXPECT_EQ(s.Read(back.data(), int64_t(back.size())), int64_t(back.size()));
    EXPECT_EQ(back, data);
  }
  struct stat st;
  ASSERT_EQ(::fstat(fd_, &st), 0);
  EXPECT_EQ(st.st_size, int64_t(data.size()));

  TCacheStream small(fd_, 100);
  EXPECT_EQ(small.Seek(150, soBeginning), 100);
  uint8_t b;
  EXPECT_EQ(small.Read(&b, 1), 0);
  small.SetSize64(50);
  EXPECT_EQ(small.Size(), 50);
}

TEST(TTempOwnFileCacheStream, SpillsToAFileOnlyPastOneWindow) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(GetTempDir()) / "vq7streams";
  std::string window(size_t(TCacheStream::WindowSize), 'w');
  {
    TTempOwnFileCacheStream s("vqtest");
    s.WriteBuffer(window.data(), int64_t(window.size()));
    s.SetPosition(0);
    std::string back(window.size(), '\0');
    s.ReadBuffer(back.data(), int64_t(back.size()));
    EXPECT_EQ(back, window);
    EXPECT_FALSE(s.HasFile());
  }
  int fd = -1;
  {
    TTempOwnFileCacheStream s("vqtest");
    s.WriteBuffer(window.data(), int64_t(window.size()));
    s.WriteBuffer("!", 1);
    ASSERT_TRUE(s.HasFile());
    EXPECT_TRUE(fs::is_directory(folder));
    // Find the stream's descriptor: the one whose file lives in vq7streams.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const auto target = fs::read_symlink(entry.path(), ec).string();
      if (!ec && target.find("/vq7streams/") != std::string::npos) fd = std::stoi(entry.path().filename());
    }
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);  // already gone from the folder
    EXPECT_EQ(st.st_size, TCacheStream::WindowSize);
    s.SetPosition(TCacheStream::WindowSize - 1);
    char two[2];
    s.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "w!");
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with the stream
}

TEST(TTempOwnFileCacheStream, SizingWithoutAFileKeepsTheWindow) {
  TTempOwnFileCacheStream s("vqtest");
  s.WriteBuffer("abcdef", 6);
  s.SetSize(3);
  EXPECT_EQ(s.Size(), 3);
  s.SetPosition(0);
  char three[3];
  s.ReadBuffer(three, 3);
  EXPECT_EQ(std::string(three, 3), "abc");
  s.SetSize(2 * TCacheStream::WindowSize);
  s.SetPosition(TCacheStream::WindowSize + 5);
  char zero = 'x';
  s.ReadBuffer(&zero, 1);
  EXPECT_EQ(zero, '\0');
}

TEST(StreamHelpers, ShortStringsAndEnd) {
  TStringStream s(
      std::string("\x03"
                  "abc"
                  "\x00",
                  5));
  std::string out;
  ReadShortStr(&s, out);
  EXPECT_EQ(out, "abc");
  ReadShortStr(&s, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(StreamAtEnd(s));
  ReadShortStr(&s, out);
  EXPECT_EQ(out, "");
  ReadShortStr(nullptr, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vq::test

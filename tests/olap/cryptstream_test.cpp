// The enciphered cache stream: whole windows on disk, round trips with the
// key, independence of blocks, and the small stream helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "olap/cube/cryptstream.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class CryptFile {
 public:
  CryptFile() : dir_("vqcrypt"), fd_(::open(dir_.File("x.bin").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {}
  ~CryptFile() { ::close(fd_); }
  int Fd() const { return fd_; }
  int64_t FileSize() const {
    struct stat st {};
    ::fstat(fd_, &st);
    return st.st_size;
  }
  std::string Raw() const {
    std::string bytes(size_t(FileSize()), '\0');
    ::pread(fd_, bytes.data(), bytes.size(), 0);
    return bytes;
  }

 private:
  TTempFolder dir_;
  int fd_;
};

std::string ReadBack(int fd, uint32_t key1, uint32_t key2, int64_t size) {
  TCryptStream stream(fd, key1, key2, size);
  std::string out(size_t(size), '\0');
  stream.ReadBuffer(out.data(), size);
  return out;
}

TEST(CryptStream, TenBytesMakeAWholeWindowAndComeBack) {
  CryptFile file;
  {
    TCryptStream stream(file.Fd(), 12345, 777, 0);
    stream.WriteBuffer("0123456789", 10);
    stream.FlushWindow();
  }
  EXPECT_EQ(file.FileSize(), TCacheStream::WindowSize);
  EXPECT_EQ(file.Raw().find("0123456789"), std::string::npos) << "the file holds no plain text";
  EXPECT_EQ(ReadBack(file.Fd(), 12345, 777, 10), "0123456789");
  EXPECT_NE(ReadBack(file.Fd(), 12345, 778, 10), "0123456789");
  EXPECT_NE(ReadBack(file.Fd(), 12346, 777, 10), "0123456789");
}

TEST(CryptStream, BlocksAreEnciphered) {
  CryptFile file;
  TCryptStream a(file.Fd(), 99, 5, 0), b(file.Fd(), 99, 6, 0), c(file.Fd(), 98, 5, 0);
  std::vector<uint8_t> plain(TCryptStream::BlockSize), ca(plain.size()), cb(plain.size()), cc(plain.size()),
      back(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + i / 256);
  a.EncipherBlock(plain.data(), ca.data());
  b.EncipherBlock(plain.data(), cb.data());
  c.EncipherBlock(plain.data(), cc.data());
  // Read with another chaining start, every word of the block is off by the
  // difference of the two starts (5 ^ 6 = 3: one byte per word).
  b.DecipherBlock(ca.data(), back.data());
  int differing = 0;
  for (size_t i = 0; i < plain.size(); ++i) differing += back[i] != plain[i];
  EXPECT_EQ(differing, TCryptStream::BlockSize / 4);
  EXPECT_NE(ca, cc);
  a.DecipherBlock(ca.data(), back.data());
  EXPECT_EQ(back, plain);
  std::vector<uint8_t> again(plain.size());
  a.EncipherBlock(plain.data(), again.data());
  EXPECT_EQ(again, ca) << "equal blocks give equal cipher blocks";
  // Keys below 3 still give a one-to-one scatter.
  for (uint32_t key1 : {0u, 1u, 2u}) {
    TCryptStream small(file.Fd(), key1, 0, 0);
    small.EncipherBlock(plain.data(), ca.data());
    small.DecipherBlock(ca.data(), back.data());
    EXPECT_EQ(back, plain) << key1;
  }
}

TEST(CryptStream, SizesAndTheSecondWindow) {
  CryptFile file;
  std::string data(TCacheStream::WindowSize + 100, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  {
    TCryptStream stream(file.Fd(), 7, 7, 0);
    stream.WriteBuffer(data.data(), int64_t(data.size()));
    stream.FlushWindow();
    stream.SetSize64(70000);
    EXPECT_EQ(stream.Size(), 70000);
    EXPECT_EQ(file.FileSize(), 2 * TCryptStream::BlockSize);
  }
  EXPECT_EQ(ReadBack(file.Fd(), 7, 7, 70000), data.substr(0, 70000));
}

TEST(CryptStream, StreamHelpers) {
  TStringStream empty;
  WriteCryptString(empty, "");
  EXPECT_EQ(empty.DataString(), std::string(8, '\0'));
  TStringStream text;
  WriteCryptString(text, "ab");
  WriteStreamInteger(text, -2);
  WriteStreamSmallInt(text, 258);
  WriteStreamString(text, "z");
  EXPECT_EQ(text.DataString(), std::string("\2\0\0\0\0\0\0\0ab\xFE\xFF\xFF\xFF\2\1\1\0\0\0z", 21));
  EXPECT_EQ(ReadAllAsString(text), text.DataString());
  TStringStream same;
  same.WriteBuffer(text.DataString().data(), int64_t(text.DataString().size()));
  EXPECT_TRUE(SameStreamContent(&text, &same));
  EXPECT_FALSE(SameStreamContent(&text, &empty));
  EXPECT_FALSE(SameStreamContent(&text, nullptr));
}

}  // namespace
}  // namespace vq::test

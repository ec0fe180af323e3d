#include "localdb/qdb/blobfile.h"

#include <gtest/gtest.h>

#include <random>

#include "qdbtest.h"

namespace vq::test {
namespace {

int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EBlobException& e) {
    return e.Code;
  }
  return 0;
}

class BlobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = dir_.File("b.bls");
    TBlobFile().CreateFile(name_, 64, 4);
    bf_.Open(name_);
  }
  std::string ReadAll(std::uint32_t n) {
    const std::uint32_t size = bf_.BlobOpen(n);
    std::string s(size + 10, '\0');
    s.resize(bf_.BlobRead(n, s.data(), static_cast<std::uint32_t>(s.size())));
    bf_.BlobClose(n);
    return s;
  }
  std::uint32_t Put(const std::string& text, bool slot = false) {
    const std::uint32_t n = bf_.BlobCreate(slot);
    bf_.BlobWrite(n, text.data(), static_cast<std::uint32_t>(text.size()));
    bf_.BlobClose(n);
    return n;
  }
  TTempFolder dir_{"bls"};
  std::string name_;
  TBlobFile bf_;
};

TEST_F(BlobFileTest, WriteReadAndTheBlockAfterTheLastByte) {
  EXPECT_EQ(bf_.BlockCount(), 4u);
  const std::string exact(56, 'e');  // one block's data
  const std::uint32_t n = Put(exact);
  EXPECT_NE(bf_.GetNextBlockNum(n), 0u) << "a blob of exactly one block's data has a second, empty block";
  EXPECT_EQ(bf_.GetNextBlockNum(bf_.GetNextBlockNum(n)), 0u);
  EXPECT_EQ(ReadAll(n), exact);
  std::string big(1000, 0);
  for (int i = 0; i < 1000; ++i) big[i] = static_cast<char>(i * 7);
  const std::uint32_t m = Put(big);
  EXPECT_GT(bf_.BlockCount(), 4u) << "the free list grew by appending";
  EXPECT_EQ(ReadAll(m), big);
  bf_.Close();
  const auto raw = ReadFileBytes(name_);
  EXPECT_EQ(std::string(raw.begin(), raw.end()).find(std::string(20, 'e')), std::string::npos)
      << "blocks are masked on disk";
  bf_.Open(name_);
  EXPECT_EQ(ReadAll(m), big);
}

TEST_F(BlobFileTest, Refusals) {
  const std::uint32_t n = Put("abc");
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  } cases[] = {
      {"open twice",
       [&] {
         bf_.BlobOpen(n);
         bf_.BlobOpen(n);
       },
       9},
      {"seek to size + 1", [&] { bf_.BlobSeek(n, 4); }, 0},
      {"seek to size + 2", [&] { bf_.BlobSeek(n, 5); }, 11},
      {"read a closed blob",
       [&] {
         bf_.BlobClose(n);
         char c;
         bf_.BlobRead(n, &c, 1);
       },
       10},
      {"block 0", [&] { bf_.BlobOpen(0); }, 8},
      {"block beyond the file", [&] { bf_.BlobOpen(999); }, 8},
      {"a free block", [&] { bf_.BlobOpen(bf_.FreeHead()); }, 8},
      {"next of a block beyond", [&] { bf_.GetNextBlockNum(999); }, 8},
      {"create an existing file", [&] { TBlobFile().CreateFile(name_, 64, 1); }, 1},
      {"bad block size", [&] { TBlobFile().CreateFile(dir_.File("x.bls"), 9, 1); }, 3},
      {"missing file", [&] { TBlobFile().Open(dir_.File("none.bls")); }, 2},
      {"second opener", [&] { TBlobFile().Open(name_); }, 4},
  };
  for (auto& c : cases) EXPECT_EQ(CodeOf(c.op), c.code) << c.what;
  try {
    bf_.BlobOpen(999);
  } catch (const EBlobException& e) {
    EXPECT_EQ(std::string(e.what()), "BlobOpen: invalid block number 999 (out of range [1 - " +
                                         std::to_string(bf_.BlockCount()) + "]) " + name_);
  }
  bf_.Close();
  EXPECT_EQ(CodeOf([&] { bf_.BlobCreate(false); }), 5);
}

TEST_F(BlobFileTest, DeleteAndEndOfFileReturnBlocksToTheFreeList) {
  const std::uint32_t n = Put(std::string(200, 'x'));
  const std::uint32_t count = bf_.BlockCount();
  bf_.BlobDelete(n);
  EXPECT_EQ(bf_.FreeHead(), n);
  const std::uint32_t m = Put(std::string(200, 'y'));
  EXPECT_EQ(m, n) << "freed blocks are reused first";
  EXPECT_EQ(bf_.BlockCount(), count);
  bf_.BlobOpen(m);
  bf_.BlobSeek(m, 10);
  bf_.SetEOF(m);
  bf_.BlobClose(m);
  EXPECT_EQ(ReadAll(m), std::string(10, 'y'));
  const std::uint32_t copy = bf_.BlobCreate(false);
  bf_.BlobCopy(m, copy);
  bf_.BlobClose(copy);
  EXPECT_EQ(ReadAll(copy), std::string(10, 'y'));
}

TEST_F(BlobFileTest, InterruptedWriterIsUndoneAtTheNextOpen) {
  const std::uint32_t kept = Put("kept", true);  // closed: its slot is cleared
  const std::uint32_t lost = bf_.BlobCreate(true);
  bf_.BlobWrite(lost, "half", 4);
  bf_.Close();  // without BlobClose, as a killed writer leaves it
  bf_.Open(name_);
  EXPECT_EQ(ReadAll(kept), "kept");
  EXPECT_EQ(CodeOf([&] { bf_.BlobOpen(lost); }), 8) << "the unfinished blob was deleted";
}

TEST_F(BlobFileTest, TornLastBlockIsRepaired) {
  bf_.Close();
  std::remove(name_.c_str());
  TBlobFile().CreateFile(name_, 64, 3);
  bf_.Open(name_);
  const std::uint32_t a = Put(std::string(10, 'a'));  // block 1
  const std::uint32_t b = Put(std::string(56, 'b'));  // blocks 2 and 3
  ASSERT_EQ(a, 1u);
  ASSERT_EQ(b, 2u);
  ASSERT_EQ(bf_.BlockCount(), 3u);
  bf_.Close();
  auto bytes = ReadFileBytes(name_);
  bytes.resize(144 + 64 * 5 / 2);  // 2.5 blocks
  WriteFileBytes(name_, bytes);
  bf_.Open(name_);
  EXPECT_EQ(bf_.BlockCount(), 3u);
  EXPECT_EQ(ReadFileBytes(name_).size(), 144u + 3 * 64);
  EXPECT_EQ(ReadAll(a), std::string(10, 'a'));
  EXPECT_EQ(CodeOf([&] { bf_.BlobOpen(b); }), 8) << "the blob that ran into the torn block is gone";
}

TEST_F(BlobFileTest, ChangedFreeHeadFailsTheCheckValue) {
  bf_.Close();
  auto bytes = ReadFileBytes(name_);
  qdbformat::Put32(bytes.data() + 8, 3);
  WriteFileBytes(name_, bytes);
  EXPECT_EQ(CodeOf([&] { bf_.Open(name_); }), 6);
  EXPECT_FALSE(bf_.IsOpen());
}

TEST_F(BlobFileTest, DamagedFilesGiveExceptionsOnly) {
  for (int i = 0; i < 5; ++i) Put(std::string(50 + i * 90, static_cast<char>('a' + i)));
  bf_.Close();
  const auto original = ReadFileBytes(name_);
  std::mt19937 rng(5);
  int opened = 0;
  for (int round = 0; round < 300; ++round) {
    auto bytes = original;
    for (int i = 0; i < 1 + static_cast<int>(rng() % 6); ++i)
      bytes[144 + rng() % (bytes.size() - 144)] = static_cast<std::uint8_t>(rng());
    if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    const std::string victim = dir_.File("v.bls");
    WriteFileBytes(victim, bytes);
    TBlobFile f;
    try {
      f.Open(victim);
      for (std::uint32_t n = 1; n <= f.BlockCount(); ++n) {
        try {
          const std::uint32_t size = f.BlobOpen(n);
          std::string s(std::min<std::uint32_t>(size, 1 << 20), '\0');
          f.BlobRead(n, s.data(), static_cast<std::uint32_t>(s.size()));
          f.BlobClose(n);
        } catch (const EBlobException& e) {
          EXPECT_TRUE(e.Code >= 4 && e.Code <= 12) << e.what();
        }
      }
      ++opened;
    } catch (const EBlobException& e) {
      EXPECT_TRUE(e.Code == 4 || e.Code == 6 || e.Code == 7) << e.what();
    }
  }
  EXPECT_GT(opened, 0) << "some damage leaves the file usable";
}

}  // namespace
}  // namespace vq::test

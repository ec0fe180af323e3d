// `.blb` files: block layout, whole and part-wise writes, reads at offsets,
// damaged blocks and missing files, and the provider's blob folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "core/system/errors.h"
#include "kernel/taskkernel.h"
#include "localdb/caches/fileblobs.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/stringlist.h"
#include "support/errorcode.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(std::size_t n, unsigned seed = 7) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<TBaseScrambler> Keyed(const char* key) {
  auto s = std::make_unique<TScrambler>();
  s->SetKey(key);
  return s;
}

class FileBlobTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) const { return folder_.Path() + "/" + name; }
  TTempFolder folder_{"vq_blb"};
};

TEST_F(FileBlobTest, RoundTripsKeepTheBlockLayout) {
  struct Case {
    std::size_t size;
    std::int64_t fileSize;
  } cases[] = {{0, 0}, {1, 3}, {65518, 65520}, {65519, 65520 + 3}, {200000, 3 * 65520 + (200000 - 3 * 65518) + 2}};
  TFileBlobInfo info(Folder("scrambled"), Keyed("63"));
  const std::int32_t key[] = {255};
  for (const auto& c : cases) {
    const std::string data = Bytes(c.size);
    info.WriteBlob(key, data, kBlobWhole, 0);
    EXPECT_EQ(info.GetFileName(key), Folder("scrambled") + "/000000FF.blb");
    EXPECT_EQ(std::int64_t(fs::file_size(info.GetFileName(key))), c.fileSize) << c.size;
    EXPECT_EQ(info.GetDataSize(key), std::int64_t(c.size));
    EXPECT_TRUE(info.Exists);
    std::string back;
    bool more = true;
    info.ReadBlob(key, back, -1, 0, more, true);
    EXPECT_EQ(back, data) << c.size;
    EXPECT_FALSE(more);
    // Scrambled: the plain bytes do not show in the file.
    if (c.size > 16) {
      EXPECT_EQ(FileBytes(info.GetFileName(key)).find(data.substr(0, 16)), std::string::npos);
    }
  }
  // Without a scrambler the file is the bytes themselves.
  TFileBlobInfo plain(Folder("plain"), nullptr);
  plain.WriteBlob(key, "abc", kBlobWhole, 0);
  EXPECT_EQ(FileBytes(plain.GetFileName(key)), "abc");
}

TEST_F(FileBlobTest, PartWritesGiveTheSameFileAsOneWrite) {
  const std::string data = Bytes(1048576, 3);
  const std::int32_t key[] = {1};
  TFileBlobInfo whole(Folder("whole"), Keyed("k"));
  whole.WriteBlob(key, data, kBlobWhole, 0);
  for (std::size_t part : {std::size_t(524288), std::size_t(100000), std::size_t(65518), std::size_t(70001)}) {
    const std::string folder = Folder("parts" + std::to_string(part));
    TFileBlobInfo parts(folder, Keyed("k"));
    parts.WriteBlob(key, "previous", kBlobWhole, 0);
    const std::string before = FileBytes(parts.GetFileName(key));
    for (std::size_t at = 0; at < data.size(); at += part) {
      std::uint8_t flags = at == 0 ? kBlobFirstPart | kBlobTruncate : 0;
      if (at + part >= data.size()) flags |= kBlobLastPart;
      parts.WriteBlob(key, data.substr(at, part), flags, std::int64_t(at));
      if (!(flags & kBlobLastPart)) {
        // Until the last part the old content stays and the new one grows in the .tmp.
        EXPECT_EQ(FileBytes(parts.GetFileName(key)), before);
        EXPECT_TRUE(fs::exists(parts.GetTempFileName(key)));
      }
    }
    EXPECT_EQ(FileBytes(parts.GetFileName(key)), FileBytes(whole.GetFileName(key))) << part;
    EXPECT_FALSE(fs::exists(parts.GetTempFileName(key)));
    EXPECT_FALSE(fs::exists(parts.GetBackupFileName(key)));
  }
}

TEST_F(FileBlobTest, ReadsAtOffsetsReturnExactlyTheAskedBytes) {
  const std::string data = Bytes(200000, 5);
  const std::int32_t key[] = {9};
  TFileBlobInfo info(Folder("o"), Keyed("x"));
  info.WriteBlob(key, data, kBlobWhole, 0);
  struct Case {
    std::int64_t offset, length;
    bool more;
  } cases[] = {{70000, 100, true},   {0, 65518, true},     {65517, 2, true},
               {199900, 100, false}, {199900, 500, false}, {131036, -1, false}};
  for (const auto& c : cases) {
    std::string part;
    bool more = !c.more;
    info.ReadBlob(key, part, c.length, c.offset, more, true);
    const std::size_t n = c.length < 0 ? data.size() - size_t(c.offset) : size_t(c.length);
    EXPECT_EQ(part, data.substr(size_t(c.offset), n)) << c.offset;
    EXPECT_EQ(more, c.more) << c.offset;
  }
}

TEST_F(FileBlobTest, MissingFilesAndDamagedBlocks) {
  ScopedLogCapture log;
  const std::int32_t key[] = {4};
  TFileBlobInfo info(Folder("m"), Keyed("x"));
  std::string data = "kept";
  bool more = true;
  info.ReadBlob(key, data, -1, 0, more, false);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(info.GetDataSize(key), 0);
  EXPECT_FALSE(info.Exists);
  try {
    info.ReadBlob(key, data, -1, 0, more, true);
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 396);
    EXPECT_NE(e.Message().find("No file " + info.GetFileName(key)), std::string::npos);
  }
  info.WriteBlob(key, Bytes(1000), kBlobWhole, 0);
  EXPECT_THROW(info.ReadBlob(key, data, 10, 5000, more, true), ProcessErrorException);  // beyond the data
  // One flipped byte: logged as 397, the bytes come back as read.
  {
    std::fstream f(info.GetFileName(key), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(500);
    f.put('\x5A');
  }
  info.ReadBlob(key, data, -1, 0, more, true);
  EXPECT_EQ(data.size(), 1000u);
  EXPECT_NE(data, Bytes(1000));
  auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Check sum error in blob file") != std::string::npos;
  }));
}

TEST_F(FileBlobTest, NullScramblerWritesPlainBlocksWithItsCheckWord) {
  const std::int32_t key[] = {2};
  TFileBlobInfo info(Folder("n"), std::make_unique<TNullScrambler>());
  info.WriteBlob(key, "hello", kBlobWhole, 0);
  EXPECT_EQ(FileBytes(info.GetFileName(key)), std::string("\x43\x53hello", 7));  // 21315
  // A keyed reader sees a check-sum error but still returns what it read.
  TFileBlobInfo keyed(Folder("n"), Keyed("x"));
  std::string data;
  bool more = false;
  keyed.ReadBlob(key, data, -1, 0, more, true);
  EXPECT_EQ(data.size(), 5u);
}

TEST_F(FileBlobTest, ProviderServesOnlyRegisteredBlobNames) {
  struct Provider : tFileBlobDataProvider {
    bool GetActive() override { return true; }
    void SetActive(bool) override {}
    bool First() override { return false; }
    bool Next() override { return false; }
    void GetRecordKeys(std::vector<int32_t>& keys) override { keys.clear(); }
  } provider;
  provider.AddBlobFolder("DFM", Folder("DFM"), nullptr, "63");
  provider.AddBlobFolder("Plain", Folder("Plain"), nullptr, "");
  const std::int32_t keys[] = {17, 99};  // only the first key names the file
  EXPECT_TRUE(provider.WriteBlobPart(keys, kBlobWhole, 0, "form", "dfm"));
  EXPECT_FALSE(provider.WriteBlobPart(keys, kBlobWhole, 0, "x", "Unknown"));
  EXPECT_TRUE(fs::exists(Folder("DFM") + "/00000011.blb"));
  EXPECT_EQ(fs::file_size(Folder("DFM") + "/00000011.blb"), 6u);
  std::string data;
  bool found = false, more = true;
  provider.ReadBlobPart(keys, data, found, -1, 0, more, "DFM");
  EXPECT_TRUE(found);
  EXPECT_EQ(data, "form");
  provider.ReadBlobPart(keys, data, found, -1, 0, more, "Unknown");
  EXPECT_FALSE(found);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(provider.GetBlobSize(keys, found, "DFM"), 4);
  provider.WriteBlobPart(keys, kBlobWhole, 0, "plain", "Plain");
  EXPECT_EQ(FileBytes(Folder("Plain") + "/00000011.blb"), "plain");
  TStringList names;
  provider.EnumBlobNames(names);
  EXPECT_EQ(ToVector(names), (std::vector<std::string>{"DFM", "Plain"}));
}

// A server blob served in parts, as an item's blob-part read answers.
TBlobCacheManager::TBlobPartSource Serve(const std::string& blob, int* calls = nullptr) {
  return [blob, calls](std::int64_t offset, std::int32_t size, std::string& part, bool& more) {
    if (calls) ++*calls;
    part = blob.substr(size_t(offset), size_t(size));
    more = size_t(offset) + part.size() < blob.size();
  };
}

TEST_F(FileBlobTest, CacheManagerKeepsStampedCopiesOfServerBlobs) {
  TBlobCacheManager manager(Folder("Cubes"), "Data");
  const std::string blob = Bytes(1200000, 9);
  EXPECT_EQ(manager.GetStamp(5), 0u);  // missing
  int calls = 0;
  manager.Download(5, "Cube 5", 77, Serve(blob, &calls));
  EXPECT_EQ(calls, 3);  // parts of 524,288 bytes
  EXPECT_EQ(manager.GetStamp(5), 77u);
  EXPECT_EQ(manager.GetCacheFileName(5), fs::absolute(Folder("Cubes")).string() + "/00000005.blb");
  const std::int64_t blocks = (1200000 + 65517) / 65518;
  EXPECT_EQ(std::int64_t(fs::file_size(manager.GetCacheFileName(5))), 1200000 + 2 * blocks + 8);
  manager.ExtractToFile(5, Folder("cube5.cub"));
  EXPECT_EQ(FileBytes(Folder("cube5.cub")), blob);
  // A new version replaces the copy.
  manager.Download(5, "Cube 5", 78, Serve("small"));
  EXPECT_EQ(manager.GetStamp(5), 78u);
  manager.ExtractToFile(5, Folder("cube5.cub"));
  EXPECT_EQ(FileBytes(Folder("cube5.cub")), "small");
}

TEST_F(FileBlobTest, CacheManagerStampsAndFailures) {
  ScopedLogCapture log;
  TBlobCacheManager manager(Folder("Cubes"), "Data");
  // An empty blob is cached as such, unless the caller checks for empty
  // data: then the answer is refused and nothing is kept.
  manager.Download(1, "Empty cube", 9, Serve(""));
  EXPECT_EQ(fs::file_size(manager.GetCacheFileName(1)), 8u);  // no data, the trailer
  EXPECT_EQ(manager.GetStamp(1), 9u);
  manager.LogEmpty = true;
  EXPECT_EQ(CodeOf([&] { manager.Download(1, "Empty cube", 10, Serve("")); }), 365);
  EXPECT_FALSE(fs::exists(manager.GetCacheFileName(1)));
  EXPECT_EQ(manager.GetStamp(1), 0u);
  auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Empty data received for \"Empty cube\"") != std::string::npos;
  }));
  manager.Download(1, "Cube", 11, Serve("x"));
  EXPECT_EQ(manager.GetStamp(1), 11u);
  // Trailer values that differ, or a file shorter than the trailer: stamp 0.
  manager.Download(2, "Cube", 40, Serve("data"));
  {
    std::fstream f(manager.GetCacheFileName(2), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-1, std::ios::end);
    f.put('\x7F');
  }
  EXPECT_EQ(manager.GetStamp(2), 0u);
  std::ofstream(manager.GetCacheFileName(3), std::ios::binary) << "short";
  EXPECT_EQ(manager.GetStamp(3), 0u);
  // A download that fails part-way leaves no copy behind.
  manager.Download(4, "Cube", 1, Serve(Bytes(600000)));
  const auto failing = [](std::int64_t offset, std::int32_t, std::string& part, bool& more) {
    if (offset > 0) throw EReadError("connection lost");
    part = std::string(524288, 'x');
    more = true;
  };
  EXPECT_THROW(manager.Download(4, "Cube", 2, failing), EReadError);
  EXPECT_FALSE(fs::exists(manager.GetCacheFileName(4)));
  EXPECT_EQ(manager.GetStamp(4), 0u);
  manager.Clear();
  EXPECT_TRUE(fs::is_empty(fs::path(manager.GetCacheFileName(1)).parent_path()));
}

// A pass-through scrambler that notes the threads that encode.
struct ThreadNotingScrambler : TBaseScrambler {
  std::set<std::thread::id>* threads;
  explicit ThreadNotingScrambler(std::set<std::thread::id>* t) : threads(t) {}
  void SetKey(std::string_view) override {}
  void Encode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {
    threads->insert(std::this_thread::get_id());
  }
  void Decode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {}
  std::uint16_t Checksum(const std::uint8_t*, std::uint16_t, std::uint16_t) const override { return 1; }
  std::uint16_t Version() const override { return 0; }
};

TEST_F(FileBlobTest, LongWritesFromAKernelTaskRunInAPooledThread) {
  TTask0Scope task0;
  std::set<std::thread::id> threads;
  TFileBlobInfo info(Folder("t"), std::make_unique<ThreadNotingScrambler>(&threads));
  const std::int32_t key[] = {1};
  struct Case {
    std::size_t size;
    bool elsewhere;
  } cases[] = {{131072, false}, {131073, true}};
  for (const auto& c : cases) {
    threads.clear();
    const std::string data = Bytes(c.size);
    info.WriteBlob(key, data, kBlobWhole, 0);
    ASSERT_FALSE(threads.empty());
    EXPECT_EQ(threads.count(std::this_thread::get_id()) == 0, c.elsewhere) << c.size;
    std::string back;
    bool more = false;
    info.ReadBlob(key, back, -1, 0, more, true);
    EXPECT_EQ(back, data);
  }
}

}  // namespace
}  // namespace vq::test

// The collection file cache: which control set becomes current, the writer's
// switch and a crash after it, CRC repair from the other set, and the
// reference-number check.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "core/system/errors.h"
#include "localdb/caches/crc32fold.h"
#include "localdb/caches/filecache_p.h"
#include "localdb/caches/resizeforoverwrite.h"
#include "localdb/qdb/scrambler.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

class FileCacheTest : public ::testing::Test {
 public:
  FileCacheTest() {
    ResetFileCache();
    SetCollFileCacheRoot(folder_.Path() + "/DataCache", "REFSERV");
  }
  ~FileCacheTest() override {
    ResetFileCache();
    SetCollFileCacheRoot("", "");
  }
  std::string Root() const { return folder_.Path() + "/DataCache/REFSERV/"; }
  // A control file with versions per reference number.
  void WriteControl(int index, bool valid, std::initializer_list<std::pair<int, std::uint32_t>> versions,
                    std::uint32_t signature = kControlSignature, std::uint32_t strucVer = kControlStrucVer) {
    TControlRecord r;
    r.Put32(0, signature);
    r.SetStrucVer(strucVer);
    r.SetValid(valid);
    r.Bytes[9] = 1;
    for (auto [refNo, v] : versions) r.SetVersion(refNo, v);
    fs::create_directories(Root());
    std::ofstream(ControlFileName(index), std::ios::binary)
        .write(reinterpret_cast<const char*>(r.Bytes.data()), kControlFileSize);
  }
  static TControlRecord ReadControl(int index) {
    TControlRecord r;
    std::ifstream(ControlFileName(index), std::ios::binary)
        .read(reinterpret_cast<char*>(r.Bytes.data()), kControlFileSize);
    return r;
  }
  TTempFolder folder_{"vq_filecache"};
};

TEST_F(FileCacheTest, RootEndsInTheServersName) {
  EXPECT_EQ(CollFileCacheRoot(), Root());
  EXPECT_EQ(ControlFileName(1), Root() + "cfctr1.dat");
  // A server name that is not one path component adds nothing.
  SetCollFileCacheRoot("C:\\Cache", "../up");
  EXPECT_EQ(CollFileCacheRoot(), "C:/Cache/");
}

TEST_F(FileCacheTest, CRCIsZlibsInBlocks) {
  EXPECT_EQ(FileCacheCRC32("123456789"), 0xCBF43926u);
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  EXPECT_EQ(FileCacheCRC32(big), crc32(0, reinterpret_cast<const Bytef*>(big.data()), uInt(big.size())));
  EXPECT_EQ(FileCacheCRC32(""), 0u);
}

// The folded CRC continues zlib's over any run: lengths around its 128-byte
// rounds, 32-byte pieces and the 256 bytes it starts at, any start value,
// runs that start off any alignment.
TEST_F(FileCacheTest, FoldedCRCContinuesZlibsOverAnyRun) {
  std::mt19937 rng(29);
  std::vector<std::uint8_t> bytes(70000 + 64);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  std::vector<std::size_t> lengths = {0, 1, 31, 255, 256, 257, 287, 288, 383, 384, 385, 65518, 70000};
  for (int i = 0; i < 300; ++i) lengths.push_back(rng() % 70000);
  for (std::size_t n : lengths) {
    const std::size_t at = rng() % 64;
    const std::uint32_t start = lengths.size() % 2 ? rng() : 0;
    const std::uint32_t want =
        static_cast<std::uint32_t>(crc32(start, reinterpret_cast<const Bytef*>(bytes.data() + at), uInt(n)));
    ASSERT_EQ(Crc32Fold(start, bytes.data() + at, n), want) << "length " << n << " at " << at;
    ASSERT_EQ(Crc32Fold(Crc32Fold(start, bytes.data() + at, n / 3), bytes.data() + at + n / 3, n - n / 3), want)
        << "in two runs, length " << n;
  }
}

// A load's string grows without a fill: exactly to the size asked, also
// where the library grows its room past it, keeping the bytes it held.
TEST(ResizeForOverwrite, GivesTheSizeAskedAndKeepsTheHeldBytes) {
  struct Case {
    std::string held;
    std::size_t size;
  } cases[] = {{"", 0}, {"", 100}, {"abc", 20}, {"abc", 3}, {std::string(40, 'x'), 50}, {std::string(40, 'x'), 1000}};
  for (const auto& c : cases) {
    std::string s = c.held;
    ResizeForOverwrite(s, c.size);
    EXPECT_EQ(s.size(), c.size) << c.held.size() << " to " << c.size;
    EXPECT_EQ(s.compare(0, c.held.size(), c.held), 0) << c.held.size() << " to " << c.size;
    EXPECT_EQ(s.c_str()[c.size], '\0');
  }
}

TEST_F(FileCacheTest, CurrentSetChosenFromTheControlFiles) {
  struct Case {
    const char* what;
    std::function<void(FileCacheTest&)> files;
    int current;
  } cases[] = {
      {"both missing", [](FileCacheTest&) {}, 1},
      {"equal",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 3}}), t.WriteControl(1, true, {{5, 3}});
       },
       0},
      {"first difference decides",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 3}, {7, 9}}), t.WriteControl(1, true, {{5, 4}, {7, 1}});
       },
       1},
      {"file 0 newer",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 4}}), t.WriteControl(1, true, {{5, 3}});
       },
       0},
      {"file 0 incomplete",
       [](FileCacheTest& t) {
         t.WriteControl(0, false, {{5, 9}}), t.WriteControl(1, true, {{5, 3}});
       },
       1},
      {"file 1 incomplete",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 3}}), t.WriteControl(1, false, {{5, 9}});
       },
       0},
      {"file 0 foreign",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 9}}, 0x12345678);
       },
       1},
      {"file 0 older structure",
       [](FileCacheTest& t) {
         t.WriteControl(0, true, {{5, 9}}, kControlSignature, 3);
       },
       1},
  };
  for (const auto& c : cases) {
    ResetFileCache();
    fs::remove_all(Root());
    c.files(*this);
    OpenFileCache();
    EXPECT_EQ(FileCacheState().ControlIndex, c.current) << c.what;
    EXPECT_GE(FileCacheState().ControlFd, 0) << c.what;
  }
  // Both missing: file 1 was created and holds nothing yet.
  ResetFileCache();
  fs::remove_all(Root());
  OpenFileCache();
  EXPECT_TRUE(fs::exists(ControlFileName(1)));
  EXPECT_FALSE(fs::exists(ControlFileName(0)));
  EXPECT_FALSE(FileCacheState().Record.IsValid());
}

TEST_F(FileCacheTest, ControlFileFaultsAreReportedByName) {
  struct Case {
    std::uint32_t signature, strucVer;
    std::uint8_t format;
    std::string text;
  } cases[] = {
      {0x12345678, kControlStrucVer, 1, "Illegal control file " + ControlFileName(0)},
      {kControlSignature, 3, 1, "Version of control file " + ControlFileName(0) + " = 3, less then minimal 4"},
      {kControlSignature, 5, 1, "Version of control file " + ControlFileName(0) + " = 5, greater then maximal 4"},
      {kControlSignature, kControlStrucVer, 2, "Bad control file format version"},
  };
  for (const auto& c : cases) {
    WriteControl(0, true, {{5, 3}}, c.signature, c.strucVer);
    {
      std::fstream f(ControlFileName(0), std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(9);
      f.put(static_cast<char>(c.format));
    }
    ScopedLogCapture log;
    TControlRecord record;
    const int fd = OpenControlFile(0, record, true);
    if (fd >= 0) ::close(fd);
    EXPECT_LT(fd, 0) << c.text;
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(c.text) != std::string::npos;
    })) << c.text;
  }
  // A cache root that cannot be made: the control file is not created.
  fs::remove_all(folder_.Path() + "/DataCache");
  std::ofstream(folder_.Path() + "/DataCache") << "a file where the folder goes";
  ScopedLogCapture log;
  TControlRecord record;
  EXPECT_LT(OpenControlFile(0, record, false), 0);
  const auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find("Can not create control file " + ControlFileName(0)) != std::string::npos;
  }));
}

TEST_F(FileCacheTest, IllegalReferenceNumbersStayClosed) {
  ScopedLogCapture log;
  for (auto params : {std::initializer_list<int32_t>{0}, {256}, {-1}}) {
    TFileCacheDataProvider p(params);
    p.SetActive(true);
    EXPECT_FALSE(p.GetActive());
    EXPECT_EQ(p.RefNo(), 0);
  }
  auto lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Illegal RefID 0") != std::string::npos; }),
            3);
}

// A run of the writer for one provider: the switch (when the set is
// valid), the data, and the completed set.
void WriterRun(TFileCacheDataProvider& p, const std::string& data) {
  SwitchToOtherSet();
  WriteCollectionData(p, "MENUITEMS", data);
  CompleteWriterRun();
}

TEST_F(FileCacheTest, RunsAlternateSetsAndLoadUnchangedData) {
  const std::string data(70000, 'm');
  {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    EXPECT_EQ(FileCacheState().ControlIndex, 1);
    EXPECT_EQ(p.GetVersion(), 0u);
    std::string none = "x";
    EXPECT_FALSE(p.GetCollectionData(none));
    p.SetVersion(7);
    EXPECT_TRUE(p.NeedsWriting());
    WriterRun(p, data);  // set 1 was not valid: written without switching
    EXPECT_EQ(FileCacheState().ControlIndex, 1);
    EXPECT_FALSE(p.NeedsWriting());
    p.SetVersion(8);
    WriterRun(p, data + "more");  // now the switch to set 0
    EXPECT_EQ(FileCacheState().ControlIndex, 0);
    p.SetActive(false);
  }
  EXPECT_TRUE(ReadControl(0).IsValid());
  EXPECT_TRUE(ReadControl(1).IsValid());
  EXPECT_EQ(ReadControl(0).Version(5), 8u);
  EXPECT_EQ(ReadControl(1).Version(5), 7u);
  EXPECT_EQ(ReadControl(0).CRC(5), FileCacheCRC32(data + "more"));
  EXPECT_TRUE(fs::exists(Root() + "col5/coldata0.dat"));
  EXPECT_TRUE(fs::exists(Root() + "col5/coldata1.dat"));
  // The next start takes the newer set and its data.
  TFileCacheDataProvider again({5});
  again.SetActive(true);
  EXPECT_EQ(again.GetVersion(), 8u);
  std::string loaded;
  EXPECT_TRUE(again.GetCollectionData(loaded));
  EXPECT_EQ(loaded, data + "more");
  std::vector<int32_t> keys;
  again.GetRecordKeys(keys);
  EXPECT_EQ(keys, std::vector<int32_t>{0});
}

TEST_F(FileCacheTest, CrashAfterTheSwitchLeavesTheOtherSetChosen) {
  {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    p.SetVersion(7);
    WriterRun(p, "seven");  // set 1, valid
    p.SetActive(false);
  }
  ResetFileCache();
  ASSERT_TRUE(KillChildWhenReady([](int ready) {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    p.SetVersion(9);
    SwitchToOtherSet();  // set 0, marked incomplete on disk
    WriteCollectionData(p, "MENUITEMS", "nine, half written");
    SignalReady(ready);
  }));
  EXPECT_FALSE(ReadControl(0).IsValid());
  ResetFileCache();
  TFileCacheDataProvider p({5});
  p.SetActive(true);
  EXPECT_EQ(FileCacheState().ControlIndex, 1);
  EXPECT_EQ(p.GetVersion(), 7u);
  std::string loaded;
  EXPECT_TRUE(p.GetCollectionData(loaded));
  EXPECT_EQ(loaded, "seven");
}

// Flips one data byte of a data file (in its first block).
void Damage(const std::string& file) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(10);
  char c = 0;
  f.get(c);
  f.seekp(10);
  f.put(static_cast<char>(c ^ 0x55));
}

TEST_F(FileCacheTest, DamagedDataIsRepairedFromTheOtherSetOfTheSameVersion) {
  const std::string data = "the collection's serialised items";
  {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    p.SetVersion(7);
    WriterRun(p, data);  // set 1
    p.ForceCollectionWrite(false);
    WriterRun(p, data);  // set 0, same version
    p.SetActive(false);
  }
  ASSERT_EQ(ReadControl(0).Version(5), ReadControl(1).Version(5));
  const std::string current = Root() + "col5/coldata0.dat";
  Damage(current);
  {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    ASSERT_EQ(FileCacheState().ControlIndex, 0);
    std::string loaded;
    EXPECT_TRUE(p.GetCollectionData(loaded));
    EXPECT_EQ(loaded, data);
    p.SetActive(false);
  }
  // Repaired on disk: a second load needs no repair.
  Damage(Root() + "col5/coldata1.dat");
  TFileCacheDataProvider p({5});
  p.SetActive(true);
  std::string loaded;
  EXPECT_TRUE(p.GetCollectionData(loaded));
  EXPECT_EQ(loaded, data);
  // Both damaged: 2287, and the collection goes to the server next time.
  Damage(current);
  try {
    p.GetCollectionData(loaded);
    ADD_FAILURE();
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 2287);
    EXPECT_NE(e.Message().find("Bad control sum of " + current), std::string::npos);
  }
  EXPECT_EQ(p.GetVersion(), 0u);
  EXPECT_FALSE(ReadControl(0).IsValid());
  EXPECT_EQ(ReadControl(0).Version(5), 0u);
}

// A load reads a data file whole, each block's bytes straight to their
// plain place and its check word aside, and decodes it block by block:
// sizes on either side of the block edges come back as written, a last
// block of three bytes (its check word and one byte) included, and so does
// a file of more blocks than one read scatters.
TEST_F(FileCacheTest, CollectionsLoadWholeAroundBlockEdges) {
  const std::vector<std::size_t> sizes = {1,     55,        56,     65517,         65518,
                                          65519, 2 * 65518, 200001, 3 * 65518 + 1, 64 * 65518 + 1};
  std::vector<std::string> data;
  for (std::size_t size : sizes) {
    std::string d(size, '\0');
    for (std::size_t i = 0; i < size; ++i) d[i] = static_cast<char>((i * 131 + size) >> 3);
    data.push_back(std::move(d));
  }
  {
    std::vector<std::unique_ptr<TFileCacheDataProvider>> providers;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      providers.push_back(
          std::make_unique<TFileCacheDataProvider>(std::initializer_list<int32_t>{static_cast<int32_t>(10 + i)}));
      providers.back()->SetActive(true);
      providers.back()->SetVersion(3);
    }
    SwitchToOtherSet();
    for (std::size_t i = 0; i < sizes.size(); ++i) WriteCollectionData(*providers[i], "ITEMS", data[i]);
    CompleteWriterRun();
  }
  // Read from the page cache in one go, then again once the files have left
  // it (where the file system lets them go), block by block as from disk.
  for (const bool evicted : {false, true}) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      TFileCacheDataProvider p({static_cast<int32_t>(10 + i)});
      p.SetActive(true);
      if (evicted) {
        const std::string file =
            p.CollectionFolder() + "coldata" + std::to_string(FileCacheState().ControlIndex) + ".dat";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << file;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
      }
      std::string loaded;
      EXPECT_TRUE(p.GetCollectionData(loaded)) << sizes[i] << (evicted ? " evicted" : "");
      EXPECT_EQ(loaded, data[i]) << sizes[i] << (evicted ? " evicted" : "");
    }
  }
}

TEST_F(FileCacheTest, MissingDataFileRaisesAndSendsTheCollectionToTheServer) {
  {
    TFileCacheDataProvider p({5});
    p.SetActive(true);
    p.SetVersion(7);
    WriterRun(p, "seven");
    p.SetActive(false);
  }
  TFileCacheDataProvider p({5});
  p.SetActive(true);
  ASSERT_EQ(p.GetVersion(), 7u);
  const int index = FileCacheState().ControlIndex;
  const std::string file = Root() + "col5/coldata" + std::to_string(index) + ".dat";
  ASSERT_TRUE(fs::remove(file));
  std::string loaded = "stale";
  try {
    p.GetCollectionData(loaded);
    ADD_FAILURE() << "no error for a missing data file";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.GetErrorCode(), 396);
    EXPECT_NE(e.Message().find("No file " + file), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(p.GetVersion(), 0u);
  EXPECT_EQ(ReadControl(index).Version(5), 0u);
}

TEST_F(FileCacheTest, BlobFoldersAreSingleComponents) {
  TFileCacheDataProvider p({63});
  p.SetActive(true);
  struct Case {
    const char* name;
    bool registered;
  } cases[] = {{"DFM", true}, {"../escape", false}, {"a/b", false}, {"..", false}, {"", false}, {"x\\y", false}};
  for (const auto& c : cases) {
    p.OpenBlob(c.name, nullptr);  // not a reference collection: nothing
    EXPECT_FALSE(p.HasBlobFolder(c.name)) << c.name;
  }
  EXPECT_FALSE(fs::exists(Root() + "escape"));
  // Folders found at open are registered, keyed with the collection number.
  const std::int32_t key[] = {1};
  {
    TFileBlobInfo folder(Root() + "col63/DFM", nullptr);
    (void)folder;
  }
  p.SetVersion(2);
  WriterRun(p, "data");
  p.SetActive(false);
  TFileCacheDataProvider q({63});
  q.SetActive(true);
  EXPECT_TRUE(q.HasBlobFolder("DFM"));
  EXPECT_TRUE(q.WriteBlobPart(key, kBlobWhole, 0, "form", "DFM"));
  EXPECT_TRUE(q.Changing());
  std::string form;
  bool found = false, more = false;
  q.ReadBlobPart(key, form, found, -1, 0, more, "DFM");
  EXPECT_EQ(form, "form");
}

}  // namespace
}  // namespace vq::test

// The blob read and write cache: shared read copies, writers' own copies,
// release, eviction after ten idle minutes, growth past 50, and tokens that
// only reopen the copy of the same blob.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/system/errors.h"
#include "localdb/caches/blobrwcache.h"
#include "rtl/clock.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(TStream& s) {
  s.Seek(0, soBeginning);
  std::string out(size_t(s.Size()), '\0');
  s.Read(out.data(), int64_t(out.size()));
  return out;
}

class BlobCacheTest : public ::testing::Test {
 protected:
  // Fills a copy with text and counts the fills.
  TBlobFillProc Fill(const std::string& text) {
    return [this, text](TStream& s) {
      ++fills_;
      s.Write(text.data(), int64_t(text.size()));
    };
  }
  static std::string Message361(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.GetErrorCode(), 361);
      return e.Message();
    }
    return "(nothing raised)";
  }
  TTempFolder folder_{"vq_blobcache"};
  ManualClock clock_;
  TBlobReadWriteCache cache_{folder_.Path() + "/vq7blobs", &clock_};
  int fills_ = 0;
};

TEST_F(BlobCacheTest, ReadersShareTheNewestCopy) {
  auto a = cache_.OpenForRead("MENU", "DFM", 7, Fill("old form"));
  auto b = cache_.OpenForRead("menu", "dfm", 7, Fill("unused"));
  EXPECT_EQ(fills_, 1);
  EXPECT_EQ(a->Token(), b->Token());
  EXPECT_EQ(ReadAll(*b), "old form");
  // Another blob, ident or collection is another copy.
  EXPECT_NE(cache_.OpenForRead("MENU", "DFM", 8, Fill("x"))->Token(), a->Token());
  EXPECT_NE(cache_.OpenForRead("MENU", "PIC", 7, Fill("x"))->Token(), a->Token());
  EXPECT_NE(cache_.OpenForRead("PRICES", "DFM", 7, Fill("x"))->Token(), a->Token());
  // A released write becomes the copy readers get.
  auto w = cache_.OpenForWrite("MENU", "DFM", "M1", 7, Fill("old form"));
  w->SetSize(0);
  w->Write("new form", 8);
  cache_.Release(*w);
  auto c = cache_.OpenForRead("MENU", "DFM", 7, Fill("unused"));
  EXPECT_EQ(c->Token(), w->Token());
  EXPECT_EQ(ReadAll(*c), "new form");
  // A new copy on request: newer than the shared one, which its readers keep.
  auto fresh = cache_.OpenNewForRead("MENU", "DFM", 7, Fill("newest form"));
  EXPECT_NE(fresh->Token(), c->Token());
  EXPECT_EQ(ReadAll(*cache_.OpenForRead("MENU", "DFM", 7, Fill("unused"))), "newest form");
  EXPECT_EQ(ReadAll(*cache_.Reopen(c->Token(), "DFM", 7, "MENU")), "new form");
  // The copies are unlinked files: nothing shows in the folder.
  EXPECT_TRUE(fs::is_empty(folder_.Path() + "/vq7blobs"));
}

TEST_F(BlobCacheTest, ASecondWriterDiscardsTheFirstWritersCopy) {
  auto first = cache_.OpenForWrite("MENU", "DFM", "M1", 7, Fill("base"));
  EXPECT_EQ(cache_.ContinueWrite("MENU", "DFM", "M1", 7)->Token(), first->Token());
  auto second = cache_.OpenForWrite("MENU", "DFM", "M2", 7, Fill("base"));
  EXPECT_NE(second->Token(), first->Token());
  EXPECT_EQ(Message361([&] { cache_.ContinueWrite("MENU", "DFM", "M1", 7); }),
            "Blob cache was expired or new blob DFM is writing for 7 in MENU");
  EXPECT_EQ(cache_.ContinueWrite("MENU", "DFM", "M2", 7)->Token(), second->Token());
  // Nobody writes a blob that was never opened for writing.
  EXPECT_NE(Message361([&] { cache_.ContinueWrite("MENU", "PIC", "M1", 7); }), "(nothing raised)");
}

TEST_F(BlobCacheTest, TokensReopenOnlyTheirOwnBlob) {
  auto a = cache_.OpenForRead("MENU", "DFM", 7, Fill("form"));
  EXPECT_EQ(ReadAll(*cache_.Reopen(a->Token(), "DFM", 7, "MENU")), "form");
  struct Case {
    std::uint64_t token;
    const char* blob;
    std::int32_t ident;
    const char* collection;
  } cases[] = {{a->Token(), "PIC", 7, "MENU"},
               {a->Token(), "DFM", 8, "MENU"},
               {a->Token(), "DFM", 7, "PRICES"},
               {a->Token() + 1, "DFM", 7, "MENU"},
               {0, "DFM", 7, "MENU"}};
  for (const auto& c : cases)
    EXPECT_EQ(Message361([&] { cache_.Reopen(c.token, c.blob, c.ident, c.collection); }),
              std::string("Blob cache ") + c.blob + " expired for " + std::to_string(c.ident) + " in " + c.collection);
}

TEST_F(BlobCacheTest, IdleCopiesAreEvictedOnlyAfterTenMinutes) {
  std::vector<std::uint64_t> tokens;
  for (int i = 0; i < TBlobReadWriteCache::kSlots; ++i)
    tokens.push_back(cache_.OpenForRead("MENU", "DFM", i, Fill("b"))->Token());
  EXPECT_EQ(cache_.SlotCount(), 50);
  // None idle long enough: the 51st copy grows the table.
  clock_.Advance(TBlobReadWriteCache::kExpiryMs);
  tokens.push_back(cache_.OpenForRead("MENU", "DFM", 50, Fill("b"))->Token());
  EXPECT_EQ(cache_.SlotCount(), 51);
  EXPECT_EQ(cache_.Copies(), 51);
  // Past ten minutes the least recently used copy makes room.
  clock_.Advance(1);
  tokens.push_back(cache_.OpenForRead("MENU", "DFM", 51, Fill("b"))->Token());
  EXPECT_EQ(cache_.Copies(), 51);
  EXPECT_EQ(Message361([&] { cache_.Reopen(tokens[0], "DFM", 0, "MENU"); }), "Blob cache DFM expired for 0 in MENU");
  // A new copy of the evicted blob gets a token never handed out before.
  const std::uint64_t again = cache_.OpenForRead("MENU", "DFM", 0, Fill("b"))->Token();
  EXPECT_EQ(std::set<std::uint64_t>(tokens.begin(), tokens.end()).count(again), 0u);
  EXPECT_EQ(std::set<std::uint64_t>(tokens.begin(), tokens.end()).size(), tokens.size());
}

TEST_F(BlobCacheTest, AFailedFillLeavesNoCopy) {
  EXPECT_THROW(cache_.OpenForRead("MENU", "DFM", 7, [](TStream&) { throw EConvertError("no blob"); }), EConvertError);
  EXPECT_EQ(cache_.Copies(), 0);
  EXPECT_EQ(ReadAll(*cache_.OpenForRead("MENU", "DFM", 7, Fill("form"))), "form");
}

}  // namespace
}  // namespace vq::test

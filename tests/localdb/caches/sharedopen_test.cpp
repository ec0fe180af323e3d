// Share modes between openers: which second open each first open refuses,
// the readers and writers of file blobs, and the control file's wait of two
// seconds on the injected clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <thread>

#include "core/system/errors.h"
#include "localdb/base/sharemode_p.h"
#include "localdb/caches/fileblobs.h"
#include "localdb/caches/filecache_p.h"
#include "localdb/caches/sharedopen.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/clock.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

TEST(SharedOpen, AnOpenConflictingWithAnotherOpenersModeIsRefused) {
  TTempFolder folder{"vq_share"};
  const std::string file = folder.File("f");
  std::ofstream(file) << "x";
  struct Mode {
    int flags;
    TShareDeny deny;
  };
  const Mode reader{O_RDONLY, TShareDeny::None}, readerDenyingWrite{O_RDONLY, TShareDeny::Write},
      writer{O_RDWR, TShareDeny::None}, writerDenyingWrite{O_RDWR, TShareDeny::Write},
      exclusive{O_RDWR, TShareDeny::All};
  struct Case {
    const char* what;
    Mode first, second;
    bool opens;
  } cases[] = {
      {"two readers", reader, readerDenyingWrite, true},
      {"a writer after a reader that denies writing", readerDenyingWrite, writer, false},
      {"a reader that denies writing after a writer", writer, readerDenyingWrite, false},
      {"a reader after a writer that denies writing", writerDenyingWrite, reader, true},
      {"two writers that deny writing", writerDenyingWrite, writerDenyingWrite, false},
      {"two plain writers", writer, writer, true},
      {"a reader after an exclusive opener", exclusive, reader, false},
      {"an exclusive opener after a reader", reader, exclusive, false},
      {"two readers that deny writing", readerDenyingWrite, readerDenyingWrite, true},
      {"a reader that denies writing after an exclusive opener", exclusive, readerDenyingWrite, false},
      {"a reader that denies writing after a writer that denies writing", writerDenyingWrite, readerDenyingWrite,
       false},
  };
  for (const auto& c : cases) {
    Fd first(OpenShared(file, c.first.flags, c.first.deny));
    ASSERT_GE(first.fd, 0) << c.what;
    errno = 0;
    Fd second(OpenShared(file, c.second.flags, c.second.deny));
    EXPECT_EQ(second.fd >= 0, c.opens) << c.what;
    if (!c.opens) {
      EXPECT_EQ(errno, EBUSY) << c.what;
    }
  }
  // A refused opener leaves nothing registered behind.
  Fd again(OpenShared(file, O_RDWR, TShareDeny::All));
  EXPECT_GE(again.fd, 0);
}

// Writers that let each other in hold a byte each of the writer range: one
// whose first choice another writer holds takes the next free one, and with
// none free it is refused like any opener that finds no room.
TEST(SharedOpen, PlainWritersFindAFreeSlotOrAreRefused) {
  TTempFolder folder{"vq_share"};
  const std::string file = folder.File("f");
  std::ofstream(file) << "x";
  // Other writers on every slot but the last, a byte each: one descriptor's
  // neighbouring bytes would merge into one lock, so two take turns.
  Fd evenSlots(::open(file.c_str(), O_RDWR | O_CLOEXEC)), oddSlots(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_GE(evenSlots.fd, 0);
  ASSERT_GE(oddSlots.fd, 0);
  for (off_t slot = 0; slot + 1 < kSlotCount; ++slot) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareSlots + slot;
    fl.l_len = 1;
    ASSERT_EQ(fcntl(slot % 2 ? oddSlots.fd : evenSlots.fd, F_OFD_SETLK, &fl), 0) << slot;
  }
  {
    Fd writer(OpenShared(file, O_RDWR, TShareDeny::None));
    EXPECT_GE(writer.fd, 0) << "the one free slot is found";
    errno = 0;
    Fd another(OpenShared(file, O_RDWR, TShareDeny::None));
    EXPECT_LT(another.fd, 0) << "no slot left";
    EXPECT_EQ(errno, EBUSY);
    Fd reader(OpenShared(file, O_RDONLY, TShareDeny::None));
    EXPECT_GE(reader.fd, 0) << "a reader that lets writers in";
    errno = 0;
    Fd denying(OpenShared(file, O_RDONLY, TShareDeny::Write));
    EXPECT_LT(denying.fd, 0) << "a reader that keeps writers out";
    EXPECT_EQ(errno, EBUSY);
  }
}

// Write access and keeping everyone out take a lock only a descriptor open
// for writing can hold.
TEST(SharedOpen, WriteAccessNeedsAWritableDescriptor) {
  TTempFolder folder{"vq_share"};
  const std::string file = folder.File("f");
  std::ofstream(file) << "x";
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.fd, 0);
  EXPECT_EQ(RegisterShareMode(fd.fd, false, true, TShareDeny::None), EBADF);
  EXPECT_EQ(RegisterShareMode(fd.fd, false, false, TShareDeny::All), EBADF);
  EXPECT_EQ(RegisterShareMode(fd.fd, false, false, TShareDeny::Write), 0);
}

TEST(SharedOpen, BlobWritesWaitForNoReaderAndReadsForNoWriter) {
  TTempFolder folder{"vq_share"};
  TFileBlobInfo info(folder.File("blobs"), nullptr);
  const std::int32_t key[] = {7};
  info.WriteBlob(key, "old", kBlobWhole, 0);
  {
    // A reader elsewhere keeps the blob from being rewritten in place.
    Fd reader(OpenShared(info.GetFileName(key), O_RDONLY, TShareDeny::Write));
    ASSERT_GE(reader.fd, 0);
    EXPECT_THROW(info.WriteBlob(key, "new", kBlobWhole, 0), Exception);
  }
  {
    // A writer elsewhere lets no reader in.
    Fd writer(OpenShared(info.GetFileName(key), O_RDWR, TShareDeny::None));
    ASSERT_GE(writer.fd, 0);
    std::string data;
    bool more = false;
    EXPECT_THROW(info.ReadBlob(key, data, -1, 0, more, true), Exception);
  }
  std::string data;
  bool more = false;
  info.ReadBlob(key, data, -1, 0, more, true);
  EXPECT_EQ(data, "old");
}

class ControlFileWait : public ::testing::Test {
 protected:
  ControlFileWait() {
    ResetFileCache();
    SetCollFileCacheRoot(folder_.Path(), "");
    // A valid control file, which an open in check-only mode accepts.
    TControlRecord r;
    r.Put32(0, kControlSignature);
    r.SetStrucVer(kControlStrucVer);
    r.SetValid(true);
    r.Bytes[9] = 1;
    std::ofstream(ControlFileName(0), std::ios::binary)
        .write(reinterpret_cast<const char*>(r.Bytes.data()), kControlFileSize);
  }
  ~ControlFileWait() override {
    ResetFileCache();
    SetCollFileCacheRoot("", "");
  }
  // Opens control file 0 check-only on a thread of its own, while the test
  // moves the clock in steps of 100 ms (releasing the holder when the clock
  // reaches releaseAfter ms, never when negative); answers whether it opened
  // and the time that passed.
  std::pair<bool, std::int64_t> OpenWhileHeld(std::int64_t releaseAfter) {
    ManualClock clock;
    ScopedClock scoped(clock);
    auto holder = std::make_unique<Fd>(OpenShared(ControlFileName(0), O_RDWR, TShareDeny::Write));
    EXPECT_GE(holder->fd, 0);
    const std::int64_t start = clock.NowMs();
    auto opened = std::async(std::launch::async, [] {
      TControlRecord record;
      const int fd = OpenControlFile(0, record, true);
      if (fd >= 0) ::close(fd);
      return fd >= 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (opened.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the opener neither opened the control file nor waited on the clock for a minute";
        holder.reset();  // so that the opener can end
        return {opened.get(), -1};
      }
      if (clock.TimedWaiters() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      // Let go before the clock reaches the release time: the opener retries
      // as soon as the step wakes it.
      if (releaseAfter >= 0 && clock.NowMs() + 100 - start >= releaseAfter) holder.reset();
      clock.Advance(100);
    }
    return {opened.get(), clock.NowMs() - start};
  }
  TTempFolder folder_{"vq_ctlwait"};
};

TEST_F(ControlFileWait, AHeldControlFileOpensOnceItsHolderLetsGoWithinTwoSeconds) {
  const auto [opened, waited] = OpenWhileHeld(500);
  EXPECT_TRUE(opened);
  EXPECT_EQ(waited, 500);
}

TEST_F(ControlFileWait, AControlFileHeldForTwoSecondsIsNotOpened) {
  const auto [opened, waited] = OpenWhileHeld(-1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(waited, kControlOpenWaitMs);
}

}  // namespace
}  // namespace vq::test

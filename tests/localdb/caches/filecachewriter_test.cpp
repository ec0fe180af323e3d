// The collection file cache's writer task on the kernel's clock: nothing is
// written while changes go on, and a collection goes to disk three seconds
// after its last change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "kernel/taskkernel.h"
#include "localdb/caches/filecache_p.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "support/localdb_fixture.h"
#include "support/spinuntil.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// The writer is a task of its own on the manual clock: the test holds the
// baton as task 0 and lets go of it whenever it waits for the writer.
class FileCacheWriterTest : public ::testing::Test {
 protected:
  FileCacheWriterTest() : installed_(clock_), folder_("vq_fcwriter") {
    ResetFileCache();
    SetCollFileCacheRoot(folder_.Path(), "S");
    StartBaseReferenceManager(false, "FCWRITER");
  }
  ~FileCacheWriterTest() override {
    StopBaseReferenceManager();
    ResetFileCache();
  }

  TFileCacheDataProvider* OpenCollection(const std::string& name, int32_t refNo) {
    auto* c = new TReferentCollection(TReferentItem::StaticClass(), 16, 16);
    c->SetName(name);
    c->SetRefNo(refNo);
    c->MarkLoaded();
    auto* p = new TFileCacheDataProvider({refNo});
    c->OpenDataProvider(p);
    c->SetProviderMode(1);
    return p;
  }

  // True once the writer is blocked in a wait ending at deadlineMs that has
  // seen the last Advance.
  bool WriterWaitsUntil(int64_t deadlineMs) {
    TBatonRelease release;
    return clock_.WaitForWaiterUntil(deadlineMs);
  }

  // True once the writer has ended its run; its state is read with the baton.
  static bool WriterFinishes() {
    return SpinUntil([] {
      TaskYield();
      return FileCacheState().FirstChange == 0;
    });
  }

  ManualClock clock_;
  ScopedClock installed_;
  TTask0Scope task0_;
  TTempFolder folder_;
};

TEST_F(FileCacheWriterTest, WritesThreeSecondsAfterTheLastChange) {
  TFileCacheDataProvider* p = OpenCollection("MENUITEMS", 5);
  ASSERT_TRUE(p->GetActive());

  p->SetVersion(3);  // the writer starts and waits out the pause
  ASSERT_TRUE(WriterWaitsUntil(clock_.NowMs() + 3000)) << "the writer never waited out a 3 s pause";
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    const int64_t pauseEnd = clock_.NowMs() + 3000;
    clock_.Advance(2000);
    ASSERT_TRUE(WriterWaitsUntil(pauseEnd)) << "the writer's pause did not go on after 2 s";
    EXPECT_EQ(FileCacheState().Record.Version(5), 0u) << "written while changes went on";
    p->SetVersion(4 + step);  // another change restarts the pause
    ASSERT_TRUE(WriterWaitsUntil(clock_.NowMs() + 3000)) << "the change did not restart the 3 s pause";
  }
  const int64_t pauseEnd = clock_.NowMs() + 3000;
  clock_.Advance(2999);
  ASSERT_TRUE(WriterWaitsUntil(pauseEnd)) << "the writer's pause did not go on to its last millisecond";
  EXPECT_EQ(FileCacheState().Record.Version(5), 0u);
  clock_.Advance(1);
  ASSERT_TRUE(WriterFinishes()) << "the writer never finished its run";
  EXPECT_EQ(FileCacheState().Record.Version(5), 5u);
  EXPECT_TRUE(FileCacheState().Record.IsValid());
  EXPECT_FALSE(p->NeedsWriting());
}

TEST_F(FileCacheWriterTest, ACollectionChangingForAMinuteIsWrittenWith2285) {
  ScopedLogCapture log;
  TFileCacheDataProvider* p = OpenCollection("PRICES", 7);
  const int64_t start = clock_.NowMs();
  p->SetVersion(2);
  p->MarkModified();  // a change that never ends
  ASSERT_TRUE(WriterWaitsUntil(start + 3000)) << "the writer never waited out a 3 s pause";
  // After the pause the writer looks again every second, the collection
  // still changing, until it has changed for more than a minute.
  for (int second = 1; second <= 60; ++second) {
    SCOPED_TRACE(second);
    clock_.Advance(1000);
    const int64_t next = second < 3 ? start + 3000 : clock_.NowMs() + 1000;
    ASSERT_TRUE(WriterWaitsUntil(next)) << "the writer did not wait again until " << next - start << " ms";
  }
  EXPECT_EQ(FileCacheState().Record.Version(7), 0u) << "written while it was changing";
  clock_.Advance(1000);
  ASSERT_TRUE(WriterFinishes()) << "the writer never finished its run";
  EXPECT_EQ(FileCacheState().Record.Version(7), 2u);
  EXPECT_FALSE(p->Changing());
  auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Collection PRICES is in changing state for too long") != std::string::npos;
  }));
}

}  // namespace
}  // namespace vq::test

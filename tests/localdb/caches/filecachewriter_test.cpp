// The collection file cache's writer task on the kernel's clock: nothing is
// written while changes go on, and a collection goes to disk three seconds
// after its last change.
#include <gtest/gtest.h>

#include <thread>

#include "kernel/clock.h"
#include "kernel/taskkernel.h"
#include "localdb/caches/filecache_p.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "support/localdb_fixture.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

TEST(FileCacheWriterTest, WritesThreeSecondsAfterTheLastChange) {
  ManualClock clock;
  ScopedClock installed(clock);
  TTask0Scope task0;
  TTempFolder folder("vq_fcwriter");
  ResetFileCache();
  SetCollFileCacheRoot(folder.Path(), "S");
  StartBaseReferenceManager(false, "FCWRITER");
  auto* c = new TReferentCollection(TReferentItem::StaticClass(), 16, 16);
  c->SetName("MENUITEMS");
  c->SetRefNo(5);
  c->MarkLoaded();
  auto* p = new TFileCacheDataProvider({5});
  c->OpenDataProvider(p);
  c->SetProviderMode(1);
  ASSERT_TRUE(p->GetActive());
  // The writer wakes on its own thread: give it the baton until it waits
  // again (bounded, no real-time sleep).
  const auto yieldAFew = [] {
    for (int i = 0; i < 2000; ++i) {
      TaskYield();
      std::this_thread::yield();
    }
  };

  p->SetVersion(3);  // the writer starts and waits out the pause
  yieldAFew();
  for (int step = 0; step < 2; ++step) {
    clock.Advance(2000);
    yieldAFew();
    EXPECT_EQ(FileCacheState().Record.Version(5), 0u) << "written while changes went on";
    p->SetVersion(4 + step);  // another change restarts the pause
    yieldAFew();
  }
  clock.Advance(2999);
  yieldAFew();
  EXPECT_EQ(FileCacheState().Record.Version(5), 0u);
  clock.Advance(1);
  for (int i = 0; i < 200000 && FileCacheState().FirstChange != 0; ++i) {
    TaskYield();
    std::this_thread::yield();
  }
  EXPECT_EQ(FileCacheState().Record.Version(5), 5u);
  EXPECT_TRUE(FileCacheState().Record.IsValid());
  EXPECT_FALSE(p->NeedsWriting());

  StopBaseReferenceManager();
  ResetFileCache();
}

TEST(FileCacheWriterTest, ACollectionChangingForAMinuteIsWrittenWith2285) {
  ManualClock clock;
  ScopedClock installed(clock);
  TTask0Scope task0;
  TTempFolder folder("vq_fcwriter");
  ResetFileCache();
  SetCollFileCacheRoot(folder.Path(), "S");
  StartBaseReferenceManager(false, "FCWRITER");
  ScopedLogCapture log;
  auto* c = new TReferentCollection(TReferentItem::StaticClass(), 16, 16);
  c->SetName("PRICES");
  c->SetRefNo(7);
  c->MarkLoaded();
  auto* p = new TFileCacheDataProvider({7});
  c->OpenDataProvider(p);
  c->SetProviderMode(1);
  const auto yieldAFew = [] {
    for (int i = 0; i < 2000; ++i) {
      TaskYield();
      std::this_thread::yield();
    }
  };
  p->SetVersion(2);
  p->MarkModified();  // a change that never ends
  yieldAFew();
  for (int second = 1; second <= 59; ++second) {
    clock.Advance(1000);
    yieldAFew();
  }
  EXPECT_EQ(FileCacheState().Record.Version(7), 0u) << "written while it was changing";
  for (int i = 0; i < 3 && FileCacheState().Record.Version(7) == 0; ++i) {
    clock.Advance(1000);
    yieldAFew();
  }
  for (int i = 0; i < 200000 && FileCacheState().FirstChange != 0; ++i) {
    TaskYield();
    std::this_thread::yield();
  }
  EXPECT_EQ(FileCacheState().Record.Version(7), 2u);
  EXPECT_FALSE(p->Changing());
  auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("Collection PRICES is in changing state for too long") != std::string::npos;
  }));
  StopBaseReferenceManager();
  ResetFileCache();
}

}  // namespace
}  // namespace vq::test

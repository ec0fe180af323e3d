#include <string>
#include <vector>

#include "refs/server/locklist.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

using LockListTest = RefsFixture;

// One step of a lock scenario: station, operation, ident, expected answer,
// and the collection-wide state of the ident afterwards (kind -1: no entry).
struct Step {
  const char* station;
  const char* op;
  int32_t ident;
  bool result;
  int kind;
  int weakCount;
  int wasFree = -1;  // checked for AddRecordLock when not -1
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

TEST_F(LockListTest, ScenariosKeepStationAndCollectionListsInStep) {
  const std::vector<Scenario> scenarios = {
      {"weak locks of two stations block a record lock until released",
       {{"A", "weak", 5, true, 1, 1},
        {"A", "weak", 5, true, 1, 2},
        {"B", "weak", 5, true, 1, 3},
        {"B", "record", 5, false, 1, 3},
        {"A", "unlockweak", 5, true, 1, 2},
        {"A", "unlockweak", 5, true, 1, 1},
        {"B", "record", 5, true, 0, 1, 1}}},
      {"a record lock keeps others out and its holder may add weak locks",
       {{"A", "record", 5, true, 0, 0, 1},
        {"B", "weak", 5, false, 0, 0},
        {"B", "record", 5, false, 0, 0},
        {"A", "record", 5, true, 0, 0, 0},
        {"A", "weak", 5, true, 0, 1},
        {"A", "unlockrecord", 5, true, 1, 1},
        {"A", "isweak", 5, true, 1, 1},
        {"A", "iswrite", 5, false, 1, 1},
        {"A", "unlockweak", 5, true, -1, 0}}},
      {"unlocking what was never locked changes nothing",
       {{"A", "unlockweak", 9, false, -1, 0},
        {"A", "unlockrecord", 9, false, -1, 0},
        {"A", "weak", 9, true, 1, 1},
        {"A", "unlockrecord", 9, false, 1, 1},
        {"B", "unlockweak", 9, false, 1, 1}}},
      {"freeing a station's list releases its record lock",
       {{"A", "record", 7, true, 0, 0, 1},
        {"A", "weak", 8, true, 1, 1},
        {"B", "weak", 8, true, 1, 2},
        {"A", "free", 0, true, -1, 0},
        {"B", "record", 7, true, 0, 0, 1},
        {"B", "iswrite", 8, false, 1, 1}}},
  };
  int number = 0;
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    TTestCollection* c = NewCollection("LOCKS" + std::to_string(++number));
    int n = 0;
    for (const Step& s : scenario.steps) {
      SCOPED_TRACE(::testing::Message() << "step " << ++n << " " << s.station << " " << s.op << " " << s.ident);
      bool result = true;
      bool wasFree = false;
      const std::string op = s.op;
      if (op == "free") {
        c->FreeOwnerLocks(s.station);
        EXPECT_EQ(c->GetOwnerLocks(s.station, false), nullptr);
        continue;
      }
      TLockList* list = c->GetOwnerLocks(s.station, true);
      if (op == "weak") result = list->AddWeakLock(s.ident);
      if (op == "record") result = list->AddRecordLock(s.ident, wasFree);
      if (op == "unlockweak") result = list->UnlockWeak(s.ident);
      if (op == "unlockrecord") result = list->UnlockRecord(s.ident);
      if (op == "isweak") result = list->IsRecordWeakLock(s.ident);
      if (op == "iswrite") result = list->IsRecordWriteLock(s.ident);
      EXPECT_EQ(result, s.result);
      if (s.wasFree >= 0) {
        EXPECT_EQ(wasFree, s.wasFree == 1);
      }
      TLockItem* all = c->GetLockItems()->Find(s.ident);
      if (s.kind < 0) {
        EXPECT_EQ(all, nullptr);
      } else {
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(all->Kind, s.kind);
        EXPECT_EQ(all->WeakCount, s.weakCount);
      }
    }
    // The invariant: the collection-wide count is the sum over the stations.
    for (int32_t i = 0; i < c->GetLockItems()->GetCount(); ++i) {
      auto* all = static_cast<TLockItem*>(c->GetLockItems()->At(i));
      int32_t sum = 0;
      for (auto& [name, list] : c->GetOwnerLockLists())
        if (TLockItem* own = list->Find(all->GetIdent())) sum += own->WeakCount;
      EXPECT_EQ(all->WeakCount, sum) << "ident " << all->GetIdent();
    }
  }
}

TEST_F(LockListTest, StationNamesAreUpperCased) {
  TTestCollection* c = NewCollection("LOCKS");
  TLockList* a = c->GetOwnerLocks("station1", true);
  EXPECT_EQ(c->GetOwnerLocks("STATION1", false), a);
  EXPECT_EQ(c->GetOwnerLockLists().front().first, "STATION1");
}

}  // namespace
}  // namespace vq::test

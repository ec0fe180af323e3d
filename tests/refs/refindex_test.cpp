#include <string>
#include <vector>

#include "core/system/tasks.h"
#include "refs/items/refcollection.h"
#include "refs/items/refindex.h"
#include "refs_fixture.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

// An item with two secondary orders: 0 by Key, 1 by Title (active items only).
class TKeyItem : public TTestItem {
  VQ_OBJECT(TKeyItem, TTestItem)

 public:
  std::string Key;
  void GetSecondaryKey(int32_t orderType, std::string& key) override {
    if (orderType == 0)
      key = Key;
    else if (orderType == 1)
      key = Title;
    else
      TTestItem::GetSecondaryKey(orderType, key);
  }
  bool IsActive(int32_t orderType) override { return orderType != 1 || Active; }
};

class TKeyCollection : public TReferentCollection {
  VQ_OBJECT(TKeyCollection, TReferentCollection)

 public:
  TKeyCollection() : TReferentCollection(TKeyItem::StaticClass(), 16, 16) {}
  // Inserted, then given its key and put back into the indexes, as a post does.
  TKeyItem* Add(int32_t ident, const std::string& key) {
    auto* item = static_cast<TKeyItem*>(CreateItem(ident));
    RemoveFromIndexes(item, true);
    item->Key = key;
    AddToIndexes(item);
    return item;
  }
};

// A plain index by the item's Title.
class TTitleIndex : public TRefCollectionIndex {
 public:
  explicit TTitleIndex(TReferentCollection* c) : TRefCollectionIndex(c) {
    if (c->IsLoaded()) Rebuild();
  }
  void GetItemKey(TReferentItem* item, std::string& key) override { key = static_cast<TTestItem*>(item)->Title; }
};

VQ_BEGIN_CLASS(TKeyItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TKeyCollection)
VQ_END_CLASS

class RefIndexTest : public RefsFixture {
 protected:
  TKeyCollection* NewKeyed(const std::string& name, bool loaded = false) {
    auto* c = new TKeyCollection();
    c->SetName(name);
    if (loaded) c->MarkLoaded();
    return c;
  }
};

TEST_F(RefIndexTest, KeysCompareByteWiseShorterFirst) {
  struct Case {
    std::string a, b;
    int result;
  };
  const std::vector<Case> cases = {
      {"AB", "ABC", -1}, {"AZ", "B", -1},       {"B", "AZ", 1},    {"", "A", -1},
      {"ab", "AB", 1},   {"A\xff", "A\x01", 1}, {"ABC", "ABC", 0}, {"", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TRefCollectionIndex::CompareKeys(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST_F(RefIndexTest, SecondaryOrderSortsFindsAndLetsTheLaterDuplicateWin) {
  TKeyCollection* c = NewKeyed("KEYED");
  c->Add(1, "B");
  c->Add(2, "ABC");
  c->Add(3, "AZ");
  c->Add(4, "AB");
  c->Indexes().SetSecondaryOrderCount(1);
  c->MarkLoaded();
  TSecondaryOrder* order = c->Indexes().GetSecondaryOrder(0);
  ASSERT_NE(order, nullptr);
  std::vector<int32_t> idents;
  for (int32_t i = 0; i < order->GetCount(); ++i) idents.push_back(order->ItemAt(i)->GetIdent());
  EXPECT_EQ(idents, (std::vector<int32_t>{4, 2, 3, 1})) << "AB < ABC < AZ < B";
  EXPECT_EQ(c->FindBySecondaryKey("AZ", 0, 0)->GetIdent(), 3);
  EXPECT_EQ(c->FindBySecondaryKey("AZ", 0, 3), nullptr) << "the excluded ident";
  EXPECT_EQ(c->FindBySecondaryKey("A", 0, 0), nullptr);

  // An item inserted later with a taken key takes the slot, with a warning.
  c->Add(5, "AZ");
  EXPECT_EQ(log_->Count("TSecondaryOrder (0) order duplication for item"), 1);
  EXPECT_EQ(c->FindBySecondaryKey("AZ", 0, 0)->GetIdent(), 5);
  EXPECT_EQ(order->GetCount(), 4);

  // A rebuild keeps both and CheckOrder reports the pair.
  c->RebuildIndexes();
  EXPECT_EQ(order->GetCount(), 5);
  c->Indexes().CheckOrders();
  EXPECT_EQ(log_->Count("order duplication for item"), 2);

  // Deleting takes the item out of every index.
  c->DeleteByIdent(1);
  EXPECT_EQ(c->FindBySecondaryKey("B", 0, 0), nullptr);
}

// Keys are stored with their first 8 bytes as one number: the order and the
// searches must still be the byte order, around that boundary too (zero
// bytes, keys that are prefixes of others, long keys sharing a head).
TEST_F(RefIndexTest, StoredKeysKeepByteOrderAcrossTheEightByteHead) {
  const std::vector<std::string> keys = {
      std::string(),
      std::string("\0", 1),
      std::string("\0\0", 2),
      "A",
      std::string("A\0", 2),
      "ABCDEFG",
      std::string("ABCDEFG\0", 8),
      "ABCDEFGH",
      std::string("ABCDEFGH\0", 9),
      "ABCDEFGHA",
      "ABCDEFGHAB",
      "ABCDEFGHB",
      "ABCDEFGI",
      "\xff\xff\xff\xff\xff\xff\xff\xff\xff",
  };
  TKeyCollection* c = NewKeyed("KEYED", true);
  c->Indexes().SetSecondaryOrderCount(1);
  // Added in reverse, so each insertion lands before the entries already there.
  for (size_t i = keys.size(); i-- > 0;) c->Add(int32_t(i + 1), keys[i]);
  TSecondaryOrder* order = c->Indexes().GetSecondaryOrder(0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(order->GetCount(), int32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(order->KeyAt(int32_t(i)), keys[i]) << "position " << i;
      TReferentItem* found = nullptr;
      EXPECT_TRUE(order->FindItem(keys[i], found)) << i;
      EXPECT_EQ(found ? found->GetIdent() : 0, int32_t(i + 1)) << i;
    }
    // Probes between the stored keys find nothing and the right position.
    int32_t position = -1;
    EXPECT_FALSE(order->Find("ABCDEFGHAA", position));
    EXPECT_EQ(position, 10);
    EXPECT_FALSE(order->Find(std::string("ABCDEFG\0\0", 9), position));
    EXPECT_EQ(position, 7);
    EXPECT_FALSE(order->Find("B", position));
    EXPECT_EQ(position, 13);
    // The same state reached by a rebuild, with no duplicate reported.
    c->Indexes().CheckOrders();
  }
  EXPECT_EQ(log_->Count("order duplication"), 0);

  // Long keys freed by deletions are reused by later ones without mixing them
  // up. (The empty key goes too: a new item passes through it on creation.)
  c->DeleteByIdent(1);
  c->DeleteByIdent(10);
  c->DeleteByIdent(11);
  c->Add(20, "ABCDEFGHZZ");
  c->Add(21, "ABCDEFGHAAA");
  EXPECT_EQ(c->FindBySecondaryKey("ABCDEFGHZZ", 0, 0)->GetIdent(), 20);
  EXPECT_EQ(c->FindBySecondaryKey("ABCDEFGHAAA", 0, 0)->GetIdent(), 21);
  EXPECT_EQ(c->FindBySecondaryKey("ABCDEFGHA", 0, 0), nullptr);
  EXPECT_EQ(order->KeyAt(8), "ABCDEFGHAAA");
  EXPECT_EQ(order->KeyAt(10), "ABCDEFGHZZ");
  EXPECT_EQ(order->GetCount(), 13);
  EXPECT_EQ(log_->Count("order duplication"), 0);
}

TEST_F(RefIndexTest, FindReportsInsertionPositionAndEditedItemsStayOut) {
  TKeyCollection* c = NewKeyed("KEYED", true);
  c->Indexes().SetSecondaryOrderCount(1);
  TSecondaryOrder* order = c->Indexes().GetSecondaryOrder(0);
  int32_t position = -1;
  EXPECT_FALSE(order->Find("X", position));
  EXPECT_EQ(position, 0) << "empty index";

  c->Add(1, "A");
  c->Add(2, "C")->SetEditState(true);
  c->RebuildIndexes();
  EXPECT_FALSE(order->Find("C", position));
  EXPECT_EQ(position, 1);
  EXPECT_TRUE(order->Find("A", position));
  EXPECT_EQ(position, 0);

  // A walk over the keys that share a prefix stops at the index's end.
  c->Add(3, "AB");
  c->RebuildIndexes();
  ASSERT_TRUE(order->Find("A", position));
  EXPECT_TRUE(IndexKeyHasPrefix(*order, "A", position));
  EXPECT_TRUE(IndexKeyHasPrefix(*order, "A", position + 1));
  EXPECT_FALSE(IndexKeyHasPrefix(*order, "A", position + 2)) << "past the end";
  EXPECT_FALSE(IndexKeyHasPrefix(*order, "AB", position));
  EXPECT_FALSE(IndexKeyHasPrefix(*order, "A", -1));

  // The same order by the collection's fixed number.
  RefCollectionNames()[14] = "KEYED";
  ScopeExit forget([] {
    RefCollectionNames()[14].clear();
    RefCollectionTable()[14] = nullptr;
  });
  EXPECT_EQ(FindBySecondaryKeyByRefNo(14, 0, "AB"), c->Find(3));
  EXPECT_EQ(FindBySecondaryKeyByRefNo(14, 0, "AB", 3), nullptr) << "its own ident excluded";
}

TEST_F(RefIndexTest, SecondaryOrderCountNamesAndPlainIndexes) {
  TKeyCollection* c = NewKeyed("KEYED", true);
  auto* titles = new TTitleIndex(c);
  c->Indexes().SetSecondaryOrderCount(3);
  EXPECT_EQ(c->Indexes().GetSecondaryOrderCount(), 3);
  EXPECT_EQ(c->Indexes().GetSecondaryOrder(2)->GetName(), "TSecondaryOrder (2)");
  c->Indexes().SetSecondaryOrderCount(2);
  EXPECT_EQ(c->Indexes().GetSecondaryOrderCount(), 2);
  EXPECT_EQ(c->Indexes().GetSecondaryOrder(2), nullptr);
  c->Indexes().SetSecondaryOrderNames({"By key", "By title"});
  EXPECT_EQ(c->Indexes().GetSecondaryOrder(1)->GetName(), "By title");
  c->Indexes().SetSecondaryOrderCount(0);
  EXPECT_EQ(c->Indexes().GetSecondaryOrderCount(), 0);
  EXPECT_EQ(c->GetIndexes()->Count(), 1) << "the plain index stays";
  EXPECT_EQ(c->GetIndexes()->At(0), titles);
  EXPECT_THROW(c->Indexes().SetSecondaryOrderCount(-1), EAssertionFailed);

  EXPECT_EQ(c->Indexes().ForProperty("Title", false), nullptr);
  EXPECT_THROW(c->Indexes().ForProperty("Title", true), EAssertionFailed);
  int32_t value = 1;
  EXPECT_THROW(titles->ModifyProperty(nullptr, value, 9), EAssertionFailed);
  EXPECT_EQ(value, 9);
}

TEST_F(RefIndexTest, CheckSecondaryKeysRaisesForAnotherHolderOnly) {
  TKeyCollection* c = NewKeyed("KEYED", true);
  c->Indexes().SetSecondaryOrderCount(1);
  TKeyItem* first = c->Add(1, "K");
  EXPECT_NO_THROW(c->CheckSecondaryKeys(first));
  TKeyItem* second = c->Add(2, "L");
  second->SetEditState(true);
  c->RemoveFromIndexes(second, false);
  second->Key = "K";
  EXPECT_EQ(CodeOf([&] { c->CheckSecondaryKeys(second); }), 399);
  EXPECT_EQ(log_->Count("Secondary order [TSecondaryOrder (0)] duplication"), 1);
}

TEST_F(RefIndexTest, OrderOfAnUndefinedTypeFailsAtItsFirstRebuildAndUnloadedLookupsAssert) {
  TKeyCollection* c = NewKeyed("KEYED");
  c->Add(1, "A");
  EXPECT_THROW(c->FindBySecondaryKey("A", 0, 0), EAssertionFailed);
  c->Indexes().SetSecondaryOrderCount(3);
  EXPECT_THROW(c->MarkLoaded(), EBaseReferentException);
}

// While a load scope lives the collection is not loaded, its indexes are
// empty and this task loads it; the scope ends loaded on Done, else loaded
// again only when the data it found are kept.
TEST_F(RefIndexTest, ALoadScopeEndsLoadedOnlyWhenDoneOrWithItsDataKept) {
  using TOnFailure = TCollectionLoadScope::TOnFailure;
  const int32_t me = GetTaskHandle();
  struct Case {
    const char* name;
    bool foundLoaded;
    TOnFailure onFailure;
    bool done;
    bool loaded;
    int32_t loadingTask;
  };
  const Case cases[] = {
      {"done", true, TOnFailure::DataGone, true, true, -1},
      {"done after a start not loaded", false, TOnFailure::DataGone, true, true, -1},
      {"failed with its data gone", true, TOnFailure::DataGone, false, false, -1},
      {"failed with its data kept", true, TOnFailure::DataKept, false, true, -1},
      {"failed inside an outer load", false, TOnFailure::DataKept, false, false, me},
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TKeyCollection* c = NewKeyed("KEYED" + std::to_string(++number));
    c->Add(1, "B");
    c->Add(2, "A");
    c->Indexes().SetSecondaryOrderCount(1);
    if (k.foundLoaded)
      c->MarkLoaded();
    else
      c->MarkUnloaded();  // an outer load of this task
    TSecondaryOrder* order = c->Indexes().GetSecondaryOrder(0);
    {
      TCollectionLoadScope load(*c, k.onFailure);
      EXPECT_FALSE(c->IsLoaded());
      EXPECT_EQ(c->GetLoadingTask(), me);
      EXPECT_EQ(order->GetCount(), 0) << "indexes are empty while loading";
      if (k.done) load.Done();
    }
    EXPECT_EQ(c->IsLoaded(), k.loaded);
    EXPECT_EQ(c->GetLoadingTask(), k.loadingTask);
    EXPECT_EQ(order->GetCount(), k.loaded ? 2 : 0);
    if (k.loaded) {
      EXPECT_EQ(c->FindBySecondaryKey("A", 0, 0)->GetIdent(), 2);
    }
  }
}

// Indexes that cannot be rebuilt end the load as a failure, not loaded.
TEST_F(RefIndexTest, ALoadWhoseIndexesFailIsNotLoaded) {
  TKeyCollection* c = NewKeyed("KEYED");
  c->Add(1, "A");
  c->Indexes().SetSecondaryOrderCount(3);
  {
    TCollectionLoadScope load(*c, TCollectionLoadScope::TOnFailure::DataGone);
    EXPECT_THROW(load.Done(), EBaseReferentException);
  }
  EXPECT_FALSE(c->IsLoaded());
  EXPECT_EQ(c->GetLoadingTask(), -1);
}

}  // namespace
}  // namespace vq::test

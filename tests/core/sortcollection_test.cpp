#include "core/data/sortcollection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rtl/sysutils.h"

namespace vq::test {
namespace {

// An item that knows its collection and counts its destruction.
class OwnedItem : public TIntegerID {
  VQ_OBJECT(OwnedItem, TIntegerID)

 public:
  static inline TSortCollection* owner = nullptr;
  static inline std::multiset<int32_t> freed;

  OwnedItem() = default;
  explicit OwnedItem(int32_t ident) : TIntegerID(ident) {}
  ~OwnedItem() override { freed.insert(Ident); }
  TSortCollection* GetOwnerCollection() const override { return owner; }

  std::string Name;
  double Weight = 0;
};

VQ_BEGIN_CLASS(OwnedItem)
VQ_PROP(Name, &OwnedItem::Name, &OwnedItem::Name);
VQ_PROP(Weight, &OwnedItem::Weight, &OwnedItem::Weight);
VQ_END_CLASS

class Items : public TSortCollection {
  VQ_OBJECT(Items, TSortCollection)

 public:
  explicit Items(uint8_t duplicates = dupAccept) {
    Duplicates = duplicates;
    SetItemClass(OwnedItem::StaticClass());
    OwnedItem::owner = this;
    OwnedItem::freed.clear();
  }
  ~Items() override {
    FreeAll();
    OwnedItem::owner = nullptr;
  }
};

VQ_BEGIN_CLASS(Items)
VQ_END_CLASS

std::vector<int32_t> Idents(TSortCollection& c) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < c.GetCount(); ++i) out.push_back(c.GetItem(i)->GetIdent());
  return out;
}

TEST(TSortCollection, StartsWithCapacity128Step384AndAcceptsDuplicates) {
  Items c;
  EXPECT_EQ(c.GetLimit(), 128);
  EXPECT_EQ(c.GetDelta(), 384);
  auto* first = static_cast<OwnedItem*>(c.CreateItem(5));
  auto* second = static_cast<OwnedItem*>(c.CreateItem(5));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(c.GetCount(), 2);
  EXPECT_EQ(c.FindItem(5), second);  // it went in front
  EXPECT_EQ(c.IndexOfIdent(5), 1);
  EXPECT_EQ(c.FindItem(6), nullptr);
}

TEST(TSortCollection, DuplicateModes) {
  {
    Items c(TSortCollection::dupIgnore);
    TIdentItem* five = c.CreateItem(5);
    EXPECT_EQ(c.CreateItem(5), nullptr);
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_EQ(c.FindItem(5), five);
    EXPECT_EQ(OwnedItem::freed.count(5), 1u);  // the refused item was freed
  }
  {
    Items c(TSortCollection::dupError);
    c.CreateItem(5);
    c.CreateItem(3);
    try {
      c.CreateItem(5);
      FAIL() << "duplicate accepted";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "Item with key 5 already exists in collection Items");
    }
    EXPECT_EQ(Idents(c), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(OwnedItem::freed.count(5), 1u);
  }
}

// Refuses duplicates by logging them, as a collection being filled does.
class LenientItems : public Items {
 public:
  LenientItems() : Items(dupError) {}
  void DuplicateError(int32_t key) override { refused.push_back(key); }
  std::vector<int32_t> refused;
};

TEST(TSortCollection, DuplicateRefusedWithoutRaisingIsNotInserted) {
  LenientItems c;
  TIdentItem* five = c.CreateItem(5);
  c.CreateItem(2);
  EXPECT_EQ(c.CreateItem(5), nullptr) << "the caller learns that nothing was inserted";
  EXPECT_EQ(OwnedItem::freed.count(5), 1u) << "and the refused item does not leak";
  TIntegerID stray(5);  // knows no owner, so its destruction touches nothing
  EXPECT_EQ(c.InsertSorted(&stray), -1);
  EXPECT_EQ(c.refused, (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(c.FindItem(5), five);
}

// Insert tells its caller whether the item went in: a refused item stays
// the caller's to free.
TEST(TSortCollection, InsertReportsARefusedDuplicate) {
  for (uint8_t mode : {TSortCollection::dupIgnore, TSortCollection::dupError}) {
    LenientItems c;
    c.Duplicates = mode;
    EXPECT_TRUE(c.Insert(new OwnedItem(4)));
    auto* again = new OwnedItem(4);
    EXPECT_FALSE(c.Insert(again)) << int(mode);
    EXPECT_EQ(c.GetCount(), 1);
    delete again;
  }
  Items accepting;
  EXPECT_TRUE(accepting.Insert(new OwnedItem(4)));
  EXPECT_TRUE(accepting.Insert(new OwnedItem(4)));
  EXPECT_EQ(accepting.GetCount(), 2);
}

// Searches read the mirrored idents: every way of changing the slots keeps
// them in step with the items.
TEST(TSortCollection, IdentMirrorFollowsEveryChangeOfTheSlots) {
  Items c;
  for (int32_t id : {30, 10, 20, 20, 40}) c.CreateItem(id);
  auto check = [&](const char* step) {
    for (int32_t i = 0; i < c.GetCount(); ++i) {
      const int32_t id = c.GetItem(i)->GetIdent();
      int32_t at = -1;
      ASSERT_TRUE(c.SearchIdent(id, at)) << step;
      EXPECT_EQ(c.GetItem(at)->GetIdent(), id) << step;
      EXPECT_TRUE(at == i || c.GetItem(i - 1)->GetIdent() == id) << step << ": first of its key";
      EXPECT_EQ(c.IndexOfIdent(id) >= i, true) << step;
    }
  };
  check("created");
  TIdentItem* twenty = c.FindItem(20);
  c.Delete(twenty);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{10, 20, 30, 40}));
  check("deleted");
  static_cast<OwnedItem*>(twenty)->SetIdent(35);  // its owner takes it back
  check("re-inserted");
  static_cast<OwnedItem*>(c.FindItem(10))->SetIdent(50);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{20, 30, 35, 40, 50}));
  check("re-keyed");
  c.Exchange(0, 4);
  c.Sort();
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{20, 30, 35, 40, 50}));
  check("sorted");
  EXPECT_EQ(c.FindItem(45), nullptr);
  int32_t at = -1;
  EXPECT_FALSE(c.SearchIdent(45, at));
  EXPECT_EQ(at, 4);
  c.DeleteByIdent(35);
  check("deleted by ident");
  c.FreeAll();
  EXPECT_EQ(c.FindItem(20), nullptr);
}

// A repeated look-up answers from where the last one found its item: every
// change of the slots in between (an insert in front, a removal, a duplicate
// that goes in front) must still give the first item under the ident.
TEST(TSortCollection, RepeatedFindFollowsChangesOfTheSlots) {
  Items c;
  for (int32_t id : {10, 20, 30}) c.CreateItem(id);
  TIdentItem* twenty = c.FindItem(20);
  ASSERT_NE(twenty, nullptr);
  EXPECT_EQ(c.FindItem(20), twenty);
  c.CreateItem(5);
  EXPECT_EQ(c.FindItem(20), twenty) << "moved one place back";
  TIdentItem* thirty = c.FindItem(30);
  c.DeleteByIdent(5);
  EXPECT_EQ(c.FindItem(30), thirty) << "moved one place forward";
  c.DeleteByIdent(30);
  EXPECT_EQ(c.FindItem(30), nullptr) << "gone from the last place";
  EXPECT_EQ(c.FindItem(20), twenty);
  TIdentItem* front = c.CreateItem(20);
  EXPECT_EQ(c.FindItem(20), front) << "a duplicate goes in front";
  c.DeleteByIdent(10);
  EXPECT_EQ(c.FindItem(20), front) << "the place found last now holds the second of two";
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{20, 20}));
}

// A look-up starts where the last one found its item or one place on:
// after any look-up, any other finds the first item under its ident, or
// none, among runs of duplicates and gaps.
TEST(TSortCollection, AnyLookUpAfterAnyOtherFindsTheFirstItemOfItsIdent) {
  Items c;
  for (int32_t id : {2, 3, 3, 4, 6, 6, 6, 9}) c.CreateItem(id);
  auto first = [&](int32_t ident) -> TIdentItem* {
    for (int32_t i = 0; i < c.GetCount(); ++i)
      if (c.GetItem(i)->GetIdent() == ident) return c.GetItem(i);
    return nullptr;
  };
  for (int32_t before = 0; before <= 10; ++before) {
    for (int32_t ident = 0; ident <= 10; ++ident) {
      c.FindItem(before);
      EXPECT_EQ(c.FindItem(ident), first(ident)) << "after " << before << ", " << ident;
    }
  }
}

// A collection past the read-ahead size, walked in ident order (as a commit
// of a long list walks it) up to its last item, with a run of duplicates
// and a gap near the end.
TEST(TSortCollection, AWalkThroughALargeCollectionFindsEveryItemToTheLast) {
  Items c;
  constexpr int32_t kCount = 5000;
  std::vector<TIdentItem*> made;
  for (int32_t id = 1; id <= kCount; ++id)
    if (id != kCount - 3) made.push_back(c.CreateItem(id));
  TIdentItem* duplicate = c.CreateItem(kCount - 1);  // goes in front of its twin
  for (int32_t pass = 0; pass < 2; ++pass) {
    size_t next = 0;
    for (int32_t id = 1; id <= kCount; ++id) {
      TIdentItem* found = c.FindItem(id);
      if (id == kCount - 3) {
        EXPECT_EQ(found, nullptr);
        continue;
      }
      TIdentItem* expected = id == kCount - 1 ? duplicate : made[next];
      ++next;
      ASSERT_EQ(found, expected) << "pass " << pass << ", ident " << id;
    }
  }
}

TEST(TSortCollection, CreationOrderDoesNotMatter) {
  Items ascending, shuffled;
  for (int32_t id : {1, 2, 3, 4, 5, 6}) ascending.CreateItem(id);
  for (int32_t id : {4, 1, 6, 3, 5, 2}) shuffled.CreateItem(id);
  EXPECT_EQ(Idents(ascending), Idents(shuffled));
  int32_t index;
  EXPECT_TRUE(shuffled.SearchIdent(4, index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(shuffled.SearchIdent(7, index));
  EXPECT_EQ(index, 6);
}

TEST(TSortCollection, SetIdentResortsInsideTheOwner) {
  Items c;
  for (int32_t id : {1, 3, 7}) c.CreateItem(id);
  auto* three = static_cast<TIntegerID*>(c.FindItem(3));
  three->SetIdent(9);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{1, 7, 9}));
  EXPECT_EQ(c.FindItem(9), three);
  EXPECT_EQ(three->IndexInOwner(), 2);
}

TEST(TSortCollection, SetIdentToATakenKeyKeepsTheItemUnderItsOldIdent) {
  Items ignoring(TSortCollection::dupIgnore);
  for (int32_t id : {1, 3, 7}) ignoring.CreateItem(id);
  auto* three = static_cast<TIntegerID*>(ignoring.FindItem(3));
  three->SetIdent(7);
  EXPECT_EQ(three->GetIdent(), 3);
  EXPECT_EQ(ignoring.FindItem(3), three);
  EXPECT_EQ(Idents(ignoring), (std::vector<int32_t>{1, 3, 7}));

  Items refusing(TSortCollection::dupError);
  for (int32_t id : {1, 3, 7}) refusing.CreateItem(id);
  auto* one = static_cast<TIntegerID*>(refusing.FindItem(1));
  EXPECT_THROW(one->SetIdent(3), EListError);
  EXPECT_EQ(refusing.FindItem(1), one);
  EXPECT_EQ(Idents(refusing), (std::vector<int32_t>{1, 3, 7}));
}

TEST(TSortCollection, RemovalTakesThisVeryItem) {
  Items c;
  auto* a = static_cast<OwnedItem*>(c.CreateItem(4));
  auto* b = static_cast<OwnedItem*>(c.CreateItem(4));
  c.CreateItem(2);
  c.Delete(a);  // a stands behind b in the run of equal keys
  EXPECT_EQ(c.GetCount(), 2);
  EXPECT_EQ(c.FindItem(4), b);
  a->Free();  // no longer in the collection: destruction touches nothing
  EXPECT_EQ(c.GetCount(), 2);
  b->Free();  // destruction unlinks
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{2}));
}

TEST(TSortCollection, UniqueKeyRemovalOfAStrangerIsAnAssertion) {
  Items c(TSortCollection::dupError);
  c.CreateItem(4);
  OwnedItem stranger(4);
  EXPECT_THROW(c.Delete(&stranger), EAssertionFailed);
  EXPECT_EQ(c.GetCount(), 1);
}

TEST(TSortCollection, DeleteAndFreeRemovesEveryItemOfTheKey) {
  Items c;
  c.CreateItem(1);
  TIdentItem* middle = nullptr;
  for (int i = 0; i < 3; ++i) {
    TIdentItem* item = c.CreateItem(4);
    if (i == 1) middle = item;
  }
  c.CreateItem(9);
  c.DeleteAndFree(middle);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{1, 9}));
  EXPECT_EQ(OwnedItem::freed.count(4), 3u);
  c.DeleteAndFree(nullptr);
}

TEST(TSortCollection, DeleteByIdentStopsWhenRefused) {
  class Guarded : public Items {
   public:
    int allowed = 1;
    bool BeforeItemChange(TIdentItem*&, int change) override { return change == 1 && allowed-- > 0; }
  } c;
  for (int32_t id : {4, 4, 5}) c.CreateItem(id);
  c.DeleteByIdent(4);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{4, 5}));
  c.allowed = 5;
  c.DeleteByIdent(4);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{5}));
}

TEST(TSortCollection, NamesAndFreeAll) {
  Items c;
  TIdentItem* item = c.CreateItem(12);
  EXPECT_EQ(item->GetNamePath(), "Items[12]");
  EXPECT_EQ(item->GetDebugName(), "OwnedItem #12");
  EXPECT_EQ(c.GetDebugName(), "Items(1 items)");
  TIntegerID loose(12);
  EXPECT_EQ(loose.GetNamePath(), "TIntegerID(12)");
  EXPECT_EQ(loose.IndexInOwner(), -1);
  c.CreateItem(13);
  c.FreeAll();
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_EQ(OwnedItem::freed.size(), 2u);
  EXPECT_FALSE(c.IsClearing());
  TSortCollection plain;
  EXPECT_EQ(plain.CreateItem(1), nullptr);  // no item class
}

TEST(TSortCollection, ConcurrentCreationAndLookupKeepsOrder) {
  TSortCollection c;
  c.SetItemClass(TIntegerID::StaticClass());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&c, t] {
      for (int32_t i = 0; i < 2000; ++i) {
        c.CreateItem(i * 4 + t);
        c.FindItem(i);
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(c.GetCount(), 8000);
  for (int32_t i = 0; i < 8000; ++i) ASSERT_EQ(c.GetItem(i)->GetIdent(), i);
}

TEST(TSortCollection, AssignCopiesItemsAndIsDifferentComparesThem) {
  OwnedItem::owner = nullptr;
  TSortCollection source;
  source.SetItemClass(OwnedItem::StaticClass());
  auto* a = static_cast<OwnedItem*>(source.CreateItem(1));
  a->Name = "one";
  a->Weight = 1.5;
  source.CreateItem(2);
  TSortCollection copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetItemClass(), OwnedItem::StaticClass());
  ASSERT_EQ(Idents(copy), (std::vector<int32_t>{1, 2}));
  auto* a2 = static_cast<OwnedItem*>(copy.GetItem(0));
  EXPECT_EQ(a2->Name, "one");
  EXPECT_EQ(a2->Weight, 1.5);
  EXPECT_FALSE(copy.IsDifferent(&source));
  a2->Weight = 7;  // floats are not compared
  EXPECT_FALSE(copy.IsDifferent(&source));
  a2->Name = "ONE";  // strings compare with case
  EXPECT_TRUE(copy.IsDifferent(&source));
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(copy.GetItemClass(), nullptr);
  TIntegerID plain(3);
  EXPECT_THROW(a->Assign(&copy), EConvertError);
  EXPECT_TRUE(PropertiesDiffer(a, &plain));
}

TEST(TSortCollection, ItemClassByName) {
  RegisterClass(OwnedItem::StaticClass());
  RegisterClass(TIntValuesList::StaticClass());
  TSortCollection c;
  c.SetItemClassName("owneditem");
  EXPECT_EQ(c.GetItemClassName(), "OwnedItem");
  c.SetItemClassName("TIntValuesList");  // not a keyed item: ignored
  EXPECT_EQ(c.GetItemClass(), OwnedItem::StaticClass());
  EXPECT_THROW(c.SetItemClassName("TNoSuchClass"), EClassNotFound);
}

TEST(TIntValuesList, TwoColumnRowsAndTheirBytes) {
  TIntValuesList list(2);
  const int32_t r1[] = {3, 1}, r2[] = {1, 9}, r3[] = {3, 0};
  list.AddValues(r1);
  list.AddValues(r2);
  list.AddValues(r3);
  list.AddValues(r1);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetValue(0, 0), 1);
  EXPECT_EQ(list.GetValue(1, 0), 9);
  EXPECT_EQ(list.GetValue(1, 1), 0);
  EXPECT_EQ(list.GetValue(1, 2), 1);
  EXPECT_EQ(list.GetValue(2, 0), 0);
  const std::string bytes = list.SaveToString();
  EXPECT_EQ(bytes, std::string("\x01\0\0\0\x09\0\0\0\x03\0\0\0\0\0\0\0\x03\0\0\0\x01\0\0\0", 24));

  TIntValuesList copy(2);
  copy.LoadFromString(bytes + "\x7F");
  EXPECT_EQ(copy.GetCount(), 3);
  EXPECT_EQ(copy.SaveToString(), bytes);
  const int32_t probe[] = {3, 0};
  EXPECT_TRUE(copy.Contains(probe));
  copy.Remove(probe);
  EXPECT_FALSE(copy.Contains(probe));
  const int32_t shortRow[] = {3};
  EXPECT_THROW(copy.Contains(shortRow), ERangeError);
  int32_t row[3] = {7, 7, 7};
  copy.GetRowValues(1, row);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[1], 1);
  EXPECT_EQ(row[2], 0);
}

TEST(TIntValuesList, OneColumnRowsLiveInTheSlots) {
  TIntValuesList list(1);
  const int32_t five[] = {5}, minus[] = {-2}, big[] = {INT32_MAX}, small[] = {INT32_MIN};
  list.AddValues(five);
  list.AddValues(five);
  EXPECT_EQ(list.GetCount(), 1);
  list.AppendValues(five);
  EXPECT_EQ(list.GetCount(), 2);
  TIntValuesList ordered(1);
  for (auto v : {five, minus, big, small}) ordered.AddValues(std::span<const int32_t>(v, 1));
  EXPECT_EQ(ordered.SaveToString(), std::string("\0\0\0\x80\xFE\xFF\xFF\xFF\x05\0\0\0\xFF\xFF\xFF\x7F", 16));
  TIntValuesList loaded(1);
  loaded.LoadFromString(std::string("\x05\0\0\0\x01\0\0", 7));
  EXPECT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.GetValue(0, 0), 5);
  EXPECT_THROW(list.AddValues({}), ERangeError);
  TIntValuesList assigned(1);
  assigned.Assign(&ordered);
  EXPECT_EQ(assigned.SaveToString(), ordered.SaveToString());
}

}  // namespace
}  // namespace vq::test

// The SQL store of collection-valued properties: statements built from the
// mapped names, save as mark-then-update-or-insert, load with the parent
// (and parent-collection) filter; and the bit-set / string-list converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "core/values/longset.h"
#include "localdb/refsql/dblink.h"
#include "localdb/refsql/sqlcollprp.h"
#include "refs/storage/dataprovider.h"
#include "sqlpersist_fixture.h"

namespace vq::test {
namespace {

inline constexpr int kNestRefNo = 201;
inline constexpr const char* kNestTable = "NESTOWNERS";

class TNestElem : public TIntegerID {
  VQ_OBJECT(TNestElem, TIntegerID)
 public:
  explicit TNestElem(int32_t ident = 0) : TIntegerID(ident) {}
  int32_t Qty = 0;
  std::string Note;
};

class TNestElems : public TFieldedSortCollection {
  VQ_OBJECT(TNestElems, TFieldedSortCollection)
 public:
  TNestElems() : TFieldedSortCollection(TNestElem::StaticClass(), 4, 4) {}
  std::string GetFieldName(std::string_view name) const override {
    if (name == "$Imposible$") return "ElemId";
    if (name == "$PRNTFIELD$") return "OwnerId";
    return TFieldedSortCollection::GetFieldName(name);
  }
  TNestElem* Add(int32_t ident, int32_t qty, const std::string& note) {
    auto* e = static_cast<TNestElem*>(CreateItem(ident));
    e->Qty = qty;
    e->Note = note;
    return e;
  }
};

// Elements of another class whose rows also carry the owning collection's number.
class TNestRefElem : public TNestElem {
  VQ_OBJECT(TNestRefElem, TNestElem)
 public:
  using TNestElem::TNestElem;
};

class TNestRefElems : public TNestElems {
  VQ_OBJECT(TNestRefElems, TNestElems)
 public:
  TNestRefElems() { SetItemClass(TNestRefElem::StaticClass()); }
  std::string GetFieldName(std::string_view name) const override {
    if (name == "$PRNTREFNO$") return "OwnerRef";
    return TNestElems::GetFieldName(name);
  }
};

// Elements keyed by ident and kind: one ident may come once per kind.
class TKindElem : public TNestElem {
  VQ_OBJECT(TKindElem, TNestElem)
 public:
  using TNestElem::TNestElem;
  int32_t Kind = 0;
};

class TKindElems : public TNestElems {
  VQ_OBJECT(TKindElems, TNestElems)
 public:
  TKindElems() {
    SetItemClass(TKindElem::StaticClass());
    Duplicates = dupAccept;
  }
  std::string GetFieldName(std::string_view name) const override {
    if (name == "$SUBKEY$") return "Kind";
    return TNestElems::GetFieldName(name);
  }
  void AddKind(int32_t ident, int32_t kind, int32_t qty) {
    auto* e = static_cast<TKindElem*>(CreateItem(ident));
    e->Kind = kind;
    e->Qty = qty;
  }
  using TBCollection::Find;
  TKindElem* Find(int32_t ident, int32_t kind) {
    for (int32_t i = 0; i < GetCount(); ++i)
      if (auto* e = static_cast<TKindElem*>(GetItem(i)); e->GetIdent() == ident && e->Kind == kind) return e;
    return nullptr;
  }
};

// Maps no parent column: cannot be stored.
class TOrphanElems : public TFieldedSortCollection {
  VQ_OBJECT(TOrphanElems, TFieldedSortCollection)
 public:
  TOrphanElems() : TFieldedSortCollection(TNestElem::StaticClass(), 4, 4) {}
};

class TNestOwner : public TReferentItem {
  VQ_OBJECT(TNestOwner, TReferentItem)
 public:
  explicit TNestOwner(int32_t ident = 0) : TReferentItem(ident) {}
  TNestElems* GetElems() const { return elems_.get(); }
  void SetElems(TNestElems* v) { elems_->Assign(v); }
  TNestRefElems* GetRefElems() const { return refElems_.get(); }
  void SetRefElems(TNestRefElems* v) { refElems_->Assign(v); }
  TKindElems* GetKindElems() const { return kindElems_.get(); }
  void SetKindElems(TKindElems* v) { kindElems_->Assign(v); }
  int32_t Code = 0;

 private:
  std::unique_ptr<TNestElems> elems_ = std::make_unique<TNestElems>();
  std::unique_ptr<TNestRefElems> refElems_ = std::make_unique<TNestRefElems>();
  std::unique_ptr<TKindElems> kindElems_ = std::make_unique<TKindElems>();
};

class TNestOwners : public TReferentCollection {
  VQ_OBJECT(TNestOwners, TReferentCollection)
 public:
  TNestOwners() : TReferentCollection(TNestOwner::StaticClass(), 16, 16) {}
  std::string GetFieldName(std::string_view name) const override {
    if (name == "Elems") return "NestElems";
    if (name == "RefElems") return "NestRefElems";
    if (name == "KindElems") return "NestKindElems";
    return TReferentCollection::GetFieldName(name);
  }
  TNestOwner* Item(int32_t ident) { return static_cast<TNestOwner*>(FindItem(ident)); }
};

VQ_BEGIN_CLASS(TNestElem)
VQ_PROP(Qty, &Self::Qty, &Self::Qty);
VQ_PROP(Note, &Self::Note, &Self::Note);
VQ_END_CLASS
VQ_BEGIN_CLASS(TNestElems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TNestRefElem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TNestRefElems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TKindElem)
VQ_PROP(Kind, &Self::Kind, &Self::Kind);
VQ_END_CLASS
VQ_BEGIN_CLASS(TKindElems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TOrphanElems)
VQ_END_CLASS
VQ_BEGIN_CLASS(TNestOwner)
VQ_PROP(Code, &Self::Code, &Self::Code);
VQ_PROP(Elems, &Self::GetElems, &Self::SetElems);
VQ_PROP(RefElems, &Self::GetRefElems, &Self::SetRefElems);
VQ_PROP(KindElems, &Self::GetKindElems, &Self::SetKindElems);
VQ_END_CLASS
VQ_BEGIN_CLASS(TNestOwners)
VQ_END_CLASS

class SqlCollPropTest : public SqlPersistTest {
 protected:
  SqlCollPropTest() { RefCollectionNames()[kNestRefNo] = kNestTable; }
  ~SqlCollPropTest() override {
    for (TNestOwners* c : made_) delete c;
  }

  void OpenNestDatabase() {
    OpenDatabase();
    for (const char* ddl :
         {"CREATE TABLE NESTOWNERS (SIFR INT32 PRIMARY KEY, CODE INT32, RECSTAMP CHARACTER(38), DBSTATUS INT32)",
          "CREATE TABLE NESTELEMS (OWNERID INT32, ELEMID INT32, QTY INT32, NOTE CHARACTER(100), "
          "RECSTAMP CHARACTER(38), DBSTATUS INT32)",
          "CREATE TABLE NESTREFELEMS (OWNERID INT32, OWNERREF INT32, ELEMID INT32, QTY INT32, "
          "NOTE CHARACTER(100), RECSTAMP CHARACTER(38), DBSTATUS INT32)",
          "CREATE TABLE NESTKINDELEMS (OWNERID INT32, ELEMID INT32, KIND INT32, QTY INT32, NOTE CHARACTER(100), "
          "RECSTAMP CHARACTER(38), DBSTATUS INT32)"})
      Driver().executeCommand(kRefAlias, ddl, {});
  }

  TNestOwners* Owners() {
    auto* c = new TNestOwners();
    c->KeepUntilDeleted();
    c->SetName(made_.empty() ? kNestTable : "");
    c->SetIdentRange(0, 0);
    c->Storage().BindItemSaveLoad(IPtr<IInterface>(intf_.Get()));
    made_.push_back(c);
    return c;
  }

  // (ELEMID, QTY, DBSTATUS) of every row of the owner, in row order.
  std::vector<std::tuple<int, int, int>> Rows(const char* table, int owner) {
    auto ds = Driver().executeQuery(
        kRefAlias,
        std::string("SELECT ELEMID, QTY, IFNULL(DBSTATUS, 0) FROM ") + table + " WHERE OWNERID = :O ORDER BY ROWID",
        {owner});
    std::vector<std::tuple<int, int, int>> out;
    for (ds->First(); !ds->Eof(); ds->Next())
      out.emplace_back(ds->Fields(0).AsInteger(), ds->Fields(1).AsInteger(), ds->Fields(2).AsInteger());
    return out;
  }

  std::vector<TNestOwners*> made_;
};

using Row = std::tuple<int, int, int>;

TEST_F(SqlCollPropTest, SaveMarksThenReusesRowsAndLoadReadsLiveElements) {
  OpenNestDatabase();
  TNestOwners* c = Owners();
  ASSERT_EQ(c->GetRefID(), kNestRefNo);
  ASSERT_TRUE(GetSQLItemPropsStore(kCollectionPropsSlot));
  auto* owner = static_cast<TNestOwner*>(c->CreateItem(5));
  owner->GetElems()->Add(1, 10, "one");
  owner->GetElems()->Add(2, 20, "two; 'quoted'");
  owner->GetElems()->Add(3, 30, "three");
  intf_->saveItem(owner);
  EXPECT_EQ(Rows("NESTELEMS", 5), (std::vector<Row>{{1, 10, 0}, {2, 20, 0}, {3, 30, 0}}));
  const int64_t rowOfThree = Scalar("SELECT ROWID FROM NESTELEMS WHERE ELEMID = 3");

  // Element 2 goes, 3 changes: its row is updated in place, 2's stays marked.
  owner->GetElems()->DeleteAndFree(owner->GetElems()->FindItem(2));
  static_cast<TNestElem*>(owner->GetElems()->FindItem(3))->Qty = 33;
  intf_->saveItem(owner);
  EXPECT_EQ(Rows("NESTELEMS", 5), (std::vector<Row>{{1, 10, 0}, {2, 20, -1}, {3, 33, 0}}));
  EXPECT_EQ(Scalar("SELECT ROWID FROM NESTELEMS WHERE ELEMID = 3"), rowOfThree);

  // Saving the removed element again revives its row instead of adding one.
  owner->GetElems()->Add(2, 22, "back");
  intf_->saveItem(owner);
  EXPECT_EQ(Rows("NESTELEMS", 5), (std::vector<Row>{{1, 10, 0}, {2, 22, 0}, {3, 33, 0}}));

  // Another owner's rows are not touched by this owner's saves.
  Driver().executeCommand(kRefAlias, "INSERT INTO NESTELEMS (OWNERID, ELEMID, QTY, DBSTATUS) VALUES (6, 1, 99, 0)", {});
  intf_->saveItem(owner);
  EXPECT_EQ(Rows("NESTELEMS", 6), (std::vector<Row>{{1, 99, 0}}));

  // A fresh collection reads the live elements with their fields.
  TNestOwners* other = Owners();
  ASSERT_TRUE(intf_->loadCollection(other, nullptr));
  TNestOwner* loaded = other->Item(5);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetElems()->GetCount(), 3);
  auto* two = static_cast<TNestElem*>(loaded->GetElems()->FindItem(2));
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Qty, 22);
  EXPECT_EQ(two->Note, "back");
  EXPECT_EQ(static_cast<TNestElem*>(loaded->GetElems()->FindItem(3))->Note, "three");
  EXPECT_FALSE(loaded->GetElems()->IsUpdating());
  EXPECT_FALSE(loaded->HasFlag(TReferentItem::rfLoading));
}

TEST_F(SqlCollPropTest, EmptyCollectionMarksEverythingAndLoadFreesOldElements) {
  OpenNestDatabase();
  TNestOwners* c = Owners();
  auto* owner = static_cast<TNestOwner*>(c->CreateItem(5));
  owner->GetElems()->Add(1, 10, "one");
  owner->GetElems()->Add(2, 20, "two");
  intf_->saveItem(owner);
  owner->GetElems()->FreeAll();
  intf_->saveItem(owner);
  EXPECT_EQ(Rows("NESTELEMS", 5), (std::vector<Row>{{1, 10, -1}, {2, 20, -1}}));

  // A reload into an item that still holds elements leaves it empty.
  owner->GetElems()->Add(7, 70, "stale");
  intf_->reloadItem(owner);
  EXPECT_EQ(owner->GetElems()->GetCount(), 0);
}

TEST_F(SqlCollPropTest, ParentCollectionColumnIsStoredAndFiltered) {
  OpenNestDatabase();
  TNestOwners* c = Owners();
  auto* owner = static_cast<TNestOwner*>(c->CreateItem(5));
  owner->GetRefElems()->Add(1, 10, "mine");
  intf_->saveItem(owner);
  EXPECT_EQ(Scalar("SELECT OWNERREF FROM NESTREFELEMS WHERE ELEMID = 1"), kNestRefNo);
  // A row of the same owner ident under another collection number is not ours.
  Driver().executeCommand(
      kRefAlias, "INSERT INTO NESTREFELEMS (OWNERID, OWNERREF, ELEMID, QTY, DBSTATUS) VALUES (5, 999, 2, 20, 0)", {});
  intf_->reloadItem(owner);
  ASSERT_EQ(owner->GetRefElems()->GetCount(), 1);
  EXPECT_NE(owner->GetRefElems()->FindItem(1), nullptr);
  owner->GetRefElems()->FreeAll();
  intf_->saveItem(owner);
  EXPECT_EQ(Scalar("SELECT IFNULL(DBSTATUS, 0) FROM NESTREFELEMS WHERE OWNERREF = 999"), 0);
  EXPECT_EQ(Scalar("SELECT DBSTATUS FROM NESTREFELEMS WHERE OWNERREF = :R", {kNestRefNo}), -1);

  TStringList select, update, insert, del;
  GetSQLRWQueries().getComnUpdateQuery(TNestRefElem::StaticClass(), update);
  EXPECT_EQ(JoinSQLLines(update),
            "UPDATE [NESTREFELEMS] SET RECSTAMP = :RECSTAMP,[DBSTATUS] = 0,<UPDATEDATAS> WHERE [OWNERID] = :PARENT "
            "AND [OWNERREF] = 201 AND [ELEMID] = :SIFR");
  GetSQLRWQueries().getDeleteQuery(TNestRefElem::StaticClass(), del);
  EXPECT_EQ(JoinSQLLines(del),
            "UPDATE [NESTREFELEMS] SET [DBSTATUS] = -1,RECSTAMP = :RECSTAMP WHERE [OWNERID] = :PARENT AND "
            "[OWNERREF] = 201");
}

// Entries of one ident and different kinds keep a row each through saves and reloads.
TEST_F(SqlCollPropTest, EntriesOfOneIdentAreToldApartByTheirSubKey) {
  OpenNestDatabase();
  TNestOwners* c = Owners();
  auto* owner = static_cast<TNestOwner*>(c->CreateItem(5));
  owner->GetKindElems()->AddKind(7, 51, 4);
  owner->GetKindElems()->AddKind(7, 52, 2);
  intf_->saveItem(owner);
  owner->GetKindElems()->Find(7, 51)->Qty = 6;
  intf_->saveItem(owner);
  std::vector<Row> rows = Rows("NESTKINDELEMS", 5);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<Row>{{7, 2, 0}, {7, 6, 0}})) << "one row per kind, each updated in place";
  owner->GetKindElems()->FreeAll();
  intf_->reloadItem(owner);
  ASSERT_EQ(owner->GetKindElems()->GetCount(), 2);
  ASSERT_NE(owner->GetKindElems()->Find(7, 51), nullptr);
  ASSERT_NE(owner->GetKindElems()->Find(7, 52), nullptr);
  EXPECT_EQ(owner->GetKindElems()->Find(7, 51)->Qty, 6);
  EXPECT_EQ(owner->GetKindElems()->Find(7, 52)->Qty, 2);
}

// A load reads the collection properties of each row as the row comes,
// under the database's lock; a save prepares their statements and probes
// the table. Both on two threads at once: the store takes its own lock
// around no call out, so the locks come in one order and neither thread
// waits for the other for ever.
TEST_F(SqlCollPropTest, ALoadAndASaveOnTwoThreadsAtOnceTakeTheLocksInOneOrder) {
  OpenNestDatabase();
  TNestOwners* saving = Owners();
  auto* saved = static_cast<TNestOwner*>(saving->CreateItem(5));
  saved->GetElems()->Add(1, 10, "one");
  auto* written = static_cast<TNestOwner*>(saving->CreateItem(6));
  TNestOwners* loading = Owners();
  auto* read = static_cast<TNestOwner*>(loading->CreateItem(5));
  ISQLItemPropsStorePtr store = GetSQLItemPropsStore(kCollectionPropsSlot);
  ASSERT_TRUE(store);
  const TdbLink link(&Driver(), kRefAlias);
  // The first save prepares the statements: the store's lock, then the database's.
  store->saveItemProps(link, saved);
  struct TLoadEachRow final : IdbRowSink {
    std::function<void()> Load;
    void Columns(const std::vector<std::string>&) override {}
    bool Row(const IdbRowReader&) override {
      Load();
      return true;
    }
  } sink;
  sink.Load = [&] { store->loadItemProps(link, read); };
  constexpr int kRounds = 100;
  std::thread loader([&] {
    TStringList sql;
    sql.Add("SELECT 5");
    for (int i = 0; i < kRounds; ++i) {
      IVarRecStoragePtr rest;
      link.QueryRows(sql, {}, sink, rest);
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    written->GetKindElems()->FreeAll();
    written->GetKindElems()->AddKind(i, 1, i);
    store->saveItemProps(link, written);
  }
  loader.join();
  ASSERT_EQ(read->GetElems()->GetCount(), 1);
  EXPECT_EQ(static_cast<TNestElem*>(read->GetElems()->FindItem(1))->Note, "one");
  EXPECT_EQ(Rows("NESTKINDELEMS", 6).back(), (Row{kRounds - 1, kRounds - 1, 0}));
}

TEST_F(SqlCollPropTest, PreparationRefusesAMissingParentColumnAndDescribesTables) {
  OpenNestDatabase();
  TNestOwners* c = Owners();
  TOrphanElems orphan;
  try {
    TSQLSortCollectionProp::prepareCollQueries(c, &orphan, "Elems");
    FAIL() << "no error";
  } catch (const ESQLRWException& e) {
    EXPECT_STREQ(e.what(),
                 "Unable to load sub-collection of items TNestElem to collection TOrphanElems: define parent fields");
  }
  TSortCollection notReferent;
  TNestElems elems;
  EXPECT_THROW(TSQLSortCollectionProp::prepareCollQueries(&notReferent, &elems, "Elems"), EAssertionFailed);

  std::vector<std::string> seen;
  GetSQLItemPropsStore(kCollectionPropsSlot)->describeTables(c, [&](const TExtraTableInfo& t) {
    EXPECT_FALSE(t.KeyValue.has_value());
    EXPECT_TRUE(t.KeyColumn.empty());
    seen.push_back(t.Table + "/" + t.LinkColumn);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"NESTELEMS/OWNERID", "NESTREFELEMS/OWNERID", "NESTKINDELEMS/OWNERID"}));
}

TEST(SqlObjectConverters, BitSetsAndStringListsRoundTripAndRefuseOtherObjects) {
  TSaveLoadIntf4LongSets sets;
  TSaveLoadIntf4TStrings lists;
  TLongSet256 a, b;
  a.Include(0);
  a.Include(9);
  a.Include(255);
  std::string text;
  sets.Save(&a, text);
  EXPECT_EQ(text.size(), 32u);
  sets.Load(text, &b);
  EXPECT_EQ(b.GetAsString(), a.GetAsString());

  TStringList x, y;
  x.Add("first");
  x.Add("second; 'x'");
  lists.Save(&x, text);
  lists.Load(text, &y);
  EXPECT_EQ(y.Count(), 2);
  EXPECT_EQ(y.Get(1), "second; 'x'");

  struct Case {
    TObjectSaveLoadIntf* handler;
    TObject* object;
    bool save;
    const char* text;
  } cases[] = {{&sets, &x, true, "TSaveLoadIntf4LongSets.objectToString: object is :("},
               {&sets, &x, false, "TSaveLoadIntf4LongSets.stringToObject: object is :("},
               {&lists, &a, true, "TSaveLoadIntf4LongSets.objectToString: object is :("},
               {&lists, &a, false, "TSaveLoadIntf4LongSets.stringToObject: object is :("}};
  for (const Case& c : cases) {
    try {
      if (c.save)
        c.handler->Save(c.object, text);
      else
        c.handler->Load("", c.object);
      ADD_FAILURE() << c.text;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(sets.Supports(TLongSet2040::StaticClass()));
  EXPECT_FALSE(sets.Supports(TStringList::StaticClass()));
}

}  // namespace
}  // namespace vq::test

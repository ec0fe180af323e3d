#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "qdbtest.h"

namespace vq::test {
namespace {

using namespace qdbformat;

class QdbRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("r.qdb");
    CreateItems(file_);
    ASSERT_EQ(OpenDb(db_, file_), qdbOk);
    ASSERT_EQ(db_.GetTable(0, t_), qdbOk);
  }
  void Reopen() {
    db_.Close();
    ASSERT_EQ(OpenDb(db_, file_), qdbOk);
    ASSERT_EQ(db_.GetTable(0, t_), qdbOk);
  }
  int Find(std::int32_t key, bool& found) {
    t_->SetKey();
    t_->SetFieldInteger(0, key);
    int pos = -1;
    EXPECT_EQ(t_->FindKey(pos, found), qdbOk);
    return pos;
  }
  TTempFolder dir_{"qdb"};
  std::string file_;
  TODatabase db_;
  TOTable* t_ = nullptr;
};

TEST_F(QdbRecords, SingleInsertsKeepKeyOrderAndPutEqualsAfterExisting) {
  for (int k : {4, 8}) ASSERT_EQ(InsertItem(*t_, k, 1), qdbOk);
  for (int k : {5, 3, 9}) ASSERT_EQ(InsertItem(*t_, k, 2), qdbOk);
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{3, 4, 5, 8, 9}));
  ASSERT_EQ(InsertItem(*t_, 4, 7), qdbOk);
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{3, 4, 4, 5, 8, 9}));
  EXPECT_EQ(IntAt(*t_, 1, 1), 1);
  EXPECT_EQ(IntAt(*t_, 1, 2), 7) << "the new 4 follows the existing one";
  Reopen();
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{3, 4, 4, 5, 8, 9}));
}

TEST_F(QdbRecords, PacketInsertOutOfOrderAcrossPagesStaysSorted) {
  ASSERT_GT(40, t_->RecordsPerPage() * 3) << "the packet must span several buffer pages";
  std::mt19937 rng(3);
  std::vector<std::int32_t> keys;
  for (int i = 0; i < 40; ++i) keys.push_back(static_cast<std::int32_t>(rng() % 50));
  for (int k : {10, 20, 30}) ASSERT_EQ(InsertItem(*t_, k, 0), qdbOk);
  ASSERT_EQ(t_->BeginInsert(true), qdbOk);
  for (auto k : keys) {
    t_->SetFieldInteger(0, k);
    t_->SetFieldInteger(1, 1);
    t_->SetFieldInteger(3, CheckOf(k, 1));
    int pos;
    ASSERT_EQ(t_->Post(pos), qdbOk);
  }
  int last;
  ASSERT_EQ(t_->EndPacket(last), qdbOk);
  keys.insert(keys.end(), {10, 20, 30});
  std::sort(keys.begin(), keys.end());
  Reopen();
  EXPECT_EQ(Keys(*t_), keys);
}

// A packet is merged once at its end: key order, stored records before the
// packet's of the same key, the packet's equals in posting order, and the
// end reports where the last posted record went.
TEST_F(QdbRecords, PacketMergeKeepsOrderAmongEqualKeysAndReportsTheLastPostedPlace) {
  const int r = t_->RecordsPerPage();
  std::vector<std::int32_t> everyTenth, manyPages;
  for (int i = 1; i <= 4 * r; ++i) everyTenth.push_back(i * 10);
  for (int i = 0; i < 3 * r; ++i) manyPages.push_back(((i * 7919) % (3 * r)) * 10 + 5);
  struct Case {
    const char* what;
    std::vector<std::int32_t> stored, packet;
  } cases[] = {
      {"interleaved over every page", everyTenth, {395, 5, 205, 15, 1000, 25}},
      {"all in front: one run", everyTenth, {3, 1, 2}},
      {"all behind: appended", everyTenth, {9000, 8000}},
      {"equal to stored keys and to each other", everyTenth, {20, 40, 20, 10, 40}},
      {"into an empty table", {}, {7, 3, 7, 1}},
      {"several buffer pages of the packet", everyTenth, manyPages},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(t_->EmptyTable(), qdbOk);
    // VAL tells stored records (0) from posted ones (1, 2, ... in posting order).
    std::vector<std::pair<std::int32_t, std::int32_t>> want;
    if (!c.stored.empty()) {
      ASSERT_EQ(t_->BeginInsert(true), qdbOk);
      for (auto k : c.stored) {
        t_->SetFieldInteger(0, k);
        t_->SetFieldInteger(3, CheckOf(k, 0));
        int pos;
        ASSERT_EQ(t_->Post(pos), qdbOk);
        want.emplace_back(k, 0);
      }
      int last;
      ASSERT_EQ(t_->EndPacket(last), qdbOk);
    }
    ASSERT_EQ(t_->BeginInsert(true), qdbOk);
    std::int32_t val = 0;
    for (auto k : c.packet) {
      t_->SetFieldInteger(0, k);
      t_->SetFieldInteger(1, ++val);
      t_->SetFieldInteger(3, CheckOf(k, val));
      int pos;
      ASSERT_EQ(t_->Post(pos), qdbOk);
      want.emplace_back(k, val);
    }
    int last = -1;
    ASSERT_EQ(t_->EndPacket(last), qdbOk);
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const auto lastPosted = std::find(want.begin(), want.end(), std::make_pair(c.packet.back(), val));
    EXPECT_EQ(last, lastPosted - want.begin());
    Reopen();
    int n = 0;
    ASSERT_EQ(t_->RecordCount(n), qdbOk);
    ASSERT_EQ(n, static_cast<int>(want.size()));
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(std::make_pair(IntAt(*t_, 0, i), IntAt(*t_, 1, i)), want[i]) << "record " << i;
      ASSERT_EQ(IntAt(*t_, 3, i), CheckOf(want[i].first, want[i].second));
    }
    EXPECT_EQ(t_->Head()[hFlags], 0);
    std::vector<std::string> problems;
    db_.Check(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

TEST_F(QdbRecords, StringKeysCompareAsNumbers) {
  TTempFolder dir("qdb");
  TODatabase db;
  db.SetFileName(dir.File("s.qdb"));
  db.SetPassword("pw");
  db.AddTable("S", 1, 512);
  db.AddField(0, "CODE", qftString, 10);
  ASSERT_EQ(db.Create(), qdbOk);
  ASSERT_EQ(db.Open(), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  for (const char* s : {"12", "abc", "9", "-1"}) {
    ASSERT_EQ(t->BeginInsert(false), qdbOk);
    t->SetFieldString(0, s);
    int pos;
    ASSERT_EQ(t->Post(pos), qdbOk);
  }
  std::vector<std::string> order;
  for (int r = 0; r < 4; ++r) {
    std::string s;
    t->FieldText(0, r, 255, s);
    order.push_back(s);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"-1", "abc", "9", "12"}));
}

TEST_F(QdbRecords, EditMovesARecordOnlyWhenItsKeyLeavesItsPlace) {
  for (int k : {1, 2, 3}) ASSERT_EQ(InsertItem(*t_, k, k * 10), qdbOk);
  // A non-key change stays in place.
  ASSERT_EQ(t_->BeginEdit(1, false), qdbOk);
  t_->SetFieldInteger(1, 99);
  int pos;
  ASSERT_EQ(t_->Post(pos), qdbOk);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(IntAt(*t_, 1, 1), 99);
  // Key equal to the next record's: moves after it.
  ASSERT_EQ(t_->BeginEdit(1, false), qdbOk);
  t_->SetFieldInteger(0, 3);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{1, 3, 3}));
  EXPECT_EQ(IntAt(*t_, 1, 1), 30);
  EXPECT_EQ(IntAt(*t_, 1, 2), 99);
  // A key still between its neighbours is written in place.
  ASSERT_EQ(InsertItem(*t_, 10, 0), qdbOk);
  ASSERT_EQ(t_->BeginEdit(3, false), qdbOk);
  t_->SetFieldInteger(0, 5);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{1, 3, 3, 5}));
}

TEST_F(QdbRecords, EditStateTable) {
  for (int k : {1, 2}) ASSERT_EQ(InsertItem(*t_, k, 0), qdbOk);
  int pos;
  struct Case {
    const char* what;
    std::function<void()> enter;
    std::function<int()> op;
    int code;
    int stateAfter;
  } cases[] = {
      {"insert, insert", [&] { t_->BeginInsert(false); }, [&] { return t_->BeginInsert(false); }, qdbOk, 2},
      {"insert, packet insert", [&] { t_->BeginInsert(false); }, [&] { return t_->BeginInsert(true); }, qdbOk, 2},
      {"insert, edit", [&] { t_->BeginInsert(false); }, [&] { return t_->BeginEdit(0, false); }, qdbEditNotPosted, 2},
      {"insert, delete", [&] { t_->BeginInsert(false); }, [&] { return t_->Delete(0, 1); }, qdbEditNotPosted, 2},
      {"edit, edit", [&] { t_->BeginEdit(0, false); }, [&] { return t_->BeginEdit(1, false); }, qdbOk, 1},
      {"edit, insert", [&] { t_->BeginEdit(0, false); }, [&] { return t_->BeginInsert(false); }, qdbEditNotPosted, 1},
      {"packet insert, insert", [&] { t_->BeginInsert(true); }, [&] { return t_->BeginInsert(false); }, qdbOk, 130},
      {"packet insert, edit", [&] { t_->BeginInsert(true); }, [&] { return t_->BeginEdit(0, false); }, qdbEditNotPosted,
       130},
      {"packet edit, packet edit", [&] { t_->BeginPacketEdit(); }, [&] { return t_->BeginPacketEdit(); }, qdbOk, 129},
      {"packet edit, key field",
       [&] {
         t_->BeginPacketEdit();
         t_->BeginEdit(0, false);
       },
       [&] { return t_->SetFieldInteger(0, 5); }, qdbKeyFieldInPacket, 129},
      {"packet edit, insert", [&] { t_->BeginPacketEdit(); }, [&] { return t_->BeginInsert(false); }, qdbEditNotPosted,
       129},
      {"idle, set field", [] {}, [&] { return t_->SetFieldInteger(1, 5); }, qdbNotInEditMode, 0},
      {"idle, post", [] {}, [&] { return t_->Post(pos); }, qdbNotInEditMode, 0},
      {"idle, edit of a missing record", [] {}, [&] { return t_->BeginEdit(7, false); }, qdbRecordNotFound, 0},
      {"insert, blob into a non-blob field", [&] { t_->BeginInsert(false); }, [&] { return t_->SetBlobSize(1, 4); },
       qdbIncorrectFieldType, 2},
      {"idle, blob size", [] {}, [&] { return t_->SetBlobSize(4, 4); }, qdbNotInEditMode, 0},
  };
  for (auto& c : cases) {
    c.enter();
    EXPECT_EQ(c.op(), c.code) << c.what;
    EXPECT_EQ(t_->EditState(), c.stateAfter) << c.what;
    if (t_->EditState() == 129 || t_->EditState() == 130) {
      t_->EndPacket(pos);
    } else {
      t_->Cancel();
    }
    EXPECT_EQ(t_->EditState(), 0) << c.what;
  }
  EXPECT_EQ(Keys(*t_), (std::vector<std::int32_t>{1, 2})) << "refused operations changed nothing";
}

TEST_F(QdbRecords, PacketEditWritesEachPageOnce) {
  for (int k = 0; k < 20; ++k) ASSERT_EQ(InsertItem(*t_, k, 0), qdbOk);
  std::uint32_t before;
  t_->GetChangeCount(before);
  ASSERT_EQ(t_->BeginPacketEdit(), qdbOk);
  for (int r = 0; r < 20; ++r) {
    ASSERT_EQ(t_->BeginEdit(r, false), qdbOk);
    t_->SetFieldInteger(1, r * 2);
    int pos;
    ASSERT_EQ(t_->Post(pos), qdbOk);
  }
  int last;
  ASSERT_EQ(t_->EndPacket(last), qdbOk);
  std::uint32_t after;
  t_->GetChangeCount(after);
  const int pages = (20 + t_->RecordsPerPage() - 1) / t_->RecordsPerPage();
  EXPECT_EQ(after - before, static_cast<std::uint32_t>(pages));
  Reopen();
  for (int r = 0; r < 20; ++r) EXPECT_EQ(IntAt(*t_, 1, r), r * 2);
}

TEST_F(QdbRecords, FindKeyAndFindAfter) {
  for (int k : {2, 4, 4, 4, 6}) ASSERT_EQ(InsertItem(*t_, k, 0), qdbOk);
  bool found;
  EXPECT_EQ(Find(4, found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(Find(5, found), 4);
  EXPECT_FALSE(found);
  EXPECT_EQ(Find(7, found), 5);
  EXPECT_FALSE(found);
  t_->SetKey();
  t_->SetFieldInteger(0, 4);
  int pos;
  ASSERT_EQ(t_->FindAfter(pos), qdbOk);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(t_->FindKey(pos, found), qdbRecordNotFound) << "FindKey outside key building";
}

// Searches narrow to a page by the first keys of the pages they met: every
// search must still land where the records read one by one say, as the
// table grows, shrinks, gets runs of equal keys across pages and is changed
// through another handle on the file.
TEST_F(QdbRecords, SearchesLandRightAsThePagesChange) {
  const int perPage = t_->RecordsPerPage();
  ASSERT_GT(perPage, 1);
  const auto check = [&](TOTable& t, const char* when) {
    const std::vector<std::int32_t> keys = Keys(t);
    for (std::int32_t k = -3; k <= (keys.empty() ? 0 : keys.back()) + 2; ++k) {
      t.SetKey();
      t.SetFieldInteger(0, k);
      int pos = -1;
      bool found = false;
      ASSERT_EQ(t.FindKey(pos, found), qdbOk);
      const auto first = std::lower_bound(keys.begin(), keys.end(), k);
      ASSERT_EQ(pos, first - keys.begin()) << when << ", key " << k;
      ASSERT_EQ(found, first != keys.end() && *first == k) << when << ", key " << k;
      t.SetKey();
      t.SetFieldInteger(0, k);
      ASSERT_EQ(t.FindAfter(pos), qdbOk);
      ASSERT_EQ(pos, std::upper_bound(keys.begin(), keys.end(), k) - keys.begin()) << when << ", after " << k;
    }
  };
  for (int i = 0; i < 8 * perPage; ++i) ASSERT_EQ(InsertItem(*t_, 4 * i, i), qdbOk);
  check(*t_, "even spread");
  for (int i = 0; i < 3 * perPage; ++i) ASSERT_EQ(InsertItem(*t_, 6, i), qdbOk);
  check(*t_, "a run of equal keys over pages");
  for (int i = 0; i < perPage + 1; ++i) ASSERT_EQ(InsertItem(*t_, 1 + 4 * i, i), qdbOk);
  check(*t_, "records shifted across pages");
  ASSERT_EQ(t_->Delete(2, 2 * perPage + 1), qdbOk);
  check(*t_, "after a delete over pages");
  {
    TODatabase other;
    ASSERT_EQ(OpenDb(other, file_), qdbOk);
    TOTable* o = nullptr;
    ASSERT_EQ(other.GetTable(0, o), qdbOk);
    for (int i = 0; i < 2 * perPage; ++i) ASSERT_EQ(InsertItem(*o, 2 + 8 * i, i), qdbOk);
  }
  check(*t_, "after another handle's inserts");
  {
    // The same count of records, other keys: only the head tells.
    TODatabase other;
    ASSERT_EQ(OpenDb(other, file_), qdbOk);
    TOTable* o = nullptr;
    ASSERT_EQ(other.GetTable(0, o), qdbOk);
    ASSERT_EQ(o->Delete(0, 3 * perPage), qdbOk);
    for (int i = 0; i < 3 * perPage; ++i) ASSERT_EQ(InsertItem(*o, 1000 + i, i), qdbOk);
  }
  check(*t_, "after another handle moved records without changing their count");
}

TEST_F(QdbRecords, FindKeyWithoutKeyFieldsIsRefused) {
  TTempFolder dir("qdb");
  TODatabase db;
  db.SetFileName(dir.File("nokey.qdb"));
  db.SetPassword("pw");
  db.AddTable("N", 0, 512);
  db.AddField(0, "A", qftLongint, 4);
  ASSERT_EQ(db.Create(), qdbOk);
  ASSERT_EQ(db.Open(), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  t->SetKey();
  t->SetFieldInteger(0, 1);
  int pos;
  bool found;
  EXPECT_EQ(t->FindKey(pos, found), qdbRecordNotFound);
}

TEST_F(QdbRecords, DeleteCompactsAcrossPages) {
  for (int k = 0; k < 30; ++k) ASSERT_EQ(InsertItem(*t_, k, k), qdbOk);
  ASSERT_EQ(t_->Delete(5, 12), qdbOk);
  std::vector<std::int32_t> want;
  for (int k = 0; k < 30; ++k) {
    if (k < 5 || k >= 17) want.push_back(k);
  }
  EXPECT_EQ(Keys(*t_), want);
  ASSERT_EQ(t_->Delete(15, 100), qdbOk) << "the count is cut at the end";
  want.resize(15);
  Reopen();
  EXPECT_EQ(Keys(*t_), want);
  EXPECT_EQ(t_->Delete(99, 1), qdbOk) << "a position outside the records changes nothing";
}

TEST_F(QdbRecords, BlobsAllocateGrowAndResetWithTheLastRecord) {
  ASSERT_EQ(t_->BeginInsert(false), qdbOk);
  t_->SetFieldInteger(0, 1);
  ASSERT_EQ(t_->SetBlobSize(4, 10), qdbOk);
  ASSERT_EQ(t_->WriteBlob(4, 0, "0123456789", 10), qdbOk);
  int pos;
  ASSERT_EQ(t_->Post(pos), qdbOk);
  std::string text;
  t_->FieldText(4, 0, 255, text);
  EXPECT_EQ(text, "6:10");
  // Growing moves the blob; the old bytes are not carried over.
  ASSERT_EQ(t_->BeginEdit(0, false), qdbOk);
  ASSERT_EQ(t_->SetBlobSize(4, 20), qdbOk);
  ASSERT_EQ(t_->WriteBlob(4, 10, "abcdefghij", 10), qdbOk);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  t_->FieldText(4, 0, 255, text);
  EXPECT_EQ(text, "16:20");
  char buf[32] = {};
  std::uint32_t got;
  ASSERT_EQ(t_->ReadBlob(4, 0, 10, buf, 32, got), qdbOk);
  EXPECT_EQ(std::string(buf, got), "abcdefghij");
  // A blob that fits a page never straddles one.
  ASSERT_EQ(InsertItem(*t_, 2, 0), qdbOk);
  ASSERT_EQ(t_->BeginEdit(1, false), qdbOk);
  ASSERT_EQ(t_->SetBlobSize(4, 500), qdbOk);
  std::string big(500, 'z');
  ASSERT_EQ(t_->WriteBlob(4, 0, big.data(), 500), qdbOk);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  t_->FieldText(4, 1, 255, text);
  EXPECT_EQ(text, "518:500");
  // A blob larger than a page spans pages, skipping their heads.
  ASSERT_EQ(t_->BeginEdit(1, false), qdbOk);
  std::string huge(3000, 0);
  for (int i = 0; i < 3000; ++i) huge[i] = static_cast<char>(i * 13);
  ASSERT_EQ(t_->SetBlobSize(4, 3000), qdbOk);
  ASSERT_EQ(t_->WriteBlob(4, 0, huge.data(), 3000), qdbOk);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  Reopen();
  std::string back(3000, 0);
  ASSERT_EQ(t_->ReadBlob(4, 1, 0, back.data(), 3000, got), qdbOk);
  EXPECT_EQ(got, 3000u);
  EXPECT_EQ(back, huge);
  ASSERT_EQ(t_->Delete(0, 2), qdbOk);
  EXPECT_EQ(qdbformat::Get32(t_->Head() + hBlobEnd), 0u);
  ASSERT_EQ(InsertItem(*t_, 3, 0), qdbOk);
  ASSERT_EQ(t_->BeginEdit(0, false), qdbOk);
  ASSERT_EQ(t_->SetBlobSize(4, 4), qdbOk);
  ASSERT_EQ(t_->Post(pos), qdbOk);
  t_->FieldText(4, 0, 255, text);
  EXPECT_EQ(text, "6:4") << "the next blob starts at position 6 of the first blob page";
}

TEST_F(QdbRecords, ValuesRefused) {
  TTempFolder dir("qdb");
  TODatabase db;
  db.SetFileName(dir.File("v.qdb"));
  db.SetPassword("pw");
  db.AddTable("V", 0, 512);
  db.AddField(0, "D", qftDouble, 8);
  db.AddField(0, "DAY", qftDate, 4);
  ASSERT_EQ(db.Create(), qdbOk);
  ASSERT_EQ(db.Open(), qdbOk);
  TOTable* t;
  ASSERT_EQ(db.GetTable(0, t), qdbOk);
  ASSERT_EQ(t->BeginInsert(false), qdbOk);
  EXPECT_EQ(t->SetFieldDouble(0, std::nan("")), qdbValueNotValid);
  EXPECT_EQ(t->SetFieldDouble(0, HUGE_VAL), qdbValueNotValid);
  EXPECT_EQ(t->SetFieldDouble(0, 1.25), qdbOk);
  EXPECT_EQ(t->SetFieldInteger(1, -1), qdbValueNotValid);
  EXPECT_EQ(t->SetFieldInteger(1, 401769), qdbValueNotValid);
  EXPECT_EQ(t->SetFieldInteger(1, 401768), qdbOk);
  t->Cancel();
}

// Random single and packet inserts, edits and deletes against a model.
TEST_F(QdbRecords, MatchesAModelOverManyOperations) {
  std::multimap<std::int32_t, std::int32_t> model;  // key -> val, equal keys in insertion order
  std::mt19937 rng(42);
  auto check = [&] {
    int n = 0;
    ASSERT_EQ(t_->RecordCount(n), qdbOk);
    ASSERT_EQ(n, static_cast<int>(model.size()));
    int r = 0;
    for (auto& [k, v] : model) {
      ASSERT_EQ(IntAt(*t_, 0, r), k) << r;
      ASSERT_EQ(IntAt(*t_, 1, r), v) << r;
      ++r;
    }
  };
  for (int op = 0; op < 600; ++op) {
    const int kind = static_cast<int>(rng() % 10);
    const auto key = static_cast<std::int32_t>(rng() % 200);
    const auto val = static_cast<std::int32_t>(rng());
    if (kind < 4 || model.empty()) {
      ASSERT_EQ(InsertItem(*t_, key, val), qdbOk);
      model.emplace(key, val);
    } else if (kind < 6) {
      const int count = 1 + static_cast<int>(rng() % 15);
      ASSERT_EQ(t_->BeginInsert(true), qdbOk);
      for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::int32_t>(rng() % 200), v = static_cast<std::int32_t>(rng());
        t_->SetFieldInteger(0, k);
        t_->SetFieldInteger(1, v);
        int pos;
        ASSERT_EQ(t_->Post(pos), qdbOk);
        model.emplace(k, v);
      }
      int last;
      ASSERT_EQ(t_->EndPacket(last), qdbOk);
    } else if (kind < 8) {
      const int r = static_cast<int>(rng() % model.size());
      auto it = std::next(model.begin(), r);
      ASSERT_EQ(t_->BeginEdit(r, false), qdbOk);
      const bool newKey = rng() % 2;
      if (newKey) t_->SetFieldInteger(0, key);
      t_->SetFieldInteger(1, val);
      int pos;
      ASSERT_EQ(t_->Post(pos), qdbOk);
      const std::int32_t k = newKey ? key : it->first;
      if (k == it->first) {
        it->second = val;
      } else {
        model.erase(it);
        // A moved record goes after its equals; one that stays keeps its place.
        model.emplace(k, val);
      }
    } else {
      const int r = static_cast<int>(rng() % model.size());
      const int count = 1 + static_cast<int>(rng() % 4);
      ASSERT_EQ(t_->Delete(r, count), qdbOk);
      auto it = std::next(model.begin(), r);
      for (int i = 0; i < count && it != model.end(); ++i) it = model.erase(it);
    }
    if (op % 50 == 0) check();
  }
  check();
  Reopen();
  check();
  std::vector<std::string> problems;
  db_.Check(problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
}  // namespace vq::test

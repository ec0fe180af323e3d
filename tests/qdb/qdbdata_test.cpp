#include "localdb/qdb/qdbdata.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "localdb/qdb/blobfile.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdbblobs.h"
#include "qdbtest.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

// "T": KEY (key), NAME (string of QDB size 41), DAY (date), STAMP (64-bit), RAW (fixed 8),
// PIC (blob) with BLEN_PIC, BLST_NOTE (a blob in the .bls file); "EMPTY".
class QdbDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("d.qdb");
    TODatabase db;
    db.SetFileName(path_);
    db.SetPassword("pw");
    db.AddTable("T", 1, 1024);
    db.AddField(0, "KEY", qftLongint, 4);
    db.AddField(0, "NAME", qftString, 40);  // 41 bytes in the record: a length and 40 characters
    db.AddField(0, "DAY", qftDate, 4);
    db.AddField(0, "STAMP", qftComp, 8);
    db.AddField(0, "RAW", qftBinary, 8);
    db.AddField(0, "PIC", qftBlob, 8);
    db.AddField(0, "BLEN_PIC", qftLongint, 4);
    db.AddField(0, "BLST_NOTE", qftLongint, 4);
    db.AddTable("EMPTY", 1, 512);
    db.AddField(1, "K", qftLongint, 4);
    ASSERT_EQ(db.Create(), qdbOk);
    db_.SetAlias("live");
    db_.SetFileName(path_);
    db_.SetPassword("pw");
  }
  void TearDown() override { CloseBlobStores(); }

  // Inserts key with a name through the data set.
  static void Add(TQdbDataTable& t, int key, const std::string& name) {
    t.Append();
    t.FieldByName("KEY").SetAsInteger(key);
    t.FieldByName("NAME").SetAsString(name);
    t.Post();
  }
  static std::vector<int> KeysOf(TQdbDataTable& t) {
    std::vector<int> keys;
    for (t.First(); !t.Eof(); t.Next()) keys.push_back(t.Fields(0).AsInteger());
    return keys;
  }

  TTempFolder dir_{"qdb"};
  std::string path_;
  TQdbDatabase db_;
};

TEST_F(QdbDataSet, FieldsTablesAndAnEmptyTable) {
  db_.Open();
  ASSERT_EQ(db_.TableCount(), 2);
  EXPECT_EQ(db_.Table(0), db_.Table(0)) << "a table's data set is made once";
  EXPECT_EQ(db_.Table(2), nullptr);
  EXPECT_EQ(db_.FindTable("empty"), db_.Table(1));
  TQdbDataTable& t = *db_.DataTable(0);
  EXPECT_EQ(t.Name(), "T");
  const struct {
    const char* name;
    TFieldType type;
    int size;
  } fields[] = {{"KEY", TFieldType::ftInteger, 0},      {"NAME", TFieldType::ftString, 40},
                {"DAY", TFieldType::ftDate, 0},         {"STAMP", TFieldType::ftLargeint, 0},
                {"RAW", TFieldType::ftBytes, 8},        {"PIC", TFieldType::ftBlob, 0},
                {"BLEN_PIC", TFieldType::ftInteger, 0}, {"BLST_NOTE", TFieldType::ftInteger, 0}};
  ASSERT_EQ(t.FieldCount(), 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(t.Fields(i).FieldName(), fields[i].name);
    EXPECT_EQ(t.Fields(i).DataType(), fields[i].type) << fields[i].name;
    EXPECT_EQ(t.Fields(i).Size(), fields[i].size) << fields[i].name;
  }
  EXPECT_EQ(t.KeyFieldCount(), 1);
  EXPECT_EQ(t.KeyField(0), &t.Fields(0));
  EXPECT_EQ(t.KeyField(1), nullptr);

  TQdbDataTable& e = *db_.DataTable(1);
  EXPECT_EQ(e.RecordCount(), 0);
  e.First();
  EXPECT_TRUE(e.Eof());
  e.Next();
  EXPECT_TRUE(e.Eof());
  e.Prior();
  EXPECT_TRUE(e.Bof());
  EXPECT_TRUE(e.Fields(0).IsNull());
  try {
    e.GotoBookmark(0);
    FAIL() << "a bookmark in an empty table";
  } catch (const EDatabaseError& err) {
    EXPECT_STREQ(err.what(), "Bookmark 0 not found!");
  }
  // Reopening the file frees the data sets.
  db_.SetActive(false);
  EXPECT_FALSE(db_.Active());
  EXPECT_EQ(db_.FindTable("T"), nullptr) << "only while open";
}

TEST_F(QdbDataSet, WritesGoThroughTheEngineInKeyOrder) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  for (int k : {30, 10, 20}) Add(t, k, "n" + std::to_string(k));
  EXPECT_EQ(t.Fields(0).AsInteger(), 20) << "post moves to the record's place";
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(KeysOf(t), (std::vector<int>{10, 20, 30}));

  // Edit the key: the record moves; cancel leaves the record alone.
  t.First();
  t.Edit();
  t.FieldByName("KEY").SetAsInteger(40);
  EXPECT_EQ(t.FieldByName("KEY").AsInteger(), 40) << "the edited value reads back before post";
  t.Post();
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "n10");
  t.First();
  t.Edit();
  t.FieldByName("NAME").SetAsString("changed");
  t.Cancel();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), "n20");
  // A value longer than the field is cut at its size.
  t.Edit();
  t.FieldByName("NAME").SetAsString(std::string(60, 'z'));
  t.Post();
  EXPECT_EQ(t.FieldByName("NAME").AsString(), std::string(40, 'z'));

  t.SetRecordNumber(2);
  EXPECT_EQ(t.FieldByName("KEY").AsInteger(), 30);
  t.Delete();
  EXPECT_EQ(KeysOf(t), (std::vector<int>{20, 40}));

  // The engine sees the same records.
  TODatabase check;
  ASSERT_EQ(OpenDb(check, path_), qdbOk);
  TOTable* raw;
  ASSERT_EQ(check.GetTable(0, raw), qdbOk);
  EXPECT_EQ(Keys(*raw), (std::vector<std::int32_t>{20, 40}));
}

TEST_F(QdbDataSet, EditStatesOfTheDataSetAndTheEngine) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  Add(t, 1, "one");
  const struct {
    const char* name;
    void (*first)(TQdbDataTable&);
    void (*second)(TQdbDataTable&);
    bool refused;
    int records;
  } cases[] = {
      {"insert, insert", [](TQdbDataTable& d) { d.Append(); }, [](TQdbDataTable& d) { d.Append(); }, true, 1},
      {"insert, edit", [](TQdbDataTable& d) { d.Append(); }, [](TQdbDataTable& d) { d.Edit(); }, true, 1},
      {"edit, delete", [](TQdbDataTable& d) { d.Edit(); }, [](TQdbDataTable& d) { d.Delete(); }, true, 1},
      {"edit, find key", [](TQdbDataTable& d) { d.Edit(); }, [](TQdbDataTable& d) { d.FindKey({1}); }, false, 1},
      {"insert, first (cancels)", [](TQdbDataTable& d) { d.Append(); }, [](TQdbDataTable& d) { d.First(); }, false, 1},
      {"insert, cancel", [](TQdbDataTable& d) { d.Append(); }, [](TQdbDataTable& d) { d.Cancel(); }, false, 1},
      {"insert, post", [](TQdbDataTable& d) { d.Append(); },
       [](TQdbDataTable& d) {
         d.FieldByName("KEY").SetAsInteger(2);
         d.Post();
       },
       false, 2},
      {"browse, post", [](TQdbDataTable&) {}, [](TQdbDataTable& d) { d.Post(); }, false, 2},
      {"browse, set a value", [](TQdbDataTable&) {}, [](TQdbDataTable& d) { d.FieldByName("KEY").SetAsInteger(5); },
       true, 2},
  };
  for (const auto& c : cases) {
    t.First();
    c.first(t);
    if (c.refused) {
      EXPECT_THROW(c.second(t), EDatabaseError) << c.name;
      t.Cancel();
    } else {
      EXPECT_NO_THROW(c.second(t)) << c.name;
    }
    EXPECT_EQ(t.State(), TDataSetState::dsBrowse) << c.name;
    EXPECT_EQ(t.Table().Engine().EditState(), 0) << c.name << ": nothing left pending in the engine";
    EXPECT_EQ(t.RecordCount(), c.records) << c.name;
  }
}

TEST_F(QdbDataSet, AnotherDataSetSeesAppendsAtItsNextOperation) {
  db_.Open();
  TQdbDataTable& writer = *db_.DataTable(0);
  Add(writer, 1, "a");
  TQdbDatabase other;
  other.SetAlias("other");
  other.SetFileName(path_);
  other.SetPassword("pw");
  other.Open();
  TQdbDataTable& reader = *other.DataTable(0);
  reader.First();
  ASSERT_FALSE(reader.Eof());
  Add(writer, 2, "b");
  reader.Next();
  ASSERT_FALSE(reader.Eof()) << "the appended record is reached";
  EXPECT_EQ(reader.FieldByName("NAME").AsString(), "b");
  reader.Next();
  EXPECT_TRUE(reader.Eof());
}

TEST_F(QdbDataSet, ADataSetOfAClosedFileRaisesInsteadOfReading) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  Add(t, 1, "one");
  TQdbFile& file = db_.File();
  auto alone = std::make_unique<TQdbDataTable>(OpenQdbTable("live", "T", true));
  alone->Open();
  ASSERT_EQ(alone->RecordCount(), 1);
  file.SetActive(false);
  EXPECT_THROW(alone->Fields(1).AsString(), EQdbError);
  EXPECT_THROW(alone->First(), EQdbError);
  EXPECT_EQ(alone->ChangeCount(), -1);
  EXPECT_EQ(alone->KeyFieldCount(), 0);
  alone.reset();
}

TEST_F(QdbDataSet, FindKeyAndPackets) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  t.BeginPacketInsert();
  for (int k = 100; k > 0; --k) Add(t, k * 2, "p");
  t.EndPacket();
  EXPECT_EQ(t.RecordCount(), 100);
  EXPECT_TRUE(t.FindKey({50}));
  EXPECT_EQ(t.FieldByName("KEY").AsInteger(), 50);
  EXPECT_FALSE(t.FindKey({51}));
  EXPECT_EQ(t.FieldByName("KEY").AsInteger(), 52) << "a missing key stops at the next one";
  t.DeleteRecords(3);
  EXPECT_EQ(t.FieldByName("KEY").AsInteger(), 58);
  EXPECT_EQ(t.RecordCount(), 97);
  const std::int64_t change = t.ChangeCount();
  t.SetChangeCount(static_cast<std::uint32_t>(change + 5));
  EXPECT_EQ(t.ChangeCount(), change + 5);
  t.EmptyTable();
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
}

TEST_F(QdbDataSet, DatesMillisecondsAndFixedBytes) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  // Declared before opening, the 64-bit field reads as a date-time.
  t.Close();
  t.FieldDefs()[3].DataType = TFieldType::ftDateTime;
  t.Open();
  t.Append();
  t.FieldByName("KEY").SetAsInteger(1);
  t.FieldByName("DAY").SetAsDateTime(TDateTime(2.75));
  t.FieldByName("STAMP").SetAsDateTime(TDateTime(1.0));
  t.FieldByName("RAW").SetAsString("abc");
  t.Post();
  EXPECT_EQ(t.FieldByName("DAY").AsDateTime().Value(), 2.0) << "a date keeps the day";
  EXPECT_EQ(t.FieldByName("STAMP").AsDateTime().Value(), 1.0);
  EXPECT_EQ(t.FieldByName("RAW").AsString(), std::string("abc\0\0\0\0\0", 8)) << "padded with zero bytes";
  EXPECT_EQ(FieldAsInteger(&t.FieldByName("DAY")), 2);
  EXPECT_EQ(FieldAsInteger(&t.FieldByName("KEY")), 1);
  EXPECT_EQ(FieldAsInteger(nullptr), 0);
  // The stored integer is milliseconds: 86,400,000 is day 1 (31 December 1899).
  TODatabase check;
  ASSERT_EQ(OpenDb(check, path_), qdbOk);
  TOTable* raw;
  ASSERT_EQ(check.GetTable(0, raw), qdbOk);
  std::int64_t ms = 0;
  ASSERT_EQ(raw->GetField(3, 0, &ms, 8), qdbOk);
  EXPECT_EQ(ms, 86400000);
}

TEST_F(QdbDataSet, BlobValuesThroughTheDataSet) {
  db_.SetBlobListMode(true);
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  ASSERT_NE(t.FindField("NOTE"), nullptr) << "a BLST field is a blob field without its prefix";
  EXPECT_EQ(t.FindField("NOTE")->DataType(), TFieldType::ftBlob);
  t.Append();
  t.FieldByName("KEY").SetAsInteger(1);
  t.FieldByName("PIC").SetAsString(std::string(700, 'p'));
  t.FieldByName("NOTE").SetAsString("a note");
  t.Post();
  Add(t, 0, "before");  // the record with the blobs moves to row 1
  t.SetRecordNumber(2);
  EXPECT_EQ(t.FieldByName("PIC").AsString(), std::string(700, 'p'));
  EXPECT_EQ(t.FieldByName("BLEN_PIC").AsInteger(), 700);
  EXPECT_EQ(t.FieldByName("NOTE").AsString(), "a note");
  t.SetRecordNumber(1);
  EXPECT_EQ(t.FieldByName("NOTE").AsString(), "") << "the inserted record next to it names no blob";
}

TEST_F(QdbDataSet, BlstStreamKeepsTheOldBlobUntilItIsDestroyed) {
  db_.SetBlobListMode(true);
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  t.Append();
  t.FieldByName("KEY").SetAsInteger(1);
  t.FieldByName("NOTE").SetAsString("old value");
  t.Post();
  const int note = t.FieldByName("NOTE").Index();
  const std::int32_t b0 = t.Table().FieldByName("BLST_NOTE").AsInteger();
  ASSERT_GT(b0, 0);
  TBlobFile& bf = GetBlobStoreFunc(t.QdbField(note));
  {
    t.Edit();
    TQdbBlobStream s(t, note, TQdbBlobStream::bmReadWrite);
    EXPECT_EQ(s.StreamName().rfind("QDBI", 0), 0u);
    EXPECT_EQ(s.Size(), 9);
    s.WriteBuffer("NEW", 3);
    s.WriteBuffer("!", 1);  // a second write goes on in the same new blob
    EXPECT_EQ(t.FieldByName("NOTE").AsString(), "NEW!value") << "before the post";
    t.Post();
    const std::int32_t b1 = t.Table().FieldByName("BLST_NOTE").AsInteger();
    EXPECT_NE(b1, b0);
    EXPECT_EQ(t.FieldByName("NOTE").AsString(), "NEW!value") << "written over a copy of the old value";
    EXPECT_EQ(bf.BlobOpen(static_cast<std::uint32_t>(b0)), 9u) << "the old blob is untouched while the stream lives";
    bf.BlobClose(static_cast<std::uint32_t>(b0));
    s.Seek(0, soBeginning);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, 16), 9);
    EXPECT_EQ(std::string(buf, 9), "NEW!value");
  }
  EXPECT_THROW(bf.BlobOpen(static_cast<std::uint32_t>(b0)), EBlobException) << "deleted with the stream";
  // A stream opened for writing only ends the value after its bytes.
  {
    t.Edit();
    TQdbBlobStream s(t, note, TQdbBlobStream::bmWrite);
    s.WriteBuffer("xy", 2);
    EXPECT_EQ(t.FieldByName("NOTE").AsString(), "xy") << "before the post";
    t.Post();
  }
  EXPECT_EQ(t.FieldByName("NOTE").AsString(), "xy");
}

TEST_F(QdbDataSet, RecordFiltersAreRefusedAndEveryRecordPassesWithoutOne) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  for (int k : {1, 2, 3}) Add(t, k, "n");
  EXPECT_EQ(KeysOf(t), (std::vector<int>{1, 2, 3}));
  t.OnFilterRecord = [](TDataSet&, bool& accept) { accept = false; };
  const std::function<void()> moves[] = {[&] { t.First(); }, [&] { t.Last(); }, [&] { t.SetRecordNumber(1); }};
  for (const auto& move : moves) {
    try {
      move();
      FAIL() << "a filter handler must not be ignored";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(std::string(e.what()).find("TQdbDataTable.FilterRecord not implemented"), std::string::npos)
          << e.what();
    }
  }
  t.OnFilterRecord = nullptr;
  EXPECT_EQ(KeysOf(t), (std::vector<int>{1, 2, 3}));
}

// Lets a test put the data set into a temporary state, as a filter would.
class StateProbe : public TQdbDataTable {
 public:
  using TQdbDataTable::TQdbDataTable;
  void Enter(TDataSetState state) { SetState(state); }
};

TEST_F(QdbDataSet, FieldChangesAreAnnouncedAfterSetsAndBlobStreamWrites) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  std::vector<std::string> changed;
  t.OnFieldChange = [&](TField& f) { changed.push_back(f.FieldName()); };
  t.Append();
  t.FieldByName("KEY").SetAsInteger(1);
  t.FieldByName("NAME").SetAsString("a");
  t.Post();
  EXPECT_EQ(changed, (std::vector<std::string>{"KEY", "NAME"}));
  EXPECT_THROW(t.FieldByName("NAME").SetAsString("b"), EDatabaseError);
  EXPECT_EQ(changed.size(), 2u) << "a refused write changes nothing";

  // A stream that wrote announces the change when it is gone; one that only
  // read does not.
  const int pic = t.FieldByName("PIC").Index();
  changed.clear();
  t.Edit();
  {
    TQdbBlobStream s(t, pic, TQdbBlobStream::bmWrite);
    s.WriteBuffer("bytes", 5);
    EXPECT_TRUE(changed.empty());
  }
  EXPECT_EQ(changed, (std::vector<std::string>{"PIC"}));
  EXPECT_EQ(t.FieldByName("PIC").AsString(), "bytes") << "read before the post";
  t.Post();
  EXPECT_EQ(t.FieldByName("PIC").AsString(), "bytes");
  { TQdbBlobStream s(t, pic, TQdbBlobStream::bmRead); }
  EXPECT_EQ(changed.size(), 1u);

  // A handler that raises does not escape the stream's destructor.
  t.OnFieldChange = [](TField&) { throw EDatabaseError("refused"); };
  t.Edit();
  EXPECT_NO_THROW({
    TQdbBlobStream s(t, pic, TQdbBlobStream::bmWrite);
    s.WriteBuffer("more", 4);
  });
  t.Post();
  EXPECT_EQ(t.FieldByName("PIC").AsString(), "more");
}

TEST_F(QdbDataSet, BlobStreamsAreRefusedWhileFiltering) {
  db_.Open();
  StateProbe t(OpenQdbTable("live", "T", true));
  t.Open();
  Add(t, 1, "a");
  t.Enter(TDataSetState::dsFilter);
  try {
    TQdbBlobStream s(t, t.FieldByName("PIC").Index(), TQdbBlobStream::bmRead);
    FAIL() << "a blob stream in the filter state";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot access field 'PIC' in a filter");
  }
  t.Enter(TDataSetState::dsBrowse);
  TQdbBlobStream s(t, t.FieldByName("PIC").Index(), TQdbBlobStream::bmRead);
  EXPECT_EQ(s.Size(), 0);
}

TEST_F(QdbDataSet, BlobPartsAndTheBlenAllocation) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  const int pic = t.FieldByName("PIC").Index();
  {
    t.Append();
    t.FieldByName("KEY").SetAsInteger(1);
    TQdbBlobStream s(t, pic, TQdbBlobStream::bmWrite);
    const std::string bytes(700, 'b');
    s.WriteBuffer(bytes.data(), 700);
    t.Post();
  }
  TQdbField& field = t.QdbField(pic);
  t.Table().GotoRecord(0);
  EXPECT_EQ(field.BlobSize(), 1024u) << "512 doubled until 700 bytes fit";
  EXPECT_EQ(t.FieldByName("BLEN_PIC").AsInteger(), 700);
  const struct {
    std::uint32_t offset;
    std::int64_t count;
    std::size_t length;
    bool more;
  } parts[] = {// A count within the allocation is read as asked; more only before the used length.
               {0, 100, 100, true},
               {650, 100, 100, false},
               {0, -1, 700, false},
               {600, -1, 100, false},
               {1020, 10, 0, false}};
  for (const auto& p : parts) {
    bool more = !p.more;
    EXPECT_EQ(ReadQdbBlobPart(field, p.offset, p.count, more).size(), p.length) << p.offset << "+" << p.count;
    EXPECT_EQ(more, p.more) << p.offset << "+" << p.count;
  }
  // Growing past the allocation keeps the bytes before the offset.
  t.Edit();
  {
    TQdbBlobStream s(t, pic, TQdbBlobStream::bmReadWrite);
    s.Seek(0, soEnd);
    EXPECT_EQ(s.Position(), 1024);
    s.Seek(700, soBeginning);
    const std::string tail(400, 't');
    s.WriteBuffer(tail.data(), 400);
  }
  t.Post();
  t.Table().GotoRecord(0);
  EXPECT_EQ(field.BlobSize(), 2048u);
  EXPECT_EQ(Blob2String(field), std::string(700, 'b') + std::string(400, 't'));
}

TEST_F(QdbDataSet, StringListsReadAndWriteThroughTheRegistry) {
  db_.Open();
  TQdbDataTable& t = *db_.DataTable(0);
  TStringList lines;
  lines.Add("first");
  lines.Add("second");
  t.Append();
  t.FieldByName("KEY").SetAsInteger(1);
  ASSERT_TRUE(WriteFieldObject(t.QdbField(t.FieldByName("PIC").Index()), lines));
  ASSERT_TRUE(WriteFieldObject(t.QdbField(t.FieldByName("NAME").Index()), lines));
  t.Post();
  t.Table().GotoRecord(0);
  TStringList back;
  ASSERT_TRUE(ReadFieldObject(t.QdbField(t.FieldByName("PIC").Index()), back));
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back[1], "second");
  EXPECT_EQ(t.FieldByName("NAME").AsString().substr(0, 5), "first");
  // Another class gets routines of its own; a class without any has none.
  TMemoryStream stream;
  EXPECT_FALSE(ReadFieldObject(t.QdbField(0), stream));
  int reads = 0;
  RegisterFieldClass(
      TMemoryStream::StaticClass(), [&](TQdbField&, TObject&) { ++reads; }, nullptr);
  EXPECT_TRUE(ReadFieldObject(t.QdbField(0), stream));
  EXPECT_FALSE(WriteFieldObject(t.QdbField(0), stream)) << "no write routine given";
  EXPECT_EQ(reads, 1);
  RegisterFieldClass(TMemoryStream::StaticClass(), nullptr, nullptr);
}

}  // namespace
}  // namespace vq::test

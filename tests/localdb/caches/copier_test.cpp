// The table copier between two QDB files: a script whose first table's
// variable selects the rows of the next, Move as copy then remove, a line
// task that its pass does not allow, and the registered QDB copier.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "localdb/base/copier.h"
#include "localdb/qdb/qdbblobs.h"
#include "localdb/qdb/qdbdata.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// MENUITEMS (SIFR key, NAME) and PRICES (SIFR key, OBJECTID, VALUE).
void CreateFile(const std::string& path) {
  TODatabase db;
  db.SetFileName(path);
  db.SetPassword("pw");
  db.AddTable("MENUITEMS", 1, 1024);
  db.AddField(0, "SIFR", qftLongint, 4);
  db.AddField(0, "NAME", qftString, 20);
  db.AddTable("PRICES", 1, 1024);
  db.AddField(1, "SIFR", qftLongint, 4);
  db.AddField(1, "OBJECTID", qftLongint, 4);
  db.AddField(1, "VALUE", qftLongint, 4);
  ASSERT_EQ(db.Create(), qdbOk);
}

class CopierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateFile(Path("src.qdb"));
    CreateFile(Path("dst.qdb"));
    Open(source_, "src.qdb");
    Open(target_, "dst.qdb");
    for (auto [sifr, name] : {std::pair{1, "Soup"}, {2, "Tea"}, {3, "Cake"}}) Add(source_, "MENUITEMS", {sifr}, name);
    for (auto [sifr, object] : {std::pair{10, 1}, {20, 2}, {30, 3}, {40, 3}, {50, 9}})
      Add(source_, "PRICES", {sifr, object, sifr * 10});
    Add(target_, "PRICES", {99, 1, 1});  // emptied by a copy
  }
  void TearDown() override { CloseBlobStores(); }
  std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }
  void Open(TQdbDatabase& db, const std::string& file) {
    db.SetAlias("copier." + file);
    db.SetFileName(Path(file));
    db.SetPassword("pw");
    db.Open();
  }
  static void Add(TQdbDatabase& db, const char* table, std::vector<int> values, const std::string& name = "") {
    TDataSet& t = db.FindTable(table)->DataSet();
    if (!t.Active()) t.Open();
    t.Append();
    for (size_t i = 0; i < values.size(); ++i) t.Fields(int(i)).SetAsInteger(values[i]);
    if (!name.empty()) t.FieldByName("NAME").SetAsString(name);
    t.Post();
  }
  static std::vector<int> Keys(TQdbDatabase& db, const char* table) {
    TDataSet& t = db.FindTable(table)->DataSet();
    if (!t.Active()) t.Open();
    std::vector<int> keys;
    for (t.First(); !t.Eof(); t.Next()) keys.push_back(t.Fields(0).AsInteger());
    return keys;
  }

  TTempFolder folder_{"vq_copier"};
  TQdbDatabase source_, target_;
};

// A table whose blob field cannot be read: the page behind it is gone.
class UnreadableBlobSet : public TDataSet {
 protected:
  const Variant& CurrentValue(int index) const override {
    if (index == 1) throw EDatabaseError("blob page 7 unreadable");
    return TDataSet::CurrentValue(index);
  }
};

// A plain data set as a copier table.
class SetTable : public IvqTable {
 public:
  explicit SetTable(TDataSet& set) : set_(set) {}
  TDataSet& DataSet() override { return set_; }
  std::int64_t ChangeCount() override { return 0; }
  int KeyFieldCount() override { return 0; }
  TField* KeyField(int) override { return nullptr; }
  void SetChangeCount(std::uint32_t) override {}
  bool FindKey(const std::vector<std::int32_t>&) override { return false; }
  void Reserve(int) override {}
  void DeleteRecords(int count) override {
    for (int i = 0; i < count; ++i) set_.Delete();
  }
  void BeginPacketInsert() override {}
  void BeginPacketEdit() override {}
  void EndPacket() override {}
  void EmptyTable() override {
    for (set_.First(); !set_.IsEmpty();) set_.Delete();
  }

 private:
  TDataSet& set_;
};

class MemoryDatabase : public IvqDatabase {
 public:
  MemoryDatabase(std::initializer_list<TDataSet*> sets) {
    for (TDataSet* set : sets) tables_.push_back(std::make_unique<SetTable>(*set));
  }
  bool Active() override { return true; }
  int TableCount() override { return int(tables_.size()); }
  IvqTable* Table(int index) override { return index >= 0 && index < TableCount() ? tables_[index].get() : nullptr; }
  const std::string& FileName() override { return name_; }
  void SetActive(bool) override {}
  void SetFileName(const std::string&) override {}
  IvqTable* FindTable(const std::string& name) override {
    for (auto& t : tables_)
      if (SameText(name, t->DataSet().Name())) return t.get();
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<SetTable>> tables_;
  std::string name_ = "memory";
};

void DefinePictures(TDataSet& set, const std::string& name = "PICTURES") {
  set.SetName(name);
  set.FieldDefs() = {
      {"SIFR", TFieldType::ftInteger, 0}, {"PIC", TFieldType::ftBlob, 0}, {"NAME", TFieldType::ftString, 20}};
  set.Open();
}

TEST(CopierBlobs, AFailedBlobReadLeavesTheTargetFieldEmptyAndCopiesTheRest) {
  UnreadableBlobSet source;
  DefinePictures(source);
  for (int sifr : {1, 2}) {
    Variant* row = source.AppendLoaded();
    row[0] = Variant(sifr);
    row[1] = Variant(std::string("\x89PNG"));
    row[2] = Variant("logo " + std::to_string(sifr));
  }
  TDataSet target;
  DefinePictures(target);
  MemoryDatabase from{&source}, to{&target};
  TCopier copier;
  copier.Script().SetText("PICTURES Copy");
  std::vector<std::string> messages;
  copier.RunCopyScript(
      from, &to,
      [&](int kind, const std::string& text) {
        if (kind >= 71) messages.push_back(text);
      },
      false, TCopyTask::Copy);
  ASSERT_EQ(target.RecordCount(), 2);
  int sifr = 1;
  for (target.First(); !target.Eof(); target.Next(), ++sifr) {
    EXPECT_EQ(target.FieldByName("SIFR").AsInteger(), sifr);
    EXPECT_EQ(target.FieldByName("NAME").AsString(), "logo " + std::to_string(sifr));
    // Empty, not the error's text stored as picture bytes.
    EXPECT_TRUE(target.FieldByName("PIC").Value().IsNull()) << target.FieldByName("PIC").Value().AsString();
  }
  EXPECT_TRUE(messages.empty());
}

TEST(CopierSuffix, SourceTablesAreTheScriptNamesWithTheSuffix) {
  struct Case {
    const char* script;
    std::vector<int> copied;
    bool failed;
  } cases[] = {
      {"", {7}, false},                  // every source table with the suffix, named without it
      {"PICTURES Copy", {7}, false},     // the script's name plus the suffix
      {"PICTURES_2025 Copy", {}, true},  // no source table PICTURES_2025_2025
  };
  for (const auto& c : cases) {
    TDataSet kept, plain, target;
    DefinePictures(kept, "pictures_2025");
    DefinePictures(plain, "PICTURES");
    DefinePictures(target, "PICTURES");
    for (auto [set, sifr] : {std::pair{&kept, 7}, {&plain, 8}}) set->AppendLoaded()[0] = Variant(sifr);
    MemoryDatabase from{&kept, &plain}, to{&target};
    TCopier copier;
    copier.TableSuffix = "_2025";
    copier.Script().SetText(c.script);
    copier.StopOnError = true;
    bool failed = false;
    try {
      copier.RunCopyScript(from, &to, nullptr, false, TCopyTask::Copy);
    } catch (const EDatabaseError&) {
      failed = true;
    }
    std::vector<int> copied;
    for (target.First(); !target.Eof(); target.Next()) copied.push_back(target.FieldByName("SIFR").AsInteger());
    EXPECT_EQ(copied, c.copied) << c.script;
    EXPECT_EQ(failed, c.failed) << c.script;
  }
}

TEST_F(CopierTest, KeyModesUpdateOrKeepTheTargetRowsWithTheSameKey) {
  struct Case {
    int mode;
    std::vector<int> keys;
    int valueOf10;
    int counterStep;
  } cases[] = {
      {0, {10, 20, 30, 40, 50}, 100, -1},
      // Each posted row counts a change, and the run adds one: 5 posts in mode 1, 4 in mode 2.
      {1, {10, 20, 30, 40, 50, 99}, 100, 6},
      {2, {10, 20, 30, 40, 50, 99}, 1, 5},
  };
  for (const auto& c : cases) {
    TDataSet& prices = target_.FindTable("PRICES")->DataSet();
    target_.FindTable("PRICES")->EmptyTable();
    Add(target_, "PRICES", {10, 1, 1});
    Add(target_, "PRICES", {99, 1, 1});
    const std::int64_t before = target_.FindTable("PRICES")->ChangeCount();
    TCopier copier;
    copier.CopyMode = c.mode;
    copier.Script().SetText("PRICES Copy");
    copier.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Copy);
    std::vector<int> keys = Keys(target_, "PRICES");
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, c.keys) << c.mode;
    ASSERT_TRUE(target_.FindTable("PRICES")->FindKey({10}));
    EXPECT_EQ(prices.FieldByName("VALUE").AsInteger(), c.valueOf10) << c.mode;
    if (c.counterStep > 0) {
      EXPECT_EQ(target_.FindTable("PRICES")->ChangeCount(), before + c.counterStep) << c.mode;
    }
  }
}

TEST_F(CopierTest, EventsSeeEachTableRowAndFieldAndTheFilterLeavesRowsOut) {
  TCopier copier;
  copier.Script().SetText("MENUITEMS Copy\nPRICES Copy");
  std::vector<std::string> seen;
  std::string fields;
  copier.Events.RowFilter = [](const std::string& table, TDataSet& row) {
    return table != "PRICES" || row.FieldByName("SIFR").AsInteger() != 30;
  };
  copier.Events.BeforeRecord = [&](const std::string& table, TDataSet& row, TDataSet* target) {
    ASSERT_NE(target, nullptr);
    seen.push_back(table + ":" + std::to_string(row.Fields(0).AsInteger()));
  };
  int afterRecords = 0;
  copier.Events.AfterRecord = [&](const std::string&, TDataSet&, TDataSet*) { ++afterRecords; };
  int beforeFields = 0;
  copier.Events.BeforeField = [&](const std::string&, TField&, TField&) { ++beforeFields; };
  copier.Events.AfterField = [&](const std::string& table, TField& in, TField& out) {
    // The target field holds the value by now.
    if (table == "MENUITEMS" && in.FieldName() == "NAME") fields += out.AsString() + ",";
  };
  std::vector<std::string> tables;
  copier.Events.AfterTable = [&](const std::string& table) {
    const auto& p = copier.Progress();
    tables.push_back(table + " " + std::to_string(p.Tables) + "/" + std::to_string(p.OverallTables) + " " +
                     std::to_string(p.Rows) + "/" + std::to_string(p.TableRows));
  };
  copier.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Copy);
  EXPECT_EQ(seen, (std::vector<std::string>{"MENUITEMS:1", "MENUITEMS:2", "MENUITEMS:3", "PRICES:10", "PRICES:20",
                                            "PRICES:40", "PRICES:50"}));
  EXPECT_EQ(afterRecords, 7);
  EXPECT_EQ(beforeFields, 3 * target_.FindTable("MENUITEMS")->DataSet().FieldCount() +
                              4 * target_.FindTable("PRICES")->DataSet().FieldCount());
  EXPECT_EQ(fields, "Soup,Tea,Cake,");
  EXPECT_EQ(tables, (std::vector<std::string>{"MENUITEMS 0/2 3/3", "PRICES 1/2 5/5"}));
  EXPECT_EQ(copier.Progress().Tables, 2);
  EXPECT_EQ(Keys(target_, "PRICES"), (std::vector<int>{10, 20, 40, 50}));
}

TEST_F(CopierTest, ReportsTellTheRunsStartFinishAndFailedTables) {
  struct Report {
    int kind;
    std::string text, argument;
    int value;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> reports;
  TCopier copier;
  copier.Reports = [&](void* data, int kind, const std::string& text, const std::string& argument, int value, int) {
    EXPECT_EQ(data, &reports);
    reports.push_back({kind, text, argument.empty() ? "" : "(message)", value});
  };
  copier.ReportData = &reports;
  copier.Script().SetText("NOSUCH Copy\nMENUITEMS Copy");
  copier.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Copy);
  const std::string run = "[" + source_.FileName() + " -> " + target_.FileName() + "]";
  int rows = 0;
  for (int i = 0; i < source_.TableCount(); ++i) rows += source_.Table(i)->DataSet().RecordCount();
  EXPECT_EQ(rows, 8);
  EXPECT_EQ(reports, (std::vector<Report>{{2, "Started " + run, "", rows},
                                          {1, "Process table NOSUCH", "(message)", 0},
                                          {3, "Finished " + run, "", 0}}));
  // Stopping at the failed table: the run fails (the table's error reached
  // the callback once already, and each name is reported once).
  reports.clear();
  copier.StopOnError = true;
  EXPECT_ANY_THROW(copier.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Copy));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports.back(), (Report{4, "Failed " + run, "", 0}));
}

TEST(CopierModes, ModeThreePairsFieldsByPosition) {
  for (int mode : {0, 3}) {
    TDataSet source, target;
    source.SetName("PICTURES");
    source.FieldDefs() = {{"ID", TFieldType::ftInteger, 0}, {"IMG", TFieldType::ftBlob, 0}};
    source.Open();
    Variant* row = source.AppendLoaded();
    row[0] = Variant(5);
    row[1] = Variant("png");
    DefinePictures(target);
    MemoryDatabase from{&source}, to{&target};
    TCopier copier;
    copier.CopyMode = mode;
    copier.Script().SetText("PICTURES Copy");
    copier.RunCopyScript(from, &to, nullptr, false, TCopyTask::Copy);
    ASSERT_EQ(target.RecordCount(), 1);
    target.First();
    EXPECT_EQ(target.FieldByName("SIFR").Value(), mode == 3 ? Variant(5) : Variant::Null()) << mode;
    EXPECT_EQ(target.FieldByName("PIC").Value(), mode == 3 ? Variant("png") : Variant::Null()) << mode;
  }
}

TEST(CopierConversions, ValuesOfAnotherTypeGoThroughText) {
  const double day = EncodeDate(2026, 3, 1).Value();
  struct Case {
    TFieldType from;
    Variant value;
    TFieldType to;
    Variant expected;  // Null: left empty
    std::string message;
  } cases[] = {
      {TFieldType::ftString, Variant(" 42.6"), TFieldType::ftInteger, Variant(43), ""},
      {TFieldType::ftString, Variant("x1"), TFieldType::ftInteger, Variant::Null(),
       "Invalid to Integer: Table 'T': Fields F -> F."},
      {TFieldType::ftString, Variant("x1"), TFieldType::ftLargeint, Variant::Null(),
       "Invalid to Comp: Table 'T': Fields F -> F."},
      {TFieldType::ftString, Variant("1,5e"), TFieldType::ftFloat, Variant::Null(),
       "Invalid to Double: Table 'T': Fields F -> F."},
      {TFieldType::ftString, Variant("soon"), TFieldType::ftDate, Variant::Null(),
       "Invalid to Date: Table 'T': Fields F -> F."},
      {TFieldType::ftString, Variant("2026-03-01"), TFieldType::ftDate, Variant::FromDate(day), ""},
      {TFieldType::ftDate, Variant::FromDate(day + 0.5), TFieldType::ftLargeint,
       Variant(static_cast<long long>((day + 0.5) * 86400000.0)), ""},
      {TFieldType::ftDate, Variant::FromDate(day + 0.5), TFieldType::ftInteger, Variant(static_cast<int>(day)), ""},
      {TFieldType::ftLargeint, Variant(static_cast<long long>(day * 86400000.0)), TFieldType::ftDateTime,
       Variant::FromDate(day), ""},
      {TFieldType::ftVarBytes, Variant(std::string("\x01\xab", 2)), TFieldType::ftString, Variant("01AB"), ""},
      {TFieldType::ftInteger, Variant(2), TFieldType::ftBoolean, Variant(true), ""},
      {TFieldType::ftInteger, Variant(7), TFieldType::ftUnknown, Variant::Null(),
       "No field data copied (table: T, field: F)"},
  };
  for (const auto& c : cases) {
    TDataSet source("T"), target("T");
    source.FieldDefs() = {{"F", c.from, 0}};
    target.FieldDefs() = {{"F", c.to, 0}};
    source.Open();
    target.Open();
    source.AppendLoaded()[0] = c.value;
    MemoryDatabase from{&source}, to{&target};
    TCopier copier;
    copier.Script().SetText("T Copy");
    std::vector<std::string> messages;
    copier.RunCopyScript(
        from, &to,
        [&](int kind, const std::string& text) {
          if (kind >= 73) messages.push_back(text);
        },
        false, TCopyTask::Copy);
    const std::string label = c.value.AsString() + " -> type " + std::to_string(int(c.to));
    ASSERT_EQ(target.RecordCount(), 1) << label;
    target.First();
    EXPECT_EQ(target.Fields(0).Value(), c.expected) << label;
    EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << label;
  }
}

TEST_F(CopierTest, VerifyReportsRowsMissingOrChangedAndADifferentCount) {
  TCopier first;
  first.Script().SetText("PRICES Copy");
  first.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Copy);
  struct Case {
    const char* change;
    std::vector<std::string> messages;
  } cases[] = {
      {"none", {}},
      {"value of 30", {"Whole record missing (table: PRICES, recno: 3)"}},
      {"row 50 removed", {"Whole record missing (table: PRICES, recno: 5)", "Different record count (table: PRICES)"}},
  };
  for (const auto& c : cases) {
    IvqTable& prices = *target_.FindTable("PRICES");
    if (std::string(c.change) == "value of 30") {
      ASSERT_TRUE(prices.FindKey({30}));
      prices.DataSet().Edit();
      prices.DataSet().FieldByName("VALUE").SetAsInteger(301);
      prices.DataSet().Post();
    } else if (std::string(c.change) == "row 50 removed") {
      ASSERT_TRUE(prices.FindKey({30}));
      prices.DataSet().Edit();
      prices.DataSet().FieldByName("VALUE").SetAsInteger(300);
      prices.DataSet().Post();
      ASSERT_TRUE(prices.FindKey({50}));
      prices.DeleteRecords(1);
    }
    TCopier copier;
    copier.Script().SetText("PRICES");
    std::vector<std::string> messages;
    copier.RunCopyScript(
        source_, &target_,
        [&](int kind, const std::string& text) {
          if (kind >= 71) messages.push_back(text);
        },
        false, TCopyTask::Verify);
    EXPECT_EQ(messages, c.messages) << c.change;
    EXPECT_EQ(Keys(source_, "PRICES").size(), 5u);  // Verify changes nothing
  }
}

TEST_F(CopierTest, VariablesOfCopiedRowsSelectTheRowsOfLaterTables) {
  struct Case {
    const char* prices;
    std::vector<int> copied;
  } cases[] = {{"PRICES Copy (OBJECTID = MI)", {10, 30, 40}},
               {"PRICES Copy (NOT OBJECTID = MI)", {20, 50}},
               {"PRICES Copy (OBJECTID = 3)", {30, 40}}};
  for (const auto& c : cases) {
    TCopier copier;
    copier.Script().SetText(std::string("MENUITEMS Copy (NOT SIFR = 2) {MI = SIFR}\n") + c.prices);
    std::vector<std::string> messages;
    copier.RunCopyScript(
        source_, &target_,
        [&](int kind, const std::string& text) {
          if (kind >= 71) messages.push_back(text);
        },
        false, TCopyTask::Copy);
    EXPECT_EQ(Keys(target_, "MENUITEMS"), (std::vector<int>{1, 3})) << c.prices;
    EXPECT_EQ(Keys(target_, "PRICES"), c.copied) << c.prices;
    EXPECT_TRUE(messages.empty());
  }
  TDataSet& menu = target_.FindTable("MENUITEMS")->DataSet();
  menu.First();
  EXPECT_EQ(menu.FieldByName("NAME").AsString(), "Soup");
  // The source keeps its rows.
  EXPECT_EQ(Keys(source_, "PRICES").size(), 5u);
}

TEST_F(CopierTest, MoveCopiesThenRemovesTheCopiedRows) {
  TCopier copier;
  copier.Script().SetText("MENUITEMS (SIFR = 3) {MI = SIFR}\nPRICES (OBJECTID = MI)");
  copier.RunCopyScript(source_, &target_, nullptr, false, TCopyTask::Move);
  EXPECT_EQ(Keys(target_, "PRICES"), (std::vector<int>{30, 40}));
  EXPECT_EQ(Keys(source_, "MENUITEMS"), (std::vector<int>{1, 2}));
  EXPECT_EQ(Keys(source_, "PRICES"), (std::vector<int>{10, 20, 50}));
}

TEST_F(CopierTest, ALineTaskItsPassDoesNotAllowIsSkippedWithMessage79) {
  TCopier copier;
  copier.Script().SetText("MENUITEMS Copy\nPRICES Remove (OBJECTID = 9)");
  std::vector<std::pair<int, std::string>> messages;
  copier.RunCopyScript(
      source_, nullptr,
      [&](int kind, const std::string& text) {
        if (kind >= 71) messages.emplace_back(kind, text);
      },
      false, TCopyTask::Remove);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].second, "Task 1 is not allowed in the context of Task 3.");
  EXPECT_EQ(Keys(source_, "MENUITEMS").size(), 3u);
  EXPECT_EQ(Keys(source_, "PRICES"), (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(CopierTest, RegisteredCopierCopiesTheNamedTables) {
  source_.SetActive(false);
  target_.SetActive(false);
  auto factory = TVQDBIntf::findDBCopierClass(&TvqdbQDB::Class(), &TvqdbQDB::Class());
  ASSERT_TRUE(factory);
  TStringList tables;
  tables.Add("PRICES");
  EXPECT_TRUE(factory()->copy(Path("src.qdb"), "pw", &tables, "pw", Path("dst.qdb")));
  Open(target_, "dst.qdb");
  EXPECT_EQ(Keys(target_, "PRICES"), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(Keys(target_, "MENUITEMS").empty());
}

TEST_F(CopierTest, RegisteredCopierAnswersFalseUnlessBothFilesAreQdb) {
  source_.SetActive(false);
  target_.SetActive(false);
  {
    std::ofstream other(Path("plain.txt"));
    other << "not a database file";
  }
  auto factory = TVQDBIntf::findDBCopierClass(&TvqdbQDB::Class(), &TvqdbQDB::Class());
  ASSERT_TRUE(factory);
  TStringList tables;
  tables.Add("PRICES");
  EXPECT_FALSE(factory()->copy(Path("plain.txt"), "pw", &tables, "pw", Path("dst.qdb")));
  EXPECT_FALSE(factory()->copy(Path("src.qdb"), "pw", &tables, "pw", Path("plain.txt")));
  EXPECT_FALSE(factory()->copy(Path("src.qdb"), "pw", &tables, "pw", Path("missing.qdb")));
  Open(target_, "dst.qdb");
  EXPECT_EQ(Keys(target_, "PRICES"), (std::vector<int>{99}));
}

}  // namespace
}  // namespace vq::test

#include "localdb/qdb/qdb.h"

#include <gtest/gtest.h>

#include "qdbtest.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

class QdbComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("c.qdb");
    CreateItems(path_);
    file_.SetName("RefsFile");
    file_.SetAlias("refs");
    file_.SetFileName(path_);
    file_.SetPassword("pw");
  }
  void TearDown() override { OnQdbWrongPassword.Reset(); }
  void Append(std::int32_t key, const std::string& name) {
    table_->Append();
    table_->Fields(0).SetAsInteger(key);
    table_->FieldByName("name").SetAsString(name);
    table_->Post();
  }
  std::unique_ptr<TQdbTable> Open() {
    auto t = OpenQdbTable("REFS", "items", true);
    return t;
  }
  TTempFolder dir_{"qdb"};
  std::string path_;
  TQdbFile file_;
  std::unique_ptr<TQdbTable> table_;
};

TEST_F(QdbComponents, WrongPasswordRaisesCode4NamingTheFileOrRetries) {
  file_.SetPassword("nope");
  try {
    file_.SetActive(true);
    FAIL() << "opened with a wrong password";
  } catch (const EQdbError& e) {
    EXPECT_EQ(e.Code, 4);
    EXPECT_EQ(std::string(e.what()), "Wrong password, file: " + path_);
  }
  int asked = 0;
  OnQdbWrongPassword.Set([&](TQdbFile& f) {
    ++asked;
    f.SetPassword("pw");
    return true;
  });
  file_.SetActive(true);
  EXPECT_TRUE(file_.Active());
  EXPECT_EQ(asked, 1);
}

TEST_F(QdbComponents, AliasErrors) {
  TQdbTable t;
  t.SetName("ItemsTable");
  t.SetAlias("missing");
  t.SetTableName("ITEMS");
  try {
    t.SetActive(true);
    FAIL();
  } catch (const EQdbError2& e) {
    EXPECT_EQ(std::string(e.what()), "Alias <missing> not found. Table: ItemsTable");
  }
  TComponent form;
  form.SetName("Form1");
  auto* other = new TQdbFile(&form);
  other->SetName("Other");
  other->SetAlias("second");
  try {
    file_.SetAlias("SECOND");
    FAIL();
  } catch (const EQdbError2& e) {
    EXPECT_EQ(std::string(e.what()), "Alias <SECOND> already exist: Form1.Other");
  }
  EXPECT_EQ(FindQdbFile("Second"), other);
  EXPECT_EQ(FindQdbFile(""), nullptr);
}

TEST_F(QdbComponents, CursorMovesAndDeletes) {
  table_ = Open();
  EXPECT_TRUE(file_.Active()) << "a table opens its file";
  EXPECT_TRUE(table_->Eof());
  for (int k : {3, 1, 2}) Append(k, "n" + std::to_string(k));
  table_->First();
  std::vector<std::string> seen;
  while (!table_->Eof()) {
    seen.push_back(table_->FieldByName("NAME").AsString());
    table_->Next();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(table_->Position(), 2) << "Next on the last record keeps the position";
  EXPECT_TRUE(table_->FindKey({2}));
  EXPECT_EQ(table_->Position(), 1);
  EXPECT_FALSE(table_->FindKey({7}));
  table_->Last();
  table_->Delete();
  EXPECT_EQ(table_->Position(), 1);
  EXPECT_TRUE(table_->Eof()) << "deleting the last record lands on the new last with the end flag";
  EXPECT_EQ(table_->RecordCount(), 2);
  table_->EmptyTable();
  EXPECT_EQ(table_->RecordCount(), 0);
  EXPECT_EQ(table_->Fields(0).AsInteger(), 0);
  EXPECT_EQ(table_->Fields(2).AsString(), "");
}

TEST_F(QdbComponents, ActiveTableRefusesRenames) {
  table_ = Open();
  try {
    table_->SetTableName("OTHER");
    FAIL();
  } catch (const EQdbError& e) {
    EXPECT_EQ(e.Code, 26);
    EXPECT_EQ(std::string(e.what()), "Can not perform this operation on an open table: ITEMS, file: " + path_);
  }
  file_.SetActive(false);
  EXPECT_FALSE(table_->Active()) << "closing the file closes its tables";
  try {
    table_->First();
    FAIL();
  } catch (const EQdbError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not perform this operation on an closed table: ITEMS, alias: REFS");
  }
}

TEST_F(QdbComponents, FieldValues) {
  table_ = Open();
  table_->Append();
  auto& key = table_->Fields(0);
  key.SetAsInteger(5);
  auto& name = table_->FieldByName("NAME");
  EXPECT_THROW(name.SetAsInteger(1), EQdbError);
  name.SetData("hello world, this is long", 100);
  auto& pic = table_->FieldByName("PIC");
  TStringStream in(std::string(70000, 'p'));
  pic.LoadFromStream(in);
  table_->Post();
  EXPECT_EQ(name.AsString(), "hello world, this is");
  const auto data = name.GetData();
  EXPECT_EQ(data.size(), 21u);
  EXPECT_EQ(data.back(), 0);
  EXPECT_EQ(pic.BlobSize(), 70000u);
  TStringStream out("");
  pic.SaveToStream(out);
  EXPECT_EQ(out.DataString(), std::string(70000, 'p'));
  EXPECT_EQ(key.BlobSize(), 4u);
  try {
    table_->FieldByName("NOPE");
    FAIL();
  } catch (const EQdbError& e) {
    EXPECT_EQ(std::string(e.what()), "Field not found, file: " + path_ + ", table: ITEMS, field: NOPE");
  }
}

TEST_F(QdbComponents, RawPagesPasswordOpensPassThroughFiles) {
  const std::string raw = dir_.File("raw.qdb");
  {
    TODatabase db;
    db.SetFileName(raw);
    db.SetScrambler(std::make_unique<TNullScrambler>());
    DefineItems(db);
    ASSERT_EQ(db.Create(), qdbOk);
  }
  TQdbFile f;
  f.SetAlias("raw");
  f.SetFileName(raw);
  f.SetPassword("**RAWPAGES**");
  f.SetActive(true);
  EXPECT_EQ(f.TableCount(), 1);
  TQdbFile g;
  g.SetAlias("raw2");
  g.SetFileName(raw);
  g.SetPassword("pw");
  try {
    g.SetActive(true);
    FAIL();
  } catch (const EQdbError& e) {
    EXPECT_EQ(e.Code, 3);
  }
}

}  // namespace
}  // namespace vq::test

// The in-memory driver: created names, aliases over them, tables with their
// memory indexes, and the refusals with their texts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "localdb/base/vqdatabasememdx.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

const TvqdbMemViaDevEx& Mem() { return TvqdbMemViaDevEx::Class(); }

class MemDriverTest : public ::testing::Test {
 protected:
  MemDriverTest() { FreeMemDatabases(); }
  ~MemDriverTest() override { FreeMemDatabases(); }
  static void OpenAlias(const std::string& alias, const std::string& name, const std::string& password = "") {
    Mem().openVQDataBase(alias, MakeDatabaseConfig(name, password, "", 0));
  }
  static std::string Refusal(const std::function<void()>& f) {
    try {
      f();
    } catch (const EAssertionFailed& e) {
      const std::string m = e.Message();
      return m.substr(0, m.rfind(" ("));  // without the source place
    }
    return "(nothing raised)";
  }
};

TEST_F(MemDriverTest, RefusalsBeforeAndAfterNamesExist) {
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { OpenAlias("a", "db"); }, "TvqdbMemViaDevEx.createVQDataBase: there are no files has been created"},
      {[] { Mem().freeVQDataBase("a"); }, "TvqdbMemViaDevEx.freeVQDataBase: there are no opened databases"},
      {[] { Mem().findTablesList("a", "", *std::make_unique<TStringList>()); },
       "TvqdbMemViaDevEx.findTablesList: there are no opened databases"},
      {[] { Mem().createVQDataBase("db", "pw"); }, "TvqdbMemViaDevEx.createVQDataBase supports no password"},
      {[] { Mem().createVQDataBase("db", ""); }, "(nothing raised)"},
      {[] { OpenAlias("a", "db", "pw"); }, "TvqdbMemViaDevEx.createVQDataBase supports no password"},
      // Other names exist, but not this one.
      {[] { OpenAlias("a", "never"); }, "TvqdbMemViaDevEx.openVQDataBase: no file with name never has been opened"},
      {[] { OpenAlias("a", "db"); }, "(nothing raised)"},
      {[] { Mem().freeVQDataBase("b"); }, "TvqdbMemViaDevEx.freeVQDataBase: there is no opened data base with alias b"},
      {[] { Mem().getDataSet("b", "T"); },
       "TvqdbMemViaDevEx.findTablesList: there is no opened data base with alias b"},
      {[] {
         Mem().createVQTable("a", "T", {{"X", TFieldType::ftBytes, 4}});
       },
       "TvqdbMemViaDevEx.createVQTable: unsupported field type"},
      {[] { Mem().executeQuery("a", std::string_view("SELECT 1"), {}); },
       "TvqdbMemViaDevEx.executeQuery: unsupported operation yet"},
      {[] {
         TDataSet plain;
         Mem().setTableIndexFields("a", plain, TStringList());
       },
       "TvqdbMemViaDevEx.setTableIndexFields"},
      {[] {
         TDataSet plain;
         TStringList f;
         Mem().getTableIndex("a", plain, f);
       },
       "TvqdbMemViaDevEx.getTableIndexFields"},
  };
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.call), c.text);
}

TEST_F(MemDriverTest, TablesLiveWithTheirAlias) {
  Mem().createVQDataBase("db", "");
  OpenAlias("a", "db");
  Mem().createVQTable("a", "Dishes", {{"IDENT", TFieldType::ftInteger, 99}, {"NAME", TFieldType::ftString, 40}});
  Mem().createVQTable("a", "Prices", {{"IDENT", TFieldType::ftInteger, 0}});
  TStringList names;
  Mem().findTablesList("a", "", names);
  EXPECT_EQ(ToVector(names), (std::vector<std::string>{"Dishes", "Prices"}));
  EXPECT_EQ(Mem().getDataSet("a", "nothing"), nullptr);

  // Records written through one data set are the table's: another sees them.
  auto ds = Mem().getDataSet("a", "dishes");
  ASSERT_NE(ds, nullptr);
  ds->Open();
  ds->Append();
  ds->FieldByName("IDENT").SetAsInteger(7);
  ds->FieldByName("NAME").SetAsString("Soup");
  ds->Post();
  auto again = Mem().getDataSet("a", "DISHES");
  EXPECT_EQ(again->RecordCount(), 1);
  again->First();
  EXPECT_EQ(again->FieldByName("NAME").AsString(), "Soup");

  // Two indexes: both fields appended after what the list held.
  Mem().setTableIndexFields("a", *ds, SQLLines("IDENT"));
  Mem().setTableIndexFields("a", *ds, SQLLines("NAME"));
  TStringList fields;
  fields.Add("kept");
  Mem().getTableIndex("a", *again, fields);
  EXPECT_EQ(ToVector(fields), (std::vector<std::string>{"kept", "IDENT", "NAME"}));

  // An alias opened twice has two entries; freeing takes the first with its tables.
  OpenAlias("a", "db");
  EXPECT_TRUE(Mem().freeVQDataBase("a"));
  Mem().findTablesList("a", "", names);
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(Mem().getDataSet("a", "Dishes"), nullptr);
}

TEST_F(MemDriverTest, NeverChosenByFile) {
  const auto formats = TVQDBIntf::registeredFormats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().first, "memdx");
  EXPECT_EQ(formats[formats.size() - 2].first, "abs");
  TTempFolder folder("vq_memdx");
  const std::string file = folder.Path() + "/any";
  std::ofstream(file) << "anything at all";
  EXPECT_FALSE(Mem().isVQDBFormat(file));
  EXPECT_THROW(TVQDBIntf::findVQDBFormat(file), EVQDBIntfUnsupportedDbFormat);
}

}  // namespace
}  // namespace vq::test

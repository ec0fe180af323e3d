#include <gtest/gtest.h>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "rtl/sysutils.h"
#include "support/scriptedcontext.h"

namespace vq {
namespace {

using VT = TPDVarType;

TEST(PDVariables, TypeTextsReadAndWrite) {
  struct Case {
    const char* text;
    VT kind;
    const char* written;
  };
  const Case cases[] = {
      {"integer", VT::vtInteger, "integer"},
      {"INT64", VT::vtInteger, "integer"},
      {"double", VT::vtFloat, "double"},
      {"Boolean", VT::vtBoolean, "boolean"},
      {"TDateTime", VT::vtDateTime, "TDateTime"},
      {"string", VT::vtString, "string"},
      {"**LongString", VT::vtLongString, "**LongString"},
      {"currency", VT::vtNone, ""},
      {"", VT::vtNone, ""},
  };
  TPDVariables list;
  for (const Case& c : cases) {
    TPDVariable* v = list.Add("X", VT::vtNone);
    v->SetTypeStr(c.text);
    EXPECT_EQ(v->Kind, c.kind) << c.text;
    EXPECT_EQ(v->TypeStr(), c.written) << c.text;
  }
  // A frac prints as a double: the kind does not survive, as stored layouts have it.
  TPDVariable* frac = list.Add("F", VT::vtFrac);
  EXPECT_EQ(frac->TypeStr(), "double");
}

TEST(PDVariables, IndexOfFindsUserSystemAndAlternativeNames) {
  TPDVariables list;
  list.Add("Total", VT::vtFrac);
  list.AddEx("RestaurantName", "System.Restaurant.Name", VT::vtString, "System.Restaurant.AltName");
  EXPECT_EQ(list.IndexOf("total"), 0);
  EXPECT_EQ(list.IndexOf("restaurantname"), 1);
  EXPECT_EQ(list.IndexOf("System.Restaurant.Name"), 1);
  EXPECT_EQ(list.IndexOf("SYSTEM.RESTAURANT.ALTNAME"), 1);
  EXPECT_EQ(list.IndexOf("System.Restaurant"), -1);
  // Setting the name sets the user name too.
  list.Variable(0)->SetName("Sum");
  EXPECT_EQ(list.Variable(0)->UserName, "Sum");
  EXPECT_EQ(list.Variable(0)->SysName(), "Sum");
}

TEST(PDVariables, GlobalListStartsWithTheBuiltInNames) {
  const char* names[] = {"Now",         "CatValue",     "CatName",        "PageNo",       "RecCount",
                         "RecNo",       "Ret",          "MaketName",      "MaketComment", "RestaurantCode",
                         "CurShiftNum", "CurShiftDate", "CurCashShiftNum"};
  TPDVariables& g = GlobalVariables();
  ASSERT_GE(g.Count(), 13);
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(g.Variable(i)->Name(), names[i]);
    EXPECT_EQ(g.Variable(i)->Kind, VT::vtNone);
  }
}

TEST(PDVariables, StoredWithTheLayoutWithoutUserNames) {
  TPDReport report;
  report.AddPage();
  report.IVars()->AddEx("Shown", "Total", VT::vtInteger, "AltTotal");
  const std::string text = report.SaveToString();
  EXPECT_NE(text.find("Name = 'Total'"), std::string::npos) << text;
  EXPECT_NE(text.find("TypeStr = 'integer'"), std::string::npos);
  EXPECT_EQ(text.find("UserName"), std::string::npos);
  EXPECT_EQ(text.find(" SysName = "), std::string::npos);
  TPDReport loaded;
  loaded.LoadFromString(text);
  ASSERT_EQ(loaded.IVars()->Count(), 1);
  EXPECT_EQ(loaded.IVars()->Variable(0)->UserName, "Total");
  EXPECT_EQ(loaded.IVars()->Variable(0)->AltSysName, "AltTotal");
  EXPECT_EQ(loaded.IVars()->Variable(0)->Kind, VT::vtInteger);
  EXPECT_EQ(loaded.SaveToString(), text);
}

TEST(PDReportParams, SetConditionsKeepsItemsOfParameterFields) {
  TPDReportParams params;
  params.Add()->FieldName = "Waiter";
  params.Add()->FieldName = "Date";
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {"Date>=45000;Table=3;waiter=7", "Date>=45000;waiter=7"},
      {"Date<=1;Date>=0", "Date<=1;Date>=0"},
      {"Table=3", ""},
      {"", ""},
      {"Waiter", ""},
      {"Date<5", ""},
  };
  for (const Case& c : cases) {
    params.SetConditions(c.text);
    EXPECT_EQ(params.Filter, c.kept) << c.text;
  }
  params.Clear();
  EXPECT_EQ(params.Count(), 0);
  EXPECT_EQ(params.Filter, "");
}

TEST(PDReportParams, RefNameAndNameComeFromTheProgram) {
  TPDReportParam p(nullptr);
  p.RefID = 14;
  p.Value = 1001;
  // Without the program no collection is known.
  EXPECT_EQ(p.RefName(), "");
  EXPECT_EQ(p.Name(), "");
  EXPECT_THROW(p.SetRefName("Employees"), Exception);
  EXPECT_EQ(p.RefID, 14);
  RefCollectionNameHook.Set([](int32_t refNo) { return refNo == 14 ? std::string("Employees") : std::string(); });
  RefCollectionNumberHook.Set([](const std::string& name) -> int32_t {
    if (name == "Tables") return 9;
    throw Exception("unknown " + name);
  });
  ReferenceNameHook.Set([](int64_t ident, int32_t col) -> std::optional<std::string> {
    return col == 9 && ident == 1001 ? std::optional<std::string>("Table 1") : std::nullopt;
  });
  EXPECT_EQ(p.RefName(), "Employees");
  p.SetRefName("Tables");
  EXPECT_EQ(p.RefID, 9);
  EXPECT_EQ(p.RefName(), "");
  EXPECT_EQ(p.Name(), "Table 1");
  // Published for the designers, stored neither.
  const TPropInfo* refName = TPDReportParam::StaticClass()->FindProperty("RefName");
  const TPropInfo* name = TPDReportParam::StaticClass()->FindProperty("Name");
  ASSERT_NE(refName, nullptr);
  ASSERT_NE(name, nullptr);
  EXPECT_FALSE(IsStoredProp(&p, refName));
  EXPECT_FALSE(IsStoredProp(&p, name));
  RefCollectionNameHook.Reset();
  RefCollectionNumberHook.Reset();
  ReferenceNameHook.Reset();
}

TEST(PDReportParams, StringFormTravelsAndFindsByField) {
  TPDReportParams params;
  TPDReportParam* p = params.Add();
  p->FieldName = "Waiter";
  p->RefID = 14;
  p->Value = 1001;
  params.Add()->FieldName = "Table";
  const std::string stored = params.SaveToString();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.substr(0, 4), "TPF0");
  EXPECT_NE(stored.find("Waiter"), std::string::npos);
  TPDReportParams back;
  back.LoadFromString(stored);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.IndexOf("table"), 1);
  ASSERT_NE(back.FindParam("WAITER"), nullptr);
  EXPECT_EQ(back.FindParam("WAITER")->RefID, 14);
  EXPECT_EQ(back.FindParam("WAITER")->Value, 1001);
  EXPECT_EQ(back.FindParam("Guest"), nullptr);
  TPDReportParam copy(nullptr);
  copy.Assign(back.Param(0));
  EXPECT_EQ(copy.FieldName, "Waiter");
  EXPECT_EQ(copy.Value, 1001);
  EXPECT_THROW(back.LoadFromString("garbage"), Exception);
  // The text form loads too; a component inside is not made.
  RegisterLayoutClasses();
  back.LoadFromString(
      "object Params: TCollCont\r\n  Coll = <\r\n    item\r\n      FieldName = 'Table'\r\n      RefID = 3\r\n"
      "    end>\r\n  object Memo1: TPDMemo\r\n    Left = 0\r\n  end\r\nend\r\n");
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Param(0)->RefID, 3);
}

TPDDataSet* AddTable(TPDDataSource& source, const std::string& name, std::vector<std::string> fields,
                     std::vector<std::vector<int>> rows) {
  auto* d = new TPDDataSet;
  d->SetName(name);
  for (auto& f : fields) d->FieldDefs()->AddField(VT::vtInteger, f);
  d->SetRawRecCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      d->SetValueAt(static_cast<int>(r), static_cast<int>(c), VarFromInt(rows[r][c]));
  source.AddDataSet(d);
  return d;
}

TEST(PDUnionTables, RebuildJoinsRowsAndReplacesEarlierJoins) {
  TPDReport report;
  TPDDataSource source;
  report.AddPage();
  report.SetDataSource(&source);
  AddTable(source, "Dishes", {"Code", "Qnt"}, {{1, 2}, {3, 4}});
  AddTable(source, "Modis", {"Code", "Price"}, {{7, 70}});
  auto* u = static_cast<TPDUnionItem*>(report.UnionTables()->Add());
  u->Name = "Both";
  u->Table1 = "Dishes";
  u->Table2 = "Modis";
  for (int pass = 0; pass < 2; ++pass) {
    report.RebuildUnionTables();
    ASSERT_EQ(source.GetDataSetCount(), 3) << pass;
    TPDDataSet* both = source.DataSetByName("Both");
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->MadeByLayout);
    EXPECT_EQ(both->Caption, "Both");
    ASSERT_EQ(both->GetFieldCount(), 3);
    both->Open();
    ASSERT_EQ(both->GetRecCount(), 3);
    EXPECT_EQ(VarToInt64(both->GetValueAt(2, both->FieldIndex("Code"))), 7);
    EXPECT_EQ(VarToInt64(both->GetValueAt(2, both->FieldIndex("Price"))), 70);
    EXPECT_EQ(VarToInt64(both->GetValueAt(1, both->FieldIndex("Qnt"))), 4);
  }
  u->Table2 = "Missing";
  EXPECT_THROW(report.RebuildUnionTables(), Exception);
}

TEST(PDReportValues, ShiftNamesAndLayoutVariables) {
  test::TScriptedContext context;
  TPDReport report;
  TPDDataSource source;
  TPDDocument* doc = report.AddPage();
  report.TwoPasses = false;
  report.SetDataSource(&source);
  AddTable(source, "One", {"A"}, {{1}});
  auto* band = new TPDBand(doc);
  band->SetBandType(btMasterData);
  band->SetDataSetName("One");
  band->SetHeight(1);
  auto* memo = new TPDMemo(band);
  memo->SetWidth(40);
  memo->Content()->Add("[CurShiftNum] [cashshiftnum] [Tips]|[Other]");
  report.IVars()->Add("Tips", VT::vtFrac);
  context.Random.Answer = [](int32_t) { return 42; };
  report.Prepare();
  // Without the script layer a layout variable is empty; an unknown name is an error.
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), "42 42 |Error!\r\n");
  report.ScriptVariable = [](TPDReport&, const std::string& name) { return VarFromStr("v:" + name); };
  report.Prepare();
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), "42 42 v:Tips|Error!\r\n");
  context.Random.Answer = nullptr;
  for (int i = 0; i < 50; ++i) EXPECT_LT(RandomShiftNumber(), 100u);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(PDReportValues, ReferencePathsReadTheItemOfTheCurrentRecord) {
  RefPropertyExistsHook.Set([](int32_t col, const std::string& path) { return col == 8 && SameText(path, "Name"); });
  RefPropertyTextHook.Set([](int32_t col, int64_t ident, const std::string& path) {
    return SameText(path, "Name") && col == 8 ? "dish " + std::to_string(ident) : std::string("Error!");
  });
  TPDReport report;
  TPDDataSource source;
  TPDDocument* doc = report.AddPage();
  report.TwoPasses = false;
  report.SetDataSource(&source);
  auto* d = new TPDDataSet;
  d->SetName("Lines");
  d->FieldDefs()->AddField(TPDVarType::vtInteger, "Dish", {}, 8);
  d->SetRawRecCount(2);
  d->SetValueAt(0, 0, VarFromInt(11));
  d->SetValueAt(1, 0, VarFromInt(12));
  source.AddDataSet(d);
  auto* band = new TPDBand(doc);
  band->SetBandType(btMasterData);
  band->SetDataSetName("Lines");
  band->Header()->StoreSize(0);
  band->Body()->StoreSize(1);
  band->Footer()->StoreSize(0);
  auto* memo = new TPDMemo(band);
  memo->SetWidth(40);
  // Not a path of the field: a dataset "Dish" that is not there, empty.
  memo->Content()->Add("[Dish.Name]|[Lines.Dish.Name]|[Dish.Price]|[Other.Dish.Name]");
  report.Prepare();
  EXPECT_EQ(report.Printer()->OutBufList()->GetText(), "dish 11|dish 11||\r\ndish 12|dish 12||\r\n");
  EXPECT_TRUE(report.IsRefPath("Lines.Dish.Name"));
  EXPECT_FALSE(report.IsRefPath("Lines.Dish.Price"));
  EXPECT_FALSE(report.IsRefPath("Dish.Name"));
  EXPECT_EQ(report.GetRefPathValue("Other.Dish.Name"), "Error!");
  RefPropertyExistsHook.Reset();
  RefPropertyTextHook.Reset();
}

}  // namespace
}  // namespace vq

// The cube fields editor on the demo chain: the sales scheme's structure,
// ticking and unticking fields, the zones and drops, the inspector's rows,
// the checks on OK and the structure files; a peer station reads what the
// server kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "domain/model/itemedit.h"
#include "domain/model/newitem.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubemodel.h"
#include "olap/editors/cubefieldseditor.h"
#include "olap/editors/cubesform.h"
#include "olap/editors/reportfieldedits.h"
#include "olap/editors/reportfields.h"
#include "olap/editors/reportformula.h"
#include "olap/editors/sqlscriptform.h"
#include "olap/report/vqolapreport.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class CubeEditorsDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override {
    SetStandardMode(true);
    chain_.Stop();
  }
  static Tvq7OlapCube* Cube(int32_t ident) {
    TReferentCollection* cubes = GetCollectionByRefNo(kOlapCubesRefNo, true, true);
    return ObjectAs<Tvq7OlapCube>(cubes->FindItem(ident));
  }
  static TMDNode* Row(TvqMasterDetail& s, const std::string& text) {
    for (int i = 0; i < s.DetailCount(); ++i)
      if (s.DetailNodes(i)->Text == text) return s.DetailNodes(i);
    return nullptr;
  }
  Tvq7OlapCubeScheme* editorScheme(Tvq7OlapCube* cube) {
    TCubeFieldsEditor editor(cube, context_.Dialogs);
    return editor.Scheme();
  }
  static std::vector<std::string> Names(const std::vector<Tvq7OlapCubeField*>& zone) {
    std::vector<std::string> names;
    for (auto* f : zone) names.push_back(f->GetUserName());
    return names;
  }

  TScriptedContext context_;
  TDemoLogin chain_;
  TTempFolder temp_{"vqcubefields"};
};

TEST_F(CubeEditorsDemo, TheFieldsEditorAddsAWaiterColumnThatTheServerKeeps) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  ASSERT_NE(cube, nullptr);
  TCubeFieldsEditor editor(cube, context_.Dialogs);
  EXPECT_EQ(editor.Caption(), "Select Fields of 'Dish sales'");
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  ASSERT_NE(editor.Scheme(), nullptr) << cube->FScheme << " " << cube->GetMainParentIdent();
  ASSERT_NE(editor.RootNode(), nullptr) << editor.Scheme()->FRootTable;
  EXPECT_EQ(editor.RootNode()->Text, "Sales");
  EXPECT_EQ(editor.RootNode()->StateIndex, msMasterChecked) << "the cube uses the table";
  ASSERT_NE(editor.CalculatedNode(), nullptr);
  EXPECT_EQ(editor.CalculatedNode()->StateIndex, msMasterChecked) << "two calculated facts";
  EXPECT_EQ(Names(editor.Zone(daFact)), (std::vector<std::string>{"Sales", "Quantity", "Least quantity",
                                                                  "Most quantity", "Average price", "Double sales"}));
  EXPECT_EQ(Names(editor.Zone(daHorDim)), (std::vector<std::string>{"Restaurant"}));

  s.SelectMaster(editor.RootNode());
  TMDNode* waiter = Row(s, "WAITER");
  TMDNode* dish = Row(s, "DISH");
  ASSERT_TRUE(waiter && dish);
  EXPECT_EQ(dish->StateIndex, msDetailChecked);
  EXPECT_EQ(waiter->StateIndex, msDetailEmpty);
  // The date column lists its variants, the year split checked.
  TMDNode* date = Row(s, "SALEDATE");
  ASSERT_NE(date, nullptr);
  ASSERT_EQ(date->Count(), 13);
  std::set<int> checked;
  for (int i = 0; i < date->Count(); ++i)
    if (date->Child(i)->StateIndex == msDetailChecked)
      checked.insert(static_cast<TFieldRec*>(date->Child(i)->Data)->DimModifier);
  EXPECT_EQ(checked, (std::set<int>{dm_none, dm_y_split, dm_m_split}));

  s.ToggleDetail(waiter);
  EXPECT_EQ(waiter->StateIndex, msDetailChecked);
  Tvq7OlapCubeField* added = editor.Inspected();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetUserName(), "Sales-WAITER");
  EXPECT_EQ(added->FAxis, daVertDim);
  EXPECT_EQ(added->FLinkPath, std::string("\x2C\x01\xFF", 3));
  EXPECT_EQ(editor.Struct().SelectedMaster(), editor.RootNode());
  ASSERT_TRUE(editor.CanDrop(added, daHorDim, nullptr));
  editor.Drop(added, daHorDim, nullptr);
  EXPECT_EQ(Names(editor.Zone(daHorDim)), (std::vector<std::string>{"Restaurant", "Sales-WAITER"}));
  EXPECT_EQ(TCubeFieldsEditor::ButtonColor(added), kDimensionColor);
  EXPECT_EQ(cube->GetFields()->GetCount(), 11) << "the cube changes only on OK";

  ASSERT_TRUE(editor.CloseQuery(true)) << ::testing::PrintToString(context_.Dialogs.MessageTexts());
  EditAndPost(cube, [&] { editor.Accept(); });
  const int32_t ident = added->GetIdent();
  std::unique_ptr<TChildProcess> peer;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "CUBEPEER", peer));
  const std::string entries = peer->Ask("entries OLAPCUBES 1 Fields");
  EXPECT_NE(entries.find("," + std::to_string(ident)), std::string::npos) << entries;
  const std::string at = "entryprop OLAPCUBES 1 Fields " + std::to_string(ident);
  EXPECT_EQ(peer->Ask(at + " Axis"), "OK " + std::to_string(int(daHorDim)));
  EXPECT_EQ(peer->Ask(at + " Position"), "OK 1");
  EXPECT_EQ(peer->Ask(at + " UserName"), "OK Sales-WAITER");
}

TEST_F(CubeEditorsDemo, OKRefusesDimensionsWithoutAFact) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube + 2);
  ASSERT_NE(cube, nullptr);
  TCubeFieldsEditor editor(cube, context_.Dialogs);
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  s.SelectMaster(editor.RootNode());
  context_.Dialogs.AnswerYesNo(false);
  s.ToggleDetail(Row(s, "SUMMA"));
  EXPECT_EQ(Row(s, "SUMMA")->StateIndex, msDetailChecked) << "No keeps the field";
  context_.Dialogs.AnswerYesNo(true);
  context_.Dialogs.AnswerYesNo(true);
  s.ToggleDetail(Row(s, "SUMMA"));
  s.ToggleDetail(Row(s, "QNT"));
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Are you sure you want to remove Field 'Quantity'?");
  EXPECT_TRUE(editor.Zone(daFact).empty());
  EXPECT_FALSE(editor.CloseQuery(true));
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "Define at least one Fact field before saving Cube structure.");
  EXPECT_TRUE(editor.CloseQuery(false)) << "Cancel always closes";
  EXPECT_EQ(cube->GetFields()->GetCount(), 6);
}

TEST_F(CubeEditorsDemo, FactsFromTheRootGoToFactsAndCalculatedFactsAskBeforeLeaving) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube + 1);
  TCubeFieldsEditor editor(cube, context_.Dialogs);
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  s.SelectMaster(editor.RootNode());
  s.ToggleDetail(Row(s, "QNT"));
  EXPECT_EQ(editor.Inspected()->FAxis, daFact) << "a fact of the root table stays a fact";

  editor.CreateUserFact();
  Tvq7OlapCubeField* fact = editor.Inspected();
  ASSERT_NE(fact, nullptr);
  EXPECT_TRUE(fact->FLinkPath.empty());
  EXPECT_EQ(fact->FCalculationType, fcmUndefined);
  EXPECT_EQ(fact->GetUserName(), "User Fact") << "no component below the calculated facts";
  EXPECT_EQ(s.SelectedMaster(), editor.CalculatedNode());
  EXPECT_EQ(TCubeFieldsEditor::ButtonColor(fact), kCalculatedFactColor);
  EXPECT_TRUE(editor.DeleteFieldEnabled());

  // Unchecking a calculated fact asks after the change; No brings it back.
  TMDNode* row = Row(s, "Sales rank");
  ASSERT_NE(row, nullptr);
  s.ToggleDetail(row);
  EXPECT_TRUE(editor.HasPosted());
  context_.Dialogs.AnswerYesNo(false);
  editor.ProcessPosted();
  EXPECT_EQ(Row(s, "Sales rank")->StateIndex, msDetailChecked);
  EXPECT_NE(editor.Fields().FindByName("SALESRANK", true), nullptr);

  // The inspector rows of a calculated aggregate and of a sourced dimension.
  ASSERT_TRUE(editor.SelectFieldNode(editor.Fields().FindByName("SALESRANK", true)));
  struct Case {
    const char* name;
    bool shown;
  } aggregate[] = {{"CalculationType", true}, {"FactSrcFact", true},      {"FactModifier", true},
                   {"FactFormula", false},    {"DefValue", false},        {"DimTotal", false},
                   {"FactScale", true},       {"OtherSourceType", false}, {"FilterType", false}};
  for (const Case& c : aggregate) EXPECT_EQ(editor.ShowProperty(c.name), c.shown) << c.name;
  ASSERT_TRUE(editor.SelectFieldNode(editor.Fields().FindByName("WAITER", true)));
  Tvq7OlapCubeField* waiter = editor.Inspected();
  ASSERT_NE(waiter, nullptr);
  Case dimension[] = {{"CalculationType", false}, {"DimTotal", true},     {"FactScale", false},
                      {"FilterType", false},      {"FltMinValue", false}, {"Axis", true}};
  for (const Case& c : dimension) EXPECT_EQ(editor.ShowProperty(c.name), c.shown) << c.name;
  // Filter rows follow the column's subtype; bounds only with a filter on.
  Tvq7OlapCubeField* summa = editor.Fields().FindByName("SUMMA", true);
  ASSERT_TRUE(editor.SelectFieldNode(summa));
  ASSERT_EQ(editor.Inspected(), summa);
  Case money[] = {{"FilterType", true},  {"FltMinMoney", false}, {"FltMinQuantity", false}, {"FltValueList", false},
                  {"NoMappings", false}, {"FactScale", true},    {"DimTotal", false}};
  for (const Case& c : money) EXPECT_EQ(editor.ShowProperty(c.name), c.shown) << c.name;
  summa->FFilterType = ffmFilter;
  EXPECT_TRUE(editor.ShowProperty("FltMinMoney"));
  EXPECT_TRUE(editor.ShowProperty("FltMaxMoney"));
  EXPECT_FALSE(editor.ShowProperty("FltMinRate"));
  summa->FFilterType = ffmNone;
  // A button dropped on another takes its index; on its own bar it goes last.
  Tvq7OlapCubeField* restaurant = editor.Fields().FindByName("RESTAURANT", true);
  editor.Drop(waiter, daVertDim, restaurant);
  EXPECT_EQ(Names(editor.Zone(daVertDim)), (std::vector<std::string>{"Waiter", "Restaurant"}));
  editor.Drop(waiter, daVertDim, nullptr);
  EXPECT_EQ(Names(editor.Zone(daVertDim)), (std::vector<std::string>{"Restaurant", "Waiter"}));
  EXPECT_FALSE(editor.CanDrop(waiter, daVertDim, waiter));
  // Each variant of a date column is a field of its own.
  ASSERT_TRUE(editor.SelectFieldNode(editor.Fields().FindByName("QNT", true)));
  TMDNode* date = Row(s, "SALEDATE");
  ASSERT_NE(date, nullptr);
  for (tdDimModifier wanted : {dm_q_split, dm_none}) {
    TMDNode* variant = nullptr;
    for (int i = 0; i < date->Count(); ++i)
      if (static_cast<TFieldRec*>(date->Child(i)->Data)->DimModifier == wanted) variant = date->Child(i);
    ASSERT_NE(variant, nullptr);
    s.ToggleDetail(variant);
    EXPECT_EQ(variant->StateIndex, msDetailChecked);
    EXPECT_EQ(editor.Inspected()->FDimModifier, wanted);
    EXPECT_EQ(editor.Inspected()->GetFieldName(), "SALEDATE");
  }
  EXPECT_EQ(date->StateIndex, msGroupChecked);
}

TEST_F(CubeEditorsDemo, StructureFilesKeepTheFieldsOfTheirRootTable) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube + 1);
  const std::string file = temp_.File("ranking.cub");
  {
    TCubeFieldsEditor editor(cube, context_.Dialogs);
    editor.FillStructure();
    editor.SaveTo(file);
  }
  ASSERT_TRUE(std::filesystem::file_size(file) > 0);
  Tvq7OlapCube* days = Cube(kDemoFirstCube + 2);
  TCubeFieldsEditor editor(days, context_.Dialogs);
  editor.FillStructure();
  EXPECT_EQ(editor.Fields().GetCount(), 6);
  editor.LoadFrom(file);
  EXPECT_EQ(editor.Fields().GetCount(), 4);
  EXPECT_EQ(days->GetFields()->GetCount(), 4) << "the cube takes the loaded fields at once";
  EXPECT_EQ(Names(editor.Zone(daVertDim)), (std::vector<std::string>{"Restaurant", "Waiter"}));

  Tvq7OlapCube loose(0);
  TCubeFieldsEditor other(&loose, context_.Dialogs);
  try {
    other.LoadFrom(file);
    ADD_FAILURE() << "a file of another root table";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The cube can not been loaded since unsuitable parent table.");
  }
  EXPECT_EQ(loose.GetFields()->GetCount(), 0);
}

TEST_F(CubeEditorsDemo, ExtendedModeListsExtendedFields) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  TCubeFieldsEditor editor(cube, context_.Dialogs);
  editor.FillStructure();
  TvqMasterDetail& s = editor.Struct();
  s.SelectMaster(editor.RootNode());
  EXPECT_EQ(s.SelectedMaster()->Text, "Sales");
  editor.SetSystemNames(true);
  EXPECT_EQ(editor.RootNode()->Text, "Sales (Sales)");
  editor.SetSystemNames(false);
  ASSERT_NE(Row(s, "QNT"), nullptr);
  // An extended field of the scheme hides QNT in the standard mode only.
  auto* extended = ObjectAs<TRefExtendedFields>(CollectionByRefNo(kRefExtendedFieldsRefNo));
  if (extended == nullptr) GTEST_SKIP() << "no extended fields collection in the demo";
  auto* ext = static_cast<TRefExtendedField*>(extended->CreateItem(999));
  ext->FScheme = kDemoSalesScheme;
  ext->FFieldName = "QNT";
  extended->MarkLoaded();
  s.RefreshDetails();
  EXPECT_EQ(Row(s, "QNT"), nullptr);
  editor.SetStandardMode(false);
  EXPECT_NE(Row(s, "QNT"), nullptr);
  editor.SetStandardMode(true);
  EXPECT_EQ(Row(s, "QNT"), nullptr);
  extended->DeleteAndFree(ext);
}

// The configuration window: schemes at the top with their cubes below, the
// server's reports, and the moves the tree allows.
TEST_F(CubeEditorsDemo, TheConfigurationWindowShowsTheSalesSchemeWithItsCubes) {
  TRefEditFormClass cls = FindCubesFormClass("TfmCubes");
  ASSERT_NE(cls, nullptr);
  std::unique_ptr<TfmCubes> window(dynamic_cast<TfmCubes*>(cls->Create(ProgramDialogs())));
  ASSERT_NE(window, nullptr);
  window->AfterConstruction();
  window->FormShow();
  EXPECT_EQ(window->Caption(), "OLAP Reports Configuration");
  EXPECT_FALSE(window->NoReports()) << "the demo keeps its sales reports";
  TvqClassTree* tree = window->Tree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->TopNodes().size(), 2u) << "no root node: the schemes (sales, receipts) are the top";
  TvqClassTree::TNode* sales = tree->TopNodes()[1].get();  // by name, after "Receipts"
  ASSERT_NE(sales->Item, nullptr);
  EXPECT_EQ(sales->Item->GetName(), "Sales");
  // The cubes are nodes under their scheme; chosen from, the window lists them instead.
  tree->Expand(sales);
  EXPECT_EQ(sales->Children.size(), 3u);
  {
    TfmRefEditView view(*window);
    view.resize(900, 480);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(uitest::SaveScreenshot(view, "cubes_form"));
  }
  {
    std::unique_ptr<TfmCubes> chooser(dynamic_cast<TfmCubes*>(cls->Create(ProgramDialogs())));
    chooser->SetModalSelect(kRefEditModeChoose, Tvq7OlapCube::StaticClass());
    chooser->AfterConstruction();
    chooser->FormShow();
    ASSERT_NE(chooser->Tree(), nullptr);
    EXPECT_EQ(chooser->Tree()->Rule().TreeDepth, 2);
    ASSERT_EQ(chooser->Tree()->TopNodes().size(), 2u);
    TvqClassTree::TNode* scheme = chooser->Tree()->TopNodes()[0].get();
    chooser->Tree()->Expand(scheme);
    EXPECT_TRUE(scheme->Children.empty());
  }

  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  Tvq7OlapCubeScheme* scheme = editorScheme(cube);
  ASSERT_NE(scheme, nullptr);
  Tvq7OlapCubeScheme sql(kSQLCubeSchemeIdent), other(5);
  Tvq7OlapReport report(7);
  struct Case {
    TReferentItem* item;
    TReferentItem* from;
    int flag;
    TReferentItem* to;
    bool allowed;
  } cases[] = {
      {cube, scheme, 0, scheme, true},    {cube, scheme, 0, &sql, true},  {cube, scheme, 0, &other, false},
      {cube, scheme, 0, Cube(2), false},  {&report, cube, 1, cube, true}, {&report, cube, 0, cube, false},
      {&report, cube, 1, Cube(2), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window->Policies().Make->AllowMoveItem(c.item, c.from, c.flag, c.to), c.allowed)
        << c.item->ClassName() << " " << c.flag << " " << (c.to ? c.to->GetIdent() : -1);
  bool enabled = true;
  EXPECT_TRUE(window->Policies().View->GetCutState(1, {scheme, cube}, enabled));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(window->Policies().View->GetCutState(1, {scheme}, enabled)) << "schemes as the base decides";
  enabled = true;
  EXPECT_TRUE(window->Policies().View->GetCopyState(2, {&report}, enabled));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(window->Policies().View->GetCopyState(1, {scheme}, enabled));

  // The Reports tab only under cubes of report or reference data.
  TReferentCollection* reports = GetCollectionByRefNo(kOlapReportsRefNo, true, true);
  TvqTab reportsTab;
  reportsTab.Collection = reports;
  const TOlapCubePurpose saved = cube->FCubePurpose;
  for (auto [purpose, applies] : {std::pair{caReportData, true}, std::pair{caCashReportData, false},
                                  std::pair{caCellarbyData, false}, std::pair{caReferencesData, true}}) {
    cube->FCubePurpose = purpose;
    // Other tabs and items keep the base's answer; a refused report tab is refused here.
    if (!applies) {
      EXPECT_FALSE(window->Policies().Tabs->TabAppliesToItem(reportsTab, cube)) << int(purpose);
    }
  }
  cube->FCubePurpose = saved;

  std::vector<TClass> classes{Tvq7OlapCube::StaticClass()};
  window->Policies().Inspect->FillClassesList(classes);
  EXPECT_NE(std::find(classes.begin(), classes.end(), Tvq7OlapCubeField::StaticClass()), classes.end());
  EXPECT_NE(std::find(classes.begin(), classes.end(), Tvq7OLAPCubeStatus::StaticClass()), classes.end());
}

// A cube made in the editor keeps the structure its fields give where the
// fields editor saves them, so a report over it has those dimensions and
// facts, each reading its column of the cube's view.
TEST_F(CubeEditorsDemo, ACubeMadeInTheEditorKeepsTheStructureOfItsFieldsForItsReports) {
  RegisterCubeFieldEditors();
  TReferentCollection* cubes = GetCollectionByRefNo(kOlapCubesRefNo, true, true);
  auto* cube = PostNewItem<Tvq7OlapCube>(cubes, [](Tvq7OlapCube* c) {
    c->SetName(dynstr040("Dishes by waiter"));
    c->SetScheme(TLinkToOlapCubeScheme(kDemoSalesScheme));
  });
  ASSERT_TRUE(cube->GetBlobString("struct").empty());
  // The user ticks a dish, a waiter and the sums in the fields editor and confirms.
  context_.Dialogs.OnModal(&ShowCubeFields, [](Tvq7OlapCube* c, TUserDialogs& dialogs) {
    TCubeFieldsEditor editor(c, dialogs);
    editor.FillStructure();
    TvqMasterDetail& s = editor.Struct();
    s.SelectMaster(editor.RootNode());
    for (const char* name : {"DISH", "WAITER", "SUMMA"}) {
      TMDNode* row = Row(s, name);
      if (row == nullptr) return false;
      s.ToggleDetail(row);
    }
    if (!editor.CloseQuery(true)) return false;
    editor.Accept();
    return true;
  });
  const TPropInfo* prop = cube->ClassType()->FindProperty("Fields");
  std::unique_ptr<TvqPropertyEditor> row(GetPropertyEditorClass(prop, cube)->Create(nullptr, 1, nullptr));
  row->SetPropEntry(0, cube, prop);
  // The window opens through the row's dialogs, as its inspector hands them.
  row->SetDialogs(context_.Dialogs);
  EditAndPost(cube, [&] { row->Edit(false); });
  ASSERT_EQ(cube->GetFields()->GetCount(), 3) << ::testing::PrintToString(context_.Dialogs.MessageTexts());

  InitCubeEngineBinding();
  InstallCubeEngine();
  ScopeExit unload([] {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  });
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report.SetCube(cube);
  tdCubeStruct& structure = *report.GetCubeStruct();
  std::vector<std::string> dims, facts;
  for (int i = 0; i < structure.Dims()->Count(); ++i) {
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Field(i));
    dims.push_back(dim->FFieldName + ":" + dim->FSrcName + ":" + std::to_string(int(dim->FFieldType)));
  }
  for (int i = 0; i < structure.Facts()->Count(); ++i)
    facts.push_back(structure.Facts()->Field(i)->FFieldName + ":" + structure.Facts()->Field(i)->FSrcName);
  EXPECT_EQ(dims, (std::vector<std::string>{"DISH:DISH:" + std::to_string(int(oftString)),
                                            "WAITER:WAITER:" + std::to_string(int(oftString))}));
  EXPECT_EQ(facts, (std::vector<std::string>{"SUMMA:SUMMA"}));
}

// A cube made under the memory-fed scheme starts with the fact "Quantity".
TEST_F(CubeEditorsDemo, ANewCubeUnderScheme17CountsQuantity) {
  Tvq7OlapCube cube(77);
  StartReferencesCube(&cube);
  EXPECT_EQ(cube.FCubePurpose, caReferencesData);
  ASSERT_EQ(cube.GetFields()->GetCount(), 1);
  Tvq7OlapCubeField* quantity = cube.GetFields()->ItemAt(0);
  EXPECT_EQ(quantity->FAxis, daFact);
  EXPECT_EQ(quantity->GetUserName(), "Quantity");
  EXPECT_EQ(quantity->GetSysFieldName().Value(), "QUANTITY");
  EXPECT_EQ(quantity->FCalculationType, fcmDefValued);
  EXPECT_EQ(quantity->FDefValue, 1);
}

// The query editor adds the fields the server names after the user agrees
// (a dictionary reference of the definitions kept), and stores the query
// only for cubes of the SQL scheme: here the refusal is shown and the window
// stays open.
TEST_F(CubeEditorsDemo, YesAddsTheQueryFieldsBeforeTheQueryIsStored) {
  struct TServer final : ICubeSQLServer {
    std::string GeneratedQuery(int32_t) override { return "SELECT 1"; }
    std::string AddedFields(int32_t, const std::string&) override {
      return std::string(1, char(6)) + "AVGCHECK," + std::string(1, char(1)) + "HALL";
    }
  } server;
  Tvq7OlapCube* cube = Cube(kDemoFirstCube + 2);
  TSQLScriptModel query(cube, true, server, ProgramDialogs());
  query.Text = "SELECT AVGCHECK, HALL FROM V /* DEFINE:\r\nHALL=Halls:Name;\r\n*/";
  context_.Dialogs.AnswerYesNo(true);
  EXPECT_FALSE(query.CloseQuery(true));
  ASSERT_FALSE(context_.Dialogs.MessageTexts().empty());
  EXPECT_EQ(context_.Dialogs.MessageTexts().back().rfind("Can not save SQL Query for cube", 0), 0u)
      << context_.Dialogs.MessageTexts().back();
  Tvq7OlapCubeField* average = cube->GetFields()->FindByName("AVGCHECK", false);
  Tvq7OlapCubeField* hall = cube->GetFields()->FindByName("HALL", false);
  ASSERT_TRUE(average && hall);
  EXPECT_EQ(average->FAxis, daFact);
  EXPECT_EQ(average->FCalculationType, fcmExtSource);
  EXPECT_EQ(average->FOtherSourceType, "ftFloat");
  EXPECT_EQ(hall->FAxis, daOutDim);
  EXPECT_EQ(hall->FDimDictionary, "Halls");
  EXPECT_EQ(hall->FDimDictField, "Name");
}

// Shows a modal window, saves its picture as it opens and closes it.
template <class F>
bool ShootModal(const std::string& name, F show) {
  bool shot = false;
  QTimer::singleShot(0, [&] {
    if (QWidget* window = QApplication::activeModalWidget()) {
      shot = uitest::SaveScreenshot(*window, name);
      window->close();
    }
  });
  show();
  return shot;
}

// The structure's components show by their state image whether the cube
// holds fields of them; the user does not toggle that image.
TEST_F(CubeEditorsDemo, TheStructureShowsWhichComponentsHoldTheCubesFields) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  ASSERT_NE(cube, nullptr);
  Qt::CheckState root = Qt::PartiallyChecked;
  bool toggled = true;
  QTimer::singleShot(0, [&] {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) return;
    auto* masters = window->findChild<QTreeWidget*>("tvMaster");
    if (masters != nullptr && masters->topLevelItemCount() > 0) {
      QTreeWidgetItem* item = masters->topLevelItem(0);
      root = item->checkState(0);
      toggled = item->flags().testFlag(Qt::ItemIsUserCheckable);
    }
    window->close();
  });
  EXPECT_FALSE(ShowCubeFields(cube, context_.Dialogs));
  EXPECT_EQ(root, Qt::Checked) << "the sales table holds the cube's fields";
  EXPECT_FALSE(toggled);
}

// The detail tree takes the control's clicks, not a check box's: a click on
// the check mark of a detail that is not selected only selects it, the next
// one ticks it; a double click on a detail's name ticks it; Space toggles the
// selected detail.
TEST_F(CubeEditorsDemo, TheDetailTreeTicksOnTheControlsClicks) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  ASSERT_NE(cube, nullptr);
  context_.Dialogs.AnswerYesNo(true);
  // Queued, not timed: the window's own timers run while this waits.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QWidget* window = QApplication::activeModalWidget();
        ScopeExit closed([window] {
          if (window) window->close();
        });
        ASSERT_NE(window, nullptr);
        auto* masters = window->findChild<QTreeWidget*>("tvMaster");
        auto* details = window->findChild<QTreeWidget*>("tvDetail");
        QListWidget* vertical = nullptr;
        for (QListWidget* zone : window->findChildren<QListWidget*>())
          if (zone->toolTip() == "Vertical dimension fields") vertical = zone;
        ASSERT_TRUE(masters && details && vertical);
        // The sales table's fields (the first root holds the calculated facts).
        const QList<QTreeWidgetItem*> sales = masters->findItems("Sales", Qt::MatchExactly);
        ASSERT_EQ(sales.size(), 1);
        masters->setCurrentItem(sales.front());
        QCoreApplication::processEvents();
        // The tree is shown anew after each change: rows are found by their text.
        const auto row = [&](const QString& text, int child = -1) -> QTreeWidgetItem* {
          for (QTreeWidgetItemIterator it(details); *it; ++it)
            if ((*it)->text(0) == text) {
              QTreeWidgetItem* found = child < 0 ? *it : (*it)->child(child);
              if (found) details->scrollToItem(found);
              return found;
            }
          return nullptr;
        };
        const auto at = [&](QTreeWidgetItem* item, QStyle::SubElement part) {
          QStyleOptionViewItem option;
          option.initFrom(details);
          option.rect = details->visualItemRect(item);
          option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
          option.text = item->text(0);
          const QRect r = details->style()->subElementRect(part, &option, details);
          return part == QStyle::SE_ItemViewItemText ? QPoint(r.left() + 3, r.center().y()) : r.center();
        };
        const auto zone = [&] {
          QStringList names;
          for (int i = 0; i < vertical->count(); ++i) names << vertical->item(i)->text();
          return names;
        };
        const auto settle = [] {
          for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
          }
        };

        settle();
        QTreeWidgetItem* waiter = row("WAITER");
        ASSERT_NE(waiter, nullptr);
        ASSERT_EQ(waiter->checkState(0), Qt::Unchecked);
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, at(waiter, QStyle::SE_ItemViewItemCheckIndicator));
        settle();
        EXPECT_EQ(row("WAITER")->checkState(0), Qt::Unchecked) << "the first click only selects";
        EXPECT_EQ(details->currentItem(), row("WAITER"));
        EXPECT_FALSE(zone().contains("Sales-WAITER"));
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          at(row("WAITER"), QStyle::SE_ItemViewItemCheckIndicator));
        settle();
        EXPECT_EQ(row("WAITER")->checkState(0), Qt::Checked);
        EXPECT_TRUE(zone().contains("Sales-WAITER")) << zone().join("|").toStdString();
        // A click on the selected detail's name toggles nothing.
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, at(row("WAITER"), QStyle::SE_ItemViewItemText));
        settle();
        EXPECT_EQ(row("WAITER")->checkState(0), Qt::Checked);

        // A variant of the sale date that the cube has not: a double click on its
        // name (press, release, press, double click, release) ticks it.
        QTreeWidgetItem* date = row("SALEDATE");
        ASSERT_NE(date, nullptr);
        int variant = -1;
        for (int i = 0; i < date->childCount() && variant < 0; ++i)
          if (date->child(i)->checkState(0) == Qt::Unchecked) variant = i;
        ASSERT_GE(variant, 0);
        const int before = vertical->count();
        QTest::mouseClick(details->viewport(), Qt::LeftButton, {},
                          at(row("SALEDATE", variant), QStyle::SE_ItemViewItemText));
        settle();
        EXPECT_EQ(row("SALEDATE", variant)->checkState(0), Qt::Unchecked);
        const QPoint name = at(row("SALEDATE", variant), QStyle::SE_ItemViewItemText);
        QTest::mousePress(details->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(details->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseRelease(details->viewport(), Qt::LeftButton, {}, name);
        settle();
        EXPECT_EQ(row("SALEDATE", variant)->checkState(0), Qt::Checked);
        EXPECT_EQ(vertical->count(), before + 1);

        // Space unticks the selected variant (after Yes to the question).
        details->setFocus();
        QTest::keyClick(details, Qt::Key_Space);
        settle();
        EXPECT_EQ(row("SALEDATE", variant)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(vertical->count(), before);
        EXPECT_TRUE(zone().contains("Sales-WAITER"));
      },
      Qt::QueuedConnection);
  EXPECT_FALSE(ShowCubeFields(cube, context_.Dialogs));
  EXPECT_EQ(cube->GetFields()->GetCount(), 11) << "closed without OK";
}

// The window's splitters keep every part above its least size, and where
// the user left them (and the inspector's caption column) is kept in
// "user.ini" for the next window.
TEST_F(CubeEditorsDemo, TheFieldsWindowsSplittersKeepTheirPlaces) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  ASSERT_NE(cube, nullptr);
  const std::string base = StoreBaseFolder();
  SetStoreBaseFolder(temp_.Path());
  ScopeExit restoreBase([&base] {
    FlushSharedIniImage();
    SetStoreBaseFolder(base);
  });
  struct Parts {
    QList<int> top, lower, right;
    double ratio = 0;
    int header = 0;
  };
  const auto run = [&](const std::function<void(QWidget*, Parts&)>& act) {
    Parts parts;
    QTimer::singleShot(0, [&] {
      QWidget* window = QApplication::activeModalWidget();
      if (window == nullptr) return;
      act(window, parts);
      window->close();
    });
    EXPECT_FALSE(ShowCubeFields(cube, context_.Dialogs));
    return parts;
  };
  const auto read = [](QWidget* window, Parts& parts) {
    auto* top = window->findChild<QSplitter*>("splTop");
    auto* lower = window->findChild<QSplitter*>("splMain");
    auto* right = window->findChild<QSplitter*>("pnlRight");
    auto* structure = window->findChild<QSplitter*>("Struct");
    auto* props = window->findChild<QTreeView*>("Props");
    ASSERT_TRUE(top && lower && right && structure && props);
    parts.top = top->sizes();
    parts.lower = lower->sizes();
    parts.right = right->sizes();
    const QList<int> s = structure->sizes();
    parts.ratio = double(s[0]) / (s[0] + s[1]);
    parts.header = props->header()->sectionSize(0);
  };

  const Parts first = run([&](QWidget* window, Parts& parts) {
    read(window, parts);
    auto* top = window->findChild<QSplitter*>("splTop");
    auto* lower = window->findChild<QSplitter*>("splMain");
    auto* right = window->findChild<QSplitter*>("pnlRight");
    // Squeezed parts stop at their least size.
    const int width = lower->sizes()[0] + lower->sizes()[1] + lower->sizes()[2];
    lower->setSizes({1, 1, width});
    EXPECT_GE(lower->sizes()[0], 70);
    EXPECT_GE(lower->sizes()[1], 210);
    const int height = right->sizes()[0] + right->sizes()[1];
    right->setSizes({1, height});
    EXPECT_GE(right->sizes()[0], 160);
    right->setSizes({height, 1});
    EXPECT_GE(right->sizes()[1], 100);
    // Where the user leaves them.
    top->setSizes({150, top->sizes()[0] + top->sizes()[1] - 150});
    lower->setSizes({130, width - 130 - 300, 300});
    right->setSizes({height - 180, 180});
    window->findChild<QSplitter*>("Struct")->setSizes({100, 300});
    window->findChild<QTreeView*>("Props")->header()->resizeSection(0, 120);
  });
  EXPECT_EQ(first.header, 99);
  EXPECT_NEAR(first.ratio, 0.509, 0.01);

  const Parts second = run(read);
  ASSERT_EQ(second.top.size(), 2);
  ASSERT_EQ(second.lower.size(), 3);
  ASSERT_EQ(second.right.size(), 2);
  EXPECT_EQ(second.top[0], 150);
  EXPECT_EQ(second.lower[0], 130);
  EXPECT_EQ(second.lower[2], 300);
  EXPECT_EQ(second.right[1], 180);
  EXPECT_NEAR(second.ratio, 0.25, 0.01);
  EXPECT_EQ(second.header, 120);
}

TEST_F(CubeEditorsDemo, TheEditorsWindowsOpenOnTheDemoCube) {
  Tvq7OlapCube* cube = Cube(kDemoFirstCube);
  ASSERT_NE(cube, nullptr);
  EXPECT_TRUE(ShootModal("cube_fields", [&] { EXPECT_FALSE(ShowCubeFields(cube, context_.Dialogs)); }));
  EXPECT_EQ(cube->GetFields()->GetCount(), 11) << "closed without OK";

  Tvq7OlapCubeField* price = cube->GetFields()->FindByName("PRICE", true);
  ASSERT_NE(price, nullptr);
  TFactFormulaModel formula;
  for (int32_t i = 0; i < cube->GetFields()->GetCount(); ++i)
    if (IsFormulaOperand(price, cube->GetFields()->ItemAt(i))) formula.AddFact(cube->GetFields()->ItemAt(i));
  formula.SetFormula("SUMMA/QNT");
  EXPECT_TRUE(ShootModal("fact_formula", [&] { EXPECT_FALSE(ShowFactFormula(formula, context_.Dialogs)); }));
  TSelFactModel facts;
  for (int32_t i = 0; i < cube->GetFields()->GetCount(); ++i)
    if (IsFactLinkCandidate(price, cube->GetFields()->ItemAt(i))) facts.AddFact(cube->GetFields()->ItemAt(i));
  EXPECT_TRUE(ShootModal("select_fact", [&] { EXPECT_FALSE(ShowSelFact(facts)); }));

  struct TServer final : ICubeSQLServer {
    std::string GeneratedQuery(int32_t) override { return "SELECT DISH, SUM(SUMMA) FROM SALES GROUP BY DISH"; }
    std::string AddedFields(int32_t, const std::string&) override { return {}; }
  } server;
  TSQLScriptModel query(cube, true, server, ProgramDialogs());
  EXPECT_TRUE(ShootModal("sql_script", [&] { EXPECT_FALSE(ShowSQLScript(query)); }));
  TSQLScriptModel script(cube, false, server, ProgramDialogs());
  EXPECT_EQ(script.Text.rfind("CREATE INDEX", 0), 0u) << "the demo cube's script: " << script.Text;
}

}  // namespace
}  // namespace vq::test

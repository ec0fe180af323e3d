// The object grid over small sample objects: columns, bands and states,
// cell values and their cache, sorting by native values, editing through the
// editors, the update cycle and the per-class layout, the fragment filter,
// the export and the grouping of rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "inspector/grid/filterlike.h"
#include "inspector/grid/gridexport.h"
#include "inspector/grid/objgrid.h"
#include "inspector/grid/objgridview_p.h"
#include "objgrid_fixture.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/fakeinspectordata.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"
namespace vq::test {
namespace {

// A note whose editor applies every typed change at once.
class TAutoNote : public TPersistent {
  VQ_OBJECT(TAutoNote, TPersistent)
 public:
  std::string FNote;
};

}  // namespace
}  // namespace vq::test

using vq::test::TAutoNote;
VQ_BEGIN_CLASS(TAutoNote)
VQ_PROP(Note, &TAutoNote::FNote, &TAutoNote::FNote);
VQ_END_CLASS

namespace vq::test {
namespace {

// Moments of the three date kinds beside a plain number.
class TDated : public TPersistent {
  VQ_OBJECT(TDated, TPersistent)
 public:
  double FAt = 0, FDay = 0, FTime = 0, FPlain = 0;
};

}  // namespace
}  // namespace vq::test

using vq::test::TDated;
VQ_BEGIN_CLASS(TDated)
VQ_PROP_T(At, vq::TypeInfo_TDateTime(), &TDated::FAt, &TDated::FAt);
VQ_PROP_T(Day, vq::TypeInfo_TDate(), &TDated::FDay, &TDated::FDay);
VQ_PROP_T(Time, vq::TypeInfo_TTime(), &TDated::FTime, &TDated::FTime);
VQ_PROP(Plain, &TDated::FPlain, &TDated::FPlain);
VQ_END_CLASS

namespace vq::test {
namespace {

class ObjectGrid : public ObjectGridSamples {};

TEST_F(ObjectGrid, ColumnsBandsCaptionsAndValueTypes) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.Aliases().SetAsText("[Main=Main data]\nName=Title\nCount\n");
  grid.Aliases().SetOtherCategoryName("Rest");
  // User properties follow the published ones, bound to the first object.
  std::vector<TObject*> userBound;
  grid.OnUserProperties = [&](const TvqComponentList& objects, const TvqGetPropEditProc& proc) {
    userBound = objects.Items();
    proc(Bind<TvqIntegerProperty>(objects.Items(), "Count").release());
  };
  EXPECT_TRUE(grid.SetObjects(objects_));
  EXPECT_EQ(userBound, std::vector<TObject*>{objects_[0]});
  EXPECT_EQ(grid.Columns().back()->PropertyName, "Count");
  EXPECT_NE(grid.Columns().back(), grid.FindPropertyColumn("Count"));
  EXPECT_EQ(grid.CurrentClass(), TSample::StaticClass());
  EXPECT_EQ(grid.RowCount(), 4);

  TvqPropertyColumn* name = grid.FindPropertyColumn("name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Caption, "Title");
  EXPECT_EQ(name->HomeBand->Name, "Main");
  EXPECT_EQ(name->HomeBand->Caption, "Main data");
  TvqPropertyColumn* ratio = grid.FindPropertyColumn("Ratio");
  ASSERT_NE(ratio, nullptr);
  EXPECT_EQ(ratio->HomeBand->Name, "OtherCatName");
  EXPECT_EQ(ratio->HomeBand->Caption, "Rest");
  EXPECT_EQ(grid.CellText(0, name), "pear");

  struct Case {
    const char* prop;
    TvqGridValueType type;
  } cases[] = {{"Count", TvqGridValueType::Integer}, {"Ratio", TvqGridValueType::Float},
               {"Name", TvqGridValueType::Text},     {"Kind", TvqGridValueType::Text},
               {"Big", TvqGridValueType::LargeInt},  {"Kinds", TvqGridValueType::Text}};
  for (const Case& c : cases) {
    TvqPropertyColumn* column = grid.FindPropertyColumn(c.prop);
    ASSERT_NE(column, nullptr) << c.prop;
    EXPECT_EQ(column->ValueType, c.type) << c.prop;
  }

  // A set's elements are sub-property columns: captioned "Parent.Child",
  // stored under the parent path and name without separator.
  TvqPropertyColumn* element = nullptr;
  for (TvqPropertyColumn* c : grid.Columns())
    if (c->ParentColumn && c->ParentColumn->PropertyName == "Kinds") element = c;
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->Caption.rfind("Kinds.", 0), 0u) << element->Caption;
  EXPECT_EQ(element->StoredName(), "Kinds" + element->PropertyName);
  EXPECT_EQ(element->HomeBand, grid.FindPropertyColumn("Kinds")->HomeBand);
  // Each row's cell comes from that row's object.
  TvqPropertyColumn* small = nullptr;
  for (TvqPropertyColumn* c : grid.Columns())
    if (c->ParentColumn && c->ParentColumn->PropertyName == "Kinds" && c->PropertyName == "skSmall") small = c;
  ASSERT_NE(small, nullptr);
  samples_[1]->FKinds = TSampleKinds{skSmall};
  grid.RefreshRows();
  EXPECT_EQ(grid.CellText(0, small), "False");
  EXPECT_EQ(grid.CellText(1, small), "True");
}

TEST_F(ObjectGrid, DateColumnsHoldTextAndSortByTheirMoments) {
  // 2024-03-05 10:00, 2023-12-31 23:30, 2024-03-05 09:15: as text the second
  // would sort first by day only by luck; the native moments decide.
  const double moments[] = {45356 + 10.0 / 24, 45291 + 23.5 / 24, 45356 + 9.25 / 24};
  std::vector<std::unique_ptr<TDated>> items;
  std::vector<TObject*> objects;
  for (double m : moments) {
    items.push_back(std::make_unique<TDated>());
    items.back()->FAt = items.back()->FDay = items.back()->FTime = m;
    items.back()->FPlain = m;
    objects.push_back(items.back().get());
  }
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects);
  const struct {
    const char* prop;
    TvqGridValueType type;
    std::vector<int> ascending;  // the objects in order
  } cases[] = {{"At", TvqGridValueType::Text, {1, 2, 0}},
               {"Day", TvqGridValueType::Text, {1, 0, 2}},  // equal days keep their order
               {"Time", TvqGridValueType::Text, {2, 0, 1}},
               {"Plain", TvqGridValueType::Float, {1, 2, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prop);
    TvqPropertyColumn* column = grid.FindPropertyColumn(c.prop);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->ValueType, c.type);
    EXPECT_FALSE(grid.CellText(0, column).empty());
    grid.SortBy(column, soAscending);
    std::vector<int> order;
    for (int r = 0; r < grid.RowCount(); ++r)
      order.push_back(int(std::find(objects.begin(), objects.end(), grid.RowObject(r)) - objects.begin()));
    EXPECT_EQ(order, c.ascending);
    // A date kind's converter makes a moment of the text: sorting compares moments.
    if (c.type == TvqGridValueType::Text) {
      EXPECT_EQ(grid.NativeValue(0, column).VarType(), varDate);
    }
  }
}

TEST_F(ObjectGrid, PerObjectEditSettingsAreMadeOnFirstUse) {
  samples_[1]->FKind = skLarge;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* kind = grid.FindPropertyColumn("Kind");
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  ASSERT_TRUE(kind->PerRowProperties);
  EXPECT_FALSE(name->PerRowProperties);
  for (int record = 0; record < 4; ++record) EXPECT_EQ(kind->FindRowProperties(record), nullptr);
  // Sorted so that shown row 0 is object 1 (Apple): its settings go to object 1.
  grid.SortBy(name, soAscending);
  ASSERT_EQ(grid.RowObject(0), objects_[1]);
  const std::vector<std::string> values = grid.CellValues(0, kind);
  EXPECT_EQ(values, (std::vector<std::string>{"None", "Small", "Large"}));
  EXPECT_EQ(kind->FindRowProperties(0), nullptr);
  const TvqRowEditProperties* made = kind->FindRowProperties(1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Values, values);
  EXPECT_FALSE(made->ReadOnly);
  // Read-only for the grid: the next use records it.
  grid.SetReadOnly(true);
  grid.CellValues(grid.RowOfObject(objects_[1]), grid.FindPropertyColumn("Kind"));
  ASSERT_NE(grid.FindPropertyColumn("Kind")->FindRowProperties(1), nullptr);
  EXPECT_TRUE(grid.FindPropertyColumn("Kind")->FindRowProperties(1)->ReadOnly);
  // A column without a value list makes none.
  EXPECT_TRUE(grid.CellValues(0, grid.FindPropertyColumn("Name")).empty());
  EXPECT_EQ(grid.FindPropertyColumn("Name")->FindRowProperties(1), nullptr);
}

TEST_F(ObjectGrid, APrefixedLayoutAndTheImagesStayOutOfTheStore) {
  TTempFolder temp("vqgridprefix");
  TvqPropertiesStore store;
  store.SetStorageName(temp.File("layout.ini"));
  store.NamePrefix = "Tax";
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.Storage = &store;
  grid.SetImageSize(16, 16);
  grid.SetObjects(objects_);
  ASSERT_NE(grid.ImagesColumn(), nullptr);
  grid.FindPropertyColumn("Name")->Width = 222;
  grid.ImagesColumn()->Width = 77;
  grid.SaveLayout(true);
  std::ifstream in(temp.File("layout.ini"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string stored = text.str();
  EXPECT_EQ(grid.LayoutName(true), "TaxTSample");
  EXPECT_EQ(grid.LayoutName(false), "TSample");
  EXPECT_NE(stored.find("[TaxTSample: TvqGridBandedTableView]"), std::string::npos);
  EXPECT_NE(stored.find("[TaxTSample/Name: TvqPropertyColumn]"), std::string::npos);
  // The layout cycle keeps its own copy under the class name alone (width 100 then).
  EXPECT_NE(stored.find("[TSample: TvqGridBandedTableView]"), std::string::npos);
  EXPECT_EQ(stored.find("vq_Grid_Images_Column"), std::string::npos);
  EXPECT_EQ(stored.find("[vqImages_Band]"), std::string::npos);
  // The prefixed layout reads back under its own name only.
  grid.RestoreLayout(false);
  EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 100);
  grid.RestoreLayout(true);
  EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 222);
  EXPECT_EQ(grid.ImagesColumn()->Width, 77);  // never read from the store either
}

TEST_F(ObjectGrid, CheckBoxColumns) {
  ClearCheckedPropertyRegistry();
  registerCheckedProperty(TSample::StaticClass(), "Count", "Active");
  ScopeExit clear([] { ClearCheckedPropertyRegistry(); });
  samples_[1]->FActive = true;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  int changes = 0;
  grid.OnPropertyChanged = [&](TvqObjectGrid*) { ++changes; };
  grid.SetObjects(objects_);
  TvqPropertyColumn* count = grid.FindPropertyColumn("Count");
  ASSERT_NE(count->CheckProp, nullptr);
  EXPECT_FALSE(grid.CellChecked(0, count));
  EXPECT_TRUE(grid.CellChecked(1, count));
  // An unchecked cell is drawn in italics even where it may be edited.
  EXPECT_TRUE(grid.CellItalic(0, count));
  EXPECT_FALSE(grid.CellItalic(1, count));
  EXPECT_TRUE(grid.SetCellChecked(0, count, true));
  EXPECT_TRUE(samples_[0]->FActive);
  EXPECT_EQ(changes, 1);
  grid.SetReadOnlyProps({"Count"});
  count = grid.FindPropertyColumn("Count");
  EXPECT_FALSE(grid.SetCellChecked(0, count, false));
  EXPECT_TRUE(samples_[0]->FActive);
}

// A check-box column's check follows the value typed into its cell: a
// number checks it unless it is zero, any other text unless it is empty.
TEST_F(ObjectGrid, TheTypedValueDecidesTheCheck) {
  ClearCheckedPropertyRegistry();
  registerCheckedProperty(TSample::StaticClass(), "Name", "Active");
  registerCheckedProperty(TSample::StaticClass(), "Price", "Active");
  ScopeExit clear([] { ClearCheckedPropertyRegistry(); });
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects({objects_[0]});
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  ASSERT_NE(name->CheckProp, nullptr);
  const struct {
    const char* text;
    bool checked;
  } cases[] = {{"abc", true}, {"0", false}, {"0.5", true}, {" 0.00 ", false}, {"x", true}, {"", false}};
  for (const auto& c : cases) {
    samples_[0]->FActive = !c.checked;
    grid.ApplyValue(0, name, c.text);
    EXPECT_EQ(samples_[0]->FActive, c.checked) << '"' << c.text << '"';
  }
  // Without a value the box cannot be switched on.
  EXPECT_FALSE(grid.SetCellChecked(0, name, true));
  EXPECT_FALSE(samples_[0]->FActive);

  // A zero amount in its money form unchecks; a refused value puts the check back.
  TvqPropertyColumn* price = grid.FindPropertyColumn("Price");
  samples_[0]->FActive = true;
  grid.ApplyValue(0, price, "0.00");
  EXPECT_FALSE(samples_[0]->FActive);
  std::string shown;
  EXPECT_THROW(grid.ApplyValue(0, price, "lots", &shown), EConvertError);
  EXPECT_FALSE(samples_[0]->FActive);
  grid.ApplyValue(0, price, "12.50");
  EXPECT_TRUE(samples_[0]->FActive);
  EXPECT_THROW(grid.ApplyValue(0, price, "lots", &shown), EConvertError);
  EXPECT_TRUE(samples_[0]->FActive);
  EXPECT_EQ(shown, "12.50");
}

TEST_F(ObjectGrid, TwoClassesAreRefusedAndAnEmptyListIsAClassChange) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TOther other;
  try {
    grid.SetObjects({objects_[0], &other});
    FAIL() << "no exception";
  } catch (const EvqObjectGridError& e) {
    EXPECT_STREQ(e.what(), "Inspection of different classes simultaneously is imposible.");
  }
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.CurrentClass(), TSample::StaticClass());
  EXPECT_FALSE(grid.SetObjects(objects_));
  EXPECT_TRUE(grid.SetObjects({}));
  EXPECT_EQ(grid.CurrentClass(), nullptr);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_TRUE(grid.Columns().empty());
}

TEST_F(ObjectGrid, AFreedComponentLeavesTheGrid) {
  auto* a = new TComponent;
  auto* b = new TComponent;
  auto* c = new TComponent;
  a->SetName("Alpha");
  b->SetName("Beta");
  c->SetName("Gamma");
  auto grid = std::make_unique<TvqObjectGrid>(test::CurrentProgramDialogs());
  grid->SetObjects({a, b, c});
  grid->SetCurrentObject(b);
  TvqPropertyColumn* name = grid->FindPropertyColumn("Name");
  ASSERT_NE(name, nullptr);
  b->Free();  // the current row goes
  ASSERT_EQ(grid->GetObjects().Items(), (std::vector<TObject*>{a, c}));
  ASSERT_EQ(grid->RowCount(), 2);
  name = grid->FindPropertyColumn("Name");
  EXPECT_EQ(grid->CellText(0, name), "Alpha");
  EXPECT_EQ(grid->CellText(1, name), "Gamma");
  EXPECT_NE(grid->CurrentObject(), b);
  // A component taken off the grid is no longer watched: freeing it later
  // changes nothing, and neither does one freed after the grid.
  grid->SetObjects({c});
  a->Free();
  EXPECT_EQ(grid->GetObjects().Items(), (std::vector<TObject*>{c}));
  c->Free();
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->CurrentClass(), nullptr);
  auto* d = new TComponent;
  grid->SetObjects({d});
  grid.reset();
  d->Free();
}

TEST_F(ObjectGrid, HiddenReadOnlyAndRefusedProperties) {
  struct Case {
    const char* name;
    std::function<void(TvqObjectGrid&)> setup;
    const char* prop;
    bool exists, editable, headerItalic;
  } cases[] = {
      {"hidden list",
       [](TvqObjectGrid& g) {
         g.SetHiddenProps({"Name", "Name"});
       },
       "Name", false, false, false},
      {"read-only list", [](TvqObjectGrid& g) { g.SetReadOnlyProps({"Name"}); }, "Name", true, false, true},
      {"grid read-only", [](TvqObjectGrid& g) { g.SetReadOnly(true); }, "Count", true, false, true},
      {"changing says mmNone",
       [](TvqObjectGrid& g) {
         g.OnPropertyChanging = [](TvqPropertyEditor*, TvqModifiedMode& m, bool) { m = mmNone; };
       },
       "Count", true, false, false},
      {"edit refused for the grid",
       [](TvqObjectGrid& g) {
         g.OnEditProperty = [](const std::string& p, TObject*, bool& allow) { allow = p != "Count"; };
       },
       "Count", true, false, true},
      {"plain", [](TvqObjectGrid&) {}, "Count", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvqObjectGrid grid{test::CurrentProgramDialogs()};
    c.setup(grid);
    grid.SetObjects(objects_);
    TvqPropertyColumn* column = grid.FindPropertyColumn(c.prop);
    ASSERT_EQ(column != nullptr, c.exists);
    if (!column) continue;
    EXPECT_EQ(grid.HeaderItalic(column), c.headerItalic);
    EXPECT_EQ(grid.BeginEdit(1, column), c.editable);
    grid.EndEdit();
  }

  // Hidden by the aliases: no shown column, nothing offered in customisation, band marked hidden.
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.Aliases().SetAsText("[Secret]\nCode\n");
  grid.Aliases().FindBand("Secret")->Options = TvqAliasOptions{aoEnabled};
  grid.SetObjects(objects_);
  TvqPropertyColumn* code = grid.FindPropertyColumn("Code");
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->Hidden);
  EXPECT_TRUE(code->HomeBand->MarkedHidden);
  EXPECT_FALSE(code->HomeBand->Visible);
  grid.SetColumnVisible(code, false);
  EXPECT_TRUE(grid.CustomizationColumns().empty());
}

TEST_F(ObjectGrid, TheItalicFixAddsABlankToItalicCellsOnly) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.UseItalicFontFix = true;
  grid.SetReadOnlyProps({"Name"});
  grid.SetObjects(objects_);
  EXPECT_EQ(grid.DisplayText(0, grid.FindPropertyColumn("Name")), "pear ");
  EXPECT_EQ(grid.DisplayText(0, grid.FindPropertyColumn("Count")), "10");
  // A cell refused for its object shows no value.
  grid.OnShowProperty = [&](const std::string& p, TObject* o, bool& allow) {
    allow = !(p == "Count" && o == objects_[0]);
  };
  grid.RefreshRows();
  EXPECT_EQ(grid.CellText(grid.RowOfObject(objects_[0]), grid.FindPropertyColumn("Count")), "");
  EXPECT_EQ(grid.CellText(grid.RowOfObject(objects_[1]), grid.FindPropertyColumn("Count")), "9");
}

TEST_F(ObjectGrid, SortingUsesNativeValuesAndKeepsCellsUntilAChange) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  struct Case {
    const char* prop;
    TvqGridSortOrder order;
    std::vector<std::string> expected;
  } cases[] = {
      {"Name", soAscending, {"Apple", "banana", "fig", "pear"}},
      {"Name", soDescending, {"pear", "fig", "banana", "Apple"}},
      {"Count", soAscending, {"2", "9", "10", "100"}},  // by number, not "10" < "2"
  };
  for (const Case& c : cases) {
    grid.SortBy(grid.FindPropertyColumn(c.prop), c.order);
    EXPECT_EQ(ColumnTexts(grid, c.prop), c.expected) << c.prop;
  }
  // Money cells are grouped texts; they sort by value.
  TvqPropertyColumn* price = grid.FindPropertyColumn("Price");
  grid.SortBy(price, soAscending);
  std::vector<std::string> prices = ColumnTexts(grid, "Price");
  EXPECT_EQ(grid.NativeValue(0, price).AsDouble(), 0.5);
  EXPECT_EQ(grid.NativeValue(3, price).AsDouble(), 10000.0) << prices[3];
  // An export reads values only between BeginNativeValues and EndNativeValues.
  EXPECT_EQ(grid.ExportValue(3, price).VarType(), varString);
  grid.BeginNativeValues();
  EXPECT_EQ(grid.ExportValue(3, price).AsDouble(), 10000.0);
  grid.EndNativeValues();
  grid.EndNativeValues();  // not below 0
  EXPECT_EQ(grid.NativeValuesCounter(), 0);
  EXPECT_EQ(grid.ExportValue(3, grid.FindPropertyColumn("Name")).VarType(), varString);

  // A second sort asks no editor; an edit, a refresh and new objects do.
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  grid.SortBy(name, soAscending);
  const std::int64_t reads = grid.EditorReads();
  grid.SortBy(name, soDescending);
  EXPECT_EQ(grid.EditorReads(), reads);
  grid.ApplyValue(grid.RowOfObject(objects_[0]), name, "cherry");
  EXPECT_EQ(ColumnTexts(grid, "Name"), (std::vector<std::string>{"fig", "cherry", "banana", "Apple"}));
  EXPECT_GT(grid.EditorReads(), reads);
  const std::int64_t afterEdit = grid.EditorReads();
  samples_[1]->FName = "zucchini";  // changed outside the grid: kept until told
  grid.SortBy(name, soAscending);
  EXPECT_EQ(grid.EditorReads(), afterEdit);
  grid.RefreshRows();
  EXPECT_EQ(ColumnTexts(grid, "Name"), (std::vector<std::string>{"banana", "cherry", "fig", "zucchini"}));
  const std::int64_t afterRefresh = grid.EditorReads();
  grid.SetObjects(objects_);
  grid.SortBy(name, soAscending);
  EXPECT_GT(grid.EditorReads(), afterRefresh);
}

TEST_F(ObjectGrid, EditingThroughTheEditors) {
  test::TScriptedContext context;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  std::vector<TvqObjectGrid*> senders;
  grid.OnPropertyChanged = [&](TvqObjectGrid* sender) { senders.push_back(sender); };
  grid.SetObjects(objects_);
  TvqPropertyColumn* level = grid.FindPropertyColumn("Level");
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");

  // A failing setter shows the old text again and the error propagates.
  samples_[2]->FLevel = TZeroToHundred(7);
  std::string shown = "?";
  EXPECT_THROW(grid.ApplyValue(2, level, "250", &shown), Exception);
  EXPECT_EQ(shown, "7");
  EXPECT_EQ(samples_[2]->FLevel.Value(), 7);
  EXPECT_TRUE(senders.empty());

  // A good value reaches the object and reports the grid as sender.
  grid.ApplyValue(2, level, "42", &shown);
  EXPECT_EQ(samples_[2]->FLevel.Value(), 42);
  EXPECT_EQ(shown, "42");
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], &grid);

  // A refused confirmation is no error: the change event fires without sender.
  TFakeInspectorData data;
  data.Parameters = [](const std::string&, TObject*, TPropertyParameters& p) {
    p.Message = "Sure?";
    p.Flags = ppfConfirm;
  };
  context.Dialogs.OnQuestion = [](const std::string&) { return false; };
  grid.ApplyValue(0, name, "plum", &shown);
  EXPECT_EQ(samples_[0]->FName, "pear");
  EXPECT_EQ(shown, "pear");
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[1], nullptr);
}

TEST_F(ObjectGrid, EnterActionAndTheEditButtonKeys) {
  struct Case {
    TvqGridEnterAction action;
    int row;
    const char* column;
    bool moved;
  } cases[] = {{eaStay, 1, "Name", false}, {eaDown, 2, "Name", true}, {eaRight, 1, "", true}};
  for (const Case& c : cases) {
    TvqObjectGrid grid{test::CurrentProgramDialogs()};
    grid.EnterAction = c.action;
    grid.SetObjects(objects_);
    TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
    ASSERT_TRUE(grid.BeginEdit(1, name));
    grid.ApplyValue(1, name, "kiwi");
    EXPECT_EQ(grid.EnterPressed(), c.moved);
    EXPECT_EQ(grid.FocusedRow(), c.row);
    if (*c.column) {
      EXPECT_EQ(grid.FocusedColumn(), name);
    }
    if (c.action == eaRight) {
      const auto shown = grid.VisibleColumns();
      auto at = std::find(shown.begin(), shown.end(), name);
      ASSERT_NE(at + 1, shown.end());
      EXPECT_EQ(grid.FocusedColumn(), *(at + 1));
    }
  }

  // Ctrl+Space on a value list runs the edit button (the enumeration steps on);
  // Ctrl+Enter does not for an editor without a dialog; Space alone is typed.
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* kind = grid.FindPropertyColumn("Kind");
  EXPECT_FALSE(grid.EditorKey(0, kind, false, true, false));
  EXPECT_FALSE(grid.EditorKey(0, kind, true, false, true));
  EXPECT_EQ(samples_[0]->FKind, skNone);
  EXPECT_TRUE(grid.EditorKey(0, kind, true, true, false));
  EXPECT_EQ(samples_[0]->FKind, skSmall);
}

TEST_F(ObjectGrid, TheCurrentObject) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  int changed = 0;
  bool allow = true;
  grid.OnCurrentObjectChanging = [&](bool& a) { a = allow; };
  grid.OnCurrentObjectChanged = [&] { ++changed; };
  grid.SetCurrentObject(objects_[2]);
  EXPECT_EQ(grid.CurrentObject(), objects_[2]);
  grid.SetCurrentObject(objects_[2]);  // already current: nothing
  EXPECT_EQ(changed, 1);
  allow = false;
  grid.SetCurrentObject(objects_[1]);
  EXPECT_FALSE(grid.FocusCell(0, nullptr));
  EXPECT_EQ(grid.CurrentObject(), objects_[2]);
  allow = true;
  // Inside an update the change waits for its end.
  grid.BeginUpdate();
  grid.SetCurrentObject(objects_[3]);
  EXPECT_EQ(grid.CurrentObject(), objects_[2]);
  grid.EndUpdate();
  EXPECT_EQ(grid.CurrentObject(), objects_[3]);
  EXPECT_EQ(changed, 2);
  // An object that is not shown leaves no row focused.
  TSample stranger;
  grid.SetCurrentObject(&stranger);
  EXPECT_EQ(grid.CurrentObject(), nullptr);
  EXPECT_EQ(grid.FocusedRow(), -1);
}

TEST_F(ObjectGrid, LayoutChangesCoalesceAndAFailedUpdateHidesEveryColumn) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  const int before = grid.LayoutUpdates();
  grid.BeginUpdate();
  grid.PostLayoutChange(true);
  grid.SetHiddenProps({"Ratio"});
  grid.SetReadOnly(true);
  grid.PostLayoutChange(false);
  grid.PostLayoutChange(false);
  EXPECT_EQ(grid.LayoutUpdates(), before);
  grid.EndUpdate();
  EXPECT_EQ(grid.LayoutUpdates(), before + 2);  // one with rebuild, one without
  EXPECT_EQ(grid.FindPropertyColumn("Ratio"), nullptr);

  // The current object and the focused column survive a rebuild.
  TvqPropertyColumn* count = grid.FindPropertyColumn("Count");
  ASSERT_TRUE(grid.FocusCell(2, count));
  TObject* current = grid.CurrentObject();
  grid.SetHiddenProps({});
  EXPECT_EQ(grid.CurrentObject(), current);
  ASSERT_NE(grid.FocusedColumn(), nullptr);
  EXPECT_EQ(grid.FocusedColumn()->PropertyName, "Count");

  grid.OnShowProperty = [](const std::string&, TObject*, bool&) { throw Exception("broken rule"); };
  EXPECT_THROW(grid.PostLayoutChange(false), Exception);
  for (TvqPropertyColumn* c : grid.Columns()) EXPECT_FALSE(c->Visible) << c->PropertyName;
}

TEST_F(ObjectGrid, TheLayoutPerClassInAStoreAndInMemory) {
  TTempFolder temp("vqgridlayout");
  TvqPropertiesStore store;
  store.SetStorageName(temp.File("layout.ini"));
  TOther other;
  for (bool withStore : {true, false}) {
    SCOPED_TRACE(withStore ? "store" : "memory");
    TvqObjectGrid grid{test::CurrentProgramDialogs()};
    grid.AllowFixColumns = true;
    if (withStore) grid.Storage = &store;
    grid.SetObjects(objects_);
    grid.FindPropertyColumn("Name")->Width = 333;
    grid.PinColumn(grid.FindPropertyColumn("Count"));
    grid.SetObjects({&other});
    EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 100);
    grid.FindPropertyColumn("Name")->Width = 55;
    grid.SetObjects(objects_);
    // Only one class is kept without a store: switching to B and back loses A.
    EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, withStore ? 333 : 100);
    EXPECT_EQ(grid.FindPropertyColumn("Count")->InFixed(), withStore);
    grid.SetObjects({&other});
    EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, withStore ? 55 : 100);
  }
  // A stored layout that names what no longer exists restores the rest.
  {
    TvqObjectGrid grid{test::CurrentProgramDialogs()};
    grid.Storage = &store;
    grid.SetHiddenProps({"Count"});
    grid.SetObjects(objects_);
    EXPECT_EQ(grid.FindPropertyColumn("Name")->Width, 333);
  }
  std::ifstream in(temp.File("layout.ini"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[TSample: TvqGridBandedTableView]"), std::string::npos);
  EXPECT_NE(text.str().find("[TSample/Count: TvqPropertyColumn]"), std::string::npos);
  EXPECT_NE(text.str().find("Name=\"[vqFixed_Band]\""), std::string::npos);
}

TEST_F(ObjectGrid, TheFixedBandAndBandVisibilityRules) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.AllowFixColumns = true;
  grid.Aliases().SetAsText("[Main]\nName\nCount\n[Money]\nPrice\n");
  grid.SetObjects(objects_);
  ASSERT_NE(grid.FixedBand(), nullptr);
  EXPECT_EQ(grid.FixedBand()->Name, "[vqFixed_Band]");
  EXPECT_EQ(grid.Bands().front().get(), grid.FixedBand());
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  TvqPropertyColumn* count = grid.FindPropertyColumn("Count");
  TvqGridBand* money = grid.FindBand("Money");

  struct Move {
    TvqPropertyColumn* column;
    TvqGridBand* band;
    bool accepted;
  } moves[] = {{name, money, false}, {name, grid.FixedBand(), true}, {name, name->HomeBand, true}};
  for (const Move& m : moves) {
    EXPECT_EQ(grid.MoveColumnToBand(m.column, m.band), m.accepted) << m.band->Name;
    if (m.accepted) {
      EXPECT_EQ(m.column->Band, m.band);
    }
  }

  // Hiding a pinned column sends it home first.
  grid.PinColumn(count);
  grid.SetColumnVisible(count, false);
  EXPECT_EQ(count->Band, count->HomeBand);
  EXPECT_EQ(grid.CustomizationColumns(), std::vector<std::string>{"Main :: Count"});
  grid.SetColumnVisible(count, true);

  // Hiding the fixed band sends all its columns home; the band stays chosen hidden.
  grid.PinColumn(name);
  grid.PinColumn(count);
  grid.SetBandVisible(grid.FixedBand(), false);
  EXPECT_FALSE(name->InFixed());
  EXPECT_FALSE(count->InFixed());
  EXPECT_FALSE(grid.FixedBand()->SavedVisible);
  EXPECT_EQ(grid.CustomizationBands(), std::vector<std::string>{"Fixed"});

  // A grid without images has no images band and no minimum row height.
  EXPECT_EQ(grid.ImagesBand(), nullptr);
  EXPECT_EQ(grid.MinRowHeight(), 0);
  grid.SetImageSize(16, 16);
  ASSERT_NE(grid.ImagesBand(), nullptr);
  EXPECT_EQ(grid.ImagesColumn()->Width, 20);
  EXPECT_EQ(grid.MinRowHeight(), 20);
}

TEST_F(ObjectGrid, FragmentFilterConditions) {
  struct Fragment {
    const char* stored;
    const char* shown;
  } fragments[] = {{"%abc%", "abc"}, {"abc%", "abc"}, {"%%abc", "%abc"}, {"abc", "abc"}, {"%", ""}};
  TvqPropertyColumn column;
  for (const Fragment& f : fragments) {
    TvqFilterCriteria criteria;
    criteria.Conditions.push_back({&column, "like", Variant(std::string(f.stored)), f.stored});
    EXPECT_EQ(LikeFilterFragment(criteria, &column), f.shown) << f.stored;
  }

  // Confirming replaces the column's conditions, keeps the others and makes the root "and".
  TvqPropertyColumn other;
  TvqFilterCriteria criteria;
  criteria.RootOperator = "or";
  criteria.Conditions.push_back({&column, "=", Variant(std::string("x")), "x"});
  criteria.Conditions.push_back({&other, "=", Variant(std::string("y")), "y"});
  criteria.Conditions.push_back({&column, "like", Variant(std::string("%q%")), "%q%"});
  SetLikeFilterCondition(criteria, &column, "");
  EXPECT_EQ(criteria.RootOperator, "and");
  ASSERT_EQ(criteria.Conditions.size(), 2u);
  EXPECT_EQ(criteria.Conditions[0].Column, &other);
  EXPECT_EQ(criteria.Conditions[1].Operator, "like");
  EXPECT_EQ(criteria.Conditions[1].Value.AsString(), "%%");

  struct Like {
    const char* text;
    const char* pattern;
    bool matches;
  } likes[] = {{"Apple", "%pp%", true},  {"Apple", "%PP%", true}, {"Apple", "%%", true},  {"", "%%", true},
               {"Apple", "A_ple", true}, {"Apple", "%x%", false}, {"a%b", "%\%b%", true}, {"ab", "abc", false}};
  for (const Like& l : likes) EXPECT_EQ(LikeMatches(l.text, l.pattern), l.matches) << l.text << " " << l.pattern;
}

TEST_F(ObjectGrid, TheFragmentEntryFiltersTheRows) {
  test::TScriptedContext context;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  EXPECT_TRUE(grid.OffersFragmentFilter(name));
  EXPECT_FALSE(grid.OffersFragmentFilter(grid.FindPropertyColumn("Count")));
  EXPECT_FALSE(grid.OffersFragmentFilter(grid.FindPropertyColumn("Active")));

  std::string asked;
  std::string answer = "AN";
  bool confirm = true;
  context.Dialogs.OnModal(&RunLikeFilterDialog, [&](const std::string& caption, std::string& text) {
    asked = caption + "|" + text;
    text = answer;
    return confirm;
  });
  EXPECT_TRUE(grid.ChooseFragmentFilter(name));
  EXPECT_EQ(asked, "Name|");
  EXPECT_EQ(ColumnTexts(grid, "Name"), (std::vector<std::string>{"banana"}));
  confirm = false;  // Cancel keeps the filter
  EXPECT_FALSE(grid.ChooseFragmentFilter(name));
  EXPECT_EQ(asked, "Name|AN");
  EXPECT_EQ(grid.RowCount(), 1);
  bool sorted, grouped, filtered;
  grid.GetSortGroupFilterState(sorted, grouped, filtered);
  EXPECT_TRUE(filtered);
  grid.ClearSortGroupFilter();
  EXPECT_EQ(grid.RowCount(), 4);
}

TEST_F(ObjectGrid, TheFilterMenuValues) {
  samples_[2]->FName = "";       // a blank cell
  samples_[3]->FName = "APPLE";  // equal to "Apple" but for case
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* name = grid.FindPropertyColumn("Name");
  TvqPropertyColumn* count = grid.FindPropertyColumn("Count");
  // Distinct non-empty texts in the column's order: numbers by value.
  EXPECT_EQ(grid.FilterValues(name), (std::vector<std::string>{"Apple", "pear"}));
  EXPECT_EQ(grid.FilterValues(count), (std::vector<std::string>{"2", "9", "10", "100"}));

  // A fragment condition on the column is replaced; another column's stays.
  grid.Filter().RootOperator = "or";
  grid.Filter().Conditions.push_back({name, "like", Variant(std::string("%ea%")), "%ea%"});
  grid.Filter().Conditions.push_back({count, "=", Variant(std::string("10")), "10"});
  grid.FilterByValue(name, "apple");
  EXPECT_EQ(grid.Filter().RootOperator, "and");
  ASSERT_EQ(grid.Filter().Conditions.size(), 2u);
  EXPECT_EQ(grid.Filter().Conditions[1].Operator, "=");
  EXPECT_EQ(grid.RowCount(), 0) << "Apple and APPLE count 9 and 2, not 10";
  grid.ClearColumnFilter(count);
  EXPECT_EQ(ColumnTexts(grid, "Name"), (std::vector<std::string>{"Apple", "APPLE"}));
  // The values still list every object, not only the rows shown.
  EXPECT_EQ(grid.FilterValues(name).size(), 2u);
  grid.FilterByValue(name, "");
  EXPECT_EQ(grid.Filter().Conditions.back().DisplayText, "blank");
  EXPECT_EQ(ColumnTexts(grid, "Count"), (std::vector<std::string>{"100"}));
  grid.ClearColumnFilter(name);
  EXPECT_EQ(grid.RowCount(), 4);
}

// What a spreadsheet reader finds in the workbook: one line per row, cells
// as the reader's own values ("int 2", "float 0.5", "str Apple").
std::string ReadWorkbook(const std::string& file, const std::string& folder) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) return {};
  const std::string script = folder + "/read.py";
  std::ofstream(script) << "import sys\n"
                           "try:\n"
                           "    import openpyxl\n"
                           "except ImportError:\n"
                           "    sys.exit(3)\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "for row in ws.iter_rows(values_only=True):\n"
                           "    print('|'.join('' if v is None else type(v).__name__ + ' ' + str(v) for v in row))\n";
  std::string out;
  FILE* pipe = popen((std::string(python) + " " + script + " " + file + " 2>&1").c_str(), "r");
  if (!pipe) return {};
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return {};  // no reader installed
  return out;
}

TEST_F(ObjectGrid, TheSpreadsheetExportReadsBackInAReader) {
  samples_[2]->FName = "fig <&> \"ripe\"\x01";
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  grid.SortBy(grid.FindPropertyColumn("Count"), soAscending);
  // Only the shown columns are written, in the view's order.
  for (TvqPropertyColumn* c : grid.Columns())
    grid.SetColumnVisible(c, c->PropertyName == "Name" || c->PropertyName == "Count" || c->PropertyName == "Price" ||
                                 c->PropertyName == "Active");
  ASSERT_EQ(grid.VisibleColumns().size(), 4u);
  TTempFolder temp("vqgridexport");
  const std::string file = temp.File("dishes.xlsx");
  ExportObjectGridToXlsx(grid, file);
  EXPECT_EQ(grid.NativeValuesCounter(), 0);
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, std::string("PK\x03\x04", 4));

  const std::string read = ReadWorkbook(file, temp.Path());
  if (read.empty()) GTEST_SKIP() << "no spreadsheet reader installed (python3-openpyxl)";
  std::vector<std::string> captions, expected;
  for (TvqPropertyColumn* c : grid.VisibleColumns()) captions.push_back("str " + c->Caption);
  std::string header;
  for (const std::string& c : captions) header += (header.empty() ? "" : "|") + c;
  // Counts are spin cells, prices money: numbers (whole ones read as int);
  // names are text
  // with the character XML cannot carry left out; Active has no converter.
  std::map<std::string, std::string> cells[4] = {
      {{"Name", "str banana"}, {"Count", "int 2"}, {"Price", "int 10000"}, {"Active", "str False"}},
      {{"Name", "str Apple"}, {"Count", "int 9"}, {"Price", "int 99"}, {"Active", "str False"}},
      {{"Name", "str pear"}, {"Count", "int 10"}, {"Price", "int 1234"}, {"Active", "str False"}},
      {{"Name", "str fig <&> \"ripe\""}, {"Count", "int 100"}, {"Price", "float 0.5"}, {"Active", "str False"}},
  };
  std::string want = header + "\n";
  for (auto& row : cells) {
    std::string line;
    for (TvqPropertyColumn* c : grid.VisibleColumns()) line += (line.empty() ? "" : "|") + row[c->PropertyName];
    want += line + "\n";
  }
  EXPECT_EQ(read, want);
}

TEST_F(ObjectGrid, RowsGroupByColumns) {
  // pear 10, Apple 9, fig 100, banana 2; pear and fig active; fig small.
  samples_[0]->FActive = samples_[2]->FActive = true;
  samples_[2]->FKind = skSmall;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* active = grid.FindPropertyColumn("Active");
  TvqPropertyColumn* kind = grid.FindPropertyColumn("Kind");
  TvqPropertyColumn* count = grid.FindPropertyColumn("Count");
  grid.SortBy(count, soDescending);
  grid.GroupBy(active, 0);
  const auto dump = [&] {
    std::string out;
    for (const TvqGridGroup& g : grid.Groups())
      out += std::string(size_t(g.Level) * 2, ' ') + g.Text + " " + std::to_string(g.FirstRow) + "+" +
             std::to_string(g.Count) + "\n";
    return out;
  };
  // Grouped columns sort first; within a group the sorted column holds.
  EXPECT_EQ(dump(), "False 0+2\nTrue 2+2\n");
  EXPECT_EQ(ColumnTexts(grid, "Name"), (std::vector<std::string>{"Apple", "banana", "fig", "pear"}));
  // A second level nests inside the first; inserting at 0 makes it the outer one.
  grid.GroupBy(kind, 1);
  EXPECT_EQ(dump(), "False 0+2\n  None 0+2\nTrue 2+2\n  None 2+1\n  Small 3+1\n");
  grid.GroupBy(kind, 0);
  EXPECT_EQ(kind->GroupIndex, 0);
  EXPECT_EQ(active->GroupIndex, 1);
  EXPECT_EQ(dump(), "None 0+3\n  False 0+2\n  True 2+1\nSmall 3+1\n  True 3+1\n");
  // A group row selects the objects of every row below it.
  std::vector<TObject*> selected;
  grid.GetGroupObjects(grid.Groups()[0], selected);
  EXPECT_EQ(selected, (std::vector<TObject*>{objects_[1], objects_[3], objects_[0]}));
  bool sorted, grouped, filtered;
  grid.GetSortGroupFilterState(sorted, grouped, filtered);
  EXPECT_TRUE(grouped);
  // Ungrouping renumbers the rest; clearing drops every group.
  grid.GroupBy(kind, -1);
  EXPECT_EQ(active->GroupIndex, 0);
  EXPECT_EQ(dump(), "False 0+2\nTrue 2+2\n");
  grid.ClearSortGroupFilter();
  EXPECT_TRUE(grid.Groups().empty());
  grid.GetSortGroupFilterState(sorted, grouped, filtered);
  EXPECT_FALSE(grouped);
}

TEST_F(ObjectGrid, AnAutoUpdatingEditorAppliesEachChange) {
  static const bool registered = [] {
    RegisterPropertyEditor(TypeInfoOf<std::string>(), TAutoNote::StaticClass(), "Note",
                           TvqStringAutoProperty::StaticEditorClass());
    return true;
  }();
  ASSERT_TRUE(registered);
  TAutoNote a, b;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects({&a, &b});
  std::unique_ptr<QWidget> widget(CreateObjectGridView(grid));
  auto* view = static_cast<TvqObjectGridView*>(widget.get());
  view->show();
  const QModelIndex cell = view->Model().index(1, view->Model().SectionOf(grid.FindPropertyColumn("Note")));
  view->setCurrentIndex(cell);
  view->edit(cell);
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "ab");
  EXPECT_EQ(b.FNote, "ab");  // before the editor closes
  EXPECT_EQ(a.FNote, "");
  QApplication::processEvents();
  EXPECT_TRUE(editor->isVisible());  // typing goes on in the same editor
  QTest::keyClicks(editor, "c");
  EXPECT_EQ(b.FNote, "abc");
  QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(ObjectGrid, GroupRowsOpenCloseAndKeepTheirStateByPath) {
  samples_[0]->FActive = samples_[2]->FActive = true;
  samples_[2]->FKind = skSmall;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  TvqPropertyColumn* active = grid.FindPropertyColumn("Active");
  grid.GroupBy(active, 0);
  grid.GroupBy(grid.FindPropertyColumn("Kind"), 1);
  const auto shown = [&] {
    std::string out;
    const std::vector<TvqGridGroup> groups = grid.Groups();
    for (const TvqGridViewRow& r : grid.ViewRows(groups))
      out += r.Group >= 0 ? "[" + groups[size_t(r.Group)].Text + "]"
                          : static_cast<TSample*>(grid.RowObject(r.DataRow))->FName;
    return out;
  };
  EXPECT_EQ(shown(), "[False][True]");
  const auto group = [&](const std::string& path) {
    for (const TvqGridGroup& g : grid.Groups())
      if (g.Path == path) return g;
    ADD_FAILURE() << path;
    return TvqGridGroup{};
  };
  grid.SetGroupExpanded(group("TRUE"), true);
  EXPECT_EQ(shown(), "[False][True][None][Small]");
  grid.SetGroupExpanded(group("TRUE\x1fSMALL"), true);
  EXPECT_EQ(shown(), "[False][True][None][Small]fig");
  // A closed outer group hides its open sub-groups; opening it shows them again.
  grid.SetGroupExpanded(group("TRUE"), false);
  EXPECT_EQ(shown(), "[False][True]");
  grid.SetGroupExpanded(group("TRUE"), true);
  EXPECT_EQ(shown(), "[False][True][None][Small]fig");
  // A sort inside the groups keeps their state; regrouping forgets it.
  grid.SortBy(grid.FindPropertyColumn("Count"), soDescending);
  EXPECT_EQ(shown(), "[False][True][None][Small]fig");
  // A refused row change keeps the focus off the group.
  grid.FocusCell(0, nullptr);
  bool allow = false;
  grid.OnCurrentObjectChanging = [&](bool& a) { a = allow; };
  EXPECT_FALSE(grid.FocusGroup(group("FALSE")));
  EXPECT_TRUE(grid.FocusedGroupPath().empty());
  allow = true;
  ASSERT_TRUE(grid.FocusGroup(group("FALSE")));
  EXPECT_EQ(grid.CurrentObject(), nullptr);
  // Selecting through a focused group opens it.
  std::vector<TObject*> selected;
  grid.GetSelectedObjects(selected);
  EXPECT_EQ(selected.size(), 2u);
  EXPECT_TRUE(grid.GroupExpanded(group("FALSE")));
  grid.GroupBy(active, -1);
  EXPECT_EQ(shown(), "[None][Small]");
  EXPECT_TRUE(grid.FocusedGroupPath().empty());
}

TEST_F(ObjectGrid, GroupFootersFollowEachExpandedGroup) {
  // pear, fig active; fig small.
  samples_[0]->FActive = samples_[2]->FActive = true;
  samples_[2]->FKind = skSmall;
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  grid.GroupFooters = true;
  grid.GroupBy(grid.FindPropertyColumn("Active"), 0);
  grid.GroupBy(grid.FindPropertyColumn("Kind"), 1);
  const auto shown = [&] {
    std::string out;
    const std::vector<TvqGridGroup> groups = grid.Groups();
    for (const TvqGridViewRow& r : grid.ViewRows(groups))
      out += r.Group >= 0    ? "[" + groups[size_t(r.Group)].Text + "]"
             : r.Footer >= 0 ? "{" + TvqObjectGrid::GroupFooterText(groups[size_t(r.Footer)]) + "}"
                             : static_cast<TSample*>(grid.RowObject(r.DataRow))->FName;
    return out;
  };
  // Opened paths (each list from scratch) and the rows shown: a footer closes
  // each expanded group after its rows and sub-groups, inner ones first.
  const struct {
    std::vector<std::string> open;
    bool footers;
    const char* rows;
  } cases[] = {
      {{}, true, "[False][True]"},
      {{"TRUE"}, true, "[False][True][None][Small]{Count: 2}"},
      {{"TRUE", "TRUE\x1fSMALL"}, true, "[False][True][None][Small]fig{Count: 1}{Count: 2}"},
      {{"FALSE", "FALSE\x1fNONE", "TRUE"},
       true,
       "[False][None]Applebanana{Count: 2}{Count: 2}[True][None][Small]{Count: 2}"},
      // A closed outer group hides the footer of its open sub-group.
      {{"FALSE\x1fNONE"}, true, "[False][True]"},
      {{"TRUE", "TRUE\x1fSMALL"}, false, "[False][True][None][Small]fig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    for (const TvqGridGroup& g : grid.Groups()) grid.SetGroupExpanded(g, false);
    for (const std::string& path : c.open)
      for (const TvqGridGroup& g : grid.Groups())
        if (g.Path == path) grid.SetGroupExpanded(g, true);
    grid.GroupFooters = c.footers;
    EXPECT_EQ(shown(), c.rows);
  }
}

TEST_F(ObjectGrid, GroupedColumnsLeaveTheDataColumns) {
  TvqObjectGrid grid{test::CurrentProgramDialogs()};
  grid.SetObjects(objects_);
  const auto names = [](const std::vector<TvqPropertyColumn*>& columns) {
    std::string out;
    for (TvqPropertyColumn* c : columns) out += (out.empty() ? "" : ",") + c->PropertyName;
    return out;
  };
  const std::string all = names(grid.VisibleColumns());
  ASSERT_EQ(names(grid.DataColumns()), all);
  TvqPropertyColumn* active = grid.FindPropertyColumn("Active");
  TvqPropertyColumn* kind = grid.FindPropertyColumn("Kind");
  grid.GroupBy(kind, 0);
  grid.GroupBy(active, 0);
  std::string rest = all;
  for (const char* gone : {"Active,", "Kind,"}) rest.erase(rest.find(gone), std::string(gone).size());
  EXPECT_EQ(names(grid.DataColumns()), rest);
  // Still shown and stored as the user left them: only the data columns skip them.
  EXPECT_EQ(names(grid.VisibleColumns()), all);
  EXPECT_TRUE(active->Visible);
  // Enter moving right passes over a grouped column.
  grid.EnterAction = eaRight;
  const std::vector<TvqPropertyColumn*> shown = grid.VisibleColumns();
  auto at = std::find(shown.begin(), shown.end(), kind);
  ASSERT_TRUE(at != shown.begin() && at + 1 != shown.end() && *(at - 1) != active);
  ASSERT_TRUE(grid.FocusCell(0, *(at - 1)));
  ASSERT_TRUE(grid.EnterPressed());
  EXPECT_EQ(grid.FocusedColumn(), *(at + 1));
  grid.GroupBy(kind, -1);
  grid.GroupBy(active, -1);
  EXPECT_EQ(names(grid.DataColumns()), all);
}

}  // namespace
}  // namespace vq::test

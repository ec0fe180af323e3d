// The inspector's row model over small objects: rows, bands, rules, commits,
// the change protocol, check-box rows, value drag, layout and labels.
#include <gtest/gtest.h>

#include "core/system/errors.h"
#include "fixtures.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/editordialogs.h"
#include "rtl/inifiles.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

// A class whose registrations no other test sees.
class TDragSample : public TPersistent {
  VQ_OBJECT(TDragSample, TPersistent)
 public:
  std::int32_t FFirst = 0, FSecond = 0, FThird = 0;
};

// Rows of the dump that mention one of the names, in order.
std::string Lines(const std::string& dump, std::initializer_list<const char*> names) {
  std::string out;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    const std::string line = dump.substr(start, end - start);
    for (const char* n : names) {
      const std::string trimmed = line.substr(line.find_first_not_of(' '));
      if (trimmed.rfind(n, 0) == 0) {
        out += line + "\n";
        break;
      }
    }
    start = end + 1;
  }
  return out;
}

TEST(Inspector, RowsOfOneObjectUnderBandsAndCaptions) {
  TSample s;
  s.FName = "Soup";
  s.FCount = 3;
  s.FKinds = TSampleKinds{skSmall};
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.Aliases().SetAsText(
      "[Main=Main data]\nName=Dish name//what guests read\nCount READONLY\n[Second=MAIN DATA]\nKind\n"
      "[Gone=Gone] HIDDEN\nRatio\n");
  inspector.HiddenProps = {"Lines", "Small"};
  EXPECT_TRUE(inspector.SetInspectedObjects({&s}));
  EXPECT_FALSE(inspector.SetInspectedObjects({&s}));
  const std::string dump = inspector.Dump();
  // Bands in arrival order: Other (Active comes first by name), then Main
  // data, which the band captioned "MAIN DATA" shares.
  EXPECT_EQ(Lines(dump, {"[", "Dish name", "Count", "Kind ", "Kinds", "skSmall", "Lines", "Small", "Ratio"}),
            "[Other]\n"
            "  Kinds = [Small] [ro] [+]\n"
            "[Main data]\n"
            "  Count = 3 [ro]\n"
            "  Kind = None\n"
            "  Dish name = Soup\n");
  // The set's element rows appear once it is expanded.
  inspector.FindRow("Kinds")->Expanded = true;
  // Its values and element rows read as words, not as identifiers.
  EXPECT_EQ(Lines(inspector.Dump(), {"Small =", "Large ="}), "    Small = True\n    Large = False\n");
  inspector.SetFocusedRow(inspector.FindRow("Name"));
  EXPECT_EQ(inspector.HelpText(), "Dish name:: what guests read");
  EXPECT_EQ(inspector.GetFocusedPropName(), "Name");
}

TEST(Inspector, SeveralObjectsShowDifferingValuesEmptyAndCommitToAll) {
  TSample a, b, c;
  a.FName = "x";
  b.FName = "y";
  c.FName = "x";
  std::vector<TvqModifiedMode> reported;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.OnPropertyChanged = [&](TvqModifiedMode m) { reported.push_back(m); };
  inspector.SetInspectedObjects({&a, &b, &c});
  TvqInspectorRow* name = inspector.FindRow("Name");
  ASSERT_NE(name, nullptr);
  inspector.LoadValue(name);
  EXPECT_FALSE(name->HasValue);
  EXPECT_EQ(Lines(inspector.Dump(), {"Name"}), "  Name = \n");
  EXPECT_TRUE(inspector.CommitValue(name, "z"));
  EXPECT_EQ(a.FName + b.FName + c.FName, "zzz");
  EXPECT_EQ(reported, (std::vector<TvqModifiedMode>{mmUnspecified}));
  EXPECT_FALSE(inspector.CommitValue(name, "z"));  // all hold it already
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(Lines(inspector.Dump(), {"Name"}), "  Name = z\n");
  // A failing value reverts the row and reaches the caller.
  EXPECT_THROW(inspector.CommitValue(inspector.FindRow("Level"), "500"), EvqPropertyError);
  EXPECT_EQ(Lines(inspector.Dump(), {"Level"}), "  Level = 0\n");
  EXPECT_EQ(inspector.HeaderText(), "3 Sample selected");
  TOther o;
  o.FName = "z";
  inspector.SetInspectedObjects({&a, &o});
  EXPECT_EQ(inspector.HeaderText(), "2 items selected");
  EXPECT_EQ(Lines(inspector.Dump(), {"Name", "Ratio"}), "  Name = z\n");
}

TEST(Inspector, ReadOnlyRulesAndTheChangeProtocol) {
  TSample s;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.ReadOnlyProps = {"Kinds"};
  inspector.SetInspectedObject(&s);
  TvqInspectorRow* kinds = inspector.FindRow("Kinds");
  kinds->Expanded = true;
  // The set's elements inherit the read-only mark of their row.
  EXPECT_FALSE(inspector.CommitValue(inspector.FindRow("skLarge"), "True"));
  EXPECT_EQ(s.FKinds, TSampleKinds{});
  inspector.ReadOnlyProps = {"*"};
  inspector.RefreshRows(true);
  EXPECT_FALSE(inspector.CommitValue(inspector.FindRow("Name"), "x"));
  EXPECT_EQ(s.FName, "");

  // An owner that refuses the change: nothing is written.
  inspector.ReadOnlyProps.clear();
  inspector.RefreshRows(true);
  std::vector<std::pair<TvqPropertyEditor*, bool>> asked;
  inspector.OnPropertyChanging = [&](TvqPropertyEditor* e, TvqModifiedMode& mode, bool tentative) {
    asked.emplace_back(e, tentative);
    if (e) mode = mmNone;
  };
  EXPECT_FALSE(inspector.CommitValue(inspector.FindRow("Name"), "x"));
  EXPECT_EQ(s.FName, "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].second);

  // Every object checked before the change: a handler that leaves Allow
  // untouched allows building rows but refuses the change.
  inspector.OnPropertyChanging = nullptr;
  inspector.CheckObjectsOnChange = true;
  inspector.OnEditProperty = [](const std::string&, TObject*, bool&) {};
  inspector.RefreshRows(true);
  EXPECT_FALSE(inspector.FindRow("Name")->ReadOnly);
  try {
    inspector.CommitValue(inspector.FindRow("Name"), "x");
    FAIL() << "no refusal";
  } catch (const EInspectorRefused& e) {
    EXPECT_EQ(e.Message(),
              "Can not set property value: there are read-only properties in list. Please, select less items and "
              "try again.");
  }
  EXPECT_EQ(s.FName, "");
}

TEST(Inspector, CancelledDialogReportsTheTentativeMode) {
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  std::vector<std::string> log;
  inspector.OnPropertyChanging = [&](TvqPropertyEditor* e, TvqModifiedMode& mode, bool tentative) {
    mode = e ? (tentative ? mmGroups : mmItems) : mmItems;
    log.push_back(std::string(e ? "editor" : "none") + (tentative ? " tentative" : ""));
  };
  inspector.OnPropertyChanged = [&](TvqModifiedMode m) {
    log.push_back("report " + GetEnumName(TypeInfoOf<TvqModifiedMode>(), m));
  };
  TScriptedContext context;
  context.Dialogs.OnModal(&ExecStringForm, [](const std::string& caption, std::string&, int, bool) {
    EXPECT_EQ(caption, "Lines");
    return false;
  });
  // A string row with a form: a dialog attribute, so the button opens it.
  RegisterFormSample();
  TFormSample sample;
  sample.FNote = "kept";
  inspector.Aliases().SetAsText("Note=Lines");
  inspector.SetInspectedObject(&sample);
  log.clear();
  inspector.ButtonClick(inspector.FindRow("Note"), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"none", "editor tentative", "report mmGroups", "report mmItems"}));
  EXPECT_EQ(sample.FNote, "kept");
}

TEST(Inspector, CheckBoxRows) {
  registerCheckedProperty(TSample::StaticClass(), "Ratio", "Active");
  TSample a, b;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObjects({&a, &b});
  TvqInspectorRow* row = inspector.FindRow("Ratio");
  ASSERT_EQ(row->Kind, TvqRowKind::CheckBox);
  EXPECT_EQ(inspector.CheckState(row), 0);
  EXPECT_TRUE(inspector.CheckCellReadOnly(row));  // no value yet: the box cannot change
  inspector.SetCheck(row, true);
  EXPECT_FALSE(a.FActive);
  EXPECT_TRUE(inspector.CommitValue(row, "2.5"));
  EXPECT_TRUE(a.FActive && b.FActive);
  EXPECT_EQ(a.FRatio, 2.5);
  b.FActive = false;
  EXPECT_EQ(inspector.CheckState(row), -1);
  EXPECT_EQ(Lines(inspector.Dump(), {"Ratio"}), "  Ratio = 2.5 [?]\n");
  EXPECT_TRUE(inspector.CommitValue(row, "0"));
  EXPECT_FALSE(a.FActive || b.FActive);
  // A value that fails to write puts every check back as it was.
  a.FActive = true;
  EXPECT_THROW(inspector.CommitValue(row, "abc"), EConvertError);
  EXPECT_TRUE(a.FActive);
  EXPECT_FALSE(b.FActive);

  // Zero in a money row's own form unchecks too, and leaves the box fixed.
  registerCheckedProperty(TSample::StaticClass(), "Price", "Active");
  inspector.RefreshRows(true);
  TvqInspectorRow* price = inspector.FindRow("Price");
  ASSERT_EQ(price->Kind, TvqRowKind::CheckBox);
  a.FPrice = b.FPrice = TMoney(150);
  a.FActive = b.FActive = true;
  EXPECT_TRUE(inspector.CommitValue(price, "0.00"));
  EXPECT_FALSE(a.FActive || b.FActive);
  EXPECT_TRUE(inspector.CheckCellReadOnly(price));
  EXPECT_TRUE(inspector.CommitValue(price, "3.00"));
  EXPECT_TRUE(a.FActive && b.FActive);
  EXPECT_FALSE(inspector.CheckCellReadOnly(price));
  ClearCheckedPropertyRegistry();
}

TEST(Inspector, ValueDragBetweenRowsOfOneSettings) {
  struct TDragInt : TvqIntegerProperty {
    VQ_PROPERTY_EDITOR(TDragInt, TvqIntegerProperty);
    bool HasAttribute(int a) override { return a == paValueDrag || TvqIntegerProperty::HasAttribute(a); }
  };
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterPropertyEditor(TypeInfoOf<std::int32_t>(), TDragSample::StaticClass(), "First",
                           TDragInt::StaticEditorClass());
    RegisterPropertyEditor(TypeInfoOf<std::int32_t>(), TDragSample::StaticClass(), "Second",
                           TDragInt::StaticEditorClass());
  }
  TDragSample d;
  d.FFirst = 42;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&d);
  TvqInspectorRow* first = inspector.FindRow("First");
  TvqInspectorRow* second = inspector.FindRow("Second");
  EXPECT_EQ(first->DragKind, 2);
  EXPECT_TRUE(inspector.DragValue(first, second));
  EXPECT_EQ(d.FSecond, 42);
  EXPECT_FALSE(inspector.CanDropValue(first, inspector.FindRow("Third")));
  EXPECT_EQ(d.FThird, 0);
}

TEST(Inspector, RowsMoveAmongTheirSiblingsAndKeepTheirPlace) {
  TSample a;
  TSampleChild c;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.OnFillClassesList = [](const TvqComponentList& objects, std::vector<TClass>& classes) {
    for (TObject* o : objects.Items()) classes.push_back(o->ClassType());
  };
  inspector.Aliases().SetAsText("[Main=Main]\nCount\nKind\nName\n");
  inspector.SetInspectedObject(&a);
  const auto names = [](const std::vector<TvqInspectorRow*>& rows) {
    std::string out;
    for (const TvqInspectorRow* r : rows) out += (out.empty() ? "" : ",") + r->Name;
    return out;
  };
  TvqInspectorRow* main = inspector.FindRow("Count")->Parent;
  ASSERT_EQ(names(main->Children), "Count,Kind,Name");
  int told = 0;
  inspector.OnRowsChanged = [&] { ++told; };
  // Onto a later sibling: the row takes its place; onto an earlier one likewise.
  EXPECT_TRUE(inspector.MoveRow(inspector.FindRow("Count"), inspector.FindRow("Name")));
  EXPECT_EQ(names(main->Children), "Kind,Name,Count");
  EXPECT_TRUE(inspector.MoveRow(inspector.FindRow("Name"), inspector.FindRow("Kind")));
  EXPECT_EQ(names(main->Children), "Name,Kind,Count");
  EXPECT_EQ(told, 2);
  EXPECT_EQ(inspector.FocusedRow(), inspector.FindRow("Name"));
  // Only among siblings; bands move among bands.
  EXPECT_FALSE(inspector.MoveRow(inspector.FindRow("Name"), inspector.FindRow("Active")));
  EXPECT_FALSE(inspector.MoveRow(inspector.FindRow("Name"), main));
  const std::string bands = names(inspector.TopRows());
  EXPECT_TRUE(inspector.MoveRow(main, inspector.TopRows().front()));
  EXPECT_EQ(names(inspector.TopRows()).rfind("Main,", 0), 0u) << bands;
  // A row that may not move stays.
  inspector.FindRow("Kind")->DragKind = 1;
  EXPECT_FALSE(inspector.CanMoveRow(inspector.FindRow("Kind"), inspector.FindRow("Name")));
  inspector.FindRow("Kind")->DragKind = 0;
  // The new order is the layout's: another class and back keeps it.
  inspector.SetInspectedObject(&c);
  inspector.SetInspectedObject(&a);
  EXPECT_EQ(names(inspector.FindRow("Count")->Parent->Children), "Name,Kind,Count");
  EXPECT_EQ(names(inspector.TopRows()).rfind("Main,", 0), 0u);
}

TEST(Inspector, UserPropertiesHelpAndPrepareEditEvents) {
  // An owner's own property: the Count of the objects under another name.
  struct TExtraCount : TvqIntegerProperty {
    using TvqIntegerProperty::TvqIntegerProperty;
    void GetName(std::string& name) override { name = "Extra"; }
  };
  TSample a, b;
  a.FCount = 7;
  b.FCount = 9;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.OnFillClassesList = [](const TvqComponentList& objects, std::vector<TClass>& classes) {
    for (TObject* o : objects.Items()) classes.push_back(o->ClassType());
  };
  inspector.Aliases().SetAsText("[Main=Main]\nName\nExtra=Extra count//the owner's own\n");
  std::vector<TObject*> handed;
  inspector.OnUserProperties = [&](const TvqComponentList& objects, TTypeKinds filter, const TvqGetPropEditProc& proc) {
    EXPECT_FALSE(filter.Contains(tkMethod));
    handed = objects.Items();
    auto editor = std::make_unique<TExtraCount>(nullptr, objects.GetCount(), nullptr);
    for (int i = 0; i < objects.GetCount(); ++i)
      editor->SetPropEntry(i, objects.GetItem(i), TSample::StaticClass()->FindProperty("Count"));
    proc(editor.release());
  };
  inspector.SetInspectedObject(&a);
  EXPECT_EQ(handed, std::vector<TObject*>{&a});
  // After the enumerated rows of its band, with its alias.
  TvqInspectorRow* extra = inspector.FindRow("Extra");
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->Parent, inspector.FindRow("Name")->Parent);
  EXPECT_EQ(extra->Parent->Children.back(), extra);
  EXPECT_EQ(Lines(inspector.Dump(), {"Extra count"}), "  Extra count = 7\n");
  // Other objects of the class rebind the user row as well.
  inspector.SetInspectedObject(&b);
  EXPECT_EQ(inspector.FindRow("Extra"), extra);
  EXPECT_EQ(Lines(inspector.Dump(), {"Extra count"}), "  Extra count = 9\n");
  EXPECT_EQ(handed, std::vector<TObject*>{&a}) << "no new enumeration without a rebuild";

  // The help label asks the owner; the focus tells it of the new editor.
  std::vector<std::string> prepared;
  inspector.OnPrepareEdit = [&](TvqPropertyEditor* e) { prepared.push_back(e->Name()); };
  inspector.OnGetAuxHelp = [](TvqPropertyEditor* e, std::string& caption, std::string& help) {
    if (e->Name() == "Extra") help += " (9 here)";
    caption = "[" + caption + "]";
  };
  inspector.SetFocusedRow(extra);
  EXPECT_EQ(inspector.HelpText(), "[Extra count]:: the owner's own (9 here)");
  inspector.SetFocusedRow(extra);  // no change, no event
  inspector.SetFocusedRow(extra->Parent);
  EXPECT_EQ(inspector.HelpText(), "") << "a band shows its own help only";
  inspector.SetFocusedRow(inspector.FindRow("Name"));
  EXPECT_EQ(prepared, (std::vector<std::string>{"Extra", "Name"}));
}

TEST(Inspector, RequiredPropertiesAndFocusAfterRebuild) {
  TSample s;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.RequiredProps = {"Name"};
  AllowEmptyValueHook.Set([](TvqPropertyEditor* e) { return !e->Required || !e->Value().empty(); });
  inspector.Aliases().SetAsText("Name=Dish name");
  inspector.SetInspectedObject(&s);
  EXPECT_EQ(Lines(inspector.Dump(), {"Dish name"}), "  Dish name =  [req]\n");
  try {
    inspector.CheckRequiredProperties();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Field \"Dish name\" is required and must be filled");
  }
  EXPECT_EQ(inspector.GetFocusedPropName(), "Name");
  s.FName = "Soup";
  inspector.RefreshRows(true);
  EXPECT_NO_THROW(inspector.CheckRequiredProperties());
  // The focus follows the caption path through a rebuild.
  EXPECT_TRUE(inspector.FocusProperty("Ratio"));
  inspector.RefreshRows(true);
  EXPECT_EQ(inspector.GetFocusedPropName(), "Ratio");
  EXPECT_FALSE(inspector.FocusProperty("Nothing"));
  EXPECT_EQ(inspector.GetFocusedPropName(), "Ratio");
}

TEST(Inspector, TheFocusFollowsItsCaptionPathLevelByLevel) {
  TSample s;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  const auto focusedPath = [&] {
    std::string path;
    for (const TvqInspectorRow* r = inspector.FocusedRow(); r; r = r->Parent)
      path = r->Caption + (path.empty() ? "" : "/") + path;
    return path;
  };
  // Count and Big share the caption Amount in two bands.
  inspector.Aliases().SetAsText("[Main=Main]\nCount=Amount\nName\n[Extra=Extra]\nBig=Amount\nRatio\n");
  inspector.SetInspectedObject(&s);
  const struct {
    const char* focus;
    const char* aliases;  // then rebuilt with these
    const char* expected;
  } cases[] = {
      // A whole match wins over a row that matches the caption only, before or after it.
      {"Big", "[Main=Main]\nCount=Amount\nName\n[Extra=Extra]\nBig=Amount\nRatio\n", "Extra/Amount"},
      {"Count", "[Extra=Extra]\nBig=Amount\nRatio\n[Main=Main]\nCount=Amount\nName\n", "Main/Amount"},
      // A renamed band: the property is found under its new caption.
      {"Ratio", "[Main=Main]\nCount=Amount\nName\n[Extra=More]\nBig=Amount\nRatio\n", "More/Ratio"},
      // Nothing matches at the focused level: the first row (the band of unnamed properties).
      {"Name", "[Main=Main]\nCount=Amount\nName=Title\n[Extra=More]\nBig=Amount\nRatio\n", "Other"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(inspector.FocusProperty(c.focus)) << c.focus;
    inspector.Aliases().SetAsText(c.aliases);  // a change rebuilds the rows
    EXPECT_EQ(focusedPath(), c.expected) << c.focus;
    inspector.Aliases().SetAsText("[Main=Main]\nCount=Amount\nName\n[Extra=Extra]\nBig=Amount\nRatio\n");
  }
}

TEST(Inspector, LayoutPerClassAndRebindingWithoutRebuild) {
  TTempFolder folder;
  const std::string file = folder.File("user.ini");
  TSample a, b;
  TSampleChild c;
  int rebuilds = 0;
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.StorageFile = file;
  inspector.OnFillClassesList = [](const TvqComponentList& objects, std::vector<TClass>& classes) {
    for (TObject* o : objects.Items())
      if (std::find(classes.begin(), classes.end(), o->ClassType()) == classes.end()) classes.push_back(o->ClassType());
  };
  inspector.SetInspectedObject(&a);
  EXPECT_EQ(inspector.LayoutKey(), "TSample");
  TvqInspectorRow* first = inspector.FindRow("Active");
  inspector.HeaderWidth = 321;
  // Other objects of the same class: the same rows, rebound.
  inspector.OnRowsChanged = [&] { ++rebuilds; };
  b.FName = "bee";
  inspector.SetInspectedObject(&b);
  EXPECT_EQ(inspector.FindRow("Active"), first);
  EXPECT_EQ(Lines(inspector.Dump(), {"Name"}), "  Name = bee\n");
  // Another class stores the layout under the old key and rebuilds.
  inspector.SetInspectedObjects({&a, &c});
  EXPECT_EQ(inspector.LayoutKey(), "MultipleClasses");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("TSample", "HeaderWidth", 0), 321);
  EXPECT_EQ(ini.ReadInteger("TSample.Name", "Expanded", -1), 1);
  inspector.SetInspectedObject(&a);
  EXPECT_EQ(inspector.HeaderWidth, 321);
  EXPECT_EQ(rebuilds, 3);

  // Without a file the layout is kept in the inspector itself.
  TvqInspectorModel memory{test::CurrentProgramDialogs()};
  memory.OnFillClassesList = inspector.OnFillClassesList;
  memory.SetInspectedObject(&a);
  memory.FindRow("Kinds")->Expanded = true;
  memory.SetInspectedObject(&c);
  EXPECT_FALSE(memory.FindRow("Kinds")->Expanded);
  memory.SetInspectedObject(&b);
  EXPECT_TRUE(memory.FindRow("Kinds")->Expanded);
}

}  // namespace
}  // namespace vq::test

using vq::test::TDragSample;
VQ_BEGIN_CLASS(TDragSample)
VQ_PROP(First, &TDragSample::FFirst, &TDragSample::FFirst);
VQ_PROP(Second, &TDragSample::FSecond, &TDragSample::FSecond);
VQ_PROP(Third, &TDragSample::FThird, &TDragSample::FThird);
VQ_END_CLASS

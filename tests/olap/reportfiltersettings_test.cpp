// The report's filters in the settings form: the item's captions, options
// and actions, when OK and the rows are enabled, which editor each filter
// kind gets, and how each editor loads its item and writes it back: dates
// remembered across reports, date-times keeping their milliseconds, the
// report server and the members of reference collections.
#include "olap/filters/reportfiltersettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeView>

#include "domain/halls/restaurants.h"
#include "domain/olap/extbases.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "enginefake.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/settings/settingsform.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/filterpropeditors.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "reffixture.h"
#include "refs/items/custprops.h"
#include "refs/sync/refremote.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

template <class T>
T* AddFilter(TFilterItems& items, tdCubeDim* dim) {
  return static_cast<T*>(items.Add(TFilterItem::CreateForDim(T::StaticClass(), dim)));
}

std::unique_ptr<TOLAPReportFilterSettings> SettingsOver(TFilterItems* items) {
  auto settings = std::make_unique<TOLAPReportFilterSettings>();
  if (items != nullptr) settings->SetArgs({TVarRec(static_cast<TObject*>(items))});
  return settings;
}

// The editor the inspector makes for a row of the settings, bound to it.
std::unique_ptr<TvqPropertyEditor> EditorOf(TOLAPReportFilterSettings& settings, const std::string& row) {
  std::vector<const TPropInfo*> props;
  CustomPropsOfInstance(&settings, props, 0);
  for (const TPropInfo* prop : props) {
    if (prop->Name != row) continue;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, &settings);
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, 1, nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    editor->SetPropEntry(0, &settings, prop);
    return editor;
  }
  return nullptr;
}

template <class E>
E& As(const std::unique_ptr<TvqPropertyEditor>& editor) {
  return *dynamic_cast<E*>(editor.get());
}

std::string FailureOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const Exception& e) {
    return e.what();
  }
  return "no failure";
}

class ReportFilterSettings : public RefFixture {
 protected:
  ReportFilterSettings() {
    RegisterStandardPropertyEditors();
    RegisterOLAPReportFilterEditors();
    RememberedFilterDates() = {TDateTime(0), TDateTime(0)};
    savedServer_ = RefServerName;
    RefServerName = "REFSRV";
    restaurants_ = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
    for (auto [ident, code, name] : {std::tuple{1, 11, "Pier"}, {2, 12, "Head office"}, {3, 13, "Harbour"}})
      Item<TVQ7Restaurant>(restaurants_, ident, [code = code, name = name](TVQ7Restaurant* r) {
        r->SetName(dynstr040(name));
        r->FCode = code;
        r->FStatus = rsActive;
      });
    auto* servers = Register(new TVQReportServers(), kReportServersRefNo, "REPORTSERVERS");
    for (auto [ident, name, host] : {std::tuple{1, "Reporting", "refsrv"}, {2, "Archive", "ARCHIVE"}})
      Item<TVQReportServer>(servers, ident, [name = name, host = host](TVQReportServer* s) {
        s->SetName(dynstr040(name));
        s->FStatus = rsActive;
        s->FNetworkName = SNString(host);
      });
    roles_ = Register(new TRoles(), kRolesRefNo, "ROLES");
    Item<TRole>(roles_, 7, [](TRole* r) { r->SetReportServer(1, true); });
    CurrentManUser().FRole = 7;
  }
  ~ReportFilterSettings() override {
    RefServerName = savedServer_;
    RememberedFilterDates() = {TDateTime(0), TDateTime(0)};
  }
  tdCubeDim* Dim(const std::string& field, const std::string& collection = "") {
    auto* dim = static_cast<tdVQ7CubeDim*>(structure_.Dims()->Add());
    dim->PutFieldName(field);
    dim->PutCaption(field);
    dim->PutCollectionName(collection);
    return dim;
  }

  tdCubeStruct structure_{tdVQ7CubeDim::StaticClass()};
  TReferentCollection* restaurants_ = nullptr;
  TReferentCollection* roles_ = nullptr;
  std::string savedServer_;
};

TEST_F(ReportFilterSettings, CaptionsOptionsAndActions) {
  TFilterItems items, companion;
  items.Companion = &companion;
  AddFilter<TvqReportServFilterItem>(companion, Dim("SERVER", "REPORTSERVERS"));
  AddFilter<TDateFilterItem>(items, Dim("Date"));
  AddFilter<TMiscFilterItem>(items, Dim("Waiter"));
  auto settings = SettingsOver(&items);
  EXPECT_EQ(settings->Caption, "Report filters");
  const std::string hint = "Use '-OldFiltersForm' command line switch to view old-style filters form";
  EXPECT_EQ(settings->GetCaptionsText(), "[Filtering=Filtering]//\r\ncustomFilter000=SERVER//" + hint +
                                             "\r\nreportFilter000=Date//" + hint + "\r\nreportFilter001=Waiter//" +
                                             hint);
  EXPECT_EQ(settings->GetFormOptions(), foOwnAliases);
  EXPECT_EQ(settings->GetDictionaryPrefix(), "configOLAPReportFilter");
  EXPECT_TRUE(settings->ActionNames().empty()) << "no Cube nor Receipts offered";

  items.CubeButton = items.ReceiptsButton = true;
  settings = SettingsOver(&items);
  EXPECT_EQ(settings->ActionNames(), (std::vector<std::string>{"SwitchToCube", "Checks"}));
  EXPECT_EQ(settings->GetActionCaption("SwitchToCube"), "Cube");
  EXPECT_EQ(settings->GetActionCaption("Checks"), "Receipts");
  TSettingsFormModel model(*settings, "", test::CurrentProgramDialogs());
  settings->RunAction("SwitchToCube");
  EXPECT_TRUE(items.CubeChosen);
  EXPECT_EQ(model.CloseRequested(), 1);
  settings->RunAction("Checks");
  EXPECT_TRUE(items.ReceiptsChosen);

  TOLAPReportFilterSettings wrong;
  EXPECT_NE(FailureOf([&] { wrong.SetArgs({TVarRec(5)}); }).find("is illegal variant type for instance"),
            std::string::npos);
}

TEST_F(ReportFilterSettings, OkAndRowsWaitForOneReportServer) {
  TFilterItems items, emptyCompanion, servers, others;
  auto* server = AddFilter<TvqReportServFilterItem>(servers, Dim("SERVER", "REPORTSERVERS"));
  AddFilter<TMiscSQLFilterItem>(others, Dim("NOTE"));
  AddFilter<TDateFilterItem>(items, Dim("Date"));
  struct Case {
    const char* name;
    TFilterItems* collection;
    TFilterItems* companion;
    int chosenServers;
    bool canApply, serverRow, otherRows;
  } cases[] = {
      {"no collection", nullptr, nullptr, 0, false, false, false},
      {"no companion", &items, nullptr, 0, false, true, true},
      {"an empty companion", &items, &emptyCompanion, 0, true, true, true},
      {"no server chosen", &items, &servers, 0, false, true, false},
      {"one server chosen", &items, &servers, 1, true, true, true},
      {"two servers chosen", &items, &servers, 2, false, true, false},
      {"a companion without a server filter", &items, &others, 0, false, false, false},
  };
  for (const Case& c : cases) {
    items.Companion = c.companion;
    server->GetSelectedItems()->Clear();
    for (int i = 0; i < c.chosenServers; ++i) server->GetSelectedItems()->AddObject("S", IdentObject(i + 1));
    auto settings = SettingsOver(c.collection);
    EXPECT_EQ(settings->CanApply(), c.canApply) << c.name;
    bool serverRow = true, otherRow = true;
    settings->EditProperty("CUSTOMFILTER000", serverRow);
    settings->EditProperty("reportFilter000", otherRow);
    EXPECT_EQ(serverRow, c.serverRow) << c.name;
    EXPECT_EQ(otherRow, c.otherRows) << c.name;
  }
}

TEST_F(ReportFilterSettings, EachFilterKindGetsItsRowAndEditor) {
  TFilterItems items, companion;
  items.Companion = &companion;
  AddFilter<TvqReportServFilterItem>(companion, Dim("SERVER", "REPORTSERVERS"));
  struct Case {
    TClass kind;
    const char* type;
    const char* editor;
  } cases[] = {
      {TvqDictFilterSingleItem::StaticClass(), "TvqDictFilterSingleItemProperty", "TvqDictFilterSingleItemEditor"},
      {TvqRestaurantFilterItem::StaticClass(), "TOLAPDictFilterItemProperty", "TOLAPDictFilterItemEditor"},
      {TDateFilterItem::StaticClass(), "TDateFilterItemProperty", "TDateFilterItemEditor"},
      {TMiscSQLFilterItem::StaticClass(), "TMiscSQLFilterItemProperty", "TMiscSQLFilterItemEditor"},
      {TMiscFilterItem::StaticClass(), "TMiscFilterItemProperty", "TMiscFilterItemEditor"},
      {TRangeIntFilterItem::StaticClass(), "TRangeIntFilterItemProperty", "TRangeIntFilterItemEditor"},
      {TRangeFloatFilterItem::StaticClass(), "TRangeFloatFilterItemProperty", "TRangeFloatFilterItemEditor"},
      {TTimeFilterItem::StaticClass(), "TTimeFilterItemProperty", "TTimeFilterItemEditor"},
      {TDateTimeFilterItem::StaticClass(), "TDateTimeFilterItemProperty", "TDateTimeFilterItemEditor"},
      // The one-value reference filter is edited as text.
      {TNewDictFilterItem::StaticClass(), "TNewDictFilterItemProperty", "TMiscSQLFilterItemEditor"},
  };
  for (const Case& c : cases) items.Add(TFilterItem::CreateForDim(c.kind, Dim("F", "RESTAURANTS")));
  AddFilter<TCheckBoxFilterItem>(items, Dim("VOID"));  // no row
  auto settings = SettingsOver(&items);
  std::vector<const TPropInfo*> props;
  CustomPropsOfInstance(settings.get(), props, 0);
  ASSERT_EQ(props.size(), std::size(cases) + 1);
  EXPECT_EQ(props[0]->Name, "customFilter000");
  EXPECT_EQ(props[0]->PropType->Name, "TvqReportServerSelectProperty");
  EXPECT_STREQ(GetPropertyEditorClass(props[0], settings.get())->Name, "TvqReportServerEditor");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TPropInfo* prop = props[i + 1];
    EXPECT_EQ(prop->Name, "reportFilter" + std::string(i < 10 ? "00" : "0") + std::to_string(i));
    EXPECT_EQ(prop->PropType->Name, cases[i].type);
    EXPECT_STREQ(GetPropertyEditorClass(prop, settings.get())->Name, cases[i].editor) << cases[i].type;
  }
}

TEST_F(ReportFilterSettings, DateRowsShareOneRememberedRange) {
  TFilterItems first, second;
  auto* a = AddFilter<TDateFilterItem>(first, Dim("Date"));
  a->FStartDate = EncodeDate(2026, 3, 1);
  a->FEndDate = EncodeDate(2026, 3, 31);
  auto settingsA = SettingsOver(&first);
  auto editor = EditorOf(*settingsA, "reportFilter000");
  ASSERT_NE(editor, nullptr);
  auto& dates = As<TDateFilterItemEditor>(editor);
  EXPECT_EQ(dates.Values().FromDate, EncodeDate(2026, 3, 1).Value()) << "nothing remembered yet";
  dates.Values().SetTillDate(EncodeDate(2026, 3, 15).Value());
  EXPECT_EQ(a->FEndDate.Value(), EncodeDate(2026, 3, 15).Value()) << "a change is written back at once";

  // Another report's date filter opens with that range.
  auto* b = AddFilter<TDateFilterItem>(second, Dim("Day"));
  auto settingsB = SettingsOver(&second);
  auto other = EditorOf(*settingsB, "reportFilter000");
  EXPECT_EQ(b->FStartDate.Value(), EncodeDate(2026, 3, 1).Value());
  EXPECT_EQ(b->FEndDate.Value(), EncodeDate(2026, 3, 15).Value());
  EXPECT_EQ(As<TDateFilterItemEditor>(other).Values().TillDate, EncodeDate(2026, 3, 15).Value());
}

TEST_F(ReportFilterSettings, ADateTimeKeepsItsMilliseconds) {
  TFilterItems items;
  auto* item = AddFilter<TDateTimeFilterItem>(items, Dim("Opened"));
  item->FStartDateTime = EncodeDateTime(2026, 10, 1, 13, 45, 30, 123);
  item->FEndDateTime = EncodeDateTime(2026, 10, 2, 6, 0, 0, 999);
  auto settings = SettingsOver(&items);
  auto editor = EditorOf(*settings, "reportFilter000");
  auto& values = As<TDateTimeFilterItemEditor>(editor).Values();
  EXPECT_EQ(values.StartDate, EncodeDate(2026, 10, 1).Value());
  EXPECT_NEAR(values.StartTime, EncodeTime(13, 45, 30, 123).Value(), 1e-9);
  values.SetStartDate(EncodeDate(2026, 9, 30).Value());
  int y, m, d, h, n, s, ms;
  DecodeDateTime(item->FStartDateTime, y, m, d, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({2026, 9, 30, 13, 45, 30, 123}));
  DecodeDateTime(item->FEndDateTime, y, m, d, h, n, s, ms);
  EXPECT_EQ(std::vector<int>({y, m, d, h, n, s, ms}), std::vector<int>({2026, 10, 2, 6, 0, 0, 999}));
}

TEST_F(ReportFilterSettings, ValueRowsWriteBackAndRefuseOtherKinds) {
  TFilterItems items;
  auto* ints = AddFilter<TRangeIntFilterItem>(items, Dim("Qnt"));
  auto* floats = AddFilter<TRangeFloatFilterItem>(items, Dim("Sum"));
  auto* sql = AddFilter<TMiscSQLFilterItem>(items, Dim("Note"));
  auto* value = AddFilter<TNewDictFilterItem>(items, Dim("Place"));
  auto* times = AddFilter<TTimeFilterItem>(items, Dim("Hour"));
  ints->FStartValue = 3;
  sql->FValue = "abc";
  value->FValue = "Pier";
  times->FEndTime = EncodeTime(18, 0, 0, 0);
  auto settings = SettingsOver(&items);
  auto intEditor = EditorOf(*settings, "reportFilter000");
  EXPECT_EQ(As<TRangeIntFilterItemEditor>(intEditor).Values().StartValue, 3);
  As<TRangeIntFilterItemEditor>(intEditor).Values().SetEndValue(9000000000);
  EXPECT_EQ(ints->FEndValue, 9000000000);
  auto floatEditor = EditorOf(*settings, "reportFilter001");
  As<TRangeFloatFilterItemEditor>(floatEditor).Values().SetStartValue(2.5);
  EXPECT_EQ(floats->FStartValue, 2.5);
  auto sqlEditor = EditorOf(*settings, "reportFilter002");
  EXPECT_EQ(As<TMiscSQLFilterItemEditor>(sqlEditor).Values().StringValue, "abc");
  As<TMiscSQLFilterItemEditor>(sqlEditor).Values().SetStringValue("x%");
  EXPECT_EQ(sql->FValue, "x%");
  auto valueEditor = EditorOf(*settings, "reportFilter003");
  EXPECT_EQ(As<TMiscSQLFilterItemEditor>(valueEditor).Values().StringValue, "Pier");
  As<TMiscSQLFilterItemEditor>(valueEditor).Values().SetStringValue("Harbour");
  EXPECT_EQ(value->FValue, "Harbour");
  auto timeEditor = EditorOf(*settings, "reportFilter004");
  auto& timeValue = As<TTimeFilterItemEditor>(timeEditor).TimeValue();
  EXPECT_EQ(timeValue.GetEndTime(), EncodeTime(18, 0, 0, 0).Value());
  timeValue.SetStartTime(EncodeTime(9, 30, 0, 0).Value());
  EXPECT_EQ(times->FStartTime.Value(), EncodeTime(9, 30, 0, 0).Value());

  // An editor bound to a row of another kind fails its assertion.
  struct Wrong {
    TvqPropertyEditorClass editor;
    const char* row;
    const char* failure;
  } wrong[] = {
      {TDateFilterItemEditor::StaticEditorClass(), "reportFilter000",
       "TDateFilterItemEditor.loadRangeData: illegal FilterItem received"},
      {TRangeFloatFilterItemEditor::StaticEditorClass(), "reportFilter000",
       "TRangeFloatFilterItemEditor.loadRangeFloatData: illegal FilterItem received"},
      {TMiscSQLFilterItemEditor::StaticEditorClass(), "reportFilter000",
       "TMiscSQLFilterItemEditor.loadMiscSQLData: illegal FilterItem received"},
      {TOLAPDictFilterItemEditor::StaticEditorClass(), "reportFilter002",
       "TOLAPDictFilterItemEditor.loadLongSets: illegal FilterItem received"},
      {TvqDictFilterSingleItemEditor::StaticEditorClass(), "reportFilter002",
       "TvqDictFilterSingleItemEditor.GetDomainDataClass: illegal FilterItem received"},
  };
  std::vector<const TPropInfo*> props;
  CustomPropsOfInstance(settings.get(), props, 0);
  for (const Wrong& w : wrong) {
    const TPropInfo* prop = nullptr;
    for (const TPropInfo* p : props)
      if (p->Name == w.row) prop = p;
    std::unique_ptr<TvqPropertyEditor> editor(w.editor->Create(nullptr, 1, nullptr));
    const std::string failure = FailureOf([&] { editor->SetPropEntry(0, settings.get(), prop); });
    EXPECT_NE(failure.find(w.failure), std::string::npos) << failure;
  }
}

TEST_F(ReportFilterSettings, TextFiltersOfferTheCubesValuesOnceAServerIsLoaded) {
  TFilterEngineScope engine;
  TCubeDimValues cube;
  auto* waiters = cube.Add();
  waiters->FDimName = "WAITERNAME";
  waiters->GetValues()->SetCommaText("Anna,Ben");
  filterEngine.valuesFilters = cube.SaveToString();

  TFilterItems items;
  tdCubeDim* dim = Dim("Waiter");
  dim->FSrcName = "WaiterName";
  auto* item = AddFilter<TMiscFilterItem>(items, dim);
  item->FValue = "Ben";
  auto settings = SettingsOver(&items);
  auto editor = EditorOf(*settings, "reportFilter000");
  auto& misc = As<TMiscFilterItemEditor>(editor);
  std::string offered = "?";
  misc.GetSelectValues(offered);
  EXPECT_EQ(offered, "") << "no server's cube loaded yet";
  items.ServerData = true;
  misc.GetSelectValues(offered);
  EXPECT_EQ(offered, "Anna,Ben");
  EXPECT_EQ(misc.GetSelected(), std::vector<std::string>{"Ben"});
  misc.SetSelected({"Anna", "Ben"});
  EXPECT_EQ(item->FValue, "Anna,Ben");
  std::vector<std::pair<std::string, std::string>> params;
  misc.GetEditParams(params);
  EXPECT_EQ(params,
            (std::vector<std::pair<std::string, std::string>>{{"checkComboBox.emptySelectionText", "Not filtered"}}));
}

TEST_F(ReportFilterSettings, TheReportServerRowTakesOnlyTheWorkingServer) {
  TFilterItems items, companion;
  items.Companion = &companion;
  int loads = 0;
  items.OnFilterSourceChanged = [&] {
    ++loads;
    return true;
  };
  auto* server = AddFilter<TvqReportServFilterItem>(companion, Dim("SERVER", "REPORTSERVERS"));
  AddFilter<TMiscFilterItem>(items, Dim("Waiter"));
  auto settings = SettingsOver(&items);
  EXPECT_FALSE(settings->CanApply());

  // The role lists one server: it is chosen at once, fixed, and its cube loaded.
  auto editor = EditorOf(*settings, "customFilter000");
  auto& row = As<TvqReportServerEditor>(editor);
  ASSERT_EQ(server->GetSelectedItems()->Count(), 1);
  EXPECT_EQ(server->GetSelectedItems()->Strings(0), "Reporting");
  EXPECT_TRUE(row.GetAttribute(paReadOnly));
  EXPECT_EQ(row.GetRefName(), kReportServersRefNo);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(items.ServerData);
  EXPECT_TRUE(settings->CanApply());
  bool enabled = true;
  settings->EditProperty("reportFilter000", enabled);
  EXPECT_TRUE(enabled);

  // With a second server listed the choice is open; another server than the
  // working one is refused after it was chosen, and no cube is loaded.
  static_cast<TRole*>(roles_->Find<TRole>(7))->SetReportServer(2, true);
  EXPECT_FALSE(row.GetAttribute(paReadOnly));
  const std::string failure = FailureOf([&] { row.SetRefValue(2); });
  EXPECT_NE(failure.find("Reports viewing from another server is disabled in this version: connect to server "
                         "'Archive' (ARCHIVE)"),
            std::string::npos)
      << failure;
  EXPECT_EQ(server->GetSelectedItems()->Strings(0), "Archive");
  EXPECT_FALSE(items.ServerData);
  EXPECT_EQ(loads, 1);
  row.SetRefValue(1);
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(items.ServerData);
}

TEST_F(ReportFilterSettings, RestaurantRowsAreASetByCollectionPosition) {
  TFilterItems items;
  CurrentManUser().FIdent = 0;
  auto* restaurants = AddFilter<TvqRestaurantFilterItem>(items, Dim("RESTAURANT", "RESTAURANTS"));
  restaurants->GetSelectedItems()->AddObject("Harbour", IdentObject(3));
  restaurants->GetSelectedItems()->AddObject("Gone", IdentObject(99));
  auto settings = SettingsOver(&items);
  auto editor = EditorOf(*settings, "reportFilter000");
  auto& set = As<TOLAPDictFilterItemEditor>(editor);
  EXPECT_EQ(set.GetElementRefNo(), kRestaurantsRefNo);
  TLongSet* bits = set.GetLongSetAt(0);
  ASSERT_NE(bits, nullptr);
  EXPECT_FALSE(bits->GetBit(0));
  EXPECT_TRUE(bits->GetBit(2)) << "Harbour is the third restaurant of the collection";

  // The head office is never offered; rows show the code before the name.
  std::vector<std::string> rows;
  set.GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    rows.push_back(row->Name());
    delete row;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"13 Harbour", "11 Pier"}));

  // Ticking Pier rewrites the choice in collection order; the stale entry is gone.
  TReferentItem* pier = restaurants_->Find<TVQ7Restaurant>(1);
  set.ChangeBit(pier, bits, true);
  ASSERT_EQ(restaurants->GetSelectedItems()->Count(), 2);
  EXPECT_EQ(restaurants->GetSelectedItems()->Strings(0), "Pier");
  EXPECT_EQ(ObjectIdent(restaurants->GetSelectedItems()->Objects(1)), 3);
  EXPECT_NE(FailureOf([&] { set.GetLongSetAt(1); }).find("only single item edit mode supported"), std::string::npos);
}

TEST_F(ReportFilterSettings, TheSettingsFormEditsTheCollectionsFilters) {
  TFilterItems items;
  auto* note = AddFilter<TMiscSQLFilterItem>(items, Dim("Note"));
  struct Case {
    bool ok;
    bool confirmed;
  } cases[] = {{true, true}, {false, false}};
  test::TScriptedContext context;
  for (const Case& c : cases) {
    std::string caption;
    context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
      caption = model.Item().Caption;
      auto* settings = ObjectAs<TOLAPReportFilterSettings>(&model.Item());
      EXPECT_EQ(settings ? settings->FilterItems() : nullptr, &items);
      auto editor = EditorOf(*settings, "reportFilter000");
      As<TMiscSQLFilterItemEditor>(editor).Values().SetStringValue("typed");
      return c.ok;
    });
    EXPECT_EQ(EditReportFilterSettings(items, context.Dialogs), c.confirmed);
    EXPECT_EQ(caption, "Report filters");
    EXPECT_EQ(note->FValue, "typed") << "the rows write into the items as they are edited";
  }
}

class ReportFilterForm : public ReportFilterSettings {
 protected:
  ReportFilterForm() { EnsureApplication(); }
  static TvqInspectorRow* Row(TfmSettingsForm& form, const std::string& name) {
    for (TvqInspectorRow* row : form.Inspector().Rows())
      if (row->Name == name) return row;
    return nullptr;
  }
};

TEST_F(ReportFilterForm, ChoosingTheServerInTheFormEnablesTheOtherRows) {
  roles_->Find<TRole>(7)->SetReportServer(2, true);
  TFilterItems items, companion;
  items.Companion = &companion;
  AddFilter<TvqReportServFilterItem>(companion, Dim("Report server", "REPORTSERVERS"));
  AddFilter<TMiscSQLFilterItem>(items, Dim("Note"));
  auto settings = SettingsOver(&items);
  TSettingsFormModel model(*settings, "", test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  TvqInspectorRow* server = Row(form, "customFilter000");
  ASSERT_NE(server, nullptr);
  ASSERT_NE(Row(form, "reportFilter000"), nullptr);
  EXPECT_FALSE(server->ReadOnly) << "two servers: the choice is open";
  EXPECT_TRUE(Row(form, "reportFilter000")->ReadOnly);
  EXPECT_FALSE(form.OkButton()->isEnabled());
  EXPECT_TRUE(form.Inspector().CommitValue(server, "1"));
  EXPECT_FALSE(Row(form, "reportFilter000")->ReadOnly);
  EXPECT_TRUE(form.OkButton()->isEnabled());
}

// A value row of several cells shows them on its own line, as the report's
// date range does, while its cells stay the rows below it to edit.
TEST_F(ReportFilterForm, AValueRowShowsItsCellsOnItsOwnLine) {
  TFilterItems items;
  auto* dates = AddFilter<TDateFilterItem>(items, Dim("Date"));
  dates->FStartDate = EncodeDate(2026, 12, 1);
  dates->FEndDate = EncodeDate(2026, 12, 15);
  auto* opened = AddFilter<TDateTimeFilterItem>(items, Dim("Opened"));
  opened->FStartDateTime = EncodeDateTime(2026, 12, 1, 8, 30, 0, 0);
  opened->FEndDateTime = EncodeDateTime(2026, 12, 2, 23, 0, 0, 0);
  auto* guests = AddFilter<TRangeIntFilterItem>(items, Dim("Guests"));
  guests->FStartValue = 2;
  guests->FEndValue = 8;
  AddFilter<TMiscSQLFilterItem>(items, Dim("Note"))->FValue = "%soup%";
  auto settings = SettingsOver(&items);
  TSettingsFormModel model(*settings, "", test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  const struct {
    const char* row;
    std::string shown;
  } cases[] = {
      {"reportFilter000",
       FormatDateTime("ddddd", EncodeDate(2026, 12, 1)) + " - " + FormatDateTime("ddddd", EncodeDate(2026, 12, 15))},
      {"reportFilter001", FormatDateTime("ddddd", EncodeDate(2026, 12, 1)) + " 08:30:00 - " +
                              FormatDateTime("ddddd", EncodeDate(2026, 12, 2)) + " 23:00:00"},
      {"reportFilter002", "2 - 8"},
      {"reportFilter003", "%soup%"},
  };
  auto* view = form.findChild<QTreeView*>();
  ASSERT_NE(view, nullptr);
  for (const auto& c : cases) {
    TvqInspectorRow* row = Row(form, c.row);
    ASSERT_NE(row, nullptr) << c.row;
    form.Inspector().LoadValue(row);
    EXPECT_TRUE(row->HasValue) << c.row;
    EXPECT_EQ(row->Value, c.shown) << c.row;
    EXPECT_FALSE(row->Children.empty()) << c.row << ": its cells are the rows below it";
    EXPECT_FALSE(form.Inspector().RowEditable(row)) << c.row << ": edited in its cells, not as one text";
  }
  // The view shows the same text in the row's value column.
  QAbstractItemModel* shown = view->model();
  bool found = false;
  for (int r = 0; r < shown->rowCount() && !found; ++r) {
    const QModelIndex top = shown->index(r, 0);
    for (int k = 0; k < shown->rowCount(top) && !found; ++k)
      if (shown->index(k, 0, top).data().toString() == "Date")
        found = shown->index(k, 1, top).data().toString().toStdString() == cases[0].shown;
    if (shown->index(r, 0).data().toString() == "Date")
      found = shown->index(r, 1).data().toString().toStdString() == cases[0].shown;
  }
  EXPECT_TRUE(found) << form.Inspector().Dump();
}

TEST_F(ReportFilterForm, TheSettingsFormShowsARowPerFilter) {
  TFilterItems items, companion;
  items.Companion = &companion;
  AddFilter<TvqReportServFilterItem>(companion, Dim("Report server", "REPORTSERVERS"));
  AddFilter<TvqRestaurantFilterItem>(items, Dim("Restaurant", "RESTAURANTS"));
  auto* dates = AddFilter<TDateFilterItem>(items, Dim("Date"));
  dates->FStartDate = EncodeDate(2026, 12, 1);
  dates->FEndDate = EncodeDate(2026, 12, 15);
  AddFilter<TTimeFilterItem>(items, Dim("Time"));
  AddFilter<TDateTimeFilterItem>(items, Dim("Opened"));
  AddFilter<TRangeIntFilterItem>(items, Dim("Guests"));
  AddFilter<TRangeFloatFilterItem>(items, Dim("Sum"));
  AddFilter<TMiscSQLFilterItem>(items, Dim("Note"))->FValue = "%soup%";
  AddFilter<TMiscFilterItem>(items, Dim("Waiter"));
  AddFilter<TNewDictFilterItem>(items, Dim("Place"))->FValue = "Pier";
  auto settings = SettingsOver(&items);
  TSettingsFormModel model(*settings, "", test::CurrentProgramDialogs());
  TfmSettingsFormVQ form(model);
  form.resize(480, 760);
  const std::string dump = form.Inspector().Dump();
  for (const char* caption :
       {"Report server", "Restaurant", "Date", "Time", "Opened", "Guests", "Sum", "Note", "Waiter", "Place"})
    EXPECT_NE(dump.find(caption), std::string::npos) << caption << "\n" << dump;
  EXPECT_NE(dump.find("Report server = 1"), std::string::npos) << "the one server chosen\n" << dump;
  // Every row open, so the picture shows the value rows of each kind.
  form.show();
  if (auto* view = form.findChild<QTreeView*>()) view->expandAll();
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "report_filter_settings"));
}

}  // namespace
}  // namespace vq::test

// The value editors over the demo chain: names of stored tables renamed,
// copied or left (parameter 80), codes already held by another item, the
// parameters' password and enumeration rows, the cube scheme's root table
// and a doser's menu items, all on the collections vq7refserv serves.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/longset.h"
#include "domain/halls/halls.h"
#include "domain/menu/accessors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/enumregistry.h"
#include "domain/money/currencies.h"
#include "domain/money/currencybans.h"
#include "domain/money/taxes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/reportitems.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "domain/stations/devices.h"
#include "domain/stations/dosing.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain/sync/collnotify.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/largeimages.h"
#include "inspector/editors/longsetedit.h"
#include "inspector/editors/smalleditprops.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/editors/valuerows.h"
#include "inspector/links/fieldnames.h"
#include "inspector/xsd/xsdlinks.h"
#include "kernel/programcontext.h"
#include "refs/items/classprops.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/typinfo.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {
// An object whose set holds privileges of one group, the group in Group.
class TGroupSetHolder : public TPersistent {
  VQ_OBJECT(TGroupSetHolder, TPersistent)
 public:
  int32_t FGroup = 0;
  TLongSet256 Set;
};
}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {
// A format object of a check view, bound to an item.
class TTestFormat : public TPersistent, public IFieldFormatObject {
  VQ_OBJECT(TTestFormat, TPersistent)
 public:
  TFormatKind FormatKind() const override { return Kind; }
  TObject* FormatBoundItem() const override { return Item; }
  std::string FormatFieldName() const override { return FFieldName; }
  TFormatKind Kind = fkField;
  TObject* Item = nullptr;
  std::string FFieldName, FFormat;
};
}  // namespace
}  // namespace vq::test

using vq::test::TGroupSetHolder;
VQ_BEGIN_CLASS(TGroupSetHolder)
VQ_PROP(Group, &TGroupSetHolder::FGroup, &TGroupSetHolder::FGroup);
VQ_END_CLASS

using vq::test::TTestFormat;
VQ_BEGIN_CLASS(TTestFormat)
VQ_PROP(FieldName, &TTestFormat::FFieldName, &TTestFormat::FFieldName);
VQ_PROP(Format, &TTestFormat::FFormat, &TTestFormat::FFormat);
VQ_END_CLASS

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class ValueDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }
  // An editor of an item's property, as the inspector makes it for the row.
  static std::unique_ptr<TvqPropertyEditor> Row(const std::vector<TObject*>& objects, const char* property) {
    const TPropInfo* prop = objects.front()->ClassType()->FindProperty(property);
    EXPECT_NE(prop, nullptr) << property;
    TvqPropertyEditorClass cls = GetPropertyEditorClass(prop, objects.front());
    EXPECT_NE(cls, nullptr) << property;
    std::unique_ptr<TvqPropertyEditor> editor(cls->Create(nullptr, int(objects.size()), nullptr));
    editor->SetDialogs(test::CurrentProgramDialogs());
    for (size_t i = 0; i < objects.size(); ++i) editor->SetPropEntry(int(i), objects[i], prop);
    return editor;
  }
  static std::string Text(TvqPropertyEditor& e) {
    std::string text;
    e.GetValueText(text);
    return text;
  }
  // The stored tables named name.
  static std::vector<Tvq7Table*> TablesNamed(const std::string& name) {
    std::vector<Tvq7Table*> found;
    TReferentCollection* tables = CollectionByRefNo(kTablesRefNo);
    for (int32_t i = 0; i < tables->GetCount(); ++i)
      if (auto* t = ObjectAs<Tvq7Table>(static_cast<TObject*>(tables->GetItem(i))); t && t->GetItemName() == name)
        found.push_back(t);
    return found;
  }
  TDemoLogin chain_;
};

TEST_F(ValueDemo, ATypedTableNameRenamesCopiesOrUndoesByParameter80) {
  test::TScriptedContext context;
  TParameter* action = GetParameter(kDemoNameActionParameter);
  ASSERT_NE(action, nullptr);
  auto* table = ObjectAs<Tvq7Table>(FindItemByRefNo(kTablesRefNo, 1, true));
  ASSERT_NE(table, nullptr);
  const int32_t tablesBefore = CollectionByRefNo(kTablesRefNo)->GetCount();
  std::vector<std::string> asked;
  struct Case {
    int32_t parameter;
    int answer;  // the question's button, when asked
    const char* typed;
    bool renamed, copied;
  } cases[] = {
      {2, 2, "U1", false, false},  // asked: Undo
      {1, -1, "C1", false, true},  // a copy, no question
      {2, 1, "C2", false, true},   // asked: Create Copy
      {2, 0, "R2", true, false},   // asked: Rename
      {0, -1, "R1", true, false},
  };
  int copies = 0;
  for (const Case& c : cases) {
    action->FShortValue = c.parameter;
    asked.clear();
    context.Dialogs.OnModal(&DefaultAskItemNameAction, [&](const std::string& q) {
      asked.push_back(q);
      return c.answer;
    });
    const std::string before = table->GetItemName();
    auto row = Row({table}, "Name");
    ASSERT_STREQ(row->EditorClassName(), "TItemMNameEdit");
    if (c.renamed)
      EXPECT_NO_THROW(row->SetValue(c.typed)) << c.typed;
    else
      EXPECT_THROW(row->SetValue(c.typed), EPropertyUnchanged) << c.typed;
    EXPECT_EQ(asked.size(), c.parameter == 2 ? 1u : 0u) << c.typed;
    if (!asked.empty()) {
      EXPECT_EQ(asked[0], "What kind of action do you want to perform with selected items?");
    }
    EXPECT_EQ(table->GetItemName(), c.renamed ? c.typed : before) << c.typed;
    const auto named = TablesNamed(c.typed);
    if (c.copied) {
      ++copies;
      ASSERT_EQ(named.size(), 1u) << c.typed;
      EXPECT_NE(named[0], table);
      EXPECT_EQ(named[0]->FHall.Value(), table->FHall.Value()) << "the copy keeps its hall";
      EXPECT_FALSE(named[0]->HasFlag(TReferentItem::rfNew)) << "the copy is stored";
    } else {
      EXPECT_EQ(named.size(), c.renamed ? 1u : 0u) << c.typed;
    }
  }
  EXPECT_EQ(CollectionByRefNo(kTablesRefNo)->GetCount(), tablesBefore + copies);
}

TEST_F(ValueDemo, ACodeAnotherDishHoldsAsksAndTakesTheNextFreeOne) {
  test::TScriptedContext context;
  TReferentCollection* menu = CollectionByRefNo(kMenuItemsRefNo);
  std::vector<TVQ7MenuItem*> dishes;
  for (int32_t i = 0; i < menu->GetCount() && dishes.size() < 2; ++i)
    if (auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i))); d && d->GetCode() > 0)
      dishes.push_back(d);
  ASSERT_EQ(dishes.size(), 2u);
  TVQ7MenuItem *dish = dishes[0], *other = dishes[1];
  const int32_t own = dish->GetCode(), taken = other->GetCode();
  auto row = Row({dish}, "Code");
  ASSERT_STREQ(row->EditorClassName(), "TItemRefCodeEdit");
  EXPECT_FALSE(row->GetAttribute(paMultiSelect));
  std::vector<std::string> asked;
  bool answer = false;
  context.Dialogs.OnQuestion = [&](const std::string& q) {
    asked.push_back(q);
    return answer;
  };
  // No: nothing changes.
  EXPECT_THROW(row->SetValue(std::to_string(taken)), EPropertyUnchanged);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Code " + std::to_string(taken) + " is already assigned to item '" + other->GetItemName() +
                          "' (" + other->GetClassCaption() + "). Replace with valid code?");
  EXPECT_EQ(dish->GetCode(), own);
  // Yes: the next free code of the menu, which no other dish holds.
  answer = true;
  row->SetValue(std::to_string(taken));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_NE(dish->GetCode(), taken);
  EXPECT_GT(dish->GetCode(), 0);
  for (int32_t i = 0; i < menu->GetCount(); ++i) {
    auto* d = ObjectAs<TVQ7MenuItem>(static_cast<TObject*>(menu->GetItem(i)));
    if (d != nullptr && d != dish) {
      ASSERT_NE(d->GetCode(), dish->GetCode()) << d->GetItemName();
    }
  }
  // A free code is stored without a question; text that is no number is refused.
  const int32_t free = dish->GetCode();
  dish->SetCode(own);
  row->SetValue(std::to_string(free));
  EXPECT_EQ(dish->GetCode(), free);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_THROW(row->SetValue("12A"), Exception);
  EXPECT_EQ(dish->GetCode(), free);
}

TEST_F(ValueDemo, ParameterRowsMaskPasswordsAndOfferTheirEnumerationWithinBounds) {
  TParameter* password = GetParameter(kDemoPasswordParameter);
  TParameter* plain = GetParameter(kDemoBoolParameter + 2);
  TParameter* mode = GetParameter(kDemoEnumParameter);
  ASSERT_TRUE(password && plain && mode);
  plain->FStringValue = dynstr255("Thank you");
  struct Case {
    std::vector<TObject*> objects;
    const char* shown;
    bool multiSelect;
  } cases[] = {
      {{password}, "********", false},
      {{plain}, "Thank you", true},
      {{plain, password}, "********", false},
  };
  for (const Case& c : cases) {
    auto row = Row(c.objects, "StringValue");
    ASSERT_STREQ(row->EditorClassName(), "TParameterStringValue");
    EXPECT_EQ(Text(*row), c.shown);
    EXPECT_EQ(row->GetAttribute(paMultiSelect), c.multiSelect);
  }
  EXPECT_EQ(password->FStringValue.Value(), "s3cret") << "masking never writes";

  auto row = Row({mode}, "EnumValue");
  ASSERT_STREQ(row->EditorClassName(), "TParameterEnumEdit");
  std::vector<std::string> offered;
  row->GetValues([&](const std::string& v, TObject*) { offered.push_back(v); });
  EXPECT_EQ(offered, (std::vector<std::string>{"ffmFilter", "ffmFilterAndData"}));
  EXPECT_EQ(Text(*row), "ffmFilter");
  row->SetValue("FFMFILTERANDDATA");
  EXPECT_EQ(mode->GetShortValue(), 2);
  EXPECT_EQ(Text(*row), "ffmFilterAndData");
  for (int attribute : {paValueList, paMultiSelect, paRevertable}) EXPECT_TRUE(row->GetAttribute(attribute));
  for (int attribute : {paSubProperties, paDialog, paReadOnly, paSortList}) EXPECT_FALSE(row->GetAttribute(attribute));
}

TEST_F(ValueDemo, TheSchemesRootTableAndTheDishesADoserPours) {
  auto* scheme = ObjectAs<Tvq7OlapCubeScheme>(FindItemByRefNo(kOlapCubeSchemesRefNo, kDemoSalesScheme, true));
  ASSERT_NE(scheme, nullptr);
  auto root = Row({scheme}, "RootTable");
  ASSERT_STREQ(root->EditorClassName(), "TRootTableView");
  EXPECT_EQ(Text(*root), "Sales");
  EXPECT_TRUE(root->GetAttribute(paReadOnly));
  const int32_t kept = scheme->FRootTable;
  scheme->FRootTable = 999999;
  EXPECT_EQ(Text(*root), "Unknown Table");
  // In the data language, not in the interface's.
  ASSERT_EQ(DictList().GetDictCount(), 1) << "the built-in language only";
  {
    auto german = std::make_unique<TDictionary>();
    german->LangName = "Deutsch";
    german->ToCharset = 204;
    german->AddTranslate("Unknown Table", "Unbekannte Tabelle", false);
    DictList().Add(std::move(german));
    const std::string name = MainDataDict().LangName;
    const auto charset = MainDataDict().ToCharset;
    MainDataDict().LangName = "Deutsch";
    MainDataDict().ToCharset = 204;
    ScopeExit restore([&] {
      DictList().Clear();
      MainDataDict().LangName = name;
      MainDataDict().ToCharset = charset;
    });
    EXPECT_EQ(Text(*root), "Unbekannte Tabelle");
  }
  scheme->FRootTable = kept;

  // Two dosers (not stored) pour demo dishes; a gone dish is left out.
  auto* first = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  auto* second = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 2, true));
  ASSERT_TRUE(first && second);
  TDosingDevice a, b;
  a.GetDosingDeviceAssigns()->CreateItem(1);
  a.GetDosingDeviceAssigns()->CreateItem(999999);
  b.GetDosingDeviceAssigns()->CreateItem(2);
  auto list = Row({&a, &b}, "DosingDeviceAssigns");
  ASSERT_STREQ(list->EditorClassName(), "TDosingDeviceLst");
  EXPECT_EQ(Text(*list), std::to_string(first->GetCode()) + " " + first->GetItemName() + ", " +
                             std::to_string(second->GetCode()) + " " + second->GetItemName());
  EXPECT_TRUE(list->GetAttribute(paReadOnly));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The row of a custom or item-bound property of an object, by name.
std::unique_ptr<TvqPropertyEditor> BoundRow(TObject* object, const std::string& name) {
  std::vector<const TPropInfo*> custom;
  CustomPropsOfInstance(object, custom, 0);
  for (const TPropInfo* p : custom)
    if (p->Name == name) {
      std::unique_ptr<TvqPropertyEditor> editor(GetPropertyEditorClass(p, object)->Create(nullptr, 1, nullptr));
      editor->SetPropEntry(0, object, p);
      return editor;
    }
  ADD_FAILURE() << "no row " << name;
  return nullptr;
}

std::string DayText(int64_t day) { return DateToStr(TDateTime(double(day))); }

TEST_F(ValueDemo, ACubeFieldsFilterRowTellsItsWindowAndShowsOnlyTheSubRowsThatApply) {
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kDemoFirstCube, true));
  ASSERT_NE(cube, nullptr);
  Tvq7OlapCubeField* field = cube->GetFields()->ItemAt(0);
  field->FFlags.Include(tfCubePropFilter);
  const std::string name =
      GetCollectionLinkPrefix(kOlapCubeFieldDetailsRefNo) + Format("%.10d%d", {cube->GetIdent(), field->GetIdent()});
  auto row = BoundRow(cube, name);
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->EditorClassName(), "TOLAPCubeFilteredFieldProperty");
  EXPECT_TRUE(row->GetAttribute(paVolatileSubProps));
  field->FFltMinValue = 46000;
  field->FFltMaxValue = 46031;
  struct Case {
    TFieldFilterMode filter;
    TFieldDateFilterMode mode;
    uint16_t before;
    std::string shown;
    std::vector<std::string> subRows;
  } cases[] = {
      {ffmNone, dfmMinMaxValue, 0, "Not filtered", {"FilterType"}},
      {ffmFilter,
       dfmMinMaxValue,
       0,
       DayText(46000) + " - " + DayText(46031),
       {"FilterType", "FltMinDate", "FltMaxDate", "FltDateMode"}},
      {ffmFilterAndData, dfmXMonths, 0, "", {"FilterType", "FltDateMode", "FltDateValue"}},
      {ffmFilter, dfmXWeeks, 3, "", {"FilterType", "FltDateMode", "FltDateValue"}},
  };
  for (Case& c : cases) {
    field->FFilterType = c.filter;
    field->FFltDateMode = c.mode;
    field->FFltDateValue = c.before;
    if (c.mode == dfmXMonths) c.shown = "Current month (from " + DayText(field->RelativeDateMin()) + ")";
    if (c.mode == dfmXWeeks) c.shown = "Current week and 3 before (from " + DayText(field->RelativeDateMin()) + ")";
    row->SetPropEntry(0, cube, row->GetPropInfo());
    EXPECT_EQ(Text(*row), c.shown);
    std::vector<std::string> shown;
    row->GetProperties(nullptr, [&](TvqPropertyEditor* sub) {
      if (!sub->GetAttribute(paHidden)) shown.push_back(sub->Name());
      // A bound of a window between two dates is edited there; never read-only when shown.
      if (!sub->GetAttribute(paHidden) && sub->Name().starts_with("FltM")) {
        EXPECT_FALSE(sub->GetAttribute(paReadOnly));
      }
    });
    std::sort(shown.begin(), shown.end());
    std::sort(c.subRows.begin(), c.subRows.end());
    EXPECT_EQ(shown, c.subRows) << c.shown;
  }
  // A field the cube no longer has.
  auto gone = BoundRow(cube, GetCollectionLinkPrefix(kOlapCubeFieldDetailsRefNo) + Format("%.10d%d", {0, 0}));
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(Text(*gone), "N/A");
  EXPECT_TRUE(gone->GetAttribute(paHidden));
}

TEST_F(ValueDemo, StatusRowsOfACubeAndOfACashGroupOnTheReportServer) {
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kDemoFirstCube, true));
  auto* statuses = ObjectAs<Tvq7OLAPCubeStatuses>(CollectionByRefNo(kOlapCubeStatusesRefNo));
  ASSERT_TRUE(cube && statuses);
  const TPropInfo* byServer = nullptr;
  std::vector<const TPropInfo*> rows;
  GetRefPropsPropInfos(cube->ClassType(), rows, 0, true);
  for (const TPropInfo* p : rows)
    if (p->PropType == TypeInfoOf<TLinkToOLAPCubeStatus>() && p->Index == kDemoReportServer) byServer = p;
  ASSERT_NE(byServer, nullptr);
  auto row = std::unique_ptr<TvqPropertyEditor>(GetPropertyEditorClass(byServer, cube)->Create(nullptr, 1, nullptr));
  ASSERT_STREQ(row->EditorClassName(), "TOlapCubeStatusProperty");
  Tvq7OLAPCubeStatus* status = statuses->FindStatus(kDemoReportServer, kOlapCubesRefNo, cube->GetIdent());
  if (status != nullptr) {
    status->BeginEdit();
  } else {
    status = ObjectAs<Tvq7OLAPCubeStatus>(static_cast<TObject*>(statuses->CreateNewItem(0)));
    status->FRepsServerID = TLinkToReportsServer(kDemoReportServer);
    status->FrefNo = kOlapCubesRefNo;
    status->FobjID = TLinkToSomeItem(cube->GetIdent());
  }
  const TDateTime built(46010.5);
  struct Case {
    TDateTime last;
    bool error;
    std::string shown;
  } cases[] = {
      {TDateTime(0), false, "N/A"},
      {built, false, "Ok, " + DateTimeToStr(built)},
      {built, true, "Error: no connection"},
      {TDateTime(0), true, "Error: no connection"},
  };
  for (const Case& c : cases) {
    status->FLastTime = c.last;
    status->FWasError = c.error;
    status->FLastError = dynstr255("no connection");
    if (status->IsEditing()) status->Post();
    row->SetPropEntry(0, cube, byServer);
    EXPECT_EQ(Text(*row), c.shown);
    EXPECT_TRUE(row->GetAttribute(paReadOnly));
    std::vector<std::string> subRows;
    row->GetProperties(nullptr, [&](TvqPropertyEditor* sub) {
      subRows.push_back(sub->Name());
      EXPECT_TRUE(sub->GetAttribute(paReadOnly)) << sub->Name();
    });
    std::sort(subRows.begin(), subRows.end());
    EXPECT_EQ(subRows, (std::vector<std::string>{"LastError", "LastStopTime", "LastTime", "LastTryTime", "NextTime",
                                                 "RecalcTime", "WasError"}));
    status->BeginEdit();
  }
  status->Cancel();

  // The cash group's data status: made by the server's rule, shown as its last shift and data.
  auto* group = ObjectAs<TCashGroup>(FindItemByRefNo(kCashGroupsRefNo, 1, true));
  auto* dataStatuses = ObjectAs<TCashServDataStatuses>(CollectionByRefNo(kCashServDataStatusesRefNo));
  ASSERT_TRUE(group && dataStatuses);
  rows.clear();
  GetRefPropsPropInfos(group->ClassType(), rows, 0, true);
  const TPropInfo* data = nullptr;
  for (const TPropInfo* p : rows)
    if (p->PropType == TypeInfoOf<TLinkToCashServDataStatus>() && p->Index == kDemoReportServer) data = p;
  ASSERT_NE(data, nullptr);
  auto dataRow = std::unique_ptr<TvqPropertyEditor>(GetPropertyEditorClass(data, group)->Create(nullptr, 1, nullptr));
  ASSERT_STREQ(dataRow->EditorClassName(), "TCashServDataStatusProperty");
  if (dataStatuses->FindStatus(kDemoReportServer, group->GetIdent(), false) == nullptr) {
    dataRow->SetPropEntry(0, group, data);
    EXPECT_EQ(Text(*dataRow), "N/A");
  }
  TCashServDataStatus* kept = dataStatuses->FindStatus(kDemoReportServer, group->GetIdent(), true);
  ASSERT_NE(kept, nullptr);
  kept->BeginEdit();
  kept->FLastGlobalShift = 42;
  kept->FLastDataReceived = built;
  kept->Post();
  dataRow->SetPropEntry(0, group, data);
  EXPECT_EQ(Text(*dataRow), "Last shift: 42, last data: " + DateTimeToStr(built));
  std::vector<std::string> subRows;
  dataRow->GetProperties(nullptr, [&](TvqPropertyEditor* sub) { subRows.push_back(sub->Name()); });
  EXPECT_EQ(std::count(subRows.begin(), subRows.end(), "ReportServerID"), 0);
  EXPECT_EQ(std::count(subRows.begin(), subRows.end(), "CashGroupID"), 0);
  EXPECT_EQ(std::count(subRows.begin(), subRows.end(), "LastGlobalShift"), 1);
}

TEST_F(ValueDemo, AScheduledReportsRecipientsAreEditedAsLinksToRolesAndEmployees) {
  TReferentCollection* roles = GetCollectionByRefNo(kRolesRefNo, true, true);
  TReferentCollection* employees = GetCollectionByRefNo(kEmployeesRefNo, true, true);
  TReferentCollection* reports = GetCollectionByRefNo(kScheduledReportsRefNo, true, true);
  TReferentCollection* recipients = GetCollectionByRefNo(kScheduledReportRecipientsRefNo, true, true);
  ASSERT_TRUE(roles && employees && reports && recipients);
  ASSERT_GE(roles->GetCount(), 2);
  ASSERT_GE(employees->GetCount(), 1);
  TReferentItem* firstRole = roles->Item(0);
  TReferentItem* secondRole = roles->Item(1);
  TReferentItem* employee = employees->Item(0);
  auto* report = ObjectAs<TScheduledReport>(static_cast<TObject*>(reports->CreateNewItem(0)));
  report->Post();
  auto add = [&](TReferentItem* target) {
    auto* r = ObjectAs<TScheduledReportRecipient>(static_cast<TObject*>(recipients->CreateNewItem(0)));
    r->FRefNo = target->GetCollection()->GetRefID();
    r->FObjID = target->GetIdent();
    r->FParent = report->GetIdent();
    r->Post();
    return r->GetIdent();
  };
  add(firstRole);
  const int32_t kept = add(employee);
  auto row = Row({report}, "ReceipientsList");
  ASSERT_STREQ(row->EditorClassName(), "TPropEditScheduledReportRecipients");
  EXPECT_EQ(Text(*row), "[2 items]");
  EXPECT_TRUE(row->GetAttribute(paDialog));
  EXPECT_FALSE(row->GetAttribute(paMultiSelect));

  std::vector<TReferentItem*> offered;
  XsdItemListFormHook.Set([&](const std::string& caption, const std::vector<int32_t>& refNos,
                              std::vector<TReferentItem*>& items, TUserDialogs&) {
    EXPECT_EQ(refNos, (std::vector<int32_t>{kRolesRefNo, kEmployeesRefNo}));
    // A scheduled report is named by its OLAP report.
    EXPECT_EQ(caption, "Scheduled report '" + report->GetName() + "' recipients list");
    offered = items;
    items = {employee, secondRole};
    return true;
  });
  ScopeExit reset([] { XsdItemListFormHook.Reset(); });
  TEditInfo info;
  EXPECT_THROW(row->ButtonClick(info), EPropertyUnchanged);
  EXPECT_EQ(offered, (std::vector<TReferentItem*>{firstRole, employee}));
  // The first role's recipient went, the employee's kept its item, the second role was added.
  std::vector<std::pair<int32_t, int32_t>> left;
  for (int32_t i = 0; i < recipients->GetCount(); ++i) {
    auto* r = ObjectAs<TScheduledReportRecipient>(static_cast<TObject*>(recipients->Item(i)));
    if (r != nullptr && r->FParent == report->GetIdent()) left.emplace_back(r->FRefNo, r->FObjID);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::pair<int32_t, int32_t>>{{kRolesRefNo, secondRole->GetIdent()},
                                                            {kEmployeesRefNo, employee->GetIdent()}}));
  EXPECT_NE(recipients->Find(kept), nullptr) << "a kept recipient keeps its item";
  EXPECT_EQ(Text(*row), "[2 items]");
}

TEST_F(ValueDemo, ADevicesDriverModuleIsChosenAmongItsStationsConfiguredModules) {
  // The server's module list as the manager holds it, and station 1's
  // configuration: a fiscal printer module twice, a drawer module, a doser
  // module by its flag.
  TWModDescList* modules = GetWorkModDescList(false);
  ScopeExit forget([&] { modules->FreeAll(); });
  struct Module {
    const char* file;
    int32_t ident, flags;
    const char* name;
    const char* head;
  } described[] = {{"PRNFR.DLL", 7, 0, "Fiscal printer", ""},
                   {"DRAWER.DLL", 8, 0, "Cash drawer", ""},
                   {"DOSE.DLL", 9, 0x1000, "Beer doser", ""},
                   {"PLUG.DLL", 10, 0, "Fiscal printer", "PRNFR.DLL"}};
  for (const Module& m : described) {
    auto* d = new TWModDescript;
    d->FFileName = m.file;
    d->FModIdent = m.ident;
    d->FFlags = m.flags;
    d->FDispName = m.name;
    d->FHeadFile = m.head;
    modules->AddSorted(d);
  }
  auto* station = ObjectAs<TCashStation>(FindItemByRefNo(kStationsRefNo, 1, true));
  ASSERT_NE(station, nullptr);
  TCashConfList& configs = *station->ConfigList;
  configs.Add("PRNFR.DLL", 7, 0)->FModClass = 1200;
  configs.Add("PRNFR.DLL", 7, 1)->FModClass = 1200;
  configs.Add("DRAWER.DLL", 8, 0)->FModClass = 1220;
  configs.Add("DOSE.DLL", 9, 0);
  ScopeExit unconfigure([&] { configs.FreeAll(); });

  auto* printer = ObjectAs<TVQ7Device>(FindItemByRefNo(kDevicesRefNo, kDemoReceiptPrinter, true));
  auto* drawer = ObjectAs<TVQ7Device>(FindItemByRefNo(kDevicesRefNo, kDemoDrawer, true));
  ASSERT_TRUE(printer && drawer);
  struct Case {
    TVQ7Device* device;
    std::vector<std::string> offered;
  } cases[] = {{printer, {"Fiscal printer #1", "Fiscal printer #2"}}, {drawer, {"Cash drawer #1"}}};
  for (const Case& c : cases) {
    auto row = Row({c.device}, "Module");
    ASSERT_STREQ(row->EditorClassName(), "TDeviceWModEdit");
    std::vector<std::string> offered;
    row->GetValues([&](const std::string& v, TObject*) { offered.push_back(v); });
    EXPECT_EQ(offered, c.offered) << c.device->GetItemName();
    EXPECT_FALSE(row->GetAttribute(paMultiSelect));
  }
  auto row = Row({printer}, "Module");
  printer->FModule = String12("");
  EXPECT_EQ(Text(*row), "Unknown device");
  struct Typed {
    const char* typed;
    const char* module;
    int32_t ident, number;
    const char* shown;
  } typed[] = {
      {"Fiscal printer #2", "PRNFR.DLL", 7, 1, "Fiscal printer #2"},
      {"  fiscal PRINTER  #1", "PRNFR.DLL", 7, 0, "Fiscal printer #1"},
      {"Nothing like it #2", "PRNFR.DLL", 7, 1, "Fiscal printer #2"},  // only the number changes
      {"Beer doser", "DOSE.DLL", 9, 0, "Beer doser #1"},
  };
  for (const Typed& t : typed) {
    row->SetValue(t.typed);
    EXPECT_EQ(printer->FModule.Value(), t.module) << t.typed;
    EXPECT_EQ(printer->FModuleIdent, t.ident) << t.typed;
    EXPECT_EQ(printer->FModuleNum, t.number) << t.typed;
    EXPECT_EQ(Text(*row), t.shown) << t.typed;
  }
  // Station 2 configures none of these: the name without a number.
  auto* kitchen = ObjectAs<TVQ7Device>(FindItemByRefNo(kDevicesRefNo, kDemoKitchenPrinter, true));
  kitchen->FModule = String12("DRAWER.DLL");
  kitchen->FModuleIdent = 8;
  EXPECT_EQ(Text(*Row({kitchen}, "Module")), "Cash drawer");
  kitchen->FStation = TLinkToStation(0);
  EXPECT_EQ(Text(*Row({kitchen}, "Module")), "Unknown device");
}

// The demo's privileges under their groups, chosen one group at a time.
class TOneGroupPrivileges : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TOneGroupPrivileges, TLongSetProperty);
  int32_t GetElementRefNo() override { return kPrivilegesRefNo; }
  bool GetOneGroupOnlyMode() override { return true; }
  TReferentItem* GroupOfElement(TReferentItem* element) override {
    auto* privilege = ObjectAs<TPrivilege>(static_cast<TObject*>(element));
    return privilege ? FindItemByRefNo(kPrivilegeGroupsRefNo, privilege->FParent, false) : nullptr;
  }
  TLongSet* GetLongSetAt(int index) override {
    auto* holder = dynamic_cast<TGroupSetHolder*>(GetComponent(index));
    return holder ? &holder->Set : nullptr;
  }
};

TRole* FirstRole() {
  TReferentCollection* roles = CollectionByRefNo(kRolesRefNo);
  for (int32_t i = 0; roles != nullptr && i < roles->GetCount(); ++i)
    if (auto* role = ObjectAs<TRole>(static_cast<TObject*>(roles->GetItem(i))); role && role->GetIdent() != 0)
      return role;
  return nullptr;
}

std::string Bits(const TLongSet& set) {
  std::string text;
  for (int32_t b = 0; b <= set.GetMaxIndex(); ++b)
    if (set.GetBit(b)) text += (text.empty() ? "" : ",") + std::to_string(b);
  return text;
}

TEST_F(ValueDemo, TheChooserInOneGroupModeKeepsTheElementsOfOneGroup) {
  test::TScriptedContext context;
  TGroupSetHolder holder;
  TOneGroupPrivileges editor(nullptr, 1, nullptr);
  editor.SetDialogs(context.Dialogs);
  editor.SetPropEntry(0, &holder, TGroupSetHolder::StaticClass()->FindProperty("Group"));
  const std::vector<TReferentItem*> groups = editor.Groups();
  ASSERT_GE(groups.size(), 2u);
  TReferentItem *first = groups[0], *second = groups[1];
  // The elements of each group, by caption.
  std::map<TReferentItem*, std::vector<TReferentItem*>> members;
  for (const auto& [caption, item] : editor.Elements()) members[editor.GroupOfElement(item)].push_back(item);
  ASSERT_GE(members[first].size(), 2u);
  EXPECT_EQ(Text(editor), "") << "no group chosen";

  // "+" does nothing while no group is chosen.
  TEditInfo plus;
  plus.ButtonIndex = 1;
  editor.ButtonClick(plus);
  EXPECT_TRUE(holder.Set.IsEmpty());

  context.Dialogs.OnModal(&RunLongSetChooser, [&](TLongSetChooseModel& m) {
    EXPECT_TRUE(m.OneGroup());
    EXPECT_EQ(m.SelectedGroup(), nullptr);
    const int a1 = m.FindNode(members[first][0]->GetName()), a2 = m.FindNode(members[first][1]->GetName());
    const int b1 = m.FindNode(members[second][0]->GetName());
    const int groupA = m.FindNode(first->GetName()), groupB = m.FindNode(second->GetName());
    m.Toggle(a1, TLongSetChooseModel::tToggle);
    m.Toggle(a2, TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.SelectedGroup(), first);
    EXPECT_EQ(m.State(a1), TLongSetChooseModel::kChecked);
    // An element of the other group takes the choice over: the first group's elements go.
    m.Toggle(b1, TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.SelectedGroup(), second);
    EXPECT_EQ(m.State(a1), TLongSetChooseModel::kUnchecked);
    EXPECT_EQ(m.State(groupA), TLongSetChooseModel::kUnchecked);
    EXPECT_EQ(Bits(*m.Working()), std::to_string(editor.GetItemBit(members[second][0])));
    // Its last element unchecked: no group is chosen.
    m.Toggle(b1, TLongSetChooseModel::tToggle);
    EXPECT_EQ(m.SelectedGroup(), nullptr);
    // A whole group at once.
    m.Toggle(groupA, TLongSetChooseModel::tSet);
    EXPECT_EQ(m.SelectedGroup(), first);
    EXPECT_EQ(m.State(groupA), TLongSetChooseModel::kFully);
    EXPECT_EQ(m.State(groupB), TLongSetChooseModel::kUnchecked);
    return true;
  });
  EXPECT_NO_THROW(editor.Edit(false));
  EXPECT_EQ(holder.FGroup, first->GetIdent());
  EXPECT_EQ(holder.Set.CountBits(), int32_t(members[first].size()));
  EXPECT_EQ(Text(editor), first->GetName());

  // The chosen group shows as chosen while the chooser opens on it.
  context.Dialogs.OnModal(&RunLongSetChooser, [&](TLongSetChooseModel& m) {
    EXPECT_EQ(m.SelectedGroup(), first);
    EXPECT_EQ(m.State(m.FindNode(first->GetName())), TLongSetChooseModel::kFully);
    return true;
  });
  EXPECT_THROW(editor.Edit(false), EPropertyUnchanged) << "OK without a change";

  // "-" clears the chosen group's elements, "*" twice restores them.
  struct Press {
    int button;
    int32_t count;
  } presses[] = {{3, 0}, {3, int32_t(members[first].size())}, {2, 0}, {1, int32_t(members[first].size())}};
  for (const Press& p : presses) {
    TEditInfo info;
    info.ButtonIndex = p.button;
    editor.ButtonClick(info);
    EXPECT_EQ(holder.Set.CountBits(), p.count) << "button " << p.button;
  }

  // Typing: the same group (any case) changes nothing; another group
  // clears the set; an ident is taken as typed.
  struct Typed {
    std::string text;
    int32_t group;
    bool cleared;
  } typed[] = {{UpperCase(first->GetName()), first->GetIdent(), false},
               {second->GetName(), second->GetIdent(), true},
               {std::to_string(first->GetIdent()), first->GetIdent(), true},
               {"", 0, true}};
  for (const Typed& t : typed) {
    editor.ButtonClick(plus);
    const bool had = !holder.Set.IsEmpty();
    editor.SetValue(t.text);
    EXPECT_EQ(holder.FGroup, t.group) << t.text;
    EXPECT_EQ(holder.Set.IsEmpty(), t.cleared || !had) << t.text;
  }

  // Two holders agree when their groups agree.
  TGroupSetHolder other;
  TOneGroupPrivileges both(nullptr, 2, nullptr);
  both.SetDialogs(context.Dialogs);
  const TPropInfo* group = TGroupSetHolder::StaticClass()->FindProperty("Group");
  holder.FGroup = other.FGroup = first->GetIdent();
  holder.Set.SetBit(editor.GetItemBit(members[first][0]), true);
  both.SetPropEntry(0, &holder, group);
  both.SetPropEntry(1, &other, group);
  EXPECT_TRUE(both.AllEqual());
  other.FGroup = second->GetIdent();
  EXPECT_FALSE(both.AllEqual());
}

// The privileges editor without its own help texts: help only through the event.
class TPrivilegesWithoutOwnHelp : public TPrivilegesEdit {
 public:
  using TPrivilegesEdit::TPrivilegesEdit;
  bool HasOwnHelp() override { return false; }
};

TEST_F(ValueDemo, TheChoosersHelpLabelShowsTheFocusedItemsHelpOnlyWhenTheEditorHasHelp) {
  TRole* role = FirstRole();
  ASSERT_NE(role, nullptr);
  const TPropInfo* prop = role->ClassType()->FindProperty("Privileges");
  for (bool withHelp : {false, true}) {
    TPrivilegesWithoutOwnHelp editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, role, prop);
    if (withHelp) editor.OnItemHelp = [](TReferentItem* item, std::string& text) { text = "About " + item->GetName(); };
    TLongSetChooseModel model;
    ASSERT_TRUE(model.Execute(editor));
    EXPECT_EQ(model.HasHelp(), withHelp);
    TfmLongSetChoose form(model);
    form.show();
    EXPECT_EQ(form.HelpLabel()->isVisible(), withHelp);
    if (!withHelp) continue;
    const int node = model.FindNode("Edit roles");
    ASSERT_GE(node, 0);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItemIterator it(form.Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == node) item = *it;
    ASSERT_NE(item, nullptr);
    form.Tree()->setCurrentItem(item);
    EXPECT_EQ(form.HelpLabel()->text().toStdString(), "About Edit roles");
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmLongSetChoose_help"));
  }
}

TEST_F(ValueDemo, ASetRowIsRebuiltWhenItsElementCollectionChanges) {
  TRole* role = FirstRole();
  ASSERT_NE(role, nullptr);
  int rebuilds = 0;
  {
    TvqInspectorModel inspector{test::CurrentProgramDialogs()};
    inspector.OnDeferredRefresh = [&](bool rebuild) { rebuilds += rebuild ? 1 : 0; };
    inspector.SetInspectedObject(role);
    TvqInspectorRow* row = inspector.FindRow("Privileges");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(dynamic_cast<TLongSetProperty*>(row->Editor), nullptr);
    auto* privilege = ObjectAs<TPrivilege>(FindItemByRefNo(kPrivilegesRefNo, 3, true));
    ASSERT_NE(privilege, nullptr);
    privilege->BeginEdit();
    privilege->SetName(dynstr040("Edit roles and groups"));
    privilege->Post();
    EXPECT_EQ(rebuilds, 0) << "never inside the notification";
    QElapsedTimer waited;
    waited.start();
    while (rebuilds == 0 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // (The station's own post and the server's echo of it may each ask.)
    EXPECT_GE(rebuilds, 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  }
  const int seen = rebuilds;
  // The inspector is gone: a later change reaches no one.
  auto* privilege = ObjectAs<TPrivilege>(FindItemByRefNo(kPrivilegesRefNo, 3, true));
  privilege->BeginEdit();
  privilege->SetName(dynstr040("Edit roles"));
  privilege->Post();
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(rebuilds, seen);
}

TEST_F(ValueDemo, TheAffiliationComboOffersThreeValuesWithTheirPicturesOnADishsTradeGroupRows) {
  auto* dish = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  ASSERT_NE(dish, nullptr);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(dish);
  TvqInspectorRow* row = inspector.FindRow(GetCollectionLinkPrefix(kTradeGroupsRefNo) + "1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(GetEditPropertiesClass(row->Editor, true), TTradeAffiliationProperties());
  tvqObjectInspector view(inspector);
  view.resize(520, 700);
  view.show();
  const QModelIndex cell = view.IndexOf(row, 1);
  view.scrollTo(cell);
  view.setCurrentIndex(cell);
  view.edit(cell);
  auto* combo = view.findChild<TTradeAffiliationComboBox*>();
  ASSERT_NE(combo, nullptr) << "the row's in-place control";
  // Exactly inherited, added and removed, by their captions, each with its picture.
  const TTypeInfo* type = TypeInfoOf<TAffiliationType>();
  ASSERT_EQ(combo->count(), 3);
  const int values[] = {gatInherited, gatAdded, gatRemoved};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(combo->itemText(i).toStdString(), GetEnumCaption(type, values[i]));
    EXPECT_EQ(combo->itemData(i).toInt(), values[i]);
    EXPECT_EQ(combo->itemIcon(i).pixmap(24, 13).toImage(), AffiliationImage(values[i]).toImage());
  }
  // The cell shows the row's value with its picture; the control its text's value.
  const QVariant picture = view.model()->data(cell, Qt::DecorationRole);
  ASSERT_TRUE(picture.canConvert<QPixmap>());
  const int shown = AffiliationOfCaption(view.model()->data(cell, Qt::DisplayRole).toString().toStdString());
  EXPECT_EQ(picture.value<QPixmap>().toImage(), AffiliationImage(shown).toImage());
  EXPECT_EQ(combo->ShownValue(), shown);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_affiliation"));
  // A click anywhere drops the fixed list down.
  QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(5, combo->height() / 2));
  EXPECT_TRUE(combo->view()->isVisible());
  combo->hidePopup();
  // Choosing "Added" commits the value to the dish.
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(ItemInTradeGroup(dish, 1), gatAdded);
  // Pictures of all eleven values differ, one per value, 24 by 13.
  std::vector<QImage> images;
  for (int v = 0; v <= gatParentRemovedInh; ++v) {
    const QPixmap p = AffiliationImage(v);
    EXPECT_EQ(p.size(), QSize(24, 13)) << v;
    for (const QImage& other : images) EXPECT_NE(p.toImage(), other) << AffiliationImageName(v);
    images.push_back(p.toImage());
  }
  EXPECT_STREQ(AffiliationImageName(gatParentAddedInh), "EC_AFFILIATION_PARENTADDINH");
  EXPECT_STREQ(AffiliationImageName(99), "EC_AFFILIATION_NONE");
}

TEST_F(ValueDemo, TheImagePathRowHasAClearingPictureButtonBesideTheChooser) {
  test::TScriptedContext context;
  auto* dish = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  ASSERT_NE(dish, nullptr);
  const TPropInfo* prop = dish->ClassType()->FindProperty("LargeImagePath");
  ASSERT_NE(prop, nullptr);
  SetStrProp(dish, prop, "Dishes\\soup.png;Dishes\\soup2.png");
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(dish);
  TvqInspectorRow* row = inspector.FindRow("LargeImagePath");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(GetEditPropertiesClass(row->Editor, true), TvqLargeImagePathProperties());
  tvqObjectInspector view(inspector);
  view.resize(520, 700);
  view.show();
  const QModelIndex cell = view.IndexOf(row, 1);
  view.scrollTo(cell);
  view.setCurrentIndex(cell);
  view.edit(cell);
  auto* edit = view.findChild<TvqLargeImagePathEdit*>();
  ASSERT_NE(edit, nullptr);
  auto* clear = edit->findChild<QToolButton*>("btnClear");
  auto* choose = edit->findChild<QToolButton*>("btnChoose");
  ASSERT_TRUE(clear && choose);
  EXPECT_EQ(TvqLargeImagePathEdit::ClearGlyph().size(), QSize(10, 10));
  EXPECT_LE(TvqLargeImagePathEdit::ClearGlyph().toImage().colorCount(), 16);
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_imagepath"));
  // The picture button clears the row's entry; the next one moves up.
  clear->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(GetStrProp(dish, prop), "Dishes\\soup2.png");
  // "..." opens the chooser of the row's editor.
  int asked = 0;
  std::vector<std::string> errors;
  context.Dialogs.OnFile = [&](const TFileChoice&) {
    ++asked;
    return std::string();
  };
  context.Dialogs.OnModal(&ShowInspectorError, [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      errors.push_back(x.what());
    }
  });
  view.setCurrentIndex(view.IndexOf(inspector.FindRow("LargeImagePath"), 1));
  view.edit(view.currentIndex());
  if (auto* again = view.findChild<TvqLargeImagePathEdit*>())
    if (auto* button = again->findChild<QToolButton*>("btnChoose")) button->click();
  QCoreApplication::processEvents();
  // The demo names no image folder (parameter 241): the entry's folder is missing, nothing is asked.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(errors, std::vector<std::string>{"Directory 'Dishes' does not exists"});
  EXPECT_EQ(GetStrProp(dish, prop), "Dishes\\soup2.png") << "a cancelled choice changes nothing";
}

// The offered names of a field-name editor over a format object.
template <class E>
std::vector<std::string> Offered(TTestFormat& format, const char* property, std::unique_ptr<E>* keep = nullptr) {
  auto editor = std::make_unique<E>(nullptr, 1, nullptr);
  editor->SetDialogs(test::CurrentProgramDialogs());
  editor->SetPropEntry(0, &format, TTestFormat::StaticClass()->FindProperty(property));
  std::vector<std::string> names;
  editor->GetValues([&](const std::string& n, TObject*) { names.push_back(n); });
  if (keep != nullptr) *keep = std::move(editor);
  return names;
}

// The dish's published properties whose type passes.
template <class F>
std::vector<std::string> DishProps(TObject* dish, F&& pass) {
  std::vector<std::string> names;
  for (const TPropInfo* p : dish->ClassType()->Properties())
    if (p->PropType != nullptr && pass(p)) names.push_back(p->Name);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
  return names;
}

TEST_F(ValueDemo, FieldNameRowsOfferTheBoundDishsPropertiesByKind) {
  auto* dish = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  ASSERT_NE(dish, nullptr);
  TTestFormat format;
  format.Item = dish;
  using K = IFieldFormatObject;
  auto all = [](const TPropInfo*) { return true; };
  auto byteEnum = [](const TPropInfo* p) {
    return p->PropType->Kind == tkEnumeration && (p->PropType->OrdType == otUByte || p->PropType->OrdType == otSByte);
  };
  auto integer = [](const TPropInfo* p) { return p->PropType->Kind == tkInteger; };
  auto text = [](const TPropInfo* p) { return tkStrings.Contains(p->PropType->Kind); };
  auto int64 = [](const TPropInfo* p) { return p->PropType->Kind == tkInt64; };
  struct Case {
    const char* editor;
    K::TFormatKind kind;
    const char* fieldName;
    std::vector<std::string> expected;
  } cases[] = {
      {"field", K::fkField, "", DishProps(dish, all)},
      {"field", K::fkImage, "", DishProps(dish, byteEnum)},
      {"index", K::fkCustomImage, "", DishProps(dish, integer)},
      {"index", K::fkImage, "", DishProps(dish, integer)},
      {"index", K::fkField, "", {}},
      {"file", K::fkImage, "Name", DishProps(dish, text)},
      {"file", K::fkImage, "NoSuchField", {}},
      {"file", K::fkCustomImage, "Name", {}},
      {"int64", K::fkProgressBar, "", DishProps(dish, int64)},
  };
  for (const Case& c : cases) {
    format.Kind = c.kind;
    format.FFieldName = c.fieldName;
    const std::string what = std::string(c.editor) + " " + std::to_string(int(c.kind));
    std::vector<std::string> offered;
    if (std::string(c.editor) == "field") offered = Offered<TFieldNameProperty>(format, "FieldName");
    if (std::string(c.editor) == "index") offered = Offered<TImageIndexFieldNameProperty>(format, "FieldName");
    if (std::string(c.editor) == "file") offered = Offered<TImageFileNameProperty>(format, "FieldName");
    if (std::string(c.editor) == "int64") offered = Offered<TInt64FieldNameProperty>(format, "FieldName");
    EXPECT_EQ(offered, c.expected) << what;
  }
  EXPECT_FALSE(DishProps(dish, byteEnum).empty());
  EXPECT_FALSE(DishProps(dish, integer).empty());

  // Typing: the first name the text begins (any case), else the text itself;
  // a stored name the item no longer has is marked missing.
  format.Kind = K::fkField;
  std::unique_ptr<TFieldNameProperty> row;
  const std::vector<std::string> names = Offered<TFieldNameProperty>(format, "FieldName", &row);
  const auto firstWith = [&](const std::string& prefix) {
    for (const std::string& n : names)
      if (CompareText(n.substr(0, prefix.size()), prefix) == 0) return n;
    return std::string();
  };
  struct Typed {
    std::string typed, stored;
    bool missing;
  } typed[] = {{"pri", firstWith("pri"), false},
               {"NAME", firstWith("name"), false},
               {"  ", "", false},
               {"Colour", "Colour", true}};
  for (const Typed& t : typed) {
    row->SetValue(t.typed);
    EXPECT_EQ(format.FFieldName, t.stored) << t.typed;
    EXPECT_EQ(row->GetAttribute(paValueMissing), t.missing) << t.typed;
  }
  for (int a : {paValueList, paMultiSelect, paSortList, paRevertable}) EXPECT_TRUE(row->GetAttribute(a)) << a;
  for (int a : {paSubProperties, paDialog, paReadOnly, paHidden}) EXPECT_FALSE(row->GetAttribute(a)) << a;

  // The view of the item class decides what is offered; another bound item rebuilds the list.
  FormatPropertyFilterHook.Set([](TClass, const TPropInfo* p) { return p->Name != std::string("Name"); });
  TTestFormat tableFormat;
  tableFormat.Item = FindItemByRefNo(kTablesRefNo, 1, true);
  row->SetPropEntry(0, &tableFormat, row->GetPropInfo());
  std::vector<std::string> tableNames;
  row->GetValues([&](const std::string& n, TObject*) { tableNames.push_back(n); });
  FormatPropertyFilterHook.Reset();
  EXPECT_EQ(std::count(tableNames.begin(), tableNames.end(), "Name"), 0);
  EXPECT_EQ(std::count(tableNames.begin(), tableNames.end(), "MaxGuests"), 1);
  // Unbound: nothing is offered.
  TTestFormat unbound;
  EXPECT_TRUE(Offered<TFieldNameProperty>(unbound, "FieldName").empty());
}

TEST_F(ValueDemo, FormatWordsFollowTheNamedFieldsTypeAndFreeTextIsIgnored) {
  auto* dish = ObjectAs<TVQ7MenuItem>(FindItemByRefNo(kMenuItemsRefNo, 1, true));
  ASSERT_NE(dish, nullptr);
  auto first = [&](auto&& pass) {
    for (const TPropInfo* p : dish->ClassType()->Properties())
      if (p->PropType != nullptr && pass(p)) return std::string(p->Name);
    return std::string();
  };
  const std::string date = first([](const TPropInfo* p) { return p->PropType == TypeInfo_TDateTime(); });
  const std::string money = first([](const TPropInfo* p) { return IsMoneyTypeInfo(p->PropType); });
  const std::string quantity = first([](const TPropInfo* p) { return p->PropType->Name == "TQuantity"; });
  ASSERT_FALSE(date.empty() || money.empty() || quantity.empty());
  const auto intOrEnum = DishProps(
      dish, [](const TPropInfo* p) { return p->PropType->Kind == tkInteger || p->PropType->Kind == tkEnumeration; });
  TTestFormat format;
  format.Item = dish;
  format.Kind = IFieldFormatObject::fkFieldFormat;
  struct Case {
    std::string field;
    std::vector<std::string> words;
  } cases[] = {{date, {"Date", "DateTime", "Time"}},
               {money, {"As basic currency", "Signed", "Unsigned"}},
               {quantity, intOrEnum},
               {"Name", {}}};
  for (const Case& c : cases) {
    format.FFieldName = c.field;
    EXPECT_EQ(Offered<TFieldFormatProperty>(format, "Format"), c.words) << c.field;
  }
  format.FFieldName = date;
  std::unique_ptr<TFieldFormatProperty> row;
  Offered<TFieldFormatProperty>(format, "Format", &row);
  struct Typed {
    const char* typed;
    const char* stored;
  } typed[] = {{"d", "Date"}, {"datet", "DateTime"}, {"fortnight", "DateTime"}, {"TIME", "Time"}, {"", ""}};
  for (const Typed& t : typed) {
    row->SetValue(t.typed);
    EXPECT_EQ(format.FFormat, t.stored) << t.typed;
  }
  // Not a format of a field: nothing.
  format.Kind = IFieldFormatObject::fkField;
  EXPECT_TRUE(Offered<TFieldFormatProperty>(format, "Format").empty());
}

// The row of an item-bound property of an object: the one of that type
// whose index is index (the class's filters not applied: the row decides).
std::unique_ptr<TvqPropertyEditor> ItemBoundRow(TObject* object, const TTypeInfo* type, int32_t index) {
  std::vector<const TPropInfo*> rows;
  GetRefPropsPropInfos(object->ClassType(), rows, 0, false);
  for (const TPropInfo* p : rows)
    if (p->PropType == type && p->Index == index) {
      std::unique_ptr<TvqPropertyEditor> editor(GetPropertyEditorClass(p, object)->Create(nullptr, 1, nullptr));
      editor->SetPropEntry(0, object, p);
      return editor;
    }
  ADD_FAILURE() << "no row of " << type->Name << " " << index;
  return nullptr;
}

TEST_F(ValueDemo, AFiscalTypeRowIsBoundedByItsDeviceAndShownOnlyForADeviceInUse) {
  const TTypeInfo* fiscal = TypeInfoOf<TFiscalDeviceType>();
  auto* card = ObjectAs<TCurrency>(FindItemByRefNo(kCurrenciesRefNo, 2, true));
  auto* cards = ObjectAs<TCurrencyType>(FindItemByRefNo(kCurrencyTypesRefNo, kDemoCardsCurrencyType, true));
  auto* rate = FindItemByRefNo(kTaxRatesRefNo, 1, true);
  ASSERT_TRUE(card && cards && rate);
  ASSERT_EQ(card->GetCurrencyType(), cards);
  ASSERT_NE(FindItemByRefNo(kFiscDevParamsRefNo, kDemoFiscalDevice, false), nullptr) << "the demo's fiscal printer";
  // No station uses the printer yet: every row is hidden.
  auto currencyRow = ItemBoundRow(card, fiscal, kDemoFiscalDevice);
  ASSERT_NE(currencyRow, nullptr);
  ASSERT_STREQ(currencyRow->EditorClassName(), "TFiscalDeviceTypeEdit");
  EXPECT_TRUE(currencyRow->GetAttribute(paHidden));
  // Cash station 1 configures the printer's driver as a fiscal module.
  auto* station = ObjectAs<TCashStation>(FindItemByRefNo(kStationsRefNo, 1, true));
  station->ConfigList->Add(kDemoFiscalDriver, 7, 0)->FModClass = 1200;
  ScopeExit unconfigure([&] {
    station->ConfigList->FreeAll();
    CollChangesNotificator()->RebuildFiscalDevices();
  });
  ASSERT_NE(CollChangesNotificator(), nullptr);
  CollChangesNotificator()->RebuildFiscalDevices();
  struct Case {
    TObject* item;
    int64_t min, max;
    const char* shown;
  } cases[] = {
      {card, 1, 8, "By currency type (3)"},  // no type of its own: its currency type's
      {cards, 1, 8, "3"},
      {rate, 1, 4, "0"},
  };
  for (const Case& c : cases) {
    auto row = ItemBoundRow(c.item, fiscal, kDemoFiscalDevice);
    ASSERT_NE(row, nullptr);
    auto* edit = dynamic_cast<TFiscalDeviceTypeEdit*>(row.get());
    ASSERT_NE(edit, nullptr);
    int64_t min = -1, max = -1;
    edit->GetRange(min, max);
    EXPECT_EQ(min, c.min) << c.shown;
    EXPECT_EQ(max, c.max) << c.shown;
    EXPECT_FALSE(row->GetAttribute(paHidden)) << c.shown;
    EXPECT_EQ(Text(*row), c.shown);
  }
  // A type of its own is shown as a number; one outside the device's payment types is refused.
  // (Entries are keyed by the item's ident alone: the euro, ident 1, not the card, whose ident the card type's entry
  // holds.)
  auto* euro = ObjectAs<TCurrency>(FindItemByRefNo(kCurrenciesRefNo, 1, true));
  ASSERT_NE(euro, nullptr);
  auto own = ItemBoundRow(euro, fiscal, kDemoFiscalDevice);
  own->SetValue("5");
  EXPECT_EQ(GetFiscalType(euro, kDemoFiscalDevice), 5);
  EXPECT_EQ(Text(*own), "5");
  EXPECT_THROW(own->SetValue("9"), Exception);
  EXPECT_EQ(GetFiscalType(euro, kDemoFiscalDevice), 5);
  // An enumeration value has a type only where its enumeration says so.
  TReferentCollection* values = CollectionByRefNo(kEnumDataInfosRefNo);
  TEnumDataInfo* value = nullptr;
  for (int32_t i = 0; values != nullptr && i < values->GetCount() && value == nullptr; ++i)
    value = ObjectAs<TEnumDataInfo>(static_cast<TObject*>(values->GetItem(i)));
  ASSERT_NE(value, nullptr);
  auto* enumeration = ObjectAs<TEnumTypeInfo>(FindItemByRefNo(kEnumTypeInfosRefNo, value->GetParent().Value(), true));
  for (bool frIndex : {false, true}) {
    enumeration->FUseFRIndex = frIndex;
    auto row = ItemBoundRow(value, fiscal, kDemoFiscalDevice);
    int64_t min = -1, max = -1;
    static_cast<TFiscalDeviceTypeEdit*>(row.get())->GetRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, frIndex ? 2147483647 : 0);
    EXPECT_EQ(row->GetAttribute(paHidden), !frIndex);
  }
  enumeration->FUseFRIndex = false;
  // A device without parameters: hidden.
  auto gone = ItemBoundRow(card, fiscal, kDemoFiscalDevice);
  TPropInfo missing = *gone->GetPropInfo();
  missing.Index = 999;
  gone->SetPropEntry(0, card, &missing);
  EXPECT_TRUE(gone->GetAttribute(paHidden));
}

}  // namespace
}  // namespace vq::test

// Schema-described settings over the demo chain: vq7refserv serves the
// linked-system types and configurations with their blobs, the manager's
// login hooks load every collection, and the configuration editor opens,
// stores and passes values down through the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <pugixml.hpp>

#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/generatedprops.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"
#include "domain/settings/periods.h"
#include "domain/staff/manuser.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "fixtures.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/fixedlists.h"
#include "inspector/domainrows/opshours.h"
#include "inspector/domainrows/printerassign.h"
#include "inspector/domainrows/schedules.h"
#include "inspector/links/linkprop.h"
#include "inspector/settings/settingsform.h"
#include "inspector/settings/settingsitem.h"
#include "inspector/xsd/devdriverconf.h"
#include "inspector/xsd/linkedsysconf.h"
#include "inspector/xsd/xsdsettings.h"
#include "refedit/window/aliascache.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {
// A colour of the inspector's own kind.
class TColourHolder : public TPersistent {
  VQ_OBJECT(TColourHolder, TPersistent)
 public:
  wintypes::TColor FColour{0};
};
}  // namespace
}  // namespace vq::test

using vq::test::TColourHolder;
VQ_BEGIN_CLASS(TColourHolder)
VQ_PROP(Colour, &TColourHolder::FColour, &TColourHolder::FColour);
VQ_END_CLASS

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class SettingsDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    before_.Assign(&CurrentManUser());
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    SetStoreBaseFolder(temp_.Path());
  }
  void TearDown() override {
    FlushSharedIniImage();
    chain_.Stop();
    CurrentManUser().Assign(&before_);
  }
  static std::string Value(TReferentItem* item, const char* blob, const char* group, const char* name) {
    pugi::xml_document doc;
    const std::string text = item->GetBlobString(blob);
    doc.load_string(text.c_str());
    return doc.document_element().child(group).child(name).text().get();
  }

  TTempFolder temp_{"vqxsddemo"};
  TDemoLogin chain_;
  // The user before the fixture's login, given back after it.
  TManUserInfo before_;
};

TEST_F(SettingsDemo, AConfigurationOpensWithItsGroupsAsBandsAndStoresThroughTheServer) {
  TReferentItem* conf = FindItemByRefNo(kLinkedSystemsConfsRefNo, kDemoLinkedConfWithValues, false);
  ASSERT_NE(conf, nullptr);
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(conf);
  TvqInspectorRow* row = inspector.FindRow("configRAWXML");
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->Editor->EditorClassName(), "TPropEditSystemConfData");
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "[Double-Click to Open]");

  std::string dump;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    TfmSettingsFormVQ form(model);
    form.resize(460, 420);
    dump = form.Inspector().Dump();
    EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmSettingsFormVQ"));
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    EXPECT_EQ(item.Caption, "Loyalty branch: Riverside loyalty");
    item.SetParameterValue(item.IndexOfParameter("Port"), "9100");
    return model.Ok();
  });
  inspector.ButtonClick(row, 0);
  // A configuration is edited in child mode: the substituted server is read-only.
  EXPECT_NE(dump.find("[Connection]\n  Server = riverside.local [ro]\n  Port = 9000\n  Encrypted = True [ro]\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("[Behaviour]\n  Mode = Safe\n  Discount rate = 0.1\n"), std::string::npos) << dump;
  // The schema names the colour editor: "#FF8000" is the colour number.
  EXPECT_NE(dump.find("  Colour = 33023\n"), std::string::npos) << dump;
  EXPECT_EQ(Value(conf, "configRAWXML", "Connection", "Port"), "9100");
}

TEST_F(SettingsDemo, SharedChangesOfATypeReachTheChildrenThatHeldTheOldValue) {
  TReferentItem* sub = FindItemByRefNo(kLinkedSystemsTypesRefNo, kDemoLinkedSubType, false);
  TReferentItem* riverside = FindItemByRefNo(kLinkedSystemsConfsRefNo, kDemoLinkedConfWithValues, false);
  TReferentItem* hilltop = FindItemByRefNo(kLinkedSystemsConfsRefNo, kDemoLinkedConfEmpty, false);
  ASSERT_TRUE(sub && riverside && hilltop);
  uint8_t flags = 0;
  test::TScriptedContext dialogs;
  dialogs.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    flags = model.Item().Flags;
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    item.SetParameterValue(item.IndexOfParameter("Mode"), "fast");
    item.SetParameterValue(item.IndexOfParameter("Port"), "7000");
    item.SetParameterValue(item.IndexOfParameter("Title"), "Gold club");
    return model.Ok();
  });
  dialogs.Dialogs.OnChoice = [](const TChoice&) { return 1; };  // "Apply shared changes"
  dialogs.Dialogs.OnQuestion = [](const std::string&) { return true; };
  TRefConfTree tree;
  ASSERT_TRUE(EditSystemConf(*tree.Node(sub), "en", temp_.File("user.ini")));
  EXPECT_EQ(flags, sfAskInheritance);
  EXPECT_EQ(Value(sub, "configScheme", "Behaviour", "Mode"), "fast");
  // Equal before: changed; the port is never passed on (extension).
  EXPECT_EQ(Value(riverside, "configRAWXML", "Behaviour", "Mode"), "fast");
  EXPECT_EQ(Value(riverside, "configRAWXML", "Behaviour", "Title"), "Gold club");
  EXPECT_EQ(Value(riverside, "configRAWXML", "Connection", "Port"), "9000");
  EXPECT_EQ(hilltop->GetBlobString("configRAWXML"), "");
}

TEST_F(SettingsDemo, OperationalHoursCreateASchedulePerRestaurantAndOneDetailPerDay) {
  auto* hilltop =
      ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(FindItemByRefNo(kRestaurantsRefNo, kDemoHilltop, false)));
  ASSERT_NE(hilltop, nullptr);
  ASSERT_EQ(hilltop->FOperationalHours.Value(), 0);
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(hilltop);
  TvqInspectorRow* row = inspector.FindRow("OperationalHours");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TPropEditOperationalHours*>(row->Editor);
  ASSERT_NE(editor, nullptr);
  const TRefComboItems items = RefComboItemsOf(*editor);
  ASSERT_FALSE(items.Entries.empty());
  EXPECT_EQ(items.Entries.back().Value, "-1");
  EXPECT_EQ(items.Entries.back().Description, "Create new schedule...");

  // Without hours the day rows are read-only.
  std::vector<std::unique_ptr<TvqPropertyEditor>> days;
  editor->GetProperties(nullptr, [&](TvqPropertyEditor* e) { days.emplace_back(e); });
  ASSERT_EQ(days.size(), 7u);
  EXPECT_TRUE(days[dwMonday]->GetAttribute(paReadOnly));

  inspector.CommitValue(row, "-1");
  const int32_t created = hilltop->FOperationalHours.Value();
  ASSERT_GT(created, 0);
  auto* period = ObjectAs<TPeriod>(static_cast<TObject*>(FindItemByRefNo(kPeriodsRefNo, created, false)));
  ASSERT_NE(period, nullptr);
  EXPECT_EQ(period->GetCaption(false), "Hilltop Grill");
  EXPECT_EQ(period->FParent.Value(), kDemoScheduleGroup);

  auto* monday = dynamic_cast<TPropEditOneDayHoursValue*>(days[dwMonday].get());
  ASSERT_NE(monday, nullptr);
  EXPECT_FALSE(monday->GetAttribute(paReadOnly));
  monday->TimeValue().SetStartTime(MillisecondsToDays(8 * 3600000));
  monday->TimeValue().SetEndTime(MillisecondsToDays(86399999));
  const std::vector<TPeriodDetail*> details = period->GetDetails();
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0]->FDaysOfWeek, TVQ7DaysOfWeek{dwMonday});
  EXPECT_EQ(details[0]->FDateFlags.Bits(), 33u);
  EXPECT_EQ(details[0]->FStartTime.Value(), 8 * 3600000);
  EXPECT_EQ(details[0]->FEndTime.Value(), 86399999);
  EXPECT_EQ(monday->GetEditor(1)->Value(), "23:59:59");
  EXPECT_EQ(monday->Value(), "08:00:00 - 23:59:59");

  inspector.RefreshRows(true);
  ASSERT_TRUE(inspector.FocusProperty("OperationalHours"));
  inspector.FindRow("OperationalHours")->Expanded = true;
  tvqObjectInspector view(inspector);
  view.resize(520, 900);
  view.show();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_operationalhours"));
}

TEST_F(SettingsDemo, ADetailOfTwoDaysIsNoDayOfItsOwn) {
  auto* riverside = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(FindItemByRefNo(kRestaurantsRefNo, 1, false)));
  ASSERT_NE(riverside, nullptr);
  ASSERT_EQ(riverside->FOperationalHours.Value(), kDemoRiversideHours);
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(riverside);
  auto* editor = dynamic_cast<TPropEditOperationalHours*>(inspector.FindRow("OperationalHours")->Editor);
  ASSERT_NE(editor, nullptr);
  std::vector<std::unique_ptr<TvqPropertyEditor>> days;
  editor->GetProperties(nullptr, [&](TvqPropertyEditor* e) { days.emplace_back(e); });
  auto* tuesday = dynamic_cast<TPropEditOneDayHoursValue*>(days[dwTuesday].get());
  EXPECT_EQ(tuesday->FindDetail(), nullptr);
  tuesday->TimeValue().SetStartTime(MillisecondsToDays(10 * 3600000));
  auto* period = ObjectAs<TPeriod>(static_cast<TObject*>(FindItemByRefNo(kPeriodsRefNo, kDemoRiversideHours, false)));
  ASSERT_EQ(period->GetDetails().size(), 2u);
  ASSERT_NE(tuesday->FindDetail(), nullptr);
  EXPECT_EQ(tuesday->FindDetail()->FStartTime.Value(), 10 * 3600000);
}

TEST_F(SettingsDemo, ARegionsPeriodIsAskedOnceAndWrittenForEachOfItsRestaurants) {
  TReferentItem* dish = FindItemByRefNo(kMenuItemsRefNo, 1, false);
  ASSERT_NE(dish, nullptr);
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(dish);
  TvqInspectorRow* row = inspector.FindRow("AvailabilitySchedule");
  ASSERT_NE(row, nullptr);
  auto* all = dynamic_cast<TPropEditAvailabilityScheduleAllPoints*>(row->Editor);
  ASSERT_NE(all, nullptr);
  EXPECT_TRUE(all->GetAttribute(paNotRecorded));
  std::vector<std::unique_ptr<TvqPropertyEditor>> groups;
  all->GetProperties(nullptr, [&](TvqPropertyEditor* e) { groups.emplace_back(e); });
  // Every restaurant is in one of the two regions: a row per region and no restaurant of its own.
  ASSERT_EQ(groups.size(), 2u);
  TPropEditAvailabilityScheduleSomeGroup* region = nullptr;
  for (const auto& g : groups) {
    auto* each = dynamic_cast<TPropEditAvailabilityScheduleSomeGroup*>(g.get());
    ASSERT_NE(each, nullptr);
    if (each->Name() == "Old Town") region = each;
  }
  ASSERT_NE(region, nullptr);
  const TRefComboItems items = RefComboItemsOf(*region);
  EXPECT_EQ(items.Entries.back().Description, "<Select a period for group>");

  // The question goes to the program's dialogs.
  std::vector<std::string> asked;
  bool answer = false;
  test::TScriptedContext program;
  program.Dialogs.OnQuestion = [&](const std::string& q) { return asked.push_back(q), answer; };
  EXPECT_THROW(region->SetValue(std::to_string(kDemoRiversideHours)), EPropertyUnchanged);
  EXPECT_EQ(FindAvailPeriod(1, kMenuItemsRefNo, 1), 0);
  answer = true;
  region->SetValue(std::to_string(kDemoRiversideHours));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find("'Old Town' [sale points: 2]: change period for 1 item(-s) to 'Riverside hours'?"),
            std::string::npos)
      << asked[1];
  for (int32_t restaurant : kDemoHallRestaurants)
    EXPECT_EQ(FindAvailPeriod(restaurant, kMenuItemsRefNo, 1), kDemoRiversideHours);

  // A restaurant row: the group entry chosen by hand changes nothing.
  std::vector<std::unique_ptr<TvqPropertyEditor>> points;
  region->GetProperties(nullptr, [&](TvqPropertyEditor* e) { points.emplace_back(e); });
  ASSERT_EQ(points.size(), 2u);
  auto* hilltop = dynamic_cast<TPropEditAvailabilitySchedule4OnePoint*>(points[1].get());
  ASSERT_NE(hilltop, nullptr);
  EXPECT_EQ(hilltop->Name(), "Hilltop Grill");
  EXPECT_TRUE(hilltop->GetAttribute(paNotRecorded));
  EXPECT_EQ(hilltop->GetValueAt(0), kDemoRiversideHours);
  hilltop->SetValue(std::to_string(kNoGroupPeriod));
  EXPECT_EQ(FindAvailPeriod(kDemoHilltop, kMenuItemsRefNo, 1), kDemoRiversideHours);
  hilltop->SetValue("0");
  EXPECT_EQ(FindAvailPeriod(kDemoHilltop, kMenuItemsRefNo, 1), 0);
  EXPECT_EQ(FindAvailPeriod(1, kMenuItemsRefNo, 1), kDemoRiversideHours);

  // One custom property per restaurant; they get no rows of their own.
  std::vector<const TPropInfo*> props;
  CustomPropsOfInstance(dish, props, 0);
  int restaurantProps = 0;
  for (const TPropInfo* p : props)
    if (p->PropType == VQ_TYPEINFO(TLinkToSchedulePeriod)) ++restaurantProps;
  EXPECT_EQ(restaurantProps, 4);
  EXPECT_EQ(GetPropertyEditorClass(props.back(), dish), nullptr);
  EXPECT_NE(TPropEnumAvailabilitySchedule::AliasesText().find("[Schedule=Schedule (accessibility list)]//"),
            std::string::npos);

  inspector.RefreshRows(true);
  ASSERT_TRUE(inspector.FocusProperty("AvailabilitySchedule"));
  TvqInspectorRow* scheduleRow = inspector.FindRow("AvailabilitySchedule");
  scheduleRow->Expanded = true;
  for (TvqInspectorRow* child : scheduleRow->Children) child->Expanded = true;
  inspector.LoadValue(scheduleRow);
  EXPECT_EQ(scheduleRow->Value, "");
  tvqObjectInspector view(inspector);
  view.resize(520, 900);
  view.show();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_schedules"));
}

TEST_F(SettingsDemo, AColourNamesAMappingWhileTheMappingExists) {
  EXPECT_TRUE(ColourMappingExists(int32_t(0xFF000012u)));
  EXPECT_FALSE(ColourMappingExists(int32_t(0xFF000013u)));
  EXPECT_FALSE(ColourMappingExists(0x12));
  const auto entries = ColourMappingEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, "Buttons:Highlight");
  EXPECT_EQ(entries[0].second, int32_t(0xFF000012u));

  TColourHolder holder;
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(&holder);
  TvqInspectorRow* row = inspector.FindRow("Colour");
  ASSERT_NE(row, nullptr);
  ASSERT_STREQ(row->Editor->EditorClassName(), "TColourWithMappingsProperty");
  std::vector<std::string> values;
  row->Editor->GetValues([&](const std::string& v, TObject*) { values.push_back(v); });
  EXPECT_EQ(values.back(), "Buttons:Highlight");
  inspector.CommitValue(row, "Buttons:Highlight");
  EXPECT_EQ(holder.FColour.Value(), int32_t(0xFF000012u));
  inspector.CommitValue(row, "255");
  EXPECT_EQ(holder.FColour.Value(), 255);
  inspector.CommitValue(row, std::to_string(0xFF000012u));
  EXPECT_EQ(holder.FColour.Value(), int32_t(0xFF000012u));
  EXPECT_THROW(inspector.CommitValue(row, std::to_string(0xFF000013u)), Exception);
  EXPECT_EQ(holder.FColour.Value(), int32_t(0xFF000012u));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(SettingsDemo, AUserPropertyTypeChoosesItsCollectionByNumber) {
  TGeneratedPropType type(9001);
  TvqInspectorModel inspector;
  inspector.SetInspectedObject(&type);
  TvqInspectorRow* row = inspector.FindRow("VQPropRefID");
  ASSERT_NE(row, nullptr);
  auto* editor = dynamic_cast<TRefColIDProperty*>(row->Editor);
  ASSERT_NE(editor, nullptr) << row->Editor->EditorClassName();
  // The collections whose class info names them in the plural, by number,
  // each once; layouts, whose item class has no class info, are not offered.
  const std::vector<std::pair<std::string, std::string>> named{
      {"10", "Dishes"}, {"52", "Currencies"}, {"63", "Employees"}, {"137", "Restaurants"}};
  const auto offered = editor->Entries();
  const std::map<std::string, std::string> entries(offered.begin(), offered.end());
  EXPECT_EQ(entries.size(), offered.size()) << "a number offered twice";
  for (const auto& [number, plural] : named) {
    ASSERT_EQ(entries.count(number), 1u) << number;
    EXPECT_EQ(entries.at(number), plural);
  }
  EXPECT_EQ(entries.count(std::to_string(kMaketsRefNo)), 0u);
  for (const auto& [number, plural] : entries) EXPECT_FALSE(plural.empty()) << number;
  std::vector<std::string> values;
  editor->GetValues([&](const std::string& v, TObject*) { values.push_back(v); });
  EXPECT_EQ(values.size(), entries.size());
  EXPECT_TRUE(inspector.CommitValue(row, "52"));
  EXPECT_EQ(type.FVQPropRefID.Value(), 52);
  row->ValueLoaded = false;
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, "52");
  EXPECT_THROW(inspector.CommitValue(row, "currencies"), Exception);
  EXPECT_EQ(type.FVQPropRefID.Value(), 52);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The printer rows of one inspected item, by purpose (the collection's own
// row, index 0, is never shown).
std::map<int32_t, TvqInspectorRow*> PrinterRows(TvqInspectorModel& inspector) {
  std::map<int32_t, TvqInspectorRow*> rows;
  for (TvqInspectorRow* row : inspector.Rows())
    if (auto* editor = dynamic_cast<TPrinterAssignmentEditor*>(row->Editor); editor && editor->GetPropInfo()->Index)
      rows[editor->GetPropInfo()->Index] = row;
  return rows;
}

std::vector<std::string> OfferedDevices(TvqInspectorRow* row) {
  std::vector<std::string> names;
  for (const auto& entry : RefComboItemsOf(*dynamic_cast<TRefProperty*>(row->Editor)).Entries)
    if (!entry.Value.empty() && entry.Value != "0") names.push_back(entry.Value);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(SettingsDemo, PrinterAssignmentsShowTheirStateAndStoreIntoTheOwnList) {
  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(FindItemByRefNo(kStationsRefNo, 1, false)));
  auto* restaurant = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(FindItemByRefNo(kRestaurantsRefNo, 1, false)));
  ASSERT_NE(station, nullptr);
  ASSERT_NE(restaurant, nullptr);
  // The loaded chain keeps the demo's lists.
  EXPECT_EQ(restaurant->GetPrinterAssigns()->GetPrinter(1), kDemoReceiptPrinter);
  EXPECT_EQ(station->GetPrinterAssigns()->GetPrinter(3), kDemoKitchenPrinter);

  TvqInspectorModel inspector;
  inspector.SetInspectedObject(station);
  std::map<int32_t, TvqInspectorRow*> rows = PrinterRows(inspector);
  std::vector<int32_t> purposes;
  for (const auto& [purpose, row] : rows) purposes.push_back(purpose);
  ASSERT_EQ(purposes, (std::vector<int32_t>{1, 2, 3}));  // purpose 6 is no station's
  struct Case {
    int32_t Purpose;
    int32_t Value;
    bool ReadOnly, Missing;
  };
  // 1: the restaurant's device; 3: the station's own while the restaurant has none.
  for (const Case& c :
       {Case{1, kDemoReceiptPrinter, false, true}, Case{2, 0, true, true}, Case{3, kDemoKitchenPrinter, true, true}}) {
    SCOPED_TRACE(c.Purpose);
    ASSERT_TRUE(rows.count(c.Purpose));
    auto* editor = dynamic_cast<TPrinterAssignmentEditor*>(rows[c.Purpose]->Editor);
    EXPECT_EQ(editor->GetValueAt(0), c.Value);
    EXPECT_EQ(editor->GetAttribute(paReadOnly), c.ReadOnly);
    EXPECT_EQ(editor->GetAttribute(paValueMissing), c.Missing);
    EXPECT_FALSE(editor->GetAttribute(paDialog));
    EXPECT_FALSE(editor->GetAttribute(paMultiSelect));
    std::string key;
    editor->GetEditorKey(key);
    EXPECT_EQ(key, c.Purpose == 1 ? "[70][1]" : "[70][0]");
  }
  // A printer-only purpose leaves out the printer that is also a display; the
  // others admit it. Devices of the station's restaurant only.
  const std::string receipt = std::to_string(kDemoReceiptPrinter), kitchen = std::to_string(kDemoKitchenPrinter),
                    display = std::to_string(kDemoPrinterDisplay);
  EXPECT_EQ(OfferedDevices(rows[1]), (std::vector<std::string>{receipt, kitchen}));
  EXPECT_EQ(OfferedDevices(rows[2]), (std::vector<std::string>{receipt, kitchen, display}));

  // The station takes purpose 1 itself: both lists hold it, so it no longer reads as missing.
  auto* first = dynamic_cast<TPrinterAssignmentEditor*>(rows[1]->Editor);
  inspector.CommitValue(rows[1], std::to_string(kDemoKitchenPrinter));
  EXPECT_EQ(station->GetPrinterAssigns()->GetPrinter(1), kDemoKitchenPrinter);
  EXPECT_EQ(first->GetValueAt(0), kDemoKitchenPrinter);
  EXPECT_FALSE(first->GetAttribute(paValueMissing));
  // 0 removes the own entry; the restaurant's shows through again.
  inspector.CommitValue(rows[1], "0");
  EXPECT_EQ(station->GetPrinterAssigns()->FindItem(1), nullptr);
  EXPECT_EQ(first->GetValueAt(0), kDemoReceiptPrinter);
  EXPECT_TRUE(first->GetAttribute(paValueMissing));

  // The marks are no required values: the station can be saved.
  EXPECT_NO_THROW(inspector.CheckRequiredProperties());

  inspector.RefreshRows(true);
  tvqObjectInspector view(inspector);
  view.resize(520, 900);
  view.show();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_printerassignments"));

  // The restaurant: always missing-marked, read-only while no station assigns the purpose.
  TvqInspectorModel restInspector;
  restInspector.SetInspectedObject(restaurant);
  rows = PrinterRows(restInspector);
  purposes.clear();
  for (const auto& [purpose, row] : rows) purposes.push_back(purpose);
  ASSERT_EQ(purposes, (std::vector<int32_t>{1, 2, 3}));  // nor purpose 6 for a restaurant
  auto* kitchenRow = dynamic_cast<TPrinterAssignmentEditor*>(rows[3]->Editor);
  auto* receiptRow = dynamic_cast<TPrinterAssignmentEditor*>(rows[1]->Editor);
  EXPECT_EQ(receiptRow->GetValueAt(0), kDemoReceiptPrinter);
  EXPECT_EQ(kitchenRow->GetValueAt(0), 0);
  EXPECT_TRUE(receiptRow->GetAttribute(paReadOnly));
  EXPECT_FALSE(kitchenRow->GetAttribute(paReadOnly));
  EXPECT_TRUE(receiptRow->GetAttribute(paValueMissing));
  EXPECT_TRUE(kitchenRow->GetAttribute(paValueMissing));
  EXPECT_NO_THROW(restInspector.CheckRequiredProperties());
  receiptRow->SetRefValue(0);
  EXPECT_EQ(restaurant->GetPrinterAssigns()->FindItem(1), nullptr);
}

TEST_F(SettingsDemo, TheStationsFiscalDriverOpensInSchemaEditingFromItsOldForm) {
  // The driver's library as its maker ships it: the schema as a resource.
  const std::string schema =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"FiscalConfig\">"
      "<xs:complexType><xs:all>"
      "<xs:element name=\"Port\"><xs:complexType><xs:all>"
      "<xs:element name=\"ComPort\" type=\"xs:integer\" default=\"1\"/>"
      "<xs:element name=\"Baud\" type=\"xs:integer\" default=\"9600\"/>"
      "</xs:all></xs:complexType></xs:element>"
      "<xs:element name=\"Print\"><xs:complexType><xs:all>"
      "<xs:element name=\"Header\" type=\"xs:string\" default=\"Welcome\"/>"
      "</xs:all></xs:complexType></xs:element>"
      "</xs:all></xs:complexType></xs:element></xs:schema>";
  BuildLibrary(temp_, kDemoDriverLibrary, {{kDeviceConfigResource, schema}});
  const std::string drivers = DriversFolder();
  SetDriversFolder(temp_.Path());
  ScopeExit restore([&] { SetDriversFolder(drivers); });

  auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(FindItemByRefNo(kStationsRefNo, 1, false)));
  ASSERT_NE(station, nullptr);
  THardConfig hardware;
  hardware.LoadFromConfList(*station->GetConfigList(), *GetWorkModDescList(true));
  THardNode* node = nullptr;
  for (int32_t i = 0; i < hardware.AllNodes().GetCount(); ++i)
    if (SameText(hardware.AllNodes().Node(i)->FileName, kDemoDriverModule)) node = hardware.AllNodes().Node(i);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->Descript, nullptr);
  TDeviceDriver driver(node, nullptr);
  ASSERT_EQ(driver.GetDriverKind(), 1);

  // The captions as the station's editor loads them for its inspector.
  TvqInspectorModel inspector;
  LoadObjectAliases(&driver, inspector.Aliases());
  inspector.SetInspectedObject(&driver);
  // One row per parameter by the module's description; the hidden one has none.
  const struct {
    const char* Prop;
    const char* Caption;
    const char* Editor;  // null: no row
  } rows[] = {{"UNIFR_DLL_0001_0000", "Library", nullptr},
              {"UNIFR_DLL_0001_0001", "Configuration", "TPropEditDeviceDriverDeviceConfigV1"},
              {"UNIFR_DLL_0001_0002", "Fiscal device", "TPropEditDeviceDriverLinkType"},
              {"UNIFR_DLL_0001_0003", "Timeout", nullptr},
              {"UNIFR_DLL_0001_0004", nullptr, nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Prop);
    TvqInspectorRow* row = inspector.FindRow(r.Prop);
    if (r.Caption == nullptr) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption, r.Caption);
    if (r.Editor != nullptr) {
      EXPECT_STREQ(row->Editor->EditorClassName(), r.Editor);
    }
  }
  // The fiscal device link offers the device parameters and shows the station's.
  TvqInspectorRow* link = inspector.FindRow("UNIFR_DLL_0001_0002");
  EXPECT_EQ(static_cast<TRefProperty*>(link->Editor)->GetItemClass(), TFiscDevParams::StaticClass());
  EXPECT_TRUE(link->Visible);
  TvqInspectorRow* row = inspector.FindRow("UNIFR_DLL_0001_0001");
  ASSERT_NE(row, nullptr);
  inspector.LoadValue(row);
  EXPECT_EQ(row->Value, kDemoDriverOldConfig);
  EXPECT_TRUE(row->Editor->GetAttribute(paDialog));
  EXPECT_TRUE(row->Editor->GetAttribute(paReadOnly));

  inspector.RefreshRows(true);
  tvqObjectInspector view(inspector);
  view.resize(520, 360);
  view.show();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "inspector_devicedriver"));
  row = inspector.FindRow("UNIFR_DLL_0001_0001");
  ASSERT_NE(row, nullptr);

  // The old flat form comes converted: its values in place, defaults elsewhere.
  std::map<std::string, std::string> shown;
  std::string caption;
  test::TScriptedContext context;
  context.Dialogs.OnModal(&DefaultRunSettingsDialog, [&](TSettingsFormModel& model) {
    auto& item = dynamic_cast<TSettingsItemXML&>(model.Item());
    caption = item.Caption;
    for (int i = 0; i < item.ParameterCount(); ++i) shown[item.ParameterName(i)] = item.GetParameterValue(i);
    item.SetParameterValue(item.IndexOfParameter("Baud"), "19200");
    return model.Ok();
  });
  inspector.ButtonClick(row, 0);
  EXPECT_EQ(caption, "Riverside fiscal register");
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"ComPort", "3"}, {"Baud", "9600"}, {"Header", "Riverside"}}));
  pugi::xml_document stored;
  ASSERT_TRUE(stored.load_string(driver.GetParamBlob(1).c_str()));
  const pugi::xml_node root = stored.child("FiscalConfig");
  EXPECT_STREQ(root.child("Port").child("ComPort").text().get(), "3");
  EXPECT_STREQ(root.child("Port").child("Baud").text().get(), "19200");
  EXPECT_STREQ(root.child("Print").child("Header").text().get(), "Riverside");

  // The station keeps the new document in its configuration list.
  station->BeginEdit();
  hardware.SaveToConfList(*station->GetConfigList());
  ASSERT_NO_THROW(station->Post());
  TCashConfig* entry = station->GetConfigList()->FindByFileName(kDemoDriverModule, -1);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->GetParams()->FindByIdent(1), nullptr);
  EXPECT_EQ(entry->GetParams()->FindByIdent(1)->FValBlb, driver.GetParamBlob(1));
}

// The inspector window edits a day's opening and closing time in the day's
// two sub-rows; without operational hours those cells take nothing.
TEST_F(SettingsDemo, TheInspectorWindowEditsADaysTimesInItsTwoCells) {
  struct Case {
    int32_t restaurant;
    bool editable;
  };
  for (const Case& c : {Case{1, true}, Case{kDemoHilltop, false}}) {
    SCOPED_TRACE(c.restaurant);
    auto* restaurant =
        ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(FindItemByRefNo(kRestaurantsRefNo, c.restaurant, false)));
    ASSERT_NE(restaurant, nullptr);
    TvqInspectorModel inspector;
    inspector.SetInspectedObject(restaurant);
    tvqObjectInspector view(inspector);
    view.resize(520, 900);
    view.show();
    TvqInspectorRow* hours = inspector.FindRow("OperationalHours");
    ASSERT_NE(hours, nullptr);
    TvqInspectorRow* monday = nullptr;
    for (TvqInspectorRow* day : hours->Children)
      if (dynamic_cast<TPropEditOneDayHoursValue*>(day->Editor)->Day == dwMonday) monday = day;
    ASSERT_NE(monday, nullptr);
    ASSERT_EQ(monday->Children.size(), 2u);
    for (TvqInspectorRow* cell : monday->Children) {
      const QModelIndex index = view.IndexOf(cell, 1);
      ASSERT_TRUE(index.isValid());
      EXPECT_EQ(bool(view.model()->flags(index) & Qt::ItemIsEditable), c.editable) << cell->Name;
    }
    if (!c.editable) continue;
    // Typed into the cells as the view's editor commits them.
    ASSERT_TRUE(view.model()->setData(view.IndexOf(monday->Children[0], 1), QString("10:00:00"), Qt::EditRole));
    ASSERT_TRUE(view.model()->setData(view.IndexOf(monday->Children[1], 1), QString("22:30:00"), Qt::EditRole));
    auto* day = dynamic_cast<TPropEditOneDayHoursValue*>(monday->Editor);
    TPeriodDetail* detail = day->FindDetail();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->FStartTime.Value(), 10 * 3600000);
    EXPECT_EQ(detail->FEndTime.Value(), 22 * 3600000 + 30 * 60000);
    EXPECT_EQ(view.model()->data(view.IndexOf(monday->Children[1], 1), Qt::DisplayRole).toString(), "22:30:00");
  }
}

}  // namespace
}  // namespace vq::test

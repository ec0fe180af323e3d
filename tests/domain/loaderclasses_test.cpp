// Collections the reference loader creates by class name: every pair is
// found and made, and the small rules of the collections built for it
// (collection settings, service checks, dosers, privileges, the reporting
// items' keys and views).
#include <gtest/gtest.h>

#include <memory>

#include "collection_fixture.h"
#include "core/text/datalangs.h"
#include "domain/halls/selectortypes.h"
#include "domain/meta/generatedprops.h"
#include "domain/meta/reftablelist.h"
#include "domain/model/domainclasses.h"
#include "domain/olap/olapfields.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/servicechecks.h"
#include "domain/staff/privileges.h"
#include "domain/stations/devicelookup.h"
#include "domain/stations/devices.h"
#include "domain/stations/dosing.h"
#include "domain_fixture.h"
#include "refs/items/leafcollections.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(LoaderClassesTest, CreationPairsAreFoundByNameAndMade) {
  RegisterDomainClasses();
  const struct {
    const char* collection;
    const char* item;
  } pairs[] = {
      {"TRefTables", "TRefTable"},
      {"TPriceValues", "TPriceValueItem"},
      {"TLocalPricesColl", "TLocalPricesItem"},
      {"TLocalRestsColl", "TLocalRestsItem"},
      {"TVQ7SelectorTypes", "TVQ7SelectorType"},
      {"TServiceChecks", "TServiceCheck"},
      {"TDosingDevices", "TDosingDevice"},
      {"TPrivilegeGroups", "TPrivilegeGroup"},
      {"TPrivileges", "TPrivilege"},
      {"Tvq7AccessObjectRights", "Tvq7AccessObjectRight"},
      {"Tvq7OlapCubeSchemes", "Tvq7OlapCubeScheme"},
      {"Tvq7OlapCubes", "Tvq7OlapCube"},
      {"Tvq7OlapReports", "Tvq7OlapReport"},
      {"Tvq7OlapReportGroups", "Tvq7OlapReportGroup"},
      {"TRefExtendedFields", "TRefExtendedField"},
      {"Tvq7OLAPCubeStatuses", "Tvq7OLAPCubeStatus"},
      {"TCheckTables", "TCheckTable"},
      {"TCubeDialects", "TCubeDialect"},
      {"Tvq7CashReportDetails", "Tvq7CashReportDetail"},
      {"TPriceConstantTypes", "TPriceConstantType"},
      {"TPriceConstants", "TPriceConstant"},
      {"TDeviceDataLookUpItems", "TDeviceDataLookUpItem"},
      {"TGeneratedPropGroups", "TGeneratedPropGroup"},
      {"TGeneratedPropTypes", "TGeneratedPropType"},
      {"TGeneratedPropDatas", "TGeneratedPropData"},
  };
  for (const auto& p : pairs) {
    TClass collectionClass = FindClass(p.collection);
    TClass itemClass = FindClass(p.item);
    ASSERT_NE(collectionClass, nullptr) << p.collection;
    ASSERT_NE(itemClass, nullptr) << p.item;
    ASSERT_TRUE(collectionClass->CanCreate()) << p.collection;
    std::unique_ptr<TObject> made = collectionClass->Create();
    auto* collection = ObjectAs<TReferentCollection>(made.get());
    ASSERT_NE(collection, nullptr) << p.collection;
    EXPECT_TRUE(collection->GetItemClass()->InheritsFrom(itemClass)) << p.collection;
  }
}

class LoaderCollectionsTest : public DomainFixture {};

TEST_F(LoaderCollectionsTest, RefTableSettingsReachTheirCollection) {
  auto* discounts = NewCollection(65, "DISCOUNTS");
  RefCollectionNames()[kRefTablesRefNo] = "REFTABLES";
  auto* tables = new TRefTables;
  tables->SetName("REFTABLES");
  auto* row = static_cast<TRefTable*>(tables->CreateItem(65));
  row->FNoDeletion = 1;
  row->FSelectAct = 11;
  row->FUpdateAct = 12;
  row->FDeleteAct = 13;
  row->FChildAct = 14;
  row->FXMLExport = 1;
  row->FXMLMask = "D*";
  static_cast<TRefTable*>(tables->CreateItem(201))->FSelectAct = 5;  // no collection: nothing

  // Items arriving while the list loads wait for the end of the load.
  row->EndEdit(true);
  EXPECT_EQ(discounts->GetViewRight(), 0);
  tables->ApplyAll();
  EXPECT_TRUE(discounts->IsDeletionForbidden());
  EXPECT_EQ(discounts->GetViewRight(), 11);
  EXPECT_EQ(discounts->GetUpdateRight(), 12);
  EXPECT_EQ(discounts->GetDeleteRight(), 13);
  EXPECT_EQ(discounts->GetChildRight(), 14);
  EXPECT_TRUE(discounts->GetXMLExport());
  EXPECT_EQ(discounts->GetXMLMask(), "D*");

  // Once loaded, a changed row applies as soon as it arrives.
  tables->MarkLoaded();
  row->FNoDeletion = 0;
  row->FSelectAct = 21;
  row->EndEdit(true);
  EXPECT_FALSE(discounts->IsDeletionForbidden());
  EXPECT_EQ(discounts->GetViewRight(), 21);
}

class ServiceChecksTest : public DomainFixture {
 protected:
  ServiceChecksTest() {
    // The loader makes collection 48 a classifier with the checks as leaves;
    // plain named items stand in for schemes, whose own parents are restaurants.
    RefCollectionNames()[kServiceSchemesRefNo] = "SERVICESCHEMES";
    schemes_ = new TClassifier(TTestNamed::StaticClass(), 8, 8);
    schemes_->SetName("SERVICESCHEMES");
    schemes_->MarkLoaded();
    checks_ = RegisterLoaded<TServiceChecks>(kServiceChecksRefNo, "SERVICECHECKS");
    schemes_->GetLeafCollections().AddCollection(checks_);
    static_cast<TTestNamed*>(schemes_->CreateItem(0))->FStatus = rsActive;
    auto* scheme = static_cast<TTestNamed*>(schemes_->CreateItem(5));
    scheme->FStatus = rsActive;
    scheme->FName = dynstr040("Main");
    schemes_->FindRoot();
    devices_ = NewCollection(kDevicesRefNo, "DEVICES");
    devices_->Add(7, "Kitchen", 1, rsActive);
    devices_->Add(8, "Old bar", 2, rsInactive);
    layouts_ = NewCollection(kMaketsRefNo, "MAKETS");
    layouts_->Add(3, "Ticket", 1, rsActive);
    check_ = static_cast<TServiceCheck*>(checks_->CreateItem(1));
    check_->FName = dynstr040("Hot kitchen");
    check_->FStatus = rsActive;
    check_->SetParent(TLinkToServiceScheme(5));
  }
  TClassifier* schemes_ = nullptr;
  TServiceChecks* checks_ = nullptr;
  TTestNamedCollection* devices_ = nullptr;
  TTestNamedCollection* layouts_ = nullptr;
  TServiceCheck* check_ = nullptr;
};

TEST_F(ServiceChecksTest, PrinterKindsExcludeEachOther) {
  using L = TLinkToPrinterDevice4ServChck;
  check_->SetPrinter(L(7));
  check_->FReservPrinter = L(8);
  check_->SetXMLPrinter(L(9));
  EXPECT_EQ(check_->FPrinter.Value(), 0);
  EXPECT_EQ(check_->FReservPrinter.Value(), 0);
  EXPECT_EQ(check_->FXMLPrinter.Value(), 9);
  check_->SetPrinter(L(7));
  EXPECT_EQ(check_->FXMLPrinter.Value(), 0);
  check_->SetPrinter(L(0));  // clearing the printer keeps the others
  check_->FReservPrinter = L(8);
  check_->SetXMLPrinter(L(0));
  EXPECT_EQ(check_->FReservPrinter.Value(), 8);
}

TEST_F(ServiceChecksTest, UsableOnlyWithAUsablePrinter) {
  using L = TLinkToPrinterDevice4ServChck;
  EXPECT_FALSE(check_->IsUsable());
  check_->FReservPrinter = L(8);  // inactive device
  EXPECT_FALSE(check_->IsUsable());
  check_->FReservPrinter = L(7);
  EXPECT_TRUE(check_->IsUsable());
  EXPECT_EQ(check_->GetMainParentIdent(), 5);
  check_->FStatus = rsInactive;
  EXPECT_FALSE(check_->IsUsable());
}

TEST_F(ServiceChecksTest, ClassificationChangeEmptiesGroupsAndActivationNeedsALayout) {
  check_->GetPrintGroups()->Include(4);
  check_->SetGroupSifr(256);
  EXPECT_FALSE(check_->GetPrintGroups()->Contains(4));
  check_->GetPrintGroups()->Include(5);
  check_->SetFlag(TReferentItem::rfLoading, true);  // loading stores as it comes
  check_->SetGroupSifr(512);
  check_->SetFlag(TReferentItem::rfLoading, false);
  EXPECT_TRUE(check_->GetPrintGroups()->Contains(5));

  EXPECT_EQ(CodeOf([&] { check_->RefreshDerived(); }), 5560);
  check_->FMaket = 3;
  EXPECT_EQ(CodeOf([&] { check_->RefreshDerived(); }), 0);
}

TEST_F(LoaderCollectionsTest, DoserCodesAndMenuItems) {
  auto* dosers = RegisterLoaded<TDosingDevices>(kDosingDevicesRefNo, "DOSINGDEVICES");
  auto* doser = static_cast<TDosingDevice*>(dosers->CreateItem(1));
  doser->FIntfItem = 40;
  doser->FCode = -12;
  EXPECT_EQ(doser->GetDoserCode(), 12);
  doser->FCode = 40000;
  EXPECT_THROW(doser->GetDoserCode(), ERangeError);

  // A refused post passes the error on and ends the edit.
  EXPECT_THROW(doser->AddMenuItem(100), Exception);
  EXPECT_FALSE(doser->IsEditing());
  doser->GetDosingDeviceAssigns()->DeleteByIdent(100);
  doser->FName = dynstr040("Beer tap");
  doser->AddMenuItem(100);
  doser->AddMenuItem(100);  // present: nothing
  EXPECT_TRUE(doser->Pours(100));
  EXPECT_FALSE(doser->IsEditing());
  EXPECT_EQ(doser->GetDosingDeviceAssigns()->GetCount(), 1);
  EXPECT_EQ(FindDoserOfMenuItem(40, 100), doser);
  EXPECT_EQ(FindDoserOfMenuItem(41, 100), nullptr);
  doser->RemoveMenuItem(101);  // missing: nothing
  doser->RemoveMenuItem(100);
  EXPECT_FALSE(doser->Pours(100));
  EXPECT_EQ(dosers->GetFieldName("DosingDeviceAssigns"), "DosingDeviceAssigns");
  EXPECT_EQ(doser->GetDosingDeviceAssigns()->GetFieldName("Ident"), "MENUITEM");
  EXPECT_EQ(doser->GetDosingDeviceAssigns()->GetFieldName("Owner"), "DOSINGID");
}

TEST_F(LoaderCollectionsTest, PrivilegesAndObjectRights) {
  auto* privileges = RegisterLoaded<TPrivileges>(kPrivilegesRefNo, "PRIVILEGES");
  auto* p = static_cast<TPrivilege*>(privileges->CreateItem(7));
  p->FDescription = "Edit menu";
  p->FAltDescription = "Menu bearbeiten";
  p->GetDetails()->CreateItem(8);
  EXPECT_EQ(p->GetDescriptionText(), "Edit menu");
  SetAltLanguageActive(true, 0);
  EXPECT_EQ(p->GetDescriptionText(), "Menu bearbeiten");
  SetAltLanguageActive(false, 0);
  EXPECT_EQ(privileges->GetPrivilege(0), p);
  EXPECT_EQ(privileges->GetPrivilege(1), nullptr);
  EXPECT_EQ(privileges->GetPrivilege(-1), nullptr);
  EXPECT_EQ(privileges->GetFieldName("Details"), "PrivilegeDetails");
  EXPECT_EQ(p->GetDetails()->GetFieldName("Owner"), "PRIVILEGE");
  EXPECT_EQ(p->GetDetails()->GetFieldName("Ident"), "CHILDPRIVILEGE");

  Tvq7AccessObjectRights rights;
  EXPECT_EQ(rights.GetMaxIdent(), 2037);
  TVQ7SelectorTypes types;
  EXPECT_EQ(types.GetMaxIdent(), 255);
}

TEST(OlapItemsTest, KeysAndViews) {
  Tvq7OLAPCubeStatus status;
  status.FRepsServerID = TLinkToReportsServer(2);
  status.FrefNo = 124;
  status.FobjID = TLinkToSomeItem(0x01020304);
  std::string key;
  status.GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("\x02\0\0\0\x7c\0\0\0\x04\x03\x02\x01", 12));
  EXPECT_THROW(status.GetSecondaryKey(1, key), Exception);
  status.SetDataVer(0);
  EXPECT_EQ(status.FDataVer, 1u);

  TRefExtendedField field;
  field.FFieldName = "Price";
  field.FScheme = 3;
  field.FRefID = 10;
  field.GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("Price\x03\0\0\0\x0a\0\0\0", 13));

  TCheckTable table;
  table.SetPrimaryKey(" VISIT , ,ORDERNUM,");
  EXPECT_EQ(table.GetPrimaryKey(), "VISIT,ORDERNUM");
  table.FTableName = String32("ORDERS");
  EXPECT_EQ(table.GetCaption(false), "ORDERS");

  Tvq7OlapCube cube;
  EXPECT_EQ(cube.FPeriodicity, cpDay);
  EXPECT_EQ(cube.FFixedHour, 255);
  cube.SetAutoFieldsOnCategory(true);
  EXPECT_TRUE(cube.FFlags.Contains(cfAutoFieldsOnCategory));
  Tvq7OlapCubeScheme scheme;
  EXPECT_EQ(scheme.GetPresetLockFlags(pmOvalis), 117) << "always locked";
  Tvq7OlapReport report;
  report.FOvalisPreset = pmDealer;
  EXPECT_EQ(report.GetPresetLockFlags(pmNone), 13);
  EXPECT_EQ(report.GetPresetLockFlags(pmOvalis), 0);
  Tvq7CashReportDetail detail;
  detail.FOvalisPreset = pmDealer;
  EXPECT_EQ(detail.GetPresetLockFlags(pmNone), 61);
  EXPECT_EQ(detail.GetPresetLockFlags(pmDealer), 0);

  TCubeDialects dialects;
  auto* d = static_cast<TCubeDialect*>(dialects.CreateItem(1));
  d->FCube = 5;
  d->FDialect = 2;
  EXPECT_EQ(dialects.Find(5, 2), d);
  EXPECT_EQ(dialects.Find(5, 3), nullptr);
}

TEST(OlapFieldsTest, CubeFieldsKeepTheirCounterNamesAndViews) {
  Tvq7OlapCube cube;
  Tvq7OlapCubeFields* fields = cube.GetFields();
  EXPECT_EQ(fields->FCountID, 1);
  auto* field = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(12));
  EXPECT_EQ(fields->FCountID, 12) << "a larger ident raises the counter";
  fields->CreateItem(3);
  EXPECT_EQ(fields->FCountID, 12);
  EXPECT_EQ(fields->NextIdent(), 13);
  EXPECT_EQ(fields->FindByIdent(12), field);
  EXPECT_EQ(fields->GetFieldName("Ident"), "SIFR");
  EXPECT_EQ(fields->GetFieldName("Owner"), "REPORT");
  Tvq7OlapCubes cubes;
  EXPECT_EQ(cubes.GetFieldName("Fields"), "OlapCubeFields");

  EXPECT_EQ(field->GetSysFieldName().Value(), "F0000000C");
  EXPECT_EQ(field->GetUserName(), "F0000000C") << "the caption follows the system name";
  field->SetSysFieldName(String40("net sum"));
  EXPECT_EQ(field->GetSysFieldName().Value(), "NETSUM");
  EXPECT_EQ(field->FUserName.Value(), "netsum") << "a caption that followed the name follows it again";
  field->FUserName = String255("Net");
  field->SetSysFieldName(String40("total"));
  EXPECT_EQ(field->FUserName.Value(), "Net") << "a caption of its own stays";

  const struct { double in, out; } scales[] = {{0, 0.0001}, {-2, 0.0001}, {0.5, 0.5}, {1, 1}, {3, 1}};
  for (const auto& c : scales) {
    field->SetFactScale(c.in);
    EXPECT_DOUBLE_EQ(field->FFactScale, c.out) << c.in;
  }
  field->SetCalculationType(fcmCondition);
  EXPECT_TRUE(field->GetFieldFlagView(tfCalcBeforeGroup));
  field->SetCalculationType(fcmAggregate);
  EXPECT_FALSE(field->GetFieldFlagView(tfCalcBeforeGroup));
  field->SetFieldFlagView(tfCalcBeforeGroup, true);
  EXPECT_FALSE(field->GetFieldFlagView(tfCalcBeforeGroup)) << "an aggregate never takes it";

  field->FFltMinValue = int64_t(1) << 40;
  EXPECT_EQ(field->GetFltMinPercent().Value(), 0) << "beyond 32 bits";
  field->SetFltBoolean(true);
  EXPECT_EQ(field->FFltMinValue, 1);
  EXPECT_EQ(field->FFltMaxValue, 1);

  TCheckTable table;
  auto* column = static_cast<TCheckTableField*>(table.GetFields()->CreateItem(1));
  column->FFieldName = String32("SUMMA");
  EXPECT_EQ(column->GetName().Value(), "SUMMA");
  column->FName = dynstr040("Sum");
  EXPECT_EQ(column->GetName().Value(), "Sum");
  EXPECT_EQ(table.GetFields()->GetFieldName("Ident"), "NUMINTABLE");
  TCheckTables tables;
  EXPECT_EQ(tables.GetFieldName("Fields"), "CheckTableFields");
}

TEST(GeneratedPropsTest, ValueKeyAndDisplayName) {
  TGeneratedPropData data;
  data.FVQTypeIdent = 0x0A0B0C0D;
  data.FObjectRefNo = 10;
  data.FObjectIdent = 7;
  std::string key;
  data.GetSecondaryKey(0, key);
  EXPECT_EQ(key, std::string("\x0d\x0c\x0b\x0a\x0a\0\x07\0\0\0", 10));

  TGeneratedPropType type;
  type.FVQPropName = dynstr020("stored");
  EXPECT_EQ(type.GetVQPropName().Value(), "stored");
  type.FName = dynstr040("Allergens");
  EXPECT_EQ(type.GetVQPropName().Value(), "Allergens");
  EXPECT_EQ(type.GetRealClass(), TRefGeneratedPropType::StaticClass());
}

TEST(DeviceLookUpTest, RealClassFollowsModeAndFlags) {
  TDeviceDataLookUpItem item;
  EXPECT_EQ(item.GetRealClass(), TDeviceDataLookUpItem::StaticClass());
  item.FSubstitudeMode = lsmAftProcess;
  EXPECT_EQ(item.GetRealClass(), TDeviceDataAftSubsts::StaticClass());
  item.FFlags.Include(lsfMenuItemBarCodes);
  EXPECT_EQ(item.GetRealClass(), TDeviceDataRIBarCode::StaticClass());
  item.FSubstitudeMode = lsmBlockList;
  EXPECT_EQ(item.GetRealClass(), TDeviceDataBlockList::StaticClass());
  TDeviceDataRIBarCode code;
  code.InitNew();
  EXPECT_EQ(code.FObjRefNo, 10);
  EXPECT_EQ(code.FDecodedData, "1000");
  EXPECT_EQ(code.GetRealClass(), TDeviceDataRIBarCode::StaticClass());
  TDeviceDataAftSubstCurrency currency;
  currency.InitNew();
  EXPECT_EQ(currency.FObjRefNo, 52);
  EXPECT_EQ(currency.GetRealClass(), TDeviceDataAftSubsts::StaticClass());
}

}  // namespace
}  // namespace vq::test

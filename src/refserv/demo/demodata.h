// The demo reference data of a new server: a small restaurant chain (four
// restaurants in two regions, the first two with halls and tables, a menu
// of a few hundred dishes in categories with modifiers and prices, taxes,
// currencies, discounts, roles and employees), made through the domain
// classes: every item is created, filled and posted as an editor would, so
// each class's rules check it and it is stored in the served collections'
// database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

struct TDemoDataCounts {
  int Items = 0;
  int Dishes = 0;
};

// The restaurants with halls and tables: Riverside Bistro and Hilltop
// Grill. Ident 2 stays free: the chain's rules read restaurant 2 as the head
// office, which restaurant filters and rights leave out.
inline constexpr std::int32_t kDemoRiverside = 1;
inline constexpr std::int32_t kDemoHilltop = 5;
inline constexpr std::int32_t kDemoHallRestaurants[2] = {kDemoRiverside, kDemoHilltop};

// The sizes of the demo.
inline constexpr int kDemoCategories = 8;
inline constexpr int kDemoDishesPerCategory = 40;
inline constexpr int kDemoTablesPerHall = 10;
// The chain's collection rights, privilege numbers as every station tests
// them: to view, to edit, to delete.
inline constexpr std::int32_t kDemoViewPrivilege = 240;
inline constexpr std::int32_t kDemoEditPrivilege = 241;
inline constexpr std::int32_t kDemoDeletePrivilege = 242;

// The staff who log in besides the administrator, each an employee of that
// ident in that role: a manager of the first restaurant and four waiters.
struct TDemoLogin {
  std::int32_t Ident;
  const char* Name;
  std::int32_t Role;
};
inline constexpr std::int32_t kDemoAdminRole = 11;  // "Administrators 1"
// The built-in dealer role and its one member, the service engineer: layout
// parameters and employee links never offer either.
inline constexpr std::int32_t kDemoDealerRole = 100008;
inline constexpr std::int32_t kDemoDealerEmployee = 110;
inline constexpr TDemoLogin kDemoStaff[] = {
    {10, "Maria", 13}, {100, "Anna", 12}, {101, "Ben", 22}, {102, "Clara", 12}, {103, "David", 22}};

// Warehouse exchange: configurations of both warehouse versions and a cost
// price type for each.
inline constexpr std::int32_t kDemoWarehouse4Config = 1;
inline constexpr std::int32_t kDemoWarehouse5Config = 2;
inline constexpr std::int32_t kDemoWarehouse4Costs = 51;
inline constexpr std::int32_t kDemoWarehouse5Costs = 52;
void BuildWarehouseDemo();
// A demo restaurant's warehouse code: its ident in four base-62 digits, so
// every restaurant saves with the code its class requires.
std::string DemoCellarbyCode(std::int32_t ident);

// Fills the registered, loaded, empty collections; adminIdent is the
// employee the server's administrator logs in as, adminName its name.
// Raises on the first item a rule refuses.
TDemoDataCounts BuildDemoData(std::int32_t adminIdent, const std::string& adminName);

// The reporting side: PostgreSQL dialect and configuration, the report
// server, the sales check table, its cube scheme and the sales cubes.
inline constexpr std::int32_t kDemoPostgresDialect = 2;
inline constexpr std::int32_t kDemoReportServer = 1;  // the reference server itself
inline constexpr std::int32_t kDemoReportConfig = 1;
inline constexpr std::int32_t kDemoSalesTable = 300;  // above every collection number: a check table
inline constexpr std::int32_t kDemoSalesScheme = 1;
inline constexpr std::int32_t kDemoFirstCube = 1;
// The Reports menu's group "Sales" and its two reports.
inline constexpr std::int32_t kDemoSalesReportGroup = 1;
inline constexpr std::int32_t kDemoFirstReport = 1;
void BuildOlapDemo();
// The group's report by SQL over the dish cube: sales by restaurant and month.
inline constexpr std::int32_t kDemoSqlReport = kDemoFirstReport + 2;
void BuildSqlReportDemo();
// The dishes of the menu by ident, and the restaurants with halls (kDemoHallRestaurants).
std::vector<std::string> DemoDishNames();
std::vector<std::string> DemoHallRestaurantNames();
// Cash groups: RIVERSIDE-CS on line, HILLTOP-CS off line, RIVERSIDE-SPARE
// inactive.
void BuildExchangeDemo();

// What cash screens are built from and what the trade groups list.
inline constexpr std::int32_t kDemoLunchGroup = 3;
inline constexpr std::int32_t kDemoWholeMenuGroup = 12;  // sells every dish
inline constexpr std::int32_t kDemoMainMenuGroup = 40;   // the menu tree's root
// Item pages (selector type 3): one set of pages per item, such as a
// printing scheme's document; laid out at 400 x 300.
inline constexpr std::int32_t kDemoItemPagesGroup = 43;
inline constexpr std::int32_t kDemoFirstOperation = 501;
// Selector pages of this operation belong to a printing scheme's layout link.
inline constexpr std::int32_t kDemoDocumentPagesOperation = 929;
// Selector pages of this operation belong to a currency type (item pages of
// the group above, made in the selector designer from the type's row).
inline constexpr std::int32_t kDemoCurrencyTypePagesOperation = 406;
inline constexpr std::int32_t kDemoEmptyKeyGroup = 2;
inline constexpr std::int32_t kDemoUserForms = 43;
inline constexpr std::int32_t kDemoOrderForm = 44;
// A form of receipt kind 40 (the receipt's line table), so its designer
// shows the receipt's lines.
inline constexpr std::int32_t kDemoCheckForm = 40;
inline constexpr std::int32_t kDemoNoteForm = 46;
// A user form: the stations' receipt screen, whose instance holds the
// receipt's check view.
inline constexpr std::int32_t kDemoReceiptScreenForm = 47;
inline constexpr std::int32_t kDemoReceiptScreenInstance = 40;
// The receipt format (receipt kind 7) and its one instance.
inline constexpr std::int32_t kDemoReceiptForm = 7;
inline constexpr std::int32_t kDemoReceiptInstance = 6;
inline constexpr std::int32_t kDemoFormScript = 20;
// The form scheme: the order form's instance 1 for the whole chain.
inline constexpr std::int32_t kDemoFormScheme = 1;
// The terrace price type: its dish formula is the main price plus 10 %.
inline constexpr std::int32_t kDemoTerracePriceType = 2;
inline constexpr const char* kDemoTerraceFormula = "{(*#ShortNotation#*)}begin\r\n  PRICE := P1 * 1.1;\r\nend.";
// Price constant 1, "Service fee", 12.50.
inline constexpr std::int32_t kDemoServiceFeeConstant = 1;
// The price constants' type "Fees".
inline constexpr std::int32_t kDemoFeeConstantType = 1;
// Price constant 2, "Old service fee", 10.00, inactive.
inline constexpr std::int32_t kDemoOldFeeConstant = 2;
inline constexpr std::int32_t kDemoDrawer = 1;  // at cash station 1 of cash group 1
void BuildCashScreensDemo();
// Printing: printer purposes 1, 2, 3 and 6, the documents below with their
// layouts (the fiscal receipt's of versions 3 and 5), a printing scheme
// with a document view group and three details, the daily report's cube.
inline constexpr std::int32_t kDemoBillDocument = 2;
inline constexpr std::int32_t kDemoServiceDocument = 3;
inline constexpr std::int32_t kDemoInternalDocument = 14;
inline constexpr std::int32_t kDemoKitchenDocument = 31;
inline constexpr std::int32_t kDemoFiscalDocument = 40;
inline constexpr std::int32_t kDemoReportDocument = 41;
inline constexpr std::int32_t kDemoKitchenCopyDocument = 42;
inline constexpr std::int32_t kDemoPrintingScheme = 1;
void BuildPrintDemo();
// Closed receipts of the Riverside cash server for the receipt viewer: the
// order of the visit below with printed checks 1001 and 1002 (the second
// invoiced), and the viewer's parameters 67 and 78 in the "Printing" group.
inline constexpr std::int32_t kDemoReceiptCashGroup = 1;
inline constexpr std::int32_t kDemoReceiptVisit = 4711;
inline constexpr std::int32_t kDemoReceiptOrder = 256;
void BuildReceiptsDemo();
// The stored check format of the receipt screen form parameter 78 names.
extern const char* const kDemoReceiptCheckFormat;

// System parameters: "General" with "Printing" under it, a parameter of
// each value type (a Boolean one first, the others after it), exceptions
// of the Boolean and the integer one.
inline constexpr std::int32_t kDemoParameterGroup = 1;
inline constexpr std::int32_t kDemoBoolParameter = 9001;
void BuildParameterDemo();
// Parameter 80 (0: a typed name renames), a password parameter, one whose
// value is a filter mode between 1 and 2, and a fiscal printer.
inline constexpr std::int32_t kDemoNameActionParameter = 80;
inline constexpr std::int32_t kDemoPasswordParameter = 9101;
inline constexpr std::int32_t kDemoEnumParameter = 9102;
// A fiscal printer's parameters (collection 142) by its driver file, with
// the card currency type registered as payment type 3.
inline constexpr std::int32_t kDemoFiscalDevice = 1;
inline constexpr const char* kDemoFiscalDriver = "PRNFR.DLL";
inline constexpr std::int32_t kDemoCardsCurrencyType = 2;
void BuildValueEditorsDemo();

// Look-up rows: two bar codes of a drink and one of the next, two stop-list
// entries, an input replacement, substitutions by a dish and a currency.
inline constexpr std::int32_t kDemoBarCodeDish = 281;
void BuildLookUpDemo();

// Class infos: a group holding the dish, currency and employee infos and a
// discount info whose aliases are not edited; the currency hides "Code" and
// "RoundMethod", always logs "Name" and does not log "RoundRule".
inline constexpr std::int32_t kDemoClassInfoGroup = 1;
void BuildLogDemo();

// Class infos with a singular and a plural caption for every item class a
// window shows; infos made earlier keep the names they have.
void BuildClassCaptionsDemo();

// Enumerations 5 to 10 with values (enumeration 5: "1", "2", "12a" and an
// inactive "3"), a plug-in type with its schema and a configuration of it.
inline constexpr std::int32_t kDemoFirstEnumeration = 5;
inline constexpr std::int32_t kDemoPluginType = 3;  // beside the settings demo's linked systems
inline constexpr std::int32_t kDemoPluginConf = 4;
// The layout text of the demo's fiscal receipt.
extern const char* const kDemoReceiptLayout;
// The layout text of the demo's bill: the table, the dishes and what is due per currency.
extern const char* const kDemoBillLayout;
// The graphic layout of the fiscal receipt's data: the restaurant's name, a
// QR symbol of each order's name, its creator through the link companion,
// each dish's name and sum, and an SQL count over the receipt's orders and
// payments.
inline constexpr std::int32_t kDemoGraphicReceiptLayout = 8;
extern const char* const kDemoGraphicReceiptText;
inline constexpr const char* kDemoPluginScheme = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";
inline constexpr const char* kDemoPluginConfig = "<config server=\"loyalty.local\"/>";
void BuildEnumerationDemo();

// Sticky notes: screen form 72 of the screen-saver notes and a note set of it.
inline constexpr std::int32_t kDemoNotesForm = 72;
inline constexpr std::int32_t kDemoNoteSet = 5;
void BuildNotesDemo();
// Settings described by XML Schema: linked-system types (a top type with
// the schema, a sub-type with values) and their configurations.
inline constexpr std::int32_t kDemoLinkedTopType = 1;
inline constexpr std::int32_t kDemoLinkedSubType = 2;
inline constexpr std::int32_t kDemoLinkedConfWithValues = 1;
inline constexpr std::int32_t kDemoLinkedConfEmpty = 2;
inline constexpr std::int32_t kDemoLinkedConfUnderTop = 3;
// Schedules: period group 1 and the first restaurant's opening hours.
inline constexpr std::int32_t kDemoScheduleGroup = 1;
inline constexpr std::int32_t kDemoRiversideHours = 1;
// Colour mappings: a group and mapping 18 below it.
inline constexpr std::int32_t kDemoColourMappingGroup = 10;
inline constexpr std::int32_t kDemoColourMapping = 18;
// Printer assignments: receipt purpose 1 at restaurant 1 on printer 11,
// kitchen purpose 3 at cash station 1 on printer 12; device 13 is a printer
// that is also a customer display (not offered for printer-only purposes).
inline constexpr std::int32_t kDemoReceiptPrinter = 11;  // at cash station 1
inline constexpr std::int32_t kDemoKitchenPrinter = 12;  // at cash station 2
inline constexpr std::int32_t kDemoPrinterDisplay = 13;  // at cash station 2
// A fiscal-register driver at cash station 1: its work module "UniFR.DLL"
// (parameter 0 the library, 1 the configuration document, 2 the fiscal
// device parameters), the device parameters 50 naming the library, and a
// configuration still in the old flat form.
inline constexpr std::int32_t kDemoDriverFiscalDevice = 50;
inline constexpr const char* kDemoDriverModule = "UniFR.DLL";
inline constexpr const char* kDemoDriverLibrary = "vqdemofr.dll";
inline constexpr const char* kDemoDriverOldConfig =
    "<DriverParameters><Parameter Name=\"ComPort\" IntegerValue=\"3\"/>"
    "<Parameter Name=\"Header\" StringValue=\"Riverside\"/></DriverParameters>";
void BuildSettingsDemo();

// A programmable keyboard: work module "KBD64.DLL" (class 1130) describing
// 8 x 8 keys of 18 mm at a 19 mm pitch, codes 1 to 64 row by row, with the
// fixed "0" and "00" keys and ALT; keyboard type 1 of it and layout 1 with
// dishes 1 and 2 on keys 1 and 2, the digit 5 on key 3, ALT on key 4 and
// dish 3 on the preset-protected key 5.
inline constexpr const char* kDemoKeyboardModule = "KBD64.DLL";
inline constexpr std::int32_t kDemoKeyboardRows = 8;
inline constexpr std::int32_t kDemoKeyboardColumns = 8;
inline constexpr std::int32_t kDemoKeySize = 180;
inline constexpr std::int32_t kDemoKeyPitch = 190;
inline constexpr std::int32_t kDemoZeroKey = 57;
inline constexpr std::int32_t kDemoDoubleZeroKey = 58;
inline constexpr std::int32_t kDemoPresetKey = 5;
inline constexpr std::int32_t kDemoKeyboardType = 1;
inline constexpr std::int32_t kDemoKeyboardLayout = 1;
// The picture library: a list of the user's ("Pictures") and a read-only
// preset list ("System pictures"), both empty, and "Dish pictures" with
// three 32 x 32 pictures drawn at --init-demo, "Cake" the first of them.
inline constexpr std::int32_t kDemoPictureList = 1;
inline constexpr std::int32_t kDemoPresetPictureList = 2;
inline constexpr std::int32_t kDemoDishPictureList = 3;
inline constexpr std::int32_t kDemoCakePicture = 1;
void BuildKeyboardDemo();
// The module's description as text, and packed into its file in the
// server's modules folder.
std::string DemoKeyboardDescription();
void WriteKeyboardDemoFiles(const std::string& modulesFolder);

// The employees' card reader (a mask of four digits), the card of the first
// waiter (a standard code: four digits, not beginning with 9, so the
// settings analysis finds nothing), and the privileges (92, 93) in two
// groups; answers the items made.
inline constexpr std::int32_t kDemoEmployeeCardReader = 1;
inline constexpr const char* kDemoEmployeeCardMask = "iiii";
inline constexpr std::int32_t kDemoCardHolder = 100;
inline constexpr const char* kDemoCardCode = "4123";
int BuildAccountsDemo();
// The REFLINKS records of the link properties the manager checks; answers
// the number of records. Part of BuildAccountsDemo.
int BuildRefLinksDemo();

// The menu classification "Kitchen" with its "Cold kitchen" and "Hot kitchen"
// categories; the dishes of menu categories 1-4 are placed in them. Answers
// the number of items made.
inline constexpr std::int32_t kDemoKitchenClassification = 256;
inline constexpr std::int32_t kDemoColdCategory = 257;
inline constexpr std::int32_t kDemoHotCategory = 258;
inline constexpr std::int32_t kDemoBarClassification = 512;  // "Bar", with "Drinks" (513)
int BuildClassificationDemo();

// A second region ("Harbour") with restaurants 3 and 4, concepts 1 and 2
// (restaurants 1, 4 and 3), franchisee 1 (restaurant 3), and the two harbour
// restaurants' tax groups of dishes 4 and 5 in the global schedule.
inline constexpr std::int32_t kDemoHarbourRegion = 2;
inline constexpr std::int32_t kDemoRestaurants = 4;
void BuildRestaurantGroupsDemo();

// Rights: operation class 7 with operations 601-605 (601 contains 602,
// which contains 603; 604 is not access-controlled; 605 is inactive and
// contains 603), rights 1-3 in group 1 and the right levels of the
// restaurants with halls (rights 10 and 11) in group 2, access rights 1-3, selector page
// types 1 and 2. Answers the number of items made.
inline constexpr std::int32_t kDemoCheckOperationClass = 7;
inline constexpr std::int32_t kDemoVoidCheckOperation = 601;
inline constexpr std::int32_t kDemoRiversideRightLvl = 10;
inline constexpr std::int32_t kDemoFirstAccessRight = 1;
int BuildRightsDemo();

// A reserve server of cash group 1 and system parameters 112 (on) and 342
// (cash group 1), for the cash stations and devices editor.
inline constexpr std::int32_t kDemoReserveCashGroup = 9;
inline constexpr std::int32_t kDemoDrawersAsDevicesParameter = 112;
inline constexpr std::int32_t kDemoReferenceGroupParameter = 342;
void BuildStationDevicesDemo();

}  // namespace vq

// Schema-described settings of the demo chain: a linked-system top type
// whose schema uses every parameter type the settings items read (with
// editor hints and inheritance markings), a sub-type with values, and
// configurations with and without values of their own; a station's
// fiscal-register driver whose configuration is in the old flat form.
#include <iterator>
#include <memory>

#include "domain/halls/imagelists.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencybans.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/periods.h"
#include "domain/staff/employees.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demodata.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* NewSettingsItem(int32_t refNo, int32_t ident, const std::string& name) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
  auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident, nullptr)));
  if (item == nullptr)
    throw Exception("Demo data: collection " + c->GetNameText() + " makes no " + T::StaticClass()->ClassName());
  item->SetName(dynstr040(name));
  return item;
}

std::string Caption(const char* text, const char* german) {
  return std::string("<xs:annotation><xs:documentation source=\"captiontext\" xml:lang=\"en\">") + text +
         "</xs:documentation><xs:documentation source=\"captiontext\" xml:lang=\"de\">" + german +
         "</xs:documentation><xs:documentation source=\"description\" xml:lang=\"en\">" + text +
         " of the loyalty service</xs:documentation></xs:annotation>";
}

std::string Param(const char* name, const char* type, const char* attrs, const char* caption, const char* german) {
  return std::string("<xs:element name=\"") + name + "\" type=\"" + type + "\" " + attrs + ">" +
         Caption(caption, german) + "</xs:element>";
}

const std::string& DemoSchema() {
  static const std::string schema =
      "<configItem><configSchema><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:vqeditor=\"urn:vq:editor\">"
      "<xs:simpleType name=\"PortType\"><xs:restriction base=\"xs:integer\"><xs:minInclusive value=\"1\"/>"
      "<xs:maxInclusive value=\"65535\"/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name=\"ModeType\"><xs:restriction base=\"xs:string\">"
      "<xs:enumeration value=\"fast\">" +
      Caption("Fast", "Schnell") + "</xs:enumeration><xs:enumeration value=\"safe\">" + Caption("Safe", "Sicher") +
      "</xs:enumeration></xs:restriction></xs:simpleType>"
      "<xs:complexType name=\"AddressType\"><xs:all><xs:element name=\"Street\" type=\"xs:string\"/>"
      "<xs:element name=\"City\" type=\"xs:string\"/></xs:all></xs:complexType>"
      "<xs:element name=\"LoyaltySettings\"><xs:complexType><xs:all>"
      "<xs:element name=\"Connection\">" +
      Caption("Connection", "Verbindung") + "<xs:complexType><xs:all>" +
      Param("Host", "xs:string", "default=\"loyalty.local\" nillable=\"false\" block=\"substitution\"", "Server",
            "Server") +
      Param("Port", "PortType", "default=\"8443\" block=\"extension\"", "Port", "Port") +
      Param("Secure", "xs:boolean", "default=\"1\" block=\"substitution\"", "Encrypted", "Verschluesselt") +
      "</xs:all></xs:complexType></xs:element>"
      "<xs:element name=\"Behaviour\">" +
      Caption("Behaviour", "Verhalten") + "<xs:complexType><xs:all>" +
      Param("Mode", "ModeType", "default=\"safe\"", "Mode", "Modus") +
      Param("Discount", "xs:decimal", "default=\"0.1\"", "Discount rate", "Rabatt") +
      Param("Since", "xs:date", "default=\"2024-01-01\"", "Valid from", "Gueltig ab") +
      Param("Closes", "xs:time", "default=\"23:00:00\"", "Closing time", "Schluss") +
      Param("Title", "xs:normalizedString", "default=\"Club\"", "Title", "Titel") +
      Param("Address", "AddressType", "", "Address", "Adresse") +
      Param("Colour", "xs:string", "default=\"#FF8000\" vqeditor:type=\"vqColour\"", "Colour", "Farbe") +
      "</xs:all></xs:complexType></xs:element>"
      "</xs:all></xs:complexType></xs:element></xs:schema></configSchema></configItem>";
  return schema;
}

std::string DemoValues(const std::string& host, const std::string& port) {
  return "<?xml version=\"1.0\"?>\n<LoyaltySettings><Connection><Host>" + host + "</Host><Port>" + port +
         "</Port><Secure>1</Secure></Connection><Behaviour><Mode>safe</Mode><Discount>0.100000000000000000"
         "</Discount><Since>2024-01-01</Since><Closes>23:00:00</Closes><Title>Club</Title><Address/>"
         "<Colour>#FF8000</Colour></Behaviour></LoyaltySettings>\n";
}

template <class T>
void PostWithValues(T* item, const char* blob, const std::string& values) {
  item->SetStatus(rsActive);
  item->Post();
  if (!values.empty()) item->SetBlobString(blob, values);
}

// Period group 1 holds the restaurants' schedules; the first restaurant
// opens by a period whose one detail covers Monday and Tuesday together.
void BuildScheduleDemo() {
  auto* group = NewSettingsItem<TPeriodGroup>(kPeriodGroupsRefNo, kDemoScheduleGroup, "Opening hours");
  group->SetStatus(rsActive);
  group->Post();
  auto* period = NewSettingsItem<TPeriod>(kPeriodsRefNo, kDemoRiversideHours, "Riverside hours");
  period->FParent = TLinkToPeriodGroup(kDemoScheduleGroup);
  period->SetStatus(rsActive);
  period->Post();
  TReferentCollection* details = CollectionByRefNo(kPeriodDetailsRefNo);
  auto* detail = ObjectAs<TPeriodDetail>(static_cast<TObject*>(details->CreateNewItem(1, nullptr)));
  detail->FPeriod = TLinkToPeriod(kDemoRiversideHours);
  detail->FDaysOfWeek = TVQ7DaysOfWeek{dwMonday, dwTuesday};
  detail->FDateFlags = TDateFlags{dfDayOfWeek, dfTime};
  detail->FStartTime = tIntTime(9 * 3600000);
  detail->FEndTime = tIntTime(22 * 3600000);
  detail->Post();
  auto* riverside = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(FindItemByRefNo(kRestaurantsRefNo, 1, true)));
  riverside->BeginEdit();
  riverside->FOperationalHours = TLinkToOperationalHours(kDemoRiversideHours);
  riverside->Post();
}

// The picture library's two lists.
void BuildPictureListDemo() {
  auto* pictures = NewSettingsItem<TVQ7ImageList>(kImageListsRefNo, kDemoPictureList, "Pictures");
  pictures->FSysOrigin = soUser;
  pictures->SetStatus(rsActive);
  pictures->Post();
  auto* presets = NewSettingsItem<TVQ7ImageList>(kImageListsRefNo, kDemoPresetPictureList, "System pictures");
  presets->FSysOrigin = soReadOnlyPreset;
  presets->SetStatus(rsActive);
  presets->Post();
}

// Colour mappings for the colour rows: a group with one mapping below it.
void BuildColourMappingDemo() {
  auto* buttons = NewSettingsItem<TVQ7ColorMapping>(kColorMappingsRefNo, kDemoColourMappingGroup, "Buttons");
  buttons->Post();
  auto* highlight = NewSettingsItem<TVQ7ColorMapping>(kColorMappingsRefNo, kDemoColourMapping, "Highlight");
  highlight->FParent = TLinkToColorMapping(kDemoColourMappingGroup);
  highlight->Post();
}

// Plural names of the described collections, which the collection-by-number
// rows offer.
void NamePluralsDemo() {
  for (const auto& [refNo, plural] : {std::pair{kMenuItemsRefNo, "Dishes"}, std::pair{kCurrenciesRefNo, "Currencies"},
                                      std::pair{kEmployeesRefNo, "Employees"}}) {
    auto* info = ObjectAs<TClassInfoItem>(FindItemByRefNo(kClassInfosRefNo, refNo * 256 + 1, false));
    if (info == nullptr) continue;
    info->BeginEdit();
    info->FUserPlName = dynstr040(plural);
    info->Post();
  }
}

void BuildPrinterAssignDemo() {
  const struct {
    int32_t Ident, Station;
    const char* Name;
    bool Display;
  } printers[] = {{kDemoReceiptPrinter, 1, "Receipt printer 1", false},
                  {kDemoKitchenPrinter, 2, "Kitchen printer", false},
                  {kDemoPrinterDisplay, 2, "Printer with display", true}};
  for (const auto& p : printers) {
    auto* device =
        ObjectAs<TVQ7Device>(static_cast<TObject*>(CollectionByRefNo(kDevicesRefNo)->CreateNewItem(p.Ident, nullptr)));
    device->SetName(dynstr040(p.Name));
    device->FDeviceType = TDeviceTypes{dtPrinter};
    if (p.Display) device->FDeviceType.Include(dtCustomer);
    device->FStation = TLinkToStation(p.Station);
    device->Post();
  }
  auto* purpose = RefItemOf<TPrinterPurpose>(kPrinterPurposesRefNo, 1);
  if (purpose != nullptr) {
    purpose->BeginEdit();
    purpose->FDeviceTypes = TDeviceTypes{dtPrinter};
    purpose->Post();
  }
  auto* restaurant = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, 1);
  auto* station = RefItemOf<TCashStation>(kStationsRefNo, 1);
  if (restaurant == nullptr || station == nullptr)
    throw Exception("Demo data: restaurant 1 or cash station 1 is missing");
  restaurant->BeginEdit();
  restaurant->GetPrinterAssigns()->SetPrinter(1, kDemoReceiptPrinter);
  restaurant->Post();
  station->BeginEdit();
  station->GetPrinterAssigns()->SetPrinter(3, kDemoKitchenPrinter);
  station->Post();
}

// The driver's module joins the server's list (the demo's start writes it
// to the modules folder); the station holds it with its old configuration.
void BuildDeviceDriverDemo() {
  auto module = std::make_unique<TWModDescript>();
  module->FFileName = kDemoDriverModule;
  module->FModIdent = 1;
  module->FVersion = 1;
  module->FDispName = "Fiscal register";
  module->FVersionInfo = "1.0";
  module->FCommentInfo = "Universal fiscal register driver";
  module->FFlags = wmfWindows;
  // The link names its items' class by a class description of their own.
  const int32_t fiscalClass = kFiscDevParamsRefNo * 256 + 1;
  auto* info = ObjectAs<TClassInfoItem>(
      static_cast<TObject*>(CollectionByRefNo(kClassInfosRefNo)->CreateNewItem(fiscalClass, nullptr)));
  info->SetNameOfClass(String32("TFiscDevParams"));
  info->FUserName = dynstr040("Fiscal device parameters");
  info->Post();
  const std::string fiscalLink = "Fiscal device[PROPEDIT:LINKTYPE" + std::to_string(fiscalClass) + "]";
  const struct {
    const char* Name;
    int32_t Type;
    const char* Description;
  } params[] = {{"Library", 0, "The fiscal register's own library"},
                {"Configuration[PROPEDIT:DEVICECONFIGV1]", 5, "The configuration the library describes"},
                {fiscalLink.c_str(), 1, "The fiscal device parameters"},
                {"Timeout", 1, "Seconds to wait for the register"},
                {"#HD#Service key", 0, "Kept by the service engineer"}};
  for (int32_t i = 0; i < int32_t(std::size(params)); ++i) {
    auto* p = static_cast<TWModParameter*>(module->GetParams()->CreateItem(i));
    p->FParName = params[i].Name;
    p->FParType = params[i].Type;
    p->FDescription = params[i].Description;
    p->FMaxVal = 1 << 30;
  }
  module->GetParams()->FindParam(3)->FDefInt = 30;
  TWModDescList* modules = GetWorkModDescList(false);
  TWModDescript* descript = module.get();
  modules->AddSorted(module.release());

  auto* fiscal =
      NewSettingsItem<TFiscDevParams>(kFiscDevParamsRefNo, kDemoDriverFiscalDevice, "Riverside fiscal register");
  fiscal->FUniLibrary = kDemoDriverLibrary;
  fiscal->SetStatus(rsActive);
  fiscal->Post();

  auto* station = RefItemOf<TCashStation>(kStationsRefNo, 1);
  if (station == nullptr) throw Exception("Demo data: cash station 1 is missing");
  station->BeginEdit();
  THardConfig hardware;
  hardware.LoadFromConfList(*station->GetConfigList(), *modules);
  TDeviceDriver driver(hardware.PlaceModule(nullptr, descript), nullptr);
  driver.SetParamText(0, kDemoDriverLibrary);
  driver.SetParamBlob(1, kDemoDriverOldConfig);
  driver.SetParamInt(2, kDemoDriverFiscalDevice);
  hardware.SaveToConfList(*station->GetConfigList());
  station->Post();
}

}  // namespace

void BuildSettingsDemo() {
  BuildDeviceDriverDemo();
  NamePluralsDemo();
  BuildPrinterAssignDemo();
  BuildScheduleDemo();
  BuildColourMappingDemo();
  BuildPictureListDemo();
  auto* top = NewSettingsItem<TLinkedSystemsType>(kLinkedSystemsTypesRefNo, kDemoLinkedTopType, "Loyalty service");
  PostWithValues(top, "configScheme", DemoSchema());
  auto* sub = NewSettingsItem<TLinkedSystemsType>(kLinkedSystemsTypesRefNo, kDemoLinkedSubType, "Loyalty branch");
  sub->SetParent(TLinkToLinkedSystemsType(kDemoLinkedTopType));
  PostWithValues(sub, "configScheme", DemoValues("branch.local", "8443"));
  const struct {
    int32_t ident;
    const char* name;
    int32_t parent;
    std::string values;
  } confs[] = {
      {kDemoLinkedConfWithValues, "Riverside loyalty", kDemoLinkedSubType, DemoValues("riverside.local", "9000")},
      {kDemoLinkedConfEmpty, "Hilltop loyalty", kDemoLinkedSubType, std::string()},
      {kDemoLinkedConfUnderTop, "Central loyalty", kDemoLinkedTopType, DemoValues("central.local", "8443")},
  };
  for (const auto& c : confs) {
    auto* conf = NewSettingsItem<TLinkedSystemsConf>(kLinkedSystemsConfsRefNo, c.ident, c.name);
    conf->SetParent(TLinkToLinkedSystemsType(c.parent));
    PostWithValues(conf, "configRAWXML", c.values);
  }
}

}  // namespace vq

// Schema-described settings of the demo chain: a linked-system top type
// whose schema uses every parameter type the settings items read (with
// editor hints and inheritance markings), a sub-type with values, and
// configurations with and without values of their own; a station's
// fiscal-register driver whose configuration is in the old flat form.
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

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
#include "refserv/demo/demodata.h"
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

// A small picture drawn by code: 8 bits per pixel over the palette below,
// white where nothing is drawn, written as the library keeps pictures (a
// Windows bitmap file).
class TDemoPicture {
 public:
  enum TColour : uint8_t { White, Black, Brown, Pink, Red, Yellow, Blue, Cream, Grey, Orange, Green };

  TDemoPicture(int32_t width, int32_t height) : width_(width), height_(height), pixels_(size_t(width * height)) {}

  void Rect(int32_t left, int32_t top, int32_t right, int32_t bottom, TColour colour) {
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height_); ++y)
      for (int32_t x = std::max(left, 0); x < std::min(right, width_); ++x) pixels_[size_t(y * width_ + x)] = colour;
  }
  // The ellipse inside the rectangle; only its lower half with lowerHalf.
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, TColour colour, bool lowerHalf = false) {
    const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
      if (lowerHalf && y < cy) continue;
      for (int32_t x = std::max(left, 0); x < std::min(right, width_); ++x) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) pixels_[size_t(y * width_ + x)] = colour;
      }
    }
  }

  std::string Bitmap() const {
    static constexpr uint8_t kPalette[][3] = {{255, 255, 255}, {0, 0, 0},     {139, 69, 19},  {255, 182, 193},
                                              {220, 20, 60},   {255, 215, 0}, {65, 105, 225}, {255, 248, 220},
                                              {128, 128, 128}, {255, 140, 0}, {34, 139, 34}};
    const uint32_t colours = std::size(kPalette);
    const uint32_t stride = (uint32_t(width_) + 3) & ~3u;
    const uint32_t offset = 14 + 40 + colours * 4;
    std::string out;
    const auto u16 = [&](uint32_t v) { out.append({char(v & 0xFF), char((v >> 8) & 0xFF)}); };
    const auto u32 = [&](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    out += "BM";
    u32(offset + stride * uint32_t(height_));
    u32(0);
    u32(offset);
    u32(40);
    u32(uint32_t(width_));
    u32(uint32_t(height_));
    u16(1);
    u16(8);
    u32(0);
    u32(stride * uint32_t(height_));
    u32(2835);
    u32(2835);
    u32(colours);
    u32(0);
    for (const auto& rgb : kPalette) out.append({char(rgb[2]), char(rgb[1]), char(rgb[0]), '\0'});
    for (int32_t y = height_ - 1; y >= 0; --y) {
      for (int32_t x = 0; x < width_; ++x) out += char(pixels_[size_t(y * width_ + x)]);
      out.append(stride - uint32_t(width_), '\0');
    }
    return out;
  }

 private:
  int32_t width_, height_;
  std::vector<uint8_t> pixels_;
};

std::string CakePicture() {
  TDemoPicture p(32, 32);
  p.Rect(6, 16, 26, 28, TDemoPicture::Brown);
  p.Rect(6, 13, 26, 17, TDemoPicture::Pink);
  p.Rect(15, 4, 17, 13, TDemoPicture::Cream);
  p.Ellipse(14, 1, 18, 5, TDemoPicture::Orange);
  p.Rect(3, 28, 29, 30, TDemoPicture::Grey);
  return p.Bitmap();
}

std::string SoupPicture() {
  TDemoPicture p(32, 32);
  for (int32_t x : {10, 16, 22}) p.Rect(x, 4, x + 2, 12, TDemoPicture::Grey);
  p.Ellipse(3, 10, 29, 30, TDemoPicture::Blue, true);
  p.Ellipse(5, 16, 27, 22, TDemoPicture::Orange);
  p.Rect(8, 28, 24, 30, TDemoPicture::Blue);
  return p.Bitmap();
}

std::string TeaPicture() {
  TDemoPicture p(32, 32);
  p.Ellipse(22, 13, 30, 23, TDemoPicture::Green);
  p.Ellipse(24, 15, 28, 21, TDemoPicture::White);
  p.Rect(6, 10, 24, 26, TDemoPicture::Green);
  p.Rect(8, 11, 22, 14, TDemoPicture::Brown);
  p.Ellipse(2, 25, 30, 31, TDemoPicture::Grey);
  return p.Bitmap();
}

// The picture library's lists: the user's ("Pictures"), a read-only preset
// list ("System pictures"), both empty, and the dishes' pictures.
void BuildPictureListDemo() {
  auto* pictures = NewSettingsItem<TVQ7ImageList>(kImageListsRefNo, kDemoPictureList, "Pictures");
  pictures->FSysOrigin = soUser;
  pictures->SetStatus(rsActive);
  pictures->Post();
  auto* presets = NewSettingsItem<TVQ7ImageList>(kImageListsRefNo, kDemoPresetPictureList, "System pictures");
  presets->FSysOrigin = soReadOnlyPreset;
  presets->SetStatus(rsActive);
  presets->Post();
  auto* dishes = NewSettingsItem<TVQ7ImageList>(kImageListsRefNo, kDemoDishPictureList, "Dish pictures");
  dishes->FSysOrigin = soUser;
  dishes->SetStatus(rsActive);
  dishes->Post();
  const struct {
    int32_t Ident;
    const char* Name;
    std::string (*Draw)();
  } drawn[] = {{kDemoCakePicture, "Cake", &CakePicture},
               {kDemoCakePicture + 1, "Soup", &SoupPicture},
               {kDemoCakePicture + 2, "Tea", &TeaPicture}};
  for (const auto& d : drawn) {
    auto* node = NewSettingsItem<TImageNode>(kImageNodesRefNo, d.Ident, d.Name);
    node->SetAltName(dynstr040(d.Name));
    node->SetParent(TLinkToImageList(kDemoDishPictureList));
    node->SetImage(d.Draw());
    node->SetStatus(rsActive);
    node->Post();
  }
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

// Small domain editors: coordinates with ten decimals in the program's
// separator, station types behind parameter 285, scripts of group 11, a
// role per restaurant and the object kinds an award may count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "inspector/domainrows/smalldomain.h"
#include "inspector/links/driverlinks.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

TEST(Coordinates, TenDecimalsInTheProgramsSeparatorRoundedHalfUp) {
  struct Case {
    char separator;
    int64_t stored;
    std::string shown;
  } shown[] = {{'.', 15, "0.0000000015"},
               {',', 15, "0,0000000015"},
               {'.', -455000000000, "-45.5000000000"},
               {'.', 0, "0.0000000000"}};
  TVQ7Restaurant restaurant;
  const TPropInfo* lat = restaurant.ClassType()->FindProperty("LocationLat");
  ASSERT_NE(lat, nullptr);
  const char saved = FormatSettings().DecimalSeparator;
  ScopeExit restore([saved] { FormatSettings().DecimalSeparator = saved; });
  for (const Case& c : shown) {
    FormatSettings().DecimalSeparator = c.separator;
    TPropEditCoordinates editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, &restaurant, lat);
    editor.SetInt64Value(c.stored);
    std::string text;
    editor.GetValueText(text);
    EXPECT_EQ(text, c.shown) << c.stored;
  }
  FormatSettings().DecimalSeparator = '.';
  struct Typed {
    const char* text;
    int64_t stored;
  } typed[] = {
      {"1.12345678905", 11234567891}, {"1.12345678904", 11234567890}, {"0.0000000015", 15}, {"12", 120000000000}};
  for (const Typed& t : typed) {
    TPropEditCoordinates editor(nullptr, 1, nullptr);
    editor.SetPropEntry(0, &restaurant, lat);
    editor.SetValue(t.text);
    EXPECT_EQ(restaurant.FLocationLat.Value(), t.stored) << t.text;
  }
}

class SmallDomain : public KernelFixture {
 protected:
  SmallDomain() { StartBaseReferenceManager(false, "STATION1"); }
  ~SmallDomain() override { StopBaseReferenceManager(); }
  template <class C>
  C* Collection(int32_t refNo, const char* name, TClass itemClass) {
    RefCollectionNames()[size_t(refNo)] = name;
    auto* c = new C(itemClass, 8, 8);
    c->SetName(name);
    c->MarkLoaded();
    return c;
  }
};

TEST_F(SmallDomain, StationTypesAskParameter285AndNotTheHiddenMarks) {
  auto* parameters = RegisterLoaded<TParameters>(kParametersRefNo, "PARAMETERS");
  TCashStation station;
  TPropEditStationType editor(nullptr, 1, nullptr);
  editor.SetPropEntry(0, &station, station.ClassType()->FindProperty("STType"));
  auto offered = [&] {
    std::vector<int64_t> values;
    for (int64_t v = sttCash; v <= sttCrippledDelivery; ++v)
      if (editor.SuitableIndex(v)) values.push_back(v);
    return values;
  };
  EXPECT_EQ(offered(), (std::vector<int64_t>{sttCash, sttWinPrint, sttPocket})) << "285 missing reads false";
  auto* p = ObjectAs<TParameter>(static_cast<TObject*>(parameters->CreateItem(kCrippledDeliveryParam)));
  ASSERT_NE(p, nullptr);
  p->SetBoolValue(true);
  EXPECT_EQ(offered(), (std::vector<int64_t>{sttCash, sttWinPrint, sttPocket, sttCrippledDelivery}));
}

TEST(DriverLinks, TheLinkTypeAttributeNamesAClassDescription) {
  struct Case {
    std::vector<std::string> attributes;
    int32_t ident;
  } cases[] = {
      {{"READONLY", "PROPEDIT:LINKTYPE2561"}, 2561},
      {{"PROPEDIT:LINKTYPE"}, 0},
      {{"propedit:linktype12"}, 0},  // the attribute itself must match as written
      {{"X PROPEDIT:LINKTYPE77 Y", "PROPEDIT:LINKTYPE5"}, 77},
      {{}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkTypeFromAttributes(c.attributes), c.ident) << ::testing::PrintToString(c.attributes);
}

TEST(DriverLinks, FiscalParametersFitTheDriversModuleKind) {
  auto params = [](const char* uni, const char* prefix, const char* dll) {
    auto p = std::make_unique<TFiscDevParams>();
    p->FUniLibrary = uni;
    p->FParentDLLNamePrefix = prefix;
    p->FDLLName = dll;
    return p;
  };
  const auto fr = params("unifr_x.dll", "unifr", ""), cv = params("cv.dll", "UniCV", ""),
             http = params("", "", "card.dll"), plain = params("", "", ""), noLib = params("", "UniFR", "");
  struct Case {
    const char* module;
    const char* driver;
    const TFiscDevParams* candidate;
    bool admitted;
  } cases[] = {
      {"UNIFR_2.dll", "x.dll", fr.get(), true},          {"UniFR.dll", "x.dll", noLib.get(), false},
      {"UniFR.dll", "x.dll", cv.get(), false},           {"CvHttpv1.dll", "x.dll", cv.get(), true},
      {"UniCV.dll", "x.dll", fr.get(), false},           {"other.dll", "HTTPCARD.DLL", http.get(), true},
      {"other.dll", "httpcard.dll", plain.get(), false}, {"other.dll", "x.dll", plain.get(), true},
      {"other.dll", "x.dll", http.get(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DriverAdmitsFiscalParams(c.module, c.driver, *c.candidate), c.admitted) << c.module << " " << c.driver;
}

}  // namespace
}  // namespace vq::test

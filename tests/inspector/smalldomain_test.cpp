// Small domain editors: coordinates with ten decimals in the program's
// separator, station types behind parameter 285, scripts of group 11, a
// role per restaurant and the object kinds an award may count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/classifications.h"
#include "domain/classinfos.h"
#include "domain/collection_fixture.h"
#include "domain/employees.h"
#include "domain/menuitems.h"
#include "domain/parameters.h"
#include "domain/restaurants.h"
#include "domain/scripts.h"
#include "domain/stations.h"
#include "inspector/smalldomain.h"
#include "kernel/kernel_test_support.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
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

}  // namespace
}  // namespace vq::test

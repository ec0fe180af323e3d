// Module configuration lists: their order by file name and instance number,
// the host lookup, copies that keep classes and order, and the holder
// interface of stations and cash groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection_fixture.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

std::vector<std::string> Keys(const TCashConfList& list) {
  std::vector<std::string> keys;
  for (int32_t i = 0; i < list.GetCount(); ++i)
    keys.push_back(list.Config(i)->FFileName + "/" + std::to_string(list.Config(i)->FNumber));
  return keys;
}

TEST(CashConfListTest, OrdersByFileNameWithoutCaseThenNumber) {
  TCashConfList list;
  list.Add("video.dll", 0, 0);
  list.Add("COM.DLL", 0, 1);
  list.Add("Com.dll", 0, 0);
  list.Add("ABC.DLL", 0, 0);
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"ABC.DLL/0", "Com.dll/0", "COM.DLL/1", "video.dll/0"}));

  // Items filled after creation (as the loaders do) are re-sorted when the
  // update batch ends.
  auto* late = static_cast<TCashConfig*>(list.CreateItem(0));
  late->FFileName = "AAA.DLL";
  list.EndUpdate(nullptr, 0);
  EXPECT_EQ(list.Config(0), late);

  struct Case {
    const char* name;
    int32_t number;
    const char* found;  // "" for none
  };
  const Case cases[] = {
      {"com.DLL", -1, "Com.dll/0"},    {"COM.DLL", 1, "COM.DLL/1"}, {"COM.DLL", 2, ""}, {"", -1, ""},
      {"VIDEO.DLL", 0, "video.dll/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.number));
    TCashConfig* found = list.FindByFileName(c.name, c.number);
    EXPECT_EQ(found ? found->FFileName + "/" + std::to_string(found->FNumber) : std::string(), c.found);
  }
}

TEST(CashConfListTest, TheHostIsFoundByItsFileAndTheLowByteOfHostNum) {
  TCashConfList list;
  TCashConfig* host0 = list.Add("PORT.DLL", 0, 0);
  TCashConfig* host1 = list.Add("PORT.DLL", 0, 1);
  TCashConfig* plugged = list.Add("PRINTER.DLL", 0, 0);
  plugged->FHostName = "port.dll";
  plugged->FHostNum = 1 + 256 * 3;  // host number 1, slot 3
  EXPECT_EQ(list.FindHost(plugged), host1);
  EXPECT_EQ(plugged->HostSlot(), 3);
  plugged->FHostNum = 0x200;
  EXPECT_EQ(list.FindHost(plugged), host0);
  EXPECT_EQ(list.FindHost(host0), nullptr);
}

TEST(CashConfListTest, ACopyKeepsOrderClassesAndParameterValues) {
  TCashConfList source;
  TCashConfig* config = source.Add("UNIFR.DLL", 7, 0);
  config->FModClass = 1200;
  config->GetParams()->Obtain(2)->FValInt = 5;
  config->GetParams()->Obtain(0)->FValStr = "COM1";
  source.Add("A.DLL", 1, 0);

  TCashConfList copy;
  copy.Add("OLD.DLL", 0, 0);
  copy.Assign(&source);
  ASSERT_EQ(Keys(copy), Keys(source));
  TCashConfig* copied = copy.FindByFileName("UNIFR.DLL", 0);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied, config);
  EXPECT_EQ(copied->FModIdent, 7);
  EXPECT_EQ(copied->FModClass, 1200);
  EXPECT_EQ(copied->GetParamValue(2, -1), 5);
  EXPECT_EQ(copied->GetParamValue(3, -1), -1);
  EXPECT_EQ(copied->GetParams()->FindByIdent(0)->FValStr, "COM1");
  // The copy is deep: changing it leaves the source alone.
  copied->GetParams()->Obtain(2)->FValInt = 9;
  EXPECT_EQ(config->GetParamValue(2, -1), 5);
}

class CashConfigHolderTest : public DomainFixture {};

TEST_F(CashConfigHolderTest, StationsAndCashGroupsHandOutTheirListsThroughTheInterface) {
  auto* groups = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
  auto* stations = RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
  auto& station = *static_cast<TCashStation*>(stations->CreateItem(1));
  auto& group = *static_cast<TCashGroup*>(groups->CreateItem(2));
  station.ConfigList->Add("VIDEO.DLL", 0, 0);
  EXPECT_EQ(ConfigListOf(&station), station.ConfigList.get());
  EXPECT_EQ(ConfigListOf(&group), group.ConfigList.get());
  IPtr<ICashConfigHolder> holder;
  ASSERT_TRUE(Supports(static_cast<TObject*>(&station), holder));
  EXPECT_EQ(holder->GetConfigHolderKind(), kCashStationConfigKind);
  holder = nullptr;
  ASSERT_TRUE(Supports(static_cast<TObject*>(&group), holder));
  EXPECT_EQ(holder->GetConfigHolderKind(), kCashGroupConfigKind);
  holder = nullptr;
  TCashParamList notAHolder;
  EXPECT_EQ(ConfigListOf(&notAHolder), nullptr);
  // The published ConfigList is the owned list.
  const TPropInfo* prop = TCashStation::StaticClass()->FindProperty("ConfigList");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(GetObjectProp(&station, prop), station.ConfigList.get());
}

}  // namespace
}  // namespace vq::test

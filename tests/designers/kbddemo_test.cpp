// The demo chain's keyboard: vq7refserv serves the packed description of its
// keyboard module, the manager fetches it into its own "KBDDLL" and reads the
// 64 keys with the fixed zero keys; the server refuses names outside its
// modules folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "designers/keyboard/kbddriver.h"
#include "domain/halls/keyboards.h"
#include "domain/model/itemsof.h"
#include "domain/stations/workmodules.h"
#include "refs/sync/refremote.h"
#include "support/demologin.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DemoKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadKeyboardDrivers();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override {
    DoneWorkModClient();
    UnloadKeyboardDrivers();
    chain_.Stop();
  }
  TDemoLogin chain_;
  TTempFolder start_{"vq_kbddemo"};
};

TEST_F(DemoKeyboard, TheLayoutsDriverIsFetchedAndReadWithItsFixedKeys) {
  auto* layout = RefItemOf<TKbdLayout>(kKbdLayoutsRefNo, 1);
  ASSERT_NE(layout, nullptr);
  TKBDType* type = layout->GetKbdTypeItem();
  ASSERT_NE(type, nullptr);
  TWModDescList descriptions;
  descriptions.Assign(GetWorkModDescList(true));
  ASSERT_TRUE(PrepareKeyboardDriver(layout->GetModuleName(), layout->GetModuleIdent(), start_.Path(), &descriptions));
  const std::string file = (std::filesystem::path(KeyboardDriverFolder(start_.Path())) / "KBD64.DLL").string();
  ASSERT_TRUE(LoadKeyboardDriver(file));

  std::vector<TKbdDriverKey> keys;
  DriverGetKeys([&](const TKbdDriverKey& k) { keys.push_back(k); });
  ASSERT_EQ(keys.size(), 64u);
  EXPECT_EQ(keys[9], (TKbdDriverKey{10, 190, 190, 180, 180}));
  int32_t zero = 0, doubleZero = 0;
  EXPECT_TRUE(DriverFixedZeros(zero, doubleZero));
  EXPECT_EQ(zero, 57);
  EXPECT_EQ(doubleZero, 58);
  EXPECT_TRUE(DriverCanMakeALT());

  // The layout holds dishes, a digit, ALT and a preset-protected key.
  TKbdKeysCollection* assigned = layout->GetKeys();
  ASSERT_NE(assigned->FindKey(1), nullptr);
  EXPECT_EQ(assigned->FindKey(1)->FTradeObject, toDish);
  EXPECT_FALSE(assigned->FindKey(1)->GetName().empty());
  ASSERT_NE(assigned->FindKey(3), nullptr);
  EXPECT_EQ(assigned->FindKey(3)->FObjectSifr, 0x60000035);
  ASSERT_NE(assigned->FindKey(5), nullptr);
  EXPECT_EQ(assigned->FindKey(5)->FOvalisPreset, pmOvalis);
}

TEST_F(DemoKeyboard, TheServerServesOnlyBareNamesItKeeps) {
  EXPECT_FALSE(AGetWorkModFile("KBD64.DLL", 1).empty());
  for (const char* name : {"../vq7refserv.ini", "NOPE.DLL", ""})
    EXPECT_THROW(AGetWorkModFile(name, 1), ERPCRunCdeclException) << name;
}

}  // namespace
}  // namespace vq::test

#include "designers/devices/driverrule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/driverprops.h"
#include "domain/stations/workmodules.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/devdriverconf.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "support/currentdialogs.h"

namespace vq {
namespace {

// A fiscal driver's module: its library (0), a password (1), the fiscal
// device parameters (2) and a mode chosen from a list (3).
class DriverInspection : public test::KernelFixture {
 protected:
  DriverInspection() {
    StartBaseReferenceManager(false, "STATION1");
    auto* params = test::RegisterLoaded<TFiscDevParamsCol>(kFiscDevParamsRefNo, "FISCDEVPARAMS");
    static_cast<TFiscDevParams*>(params->CreateItem(5))->FUniLibrary = "uni.so";
    params->CreateItem(6);
    descript_.FModIdent = 1;
    const struct {
      const char* name;
      int32_t type;
    } parameters[] = {{"Library", 0}, {"#PS#Password", 0}, {"Fiscal device", 1}, {"Mode", 3}};
    for (int32_t i = 0; i < 4; ++i) {
      auto* p = static_cast<TWModParameter*>(descript_.GetParams()->CreateItem(i));
      p->FParName = parameters[i].name;
      p->FParType = parameters[i].type;
      p->FMaxVal = 1000;
    }
    TWModParameter* mode = descript_.GetParams()->FindParam(3);
    mode->FMinVal = 1;
    mode->FMaxVal = 3;
    mode->FDefInt = 1;
    for (const char* caption : {"Off", "On", "Auto"}) {
      auto* value = static_cast<TWModParValue*>(mode->GetValues()->CreateItem(mode->GetValues()->GetCount()));
      value->FValue = caption;
    }
  }
  ~DriverInspection() override { StopBaseReferenceManager(); }

  THardNode* Place(const char* fileName) {
    descript_.FFileName = fileName;
    THardNode* node = config_.PlaceModule(nullptr, &descript_);
    node->Params->Obtain(0)->FValStr = "own.so";
    return node;
  }

  TWModDescript descript_;
  THardConfig config_;
  TPropRuleDeviceDriverFR rule_;
};

TEST_F(DriverInspection, TheLibraryFollowsTheFiscalDeviceOfTheUniversalDrivers) {
  const struct {
    const char* file;
    int32_t fiscal;
    const char* library;
    bool editable;
  } cases[] = {
      {"UniFR.DLL", 5, "uni.so", false},    // fixed by the fiscal device
      {"unifr.dll", 5, "uni.so", false},    // names without case
      {"UniFR.DLL", 6, "own.so", true},     // the device names no library
      {"UniFR.DLL", 9, "own.so", true},     // no such device
      {"UniCV.dll", 5, "uni.so", true},     // follows, but stays editable
      {"httpcard.dll", 5, "own.so", true},  // never changed
      {"Other.dll", 5, "own.so", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + std::to_string(c.fiscal));
    config_.Clear();
    THardNode* node = Place(c.file);
    TDeviceDriver driver(node, &rule_);
    driver.SetParamInt(2, c.fiscal);
    EXPECT_EQ(driver.GetParamText(0), c.library);
    EXPECT_EQ(rule_.IsPropertyAllowed(&driver, TDeviceDriver::GetParamPropName(&descript_, 0)), c.editable);
    EXPECT_TRUE(rule_.IsPropertyAllowed(&driver, TDeviceDriver::GetParamPropName(&descript_, 2)));
  }
  // Without a module every property may be edited.
  TDeviceDriver empty(nullptr, &rule_);
  EXPECT_TRUE(rule_.IsPropertyAllowed(&empty, "UNIFR_DLL_0001_0000"));
}

TEST_F(DriverInspection, ListAndPasswordParametersInTheInspector) {
  RegisterStandardPropertyEditors();
  RegisterDeviceDriverPropEnumerator();
  RegisterDeviceDriverConfigEditor();
  THardNode* node = Place("Other.dll");
  node->Params->Obtain(1)->FValStr = "s3cret";
  TDeviceDriver driver(node, &rule_);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&driver);

  TvqInspectorRow* mode = inspector.FindRow("OTHER_DLL_0001_0003");
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->Editor->EditorClassName(), "TPropEditDeviceDriverListParams");
  EXPECT_TRUE(mode->Editor->GetAttribute(paValueList));
  EXPECT_FALSE(mode->Editor->GetAttribute(paMultiSelect));
  inspector.LoadValue(mode);
  EXPECT_EQ(mode->Value, "Off");  // the default 1 is the first entry above MinVal 1
  std::vector<std::string> offered;
  mode->Editor->GetValues([&](const std::string& text, TObject*) { offered.push_back(text); });
  EXPECT_EQ(offered, (std::vector<std::string>{"Off", "On", "Auto"}));
  EXPECT_TRUE(inspector.CommitValue(mode, "Auto"));
  EXPECT_EQ(driver.GetParamInt(3), 3);
  inspector.CommitValue(mode, "Sometimes");  // not in the list: nothing written
  EXPECT_EQ(driver.GetParamInt(3), 3);
  inspector.LoadValue(mode);
  EXPECT_EQ(mode->Value, "Auto");

  TvqInspectorRow* password = inspector.FindRow("OTHER_DLL_0001_0001");
  ASSERT_NE(password, nullptr);
  inspector.LoadValue(password);
  EXPECT_EQ(password->Value, "******");
  inspector.CommitValue(password, "******");
  EXPECT_EQ(node->Params->FindByIdent(1)->FValStr, "s3cret");
  inspector.CommitValue(password, "n3w");
  EXPECT_EQ(node->Params->FindByIdent(1)->FValStr, "n3w");
}

}  // namespace
}  // namespace vq

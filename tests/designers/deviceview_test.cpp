#include "designers/devices/deviceview.h"

#include <QAction>
#include <QHBoxLayout>

#include <string>

#include "designers/devices/driverrule.h"
#include "devicetree_fixture.h"
#include "domain/stations/driverprops.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propreg.h"
#include "inspector/xsd/devdriverconf.h"
#include "support/currentdialogs.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

class DeviceView : public DeviceTree {
 protected:
  DeviceView() { EnsureApplication(); }
};

TEST_F(DeviceView, ActionsFollowTheSelectionAndChangeTheTree) {
  TfmDrivers form;
  form.Model().SetEditedItem(station_);
  form.RefreshView();
  // The host row is current: it can go no more than be copied.
  EXPECT_TRUE(form.CopyAction()->isEnabled());
  EXPECT_FALSE(form.UsingListAction()->isEnabled()) << "no usage list without its handler";
  ASSERT_TRUE(form.Model().SelectRow(2));
  form.Model().Events.OnViewUsingList = [] {};
  form.UpdateActions();
  EXPECT_TRUE(form.DeleteAction()->isEnabled());
  EXPECT_TRUE(form.UsingListAction()->isEnabled());
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  form.DeleteAction()->trigger();
  EXPECT_FALSE(form.Model().RowNode(2)->HasModule());
  EXPECT_FALSE(form.DeleteAction()->isEnabled());
}

TEST_F(DeviceView, APictureWithAModuleInspected) {
  RegisterStandardPropertyEditors();
  RegisterDeviceDriverPropEnumerator();
  RegisterDeviceDriverConfigEditor();
  TWModDescript* printer = GetWorkModDescList(false)->FindModule("prn.dll", 0);
  const struct {
    const char* name;
    int32_t type;
  } parameters[] = {{"Port speed", 1}, {"Init sequence", 4}, {"#PS#Password", 0}, {"Code page", 2}};
  for (int32_t i = 0; i < 4; ++i) {
    auto* p = static_cast<TWModParameter*>(printer->GetParams()->CreateItem(i));
    p->FParName = parameters[i].name;
    p->FParType = parameters[i].type;
    p->FMaxVal = 115200;
    p->FDefInt = i == 0 ? 9600 : 866;
    p->FDefStr = i == 1 ? "1B40" : "";
  }
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* form = new TfmDrivers(&window);
  layout->addWidget(form);
  form->Model().SetEditedItem(station_);
  ASSERT_TRUE(form->Model().SelectRow(2));
  TPropRuleDeviceDriverFR rule;
  TDeviceDriver driver(form->Model().SelectedNode(), &rule);
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(&driver);
  inspector.RefreshRows(true);
  auto* view = new tvqObjectInspector(inspector, &window);
  layout->addWidget(view);
  window.resize(760, 300);
  window.show();
  form->setFocus();
  form->RefreshView();
  ASSERT_NE(inspector.FindRow("PRN_DLL_0000_0001"), nullptr);
  EXPECT_TRUE(uitest::SaveScreenshot(window, "TfmDrivers"));
}

}  // namespace
}  // namespace vq

// The form designer on the demo chain, as a manager reaches it: instance
// 500001's "Form" row opens the designer, a button is placed from the
// palette and given a click handler on the inspector's "Events" tab, OK
// stores the text, and another station reads the button, its handler and
// the procedure from the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "designers/forms/eventhandlers.h"
#include "designers/forms/eventhandlersview.h"
#include "designers/forms/formeditoropen.h"
#include "designers/forms/formscriptcompiler.h"
#include "domain/halls/screenforms.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/domainrows/designeditors.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr std::int32_t kScriptedInstance = 500001;

class DemoFormDesigner : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    // As the manager's start-up does.
    InstallFormDesigner();
  }
  void TearDown() override {
    EditFormDetailLayoutHook.Reset();
    StoreFormDetailLayoutHook.Reset();
    chain_.Stop();
  }
  TDemoLogin chain_{"MANF"};
};

QWidget* OpenDesigner() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "TfmFormEditor" && w->isVisible()) return w;
  return nullptr;
}

// The enabled "Events" row of that name (its twin "...Script" event).
TvqInspectorRow* EventRow(TvqInspectorModel& model, const std::string& name) {
  for (TvqInspectorRow* row : model.Rows())
    if (row->Editor && row->Name == name && row->Editor->GetAttribute(paDialog)) return row;
  return nullptr;
}

TEST_F(DemoFormDesigner, APlacedButtonsClickHandlerReachesTheServerInTheFormText) {
  TScriptedContext context;
  context.Dialogs.ShowWindow(&DefaultEditFormDetailLayout);
  context.Dialogs.ShowWindow(&DefaultStoreFormDetailLayout);
  context.Dialogs.OnText = [](const std::string&, const std::string&, std::string& text) {
    text = "btnTip";
    return true;
  };
  // The script editor as a user fills it: the skeleton it offers and one line in it.
  context.Dialogs.OnModal(&EditFormEventHandler,
                          [](std::vector<std::string>& lines, const std::string& handler, int type,
                             std::function<void(const std::vector<std::string>&)>, bool, QWidget*) {
                            TEngineFormScriptCompiler compiler;
                            TEventHandlersModel model(compiler);
                            model.Lines = lines;
                            model.SetHandler(handler, type);
                            model.Show();
                            model.Lines[size_t(model.CaretLine())] = "  { tip }";
                            if (!model.CanClose()) return false;
                            lines = model.Lines;
                            return true;
                          });
  TReferentCollection* details = GetCollectionByRefNo(kFormDetailsRefNo, true, true);
  auto* detail = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(details->FindItem(kScriptedInstance)));
  ASSERT_NE(detail, nullptr);

  bool driven = false;
  QTimer::singleShot(0, [&] {
    QWidget* designer = OpenDesigner();
    ASSERT_NE(designer, nullptr);
    ScopeExit close([designer] { designer->findChild<QPushButton*>("btnCancel")->click(); });
    QAction* arm = nullptr;
    for (QAction* a : designer->findChildren<QAction*>())
      if (a->objectName() == "TGButton") arm = a;
    ASSERT_NE(arm, nullptr);
    arm->trigger();
    QWidget* area = designer->findChild<QWidget*>("DesignArea");
    ASSERT_NE(area, nullptr);
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(301, 221));
    auto* inspector = designer->findChild<tvqObjectInspector*>("ObjInsp");
    auto* tabs = designer->findChild<QTabBar*>("tcInspectorTabs");
    ASSERT_TRUE(inspector && tabs);
    ASSERT_TRUE(tabs->isTabVisible(1));
    tabs->setCurrentIndex(1);
    TvqInspectorRow* click = EventRow(inspector->Model(), "OnClick");
    ASSERT_NE(click, nullptr);
    inspector->Model().ButtonClick(click, 0);
    inspector->Model().LoadValue(click);
    EXPECT_EQ(click->Value, "btnTipOnClickScript");
    EXPECT_TRUE(uitest::SaveScreenshot(*designer, "TfmFormEditor-events"));
    close.Release();
    designer->findChild<QPushButton*>("btnOK")->click();
    driven = true;
  });
  auto row = std::make_unique<TFormLayoutEditor>(nullptr, 1, nullptr);
  row->SetDialogs(test::CurrentProgramDialogs());
  row->SetPropEntry(0, detail, detail->ClassType()->FindProperty("Form"));
  ASSERT_TRUE(row->GetAttribute(paDialog));
  row->Edit(false);
  ASSERT_TRUE(driven);

  std::unique_ptr<TChildProcess> peer;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERF", peer));
  const std::string stored =
      peer->Ask("blob " + details->GetNameText() + " " + std::to_string(kScriptedInstance) + " Form");
  ASSERT_EQ(stored.rfind("OK ", 0), 0u) << stored;
  EXPECT_NE(stored.find("object btnTip: TGButton"), std::string::npos) << stored;
  // Long lines are written in pieces joined by " +".
  EXPECT_NE(stored.find("'procedure btnTipOnClickScript(Sender: TObject; XCoord, YCoord: i' +"), std::string::npos)
      << stored;
  EXPECT_NE(stored.find("{ tip }"), std::string::npos) << stored;
  // The demo's own button and handler stay.
  EXPECT_NE(stored.find("procedure btnPayOnClickScript("), std::string::npos) << stored;
}

// Only instances from 500001 on keep scripts: the designer of 500000 has no "Events" tab.
TEST_F(DemoFormDesigner, OnlyScriptedInstancesHaveTheEventsTab) {
  TScriptedContext context;
  context.Dialogs.ShowWindow(&DefaultEditFormDetailLayout);
  TReferentCollection* details = GetCollectionByRefNo(kFormDetailsRefNo, true, true);
  for (const auto& [ident, scripted] : {std::pair{500000, false}, std::pair{kScriptedInstance, true}}) {
    auto* detail = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(details->FindItem(ident)));
    ASSERT_NE(detail, nullptr) << ident;
    int shown = -1;
    QTimer::singleShot(0, [&] {
      QWidget* designer = OpenDesigner();
      ASSERT_NE(designer, nullptr);
      auto* tabs = designer->findChild<QTabBar*>("tcInspectorTabs");
      shown = tabs && tabs->isTabVisible(1) ? 1 : 0;
      designer->findChild<QPushButton*>("btnCancel")->click();
    });
    auto row = std::make_unique<TFormLayoutEditor>(nullptr, 1, nullptr);
    row->SetDialogs(test::CurrentProgramDialogs());
    row->SetPropEntry(0, detail, detail->ClassType()->FindProperty("Form"));
    EXPECT_THROW(row->Edit(false), EPropertyUnchanged) << "cancelled";
    EXPECT_EQ(shown, scripted ? 1 : 0) << ident;
  }
}

}  // namespace
}  // namespace vq::test

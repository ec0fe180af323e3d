// The "Receipt Format" window over its model: the tool actions and their
// states, the line captions, the inspector's rows, Data Mode, OK, the
// preview's selection, and opening from a check view's "Format" row.
#include "designers/receiptformat/receiptformatview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "checkview/sampledata.h"
#include "designers/receiptformat/receiptformatopen.h"
#include "designers/receiptformat/receiptinspector.h"
#include "designers/receiptformat/receiptpreview.h"
#include "refs/items/refregistry.h"
#include "support/currentdialogs.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

namespace vq::test {

// The hook of the instances' "Form" rows (beside the receipt demo test).
bool ReceiptFormatHookSet();
void ResetReceiptFormatHook();

namespace {

class ReceiptFormatWindow : public uitest::GuiFixture {
 protected:
  ReceiptFormatWindow() {
    RegisterCheckViewClasses();
    StartBaseReferenceManager(false, "STATION1");
  }
  ~ReceiptFormatWindow() override {
    SetDataMode(false);
    // The designers opened here drew sample checks without reference collections.
    ResetSampleData();
    StopBaseReferenceManager();
  }
  // Without sample checks: no reference collections here.
  std::unique_ptr<TfmCheckFormat> Open(std::int32_t kind, const std::string& text = {}) {
    auto form = std::make_unique<TfmCheckFormat>(test::CurrentProgramDialogs(), kind, nullptr, nullptr, TReceiptFormatModel::TSampleSource{});
    form->Open(text);
    return form;
  }
};

// The format's width sizes the left part (captions and format within the
// screen) and the window's minimum; the left part's width the user gives it
// comes back from "user.ini" in the next window.
TEST_F(ReceiptFormatWindow, TheFormatWidthSizesTheWindowAndTheLeftWidthIsKept) {
  TTempFolder folder("vq_receiptformat");
  const std::string savedFolder = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  struct TRestoreFolder {
    std::string Folder;
    ~TRestoreFolder() {
      FlushSharedIniImage();
      SetStoreBaseFolder(Folder);
    }
  } restoreFolder{savedFolder};
  const auto leftFor = [](int formatWidth) {
    const int screenWidth = QApplication::primaryScreen()->availableGeometry().width();
    return std::min(formatWidth + 25, screenWidth - 300) + 100;
  };
  int kept = 0;
  {
    auto form = Open(7);
    form->show();
    const int left = leftFor(300);
    EXPECT_EQ(form->minimumWidth(), left + 184);
    EXPECT_EQ(form->width(), 260 + left + 4);
    EXPECT_EQ(form->LeftWidth(), left);
    form->Model().SetFormatWidth(200);
    EXPECT_EQ(form->minimumWidth(), leftFor(200) + 184);
    EXPECT_EQ(form->LeftWidth(), leftFor(200));
    // The user widens the window.
    kept = leftFor(200) + 120;
    form->SetLeftWidth(kept);
    EXPECT_EQ(form->LeftWidth(), kept);
    form->reject();
  }
  auto again = Open(7);
  EXPECT_EQ(again->LeftWidth(), leftFor(300)) << "sized for the format until it shows";
  again->show();
  EXPECT_EQ(again->LeftWidth(), kept);
  again->reject();
}

// Ctrl+Z on the design area takes the last insert back; Delete is a step too.
TEST_F(ReceiptFormatWindow, CtrlZOnTheDesignAreaTakesTheLastStepBack) {
  auto form = Open(7);
  form->Model().Surface().Select(form->Model().Line(3));
  form->Action("aNewItem")->trigger();
  ASSERT_NE(form->Model().Panel()->FindComponent("Format3"), nullptr);
  QTest::keyClick(form->DesignArea(), Qt::Key_Delete);
  EXPECT_EQ(form->Model().Panel()->FindComponent("Format3"), nullptr);
  QTest::keyClick(form->DesignArea(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(form->Model().Panel()->FindComponent("Format3"), nullptr);
  QTest::keyClick(form->DesignArea(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->Model().Panel()->FindComponent("Format3"), nullptr);
  EXPECT_NE(form->Model().Line(3), nullptr);
}

// A language change gives the tool bar and the buttons their texts again.
TEST_F(ReceiptFormatWindow, ALanguageChangeTranslatesTheToolsAgain) {
  auto form = Open(7);
  form->Action("aPreview")->setText("stale");
  form->Action("aLeftBorder")->setText("stale");
  auto* ok = form->findChild<QPushButton*>("btnOK");
  ASSERT_NE(ok, nullptr);
  ok->setText("stale");
  QEvent changed(kLanguageChangedEvent);
  QApplication::sendEvent(form.get(), &changed);
  EXPECT_EQ(form->Action("aPreview")->text(), "Preview");
  EXPECT_EQ(form->Action("aLeftBorder")->text(), "Left frame line");
  EXPECT_EQ(ok->text(), "OK");
}

TEST_F(ReceiptFormatWindow, ActionsCarryTheirCaptionsHintsAndShortcuts) {
  auto form = Open(7);
  EXPECT_EQ(form->Caption(), "Receipt Format");
  struct Case {
    const char* Name;
    const char* Text;
    const char* Hint;
    const char* Shortcut;
  };
  const Case cases[] = {{"aNewItem", "Add I&tem", "Insert item", ""},
                        {"aNewCycle", "Add &Cycle", "Insert cycle", ""},
                        {"aNewImage", "Add &Image", "", ""},
                        {"aNewImageList", "Add Image List", "", ""},
                        {"aNewRefItemSketchFormat", "Add sketch of collection item", "", ""},
                        {"aNewOperationButton", "Add operation button", "", ""},
                        {"aNewProgressBarFormat", "Add progress bar", "", ""},
                        {"aLeftBorder", "Left frame line", "Left frame line", ""},
                        {"aClearBorders", "No frames", "No frames", ""},
                        {"aVACenter", "Vertical center", "Vertical center", ""},
                        {"aDelete", "Delete", "", ""},
                        {"aSaveToFile", "Save to file", "Save receipt format to file", "Ctrl+S"},
                        {"aLoadFromFile", "Load from file", "Load receipt format from file", "Ctrl+O"},
                        {"aPreview", "Preview", "Preview format", ""}};
  for (const Case& c : cases) {
    QAction* action = form->Action(c.Name);
    ASSERT_NE(action, nullptr) << c.Name;
    EXPECT_EQ(action->text().toStdString(), c.Text) << c.Name;
    if (*c.Hint) {
      EXPECT_EQ(action->toolTip().toStdString(), c.Hint) << c.Name;
    }
    EXPECT_EQ(action->shortcut().toString().toStdString(), c.Shortcut) << c.Name;
  }
}

TEST_F(ReceiptFormatWindow, CaptionsStandBesideTheirLinesAndToolsFollowTheSelection) {
  auto form = Open(7);
  QLabel* dish = form->Captions()->findChild<QLabel*>("lblltDish");
  ASSERT_NE(dish, nullptr);
  EXPECT_EQ(dish->text().toStdString(), "Dish");
  EXPECT_EQ(dish->y(), form->Model().Line(3)->Top() - 4);
  EXPECT_EQ(dish->height(), 28);
  EXPECT_TRUE(dish->font().bold());
  EXPECT_EQ(dish->font().pointSize(), 8);
  EXPECT_EQ(form->Captions()->findChildren<QLabel*>().size(), qsizetype(form->Model().Captions().size()));

  // Line 1 is selected as the window opens: a line is framed but not aligned.
  EXPECT_EQ(form->Model().Surface().Selection().front(), form->Model().Line(1));
  EXPECT_TRUE(form->Action("aTopBorder")->isEnabled());
  EXPECT_FALSE(form->Action("aHALeft")->isEnabled());
  // Insert into the selected line; the new field format is inspected and aligned in the middle.
  form->Model().SelectLine(3);
  form->Action("aNewItem")->trigger();
  ASSERT_NE(form->Model().Panel()->FindComponent("Format3"), nullptr);
  EXPECT_EQ(form->ComponentList()->currentText().toStdString(), "Format3");
  EXPECT_TRUE(form->Inspector().Shows("FieldName"));
  EXPECT_TRUE(form->Action("aVACenter")->isChecked());
  form->Action("aTopBorder")->trigger();
  EXPECT_TRUE(form->Action("aTopBorder")->isChecked());
  EXPECT_TRUE(ObjectAs<TxFormat>(form->Model().Panel()->FindComponent("Format3"))->BorderType().Contains(btTop));
  form->Action("aHARight")->trigger();
  EXPECT_TRUE(form->Action("aHARight")->isChecked());
  EXPECT_FALSE(form->Action("aHALeft")->isChecked());
}

TEST_F(ReceiptFormatWindow, TheInspectorShowsThePanelsSchemesAndKeepsALinesLeftEdge) {
  auto form = Open(7);
  const auto rows = [&](std::vector<const char*> names, bool edits = false) {
    std::string shown;
    for (const char* name : names)
      shown += (edits ? form->Inspector().Edits(name) : form->Inspector().Shows(name)) ? "1" : "0";
    return shown;
  };
  form->Model().Surface().Select(form->Model().Panel());
  EXPECT_EQ(rows({"ColorScheme", "DeletedScheme", "Width", "Color", "Height", "Tag"}), "111000");
  form->Model().SelectLine(2);
  EXPECT_EQ(rows({"Align", "Numerate", "Left", "Width"}), "0111");
  EXPECT_EQ(rows({"Left", "Width"}, true), "01");
}

TEST_F(ReceiptFormatWindow, OkAcceptsOnlyAChangedFormatAndDataModeFollowsTheBox) {
  const std::string stored = Open(7)->Model().PanelText();
  auto unchanged = Open(7, stored);
  unchanged->TryAccept();
  EXPECT_EQ(unchanged->result(), QDialog::Rejected);

  auto form = Open(7, stored);
  form->DataModeBox()->setChecked(true);
  EXPECT_TRUE(DataMode());
  EXPECT_TRUE(form->Model().DataModeChecked());
  form->TryAccept();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_NE(form->Model().FormatText().find("Tag = 1"), std::string::npos);
  // Opened again, the box is checked.
  SetDataMode(false);
  auto again = Open(7, form->Model().FormatText());
  EXPECT_TRUE(again->DataModeBox()->isChecked());
  EXPECT_TRUE(DataMode());
}

TEST_F(ReceiptFormatWindow, ThePreviewShowsTheFormatAndSelectsTheDoubleClickedElement) {
  auto form = Open(7);
  form->Model().SelectLine(3);
  form->Action("aNewItem")->trigger();
  form->Model().SelectLine(1);
  int previews = 0;
  form->Model().Preview([&](const std::string& text, TCheckItemList& samples) {
    ++previews;
    TfmChkFmtPreview preview(7);
    preview.Show(text, samples);
    EXPECT_EQ(preview.Caption(), "Preview");
    EXPECT_EQ(preview.CheckView()->FormatPanel()->FormatKey, 7);
    EXPECT_EQ(preview.CheckView()->ScrollBarWidth(), 4);
    EXPECT_EQ(preview.minimumWidth(), form->Model().FormatWidth() + 20);
    return std::string("Format3");
  });
  EXPECT_EQ(previews, 1);
  EXPECT_EQ(form->Model().Surface().Selection().front(), form->Model().Panel()->FindComponent("Format3"));
  // A kind of its own keeps its line table in the preview; other kinds draw no scroll bar.
  TfmChkFmtPreview inventory(74);
  TCheckItemList none;
  inventory.Show(Open(74)->Model().PanelText(), none);
  EXPECT_EQ(inventory.CheckView()->FormatPanel()->FormatKey, 74);
  EXPECT_EQ(inventory.CheckView()->ScrollBarWidth(), 0);
}

TEST_F(ReceiptFormatWindow, ACheckViewsFormatRowOpensTheDesignerWithTheViewsKind) {
  InstallReceiptFormatDesigner();
  struct Case {
    TVQ7FormType Type;
    std::int32_t Kind;
  };
  for (const Case& c : {Case{ftInventoryFormat, 74}, Case{ftCheckFormat, 7}}) {
    TCheckView view;
    view.SetFormType(c.Type);
    std::int32_t opened = 0;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfmCheckFormat*>(w); form && form->isVisible()) {
          opened = form->Model().ReceiptKind();
          EXPECT_EQ(form->Caption(), "Receipt format");
          form->Model().SelectLine(2);
          form->Action("aNewImage")->trigger();
          form->TryAccept();
        }
    });
    std::string text = view.Format();
    ASSERT_TRUE(EditCheckViewFormat(&view, text, test::CurrentProgramDialogs())) << c.Kind;
    EXPECT_EQ(opened, c.Kind);
    EXPECT_EQ(view.FormatPanel()->FormatKey, c.Kind);
    EXPECT_NE(text.find("object Image: TImageFormat"), std::string::npos) << text;
  }
  // The instances' "Form" rows reach the designer through the hook the start-up sets.
  EXPECT_TRUE(ReceiptFormatHookSet());
  ResetReceiptFormatHook();
}

}  // namespace
}  // namespace vq::test

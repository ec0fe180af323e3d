// The receipt-format designer on the demo chain: the receipt instance's
// "Form" row opens the designer of receipt kind 7 with the demo's sample
// checks; a field format put into the "Dish" line and confirmed reaches
// vq7refserv's "Form" blob of the instance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <random>

#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "checkview/sampledata.h"
#include "checkview/vwitem.h"
#include "designers/receiptformat/receiptformatview.h"
#include "designers/receiptformat/receiptpreview.h"
#include "domain/halls/screenforms.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "support/demologin.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {

// The inspector's row of the instance as the reference editor shows it: its
// button's Edit; false when nothing changed.
bool EditFormRow(TVQ7FormDetail* detail);

namespace {

class TSeeded final : public TRandomSource {
 public:
  int32_t Below(int32_t bound) override {
    return bound <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, bound - 1)(generator_);
  }

 private:
  std::mt19937 generator_{2026};
};

// The GUI thread is the kernel's task 0, as in the manager.
class DemoReceiptFormat : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    RegisterCheckViewClasses();
    // Sample checks come from this chain's collections only.
    ResetSampleData();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
  }
  void TearDown() override {
    chain_.Stop();
    SetDataMode(false);
    ResetSampleData();
  }
  TDemoLogin chain_;
};

TEST_F(DemoReceiptFormat, AFieldFormatInTheDishLineReachesTheServersFormBlob) {
  TQtDialogs dialogs;
  TSeeded random;
  TProgramContext context(&dialogs, &random);
  GetCollectionByRefNo(kFormsRefNo, true, true);
  TReferentCollection* details = GetCollectionByRefNo(kFormDetailsRefNo, true, true);
  auto* detail = ObjectAs<TVQ7FormDetail>(details->FindItem(kDemoReceiptInstance));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->FFormClass.Value(), kDemoReceiptForm);

  bool shown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TfmCheckFormat*>(w);
      if (form == nullptr || !form->isVisible()) continue;
      shown = true;
      TReceiptFormatModel& model = form->Model();
      EXPECT_EQ(model.ReceiptKind(), 7);
      EXPECT_NE(form->Caption().find(": "), std::string::npos) << form->Caption();
      ASSERT_NE(model.Line(3), nullptr);
      EXPECT_EQ(model.Line(3)->Name(), "ltDish");
      ASSERT_NE(model.SampleItems(), nullptr);
      EXPECT_GT(model.SampleItems()->Count(), 0);
      // The designer's samples are bound to their lines.
      EXPECT_NE(model.Line(3)->CheckItem(), nullptr);
      model.SelectLine(3);
      auto* field = ObjectAs<TFieldFormat>(model.InsertElement(TFieldFormat::StaticClass()));
      ASSERT_NE(field, nullptr);
      field->SetFieldName("Name");
      field->SetBounds(4, 1, 160, 18);
      model.SelectLine(2);
      auto* session = ObjectAs<TFieldFormat>(model.InsertElement(TFieldFormat::StaticClass()));
      session->SetFieldName("Name");
      session->SetBounds(4, 1, 200, 18);
      model.SelectElement("Format3");
      form->DataModeBox()->setChecked(true);
      form->resize(760, 560);
      EXPECT_TRUE(uitest::SaveScreenshot(*form, "TfmCheckFormat"));

      // The preview draws the purpose-15 samples of kind 7 with the format.
      TCheckItemList* samples = nullptr;
      PreparePreviewItems(samples, 7, TReceiptFormatModel::kPreviewSamples);
      {
        TfmChkFmtPreview preview(7);
        preview.Show(model.PanelText(), *samples);
        EXPECT_GT(preview.CheckView()->Items()->Count(), 0);
        preview.resize(preview.minimumWidth(), 360);
        preview.show();
        QApplication::processEvents();
        EXPECT_FALSE(preview.CheckView()->Positions().empty());
        EXPECT_TRUE(uitest::SaveScreenshot(preview, "TfmChkFmtPreview"));
        // A double click on a row's field names its element.
        const std::int32_t top = preview.CheckView()->ItemTop(0) + preview.CheckView()->GetClientRect().Top;
        preview.DoubleClickAt(10, top + 5);
        EXPECT_EQ(preview.ClickedName().rfind("Format", 0), 0u) << preview.ClickedName();
      }
      DetachSampleItems(*samples);
      delete samples;
      form->TryAccept();
    }
  });
  ASSERT_TRUE(EditFormRow(detail));
  EXPECT_TRUE(shown);

  // What the server keeps, read afresh.
  std::string stored;
  ASSERT_TRUE(detail->GetServBLOB(nullptr, "Form", stored));
  EXPECT_NE(stored.find("object FramePanel: TFormatPanel"), std::string::npos) << stored;
  EXPECT_NE(stored.find("object Format3: TFieldFormat"), std::string::npos) << stored;
  EXPECT_NE(stored.find("FieldName = 'Name'"), std::string::npos) << stored;
  // A check view shows the stored format with the field in the dish line.
  TCheckView view;
  view.SetFormType(ftCheckFormat);
  view.SetFormat(stored);
  ASSERT_NE(view.FormatPanel()->GetLine(3), nullptr);
  EXPECT_EQ(view.FormatPanel()->GetLine(3)->Children().size(), 1u);
}

// The check format form at 800 x 600 holds the format the demo's receipts
// show: its designer opens on the demo's lines, not on an empty canvas.
TEST_F(DemoReceiptFormat, TheCheckFormatFormOpensOnTheDemosFormat) {
  TQtDialogs dialogs;
  TSeeded random;
  TProgramContext context(&dialogs, &random);
  GetCollectionByRefNo(kFormsRefNo, true, true);
  TReferentCollection* details = GetCollectionByRefNo(kFormDetailsRefNo, true, true);
  TVQ7FormDetail* detail = nullptr;
  for (int32_t i = 0; i < details->GetCount() && detail == nullptr; ++i)
    if (auto* d = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(details->Item(i)));
        d != nullptr && d->FFormClass.Value() == kDemoCheckForm)
      detail = d;
  ASSERT_NE(detail, nullptr);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TfmCheckFormat*>(w);
      if (form == nullptr || !form->isVisible()) continue;
      shown = true;
      TLineFormat* dish = form->Model().Line(3);
      EXPECT_NE(dish, nullptr) << "the form names a receipt kind with its lines";
      if (dish != nullptr) {
        EXPECT_EQ(dish->Name(), "ltDish");
        EXPECT_FALSE(dish->Children().empty()) << "the demo's dish line has its fields";
      }
      form->reject();
    }
  });
  EXPECT_FALSE(EditFormRow(detail));
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vq::test

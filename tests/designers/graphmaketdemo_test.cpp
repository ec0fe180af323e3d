// The graphic layout editor over the demo chain: the fiscal receipt's layout,
// made graphic with a QR object on the order's name and an SQL object over
// two receipt datasets, opens over the receipt data source's sample data;
// closing unchanged leaves the item, the preview's symbol reads back as the
// field's value, an edited text reaches the layout's "Maket" blob on the
// server, and a store the server refuses is cancelled and shown.
#include <gmock/gmock.h>

#include <QImage>
#include <QPainter>

#include "designers/graphlayout/graphmaketed.h"
#include "designers/graphlayout/graphmaketview.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/propedit.h"
#include "inspector/domainrows/designeditors.h"
#include "print/docsql/docsqldataset.h"
#include "print/graph/graphqrcode.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdvalues.h"
#include "print/qt/graphpaint.h"
#include "print/refpaths/refpaths.h"
#include "qrdecode.h"
#include "refserv/demo/demodata.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

using ::testing::HasSubstr;

// Runs the "Maket" row of the layout as the inspector does: true when the
// layout changed.
bool EditMaketRow(TMaket* layout) {
  TMaketDesigner row(nullptr, 1, nullptr);
  row.SetDialogs(test::CurrentProgramDialogs());
  row.SetPropEntry(0, layout, layout->ClassType()->FindProperty("Maket"));
  try {
    row.Edit(false);
    return true;
  } catch (const EPropertyUnchanged&) {
    return false;
  }
}

class DemoGraphMaket : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    // The manager's property paths of reference items, as its start-up installs them.
    InstallPrintRefPaths();
    RegisterQRCodeObject();
    RegisterDocSQLDataSet();
    layout_ = RefItemOf<TMaket>(kMaketsRefNo, kDemoGraphicReceiptLayout);
    ASSERT_NE(layout_, nullptr);
    ASSERT_TRUE(layout_->GetMaketFlag(mfGraphMaket));
  }
  void TearDown() override {
    RefPropertyExistsHook.Reset();
    RefPropertyTypeHook.Reset();
    RefPropertyTextHook.Reset();
    RefPropertiesHook.Reset();
    RefCollectionNameHook.Reset();
    RefCollectionNumberHook.Reset();
    chain_.Stop();
  }

  TDemoLogin chain_;
  TScriptedContext context_;
  TMaket* layout_ = nullptr;
};

TEST_F(DemoGraphMaket, UnchangedLeavesTheItemAndThePreviewReadsTheOrder) {
  const std::string stored = layout_->GetMaketText();
  ASSERT_THAT(stored, HasSubstr("qrCheck"));
  std::string caption, orderName, creator, previewText;
  std::vector<std::string> decoded;
  context_.Dialogs.OnModal(&ShowGraphMaketEditor, [&](TfmGraphMaket* form) {
    caption = form->windowTitle().toStdString();
    TPDDataSet* orders = form->Module().Source().DataSetByName("Orders");
    EXPECT_NE(orders, nullptr);
    if (!orders || orders->GetRecCount() == 0) return true;
    orders->First();
    orderName = VarToText(orders->GetValueByName("OrderSysName"));
    const std::string ident = VarToText(orders->GetValueByName("Creator_Ident"));
    EXPECT_EQ(ident.substr(0, 3), "63=");
    creator = RefPropertyTextHook(63, std::stoi(ident.substr(3)), "Name");
    const std::unique_ptr<TGraphReport> report = form->Module().Preview();
    previewText = report->ExportText();
    if (!report->Prepared().empty()) decoded = DecodeQR(GraphPageImage(report->Prepared()[0], 300));
    return true;
  });
  EXPECT_FALSE(EditGraphMaket(layout_, context_.Dialogs));
  EXPECT_EQ(caption, "Graphic layout: \"Graphic receipt\"");
  ASSERT_FALSE(orderName.empty()) << "the sample data has an order";
  EXPECT_THAT(decoded, ::testing::ElementsAre(orderName));
  EXPECT_THAT(previewText, HasSubstr("Rows: 1")) << "the SQL object joined the receipt's tables";
  ASSERT_FALSE(creator.empty());
  EXPECT_NE(creator, "Error!");
  EXPECT_THAT(previewText, HasSubstr("By " + creator)) << "the creator's name through Creator_Ident";
  EXPECT_EQ(layout_->GetMaketText(), stored);
  EXPECT_FALSE(layout_->IsEditing());
}

TEST_F(DemoGraphMaket, AnEditedTextReachesTheBlobAndARefusedStoreIsCancelledAndShown) {
  // The server refuses a layout without a name: the edit is cancelled, the
  // user sees why, the blob keeps its text. (First: a name changed here
  // after a store could be put back by the server's late notice of it.)
  const std::string original = layout_->GetMaketText();
  context_.Dialogs.OnModal(&ShowGraphMaketEditor, [&](TfmGraphMaket* form) {
    std::string text = form->Module().Text();
    text.replace(text.find("'Receipt'"), 9, "'Refused'");
    form->Module().SetText(text);
    layout_->SetName(dynstr040(""));
    return true;
  });
  EXPECT_FALSE(EditGraphMaket(layout_, context_.Dialogs));
  EXPECT_FALSE(layout_->IsEditing());
  ASSERT_FALSE(context_.Dialogs.Messages().empty());
  EXPECT_EQ(context_.Dialogs.Messages().back().Kind, TMessageKind::Error);
  EXPECT_EQ(layout_->GetName(), "Graphic receipt");
  EXPECT_EQ(layout_->GetMaketText(), original);

  // The layout's "Maket" row, through the hook the manager's start-up set.
  ASSERT_TRUE(EditGraphMaketLayoutHook.IsSet());
  context_.Dialogs.ShowWindow(&DefaultEditGraphMaketLayout);
  context_.Dialogs.OnModal(&ShowGraphMaketEditor, [](TfmGraphMaket* form) {
    std::string text = form->Module().Text();
    text.replace(text.find("'Receipt'"), 9, "'Thank you'");
    form->Module().SetText(text);
    return true;
  });
  EXPECT_TRUE(EditMaketRow(layout_));
  EXPECT_FALSE(layout_->IsEditing());
  EXPECT_THAT(layout_->GetMaketText(), HasSubstr("'Thank you'"));
}

}  // namespace
}  // namespace vq::test

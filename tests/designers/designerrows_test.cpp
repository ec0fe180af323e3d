// Every designer opens from its row as the manager reaches it: the demo
// chain logged in through the manager's hooks, the main frame's reference
// menu opens the editor window, the item's row is double-clicked in the
// window's inspector and the designer's window appears.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "designers/bitmaps/pictureeditor.h"
#include "designers/forms/formdesign.h"
#include "designers/forms/formeditorview.h"
#include "designers/forms/forminspector.h"
#include "designers/hallplan/hallplaninspector.h"
#include "designers/hallplan/hallplanwindow.h"
#include "designers/printlayout/pddesign.h"
#include "designers/selectors/selectordesign.h"
#include "designers/selectors/selectorwindow.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/screenforms.h"
#include "domain/halls/selectors.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/domainrows/fixedlists.h"
#include "kernel/programcontext.h"
#include "refedit/forms/refforms.h"
#include "refedit/tree/chooser.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/format.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/program.h"
#include "shell/menus/refmenuview.h"
#include "support/demologin.h"
#include "ui/qtdialogs.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DesignerRows : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    ClearEditorForms();
    registration_ = RegisterRefForms();
    InstallLinkChooser(ProgramDialogs());
    frame_ = std::make_unique<TfmMain>();
    menu_ = new TRefMenu(*frame_, {"vq7man"}, "");
    OpenEditorFormsIn(*menu_);
    frame_->resize(1000, 700);
    frame_->show();
    frame_->UpdateMenuState();
  }

  void TearDown() override {
    frame_.reset();
    ClearEditorForms();
    chain_.Stop();
  }

  // The editor window of formClass with item alone in its inspector: a tree
  // group selected with the window's "Properties" tab current, else the
  // row of item among the items of group (null: a window without tree).
  TRefFormWindow* Inspect(const std::string& formClass, TReferentItem* group, TReferentItem* item) {
    TRefFormWindow* window = menu_->OpenForm(formClass);
    if (window == nullptr) return nullptr;
    TfmRefEdit& form = window->Form();
    if (group != nullptr) {
      EXPECT_TRUE(form.SelectGroups({group})) << formClass;
    }
    int tab = -1;
    for (size_t i = 0; i < form.TabSet().List().size(); ++i) {
      const TvqTab& t = form.TabSet().List()[i];
      if (group == item ? t.Properties : t.Collection == item->GetCollection()) tab = int(i);
    }
    EXPECT_GE(tab, 0) << formClass;
    EXPECT_TRUE(form.SelectTab(tab));
    if (group != item) {
      EXPECT_TRUE(form.SelectRows({form.Rows().RowOf(item)}, true)) << formClass;
    }
    window->View().Reload();
    QApplication::processEvents();
    return window;
  }

  // Double-clicks the row of the property name in the window's inspector.
  static bool DoubleClickRow(tvqObjectInspector& view, const std::string& name) {
    TvqInspectorRow* row = view.Model().FindRow(name);
    if (row == nullptr) {
      ADD_FAILURE() << "no row " << name;
      return false;
    }
    const QModelIndex index = view.IndexOf(row, 1);
    view.scrollTo(index);
    view.setCurrentIndex(index);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    return true;
  }

  // Runs act and answers whether a window of className opened meanwhile; a
  // modal one is handed to inside, then closed, so that act returns.
  static bool Opens(const char* className, const std::function<void()>& act,
                    const std::function<void(QWidget&)>& inside = {}) {
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->inherits(className) || seen) continue;
        seen = true;
        if (inside) inside(*w);
        if (auto* dialog = qobject_cast<QDialog*>(w))
          dialog->reject();
        else
          w->close();
      }
    });
    poll.start(10);
    act();
    QApplication::processEvents();
    return seen;
  }

  QWidget* MdiWindow(const char* className) {
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList())
      if (sub->widget() && sub->widget()->inherits(className)) return sub->widget();
    return nullptr;
  }

  // The manager's windows, shown.
  TQtDialogs dialogs_;
  TSystemRandom random_;
  TMemorySettings settings_;
  TProgramContext context_{&dialogs_, &random_, &settings_};
  TDemoLogin chain_;
  TRefFormRegistrationResult registration_;
  std::unique_ptr<TfmMain> frame_;
  TRefMenu* menu_ = nullptr;
};

THallPlan* PlanNamed(const std::string& name) {
  TReferentCollection* plans = GetCollectionByRefNo(kHallPlansRefNo, true, true);
  for (int i = 0; i < plans->GetCount(); ++i)
    if (auto* plan = ObjectAs<THallPlan>(plans->Item(i)); plan && plan->FName.Value() == name) return plan;
  return nullptr;
}

// Renamed in the editor, redrawn in the designer opened from its row and
// saved in both: the server holds the new name, the map and its items.
TEST_F(DesignerRows, ARenamedAndRedrawnHallPlanReachesTheServer) {
  THallPlan* plan = PlanNamed("Terrace 1");
  ASSERT_NE(plan, nullptr);
  GetCollectionByRefNo(kTablesRefNo, true, true);
  TRefFormWindow* window = Inspect("TfmHallPlansTables", plan, plan);
  ASSERT_NE(window, nullptr);
  TvqInspectorModel& rows = window->Form().Inspector();
  ASSERT_TRUE(rows.CommitValue(rows.FindRow("Name"), "Garden"));
  ASSERT_TRUE(DoubleClickRow(*window->View().InspectorView(), "HallPlan"));
  QApplication::processEvents();
  auto* designer = static_cast<TfmHallPlan*>(MdiWindow("vq::TfmHallPlan"));
  ASSERT_NE(designer, nullptr);
  THallPlanDesign& design = designer->Design();
  const int before = design.Panel()->GetItemCount();
  std::vector<Tvq7Table*> offered = design.PaletteTables();
  ASSERT_FALSE(offered.empty());
  designer->ArmTable(offered.front());
  ASSERT_TRUE(designer->PlaceArmedAt(120, 90));
  ASSERT_TRUE(designer->aSave->isEnabled());
  designer->aSave->trigger();
  EXPECT_FALSE(design.Modified());
  ASSERT_TRUE(window->Form().Session().Send(false));

  // What the server keeps, read afresh.
  auto store = NewReferenceHallPlanStore();
  EXPECT_NE(store->ReadBlob(plan, THallPlan::kDFMBlob).find("THallPlanMapPanel"), std::string::npos);
  ASSERT_TRUE(plan->RereadInternal(false));
  EXPECT_EQ(plan->FName.Value(), "Garden");
  EXPECT_EQ(plan->GetItems()->GetCount(), before + 1);
  EXPECT_NE(plan->GetItems()->Find(offered.front()->GetIdent()), nullptr);
}

// Each designer from its row: the window of the designer opens (a modal one
// is closed again at once).
TEST_F(DesignerRows, EveryDesignerOpensFromItsRow) {
  THallPlan* plan = PlanNamed("Terrace 1");
  auto* layout = RefItemOf<TKbdLayout>(kKbdLayoutsRefNo, kDemoKeyboardLayout);
  TSelector* selector = nullptr;
  for (TSelector* s : RefItemsOf<TSelector>(kSelectorsRefNo))
    if (selector == nullptr) selector = s;
  TMaket* receipt = nullptr;
  for (TMaket* m : RefItemsOf<TMaket>(kMaketsRefNo))
    if (receipt == nullptr && m->GetDocumentItem() && m->GetDocumentItem()->GetIdent() == kDemoFiscalDocument &&
        !m->GetMaketFlag(mfGraphMaket))
      receipt = m;
  ASSERT_TRUE(plan && layout && selector && receipt);
  const auto form = [](int32_t ident) { return RefItemOf<TReferentItem>(kFormsRefNo, ident); };
  const auto instance = [](int32_t ident) { return RefItemOf<TReferentItem>(kFormDetailsRefNo, ident); };
  const struct {
    const char* FormClass;
    TReferentItem* Group;
    TReferentItem* Item;
    const char* Row;
    const char* Window;
    bool Modal;
  } cases[] = {
      {"TfmHallPlansTables", plan, plan, "HallPlan", "vq::TfmHallPlan", false},
      {"TfmCashForms", form(kDemoReceiptForm), instance(kDemoReceiptInstance), "Form", "vq::TfmCheckFormat", true},
      {"TfmCashForms", form(kDemoCheckForm), instance(4), "Form", "vq::TfmCheckFormat", true},
      {"TfmCashForms", form(kDemoOrderForm), instance(500001), "Form", "vq::TfmFormEditor", true},
      {"TfmSelectors", selector, selector, "Form", "vq::TfmSelEditor", false},
      {"TfmKeyboards", layout->GetKbdTypeItem(), layout, "Keys", "vq::TfmLayout", false},
      {"TfmDocuments", receipt->GetDocumentItem(), receipt, "Maket", "vq::TfmMaket", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Window);
    ASSERT_TRUE(c.Group && c.Item);
    TRefFormWindow* window = Inspect(c.FormClass, c.Group, c.Item);
    ASSERT_NE(window, nullptr);
    tvqObjectInspector& rows = *window->View().InspectorView();
    if (c.Modal) {
      EXPECT_TRUE(Opens(
          c.Window, [&] { DoubleClickRow(rows, c.Row); },
          [](QWidget& w) {
            // The layouts have no setter: the designers write them through the item, so they open for editing.
            if (auto* editor = qobject_cast<TfmFormEditor*>(&w)) {
              EXPECT_FALSE(editor->ReadOnly());
            }
            if (auto* maket = qobject_cast<TfmMaket*>(&w)) {
              EXPECT_FALSE(maket->Design().ReadOnly());
            }
          }));
    } else {
      ASSERT_TRUE(DoubleClickRow(rows, c.Row));
      QApplication::processEvents();
      EXPECT_NE(MdiWindow(c.Window), nullptr);
    }
    frame_->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
  }

  // The receipt screen's check view, in the form designer opened from the
  // instance's row: its "Format" row opens the receipt-format designer.
  TRefFormWindow* window = Inspect("TfmCashForms", form(kDemoReceiptScreenForm), instance(kDemoReceiptScreenInstance));
  ASSERT_NE(window, nullptr);
  bool formatOpened = false;
  EXPECT_TRUE(Opens(
      "vq::TfmFormEditor", [&] { DoubleClickRow(*window->View().InspectorView(), "Form"); },
      [&](QWidget& w) {
        auto& editor = static_cast<TfmFormEditor&>(w);
        auto* view = dynamic_cast<TVisualComponent*>(editor.Model().DesignForm()->FindComponent("CheckView"));
        ASSERT_NE(view, nullptr);
        editor.Model().Surface().Select(view);
        QApplication::processEvents();
        auto* inspector = qobject_cast<tvqObjectInspector*>(editor.Inspector().View());
        ASSERT_NE(inspector, nullptr);
        formatOpened = Opens("vq::TfmCheckFormat", [&] { DoubleClickRow(*inspector, "Format"); });
      }));
  EXPECT_TRUE(formatOpened);
  frame_->MdiArea()->closeAllSubWindows();

  // A picture of the demo's library: its "Image" row opens the picture
  // editor, whose "Edit..." opens the bitmap editor.
  window = Inspect("TfmImages", RefItemOf<TReferentItem>(kImageListsRefNo, kDemoDishPictureList),
                   RefItemOf<TReferentItem>(kImageNodesRefNo, kDemoCakePicture));
  ASSERT_NE(window, nullptr);
  bool bitmapEditorOpened = false;
  EXPECT_TRUE(Opens(
      "vq::TfmBitmapEd", [&] { DoubleClickRow(*window->View().InspectorView(), "Image"); },
      [&](QWidget& w) {
        auto& pictureEditor = static_cast<TfmBitmapEd&>(w);
        // The demo's picture: a bitmap the editor edits as it is.
        const TIndexedRaster raster = RasterOfPictureBytes(pictureEditor.Picture());
        EXPECT_EQ(raster.Width(), 32);
        EXPECT_EQ(raster.BitsPerPixel(), 8);
        bitmapEditorOpened = Opens("vq::TMForm", [&] { pictureEditor.Button("btnEdit")->click(); });
      }));
  EXPECT_TRUE(bitmapEditorOpened);
}

// Place All in the selector designer opened from a page's row: the page's
// buttons give way to one button per palette item, and the page saved
// reaches the server.
TEST_F(DesignerRows, PlaceAllFillsASelectorPageOpenedFromItsRow) {
  TSelector* page = nullptr;
  for (TSelector* s : RefItemsOf<TSelector>(kSelectorsRefNo))
    if (page == nullptr && s->FSelectorGroup.Value() == kDemoMainMenuGroup) page = s;
  ASSERT_NE(page, nullptr);
  TRefFormWindow* window = Inspect("TfmSelectors", page, page);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DoubleClickRow(*window->View().InspectorView(), "Form"));
  QApplication::processEvents();
  auto* editor = static_cast<TfmSelEditor*>(MdiWindow("vq::TfmSelEditor"));
  ASSERT_NE(editor, nullptr);
  TSelectorDesign& design = editor->Design();
  ASSERT_FALSE(design.ReadOnly());
  ASSERT_TRUE(editor->Action("aPlaceAll")->isEnabled());
  const std::size_t items = design.PaletteItemCount();
  ASSERT_GT(items, 0u);
  // A page holding buttons asks before clearing them: Yes.
  const bool holdsButtons = design.Panel()->ControlCount() > 0;
  std::vector<std::string> asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible() && box->isModal()) {
        asked.push_back(box->metaObject()->className());
        box->accept();
      }
  });
  answer.start(10);
  editor->Action("aPlaceAll")->trigger();
  EXPECT_EQ(asked.size(), holdsButtons ? 1u : 0u);
  EXPECT_EQ(std::size_t(design.Panel()->ControlCount()), items);
  EXPECT_TRUE(design.Modified());
  ASSERT_TRUE(design.SaveCurrentPage());
  std::string stored;
  page->GetServBLOB(nullptr, "Form", stored);
  EXPECT_NE(stored.find("THallButton"), std::string::npos) << stored;
  // A read-only designer greys what it would not do.
  editor->SetReadOnly(true);
  for (const char* name : {"aPlaceAll", "aClearAll", "aDefButtons"}) EXPECT_FALSE(editor->Action(name)->isEnabled());
}

// The shown text of the row of the property name; "?" when none shows.
std::string RowText(tvqObjectInspector& view, const std::string& name) {
  TvqInspectorRow* row = view.Model().FindRow(name);
  return row == nullptr ? "?" : view.model()->data(view.IndexOf(row, 1)).toString().toStdString();
}

// No class names and no raw colour numbers: the plan's placed tables are
// counted, the no-colour value reads as the colour editor names it, in the
// reference editor and in the designer, and the name typed sets it again.
TEST_F(DesignerRows, RowsShowCountsAndTheEmptyColourByName) {
  THallPlan* plan = PlanNamed("Main hall 1");
  ASSERT_NE(plan, nullptr);
  TRefFormWindow* window = Inspect("TfmHallPlansTables", plan, plan);
  ASSERT_NE(window, nullptr);
  tvqObjectInspector& rows = *window->View().InspectorView();
  EXPECT_EQ(RowText(rows, "Items"), Format("[%d items]", {plan->GetItems()->GetCount()}));
  ASSERT_EQ(std::int32_t(plan->GetBColor()), kEmptyColour);
  EXPECT_EQ(RowText(rows, "VisualType_BColor"), "Empty Color");
  TvqInspectorRow* text = rows.Model().FindRow("VisualType_TextColor");
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(rows.Model().CommitValue(text, "255"));
  // A standard colour reads by its name in the colour list.
  EXPECT_EQ(RowText(rows, "VisualType_TextColor"), "Red");
  ASSERT_TRUE(rows.Model().CommitValue(text, "Empty Color"));
  EXPECT_EQ(std::int32_t(plan->GetTextColor()), kEmptyColour);
  EXPECT_EQ(RowText(rows, "VisualType_TextColor"), "Empty Color");
  std::vector<std::string> offered;
  text->Editor->GetValues([&](const std::string& value, TObject*) { offered.push_back(value); });
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "Empty Color");

  // The designer's map panel: a cash-screen colour.
  ASSERT_TRUE(DoubleClickRow(rows, "HallPlan"));
  QApplication::processEvents();
  auto* designer = static_cast<TfmHallPlan*>(MdiWindow("vq::TfmHallPlan"));
  ASSERT_NE(designer, nullptr);
  auto* panelRows = qobject_cast<tvqObjectInspector*>(designer->Inspector().Widget());
  ASSERT_NE(panelRows, nullptr);
  EXPECT_EQ(RowText(*panelRows, "BackGroundColor"), "Empty Color");
}

// A currency type is a selector-linked item: it has the visual rows and a
// pages row per item-pages group, whose button opens the selector designer.
TEST_F(DesignerRows, ACurrencyTypeHasItsItemPagesRow) {
  std::vector<TCurrencyType*> types = RefItemsOf<TCurrencyType>(kCurrencyTypesRefNo);
  TCurrencyType* type = nullptr;
  for (TCurrencyType* t : types)
    if (type == nullptr && t->GetIdent() != 0) type = t;
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->InheritsFrom(TSelectorLinkedItem::StaticClass()));
  TRefFormWindow* window = Inspect("TfmCurrencyTypes", nullptr, type);
  ASSERT_NE(window, nullptr);
  tvqObjectInspector& rows = *window->View().InspectorView();
  const std::string pages = "SELECTORGROUPS^" + std::to_string(kDemoItemPagesGroup);
  EXPECT_EQ(RowText(rows, pages), "0 pages");
  EXPECT_EQ(RowText(rows, "VisualType_BColor"), "Empty Color");
  // The type has no pages yet: the designer offers the first one, Yes.
  std::string asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isModal() && !qobject_cast<QMessageBox*>(w)) {
        std::string text;
        for (QLabel* l : w->findChildren<QLabel*>()) text += l->text().toStdString();
        ADD_FAILURE() << "no message expected: " << text;
        static_cast<QDialog*>(w)->reject();
      }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
        for (QAbstractButton* button : box->buttons())
          if (button->text().remove('&') == "Yes") {
            asked = box->text().toStdString();
            button->click();
            break;
          }
  });
  answer.start(10);
  ASSERT_TRUE(DoubleClickRow(rows, pages));
  QApplication::processEvents();
  EXPECT_EQ(asked, "Chosen Selector has no pages. Do you want to create the first one?");
  auto* designer = static_cast<TfmSelEditor*>(MdiWindow("vq::TfmSelEditor"));
  ASSERT_NE(designer, nullptr);
  EXPECT_EQ(designer->Design().Parameter(), type->GetIdent());
  ASSERT_EQ(designer->Design().Pages().size(), 1u);
  EXPECT_EQ(window->Form().Session().Modified(), mmNone) << "the currency type is not edited";
  // The page is on the server at once, with the type as its parameter.
  TSelector* page = designer->Design().Pages().front().Selector;
  ASSERT_TRUE(page->RereadInternal(false));
  EXPECT_EQ(page->FParameter, type->GetIdent());
  EXPECT_EQ(page->FGoToOperation, kDemoCurrencyTypePagesOperation);
  rows.Model().RefreshRows(false);
  EXPECT_EQ(RowText(rows, pages), "1 pages");
}

// Saved in the designer opened from the row, the plan reaches the server at
// once: the row does not hold the plan in the editor's pending edit.
TEST_F(DesignerRows, AHallPlanSavedInItsDesignerReachesTheServerAtOnce) {
  THallPlan* plan = PlanNamed("Terrace 2");
  ASSERT_NE(plan, nullptr);
  GetCollectionByRefNo(kTablesRefNo, true, true);
  TRefFormWindow* window = Inspect("TfmHallPlansTables", plan, plan);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DoubleClickRow(*window->View().InspectorView(), "HallPlan"));
  QApplication::processEvents();
  auto* designer = static_cast<TfmHallPlan*>(MdiWindow("vq::TfmHallPlan"));
  ASSERT_NE(designer, nullptr);
  EXPECT_EQ(window->Form().Session().Modified(), mmNone) << "opening the designer changes nothing in the editor";
  std::vector<Tvq7Table*> offered = designer->Design().PaletteTables();
  ASSERT_FALSE(offered.empty());
  designer->ArmTable(offered.front());
  ASSERT_TRUE(designer->PlaceArmedAt(60, 60));
  designer->aSave->trigger();
  EXPECT_FALSE(designer->Design().Modified());
  auto store = NewReferenceHallPlanStore();
  EXPECT_NE(store->ReadBlob(plan, THallPlan::kDFMBlob).find("THallPlanMapPanel"), std::string::npos);
  ASSERT_TRUE(plan->RereadInternal(false));
  EXPECT_NE(plan->GetItems()->Find(offered.front()->GetIdent()), nullptr);
}

}  // namespace
}  // namespace vq::test

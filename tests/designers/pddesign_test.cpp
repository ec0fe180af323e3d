// The print-layout designer without its window: opening a layout item's text
// over its document's data source (and the errors on the way), pages,
// placing bands and memos from the assistant's picks, the clipboard blocks,
// read-only mode, the property shortcuts and the text OK stores.
#include "designers/printlayout/pddesign.h"

#include <gmock/gmock.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include "core/data/componentio.h"
#include "designers/printlayout/pdbandtypes.h"
#include "designers/printlayout/pdinsp.h"
#include "designers/printlayout/pdpropeditors.h"
#include "inspector/base/objinspector.h"
#include "pdlayout_fixture.h"
#include "print/pddb.h"
#include "print/pdview.h"
#include "print/qt/pdlist.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"

namespace vq::test {
namespace {

using ::testing::HasSubstr;

TMaketOpening Opening(std::string dataSource, std::string text = {}) {
  TMaketOpening opening;
  opening.MaketName = "Fiscal receipt";
  opening.DocumentName = "Receipt";
  opening.DataSourceName = std::move(dataSource);
  opening.ReadText = [text] { return text; };
  return opening;
}

std::string OpeningError(const TMaketOpening& opening) {
  try {
    TMaketSession session(opening, ProgramDialogs());
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<opened>";
}

TEST(MaketOpening, RefusesDocumentsWithoutAUsableDataSource) {
  TScriptedContext context;
  TMaketOpening refused = Opening("TReportDataSource");
  refused.BuildOnServer = []() -> std::string {
    throw Exception("RefBuildDataSource is not a function of this server");
  };
  TMaketOpening empty = Opening("TReportDataSource");
  empty.BuildOnServer = [] { return std::string(); };
  const struct {
    TMaketOpening opening;
    std::vector<std::string> parts;
  } cases[] = {
      {Opening(""), {"Data Source Name is not defined for the document 'Receipt'."}},
      {Opening("TNoSuchSource"), {"Document 'Receipt' has wrong datasource class: 'TNoSuchSource'."}},
      {Opening("TPDBand"), {"Document 'Receipt' has wrong datasource class: 'TPDBand'."}},
      {empty,
       {"The Document of the model 'Fiscal receipt' has wrong datasource (TReportDataSource)",
        "Data Source is not defined for the document 'Receipt'."}},
      {refused,
       {"The Document of the model 'Fiscal receipt' has wrong datasource (TReportDataSource)",
        "RefBuildDataSource is not a function of this server"}},
  };
  for (const auto& c : cases) {
    const std::string error = OpeningError(c.opening);
    for (const std::string& part : c.parts) EXPECT_THAT(error, HasSubstr(part)) << c.opening.DataSourceName;
  }
}

class MaketDesignTest : public uitest::GuiFixture {
 protected:
  MaketDesignTest() { RegisterPDPropEditors(); }
  ~MaketDesignTest() override {
    design_.reset();
    session_.reset();
  }

  // Opens text over a data source of two datasets: Dishes (Name, AltName,
  // Price) and Pays (Sum).
  void Open(const std::string& text = {}, TMaketOpening opening = Opening("TPDDataSource")) {
    if (!text.empty()) opening.ReadText = [text] { return text; };
    session_ = std::make_unique<TMaketSession>(opening, context_.Dialogs);
    TPDDataSource* source = session_->Report().DataSource();
    AddDataSet(*source, "Dishes", {"Name", "AltName", "Price"});
    AddDataSet(*source, "Pays", {"Sum"});
    design_ = std::make_unique<TMaketDesign>(*session_, view_, assistant_, context_.Dialogs);
  }
  static void AddDataSet(TPDDataSource& source, const std::string& name, std::initializer_list<const char*> fields) {
    auto* dataSet = new TPDDataSet;
    dataSet->SetName(name);
    dataSet->Caption = name;
    for (const char* field : fields) dataSet->FieldDefs()->AddField(TPDVarType::vtString, field);
    source.AddDataSet(dataSet);
  }
  // Picks the assistant's entry of that caption, as a click does.
  void PickName(const std::string& caption) {
    const auto& entries = assistant_.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].Caption == caption) return assistant_.PickEntry(int(i));
    ADD_FAILURE() << "no entry " << caption;
  }
  // A master band over Dishes in rows 1..5 of the page (body rows 2 and 3).
  TPDBand* DishesBand() {
    assistant_.SetListMode(TObjInspModel::lmDataSets);
    PickName("Dishes");
    EXPECT_TRUE(design_->PlaceNewObject({0, 1, 0, 5}));
    return ObjectAs<TPDBand>(design_->Selected());
  }

  TScriptedContext context_;
  TPDListModel view_;
  TvqInspectorModel grid_{test::CurrentProgramDialogs()};
  TObjInspModel assistant_{grid_};
  std::unique_ptr<TMaketSession> session_;
  std::unique_ptr<TMaketDesign> design_;
};

TEST_F(MaketDesignTest, EmptyOrUnreadableTextsOpenOnOneEmptySheet) {
  for (const std::string text : {"", "not a layout at all"}) {
    Open(text);
    EXPECT_EQ(design_->PageTabs(), std::vector<std::string>{"Sheet 1"}) << text;
    EXPECT_EQ(design_->CurrentPage()->GetObjectCount(), 0);
    EXPECT_EQ(design_->Selected(), design_->CurrentPage());
    EXPECT_FALSE(design_->CanDeletePage()) << "the last page stays";
    EXPECT_FALSE(design_->Modified());
  }
  // A text that cannot even be read is logged as 487 and shown.
  TMaketOpening failing = Opening("TPDDataSource");
  failing.ReadText = []() -> std::string { throw Exception("blob read failed"); };
  Open({}, failing);
  EXPECT_EQ(design_->PageTabs(), std::vector<std::string>{"Sheet 1"});
  EXPECT_THAT(context_.Dialogs.MessageTexts(), ::testing::Contains("The model 'Fiscal receipt' has invalid format."));
}

TEST_F(MaketDesignTest, PagesAreInsertedAndDeletedAfterConfirmation) {
  Open();
  TPDDocument* first = design_->CurrentPage();
  design_->InsertPage();
  TPDDocument* second = design_->CurrentPage();
  design_->InsertPage();
  EXPECT_EQ(design_->PageTabs(), (std::vector<std::string>{"Sheet 1", "Sheet 2", "Sheet 3"}));
  EXPECT_EQ(design_->ActiveTab(), 2);
  EXPECT_TRUE(design_->Modified());

  design_->SelectTab(0);
  EXPECT_EQ(design_->CurrentPage(), first);
  context_.Dialogs.AnswerYesNo(false);
  design_->DeletePage();
  EXPECT_EQ(design_->Report().GetPageCount(), 3) << "No keeps the page";
  context_.Dialogs.AnswerYesNo(true);
  design_->DeletePage();
  EXPECT_EQ(design_->Report().GetPageCount(), 2);
  EXPECT_EQ(design_->CurrentPage(), second) << "deleting the first page shows the new first one";
  EXPECT_EQ(design_->Selected(), second);
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Are you sure you want to delete current page?");
}

TEST_F(MaketDesignTest, PickedDataSetsAndFieldsBecomeBandsAndMemos) {
  Open();
  TPDBand* band = DishesBand();
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->BandType(), btMasterData);
  EXPECT_EQ(band->DataSetName(), "Dishes");
  EXPECT_EQ(design_->CreateMode(), TMaketDesign::cmEdit) << "back to edit mode after placing";
  EXPECT_TRUE(assistant_.Pick().empty());

  // Selecting the band lists its fields; a 7-character "Alt" field in a
  // 3-column rectangle widens to its length + 2.
  EXPECT_EQ(assistant_.ListMode(), TObjInspModel::lmFields);
  PickName("AltName");
  EXPECT_EQ(view_.UserCursor, 5);
  EXPECT_EQ(design_->CreateMode(), TMaketDesign::cmMemo);
  ASSERT_TRUE(design_->PlaceNewObject({2, 2, 5, 2}));
  auto* memo = ObjectAs<TPDMemo>(design_->Selected());
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), band);
  EXPECT_EQ(memo->GetWidth(), 9);
  ASSERT_EQ(memo->Content()->Count(), 1);
  EXPECT_EQ(memo->Content()->Strings(0), "[AltName]");
  EXPECT_EQ(memo->Name(), "memAltName");
  EXPECT_TRUE(memo->AltLang);

  // The same field again: a unique name, and narrowed against the first memo.
  PickName("AltName");
  ASSERT_TRUE(design_->PlaceNewObject({0, 3, 1, 3}));
  auto* second = ObjectAs<TPDMemo>(design_->Selected());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->Name(), "memAltName");
  EXPECT_FALSE(second->AltLang && second->Name().empty());
}

TEST_F(MaketDesignTest, BandsWithoutAPickAskTheirTypeAndTakeADataSet) {
  Open();
  context_.Dialogs.OnModal(&ShowBandTypes, [](TBandTypesModel& model) {
    model.Choose(btMasterData);
    return true;
  });
  design_->SetCreateMode(TMaketDesign::cmBand);
  ASSERT_TRUE(design_->PlaceNewObject({0, 1, 0, 6}));
  auto* outer = ObjectAs<TPDBand>(design_->Selected());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->DataSetName(), "Virtual[1]");

  context_.Dialogs.OnModal(&ShowBandTypes, [](TBandTypesModel&) { return false; });
  design_->SetCreateMode(TMaketDesign::cmBand);
  EXPECT_FALSE(design_->PlaceNewObject({0, 2, 0, 4})) << "Cancel in the type dialog places nothing";
  EXPECT_EQ(outer->GetObjectCount(), 0);

  context_.Dialogs.OnModal(&ShowBandTypes, [](TBandTypesModel& model) {
    model.Choose(btDetailData);
    return true;
  });
  design_->SetCreateMode(TMaketDesign::cmBand);
  ASSERT_TRUE(design_->PlaceNewObject({0, 2, 0, 4}));
  auto* inner = ObjectAs<TPDBand>(design_->Selected());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Parent(), outer);
  EXPECT_EQ(inner->DataSetName(), "Virtual[1]") << "a band inside a band takes its dataset";
}

TEST_F(MaketDesignTest, PasteChecksTheBlockAndLandsOneColumnRight) {
  Open();
  TPDBand* band = DishesBand();
  ASSERT_NE(band, nullptr);
  PickName("Name");
  ASSERT_TRUE(design_->PlaceNewObject({2, 3, 8, 3}));
  const std::string block = design_->Copy();
  ASSERT_EQ(block.substr(0, 9), "TPDObject");

  // Refused blocks change nothing.
  const int before = band->GetObjectCount();
  TPDDataSource other;
  const std::string foreign = SaveComponentToString(&other, nullptr, true);
  design_->SelectObject(band);
  for (const std::string& bad : {std::string("XPDObject") + block.substr(9), block.substr(0, 9), block.substr(0, 16),
                                 std::string("TPDObject") + foreign}) {
    EXPECT_FALSE(design_->Paste(bad));
    EXPECT_EQ(band->GetObjectCount(), before);
  }

  // The copy's place is taken in row 2: it moves up to row 1, one column right.
  ASSERT_TRUE(design_->Paste(block));
  ASSERT_EQ(band->GetObjectCount(), before + 1);
  TPDObject* pasted = band->GetObject(before);
  EXPECT_EQ(pasted->GetLeft(), 3);
  EXPECT_EQ(pasted->GetTop(), 1);
  EXPECT_NE(pasted->Name(), "memName") << "pasted objects never clash with existing names";

  // Rows 1 and 2 are now full: a further paste finds no place.
  EXPECT_FALSE(design_->Paste(block));
  EXPECT_EQ(band->GetObjectCount(), before + 1);

  // A second master band fits on the page, a second title does not.
  design_->SelectObject(band);
  band->SetBandType(btReportTitle);
  const std::string title = design_->Copy();
  design_->SelectObject(design_->CurrentPage());
  EXPECT_FALSE(design_->Paste(title)) << "one report title per page";
}

TEST_F(MaketDesignTest, ReadOnlyChangesNothing) {
  Open();
  TPDBand* band = DishesBand();
  design_->SetReadOnly(true);
  const std::string block = design_->Copy();
  design_->InsertPage();
  EXPECT_EQ(design_->Report().GetPageCount(), 1);
  EXPECT_FALSE(design_->CanDeletePage());
  design_->SetCreateMode(TMaketDesign::cmMemo);
  EXPECT_FALSE(design_->PlaceNewObject({2, 2, 4, 2}));
  EXPECT_FALSE(design_->Paste(block));
  EXPECT_TRUE(design_->Cut().empty());
  design_->DeleteObject(band);
  EXPECT_EQ(design_->CurrentPage()->GetObjectCount(), 1);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
  EXPECT_TRUE(design_->ChangedText().empty()) << "OK stores nothing";
  EXPECT_FALSE(assistant_.ListCommandsEnabled());
}

TEST_F(MaketDesignTest, OkStoresOnlyAChangedTextInSystemNames) {
  Open();
  EXPECT_TRUE(design_->ChangedText().empty()) << "an untouched layout leaves the item";
  DishesBand();
  const std::string text = design_->ChangedText();
  ASSERT_FALSE(text.empty());
  EXPECT_THAT(text, HasSubstr("Dishes"));
  EXPECT_NO_THROW(design_->TrialRun());

  // Reopened on the stored text, nothing changed again.
  design_.reset();
  session_.reset();
  Open(text);
  EXPECT_EQ(design_->CurrentPage()->GetObjectCount(), 1);
  EXPECT_TRUE(design_->ChangedText().empty());
}

TEST_F(MaketDesignTest, DeleteAsksWithTheItemsName) {
  Open();
  TPDBand* band = DishesBand();
  const std::string name = band->Name();
  context_.Dialogs.AnswerYesNo(true);
  design_->DeleteObject(band);
  EXPECT_EQ(design_->CurrentPage()->GetObjectCount(), 0);
  EXPECT_EQ(design_->Selected(), design_->CurrentPage());
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Are you sure you want to delete item \"" + name + "\"?");
}

TEST_F(MaketDesignTest, ShortcutsShowForTheirKindAndCheckWhenSet) {
  Open();
  TPDBand* band = DishesBand();
  band->Filter = "Price > 0";
  PickName("Name");
  ASSERT_TRUE(design_->PlaceNewObject({2, 2, 8, 2}));
  TPDObject* memo = design_->Selected();
  const struct {
    TPDObject* selected;
    TPDShortcut shortcut;
    bool visible, checked;
  } cases[] = {
      {band, TPDShortcut::DataSetName, true, true},
      {band, TPDShortcut::Filter, true, true},
      {band, TPDShortcut::Category, true, false},
      {band, TPDShortcut::Content, false, false},
      {memo, TPDShortcut::Content, true, true},
      {memo, TPDShortcut::Format, true, false},
      {memo, TPDShortcut::DataSetName, false, false},
      {memo, TPDShortcut::Script, true, false},
      {design_->CurrentPage(), TPDShortcut::Variables, true, false},
  };
  for (const auto& c : cases) {
    design_->SelectObject(c.selected);
    const TPDShortcutState state = design_->ShortcutState(c.shortcut);
    EXPECT_EQ(state.Visible, c.visible) << TMaketDesign::ShortcutCaption(c.shortcut);
    EXPECT_EQ(state.Checked, c.checked) << TMaketDesign::ShortcutCaption(c.shortcut);
  }
  // A virtual band has no category, filter, sort keys or calculated fields.
  band->SetDataSetName("Virtual[1]");
  design_->SelectObject(band);
  EXPECT_FALSE(design_->ShortcutState(TPDShortcut::Category).Visible);
  EXPECT_TRUE(design_->ShortcutState(TPDShortcut::GroupFields).Visible);
}

// A new page goes back to 100 % and keeps the scale box's entry; a reset
// shows entry 3 again. A selected object's default property row gets the focus.
TEST_F(MaketDesignTest, ScaleEntriesAndTheDefaultPropertyRow) {
  Open();
  design_->ChooseScale(6);
  EXPECT_EQ(design_->Scale(), 200);
  design_->InsertPage();
  EXPECT_EQ(design_->Scale(), 100);
  EXPECT_EQ(design_->ScaleIndex(), 6);
  design_->ResetView();
  EXPECT_EQ(design_->ScaleIndex(), 3);

  TPDBand* band = DishesBand();
  PickName("Name");
  ASSERT_TRUE(design_->PlaceNewObject({2, 2, 8, 2}));
  TPDObject* memo = design_->Selected();
  const struct {
    TPDObject* object;
    const char* row;
  } cases[] = {{band, "DataSetName"}, {memo, "Content"}, {design_->CurrentPage(), "IVars"}};
  for (const auto& c : cases) {
    design_->SelectObject(c.object);
    ASSERT_NE(grid_.FocusedRow(), nullptr) << c.row;
    EXPECT_EQ(grid_.FocusedRow()->Name, c.row);
  }
}

// Moving or resizing in the page view shows in the inspector's values at
// once, and marks the layout modified.
TEST_F(MaketDesignTest, TheInspectorFollowsAnObjectDraggedInThePageView) {
  Open();
  DishesBand();
  PickName("Name");
  ASSERT_TRUE(design_->PlaceNewObject({2, 2, 8, 2}));
  TPDObject* memo = design_->Selected();
  design_->ResetView();
  design_->SelectObject(memo);
  // What the grid shows: a row's value as loaded, read again only on a refresh.
  const auto shown = [this](const char* name) {
    TvqInspectorRow* row = grid_.FindRow(name);
    grid_.LoadValue(row);
    return row ? row->Value : std::string("<no row>");
  };
  EXPECT_EQ(shown("Left"), "2");
  // Grab the memo inside its frame and drag it three columns right.
  const TPDRect pixels = view_.SelectionPixels();
  int32_t x = pixels.Left, y = (pixels.Top + pixels.Bottom) / 2;
  while (x < pixels.Right && view_.ZoneAt(x, y) != 5) ++x;
  ASSERT_EQ(view_.ZoneAt(x, y), 5) << "no grip inside the memo";
  view_.LeftDown(x, y);
  view_.MouseMove(x + 3 * view_.CellWidth(), y);
  ASSERT_EQ(memo->GetAbsLeft(), 5);
  EXPECT_EQ(shown("Left"), "5") << "during the drag";
  view_.LeftUp(x + 3 * view_.CellWidth(), y);
  EXPECT_TRUE(design_->Modified());
}

TEST_F(MaketDesignTest, SystemNamesShowTheStoredFormAndExportKeepsTheDisplayForm) {
  Open();
  TPDDataSet* dishes = session_->Report().DataSource()->DataSetByName("Dishes");
  ASSERT_NE(dishes, nullptr);
  dishes->FieldDefs()->GetFieldDef(0)->SetUserName("Dish name");
  DishesBand();
  PickName("Dish name");
  ASSERT_TRUE(design_->PlaceNewObject({2, 2, 14, 2}));
  auto* memo = ObjectAs<TPDMemo>(design_->Selected());
  ASSERT_NE(memo, nullptr);
  const std::string shown = memo->Content()->Strings(0);
  EXPECT_NE(shown, "[Name]") << "placed in display names";

  design_->SetSystemNames(true);
  EXPECT_EQ(memo->Content()->Strings(0), "[Name]");
  design_->SetSystemNames(false);
  EXPECT_EQ(memo->Content()->Strings(0), shown);
  EXPECT_THAT(design_->ChangedText(), HasSubstr("'[Name]'")) << "stored in system names";
  EXPECT_EQ(memo->Content()->Strings(0), shown);

  EXPECT_THROW(design_->ExportTo("/nonexistent-folder/x.mak"), Exception);
  EXPECT_EQ(memo->Content()->Strings(0), shown) << "display names come back after a failed export";
}

TEST_F(MaketDesignTest, ExportWritesSystemNamesAndImportReadsThemBack) {
  Open();
  DishesBand();
  const std::string file =
      (std::filesystem::temp_directory_path() / ("maket-" + std::to_string(getpid()) + ".mak")).string();
  design_->ExportTo(file);
  ScopeExit remove([&] { std::remove(file.c_str()); });
  design_->InsertPage();
  design_->ImportFrom(file);
  EXPECT_EQ(design_->Report().GetPageCount(), 1);
  EXPECT_EQ(design_->CurrentPage()->GetObjectCount(), 1);
  EXPECT_FALSE(design_->Modified());
}

TEST_F(MaketDesignTest, TheWindowShowsPagesViewAndInspector) {
  TMaketOpening opening = Opening("TPDDataSource");
  session_ = std::make_unique<TMaketSession>(opening, context_.Dialogs);
  AddDataSet(*session_->Report().DataSource(), "Dishes", {"Name", "AltName", "Price"});
  TfmMaket form(*session_);
  form.resize(900, 500);
  TMaketDesign& design = form.Design();
  TObjInspModel& assistant = form.GetInspector()->Model();
  assistant.PickEntry(0);
  ASSERT_TRUE(design.PlaceNewObject({0, 1, 0, 5}));
  assistant.PickEntry(1);
  ASSERT_TRUE(design.PlaceNewObject({2, 2, 12, 2}));
  TPDObject* memo = design.Selected();
  design.InsertPage();
  design.SelectTab(0);
  design.SelectObject(memo);
  form.Refresh();
  form.show();
  EXPECT_EQ(form.PageTabs()->count(), 2);
  EXPECT_EQ(form.PageTabs()->tabText(0).toStdString(), "Sheet 1");
  EXPECT_FALSE(form.ModalPanel()->isVisible()) << "OK and Cancel only in modal use";
  EXPECT_FALSE(form.GetInspector()->NameButtons().empty());
  SaveScreenshot(form, "TfmMaket-assistant");
  form.GetInspector()->Tabs()->setCurrentIndex(0);
  SaveScreenshot(form, "TfmMaket");
}

// After every resize of the scroll box a larger page view is scrolled back
// to its left and top edges; a smaller one sits in the middle.
TEST_F(MaketDesignTest, ThePageViewComesIntoSightAfterEveryResizeOfItsBox) {
  session_ = std::make_unique<TMaketSession>(Opening("TPDDataSource"), context_.Dialogs);
  TfmMaket form(*session_);
  form.resize(700, 500);
  form.show();
  auto* box = qobject_cast<QScrollArea*>(form.ScrollBox()->parentWidget());
  ASSERT_NE(box, nullptr);
  QWidget* view = form.PageView();
  form.Design().ChooseScale(7);
  form.Refresh();
  box->resize(300, 200);
  QApplication::processEvents();
  ASSERT_GT(view->width(), box->viewport()->width());
  ASSERT_GT(view->height(), box->viewport()->height());
  for (QScrollBar* bar : {box->horizontalScrollBar(), box->verticalScrollBar()}) {
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
  }
  box->resize(310, 210);
  EXPECT_EQ(box->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(box->verticalScrollBar()->value(), 0);
  EXPECT_EQ(view->pos(), QPoint(0, 0));

  form.Design().ChooseScale(0);
  form.Refresh();
  box->resize(view->width() + 200, view->height() + 100);
  QApplication::processEvents();
  EXPECT_NEAR(view->x(), (box->viewport()->width() - view->width()) / 2, 1);
  EXPECT_NEAR(view->y(), (box->viewport()->height() - view->height()) / 2, 1);
}

}  // namespace
}  // namespace vq::test

// The selector designer's rules over a fake layout store: opening a group,
// the Place All grid, the palette with "Show Objects Once", what a save
// sends, the size and grid rules, blinking, read-only mode, drops the
// selector type admits, unreadable layouts and other stations' changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTabBar>

#include <algorithm>
#include <map>
#include <tuple>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/buttonpanelwidget.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "designers/forms/actncommon.h"
#include "designers/forms/formdesign.h"
#include "designers/selectors/selectordesign.h"
#include "designers/selectors/selectorinspector.h"
#include "designers/selectors/selectorwindow.h"
#include "domain/collection_fixture.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/selectors.h"
#include "inspector/settings/inspsettingsview.h"
#include "kernel/kernel_test_support.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "support/errorcode.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

struct TFakeSelectorStore : ISelectorStore {
  std::map<const TSelector*, std::string> Layouts;
  struct TSave {
    std::int32_t Page;
    std::vector<std::int32_t> Controls;
    std::string Text;
  };
  std::vector<TSave> Saves;
  bool Refuse = false;
  std::string ReadLayout(TSelector* page) override { return Layouts[page]; }
  void SaveForm(TSelector* page, const std::vector<std::int32_t>& controls, const std::string& text) override {
    if (Refuse) throw Exception("refused");
    Saves.push_back({page->GetIdent(), controls, text});
    Layouts[page] = text;
  }
};

constexpr std::int32_t kOperation = 405;  // parameters from the selector hierarchy (26)
constexpr std::int32_t kType = 7;

class SelectorDesignTest : public KernelFixture {
 protected:
  SelectorDesignTest() {
    // The window keeps its grid in user.ini: in a folder of this process's
    // own, so that a test program running beside it cannot rewrite it.
    SetStoreBaseFolder(settings_.Path());
    RegisterCashScreenClasses();
    StartBaseReferenceManager(false, "STATION1");
    nodes_ = RegisterLoaded<TSelectorHierarhies>(kSelectorHierarhiesRefNo, "SELECTORHIERARHIES");
    groups_ = RegisterLoaded<TSelectorGroups>(kSelectorGroupsRefNo, "SELECTORGROUPS");
    pages_ = RegisterLoaded<TSelectors>(kSelectorsRefNo, "SELECTORS");
    details_ = RegisterLoaded<TSelectorDetails>(kSelectorDetailsRefNo, "SELECTORDETAILS");
    keys_ = RegisterLoaded<TVQ7FunctionKeys>(kFunctionKeysRefNo, "FUNCTIONKEYS");
    // The items placed are hall plans: trade objects without a parent to keep active.
    items_ = RegisterLoaded<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    RefCollectionNames()[std::size_t(kSelectorTypeVSTradeObjRefNo)] = "SELECTORTYPEVSTRADEOBJ";
    usage_ = new TReferentCollection(TSelectorTypeVSTradeObj::StaticClass(), 16, 16);
    usage_->SetName("SELECTORTYPEVSTRADEOBJ");
    usage_->MarkLoaded();
    pages_->SetIdentRange(1, 1000);
    details_->SetIdentRange(1, 100000);
    auto* node = static_cast<TSelectorHierarhy*>(nodes_->CreateItem(3));
    node->FSelectorType = TSelectorType(kType);
    node->FName = dynstr040("Menu");
    group_ = static_cast<TSelectorGroup*>(groups_->CreateItem(1));
    group_->FName = dynstr040("Bar");
    group_->FParent = TLinkToSelectorHierarhy(3);
    group_->FFormWidth = 400;
    group_->FFormHeight = 300;
    auto store = std::make_unique<TFakeSelectorStore>();
    store_ = store.get();
    design_ = std::make_unique<TSelectorDesign>(std::move(store));
    design_->Ask = [this](const std::string& q) {
      questions_.push_back(q);
      return answer_;
    };
    design_->AskYesNoCancel = [this](const std::string& q) {
      questions_.push_back(q);
      return threeWay_;
    };
    design_->ShowError = [this](const std::string& text) { errors_.push_back(text); };
  }
  ~SelectorDesignTest() override {
    design_.reset();
    StopBaseReferenceManager();
    SetStoreBaseFolder(savedSettings_);
  }

  TSelector* AddPage(std::int32_t ident, std::int32_t pageNum, std::int32_t parameter = 0,
                     TRecordStatus status = rsActive) {
    auto* p = static_cast<TSelector*>(pages_->CreateItem(ident));
    p->FName = dynstr040("Page " + std::to_string(ident));
    p->FSelectorGroup = TLinkToSelectorGroup(1);
    p->FGoToOperation = kOperation;
    p->FParameter = parameter;
    p->FPageNum = pageNum;
    p->SetFlag(TReferentItem::rfLoading, true);
    p->SetStatus(status);
    p->SetFlag(TReferentItem::rfLoading, false);
    return p;
  }
  THallPlan* AddTable(std::int32_t ident, TRecordStatus status = rsActive) {
    auto* t = static_cast<THallPlan*>(items_->CreateItem(ident));
    t->SetFlag(TReferentItem::rfLoading, true);
    t->FName = dynstr040("T" + std::to_string(ident));
    t->SetStatus(status);
    t->SetFlag(TReferentItem::rfLoading, false);
    return t;
  }
  TSelectorDetail* AddButton(std::int32_t ident, TSelector* page, TReferentItem* item, TTradeObj kind = toHallPlan) {
    auto* d = static_cast<TSelectorDetail*>(details_->CreateItem(ident));
    d->FSelector = TLinkToSelector(page->GetIdent());
    d->FTradeObject = kind;
    d->FObjectSifr = item->GetIdent();
    return d;
  }
  THallPlan* Table(std::int32_t ident) const {
    return ObjectAs<THallPlan>(FindItemByRefNo(kHallPlansRefNo, ident, false));
  }
  TSelectorDetail* Detail(std::int32_t ident) const {
    return ObjectAs<TSelectorDetail>(FindItemByRefNo(kSelectorDetailsRefNo, ident, false));
  }
  void Admit(TTradeObj kind) {
    auto* row = static_cast<TSelectorTypeVSTradeObj*>(usage_->CreateItem(usage_->GetCount() + 1));
    row->FSelectorType = TSelectorType(kType);
    row->FTradeObj = kind;
  }
  std::vector<THallButton*> Buttons() const {
    std::vector<THallButton*> list;
    for (int i = 0; i < design_->Panel()->ControlCount(); ++i)
      if (auto* b = ObjectAs<THallButton>(design_->Panel()->Controls(i))) list.push_back(b);
    return list;
  }
  // One page with three tables to place.
  TSelector* PageWithThreeTables() {
    TSelector* page = AddPage(10, 0);
    for (int i = 1; i <= 3; ++i) AddButton(100 + i, page, AddTable(i));
    EXPECT_TRUE(design_->OpenOperation(group_, kOperation, 0));
    return page;
  }

  TSelectorHierarhies* nodes_ = nullptr;
  TSelectorGroups* groups_ = nullptr;
  TSelectors* pages_ = nullptr;
  TSelectorDetails* details_ = nullptr;
  TVQ7FunctionKeys* keys_ = nullptr;
  THallPlans* items_ = nullptr;
  TReferentCollection* usage_ = nullptr;
  TSelectorGroup* group_ = nullptr;
  TFakeSelectorStore* store_ = nullptr;
  const std::string savedSettings_ = StoreBaseFolder();
  test::TTempFolder settings_{"vq-selsettings"};
  std::unique_ptr<TSelectorDesign> design_;
  std::vector<std::string> questions_, errors_;
  bool answer_ = true;
  int threeWay_ = 2;
};

TEST(SelectorPlaceAllGrid, ShrinksUntilTheItemsFitButNeverBelowNineteen) {
  struct TCase {
    std::int32_t W, H, N;
    TPlaceAllGrid Expected;
  };
  const TCase cases[] = {
      {400, 300, 3, {154, 55, 2, 5}},   {400, 300, 0, {154, 55, 2, 5}},  // the first step always runs
      {400, 300, 10, {154, 55, 2, 5}},                                   // 2 x 5 fit at once
      {400, 300, 11, {130, 55, 3, 5}},                                   // narrower until a third column
      {200, 100, 1000, {95, 19, 2, 4}},                                  // cannot fit: stops below 20
      {40, 40, 5, {35, 19, 1, 1}},  // a page narrower than 50: only the height shrinks
  };
  for (const TCase& c : cases) {
    const TPlaceAllGrid g = PlaceAllGridFor(c.W, c.H, c.N);
    EXPECT_EQ(std::tie(g.Width, g.Height, g.Columns, g.Rows),
              std::tie(c.Expected.Width, c.Expected.Height, c.Expected.Columns, c.Expected.Rows))
        << c.W << "x" << c.H << " n=" << c.N << " gave " << g.Width << "x" << g.Height << " " << g.Columns << "/"
        << g.Rows;
    EXPECT_GE(g.Height, 19);
  }
}

TEST(SelectorPalette, ServiceEntriesCarryTheirCaptionsColoursAndTypes) {
  EXPECT_EQ(ServiceEntry(0).Kind, TPaletteKind::ServiceGroup);
  EXPECT_EQ(ServiceEntry(0).Caption, "Service");
  EXPECT_EQ(ServiceEntry(1).Caption, "Home");
  EXPECT_EQ(ServiceEntry(1).Color, 0 | (69 << 8) | 255);
  EXPECT_EQ(ServiceEntry(1).Service, sbStartLevel);
  EXPECT_EQ(ServiceEntry(6).Caption, "Last");
  EXPECT_EQ(ServiceEntry(6).Service, sbEnd);
  EXPECT_EQ(ServiceEntry(9).Caption, "???");
  EXPECT_EQ(ServiceEntry(9).Color, 192 | (192 << 8) | (192 << 16));
}

TEST_F(SelectorDesignTest, AGroupWithoutModelSizeIsRefusedNamingIt) {
  for (auto [w, h] : {std::pair{0, 300}, std::pair{400, 0}}) {
    group_->FFormWidth = w;
    group_->FFormHeight = h;
    EXPECT_EQ(CodeOf([&] { TSelectorDesign::CheckModelSize(group_); }), 588);
    try {
      TSelectorDesign::CheckModelSize(group_);
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("'Bar'"), std::string::npos) << e.Message();
    }
  }
  group_->FFormWidth = 400;
  group_->FFormHeight = 300;
  EXPECT_EQ(CodeOf([&] { TSelectorDesign::CheckModelSize(group_); }), 0);
  EXPECT_EQ(TSelectorDesign::ParameterCollection(kOperation), kSelectorHierarhiesRefNo);
  EXPECT_EQ(TSelectorDesign::ParameterCollection(1), 0) << "an operation without a parameter collection";
}

TEST_F(SelectorDesignTest, PagesComeInPageNumOrderAndAGroupWithoutPagesAsksFirst) {
  AddPage(11, 2);
  AddPage(12, 0);
  AddPage(13, 1, 0, rsDeleted);
  AddPage(14, 0, 99);  // another parameter
  ASSERT_TRUE(design_->OpenOperation(group_, kOperation, 0));
  ASSERT_EQ(design_->Pages().size(), 2u);
  EXPECT_EQ(design_->Pages()[0].Selector->GetIdent(), 12);
  EXPECT_EQ(design_->Pages()[1].Selector->GetIdent(), 11);
  EXPECT_EQ(design_->CurrentIndex(), 0);
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(design_->Caption().substr(design_->Caption().size() - 6), " (Bar)");

  // Another parameter has no pages: Cancel closes, No opens empty, Yes makes the first page.
  for (auto [answer, opens, pages] : {std::tuple{2, false, 0u}, std::tuple{1, true, 0u}, std::tuple{0, true, 1u}}) {
    TSelectorDesign other(std::make_unique<TFakeSelectorStore>());
    other.AskYesNoCancel = [this, answer = answer](const std::string& q) {
      questions_.push_back(q);
      return answer;
    };
    questions_.clear();
    EXPECT_EQ(other.OpenOperation(group_, kOperation, 3), opens) << answer;
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Chosen Selector has no pages. Do you want to create the first one?");
    EXPECT_EQ(other.Pages().size(), pages) << answer;
    if (pages == 1u) {
      TSelector* made = other.CurrentSelector();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->FGoToOperation, kOperation);
      EXPECT_EQ(made->FParameter, 3);
      EXPECT_EQ(made->GetStatus(), rsActive);
      // Named after the parameter item (node 3 of the hierarchy).
      EXPECT_EQ(made->FName.Value(), "Menu #" + std::to_string(made->FPageNum));
    }
  }
}

TEST_F(SelectorDesignTest, PlaceAllMakesTheGridOfButtonsLinkedToTheirDetails) {
  TSelector* page = PageWithThreeTables();
  EXPECT_EQ(design_->PaletteItemCount(), 3u);
  ASSERT_EQ(design_->PaletteRoot().size(), 3u);  // tables, "Service", "Components"
  EXPECT_EQ(design_->PaletteRoot()[0].TradeKind, toHallPlan);
  EXPECT_EQ(design_->PaletteRoot()[1].Caption, "Service");
  EXPECT_EQ(design_->PaletteRoot()[2].Caption, "Components");
  ASSERT_TRUE(design_->PlaceAll());
  const std::vector<THallButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  const std::int32_t expected[3][2] = {{5, 5}, {164, 5}, {5, 65}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->Left(), expected[i][0]) << i;
    EXPECT_EQ(buttons[i]->Top(), expected[i][1]) << i;
    EXPECT_EQ(buttons[i]->Width(), 154);
    EXPECT_EQ(buttons[i]->Height(), 55);
    EXPECT_GT(buttons[i]->ObjID(), 100);
  }
  // A group's items go last first.
  EXPECT_EQ(buttons[0]->ObjID(), 103);
  EXPECT_EQ(buttons[0]->Text(), "T3");
  EXPECT_TRUE(design_->Modified());
  EXPECT_TRUE(design_->IsPlaced(Table(1)));

  // With the page holding buttons Place All asks before clearing; No keeps them.
  answer_ = false;
  EXPECT_FALSE(design_->PlaceAll());
  EXPECT_EQ(questions_.back(), "The operation will require clearing of the form contents. Do you wish continue?");
  EXPECT_EQ(Buttons().size(), 3u);

  // Saving sends the idents in control order and the text; an unchanged page sends nothing.
  ASSERT_TRUE(design_->SaveCurrentPage());
  ASSERT_EQ(store_->Saves.size(), 1u);
  EXPECT_EQ(store_->Saves[0].Page, page->GetIdent());
  EXPECT_EQ(store_->Saves[0].Controls, (std::vector<std::int32_t>{103, 102, 101}));
  EXPECT_NE(store_->Saves[0].Text.find("object FramePanel: TSavingPanel"), std::string::npos) << store_->Saves[0].Text;
  EXPECT_TRUE(page->FFlags.Contains(sfForm));
  EXPECT_EQ(page->FFormWidth, 400);
  EXPECT_FALSE(design_->Modified());
  design_->SetModified();
  ASSERT_TRUE(design_->SaveCurrentPage());
  EXPECT_EQ(store_->Saves.size(), 1u) << "the same text is not stored again";

  // A second editor reads the stored layout back with its buttons linked.
  TSelectorDesign again(std::make_unique<TFakeSelectorStore>(*store_));
  ASSERT_TRUE(again.OpenOperation(group_, kOperation, 0));
  ASSERT_EQ(again.Panel()->ControlCount(), 3);
  EXPECT_EQ(ObjectAs<THallButton>(again.Panel()->Controls(1))->ObjID(), 102);
  EXPECT_FALSE(again.Modified());
}

TEST_F(SelectorDesignTest, ShowObjectsOnceHidesPlacedItemsAndServiceKindsOnThePage) {
  PageWithThreeTables();
  TSelector* second = AddPage(20, 5);
  TSelectorDetail* elsewhere = AddButton(200, second, Table(2));
  elsewhere->SetPlacedOnForm(true);
  design_->AddPage(second);
  design_->RebuildPlacedList();
  EXPECT_EQ(design_->PaletteItemCount(), 3u) << "off: everything is offered";
  design_->SetShowItemsOnce(true);
  EXPECT_EQ(design_->PaletteItemCount(), 2u) << "T2 stands on the other page";

  // Placing one takes it out of the palette; deleting the button brings it back.
  std::vector<TPaletteEntry> items = design_->PaletteChildren(design_->PaletteRoot()[0]);
  ASSERT_EQ(items.size(), 2u);
  design_->Arm(items[0]);
  design_->Surface().MouseDown(20, 20);
  ASSERT_EQ(Buttons().size(), 1u);
  EXPECT_EQ(design_->PaletteItemCount(), 1u);
  EXPECT_EQ(design_->Armed(), nullptr) << "the insertion disarms";
  design_->Surface().Select(Buttons()[0]);
  ASSERT_TRUE(design_->DeleteSelection());
  EXPECT_EQ(design_->PaletteItemCount(), 2u);

  // A "Home" button on the page leaves five service kinds.
  const TPaletteEntry service = ServiceEntry(0);
  EXPECT_EQ(design_->PaletteChildren(service).size(), 6u);
  design_->Arm(ServiceEntry(1));
  THallButton* home = ObjectAs<THallButton>(design_->InsertArmed(5, 5, 80, 40));
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->BtnType(), sbStartLevel);
  EXPECT_EQ(home->Text(), "Home");
  const std::vector<TPaletteEntry> left = design_->PaletteChildren(service);
  ASSERT_EQ(left.size(), 5u);
  EXPECT_EQ(left.front().Service, sbUpLevel);
  // Components in their order.
  TPaletteEntry components;
  components.Kind = TPaletteKind::ComponentsGroup;
  const std::vector<TPaletteEntry> classes = design_->PaletteChildren(components);
  ASSERT_EQ(classes.size(), 4u);
  EXPECT_EQ(classes[0].ClassName, "TGLabel");
  EXPECT_EQ(classes[3].ClassName, "TGButton");
  // A label clicked onto the page is designed with it: deleting it changes the page.
  design_->Arm(classes[0]);
  design_->Surface().MouseDown(300, 200);
  auto* label = ObjectAs<TGLabel>(design_->Panel()->Controls(design_->Panel()->ControlCount() - 1));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->Designing());
  ASSERT_TRUE(design_->SaveCurrentPage());
  design_->Surface().Select(label);
  ASSERT_TRUE(design_->DeleteSelection());
  EXPECT_TRUE(design_->Modified());
}

TEST_F(SelectorDesignTest, ButtonsStayInsideThePageAndSnapOnlyAfterTheMouseIsReleased) {
  PageWithThreeTables();
  design_->SetGridStepValue(8);
  auto* b = new THallButton(design_->Panel());
  b->IncludeState(csDesigning);
  b->SetParent(design_->Panel());
  struct TCase {
    std::int32_t L, T, W, H;
    bool Released;
    std::int32_t EL, ET, EW, EH;
  };
  const TCase cases[] = {
      {390, 290, 100, 50, false, 300, 250, 100, 50},  // beyond the edges: back inside
      {-7, -3, 100, 50, false, 0, 0, 100, 50},        // negative: 0
      {10, 10, 500, 400, false, 0, 0, 400, 300},      // larger than the page: cut
      {13, 21, 100, 50, false, 13, 21, 100, 50},      // moving: no snap yet
      {13, 21, 100, 50, true, 8, 16, 100, 50},        // released: rounded down to the step
  };
  for (const TCase& c : cases) {
    b->SetBounds(c.L, c.T, c.W, c.H);
    if (c.Released) design_->MouseReleased();
    design_->CheckBounds(b);
    EXPECT_EQ(std::make_tuple(b->Left(), b->Top(), b->Width(), b->Height()), std::make_tuple(c.EL, c.ET, c.EW, c.EH))
        << c.L << "," << c.T << " " << c.W << "x" << c.H;
  }
  // Snapping off, or step 0: no rounding even after a release.
  design_->SetSnapToGrid(false);
  b->SetBounds(13, 21, 100, 50);
  design_->MouseReleased();
  design_->CheckBounds(b);
  EXPECT_EQ(b->Left(), 13);
}

TEST_F(SelectorDesignTest, GridStepsAlwaysOfferZeroFourAndEight) {
  struct TCase {
    const char* Text;
    const char* Kept;
  };
  const TCase cases[] = {{"", "0,4,8"}, {"16,2,16,x,-3", "0,2,4,8,16"}, {"8,4,0", "0,4,8"}};
  for (const TCase& c : cases) {
    design_->SetGridStepsText(c.Text);
    EXPECT_EQ(design_->GridStepsText(), c.Kept) << c.Text;
  }
  design_->SetGridStepsText("0,4,8,12");
  design_->SetGridStepValue(4);
  design_->RemoveCurrentGridStep();
  EXPECT_EQ(design_->GridStepsText(), "0,4,8,12") << "4 comes back";
  EXPECT_EQ(design_->GridStepValue(), 0);
  design_->SetGridStepValue(12);
  design_->RemoveCurrentGridStep();
  EXPECT_EQ(design_->GridStepsText(), "0,4,8");
  EXPECT_EQ(design_->GridStepValue(), 0);
  design_->SetGridStepValue(5);  // not in the list: nothing changes
  design_->RemoveCurrentGridStep();
  EXPECT_EQ(design_->GridStepValue(), 5);
  EXPECT_EQ(design_->GridStepsText(), "0,4,8");
  design_->AddGridStep(6);
  EXPECT_EQ(design_->GridStepsText(), "0,4,6,8");
  EXPECT_EQ(TSelectorDesign::GridStepActionName(6), "aGridStep6");
  EXPECT_EQ(TSelectorDesign::GridStepButtonName(0), "bbGridStep0");
}

TEST_F(SelectorDesignTest, MissingAndInactiveItemsAreReportedAndMarkedButtonsBlink) {
  PageWithThreeTables();
  ASSERT_TRUE(design_->PlaceAll());
  const std::vector<THallButton*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  // Another station moves a button's detail away and deactivates a table.
  Detail(101)->FSelector = TLinkToSelector(999);
  Table(2)->SetFlag(TReferentItem::rfLoading, true);
  Table(2)->SetStatus(rsInactive);
  Table(2)->SetFlag(TReferentItem::rfLoading, false);
  THallButton* orphan = buttons[2];
  ASSERT_EQ(orphan->ObjID(), 101);
  // Following the item again finds no detail: the button is marked.
  orphan->SetSyncProperties(false);
  orphan->SetSyncProperties(true);
  EXPECT_EQ(orphan->ObjID(), -101);

  // It blinks once a second between the alarm colour and the page's.
  const std::int32_t page = design_->Panel()->ColorValue();
  const std::int32_t steady = buttons[0]->ColorValue();
  design_->Tick(5000);
  EXPECT_EQ(orphan->ColorValue(), 0x0000FF);
  design_->Tick(5600);
  EXPECT_EQ(orphan->ColorValue(), 0x0000FF) << "not a second yet";
  design_->Tick(6000);
  EXPECT_EQ(orphan->ColorValue(), page);
  EXPECT_EQ(buttons[0]->ColorValue(), steady) << "linked buttons do not blink";
  design_->Panel()->SetColor(0x0000FF);  // on a red page the alarm is white
  design_->Tick(7000);
  EXPECT_EQ(orphan->ColorValue(), 0xFFFFFF);

  // The save names both lists and still stores; the mark is cleared.
  ASSERT_TRUE(design_->SaveCurrentPage());
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[0], "The model contains items T1 that are not included in the selector page.");
  EXPECT_EQ(errors_[1], "The model contains items T2 with the status different from Active.");
  EXPECT_EQ(orphan->ObjID(), 101);
  EXPECT_EQ(store_->Saves.size(), 1u);
}

TEST_F(SelectorDesignTest, ReadOnlyChangesNothingSavesFalseAndSwitchesPages) {
  PageWithThreeTables();
  AddPage(11, 4);
  design_->AddPage(ObjectAs<TSelector>(FindItemByRefNo(kSelectorsRefNo, 11, false)));
  design_->SetReadOnly(true);
  EXPECT_FALSE(design_->PlaceAll());
  EXPECT_FALSE(design_->ClearAll());
  EXPECT_EQ(design_->AddDefaultButtons(), 0);
  design_->Arm(design_->PaletteChildren(design_->PaletteRoot()[0])[0]);
  EXPECT_EQ(design_->Armed(), nullptr);
  EXPECT_FALSE(design_->Surface().Allowed(design_->Panel(), daInsertInto));
  EXPECT_TRUE(design_->Surface().Allowed(design_->Panel(), daSelect));
  EXPECT_EQ(design_->Panel()->ControlCount(), 0);
  design_->SetModified();
  EXPECT_FALSE(design_->SaveCurrentPage());
  EXPECT_FALSE(design_->Modified());
  EXPECT_TRUE(store_->Saves.empty());
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(design_->ChangePage(1)) << "a viewer may look through the pages";
  EXPECT_EQ(design_->CurrentIndex(), 1);
}

TEST_F(SelectorDesignTest, ARefusedSaveKeepsThePageAndItsChanges) {
  PageWithThreeTables();
  AddPage(11, 4);
  design_->AddPage(ObjectAs<TSelector>(FindItemByRefNo(kSelectorsRefNo, 11, false)));
  ASSERT_TRUE(design_->PlaceAll());
  store_->Refuse = true;
  EXPECT_FALSE(design_->ChangePage(1));
  EXPECT_EQ(design_->CurrentIndex(), 0);
  EXPECT_TRUE(design_->Modified());
  EXPECT_EQ(errors_.back(), "refused");
  store_->Refuse = false;
  EXPECT_TRUE(design_->ChangePage(1));
  EXPECT_EQ(store_->Saves.size(), 1u) << "saved before the tab changed";
}

TEST_F(SelectorDesignTest, DropsTakeOneItemOfAnAdmittedKind) {
  PageWithThreeTables();
  THallPlan* table = AddTable(9);
  TSelector* page = design_->CurrentSelector();
  EXPECT_FALSE(design_->AcceptsDrop({table})) << "hall plans are not admitted yet";
  Admit(toHallPlan);
  EXPECT_TRUE(design_->AcceptsDrop({table}));
  EXPECT_FALSE(design_->AcceptsDrop({table, Table(1)})) << "one item only";
  EXPECT_FALSE(design_->AcceptsDrop({group_})) << "no trade object";
  THallButton* b = design_->Drop(table, 40, 60);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::make_tuple(b->Left(), b->Top(), b->Width(), b->Height()), std::make_tuple(40, 60, 100, 50));
  TSelectorDetail* made = page->FindDetail(table);
  ASSERT_NE(made, nullptr) << "the drop made the page's detail";
  EXPECT_EQ(b->ObjID(), made->GetIdent());
  EXPECT_EQ(b->Text(), "T9");
}

TEST_F(SelectorDesignTest, UnreadableOrForeignLayoutsLeaveThePageAsItWas) {
  TSelector* page = AddPage(10, 0);
  AddButton(101, page, AddTable(1));
  store_->Layouts[page] =
      "object FramePanel: TSavingPanel\n  Left = 0\n  object HallButton1: THallButton\n    ObjID = 101\n  end\n"
      "  object Foreign: TStringList\n  end\nend\n";
  ASSERT_TRUE(design_->OpenOperation(group_, kOperation, 0));
  EXPECT_EQ(design_->Panel()->ControlCount(), 1) << "only the panel's classes are made";
  EXPECT_EQ(design_->Panel()->Width(), 400);

  // A text that is no component stream fails and the page keeps its buttons.
  design_->SetModified();
  store_->Layouts[page] = "this is no layout";
  design_->SelectorsChanged({.Collection = pages_, .Ident = 10, .Origin = 1, .ChangeType = nBlobChanged, .Item = page});
  ASSERT_EQ(errors_.size(), 1u) << "the reader's error is shown";
  EXPECT_EQ(design_->Panel()->ControlCount(), 1);
  EXPECT_TRUE(design_->Modified());
}

TEST_F(SelectorDesignTest, OtherStationsChangesOfPagesAndLayouts) {
  TSelector* page = PageWithThreeTables();
  ASSERT_TRUE(design_->PlaceAll());
  ASSERT_TRUE(design_->SaveCurrentPage());
  const std::string mine = store_->Layouts[page];
  const std::string theirs = "object FramePanel: TSavingPanel\nend\n";
  const auto blob = [&](std::uint8_t origin, const std::string& text) {
    store_->Layouts[page] = text;
    design_->SelectorsChanged(
        {.Collection = pages_, .Ident = page->GetIdent(), .Origin = origin, .ChangeType = nBlobChanged, .Item = page});
  };
  // Origin 2 and up: ignored; origin 0 is this station's own save.
  blob(2, theirs);
  blob(0, theirs);
  EXPECT_EQ(design_->Panel()->ControlCount(), 3);
  // A clean page reloads without asking.
  blob(1, theirs);
  EXPECT_EQ(design_->Panel()->ControlCount(), 0);
  blob(1, mine);
  ASSERT_EQ(design_->Panel()->ControlCount(), 3);
  EXPECT_TRUE(questions_.empty());
  // A modified page asks; No keeps the work, Yes reloads.
  design_->SetModified();
  answer_ = false;
  blob(1, theirs);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Current layout was modified by another user. Would you like to reload it?");
  EXPECT_EQ(design_->Panel()->ControlCount(), 3);
  answer_ = true;
  blob(1, theirs);
  EXPECT_EQ(design_->Panel()->ControlCount(), 0);
  EXPECT_FALSE(design_->Modified());

  // A new page of the operation joins; a deleted one leaves.
  TSelector* joined = AddPage(30, 9);
  design_->SelectorsChanged(
      {.Collection = pages_, .Ident = 30, .Other = group_, .Origin = 1, .ChangeType = nAddedAsChild, .Item = joined});
  EXPECT_EQ(design_->Pages().size(), 2u);
  design_->SelectorsChanged({.Collection = pages_, .Ident = 30, .Origin = 3, .ChangeType = nDeleted, .Item = joined});
  EXPECT_EQ(design_->Pages().size(), 2u) << "origin 3 is ignored";
  design_->SelectorsChanged({.Collection = pages_, .Ident = 30, .Origin = 1, .ChangeType = nDeleted, .Item = joined});
  EXPECT_EQ(design_->Pages().size(), 1u);
}

TEST_F(SelectorDesignTest, DefaultButtonsTemplatesAndThePageColour) {
  PageWithThreeTables();
  // Function keys the selector type offers, each once, stepping down by 5.
  for (std::int32_t ident : {20, 21}) {
    auto* key = static_cast<TVQ7FunctionKey*>(keys_->CreateItem(ident));
    key->SetFlag(TReferentItem::rfLoading, true);
    key->FName = dynstr040("Key " + std::to_string(ident));
    key->SetStatus(rsActive);
    key->SetFlag(TReferentItem::rfLoading, false);
    key->GetSlctTypes()->Include(ident == 20 ? kType : kType + 1);
  }
  ASSERT_EQ(design_->AddDefaultButtons(), 1);
  ASSERT_EQ(Buttons().size(), 1u);
  EXPECT_EQ(std::make_tuple(Buttons()[0]->Left(), Buttons()[0]->Top()), std::make_tuple(0, 0));
  EXPECT_EQ(Buttons()[0]->Text(), "Key 20");
  EXPECT_EQ(design_->AddDefaultButtons(), 0) << "a key already on the page is not added again";

  // A style saved from one button loads onto another.
  struct TReset {
    ~TReset() { ResetComponentTemplates(); }
  } reset;
  ResetComponentTemplates();
  design_->Arm(design_->PaletteChildren(design_->PaletteRoot()[0])[0]);
  auto* second = ObjectAs<THallButton>(design_->InsertArmed(200, 100, 120, 60));
  ASSERT_NE(second, nullptr);
  Buttons()[0]->SetColor(0x00AA00);
  design_->Surface().Select(Buttons()[0]);
  ASSERT_TRUE(design_->RunTemplateCommand(TSelectorDesign::tcSaveStyle));
  design_->Surface().Select(second);
  ASSERT_TRUE(design_->SaveCurrentPage());
  ASSERT_TRUE(design_->RunTemplateCommand(TSelectorDesign::tcLoadStyle));
  EXPECT_EQ(second->ColorValue(), 0x00AA00);
  EXPECT_TRUE(design_->Modified());
  design_->SetReadOnly(true);
  TCommonActionState state;
  design_->TemplateCommandState(TSelectorDesign::tcLoadStyle, state);
  EXPECT_FALSE(state.Enabled) << "nothing loads in read-only mode";
  design_->SetReadOnly(false);

  // A new page colour asks once whether the buttons follow it.
  answer_ = false;
  design_->Panel()->SetColor(0x123456);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you want buttons to be of the same color?");
  EXPECT_EQ(second->ColorValue(), 0x00AA00);
  answer_ = true;
  design_->Panel()->SetColor(0x654321);
  for (THallButton* b : Buttons()) {
    EXPECT_EQ(b->ColorValue(), 0x654321);
    EXPECT_FALSE(b->SyncProperties());
  }
}

TEST_F(SelectorDesignTest, PagesOfAnOperationWithoutItsItemAreNamedAfterTheGroup) {
  AddPage(10, 0, 77);
  ASSERT_TRUE(design_->OpenOperation(group_, kOperation, 77));
  ASSERT_TRUE(design_->NewPage());
  ASSERT_EQ(design_->Pages().size(), 2u);
  EXPECT_EQ(design_->CurrentIndex(), 1);
  TSelector* made = design_->CurrentSelector();
  EXPECT_EQ(made->FName.Value(), "Bar(page #" + std::to_string(made->FPageNum) + ")");
  EXPECT_GT(made->FPageNum, 0);
  // An empty page may go after the question; the page leaves the editor.
  EXPECT_TRUE(design_->CanDeletePage());
  ASSERT_TRUE(design_->DeleteCurrentPage());
  EXPECT_EQ(questions_.back(), "Are you sure you want to delete current page?");
  EXPECT_EQ(made->GetStatus(), rsDeleted);
  EXPECT_EQ(design_->Pages().size(), 1u);
  // Page names are written after the page is saved.
  ASSERT_TRUE(design_->SetPageName(true, "Alt name"));
  EXPECT_EQ(design_->PageName(true), "Alt name");
  EXPECT_EQ(design_->CurrentSelector()->FAltName.Value(), "Alt name");
}

TEST_F(SelectorDesignTest, ButtonsPlacedOnOtherStationsLeaveThePalette) {
  TSelector* page = PageWithThreeTables();
  design_->SetShowItemsOnce(true);
  TSelector* other = AddPage(20, 5);
  design_->AddPage(other);
  TSelectorDetail* d = AddButton(200, other, Table(3));
  d->SetFlag(TReferentItem::rfLoading, true);
  d->SetPlacedOnForm(true);
  d->SetFlag(TReferentItem::rfLoading, false);
  ASSERT_TRUE(d->GetPlacedOnForm());
  design_->DetailsChanged({.Collection = details_, .Ident = 200, .Origin = 3, .ChangeType = nUpdated, .Item = d});
  EXPECT_EQ(design_->PaletteItemCount(), 3u) << "origin 3 is ignored";
  design_->DetailsChanged({.Collection = details_, .Ident = 200, .Origin = 1, .ChangeType = nUpdated, .Item = d});
  EXPECT_EQ(design_->PaletteItemCount(), 2u);
  design_->DetailsChanged({.Collection = details_, .Ident = 200, .Origin = 1, .ChangeType = nDeleted, .Item = d});
  EXPECT_EQ(design_->PaletteItemCount(), 3u);
  // A new button of the page joins the palette.
  AddButton(104, page, AddTable(4));
  design_->DetailsChanged(
      {.Collection = details_, .Ident = 104, .Other = page, .Origin = 1, .ChangeType = nAddedAsChild});
  EXPECT_EQ(design_->PaletteItemCount(), 4u);
}

TEST_F(SelectorDesignTest, TheInspectorShowsThePagesRowsAndButtonsWithoutTheirLinks) {
  EnsureApplication();
  TSelector* page = PageWithThreeTables();
  design_.reset();
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  TSelectorDesign& d = window.Design();
  ASSERT_TRUE(d.OpenOperation(group_, kOperation, 0));
  ASSERT_TRUE(d.PlaceAll());
  TSelectorInspector& inspector = window.Inspector();

  // The page alone: its colour, size and the two name rows.
  d.Surface().Select(d.Panel());
  EXPECT_EQ(d.InspectedSelection(), (std::vector<TObject*>{d.Panel()}));
  for (const char* shown : {"Color", "Width", "SelectorPageMName", "SelectorPageAName"})
    EXPECT_TRUE(inspector.Shows(shown)) << shown;
  for (const char* hidden : {"Left", "Name", "Tag", "Transparent"}) EXPECT_FALSE(inspector.Shows(hidden)) << hidden;
  EXPECT_FALSE(inspector.SetValue("Width", "500")) << "the page keeps its group's size";
  ASSERT_TRUE(inspector.SetValue("SelectorPageMName", "Renamed"));
  EXPECT_EQ(page->FName.Value(), "Renamed");
  EXPECT_EQ(window.Tabs()->tabText(0).toStdString(), "Renamed");

  // A button: its look, not its link; a new text stops it following its item.
  ASSERT_GT(d.Panel()->ControlCount(), 0);
  auto* b = ObjectAs<THallButton>(d.Panel()->Controls(0));
  ASSERT_NE(b, nullptr);
  d.Surface().Select(b);
  d.Surface().Select(d.Panel(), true);
  EXPECT_EQ(d.InspectedSelection(), (std::vector<TObject*>{b})) << "the page leaves a selection of several";
  for (const char* shown : {"Text", "Color", "Left"}) EXPECT_TRUE(inspector.Shows(shown)) << shown;
  for (const char* hidden : {"ObjID", "Picture", "BtnType", "SelectorPageMName"})
    EXPECT_FALSE(inspector.Shows(hidden)) << hidden;
  ASSERT_TRUE(b->SyncProperties());
  ASSERT_TRUE(inspector.SetValue("Text", "Own text"));
  EXPECT_EQ(b->Text(), "Own text");
  EXPECT_FALSE(b->SyncProperties());
  EXPECT_TRUE(d.Modified());
  EXPECT_FALSE(TSelectorDesign::InspectorEditable(b, "CharSet"));
  EXPECT_TRUE(TSelectorDesign::InspectorEditable(b, "Width"));

  // Read-only: nothing is written.
  window.SetReadOnly(true);
  EXPECT_FALSE(inspector.SetValue("Text", "Again"));
  EXPECT_EQ(b->Text(), "Own text");
}

TEST_F(SelectorDesignTest, OpeningTwiceBringsTheSameWindowWithItsReadOnlyFlag) {
  EnsureApplication();
  TSelector* page = PageWithThreeTables();
  design_.reset();
  TfmSelEditor* open = EditSelector(group_, page, true);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(TfmSelEditor::FindOpen(group_, kOperation, 0), open);
  EXPECT_TRUE(open->Design().ReadOnly());
  EXPECT_EQ(open->Design().CurrentSelector(), page);
  EXPECT_EQ(EditSelector(group_, page, false), open);
  EXPECT_FALSE(open->Design().ReadOnly());
  EXPECT_EQ(EditSelectorPages(group_, 1, 0, false), nullptr) << "no parameter collection";
  // The grid and "Show Objects Once" are kept for the next window.
  const auto keep = [&](TfmSelEditor* window, std::int32_t step, bool once) {
    window->Design().SetGridStepsText("0,4,8,12");
    window->Design().SetGridStepValue(step);
    window->Action("aShowOnce")->setChecked(once);
    delete window;
  };
  keep(open, 12, true);
  open = EditSelector(group_, page, false);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->Design().GridStepValue(), 12);
  EXPECT_EQ(open->Design().GridStepsText(), "0,4,8,12");
  EXPECT_TRUE(open->Design().ShowItemsOnce());
  EXPECT_NE(open->Action("aGridStep12"), nullptr);
  keep(open, 0, false);
  open = EditSelector(group_, page, false);
  EXPECT_EQ(open->Design().GridStepValue(), 0);
  delete open;
  EXPECT_EQ(TfmSelEditor::FindOpen(group_, kOperation, 0), nullptr);
  group_->FFormWidth = 0;
  EXPECT_EQ(CodeOf([&] { EditSelector(group_, page, false); }), 588);
  EXPECT_EQ(TfmSelEditor::FindOpen(group_, kOperation, 0), nullptr);
}

// In the window the first page's question is the program's three-way choice:
// Yes makes the page, No opens none, Cancel (and nobody answering) closes.
TEST_F(SelectorDesignTest, TheWindowAsksForTheFirstPageThroughTheProgramsDialogs) {
  EnsureApplication();
  design_.reset();
  TScriptedContext program;
  struct Case {
    const char* what;
    int button;  // -1: nothing scripted
    bool opens;
    std::size_t pages;
  } cases[] = {{"Cancel", 2, false, 0u}, {"nobody answers", -1, false, 0u}, {"No", 1, true, 0u}, {"Yes", 0, true, 1u}};
  for (const Case& c : cases) {
    TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
    if (c.button >= 0) program.Dialogs.AnswerChoice(c.button);
    EXPECT_EQ(window.Design().OpenOperation(group_, kOperation, 3), c.opens) << c.what;
    EXPECT_EQ(window.Design().Pages().size(), c.pages) << c.what;
    ASSERT_FALSE(program.Dialogs.Choices().empty());
    const TChoice asked = program.Dialogs.Choices().back();
    EXPECT_EQ(asked.Question, "Chosen Selector has no pages. Do you want to create the first one?");
    EXPECT_EQ(asked.Buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
  }
  EXPECT_EQ(program.Dialogs.Choices().size(), 4u);
}

// The window is never narrower than the page it shows; a language change
// gives the caption and the tool texts again.
TEST_F(SelectorDesignTest, TheWindowKeepsThePageWideAndFollowsALanguageChange) {
  EnsureApplication();
  PageWithThreeTables();
  design_.reset();
  group_->FFormWidth = 620;
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  EXPECT_EQ(window.minimumWidth(), 540);
  ASSERT_TRUE(window.Design().OpenOperation(group_, kOperation, 0));
  EXPECT_EQ(window.minimumWidth(), 620);

  group_->FName = dynstr040("Terrace bar");
  window.Action("aPlaceAll")->setText("stale");
  QEvent changed(kLanguageChangedEvent);
  QApplication::sendEvent(&window, &changed);
  EXPECT_NE(window.windowTitle().toStdString().find("(Terrace bar)"), std::string::npos)
      << window.windowTitle().toStdString();
  EXPECT_EQ(window.Action("aPlaceAll")->text(), "&Place All");
}

// A group of items shows the picture of its first item's class; the
// service and component groups show none.
TEST_F(SelectorDesignTest, ItemGroupsOfThePaletteShowTheirFirstItemsPicture) {
  EnsureApplication();
  PageWithThreeTables();
  design_.reset();
  std::vector<std::string> asked;
  ObjectTypeImageHook.Set([&asked](const std::string& name) {
    asked.push_back(name);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    return name == "THallPlan" ? image : QImage();
  });
  struct TResetHook {
    ~TResetHook() { ObjectTypeImageHook.Reset(); }
  } resetHook;
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  ASSERT_TRUE(window.Design().OpenOperation(group_, kOperation, 0));
  window.resize(900, 520);
  window.show();
  std::map<std::string, bool> pictured;
  TButtonPanel* panel = window.Palette()->Panel();
  for (int i = 0; i < panel->ButtonCount(); ++i)
    if (panel->Buttons(i)->Visible()) pictured[panel->Buttons(i)->Text()] = !panel->Buttons(i)->HasNoPicture();
  EXPECT_EQ(pictured, (std::map<std::string, bool>{{"Hall Plan", true}, {"Service", false}, {"Components", false}}));
  EXPECT_EQ(asked, std::vector<std::string>{"THallPlan"}) << "the picture is kept once made";
  // A button that shows another level's entry drops the picture.
  ASSERT_TRUE(window.PressPalette("Hall Plan"));
  for (int i = 0; i < panel->ButtonCount(); ++i) EXPECT_TRUE(panel->Buttons(i)->HasNoPicture()) << i;
  ASSERT_TRUE(window.PressPalette("Back"));
  EXPECT_EQ(asked.size(), 1u);
}

// The page takes only a reference editor's drag of this program: a drag
// from elsewhere is refused even while the drag list holds an admitted item.
TEST_F(SelectorDesignTest, ThePageTakesOnlyThisProgramsReferenceEditorDrags) {
  EnsureApplication();
  PageWithThreeTables();
  design_.reset();
  THallPlan* table = AddTable(9);
  Admit(toHallPlan);
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  TSelectorDesign& d = window.Design();
  ASSERT_TRUE(d.OpenOperation(group_, kOperation, 0));
  GetDragItems() = {table};
  struct TClearDrag {
    ~TClearDrag() { GetDragItems().clear(); }
  } clearDrag;
  QMimeData foreign;
  foreign.setData(TRefEditDragBinder::kMimeType, QByteArray("else"));
  QMimeData own;
  const std::uint32_t token = GetCopyPasteProcessor().Token();
  own.setData(TRefEditDragBinder::kMimeType, QByteArray(reinterpret_cast<const char*>(&token), sizeof token));
  for (QMimeData* data : {&foreign, &own}) {
    QDragEnterEvent enter(QPoint(40, 60), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Area(), &enter);
    EXPECT_EQ(enter.isAccepted(), data == &own);
    QDropEvent drop(QPointF(40, 60), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Area(), &drop);
    EXPECT_EQ(d.Panel()->ControlCount(), data == &own ? 1 : 0);
  }
}

// The alignment palette lines the selection up with its first button, keeps
// the buttons inside the page, and does nothing in read-only mode or when
// the page itself comes first.
TEST_F(SelectorDesignTest, TheAlignmentPaletteLinesButtonsUpWithTheFirst) {
  EnsureApplication();
  PageWithThreeTables();
  design_.reset();
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  TSelectorDesign& d = window.Design();
  ASSERT_TRUE(d.OpenOperation(group_, kOperation, 0));
  ASSERT_TRUE(d.PlaceAll());
  ASSERT_EQ(d.Panel()->ControlCount(), 3);
  TVisualComponent* a = d.Panel()->Controls(0);  // (5, 5)
  TVisualComponent* b = d.Panel()->Controls(1);  // (164, 5)
  TVisualComponent* c = d.Panel()->Controls(2);  // (5, 65)
  d.SaveCurrentPage();
  QAction* right = window.Action("aRight");
  ASSERT_NE(right, nullptr);
  window.resize(900, 520);
  window.show();
  QApplication::processEvents();
  EXPECT_GT(window.AlignPalette()->width(), 100) << "beside the palette";
  d.Surface().Select(b);
  EXPECT_FALSE(right->isEnabled()) << "one component has nothing to line up with";
  d.Surface().Select(c, true);
  EXPECT_TRUE(right->isEnabled());
  right->trigger();
  EXPECT_EQ(c->Left() + c->Width(), b->Left() + b->Width());
  EXPECT_TRUE(d.Modified());
  d.Surface().Select(a);
  d.Surface().Select(c, true);
  window.Action("aBottom")->trigger();
  EXPECT_EQ(c->Top(), 5) << "to the first one's bottom edge";

  const int left = c->Left();
  d.Surface().Select(d.Panel());
  d.Surface().Select(c, true);
  EXPECT_FALSE(d.AlignSelection(TDesignAlign::Left)) << "the page comes first";
  d.Surface().Select(a);
  d.Surface().Select(c, true);
  window.SetReadOnly(true);
  EXPECT_FALSE(window.Action("aLeft")->isEnabled());
  EXPECT_FALSE(d.AlignSelection(TDesignAlign::Left));
  EXPECT_EQ(c->Left(), left);
}

TEST_F(SelectorDesignTest, TheWindowShowsPagesPaletteAndThePlacedButtons) {
  EnsureApplication();
  TSelector* page = PageWithThreeTables();
  AddPage(11, 4);
  TfmSelEditor window(std::make_unique<TFakeSelectorStore>());
  TSelectorDesign& d = window.Design();
  d.AskYesNoCancel = [](const std::string&) { return 2; };
  ASSERT_TRUE(d.OpenOperation(group_, kOperation, 0));
  EXPECT_EQ(window.Tabs()->count(), 2);
  EXPECT_EQ(window.Tabs()->tabText(0).toStdString(), page->GetCaption(false));
  // The palette's root, a group's entries after "Back", and arming one.
  window.resize(900, 520);
  window.show();
  const auto shows = [&](const std::string& caption) {
    const std::vector<std::string> captions = window.Palette()->Captions();
    return std::find(captions.begin(), captions.end(), caption) != captions.end();
  };
  EXPECT_TRUE(shows("Hall Plan") && shows("Service") && shows("Components"));
  EXPECT_EQ(window.Palette()->LevelCount(), 3);
  ASSERT_TRUE(window.PressPalette("Hall Plan"));
  EXPECT_EQ(window.Palette()->LevelCount(), 4);
  EXPECT_TRUE(shows("Back") && shows("T1") && shows("T3"));
  ASSERT_TRUE(window.PressPalette("T2"));
  ASSERT_NE(d.Armed(), nullptr);
  EXPECT_EQ(d.Armed()->Caption, "T2");
  ASSERT_TRUE(window.PressPalette("Back"));
  EXPECT_EQ(window.Palette()->LevelCount(), 3);
  ASSERT_TRUE(window.PressPalette("Hall Plan"));
  ASSERT_TRUE(window.PressPalette("T2"));
  EXPECT_EQ(d.Armed(), nullptr) << "pressing the armed entry again disarms it";
  ASSERT_TRUE(window.PressPalette("Back"));
  for (std::int32_t step : {0, 4, 8})
    EXPECT_NE(window.Action(TSelectorDesign::GridStepActionName(step)), nullptr) << step;
  // The items' own button colours, as the picture shows them.
  const std::int32_t looks[3][2] = {{0xB0E0FF, 0x202020}, {0xC0F0C0, 0x202020}, {0xE0C0F0, 0x800000}};
  for (int i = 0; i < 3; ++i) {
    Table(i + 1)->FBColor = vcl::TColor(looks[i][0]);
    Table(i + 1)->FTextColor = vcl::TColor(looks[i][1]);
  }
  ASSERT_TRUE(d.PlaceAll());
  EXPECT_EQ(ObjectAs<THallButton>(d.Panel()->Controls(0))->ColorValue(), looks[2][0]) << "the last item comes first";
  d.Panel()->SetColor(0xF0E0D0);
  window.Area()->Refresh();
  const QImage picture = window.Area()->Picture();
  EXPECT_EQ(picture.size(), QSize(400, 300));
  EXPECT_NE(picture.pixel(30, 30), picture.pixel(395, 295)) << "a button is drawn";
  QDir().mkpath("screenshots");
  QApplication::processEvents();
  EXPECT_TRUE(window.grab().save("screenshots/TfmSelEditor.png"));
  // Dragging over the other tab shows its page after the timer; the current tab stops it.
  window.DragOverTab(1);
  EXPECT_EQ(window.DraggedTab(), 1);
  window.DragOverTab(0);
  EXPECT_EQ(window.DraggedTab(), -1);
  window.DragOverTab(1);
  window.TabDragTimer();
  EXPECT_EQ(d.CurrentIndex(), 1);
  EXPECT_EQ(window.Tabs()->currentIndex(), 1);
  EXPECT_FALSE(d.Modified()) << "the placed buttons were saved before the page changed";
  window.Tabs()->setCurrentIndex(0);
  ASSERT_EQ(d.CurrentIndex(), 0);
  EXPECT_EQ(d.Panel()->ControlCount(), 3);
  d.SetModified();
  EXPECT_TRUE(window.Action("aSave")->isEnabled());
  window.Action("aSave")->trigger();
  EXPECT_FALSE(d.Modified());
}

}  // namespace
}  // namespace vq::test

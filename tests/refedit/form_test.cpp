// The editor window's set-up without a server: store prefixes, captions,
// the classifier assertion, tabs and rows of an in-memory collection, the
// inspection rules, and the change queue fed by the collection's reports.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QTest>

#include "domain/menu/menuitems.h"
#include "domain/money/currencies.h"
#include "inspector/grid/objgrid.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/dragview.h"
#include "refedit/views/itemstate.h"
#include "refedit/wait/processwindow.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "rtl/sysutils.h"
#include "support/currentdialogs.h"
#include "ui/editorhooks.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

void SetName(TObject* item, const std::string& name) {
  SetStrProp(item, item->ClassType()->FindProperty("Name"), name);
}

class TCountingOwner : public IRefEditOwner {
 public:
  explicit TCountingOwner(int count) : count_(count) {}
  int CountWindowsOfClass(const std::string&) override { return count_; }

 private:
  int count_;
};

// A window over a collection the test makes, with a caption image.
class TfmProbe : public TfmRefEdit {
 public:
  static constexpr const char* kFormName = "TfmProbe";
  explicit TfmProbe(TReferentCollection* collection = nullptr, int image = -1)
      : TfmRefEdit(ProgramDialogs()), collection_(collection), image_(image) {}
  std::string FormClassName() const override { return kFormName; }
  void InitForm() override {
    if (collection_) SetCollections({collection_});
    TfmRefEdit::InitForm();
  }
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    caption = "Currencies";
    imageIndex = image_;
  }
  std::string patterns;

 private:
  TReferentCollection* collection_;
  int image_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmProbe, TRefEditRules> {
   public:
    using TFormRules<TfmProbe, TRefEditRules>::TFormRules;

    bool AllowEditProperty(const std::string& name) override { return true; }
    std::string HiddenPropPatternsText() override { return form_.patterns; }
  };

 private:
  TRules rules_{*this};
};

TEST(RefEditForm, StorePrefixesAndCaptions) {
  struct Case {
    const char* what;
    int windows;  // -1: no owner
    bool modal;
    uint8_t choose;
    bool recycle;
    int image;
    const char* prefix;
    const char* caption;
    const char* icon;
  } cases[] = {
      {"no owner", -1, false, 0, false, -1, "TfmProbe", "Currencies", ""},
      {"first window", 1, false, 0, false, 7, "TfmProbe_first", "Currencies", "NUM_07"},
      {"second window", 2, false, 0, false, 12, "TfmProbe_next", "[2] Currencies", "NUM_12"},
      {"chooser", -1, true, 1, false, -1, "TfmProbe_modal", "Currencies [Choose Currency]", ""},
      {"recycle bin", 1, false, 0, true, -1, "TfmProbe_first", "Currencies <<< Recycle Bin >>>", ""},
  };
  for (const Case& c : cases) {
    TCountingOwner owner(c.windows);
    TfmProbe window(nullptr, c.image);
    window.AfterConstruction(c.windows < 0 ? nullptr : &owner, c.modal);
    window.SetModalSelect(c.choose, TCurrency::StaticClass());
    window.SetRecycleBin(c.recycle);
    window.UpdateCaption();
    EXPECT_EQ(window.StorePrefix(), c.prefix) << c.what;
    EXPECT_EQ(window.Caption().find(c.caption), 0u) << c.what << ": " << window.Caption();
    EXPECT_EQ(window.IconName(), c.icon) << c.what;
  }
}

TEST(RefEditForm, OnlyCollectionsAreClassifiers) {
  TfmRefEdit window(ProgramDialogs());
  TReferentItem item(1);
  try {
    window.SetClassifier(&item);
    FAIL() << "an item taken as classifier";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("TfmRefEdit.SetClassifier: illegal classifier specified"), std::string::npos);
  }
  EXPECT_THROW(window.SetCollections({&item}), Exception);
  window.SetClassifier(nullptr);  // allowed
}

// A collection of named currencies in memory.
class InMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    collection_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    for (int32_t ident : {3, 1, 2}) {
      SetName(collection_->CreateItem(ident), std::string(1, char('a' + (3 - ident))) + " currency");
    }
    window_ = std::make_unique<TfmProbe>(collection_.get());
    window_->AfterConstruction();
    window_->FormShow();
  }
  void TearDown() override {
    window_.reset();
    collection_.reset();
  }
  TReferentItem* Item(int32_t ident) { return collection_->Find(ident); }
  void Report(TReferentItem* item, TNotifyChangeType kind, uint8_t origin = 0) {
    TNotifyArgs args;
    args.Collection = collection_.get();
    args.Item = item;
    args.Ident = item ? item->GetIdent() : 0;
    args.ChangeType = kind;
    args.Origin = origin;
    window_->CollectionChanged(args);
  }
  std::unique_ptr<TReferentCollection> collection_;
  std::unique_ptr<TfmProbe> window_;
};

TEST_F(InMemory, OneCollectionGivesOneTabWithoutHeadersAndSortedRows) {
  ASSERT_EQ(window_->TabSet().List().size(), 1u);
  EXPECT_FALSE(window_->TabSet().HeadersVisible());
  ASSERT_EQ(window_->Rows().Rows().size(), 3u);
  EXPECT_EQ(window_->Rows().Rows()[0].first->GetIdent(), 3);  // "a currency"
  EXPECT_EQ(window_->Rows().Rows()[2].first->GetIdent(), 1);
  EXPECT_TRUE(window_->LocateItem(Item(2)));
  ASSERT_EQ(window_->Rows().Selected().size(), 1u);
  EXPECT_EQ(window_->Rows().Selected()[0], Item(2));
  EXPECT_EQ(window_->Inspector().InspectedObject(), Item(2));
}

// A custom tab joins after the collections' tabs, over the collection that
// holds its class, and carries its data; a class no collection holds adds none.
TEST(RefEditForm, CustomTabsFollowTheCollectionsTabsWithTheirData) {
  TReferentCollection currencies(TCurrency::StaticClass(), 4, 4);
  class TfmCustom : public TfmProbe {
   public:
    using TfmProbe::TfmProbe;
    void InitForm() override {
      TabSet().AddCustom(TCurrency::StaticClass(), 7);
      TabSet().AddCustom(TCurrencyType::StaticClass(), 8);
      TfmProbe::InitForm();
    }
  } window(&currencies);
  window.AfterConstruction();
  window.FormShow();
  ASSERT_EQ(window.TabSet().List().size(), 2u);
  const TvqTab& custom = window.TabSet().List()[1];
  EXPECT_EQ(custom.Collection, &currencies);
  EXPECT_EQ(custom.ItemClass, TCurrency::StaticClass());
  EXPECT_EQ(custom.Tag, 7);
  EXPECT_EQ(custom.Index, 1);
}

// The inspection's message (1429) comes only from outside the window:
// selecting, reporting and applying a batch post 1432 but never 1429, and
// a 1429 that arrives starts the inspection counter, whose ticks inspect
// the selection and then stop it.
TEST_F(InMemory, TheInspectionMessageIsHandledNeverPosted) {
  std::vector<int> posted;
  window_->SetMessagePoster([&posted](int message) { posted.push_back(message); });
  ASSERT_TRUE(window_->SelectRows({0}, true));
  Report(Item(1), nUpdated);
  window_->HandleWindowMessage(wmChangesQueued);
  window_->UpdatesTimerTick();
  window_->UpdatesTimerTick();
  ASSERT_TRUE(window_->SelectRows({0}, false));
  ASSERT_TRUE(window_->SelectRows({1}, true));
  EXPECT_EQ(std::count(posted.begin(), posted.end(), int(wmChangesQueued)), 1);
  EXPECT_EQ(std::count(posted.begin(), posted.end(), int(wmInspect)), 0);
  EXPECT_FALSE(window_->InspectCounter().Enabled());
  EXPECT_EQ(window_->HandleWindowMessage(wmInspect), 0);
  EXPECT_TRUE(window_->InspectCounter().Enabled());
  for (int tick = 0; tick < 4 && window_->InspectCounter().Enabled(); ++tick) window_->InspectTimerTick();
  EXPECT_FALSE(window_->InspectCounter().Enabled());
  EXPECT_EQ(window_->Inspector().InspectedObject(), window_->Rows().Rows()[1].first);
  window_->SetMessagePoster(nullptr);
}

TEST_F(InMemory, ReportsAreCoalescedAndAppliedInOneBatch) {
  const int redraws = window_->RedrawCount();
  for (int i = 0; i < 10; ++i) Report(Item(1), nUpdated);
  Report(Item(2), nUpdated, 2);  // the window's own reports are ignored
  Report(Item(2), nUpdated, 3);
  EXPECT_EQ(window_->PendingNotifications().Count(), 1);
  EXPECT_TRUE(window_->SyncInProgress());
  window_->UpdatesTimerTick();
  EXPECT_EQ(window_->RedrawCount(), redraws);
  window_->UpdatesTimerTick();
  EXPECT_EQ(window_->PendingNotifications().Count(), 0);
  EXPECT_FALSE(window_->SyncInProgress());
  // One redraw for the listed item, whatever the number of its reports.
  EXPECT_EQ(window_->RedrawCount(), redraws + 1);
}

TEST_F(InMemory, QueuedItemsAreCheckedByIdentAtUse) {
  auto* added = static_cast<TReferentItem*>(collection_->CreateItem(9));
  Report(added, nInserted);
  // The item goes before the batch: its entry is passed over.
  added->RemoveFromCollection();
  added->Free();
  window_->UpdatesTimerTick();
  window_->UpdatesTimerTick();
  EXPECT_EQ(window_->Rows().RowOf(added), -1);
  // A new item of the listed collection is drawn as a row.
  auto* late = static_cast<TReferentItem*>(collection_->CreateItem(10));
  Report(late, nInserted);
  window_->UpdatesTimerTick();
  window_->UpdatesTimerTick();
  EXPECT_GE(window_->Rows().RowOf(late), 0);
  late->RemoveFromCollection();
  Report(late, nDeleted);
  window_->UpdatesTimerTick();
  window_->UpdatesTimerTick();
  EXPECT_EQ(window_->Rows().RowOf(late), -1);
  late->Free();
}

TEST_F(InMemory, EditAllowedOffLeavesOnlyTheCheckMark) {
  window_->SetEditAllowed(false);
  bool allow = true;
  for (const char* name : {"CheckMark", "checkmark", "CHECKMARK"}) {
    allow = false;
    window_->Inspector().OnEditProperty(name, nullptr, allow);
    EXPECT_TRUE(allow) << name;
  }
  window_->Inspector().OnEditProperty("Name", nullptr, allow);
  EXPECT_FALSE(allow);
  window_->SetEditAllowed(true);
  window_->SetReadOnly(true);
  window_->Inspector().OnEditProperty("CheckMark", nullptr, allow);
  EXPECT_FALSE(allow);
}

// Rate class 1 (the national currency's) is locked by its preset: only the
// properties its class lets edit on a locked item stay editable, in every window.
TEST(RefEditForm, APresetLockedItemKeepsOnlyItsSpecialEditPropertiesEditable) {
  TReferentCollection rates(TRateClass::StaticClass(), 16, 16);
  auto* national = static_cast<TReferentItem*>(rates.CreateItem(1));
  auto* other = static_cast<TReferentItem*>(rates.CreateItem(2));
  TfmProbe window(&rates);
  window.AfterConstruction();
  EXPECT_FALSE(window.InspEditProperty("Name", national));
  EXPECT_TRUE(window.InspEditProperty("Name", other));
  SpecialEditPropertyHook.Set([](TObject*, const std::string& name) { return name == "Name"; });
  EXPECT_TRUE(window.InspEditProperty("Name", national)) << "a special-edit property";
  EXPECT_FALSE(window.InspEditProperty("Code", national));
  SpecialEditPropertyHook.Reset();
  EXPECT_FALSE(IsPropEditable("Name", national));
  EXPECT_TRUE(IsPropEditable("Code", other));
}

// A window over dishes, each with a button face, whose form offers the
// buttons view or not.
class TfmButtonsProbe : public TfmRefEdit {
 public:
  TfmButtonsProbe(TReferentCollection* collection, bool buttons)
      : TfmRefEdit(ProgramDialogs()), collection_(collection), buttons_(buttons) {}
  std::string FormClassName() const override { return "TfmButtonsProbe"; }
  void InitForm() override {
    SetCollections({collection_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* collection_;
  bool buttons_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmButtonsProbe, TRefEditRules> {
   public:
    using TFormRules<TfmButtonsProbe, TRefEditRules>::TFormRules;

    bool AllowedViewMode(TvqViewMode mode) override { return mode != vmButtons || form_.buttons_; }
  };

 private:
  TRules rules_{*this};
};

// The buttons view chosen in one window comes back in the next only where
// the form allows it; the list stands in elsewhere, and the choice is kept.
TEST(RefEditForm, AStoredButtonsViewComesBackOnlyWhereTheFormAllowsIt) {
  TReferentCollection dishes(TVQ7MenuItem::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2, 3}) SetName(dishes.CreateItem(ident), "Dish " + std::to_string(ident));
  const auto open = [&](bool buttons) {
    auto window = std::make_unique<TfmButtonsProbe>(&dishes, buttons);
    window->AfterConstruction();
    window->FormShow();
    return window;
  };
  {
    auto window = open(true);
    ASSERT_TRUE(window->ApplyViewMode(vmButtons));
  }
  {
    auto window = open(false);
    EXPECT_EQ(window->Rows().ViewMode(), vmList) << "the form allows no buttons";
    EXPECT_EQ(window->AskedViewMode(), vmButtons);
  }
  auto window = open(true);
  EXPECT_EQ(window->Rows().ViewMode(), vmButtons) << "the choice was kept";
}

TEST(RefEditForm, ItemStateImages) {
  struct Case {
    TRecordStatus status;
    int index;
  } cases[] = {{rsDeleted, 6}, {rsDraft, 1}, {rsInactive, 2}, {rsActive, 3}};
  for (const Case& c : cases) {
    // A dish outside any collection is active but not usable.
    TVQ7MenuItem dish;
    SetOrdProp(&dish, dish.ClassType()->FindProperty("Status"), c.status);
    ASSERT_FALSE(dish.IsUsable());
    EXPECT_EQ(GetItemStateIndex(&dish, false), c.index) << int(c.status);
    // Without lock flags the lock mark never shows.
    EXPECT_EQ(GetItemStateIndex(&dish, true), c.index) << int(c.status);
  }
  TReferentItem plain(1);
  EXPECT_EQ(GetItemStateIndex(&plain, true), 0);
  EXPECT_EQ(GetItemStateIndex(nullptr, true), 0);
}

TEST(RefEditForm, HiddenPropertyPatterns) {
  struct Case {
    const char* what;
    const char* patterns;
    std::vector<std::string> hidden, shown;
  } cases[] = {
      {"two lines", "^Ext\r\nDiscount$", {"ExtCode", "ExtraInfoCaption", "CalcAsDiscount"}, {"Code", "Name"}},
      {"case does not matter", "^name$", {"Name"}, {"AltName", "Code"}},
      {"no patterns hide nothing", "", {}, {"ExtCode", "Name"}},
      {"a bad pattern hides nothing, the good one still hides", "(unclosed\nAltName", {"AltName"}, {"Name"}},
  };
  for (const Case& c : cases) {
    TfmProbe window;
    window.patterns = c.patterns;
    window.AfterConstruction();
    auto shown = [&](const std::string& name) {
      const TPropInfo* prop = TCurrency::StaticClass()->FindProperty(name);
      EXPECT_NE(prop, nullptr) << name;
      return prop == nullptr || window.Inspector().OnFilterProperty(prop);
    };
    for (const std::string& n : c.hidden) EXPECT_FALSE(shown(n)) << c.what << ": " << n;
    for (const std::string& n : c.shown) EXPECT_TRUE(shown(n)) << c.what << ": " << n;
  }
}

TEST_F(InMemory, NothingPendingMeansNothingToSend) {
  EXPECT_FALSE(window_->Session().SaveUndoEnabled());
  EXPECT_TRUE(window_->Session().Save());
  EXPECT_EQ(window_->CanContinueAnswer(), 0);
  EXPECT_TRUE(window_->FormCloseQuery());
  window_->Session().SetChangeCount(2);
  EXPECT_EQ(window_->Session().Modified(), mmItems);
  EXPECT_TRUE(window_->Session().SaveUndoEnabled());
}

class Screens : public uitest::GuiFixture {};

TEST_F(Screens, EditorChooserAndProcessWindow) {
  TReferentCollection collection(TCurrency::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2, 3}) SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  {
    TfmProbe window(&collection);
    window.AfterConstruction();
    window.FormShow();
    ASSERT_TRUE(window.LocateItem(collection.Find(2)));
    TfmRefEditView view(window);
    view.resize(760, 420);
    view.show();
    EXPECT_EQ(view.List()->count(), 3);
    EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_window"));
  }
  {
    TfmProbe chooser(&collection);
    chooser.AfterConstruction(nullptr, true);
    chooser.SetModalSelect(1, TCurrency::StaticClass());
    chooser.FormShow();
    TfmRefEditView view(chooser);
    view.resize(600, 360);
    view.show();
    EXPECT_NE(view.windowTitle().indexOf("[Choose"), -1);
    EXPECT_TRUE(uitest::SaveScreenshot(view, "refedit_chooser"));
  }
  StartProcessWindow("Saving changes ...", 5, 0, "", 10);
  StepProcessWindow();
  ASSERT_NE(ProcessWindowWidget(), nullptr);
  EXPECT_TRUE(ProcessWindowState().Shown());
  EXPECT_TRUE(uitest::SaveScreenshot(*ProcessWindowWidget(), "refedit_process"));
  StopProcessWindow();
  EXPECT_EQ(ProcessWindowWidget(), nullptr);
  EXPECT_FALSE(ProcessWindowState().Shown());
}

// Records the custom event types a widget receives.
class TEventTypes : public QObject {
 public:
  std::vector<int> types;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser)
      types.push_back(static_cast<int>(event->type()));
    return false;
  }
};

// Under the view the window's messages travel as Qt events of their own
// numbers: a change report posts 1432, whose delivery starts the Qt timers
// that apply the batch and redraw the row with the new name.
// A window over many currencies that counts the captions its list asks for.
class TfmCountingProbe : public TfmProbe {
 public:
  using TfmProbe::TfmProbe;
  int captions = 0;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCountingProbe, TfmProbe::TRules> {
   public:
    using TFormRules<TfmCountingProbe, TfmProbe::TRules>::TFormRules;

    std::string GetItemCaption(TReferentItem* item, const std::string& inherited) override {
      ++form_.captions;
      return IRefEditRowPolicy::GetItemCaption(item, inherited);
    }
  };

 private:
  TRules rules_{*this};
};

// The list over 2,000 rows asks for the captions of the rows in sight only:
// a click on a row selects it in the window without the rows being taken
// again, and only a change of the rows resets the list.
TEST_F(Screens, TheListAsksOnlyForTheRowsInSight) {
  TReferentCollection collection(TCurrency::StaticClass(), 2048, 256);
  for (int32_t ident = 1; ident <= 2000; ++ident)
    SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  TfmCountingProbe window(&collection);
  window.AfterConstruction();
  window.FormShow();
  TfmRefEditView view(window);
  view.resize(760, 420);
  view.show();
  QApplication::processEvents();
  TRefEditRowList& list = *view.List();
  ASSERT_EQ(list.count(), 2000);
  const int resets = list.Rows().Resets();
  window.captions = 0;
  const QRect third = list.visualRect(list.model()->index(2, 0));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, third.center());
  QApplication::processEvents();
  ASSERT_EQ(window.Rows().Selected().size(), 1u);
  EXPECT_EQ(window.Rows().RowOf(window.Rows().Selected().front()), 2);
  EXPECT_EQ(list.Rows().Resets(), resets) << "the same rows are not taken again";
  EXPECT_GT(window.captions, 0);
  EXPECT_LT(window.captions, 200) << "captions of the rows in sight, not of 2,000";

  // Another set of rows resets the list once.
  window.SetFindFilter(true, "Currency 1999");
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.Rows().Resets(), resets + 1);
}

// An item deleted (reported, then freed) is not read again by the list
// while the report waits for its batch: its row shows empty in the deleted
// state, and the batch drops the row.
TEST_F(Screens, AReportedDeletionEmptiesTheRowUntilTheBatchDropsIt) {
  TReferentCollection collection(TCurrency::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2, 3}) SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  TfmProbe window(&collection);
  window.AfterConstruction();
  window.FormShow();
  TfmRefEditView view(window);
  view.show();
  auto* item = static_cast<TReferentItem*>(collection.FindItem(2));
  const int row = window.Rows().RowOf(item);
  ASSERT_GE(row, 0);
  // Reported, then freed, as a deletion from the server goes: the row still holds its address.
  TNotifyArgs args;
  args.Collection = &collection;
  args.Item = item;
  args.Ident = 2;
  args.ChangeType = nDeleted;
  window.CollectionChanged(args);
  collection.DeleteAndFree(item);
  ASSERT_EQ(collection.FindItem(2), nullptr);
  view.Reload();
  EXPECT_TRUE(window.Rows().Removed(item));
  EXPECT_EQ(view.List()->item(row)->text(), "");
  EXPECT_EQ(view.List()->item(row)->data(Qt::UserRole).toInt(), 6);
  RunLoopUntil([&] { return window.PendingNotifications().Count() == 0 && !window.SyncInProgress(); }, 5000);
  EXPECT_FALSE(window.Rows().Removed(item));
  EXPECT_LT(window.Rows().RowOf(item), 0);
  EXPECT_EQ(view.List()->count(), 2);
}

// The table of the rows (the grid view, an export) leaves out a row whose
// item was reported deleted: the item may be freed before the batch drops
// the row, and a freed item read as an object of "another class" made the
// grid refuse the rows.
TEST_F(Screens, TheTableLeavesOutARowReportedDeleted) {
  TReferentCollection collection(TCurrency::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2, 3}) SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  TfmProbe window(&collection);
  window.AfterConstruction();
  window.FormShow();
  auto* item = static_cast<TReferentItem*>(collection.FindItem(2));
  ASSERT_GE(window.Rows().RowOf(item), 0);
  TNotifyArgs args;
  args.Collection = &collection;
  args.Item = item;
  args.Ident = 2;
  args.ChangeType = nDeleted;
  window.CollectionChanged(args);
  TvqObjectGrid grid{CurrentProgramDialogs()};
  ASSERT_TRUE(window.SetupGrid(grid));
  const std::vector<TObject*> shown = grid.GetObjects().Items();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), static_cast<TObject*>(item)), 0);
}

TEST_F(Screens, MessagesTravelAsEventsOfTheirNumbers) {
  TReferentCollection collection(TCurrency::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2}) SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  TfmProbe window(&collection);
  window.AfterConstruction();
  window.FormShow();
  TfmRefEditView view(window);
  TEventTypes seen;
  view.installEventFilter(&seen);
  auto* item = static_cast<TReferentItem*>(collection.FindItem(2));
  SetName(item, "Renamed");
  TNotifyArgs args;
  args.Collection = &collection;
  args.Item = item;
  args.Ident = 2;
  args.ChangeType = nUpdated;
  window.CollectionChanged(args);
  EXPECT_TRUE(seen.types.empty()) << "posted, not sent";
  EXPECT_EQ(window.PendingNotifications().Count(), 1);
  // The list reads its captions as it draws them; the batch is what the message brings.
  RunLoopUntil([&] { return window.PendingNotifications().Count() == 0 && !window.SyncInProgress(); }, 5000);
  EXPECT_EQ(seen.types, std::vector<int>{wmChangesQueued});
  bool shown = false;
  for (int i = 0; i < view.List()->count(); ++i) shown = shown || view.List()->item(i)->text() == "Renamed";
  EXPECT_TRUE(shown);
  view.removeEventFilter(&seen);
}

// A view that says when its own part is gone.
class TDyingView : public TfmRefEditView {
 public:
  TDyingView(TfmRefEdit& window, bool& gone) : TfmRefEditView(window), gone_(gone) {}
  ~TDyingView() override { gone_ = true; }

 private:
  bool& gone_;
};

// Counts the events a widget receives once the view's own part is gone.
class TLateEvents : public QObject {
 public:
  explicit TLateEvents(const bool& gone) : gone_(gone) {}
  int count = 0;
  bool eventFilter(QObject*, QEvent*) override {
    count += gone_ ? 1 : 0;
    return false;
  }

 private:
  const bool& gone_;
};

// A shown view hides its children only once its own part is gone: their
// last events still reach the drag binder's filter, which must not ask the
// dying view which widget they came to (the sanitizer build reports any
// call into it).
TEST_F(Screens, ADeletedViewsLastEventsReachTheDragFilterWithoutTheView) {
  TReferentCollection collection(TCurrency::StaticClass(), 16, 16);
  for (int32_t ident : {1, 2}) SetName(collection.CreateItem(ident), "Currency " + std::to_string(ident));
  TfmProbe window(&collection);
  window.AfterConstruction();
  window.FormShow();
  bool gone = false;
  TLateEvents late(gone);
  auto* view = new TDyingView(window, gone);
  view->show();
  ASSERT_NE(view->findChild<TRefEditDragBinder*>(), nullptr);
  // Installed after the binder, this filter sees each event just before it.
  view->TabBar()->installEventFilter(&late);
  view->List()->viewport()->installEventFilter(&late);
  delete view;
  EXPECT_TRUE(gone);
  EXPECT_GT(late.count, 0) << "no event reached the watched widgets after the view's part was gone";
}

}  // namespace
}  // namespace vq::test

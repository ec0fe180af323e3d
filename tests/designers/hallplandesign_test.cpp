// The hall-plan designer's rules over a fake blob store: which tables the
// palette and a drop offer, what a save writes (the "DFM" text only when it
// changed, the picture only once one was set or loaded, texts cut to 40), a
// failed save, and the change records of other stations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bitmaps.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/buttonpanelwidget.h"
#include "cashscreen/hallplanmap.h"
#include "cashscreen/screenhost.h"
#include "core/data/lzw.h"
#include "designers/hallplan/hallplandesign.h"
#include "designers/hallplan/hallplaninspector.h"
#include "designers/hallplan/hallplanopen.h"
#include "designers/hallplan/hallplanwindow.h"
#include "domain/halls/halls.h"
#include "kernel/kernel_test_support.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"
#include "ui/languageevent.h"
#include "ui/propstore.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

struct TFakeStore : IHallPlanStore {
  std::map<std::string, std::string> Blobs;
  std::vector<std::string> Written;
  int Posts = 0, Cancels = 0, Edits = 0;
  bool FailPost = false;
  // What a cancelled edit brings back of the stored plan.
  std::function<void()> OnCancel;
  std::string ReadBlob(THallPlan*, const std::string& name) override { return Blobs[name]; }
  void BeginEdit(THallPlan*) override { ++Edits; }
  void WriteBlob(THallPlan*, const std::string& name, const std::string& data) override {
    Written.push_back(name);
    Blobs[name] = data;
  }
  void Post(THallPlan*) override {
    if (FailPost) throw Exception("refused");
    ++Posts;
  }
  void Cancel(THallPlan*) override {
    ++Cancels;
    if (OnCancel) OnCancel();
  }
};

template <class C>
C* RegisterLoaded(std::int32_t refNo, const char* name) {
  RefCollectionNames()[static_cast<std::size_t>(refNo)] = name;
  auto* c = new C;
  c->SetName(name);
  c->MarkLoaded();
  return c;
}

std::string Packed(const QImage& image) {
  std::string packed;
  LZWCompressBytes(HallPlanPictureBytes(image), packed);
  return packed;
}

class HallPlanDesignTest : public KernelFixture {
 protected:
  HallPlanDesignTest() {
    StartBaseReferenceManager(false, "STATION1");
    RegisterLoaded<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    groups_ = RegisterLoaded<TTableGroups>(kTableGroupsRefNo, "TABLEGROUPS");
    tables_ = RegisterLoaded<Tvq7Tables>(kTablesRefNo, "TABLES");
    auto* plans = CollectionByRefNo(kHallPlansRefNo);
    plan_ = static_cast<THallPlan*>(plans->CreateItem(1));
    plan_->FName = dynstr040("Main hall");
    other_ = static_cast<THallPlan*>(plans->CreateItem(2));
    auto store = std::make_unique<TFakeStore>();
    store_ = store.get();
    design_ = std::make_unique<THallPlanDesign>(std::move(store));
  }
  ~HallPlanDesignTest() override {
    design_.reset();
    StopBaseReferenceManager();
  }

  Tvq7Table* AddTable(std::int32_t ident, std::int32_t hall, TRecordStatus status = rsActive, std::int32_t group = 0) {
    auto* t = static_cast<Tvq7Table*>(tables_->CreateItem(ident));
    t->SetFlag(TReferentItem::rfLoading, true);
    t->SetName(dynstr040("T" + std::to_string(ident)));
    t->SetStatus(status);
    t->SetFlag(TReferentItem::rfLoading, false);
    t->FHall = TLinkToHallPlan(hall);
    t->FTableGroup = TLinkToTableGroup(group);
    return t;
  }
  TReferentItem* Tables(std::int32_t ident) const { return FindItemByRefNo(kTablesRefNo, ident, false); }
  std::vector<std::int32_t> Palette() const {
    std::vector<std::int32_t> idents;
    for (Tvq7Table* t : design_->PaletteTables()) idents.push_back(t->GetIdent());
    return idents;
  }

  TTableGroups* groups_ = nullptr;
  Tvq7Tables* tables_ = nullptr;
  THallPlan* plan_ = nullptr;
  THallPlan* other_ = nullptr;
  TFakeStore* store_ = nullptr;
  std::unique_ptr<THallPlanDesign> design_;
};

TEST_F(HallPlanDesignTest, PaletteAndDropsOfferOnlyActiveTablesOfThePlanNotOnTheMap) {
  Tvq7Table* free1 = AddTable(10, 1);
  Tvq7Table* placed = AddTable(11, 1);
  Tvq7Table* foreign = AddTable(12, 2);
  Tvq7Table* inactive = AddTable(13, 1, rsInactive);
  ASSERT_EQ(inactive->GetStatus(), rsInactive);
  design_->SetPlan(plan_);
  ASSERT_NE(design_->PlaceTable(placed, 50, 60), nullptr);

  EXPECT_EQ(Palette(), std::vector<std::int32_t>({10}));
  struct Case {
    const char* what;
    std::vector<TReferentItem*> dragged;
    bool accepted;
  } cases[] = {
      {"a free table of this plan", {free1}, true},  {"a table already on the map", {placed}, false},
      {"a table of another plan", {foreign}, false}, {"an inactive table", {inactive}, false},
      {"two tables at once", {free1, free1}, false}, {"the plan itself", {plan_}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(design_->AcceptsDrop(c.dragged), c.accepted) << c.what;
  EXPECT_EQ(design_->PlaceTable(foreign, 1, 1), nullptr);
  EXPECT_EQ(design_->PlaceTable(placed, 1, 1), nullptr);

  // Removing the item brings its table back into the palette.
  TMapItem* item = design_->Panel()->GetItem(0);
  ASSERT_EQ(item->Ident(), 11);
  design_->DeleteItem(item);
  EXPECT_EQ(Palette(), std::vector<std::int32_t>({10, 11}));
}

// The palette's levels: active groups with a table to place, then the
// tables without an active group; a group's level holds its own tables.
TEST_F(HallPlanDesignTest, PaletteLevelsFollowTheActiveTableGroups) {
  const auto addGroup = [&](std::int32_t ident, TRecordStatus status) {
    auto* g = static_cast<TTableGroup*>(groups_->CreateItem(ident));
    g->SetFlag(TReferentItem::rfLoading, true);
    g->SetName(dynstr040("G" + std::to_string(ident)));
    g->SetStatus(status);
    g->SetFlag(TReferentItem::rfLoading, false);
    return g;
  };
  TTableGroup* open = addGroup(5, rsActive);
  TTableGroup* closed = addGroup(6, rsInactive);
  TTableGroup* empty = addGroup(7, rsActive);
  Tvq7Table* grouped = AddTable(10, 1, rsActive, 5);
  AddTable(11, 1, rsActive, 6);
  AddTable(12, 1);
  AddTable(13, 2, rsActive, 7);
  design_->SetPlan(plan_);
  const auto idents = [](const std::vector<TReferentItem*>& items) {
    std::vector<std::int32_t> result;
    for (TReferentItem* item : items) result.push_back(item->GetIdent());
    return result;
  };
  EXPECT_EQ(design_->PaletteChildren(nullptr), (std::vector<TReferentItem*>{open, Tables(11), Tables(12)}));
  EXPECT_EQ(idents(design_->PaletteChildren(open)), std::vector<std::int32_t>{10});
  EXPECT_TRUE(design_->PaletteChildren(closed).empty());
  EXPECT_TRUE(design_->PaletteChildren(empty).empty()) << "its table belongs to another plan";
  design_->PlaceTable(grouped, 10, 10);
  EXPECT_EQ(idents(design_->PaletteChildren(nullptr)), (std::vector<std::int32_t>{11, 12}));
}

TEST_F(HallPlanDesignTest, PlacedTableTakesItsLookAndTheSaveCutsTextsTo40) {
  Tvq7Table* table = AddTable(10, 1);
  design_->SetPlan(plan_);
  EXPECT_FALSE(design_->Modified());
  TMapItem* item = design_->PlaceTable(table, 120, 90);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(design_->Modified());
  EXPECT_EQ(item->Text(), "T10");
  EXPECT_TRUE(item->Synchronized());
  EXPECT_EQ(item->Left(), 120);
  EXPECT_EQ(item->Top(), 90);

  item->SetText(std::string(45, 'w'));
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_FALSE(design_->Modified());
  EXPECT_EQ(store_->Edits, 1);
  EXPECT_EQ(store_->Posts, 1);
  THallPlanItem* stored = plan_->GetItems()->Find(10);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FText.Value(), std::string(40, 'w'));
  EXPECT_EQ(stored->FLeft, item->Left());
  EXPECT_FALSE(stored->FSynchronized);
  // The text carries no picture and the fixed alignment.
  const std::string dfm = store_->Blobs["DFM"];
  EXPECT_NE(dfm.find("THallPlanMapPanel"), std::string::npos) << dfm;
  EXPECT_EQ(design_->Panel()->HorAlign(), thLeft);
  EXPECT_EQ(design_->Panel()->VerAlign(), tvTop);

  // Clean: nothing written.
  store_->Written.clear();
  EXPECT_TRUE(design_->SavePlan());
  EXPECT_TRUE(store_->Written.empty());
  EXPECT_EQ(store_->Posts, 1);
}

TEST_F(HallPlanDesignTest, BlobsWrittenOnlyWhenTheirContentIsDue) {
  Tvq7Table* table = AddTable(10, 1);
  // A plan without a picture: no picture blob until one is set.
  design_->SetPlan(plan_);
  design_->PlaceTable(table, 100, 100);
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_EQ(store_->Written, std::vector<std::string>({"DFM"}));

  // Only a move: the items change, the text does not.
  store_->Written.clear();
  design_->Panel()->GetItem(0)->SetPosition(140, 100);
  EXPECT_TRUE(design_->Modified());
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_TRUE(store_->Written.empty());
  EXPECT_EQ(plan_->GetItems()->Find(10)->FLeft, 140);
  EXPECT_EQ(store_->Posts, 2);

  // A picture set: written at this and at every later save.
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  design_->SetPicture(image);
  design_->SetModified();
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_EQ(store_->Written, std::vector<std::string>({"HALLPLANIMAGE24"}));
  std::string unpacked;
  ASSERT_EQ(LZWDecompressBytes(store_->Blobs["HALLPLANIMAGE24"], unpacked, THallPlan::kMaxPictureSize), kLZWOk);
  EXPECT_EQ(HallPlanPictureFromBytes(unpacked).size(), QSize(16, 8));
  store_->Written.clear();
  design_->Panel()->GetItem(0)->SetPosition(150, 100);
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_EQ(store_->Written, std::vector<std::string>({"HALLPLANIMAGE24"}));
}

// A background put on the panel itself (as the inspector's picture editor
// does) is saved, and one cleared there is stored empty instead of coming
// back at the next load.
TEST_F(HallPlanDesignTest, PictureChangedOnThePanelIsSavedAndAClearedOneStaysCleared) {
  design_->SetPlan(plan_);
  EXPECT_FALSE(design_->PictureChanged());
  QImage image(12, 6, QImage::Format_RGB32);
  image.fill(Qt::red);
  TBMP bitmap;
  bitmap.SetImage(image);
  design_->Panel()->SetPicture(&bitmap);
  design_->SetModified();
  EXPECT_TRUE(design_->PictureChanged());
  ASSERT_TRUE(design_->SavePlan());
  std::string unpacked;
  ASSERT_EQ(LZWDecompressBytes(store_->Blobs["HALLPLANIMAGE24"], unpacked, THallPlan::kMaxPictureSize), kLZWOk);
  EXPECT_EQ(HallPlanPictureFromBytes(unpacked).size(), QSize(12, 6));

  design_->Panel()->SetPicture(nullptr);
  design_->SetModified();
  store_->Written.clear();
  ASSERT_TRUE(design_->SavePlan());
  EXPECT_EQ(store_->Written, std::vector<std::string>({"HALLPLANIMAGE24"}));
  EXPECT_EQ(store_->Blobs["HALLPLANIMAGE24"], "");
  design_->LoadPlan(true);
  TBMP* shown = design_->Panel()->Picture();
  EXPECT_TRUE(shown == nullptr || shown->Empty());
}

TEST_F(HallPlanDesignTest, LoadTakesAStoredPictureAndIgnoresOneThatDoesNotDecode) {
  QImage image(20, 10, QImage::Format_RGB32);
  image.fill(Qt::blue);
  struct Case {
    const char* what;
    std::string blob;
    bool picture;
  } cases[] = {
      {"a stored picture", Packed(image), true},
      {"packed bytes that are no bitmap",
       [] {
         std::string packed;
         LZWCompressBytes("not a bitmap", packed);
         return packed;
       }(),
       false},
      {"bytes that do not unpack", std::string("\xff\xff\xff\xff", 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto store = std::make_unique<TFakeStore>();
    TFakeStore* fake = store.get();
    fake->Blobs["HALLPLANIMAGE24"] = c.blob;
    THallPlanDesign design(std::move(store));
    design.SetPlan(plan_);
    EXPECT_EQ(design.PictureChanged(), c.picture);
    TBMP* shown = design.Panel()->Picture();
    EXPECT_EQ(shown != nullptr && !shown->Empty(), c.picture);
    // A loaded picture is written back at every save.
    design.SetModified();
    ASSERT_TRUE(design.SavePlan());
    EXPECT_EQ(std::count(fake->Written.begin(), fake->Written.end(), "HALLPLANIMAGE24"), c.picture ? 1 : 0);
  }
}

TEST_F(HallPlanDesignTest, FailedSaveCancelsTheEditAndUndoReloads) {
  Tvq7Table* table = AddTable(10, 1);
  design_->SetPlan(plan_);
  design_->PlaceTable(table, 100, 100);
  store_->FailPost = true;
  std::vector<std::string> questions;
  bool undo = false;
  design_->Ask = [&](const std::string& q) {
    questions.push_back(q);
    return undo;
  };
  EXPECT_FALSE(design_->SavePlan());
  EXPECT_EQ(store_->Cancels, 1);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Undo changes and continue?"), std::string::npos) << questions[0];
  EXPECT_TRUE(design_->Modified());

  // Yes: the plan as stored (without items) comes back and the answer is true.
  undo = true;
  store_->OnCancel = [&] { plan_->GetItems()->FreeAll(); };
  EXPECT_TRUE(design_->SavePlan());
  EXPECT_EQ(store_->Cancels, 2);
  EXPECT_FALSE(design_->Modified());
  EXPECT_EQ(design_->Panel()->GetItemCount(), 0);
}

TEST_F(HallPlanDesignTest, ChangesOfOtherStations) {
  Tvq7Table* first = AddTable(10, 1);
  Tvq7Table* second = AddTable(11, 1);
  design_->SetPlan(plan_);
  int paletteRefreshes = 0;
  design_->OnPaletteChanged = [&] { ++paletteRefreshes; };
  int questions = 0;
  design_->Ask = [&](const std::string& q) {
    ++questions;
    EXPECT_NE(q.find("Hall Plan 'Main hall' was changed by another user"), std::string::npos) << q;
    // Records arriving while the question is open ask nothing more.
    design_->HallEventReceived({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 1, .ChangeType = nBlobChanged});
    return false;
  };

  // The table first in the palette deleted elsewhere: the palette refreshes.
  ASSERT_EQ(Palette().front(), 10);
  design_->HallEventReceived({.ObjectKind = 1, .Item = first, .Ident = 10, .Origin = 1, .ChangeType = nDeleted});
  EXPECT_EQ(paletteRefreshes, 1);

  // A placed table deleted elsewhere leaves the map.
  design_->PlaceTable(second, 10, 10);
  ASSERT_TRUE(design_->SavePlan());
  design_->HallEventReceived({.ObjectKind = 1, .Item = second, .Ident = 11, .Origin = 1, .ChangeType = nDeleted});
  EXPECT_EQ(design_->Panel()->GetItemCount(), 0);

  // A clean editor reloads silently; the stored plan still has the table.
  design_->HallEventReceived({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(questions, 0);
  EXPECT_EQ(design_->Panel()->GetItemCount(), 1);
  EXPECT_FALSE(design_->Modified());

  // Origin 0 (this station) and other plans are not acted on.
  design_->SetModified();
  design_->HallEventReceived({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 0, .ChangeType = nUpdated});
  design_->HallEventReceived({.ObjectKind = 0, .Item = other_, .Ident = 2, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(questions, 0);
  // A modified one asks, once at a time; No keeps the changes.
  design_->HallEventReceived({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(design_->Modified());
  design_->HallEventReceived({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(questions, 2);
}

TEST_F(HallPlanDesignTest, ItemsShowTheProvidersPictureAndFetchItAgainWhenItChanges) {
  int side = 12;
  ImageProvider.Set([&](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& picture) {
    picture = nullptr;
    if (type != 0 || index != 7) return;
    auto* bitmap = new TReusableBitmap;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::red);
    bitmap->GetBitmap()->SetImage(image);
    picture = IPtr<tNewReusableBitmap>(bitmap);
  });
  struct TReset {
    ~TReset() { ImageProvider.Reset(); }
  } reset;
  Tvq7Table* pictured = AddTable(10, 1);
  pictured->FImage = TImageIndex(7);
  Tvq7Table* plain = AddTable(11, 1);
  plain->FImage = TImageIndex(8);
  design_->SetPlan(plan_);
  TMapItem* withPicture = design_->PlaceTable(pictured, 100, 100);
  TMapItem* without = design_->PlaceTable(plain, 200, 100);
  ASSERT_TRUE(withPicture && without);
  EXPECT_EQ(withPicture->ImageRect().Width(), 12);

  side = 20;
  design_->HallEventReceived({.ObjectKind = 3, .Ident = 8, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(withPicture->ImageRect().Width(), 12);
  design_->HallEventReceived({.ObjectKind = 3, .Ident = 7, .Origin = 1, .ChangeType = nUpdated});
  EXPECT_EQ(withPicture->ImageRect().Width(), 20);
}

// Records about a placed table: renamed, moved to another plan, or moved
// under another group of this plan.
TEST_F(HallPlanDesignTest, TableRecordsKeepTheMapInStep) {
  Tvq7Table* table = AddTable(10, 1);
  design_->SetPlan(plan_);
  design_->PlaceTable(table, 100, 100);
  TMapPanel* panel = design_->Panel();

  table->SetFlag(TReferentItem::rfLoading, true);
  table->SetName(dynstr040("Window"));
  table->SetFlag(TReferentItem::rfLoading, false);
  design_->HallEventReceived({.ObjectKind = 1, .Item = table, .Ident = 10, .Origin = 1, .ChangeType = nUpdated});
  ASSERT_EQ(panel->GetItemCount(), 1);
  EXPECT_EQ(panel->GetItem(0)->Text(), "Window");

  // Under another group: the item stays.
  auto* group = static_cast<TReferentItem*>(groups_->CreateItem(5));
  design_->HallEventReceived(
      {.ObjectKind = 1, .Item = table, .Ident = 10, .Origin = 1, .ChangeType = nAddedAsChild, .Other = group});
  EXPECT_EQ(panel->GetItemCount(), 1);
  // To another plan: it leaves this map.
  design_->HallEventReceived(
      {.ObjectKind = 1, .Item = table, .Ident = 10, .Origin = 1, .ChangeType = nAddedAsChild, .Other = other_});
  EXPECT_EQ(panel->GetItemCount(), 0);
}

// Through the notifier: the question's own event loop dispatches the records
// that arrived meanwhile, and they ask nothing more.
TEST_F(HallPlanDesignTest, SeveralPlanChangesThroughTheNotifierAskOnce) {
  THallPlanNotifier* notifier = HallPlanNotifier();
  ASSERT_NE(notifier, nullptr);
  ASSERT_TRUE(notifier->IsReady()) << notifier->Registrations();
  design_->SetPlan(plan_);
  design_->SetModified();
  int questions = 0;
  design_->Ask = [&](const std::string&) {
    ++questions;
    notifier->Dispatch();
    return true;
  };
  for (int i = 0; i < 3; ++i)
    notifier->AddEvent({.ObjectKind = 0, .Item = plan_, .Ident = 1, .Origin = 1, .ChangeType = nUpdated});
  notifier->Dispatch();
  EXPECT_EQ(questions, 1);
  // Yes reloaded the plan as stored.
  EXPECT_FALSE(design_->Modified());
  EXPECT_EQ(notifier->PendingCount(), 0u);
}

// The window: one per plan, the palette arming a table that a press on the
// map places, and the plan's row reaching it through the hook.
TEST_F(HallPlanDesignTest, WindowPlacesTheArmedTableAndIsOnePerPlan) {
  EnsureApplication();
  AddTable(10, 1);
  AddTable(11, 1);
  auto store = std::make_unique<TFakeStore>();
  TFakeStore* fake = store.get();
  auto window = std::make_unique<TfmHallPlan>(std::move(store));
  window->SetPlan(plan_);
  EXPECT_EQ(window->windowTitle(), "Hall 'Main hall'");
  EXPECT_FALSE(window->aSave->isEnabled());
  ASSERT_EQ(window->PaletteCaptions(), (std::vector<std::string>{"T10", "T11"}));

  // A click with nothing armed places nothing; pressing the table arms it.
  EXPECT_FALSE(window->PlaceArmedAt(80, 80));
  ASSERT_TRUE(window->PressPalette("T10"));
  ASSERT_NE(window->ArmedTable(), nullptr);
  EXPECT_EQ(window->ArmedTable()->GetIdent(), 10);
  EXPECT_TRUE(window->PlaceArmedAt(80, 90));
  EXPECT_EQ(window->ArmedTable(), nullptr);
  EXPECT_EQ(window->Design().Panel()->GetItemCount(), 1);
  EXPECT_EQ(window->PaletteCaptions(), std::vector<std::string>{"T11"});
  EXPECT_TRUE(window->aSave->isEnabled());
  window->aSave->trigger();
  EXPECT_EQ(fake->Posts, 1);
  // The inspector shows the map without the properties the designer places itself.
  const auto shows = [&](std::vector<const char*> names) {
    std::string shown;
    for (const char* name : names) shown += window->Inspector().Shows(name) ? "1" : "0";
    return shown;
  };
  EXPECT_EQ(shows({"Color", "Left", "Top", "MapItems", "Transparent", "ImageType"}), "100000");
  // Delete acts on the selected item only, which the inspector then shows.
  EXPECT_FALSE(window->aDelete->isEnabled());
  window->Design().Panel()->SelectItem(window->Design().Panel()->GetItem(0));
  EXPECT_TRUE(window->aDelete->isEnabled());
  EXPECT_EQ(shows({"Text", "TouchRange", "Ident", "FontColor"}), "1100");
  window->aDelete->trigger();
  EXPECT_EQ(window->Design().Panel()->GetItemCount(), 0);
  EXPECT_EQ(window->PaletteCaptions(), (std::vector<std::string>{"T10", "T11"}));
  EXPECT_FALSE(window->aDelete->isEnabled());
  window->aUndo->trigger();
  ASSERT_EQ(window->Design().Panel()->GetItemCount(), 1);

  // The picture and the table are drawn on the map.
  QImage floor(400, 300, QImage::Format_RGB32);
  floor.fill(QColor(0x20, 0x60, 0x20));
  window->Design().SetPicture(floor);
  window->resize(700, 420);
  TScreenHostWidget* host = window->Host();
  ASSERT_NE(host, nullptr);
  const QImage shown = host->grab().toImage();
  EXPECT_EQ(shown.pixelColor(390, 290), QColor(0x20, 0x60, 0x20));
  QDir().mkpath("screenshots");
  EXPECT_TRUE(window->grab().save("screenshots/TfmHallPlan.png"));
  EXPECT_FALSE(window->aUndo->isEnabled());

  // A table of a group stands on the group's level, behind a "Back" button;
  // an armed table left behind by going back is disarmed.
  auto* group = static_cast<TTableGroup*>(groups_->CreateItem(5));
  group->SetFlag(TReferentItem::rfLoading, true);
  group->SetName(dynstr040("Window side"));
  group->SetStatus(rsActive);
  group->SetFlag(TReferentItem::rfLoading, false);
  AddTable(12, 1, rsActive, 5);
  window->RefreshPalette();
  EXPECT_EQ(window->PaletteCaptions(), (std::vector<std::string>{"Window side", "T11"}));
  ASSERT_TRUE(window->PressPalette("Window side"));
  EXPECT_EQ(window->ArmedTable(), nullptr);
  EXPECT_EQ(window->PaletteCaptions(), (std::vector<std::string>{"Back", "T12"}));
  ASSERT_TRUE(window->PressPalette("T12"));
  EXPECT_EQ(window->ArmedTable()->GetIdent(), 12);
  // Placing the group's last table leaves an empty level with the way back.
  EXPECT_TRUE(window->PlaceArmedAt(30, 30));
  EXPECT_EQ(window->PaletteCaptions(), std::vector<std::string>{"Back"});
  ASSERT_TRUE(window->PressPalette("Back"));
  EXPECT_EQ(window->PaletteCaptions(), std::vector<std::string>{"T11"});
  ASSERT_TRUE(window->PressPalette("T11"));
  ASSERT_NE(window->ArmedTable(), nullptr);
  THallPlanMapPanel* map = window->Design().Panel();
  for (int i = 0; i < map->GetItemCount(); ++i)
    if (map->GetItem(i)->Ident() == 12) window->Design().DeleteItem(map->GetItem(i));
  ASSERT_TRUE(window->PressPalette("Window side"));
  EXPECT_EQ(window->ArmedTable(), nullptr) << "T11 is not on this level";

  // Opening the plan again brings this window forward instead of a second one.
  const auto count = [] {
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) n += qobject_cast<TfmHallPlan*>(top) != nullptr;
    return n;
  };
  const int windows = count();
  EXPECT_EQ(EditHallPlan(plan_), window.get());
  OpenHallPlanDesigner(plan_);
  EXPECT_EQ(count(), windows);
  EXPECT_EQ(TfmHallPlan::FindOpen(plan_), window.get());
  window.reset();
  EXPECT_EQ(TfmHallPlan::FindOpen(plan_), nullptr);
}

// A table's palette button shows the table's picture from the image provider.
TEST_F(HallPlanDesignTest, PaletteButtonsOfTablesShowTheirPictures) {
  EnsureApplication();
  ImageProvider.Set([](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& picture) {
    picture = nullptr;
    if (type != 0 || index != 7) return;
    auto* bitmap = new TReusableBitmap;
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    bitmap->GetBitmap()->SetImage(image);
    picture = IPtr<tNewReusableBitmap>(bitmap);
  });
  struct TReset {
    ~TReset() { ImageProvider.Reset(); }
  } reset;
  AddTable(10, 1)->FImage = TImageIndex(7);
  AddTable(11, 1);
  TfmHallPlan window(std::make_unique<TFakeStore>());
  window.resize(800, 400);
  window.show();
  window.SetPlan(plan_);
  std::map<std::string, bool> pictured;
  TButtonPanel* panel = window.Palette()->Panel();
  for (int i = 0; i < panel->ButtonCount(); ++i)
    if (panel->Buttons(i)->Visible()) pictured[panel->Buttons(i)->Text()] = !panel->Buttons(i)->HasNoPicture();
  EXPECT_EQ(pictured, (std::map<std::string, bool>{{"T10", true}, {"T11", false}}));
}

// A drop on the map takes only a reference editor's drag of this program:
// a drag from elsewhere is refused even while the drag list holds a table.
TEST_F(HallPlanDesignTest, TheMapTakesOnlyThisProgramsReferenceEditorDrags) {
  EnsureApplication();
  Tvq7Table* table = AddTable(10, 1);
  TfmHallPlan window(std::make_unique<TFakeStore>());
  window.SetPlan(plan_);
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
    QDragEnterEvent enter(QPoint(60, 40), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Host(), &enter);
    EXPECT_EQ(enter.isAccepted(), data == &own);
    QDropEvent drop(QPointF(60, 40), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.Host(), &drop);
    EXPECT_EQ(window.Design().Panel()->GetItemCount(), data == &own ? 1 : 0);
  }
  EXPECT_EQ(window.Design().Panel()->GetItem(0)->Ident(), 10);
}

// The view switches and the inspector's width come back in the next
// window from "user.ini"; a language change gives the window its caption,
// palette and action texts again.
TEST_F(HallPlanDesignTest, WindowKeepsItsViewInUserIniAndFollowsALanguageChange) {
  EnsureApplication();
  TTempFolder folder("vq_hallplan");
  const std::string savedFolder = StoreBaseFolder();
  SetStoreBaseFolder(folder.Path());
  struct TRestoreFolder {
    std::string Folder;
    ~TRestoreFolder() {
      FlushSharedIniImage();
      SetStoreBaseFolder(Folder);
    }
  } restoreFolder{savedFolder};
  {
    TfmHallPlan window(std::make_unique<TFakeStore>());
    window.resize(800, 400);
    window.show();
    window.RestoreSettings();
    EXPECT_FALSE(window.aShowFrames->isChecked());
    window.aShowFrames->trigger();
    window.aShowGrid->setChecked(true);
    window.SetOIWidth(230);
    EXPECT_EQ(window.OIWidth(), 230);
  }
  FlushSharedIniImage();
  std::ifstream file(folder.Path() + "/user.ini");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("TfmHallPLan"), std::string::npos) << text.str();

  TfmHallPlan window(std::make_unique<TFakeStore>());
  window.resize(800, 400);
  window.show();
  window.RestoreSettings();
  EXPECT_TRUE(window.aShowFrames->isChecked());
  EXPECT_TRUE(window.aShowGrid->isChecked());
  EXPECT_FALSE(window.aShowTouch->isChecked());
  EXPECT_TRUE(window.Design().Panel()->ShowFrames());
  EXPECT_EQ(window.OIWidth(), 230);

  window.SetPlan(plan_);
  EXPECT_TRUE(window.PaletteCaptions().empty());
  // Changes that reached no notification: the language change shows them.
  plan_->FName = dynstr040("Terrace");
  AddTable(10, 1);
  window.aSave->setText("stale");
  auto* edit = window.findChild<QMenu*>("bsEdit");
  ASSERT_NE(edit, nullptr);
  edit->setTitle("stale");
  QEvent changed(kLanguageChangedEvent);
  QApplication::sendEvent(&window, &changed);
  EXPECT_EQ(window.windowTitle(), "Hall 'Terrace'");
  EXPECT_EQ(edit->title(), "&Edit");
  // Edit: save, undo, then clear all; the tool bar: clear all, then save and undo.
  const auto names = [](const QList<QAction*>& actions) {
    std::vector<std::string> result;
    for (QAction* a : actions) result.push_back(a->isSeparator() ? "|" : a->objectName().toStdString());
    return result;
  };
  EXPECT_EQ(names(edit->actions()), (std::vector<std::string>{"aSave", "aUndo", "|", "aClearAll"}));
  EXPECT_EQ(names(window.GetOwnToolBar()->actions()), (std::vector<std::string>{"aClearAll", "|", "aSave", "aUndo"}));
  EXPECT_EQ(window.PaletteCaptions(), std::vector<std::string>{"T10"});
  EXPECT_EQ(window.aSave->text(), "&Save");
}

}  // namespace
}  // namespace vq::test

// Copy and cut between editor windows: the block the clipboard carries, the
// processor that forgets its entries when anyone else writes the clipboard,
// the paste rule over its facts, and two windows on Qt that see one copy
// and one cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>

#include "domain/money/currencies.h"
#include "kernel/programcontext.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/paste.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kClipRefNo = 200;

// A clipboard the test can write as another program would.
struct TSharedClip {
  std::string items, app;
  bool full = false;
};
class TTestClipStore : public IClipStore {
 public:
  explicit TTestClipStore(TSharedClip& clip) : clip_(clip) {}
  void Write(const std::string& items, const std::string& app) override { clip_ = {items, app, true}; }
  bool Read(std::string& items, std::string& app) override {
    if (!clip_.full) return false;
    items = clip_.items;
    app = clip_.app;
    return true;
  }
  void Clear() override { clip_ = {}; }

 private:
  TSharedClip& clip_;
};

// A registered collection of number 200 with currencies 1..4, and one of no number.
class ClipItems : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    oldName_ = RefCollectionNames()[kClipRefNo];
    RefCollectionNames()[kClipRefNo] = "CLIPTEST";
    numbered_ = new TReferentCollection(TCurrency::StaticClass(), 16, 16);
    numbered_->SetName("CLIPTEST");
    RefCollectionTable()[kClipRefNo] = numbered_;
    for (int32_t ident : {1, 2, 3, 4}) numbered_->CreateItem(ident);
    loose_ = std::make_unique<TReferentCollection>(TCurrency::StaticClass(), 16, 16);
    loose_->CreateItem(9);
    PostCutMarksHook.Set([this] { ++cutMarks_; });
  }
  void TearDown() override {
    PostCutMarksHook.Reset();
    RefCollectionTable()[kClipRefNo] = nullptr;
    RefCollectionNames()[kClipRefNo] = oldName_;
    loose_.reset();
    StopBaseReferenceManager();
  }
  TReferentItem* Item(int32_t ident) { return numbered_->Find(ident); }

  std::string oldName_;
  TReferentCollection* numbered_ = nullptr;
  std::unique_ptr<TReferentCollection> loose_;
  int cutMarks_ = 0;
};

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

TEST_F(ClipItems, TheBlockHoldsTheKindThenIdentAndNumberPerItem) {
  TReferentItem* loose = loose_->Find(9);
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<TReferentItem*> list;
    const char* hex;
  } cases[] = {
      {"three positions, the middle empty",
       1,
       {Item(1), nullptr, Item(2)},
       "01"
       "01000000"
       "C8000000"
       "02000000"
       "C8000000"},
      {"a cut of one",
       2,
       {Item(4)},
       "02"
       "04000000"
       "C8000000"},
      {"an item of no numbered collection",
       1,
       {loose},
       "01"
       "09000000"
       "00000000"},
  };
  for (const Case& c : cases) {
    TSharedClip clip;
    TvqCopyPasteProcessor p(std::make_unique<TTestClipStore>(clip), 0xA1B2C3D4);
    p.CopyToClipboard(c.kind, c.list);
    EXPECT_EQ(Hex(clip.items), c.hex) << c.what;
    EXPECT_EQ(Hex(clip.app), "D4C3B2A1") << c.what;
    EXPECT_TRUE(p.HasOwnContent()) << c.what;
    EXPECT_EQ(p.ClipKind(), c.kind) << c.what;
    ASSERT_EQ(p.EntryCount(), static_cast<int>((clip.items.size() - 1) / 8)) << c.what;
  }
  EXPECT_EQ(WriteClipBlock(1, ClipEntriesOf({Item(1), nullptr, Item(2)})).size(), 17u);

  // Entries resolve by number and ident; the loose item is never found again.
  TSharedClip clip;
  TvqCopyPasteProcessor p(std::make_unique<TTestClipStore>(clip), 7);
  p.CopyToClipboard(1, {Item(3), loose, Item(1)});
  EXPECT_EQ(p.GetEntryItem(0), Item(3));
  EXPECT_EQ(p.GetEntryItem(1), nullptr);
  EXPECT_EQ(p.GetEntryItem(2), Item(1));
  EXPECT_EQ(p.GetEntryItem(3), nullptr);
  EXPECT_EQ(p.GetEntry(-1), TClipEntry{});
  EXPECT_EQ(p.IndexOfItem(Item(1)), 2);
  EXPECT_EQ(p.IndexOfItem(Item(2)), -1);
  EXPECT_EQ(p.IndexOfItem(nullptr), -1);
  EXPECT_FALSE(p.IsCut(Item(3))) << "copied, not cut";
  // An empty list, or one without items, leaves the clipboard alone.
  p.CopyToClipboard(2, {});
  p.CopyToClipboard(2, {nullptr});
  EXPECT_EQ(p.ClipKind(), 1);
  EXPECT_EQ(p.EntryCount(), 3);
  // An item deleted meanwhile drops out.
  numbered_->FindItem(3)->Free();
  EXPECT_EQ(p.GetEntryItem(0), nullptr);
}

TEST(ClipBlock, OnlyWholeBlocksOfAKnownKindAreRead) {
  struct Case {
    std::string block;
    bool read;
    size_t entries;
  } cases[] = {
      {"", false, 0},
      {std::string("\x01", 1), true, 0},
      {std::string("\x01") + std::string(8, '\0'), true, 1},
      {std::string("\x01") + std::string(15, '\0'), false, 0},  // 16 bytes
      {std::string("\x02") + std::string(16, '\0'), true, 2},   // 17 bytes
      {std::string("\x03") + std::string(8, '\0'), false, 0},
      {std::string(9, '\0'), false, 0},
  };
  for (const Case& c : cases) {
    uint8_t kind = 0;
    std::vector<TClipEntry> entries{{5, 5}};
    EXPECT_EQ(ReadClipBlock(c.block, kind, entries), c.read) << c.block.size() << " bytes";
    if (c.read) {
      EXPECT_EQ(entries.size(), c.entries);
    }
  }
  uint8_t kind = 0;
  std::vector<TClipEntry> entries;
  ASSERT_TRUE(ReadClipBlock(WriteClipBlock(2, {{-5, 200}, {70000, -1}}), kind, entries));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(entries, (std::vector<TClipEntry>{{-5, 200}, {70000, -1}}));
}

TEST_F(ClipItems, AnyOtherWriterClearsTheEntriesAndACutsMarks) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::function<void(TSharedClip&)> other;  // null: our own content stays
    bool kept;
  } cases[] = {
      {"our own copy again", 1, nullptr, true},
      {"our own cut again", 2, nullptr, true},
      {"text copied elsewhere", 1, [](TSharedClip& c) { c = {}; }, false},
      {"text copied elsewhere after a cut", 2, [](TSharedClip& c) { c = {}; }, false},
      {"a 16-byte block with our token", 2, [](TSharedClip& c) { c.items.resize(16); }, false},
      {"a block of another token", 1, [](TSharedClip& c) { c.app = WriteAppBlock(1); }, false},
      {"the same entries of another kind", 1, [](TSharedClip& c) { c.items[0] = 2; }, false},
  };
  for (const Case& c : cases) {
    TSharedClip clip;
    TvqCopyPasteProcessor p(std::make_unique<TTestClipStore>(clip), 0x5EED);
    p.CopyToClipboard(c.kind, {Item(1), Item(2)});
    cutMarks_ = 0;
    if (c.other) c.other(clip);
    p.ClipboardChanged();
    EXPECT_EQ(p.EntryCount(), c.kept ? 2 : 0) << c.what;
    EXPECT_EQ(p.ClipKind(), c.kept ? c.kind : 0) << c.what;
    EXPECT_EQ(p.IsCut(Item(1)), c.kept && c.kind == 2) << c.what;
    EXPECT_EQ(cutMarks_, !c.kept && c.kind == 2 ? 1 : 0) << c.what;
  }
  // A second instance sees both formats, but holds nothing to paste.
  TSharedClip clip;
  TvqCopyPasteProcessor first(std::make_unique<TTestClipStore>(clip), 1);
  TvqCopyPasteProcessor second(std::make_unique<TTestClipStore>(clip), 2);
  first.CopyToClipboard(1, {Item(1)});
  second.ClipboardChanged();
  EXPECT_FALSE(second.HasOwnContent());
  EXPECT_EQ(second.EntryCount(), 0);
  // Its own copy replaces the first's, which the next change notice clears.
  second.CopyToClipboard(2, {Item(2)});
  first.ClipboardChanged();
  EXPECT_EQ(first.EntryCount(), 0);
  second.ClearIfOwn();
  EXPECT_FALSE(clip.full);
  EXPECT_EQ(second.EntryCount(), 0);
  first.ClearIfOwn();  // not its content: nothing to clear
}

TEST(PasteRule, LockBitsLevelsAndMoves) {
  using F = TPasteItemFacts;
  struct Case {
    const char* what;
    std::function<void(F&)> set;
    bool allowed;
  } cases[] = {
      {"a copied item into a group one level up", [](F&) {}, true},
      {"a copied group into a group of its level", [](F& f) { f.Level = 0; }, true},
      {"two levels down", [](F& f) { f.Level = 2; }, false},
      {"a level above the target", [](F& f) { f.TargetLevel = 2; }, false},
      {"an item into a group closed to children (8)", [](F& f) { f.TargetLocks = 0x08; }, false},
      {"an item into a group closed to groups only (4)", [](F& f) { f.TargetLocks = 0x04; }, true},
      {"a group into a group closed to groups (4)", [](F& f) { f.Level = 0, f.TargetLocks = 0x04; }, false},
      {"a group into a group closed to children only (8)", [](F& f) { f.Level = 0, f.TargetLocks = 0x08; }, true},
      {"a copy of an item locked against copies (64)", [](F& f) { f.ItemLocks = 0x40; }, false},
      {"a copy locked (64) into its own parent", [](F& f) { f.ItemLocks = 0x40, f.TargetIsParent = true; }, true},
      {"a copy of an item locked against cuts (32)", [](F& f) { f.ItemLocks = 0x20; }, true},
      {"a cut of an item locked against cuts (32)", [](F& f) { f.Mode = 2, f.ItemLocks = 0x20; }, false},
      {"a cut locked (32) onto its own parent", [](F& f) { f.Mode = 2, f.ItemLocks = 0x20, f.TargetIsParent = true; },
       true},
      {"a cut out of a parent closed to children", [](F& f) { f.Mode = 2, f.ParentLocks = 0x08; }, false},
      {"a copy out of a parent closed to children", [](F& f) { f.ParentLocks = 0x08; }, true},
      {"a copy the collection refuses", [](F& f) { f.CollectionAllowAdd = false; }, false},
      {"a cut the collection refuses to add", [](F& f) { f.Mode = 2, f.CollectionAllowAdd = false; }, true},
      {"a group cut into itself or below it", [](F& f) { f.Mode = 2, f.Level = 0, f.TargetBelowItem = true; }, false},
      {"a group copied below itself", [](F& f) { f.Level = 0, f.TargetBelowItem = true; }, true},
      {"a cut onto the root", [](F& f) { f.Mode = 2, f.TargetIsRoot = true; }, true},
      {"a cut onto a root the form refuses", [](F& f) { f.Mode = 2, f.TargetIsRoot = true, f.AllowDropOnRoot = false; },
       false},
      {"a usable item cut into an unusable group", [](F& f) { f.Mode = 2, f.TargetUsable = false; }, false},
      {"the same when parents come from the target's classifier",
       [](F& f) { f.Mode = 2, f.TargetUsable = false, f.ParentLevelInTarget = true; }, true},
      {"an unusable item cut into an unusable group",
       [](F& f) { f.Mode = 2, f.TargetUsable = false, f.ItemUsable = false; }, true},
      {"with subitems, an item that is no group", [](F& f) { f.WithSubItems = true; }, false},
      {"with subitems, a group", [](F& f) { f.WithSubItems = true, f.ItemIsGroup = true, f.Level = 0; }, true},
      {"an item the tab does not show", [](F& f) { f.Suits = false; }, false},
      {"a vanished item or one without Status in the recycle bin", [](F& f) { f.Present = false; }, false},
      {"no target group: locks do not matter", [](F& f) { f.HasTarget = false, f.ItemLocks = 0x60; }, true},
      {"a target outside a classifier", [](F& f) { f.TargetInClassifier = false; }, false},
      {"the form refuses the move", [](F& f) { f.AllowMoveItem = false; }, false},
  };
  for (const Case& c : cases) {
    F f;
    c.set(f);
    EXPECT_EQ(PasteItemAllowed(f), c.allowed) << c.what;
  }
}

// The currencies of the numbered collection in a window of their own.
class TfmClipCurrencies : public TfmRefEdit {
 public:
  explicit TfmClipCurrencies(TReferentCollection* c) : TfmRefEdit(ProgramDialogs()), collection_(c) {}
  std::string FormClassName() const override { return "TfmClipCurrencies"; }
  void InitForm() override {
    SetCollections({collection_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* collection_;
};

class ClipWindows : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "MAN1");
    oldName_ = RefCollectionNames()[kClipRefNo];
    RefCollectionNames()[kClipRefNo] = "CLIPTEST";
    collection_ = new TReferentCollection(TCurrency::StaticClass(), 16, 16);
    collection_->SetName("CLIPTEST");
    RefCollectionTable()[kClipRefNo] = collection_;
    for (int32_t ident : {1, 2, 3}) {
      TObject* item = collection_->CreateItem(ident);
      SetStrProp(item, item->ClassType()->FindProperty("Name"), "currency " + std::to_string(ident));
    }
    for (auto& w : windows_) {
      w = std::make_unique<TfmClipCurrencies>(collection_);
      w->AfterConstruction();
      w->FormShow();
    }
    // The processor of the program watches the application's clipboard.
    GetCopyPasteProcessor();
  }
  void TearDown() override {
    GetCopyPasteProcessor().ClearIfOwn();
    for (auto& w : windows_) w.reset();
    RefCollectionTable()[kClipRefNo] = nullptr;
    RefCollectionNames()[kClipRefNo] = oldName_;
    StopBaseReferenceManager();
  }
  static std::vector<int> States(TfmRefEditView& view) {
    std::vector<int> states;
    for (int i = 0; i < view.List()->count(); ++i) states.push_back(view.List()->item(i)->data(Qt::UserRole).toInt());
    return states;
  }
  std::string oldName_;
  TReferentCollection* collection_ = nullptr;
  std::unique_ptr<TfmClipCurrencies> windows_[2];
};

TEST_F(ClipWindows, ACopyEnablesPasteElsewhereUntilTextReplacesIt) {
  TfmRefEditView a(*windows_[0]), b(*windows_[1]);
  for (TfmRefEditView* v : {&a, &b}) {
    v->resize(420, 220);
    v->show();
  }
  QApplication::processEvents();
  QAction* paste = b.CommandAction("aPaste");
  QAction* pasteSub = b.CommandAction("aPasteSubItems");
  ASSERT_TRUE(paste && pasteSub && a.CommandAction("aCopy"));
  a.List()->item(0)->setSelected(true);
  a.List()->item(2)->setSelected(true);
  a.Commands().SetFocusedArea(TvqArea::Items);
  a.UpdateCommands();
  ASSERT_TRUE(a.CommandAction("aCopy")->isEnabled());
  a.CommandAction("aCopy")->trigger();
  ASSERT_EQ(GetCopyPasteProcessor().EntryCount(), 2);
  EXPECT_TRUE(GetCopyPasteProcessor().HasOwnContent());
  QApplication::processEvents();
  b.UpdateCommands();
  EXPECT_TRUE(paste->isVisible());
  EXPECT_TRUE(paste->isEnabled()) << paste->toolTip().toStdString();
  EXPECT_EQ(paste->toolTip(), "Paste items from clipboard");
  // Plain currencies are no groups: the variant with subitems gives way.
  EXPECT_FALSE(pasteSub->isVisible());
  EXPECT_TRUE(uitest::SaveScreenshot(b, "refedit_clipboard_paste"));

  QGuiApplication::clipboard()->setText("text from another program");
  QApplication::processEvents();
  EXPECT_EQ(GetCopyPasteProcessor().EntryCount(), 0);
  b.UpdateCommands();
  EXPECT_TRUE(paste->isVisible());
  EXPECT_FALSE(paste->isEnabled());
}

TEST_F(ClipWindows, ACutMarksItsItemsInEveryWindowUntilTheClipboardChanges) {
  TfmRefEditView a(*windows_[0]), b(*windows_[1]);
  for (TfmRefEditView* v : {&a, &b}) v->show();
  QApplication::processEvents();
  const std::vector<int> plain = States(b);
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(std::count(plain.begin(), plain.end(), 5), 0);
  windows_[0]->LocateItem(collection_->Find(2));
  ASSERT_TRUE(a.ClipCommands().Cut(TvqArea::Items));
  const int row = windows_[1]->Rows().RowOf(collection_->Find(2));
  ASSERT_GE(row, 0);
  RunLoopUntil([&] { return States(a)[size_t(row)] == 5 && States(b)[size_t(row)] == 5; });
  const std::vector<int> marked = States(b);
  EXPECT_EQ(std::count(marked.begin(), marked.end(), 5), 1) << "only the cut item";
  // A cut shows no "with subitems" and is refused where it is no group.
  b.UpdateCommands();
  EXPECT_FALSE(b.CommandAction("aPasteSubItems")->isVisible());
  QGuiApplication::clipboard()->setText("replaced");
  RunLoopUntil([&] { return States(a) == plain && States(b) == plain; });
  EXPECT_EQ(GetCopyPasteProcessor().ClipKind(), 0);
}

}  // namespace
}  // namespace vq::test

// The keyboard-layout editor on the demo chain: its keyboard from the fetched
// driver with the fixed "0" and "00" keys, what the actions may do, special
// inputs, moves and swaps, clearing around preset keys, layout-level
// settings shown at once, the export and import of keys, save, undo and other
// stations' changes; then the window itself with its picture, print and
// bitmap.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/text/datalangs.h"
#include "designers/keyboard/kbddriver.h"
#include "designers/keyboard/kbdpanelview.h"
#include "designers/keyboard/kbdspecial.h"
#include "designers/keyboard/layoutedit.h"
#include "designers/keyboard/layouteditlang.h"
#include "designers/keyboard/layoutform.h"
#include "designers/keyboard/layoutopen.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/stations/workmodules.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "refedit/transfer/clipboard.h"
#include "refedit/transfer/dragview.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netwriter.h"
#include "support/childprocess.h"
#include "support/currentdialogs.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"
#include "ui/vqapplication.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr int32_t kZeroKey = 57, kDoubleZeroKey = 58, kPresetKey = 5;

class KbdLayoutDemo : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    EnsureApplication();
    // The windows keep their layouts in this test's own user.ini.
    storeFolder_ = StoreBaseFolder();
    SetStoreBaseFolder(start_.Path());
    UnloadKeyboardDrivers();
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    layout_ = RefItemOf<TKbdLayout>(kKbdLayoutsRefNo, 1);
    ASSERT_NE(layout_, nullptr);
    editor_ = std::make_unique<TKbdLayoutEditor>(start_.Path(), GetWorkModDescList(true), context_.Dialogs);
    editor_->SetLayout(layout_);
    ASSERT_EQ(editor_->Panel().Count(), 64);
  }
  void TearDown() override {
    editor_.reset();
    DoneWorkModClient();
    UnloadKeyboardDrivers();
    chain_.Stop();
    SetStoreBaseFolder(storeFolder_);
  }
  void Select(int32_t code) { editor_->Panel().SelectItem(editor_->Panel().FindItem(code)); }
  TvqKbdItem* Item(int32_t code) { return editor_->Panel().FindItem(code); }
  TKbdLayoutKey* Key(int32_t code) { return editor_->Working().GetKeys()->FindKey(code); }
  TReferentItem* Dish(int32_t ident) { return RefItemOf<TReferentItem>(kMenuItemsRefNo, ident); }

  TScriptedContext context_;
  TDemoLogin chain_;
  TTempFolder start_{"vq_kbdlayout"};
  TKbdLayout* layout_ = nullptr;
  std::unique_ptr<TKbdLayoutEditor> editor_;
  std::string storeFolder_;
};

TEST_F(KbdLayoutDemo, TheKeyboardShowsTheLayoutWithItsFixedKeys) {
  EXPECT_EQ(editor_->Caption(), "Riverside bar keys <Keyboard 64(KBD64.DLL)>");
  EXPECT_EQ(editor_->ZeroKey(), kZeroKey);
  EXPECT_EQ(editor_->DoubleZeroKey(), kDoubleZeroKey);
  EXPECT_TRUE(editor_->CanMakeALT());
  EXPECT_EQ(Item(kZeroKey)->Caption(), "0");
  EXPECT_EQ(Item(kDoubleZeroKey)->Caption(), "00");
  EXPECT_EQ(Item(1)->Caption(), Dish(1)->GetName());
  EXPECT_EQ(Item(3)->Caption(), "5");
  EXPECT_EQ(Item(4)->Caption(), "ALT");
  EXPECT_EQ(Item(30)->Caption(), "");
  EXPECT_FALSE(editor_->Modified());
  // The driver file stays in the start folder's KBDDLL.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(start_.Path()) / "KBDDLL" / "KBD64.DLL"));

  // What may be done on which key.
  const struct {
    int32_t code;
    bool assign, remove, readOnly;
  } keys[] = {
      {1, true, true, false},                 // an assigned key
      {30, true, false, false},               // an empty one
      {kDoubleZeroKey, false, false, false},  // the fixed "00"
      {kPresetKey, false, false, true},       // preset-protected
  };
  for (const auto& k : keys) {
    Select(k.code);
    EXPECT_EQ(editor_->CanAssign(), k.assign) << k.code;
    EXPECT_EQ(editor_->CanRemove(), k.remove) << k.code;
    EXPECT_EQ(editor_->InspectedReadOnly(), k.readOnly) << k.code;
  }
  // The layout is inspected without a selection, a key's own record with one.
  editor_->Panel().SelectItem(nullptr);
  EXPECT_EQ(editor_->Inspected(), &editor_->Working());
  Select(30);
  EXPECT_EQ(editor_->Inspected(), nullptr);
  Select(1);
  EXPECT_EQ(editor_->Inspected(), Key(1));

  // Zoom stops at 1 and 3, starting at 2.
  EXPECT_EQ(editor_->Panel().Factor(), 2);
  editor_->ZoomIn();
  editor_->ZoomIn();
  EXPECT_EQ(editor_->Panel().Factor(), 1);
  EXPECT_FALSE(editor_->CanZoomIn());
  for (int i = 0; i < 4; ++i) editor_->ZoomOut();
  EXPECT_EQ(editor_->Panel().Factor(), 3);
  EXPECT_FALSE(editor_->CanZoomOut());
}

TEST_F(KbdLayoutDemo, SpecialInputsAndObjectsAreAssignedToTheSelectedKey) {
  Select(20);
  editor_->Special(5, false);
  ASSERT_NE(Key(20), nullptr);
  EXPECT_EQ(Key(20)->FTradeObject, toNone);
  EXPECT_EQ(Key(20)->FObjectSifr, 0x60000035);
  EXPECT_EQ(Key(20)->FName.Value(), "5");
  EXPECT_EQ(Key(20)->FAltName.Value(), "5");
  EXPECT_EQ(Item(20)->Caption(), "5");
  EXPECT_TRUE(editor_->Modified());
  editor_->Special(kKbdSpecialAltTag, false);
  EXPECT_EQ(Key(20)->FObjectSifr, kKbdSpecialAlt);
  EXPECT_EQ(Item(20)->Caption(), "ALT");

  // Names follow the objects: main, then " - " and the alternative one.
  Dish(1)->SetItemName("Coffee");
  Dish(2)->SetItemName("Tea");
  Select(21);
  editor_->ChooseObject = [this](bool) { return Dish(2); };
  editor_->AssignChosenObject(true);
  EXPECT_EQ(Key(21)->FName.Value(), "Tea");
  EXPECT_EQ(Key(21)->FAltTradeObject, toDish);
  EXPECT_EQ(Key(21)->FAltObjectSifr, 2);
  editor_->ChooseObject = [this](bool) { return Dish(1); };
  editor_->AssignChosenObject(false);
  EXPECT_EQ(Key(21)->FName.Value(), "Coffee - Tea");
  EXPECT_TRUE(Key(21)->GetKeyFlag(kbdfOwnCaption));
  EXPECT_EQ(Item(21)->Caption(), "Coffee - Tea");
  // A cancelled choice changes nothing.
  editor_->ChooseObject = [](bool) -> TReferentItem* { return nullptr; };
  editor_->AssignChosenObject(false);
  EXPECT_EQ(Key(21)->FObjectSifr, 1);

  // Clear Assignment empties the key; a preset key keeps its assignment.
  Select(21);
  editor_->RemoveAssignment();
  EXPECT_EQ(Key(21), nullptr);
  EXPECT_EQ(Item(21)->Caption(), "");
  EXPECT_EQ(editor_->Inspected(), nullptr);
  Select(kPresetKey);
  editor_->RemoveAssignment();
  EXPECT_NE(Key(kPresetKey), nullptr);

  // Nothing is assigned on the "00" key or a preset one.
  for (const int32_t code : {kDoubleZeroKey, kPresetKey}) {
    Select(code);
    const int32_t before = Key(code) ? Key(code)->FObjectSifr : -1;
    editor_->Special(3, false);
    editor_->CreateEmpty();
    EXPECT_EQ(Key(code) ? Key(code)->FObjectSifr : -1, before) << code;
  }
}

TEST_F(KbdLayoutDemo, ADropOnAnEmptyKeyMovesAndOnAnAssignedOneSwaps) {
  const std::string first = Key(1)->FName.Value(), second = Key(2)->FName.Value();
  ASSERT_TRUE(editor_->CanDrag(Item(1)));
  EXPECT_FALSE(editor_->CanDrag(Item(30)));          // nothing to drag
  EXPECT_FALSE(editor_->CanDrag(Item(kPresetKey)));  // protected
  EXPECT_FALSE(editor_->CanDrop(1, Item(1)));
  EXPECT_FALSE(editor_->CanDrop(1, Item(kPresetKey)));

  editor_->Drop(1, Item(30), false);
  EXPECT_EQ(Key(1), nullptr);
  ASSERT_NE(Key(30), nullptr);
  EXPECT_EQ(Key(30)->FObjectSifr, 1);
  EXPECT_EQ(Key(30)->FName.Value(), first);
  EXPECT_EQ(Item(30)->Caption(), Dish(1)->GetName());
  EXPECT_EQ(Item(1)->Caption(), "");
  EXPECT_EQ(editor_->Panel().Selected(), Item(30));

  editor_->Drop(30, Item(2), false);
  EXPECT_EQ(Key(30)->FObjectSifr, 2);
  EXPECT_EQ(Key(30)->FName.Value(), second);
  EXPECT_EQ(Key(2)->FObjectSifr, 1);
  EXPECT_EQ(Key(2)->FName.Value(), first);
  EXPECT_TRUE(editor_->Modified());

  // A dish dragged from an editor window lands on the key as its object;
  // never on the fixed or protected keys.
  editor_->DropItem(Dish(3), Item(31), false);
  ASSERT_NE(Key(31), nullptr);
  EXPECT_EQ(Key(31)->FTradeObject, toDish);
  EXPECT_EQ(Key(31)->FObjectSifr, 3);
  EXPECT_EQ(editor_->Panel().Selected(), Item(31));
  EXPECT_FALSE(editor_->CanDropItem(Item(kDoubleZeroKey)));
  EXPECT_FALSE(editor_->CanDropItem(Item(kPresetKey)));
  editor_->DropItem(Dish(2), Item(kPresetKey), false);
  EXPECT_EQ(Key(kPresetKey)->FObjectSifr, 3);  // its own dish stays
}

TEST_F(KbdLayoutDemo, ClearingKeepsPresetKeysAndLayoutSettingsShowAtOnce) {
  context_.Dialogs.AnswerYesNo(false);
  editor_->ClearKeyboard();
  EXPECT_NE(Key(1), nullptr);
  EXPECT_FALSE(editor_->Modified());
  context_.Dialogs.AnswerYesNo(true);
  editor_->ClearKeyboard();
  ASSERT_EQ(editor_->Working().GetKeys()->GetCount(), 1);
  EXPECT_NE(Key(kPresetKey), nullptr);
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Are you sure you want to clear the keyboard?");
  EXPECT_EQ(layout_->GetKeys()->GetCount(), 5);  // the item waits for the save

  // Main characters of every key go at once when the layout stops using them.
  for (const int32_t code : {10, 11}) {
    Select(code);
    editor_->CreateEmpty();
    Key(code)->SetKeyFlag(kbdfUseMainChar, true);
    Key(code)->SetMainChar(char('a' + code));
  }
  editor_->Panel().SelectItem(nullptr);
  editor_->RefreshAllKeys();
  EXPECT_EQ(Item(10)->MainChar(), 'k');
  EXPECT_EQ(Item(11)->MainChar(), 'l');
  editor_->Working().SetLayoutFlag(kbdlUseMainChars, false);
  editor_->PropertyChanged();
  EXPECT_EQ(Item(10)->MainChar(), 0);
  EXPECT_EQ(Item(11)->MainChar(), 0);
  EXPECT_TRUE(layout_->GetLayoutFlag(kbdlUseMainChars));
}

TEST_F(KbdLayoutDemo, KeysTravelThroughAFileAndOnlyThisKeyboardsCodesAreTaken) {
  const std::string file = start_.File("keys.dat");
  editor_->SaveKeysToFile(file);

  // Another keyboard's export: a code this one has, one it lacks, and a key
  // whose dish no longer exists.
  TKbdKeysCollection other;
  auto* shared = static_cast<TKbdLayoutKey*>(other.CreateItem(2));
  shared->SetTradeObject(toNone);
  shared->FObjectSifr = 0x60000031;
  shared->SetName(dynstr040("1"));
  static_cast<TKbdLayoutKey*>(other.CreateItem(999))->SetName(dynstr040("far"));
  auto* stale = static_cast<TKbdLayoutKey*>(other.CreateItem(40));
  stale->SetTradeObject(toDish);
  stale->FObjectSifr = 987654;
  auto* forged = static_cast<TKbdLayoutKey*>(other.CreateItem(kPresetKey));
  forged->SetName(dynstr040("forged"));
  const std::string foreign = start_.File("foreign.dat");
  std::ofstream(foreign, std::ios::binary) << ObjectToNetString(&other);

  editor_->LoadKeysFromFile(foreign);
  EXPECT_EQ(Key(2)->FObjectSifr, 0x60000031);
  EXPECT_EQ(Item(2)->Caption(), "1");
  EXPECT_EQ(Key(999), nullptr);
  ASSERT_NE(Key(40), nullptr);
  EXPECT_EQ(Key(40)->FTradeObject, toNone);  // cleared with the message
  EXPECT_EQ(Key(40)->FObjectSifr, 0);
  EXPECT_NE(Key(kPresetKey)->FName.Value(), "forged");
  EXPECT_EQ(Key(1)->FObjectSifr, 1);  // codes the file lacks stay
  EXPECT_TRUE(editor_->Modified());
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_EQ(context_.Dialogs.MessageTexts()[0],
            "Some keys on layout have invalid object or alt. object field. Invalid field values will be cleared.");

  // Reading back the first export restores the exported keys.
  editor_->LoadKeysFromFile(file);
  EXPECT_EQ(Key(2)->FObjectSifr, 2);

  // A file that is no export: 710, the keys and the modified mark as they were.
  const std::string garbage = start_.File("garbage.dat");
  std::ofstream(garbage, std::ios::binary) << "not a key export at all";
  for (const std::string& bad : {garbage, start_.File("missing.dat")}) {
    try {
      editor_->LoadKeysFromFile(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("opening file '" + bad + "'"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Key(2)->FObjectSifr, 2);
    EXPECT_TRUE(editor_->Modified());
  }
}

TEST_F(KbdLayoutDemo, SaveWritesTheItemAndAFailedSaveCanBeUndone) {
  Select(20);
  editor_->Special(7, false);
  ASSERT_TRUE(editor_->SaveUndo(false)) << (context_.Dialogs.Questions().empty() ? ""
                                                                                 : context_.Dialogs.Questions().back());
  EXPECT_FALSE(editor_->Modified());
  ASSERT_NE(layout_->GetKeys()->FindKey(20), nullptr);
  EXPECT_EQ(layout_->GetKeys()->FindKey(20)->FObjectSifr, 0x60000037);
  // Preset marks survive the save.
  EXPECT_EQ(layout_->GetKeys()->FindKey(kPresetKey)->FOvalisPreset, pmOvalis);

  // A layout without a name is refused; Yes to the question undoes the changes.
  Select(21);
  editor_->Special(1, false);
  editor_->Working().SetName(dynstr040(""));
  context_.Dialogs.AnswerYesNo(true);
  EXPECT_FALSE(editor_->SaveUndo(false));
  ASSERT_FALSE(context_.Dialogs.Questions().empty());
  const std::string question = context_.Dialogs.Questions().back();
  EXPECT_NE(question.find("Undo changes and continue?"), std::string::npos) << question;
  EXPECT_EQ(context_.Dialogs.Questions().size(), 1u);  // our own save is no other station's change
  EXPECT_FALSE(editor_->Modified());
  EXPECT_EQ(Key(21), nullptr);
  EXPECT_EQ(editor_->Working().GetName(), "Riverside bar keys");
  EXPECT_EQ(layout_->GetName(), "Riverside bar keys");
  EXPECT_EQ(layout_->GetKeys()->FindKey(21), nullptr);
}

TEST_F(KbdLayoutDemo, AnotherStationsChangeIsReloadedWhenTheUserAgrees) {
  Select(20);
  editor_->Special(2, false);
  TNotifyArgs args{.Ident = layout_->GetIdent(), .Origin = 0, .ChangeType = nUpdated, .Item = layout_};
  // An announcement without new values (a lock, a re-read) asks nothing.
  editor_->LayoutChanged(args);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
  // New values from elsewhere: origin 2 is no other station's change.
  layout_->FDfltFontColor = vcl::TColor(0x0000FF);
  args.Origin = 2;
  editor_->LayoutChanged(args);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
  args.Origin = 0;
  context_.Dialogs.AnswerYesNo(false);
  editor_->LayoutChanged(args);
  EXPECT_NE(Key(20), nullptr);
  ASSERT_EQ(context_.Dialogs.Questions().size(), 1u);
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Current layout was changed by other user. Do you want to reload it?");
  context_.Dialogs.AnswerYesNo(true);
  editor_->LayoutChanged(args);
  EXPECT_EQ(Key(20), nullptr);
  EXPECT_EQ(editor_->Working().FDfltFontColor.Value(), 0x0000FF);
  EXPECT_FALSE(editor_->Modified());

  // Closing: Cancel stays, No closes without saving, Yes saves.
  Select(22);
  editor_->Special(4, false);
  for (const int answer : {kAnswerCancel, kAnswerNo, kAnswerYes}) {
    context_.Dialogs.OnChoice = [answer](const TChoice&) { return answer; };
    EXPECT_EQ(editor_->CloseQuery(), answer != kAnswerCancel) << answer;
  }
  EXPECT_FALSE(editor_->Modified());
  EXPECT_NE(layout_->GetKeys()->FindKey(22), nullptr);
  EXPECT_TRUE(editor_->CloseQuery());  // nothing left to ask
}

TEST_F(KbdLayoutDemo, AnotherStationSeesTheSavedKeysAndItsChangeIsReloadedHere) {
  // This station assigns a dish and "Digit 5" and saves.
  Select(30);
  editor_->DropItem(Dish(2), Item(30), false);
  Select(31);
  editor_->Special(5, false);
  ASSERT_TRUE(editor_->SaveUndo(false));

  // Another station reads the stored keys, then renames the layout.
  std::unique_ptr<TChildProcess> peer;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "KBDPEER", peer));
  const std::string stored = peer->Ask("entries KBDLAYOUTS 1 Keys");
  EXPECT_EQ(stored, "OK 1,2,3,4,5,30,31");
  ASSERT_EQ(peer->Ask("load KBDLAYOUTS").rfind("OK", 0), 0u);
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
  context_.Dialogs.AnswerYesNo(true);
  ASSERT_EQ(peer->Ask("edit KBDLAYOUTS 1 Renamed"), "OK");

  // The change reaches this station: asked, reloaded with the other's name and our keys.
  RunLoopUntil([&] { return editor_->Working().GetName() == "Renamed"; });
  ASSERT_EQ(context_.Dialogs.Questions().size(), 1u);
  EXPECT_EQ(context_.Dialogs.Questions()[0], "Current layout was changed by other user. Do you want to reload it?");
  EXPECT_FALSE(editor_->Modified());
  ASSERT_NE(Key(31), nullptr);
  EXPECT_EQ(Key(31)->FObjectSifr, 0x60000035);
  EXPECT_EQ(Item(31)->Caption(), "5");
  EXPECT_EQ(Item(30)->Caption(), Dish(2)->GetName());
  EXPECT_EQ(editor_->Caption(), "Renamed <Keyboard 64(KBD64.DLL)>");
}

TEST_F(KbdLayoutDemo, TheWindowShowsPrintsAndSavesTheKeyboard) {
  InstallKeyboardLayoutEditor([path = start_.Path()] { return path; });
  editor_.reset();
  // The layout's Keys row opens the window, and then brings the same one back.
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(layout_);
  TvqInspectorRow* keys = inspector.FindRow("Keys");
  ASSERT_NE(keys, nullptr);
  inspector.LoadValue(keys);
  EXPECT_EQ(keys->Value, "[Double-Click to Open]");
  inspector.ButtonClick(keys, 0);
  TfmLayout* form = TfmLayout::FindOpen(layout_);
  ASSERT_NE(form, nullptr);
  inspector.ButtonClick(keys, 0);
  EXPECT_EQ(TfmLayout::FindOpen(layout_), form);
  EXPECT_EQ(OpenKbdLayoutEditor(layout_), form);
  inspector.SetInspectedObjects({});
  EXPECT_EQ(form->Caption(), "Riverside bar keys <Keyboard 64(KBD64.DLL)>");
  EXPECT_EQ(form->Editor().Panel().Count(), 64);
  EXPECT_FALSE(form->Action("aSave")->isEnabled());
  EXPECT_FALSE(form->Action("aAssignObject")->isEnabled());
  form->Editor().Panel().SelectItem(form->Editor().Panel().FindItem(1));
  EXPECT_TRUE(form->Action("aAssignObject")->isEnabled());
  EXPECT_TRUE(form->Action("aRemove")->isEnabled());
  TvqInspectorRow* objectRow = form->Inspector().FindRow("ObjectSifr");
  ASSERT_NE(objectRow, nullptr);
  // The focused row's caption and help show under the inspector.
  auto* oiInsp = form->findChild<tvqObjectInspector*>("oiInsp");
  ASSERT_NE(oiInsp, nullptr);
  oiInsp->setCurrentIndex(oiInsp->IndexOf(objectRow, 0));
  EXPECT_EQ(form->findChild<QLabel*>("lblInspHelp")->text().toStdString(), form->Inspector().HelpText());
  EXPECT_EQ(form->Inspector().HelpText().rfind(objectRow->Caption + "::", 0), 0u) << form->Inspector().HelpText();
  form->Action("a5")->trigger();
  EXPECT_TRUE(form->Action("aSave")->isEnabled());
  EXPECT_EQ(form->Editor().Working().GetKeys()->FindKey(1)->FObjectSifr, 0x60000035);
  // The alternative language switched: every key is shown again from the layout.
  form->Editor().Working().FDfltBackColor = vcl::TColor(0x00FFFF);
  QEvent switched(QEvent::Type(9780));
  QCoreApplication::sendEvent(form, &switched);
  EXPECT_EQ(form->Editor().Panel().FindItem(1)->Color(), 0x00FFFFu);  // a key without colours of its own
  form->resize(1100, 700);
  EXPECT_TRUE(uitest::SaveScreenshot(*form, "TfmLayout"));

  // Save As Bitmap: a 24-bit picture of the content size.
  const std::string bitmap = start_.File("keys.bmp");
  context_.Dialogs.AnswerFile(bitmap);
  form->Action("aSaveToBMP")->trigger();
  QImage saved(QString::fromStdString(bitmap));
  ASSERT_FALSE(saved.isNull());
  const TScreenSize size = form->Editor().Panel().PrintContentSize(96);
  EXPECT_EQ(saved.size(), QSize(size.Width, size.Height));
  std::ifstream header(bitmap, std::ios::binary);
  char bytes[30] = {};
  header.read(bytes, 30);
  EXPECT_EQ(bytes[28], 24);  // bits per pixel

  // Printing to a PDF that pdftoppm reads back.
  const std::string pdf = start_.File("keys.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  form->PrintTo(printer);
  const std::string png = start_.File("page");
  ASSERT_EQ(std::system(("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'").c_str()), 0);
  QImage page(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);  // frames and captions reached the page
  QDir().mkpath("screenshots");
  EXPECT_TRUE(page.save("screenshots/TfmLayout-print.png"));

  // The window asks before closing with changes; No lets it go.
  context_.Dialogs.OnChoice = [](const TChoice&) { return int(kAnswerNo); };
  QPointer<TfmLayout> closed(form);
  form->close();
  EXPECT_EQ(TfmLayout::FindOpen(layout_), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());  // freed on close
}

// A dish dragged from an editor window over the picture: the view takes it
// only over a key that may hold it and assigns it on the drop, as the
// alternative object while Alt is held.
TEST_F(KbdLayoutDemo, ADishDraggedFromAnEditorLandsOnTheKeyUnderThePointer) {
  InstallKeyboardLayoutEditor([path = start_.Path()] { return path; });
  editor_.reset();
  TfmLayout* form = OpenKbdLayoutEditor(layout_);
  ASSERT_NE(form, nullptr);
  form->resize(1100, 700);
  QCoreApplication::processEvents();
  TvqKbdPanelView& view = form->PictureView();
  QWidget* viewport = view.viewport();
  TKbdLayoutEditor& editor = form->Editor();
  auto centre = [&](int32_t code) {
    TvqKbdItem* item = editor.Panel().FindItem(code);
    const TKbdRect r = editor.Panel().ClientRect(*item);
    return QPointF(r.Left + r.Width() / 2.0, r.Top + r.Height() / 2.0);
  };
  auto key = [&](int32_t code) { return editor.Working().GetKeys()->FindKey(code); };
  // What an editor window's drag carries: this program's token, the items in the drag list.
  QMimeData data;
  const uint32_t token = GetCopyPasteProcessor().Token();
  data.setData(TRefEditDragBinder::kMimeType, QByteArray(reinterpret_cast<const char*>(&token), sizeof token));
  const struct {
    std::vector<TReferentItem*> dragged;
    int32_t code;
    Qt::KeyboardModifiers modifiers;
    bool enters, taken;
    bool alternative;
  } cases[] = {
      {{Dish(3)}, 31, Qt::NoModifier, true, true, false},
      {{Dish(4)}, 32, Qt::AltModifier, true, true, true},
      {{Dish(2)}, kPresetKey, Qt::NoModifier, true, false, false},
      {{Dish(2)}, kDoubleZeroKey, Qt::NoModifier, true, false, false},
      {{layout_}, 33, Qt::NoModifier, false, false, false},  // no trade object
      {{Dish(2), Dish(3)}, 33, Qt::NoModifier, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    GetDragItems() = c.dragged;
    const int32_t before = key(c.code) != nullptr ? key(c.code)->FObjectSifr : -1;
    QDragEnterEvent enter(centre(c.code).toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          c.modifiers);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_EQ(enter.isAccepted(), c.enters);
    QDragMoveEvent move(centre(c.code).toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.modifiers);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_EQ(move.isAccepted(), c.taken);
    QDropEvent drop(centre(c.code), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.modifiers);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.isAccepted(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(key(c.code) != nullptr ? key(c.code)->FObjectSifr : -1, before);
      continue;
    }
    ASSERT_NE(key(c.code), nullptr);
    const int32_t ident = c.dragged.front()->GetIdent();
    EXPECT_EQ(c.alternative ? key(c.code)->FAltObjectSifr : key(c.code)->FObjectSifr, ident);
    EXPECT_EQ(c.alternative ? key(c.code)->FAltTradeObject : key(c.code)->FTradeObject, toDish);
    EXPECT_EQ(editor.Panel().Selected(), editor.Panel().FindItem(c.code));
  }
  GetDragItems().clear();
  EXPECT_TRUE(form->Action("aSave")->isEnabled());
  context_.Dialogs.OnChoice = [](const TChoice&) { return int(kAnswerNo); };
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The window keeps its place, where its tool bar is docked, the inspector
// pane's width and the help label's height in user.ini and opens with them again.
TEST_F(KbdLayoutDemo, TheWindowOpensAgainWithThePlaceAndPaneSizesItClosedWith) {
  InstallKeyboardLayoutEditor([path = start_.Path()] { return path; });
  editor_.reset();
  auto panes = [](TfmLayout& form) {
    auto* right = form.findChild<QSplitter*>("splRight");
    auto* insp = form.findChild<QSplitter*>("splInsp");
    if (right == nullptr || insp == nullptr) return std::pair{-1, -1};
    return std::pair{right->sizes().value(1), insp->sizes().value(1)};
  };

  TfmLayout* form = OpenKbdLayoutEditor(layout_);
  ASSERT_NE(form, nullptr);
  const auto opened = panes(*form);
  EXPECT_GT(opened.first, 0);  // a first opening without a stored layout keeps the designed one
  form->setGeometry(70, 60, 1000, 640);
  QCoreApplication::processEvents();
  form->findChild<QSplitter*>("splRight")->setSizes({620, 380});
  form->findChild<QSplitter*>("splInsp")->setSizes({400, 120});
  auto* oiInsp = form->findChild<tvqObjectInspector*>("oiInsp");
  ASSERT_NE(oiInsp, nullptr);
  const int captionWidth = oiInsp->header()->sectionSize(0) + 37;
  oiInsp->header()->resizeSection(0, captionWidth);
  const auto chosen = panes(*form);
  ASSERT_NE(chosen, opened);
  // The user docks the tool bar at the window's left edge.
  auto* bars = form->findChild<QMainWindow*>("bmTools");
  ASSERT_NE(bars, nullptr);
  QToolBar* toolbar = form->GetOwnToolBar();
  EXPECT_EQ(bars->toolBarArea(toolbar), Qt::TopToolBarArea);
  bars->addToolBar(Qt::LeftToolBarArea, toolbar);
  QCoreApplication::processEvents();
  const QRect barPlace = toolbar->geometry();
  ASSERT_GT(barPlace.height(), barPlace.width());
  const QRect placed = form->geometry();
  ASSERT_EQ(placed.size(), QSize(1000, 640));
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TfmLayout::FindOpen(layout_), nullptr);
  std::ifstream ini(start_.File("user.ini"));
  const std::string stored((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("TfmLayout.pnlInsp"), std::string::npos) << stored;
  EXPECT_NE(stored.find("TfmLayout.lblInspHelp"), std::string::npos) << stored;
  EXPECT_NE(stored.find("OptionsView.RowHeaderWidth"), std::string::npos) << stored;
  for (const char* key : {"ToolbarLeft=", "ToolbarTop=", "ToolbarWidth=", "ToolbarHeight="})
    EXPECT_NE(stored.find(key), std::string::npos) << key << "\n" << stored;
  EXPECT_NE(stored.find("ToolbarHeight=" + std::to_string(barPlace.height())), std::string::npos) << stored;

  form = OpenKbdLayoutEditor(layout_);
  ASSERT_NE(form, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->geometry(), placed);
  EXPECT_EQ(panes(*form), chosen);
  EXPECT_EQ(form->findChild<tvqObjectInspector*>("oiInsp")->header()->sectionSize(0), captionWidth);
  EXPECT_EQ(form->findChild<QMainWindow*>("bmTools")->toolBarArea(form->GetOwnToolBar()), Qt::LeftToolBarArea);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(KbdLayoutDemo, AKeysValuesAreTypedInTheLanguageTheyAreKeptIn) {
  const bool before = IsAltLanguageActive();
  TvqInspectorModel inspector{test::CurrentProgramDialogs()};
  inspector.SetInspectedObject(Key(1));
  auto language = [&inspector](const char* prop) {
    TvqInspectorRow* row = inspector.FindRow(prop);
    return row != nullptr && row->Editor != nullptr ? KbdPropEditLanguage(*row->Editor) : -1;
  };
  // The trade-object kind is a choice from a user list: the data language in use.
  for (const bool alt : {false, true}) {
    SetAltLanguageActive(alt, 0);
    EXPECT_EQ(language("TradeObject"), alt ? 2 : 1) << "alternative active " << alt;
    EXPECT_EQ(language("AltName"), 2) << "alternative active " << alt;
    EXPECT_EQ(language("Name"), 1) << "alternative active " << alt;
  }
  SetAltLanguageActive(before, 0);
  inspector.SetInspectedObjects({});
}

// The keyboard switched before an inspector edit is that of the language the
// value is kept in.
TEST(KbdPropEditLanguage, FollowsTheLanguageTheValueIsKeptIn) {
  struct TCase {
    const char* prop;
    bool userList;
    bool altActive;
    int language;
  };
  const TCase cases[] = {
      {"Name", false, false, 1},     {"AltName", false, false, 2},   {"altname", false, false, 2},
      {"MainChar", false, false, 1}, {"AltChar", false, false, 1},   {"Name", false, true, 1},
      {"AltName", false, true, 2},   {"VisualMode", true, false, 1}, {"VisualMode", true, true, 2},
  };
  const bool before = IsAltLanguageActive();
  for (const TCase& c : cases) {
    SetAltLanguageActive(c.altActive, 0);
    EXPECT_EQ(KbdPropEditLanguage(c.prop, c.userList), c.language)
        << c.prop << " user list " << c.userList << " alternative active " << c.altActive;
  }
  SetAltLanguageActive(before, 0);
}

}  // namespace
}  // namespace vq::test

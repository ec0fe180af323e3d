// The form designer's model: names of inserted components, the design
// surface's insert, drag, resize, reorder, delete and undo on the 2 x 2 grid,
// the read-only designer, the size checks against the instance's resolution,
// OK on a changed and an unchanged form, the text view, files and charsets.
#include "designers/forms/formeditor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/gfonts.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/timer.h"
#include "core/system/errors.h"
#include "domain/halls/screenforms.h"

namespace vq {
namespace {

const char kTwoButtons[] =
    "object DesignForm: TvqStoredForm\r\n"
    "  Width = 400\r\n"
    "  Height = 300\r\n"
    "  object btnA: TGButton\r\n"
    "    Left = 10\r\n"
    "    Top = 10\r\n"
    "    Width = 100\r\n"
    "    Height = 50\r\n"
    "  end\r\n"
    "  object btnB: TGButton\r\n"
    "    Left = 200\r\n"
    "    Top = 100\r\n"
    "    Width = 100\r\n"
    "    Height = 50\r\n"
    "  end\r\n"
    "end\r\n";

int ErrorCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const ProcessErrorException& e) {
    return e.Code;
  }
  return 0;
}

TEST(FormEditorNames, ProposalSkipsTakenNamesWithoutCase) {
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  TvqStoredForm* form = model.DesignForm();
  (new TGLabel(form))->SetName("userGLabel1");
  (new TGLabel(form))->SetName("USERGLABEL2");
  EXPECT_EQ(ProposeComponentName(form, "TGLabel"), "userGLabel3");
  EXPECT_EQ(ProposeComponentName(form, "TGButton"), "userGButton1");
  EXPECT_EQ(ProposeComponentName(form, "TTimeLabel"), "userTimeLabel1") << "only the first T goes";

  // A taken name is refused with the message and asked again; Cancel gives up.
  std::vector<std::string> errors;
  std::vector<std::string> answers{"btnA", "BTNB", "myLabel"};
  std::string name;
  size_t asked = 0;
  auto ask = [&](std::string& proposal) {
    if (asked == 0) {
      EXPECT_EQ(proposal, "userGLabel3");
    }
    if (asked >= answers.size()) return false;
    proposal = answers[asked++];
    return true;
  };
  auto show = [&](const std::string& text) { errors.push_back(text); };
  EXPECT_TRUE(model.AskComponentName("TGLabel", name, ask, show));
  EXPECT_EQ(name, "myLabel");
  EXPECT_EQ(errors, (std::vector<std::string>{"''btnA'' is not unique component name",
                                              "''BTNB'' is not unique component name"}));
  EXPECT_FALSE(model.AskComponentName("TGLabel", name, ask, show));
}

TEST(FormEditorNames, CentringRoundsHalvesToEven) {
  const std::pair<int, int> cases[] = {{5, 2}, {7, 4}, {4, 2}, {1, 0}, {3, 2}, {0, 0}, {-5, -2}};
  for (auto [difference, offset] : cases) EXPECT_EQ(CentredOffset(100 + difference, 100), offset) << difference;
}

TEST(FormEditorNames, PaletteKeepsItsOrderAndRegisteredClassesOnly) {
  RegisterStoredFormClasses();
  const std::vector<std::string> classes = FormPaletteClasses();
  ASSERT_GE(classes.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(classes.begin(), classes.begin() + 4),
            (std::vector<std::string>{"TGPanel", "TGLabel", "TGButton", "TGEditor"}));
  for (const std::string& name : classes) EXPECT_NE(GetClass(name), nullptr) << name;
  // The timer is offered though it is no control, after the time label.
  const auto label = std::find(classes.begin(), classes.end(), "TTimeLabel");
  ASSERT_NE(label, classes.end());
  ASSERT_NE(label + 1, classes.end());
  EXPECT_EQ(*(label + 1), "TTimer");
}

class FormSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model.LoadForm(kTwoButtons);
    a = ObjectAs<TGButton>(model.DesignForm()->FindComponent("btnA"));
    b = ObjectAs<TGButton>(model.DesignForm()->FindComponent("btnB"));
    ASSERT_TRUE(a && b);
  }
  TFormEditorModel model;
  TGButton* a = nullptr;
  TGButton* b = nullptr;
  TFormDesignSurface& surface() { return model.Surface(); }
};

TEST_F(FormSurfaceTest, InsertsThePendingClassSnappedAndNamed) {
  surface().OnInsertName = [](const std::string& cls, std::string& name) {
    EXPECT_EQ(cls, "TGLabel");
    name = "lblNew";
    return true;
  };
  surface().SetPendingClass("TGLabel");
  surface().MouseDown(151, 33);
  auto* label = ObjectAs<TGLabel>(model.DesignForm()->FindComponent("lblNew"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Parent(), model.DesignForm());
  EXPECT_EQ(label->Left(), 150);
  EXPECT_EQ(label->Top(), 32);
  EXPECT_TRUE(label->Designing());
  EXPECT_TRUE(surface().PendingClass().empty());
  EXPECT_EQ(surface().Selection(), std::vector<TVisualComponent*>{label});
  // Cancelling the name clears the pending class and makes nothing.
  surface().OnInsertName = [](const std::string&, std::string&) { return false; };
  surface().SetPendingClass("TGLabel");
  const int count = model.DesignForm()->ComponentCount();
  surface().MouseDown(300, 250);
  EXPECT_EQ(model.DesignForm()->ComponentCount(), count);
  EXPECT_TRUE(surface().PendingClass().empty());
  // A class that is not a screen component is never made.
  surface().OnInsertName = nullptr;
  surface().SetPendingClass("TCashFormEventStorage");
  surface().MouseDown(300, 250);
  EXPECT_EQ(model.DesignForm()->ComponentCount(), count);
}

TEST_F(FormSurfaceTest, DragMovesOnTheGridAndRepaintsOnlyWhatChanged) {
  std::vector<TScreenRect> painted;
  surface().OnInvalidate = [&](const TScreenRect& r) { painted.push_back(r); };
  surface().MouseDown(20, 20);
  EXPECT_EQ(surface().Selection(), std::vector<TVisualComponent*>{a});
  painted.clear();
  surface().MouseMove(25, 23);
  EXPECT_EQ(a->Left(), 14);
  EXPECT_EQ(a->Top(), 12);
  ASSERT_FALSE(painted.empty());
  for (const TScreenRect& r : painted) {
    EXPECT_LE(r.Right, 114 + TFormDesignSurface::kHandleSize);
    EXPECT_LE(r.Bottom, 62 + TFormDesignSurface::kHandleSize);
  }
  // A step below the grid changes nothing and paints nothing.
  painted.clear();
  surface().MouseMove(24, 22);
  EXPECT_TRUE(painted.empty());
  surface().MouseUp(24, 22);
  EXPECT_EQ(b->Left(), 200) << "the other button stays";
  EXPECT_TRUE(surface().Undo());
  auto* back = ObjectAs<TGButton>(model.DesignForm()->FindComponent("btnA"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Left(), 10);
  EXPECT_EQ(back->Top(), 10);
  EXPECT_FALSE(surface().CanUndo());
}

TEST_F(FormSurfaceTest, HandlesResizeOnTheGrid) {
  surface().MouseDown(20, 20);
  // The bottom-right handle of btnA (10, 10, 100 x 50) at (110, 60).
  ASSERT_EQ(surface().HandleAt(110, 60), 4);
  surface().MouseDown(110, 60);
  surface().MouseMove(117, 55);
  surface().MouseUp(117, 55);
  EXPECT_EQ(a->Width(), 106);
  EXPECT_EQ(a->Height(), 44);
  // The top-left handle moves the origin and keeps the far edges.
  surface().MouseDown(10, 10);
  surface().MouseMove(14, 15);
  surface().MouseUp(14, 15);
  EXPECT_EQ(a->Left(), 14);
  EXPECT_EQ(a->Top(), 14);
  EXPECT_EQ(a->Left() + a->Width(), 116);
  EXPECT_EQ(a->Top() + a->Height(), 54);
}

TEST_F(FormSurfaceTest, DeleteReorderAndUndo) {
  surface().Select(a);
  surface().Select(b, true);
  ASSERT_EQ(surface().Selection().size(), 2u);
  EXPECT_TRUE(surface().SendToBack());
  EXPECT_EQ(model.DesignForm()->Controls(0), b);
  surface().Select(b);
  EXPECT_TRUE(surface().BringToFront());
  EXPECT_EQ(model.DesignForm()->Controls(1), b);
  EXPECT_TRUE(surface().DeleteSelection());
  EXPECT_EQ(model.DesignForm()->FindComponent("btnB"), nullptr);
  EXPECT_TRUE(surface().Selection().empty());
  EXPECT_TRUE(surface().Undo());
  EXPECT_NE(model.DesignForm()->FindComponent("btnB"), nullptr);
  // The form itself is never deleted or moved.
  surface().Select(model.DesignForm());
  EXPECT_FALSE(surface().DeleteSelection());
  EXPECT_FALSE(surface().BringToFront());
}

TEST_F(FormSurfaceTest, ATimerIsPlacedMovedStoredAndDeletedThroughItsGlyph) {
  surface().OnInsertName = [](const std::string& cls, std::string& name) {
    EXPECT_EQ(cls, "TTimer");
    name = "tmrClock";
    return true;
  };
  surface().SetPendingClass("TTimer");
  surface().MouseDown(151, 33);
  auto* timer = ObjectAs<TTimer>(model.DesignForm()->FindComponent("tmrClock"));
  ASSERT_NE(timer, nullptr);
  TTimerGlyph* glyph = surface().GlyphOf(timer);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->Parent(), model.DesignForm());
  EXPECT_EQ(surface().RootBounds(glyph), TScreenRect::Bounds(150, 32, TTimerGlyph::kSize, TTimerGlyph::kSize));
  EXPECT_TRUE(timer->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(surface().PendingClass().empty());
  EXPECT_EQ(surface().Selection(), std::vector<TVisualComponent*>{glyph});
  EXPECT_EQ(surface().SelectedComponents(), std::vector<TComponent*>{timer}) << "the inspector gets the timer";

  // It keeps its size; a drag moves it and its design place, and undo puts both back.
  surface().MouseDown(178, 60);
  surface().MouseMove(200, 80);
  surface().MouseUp(200, 80);
  EXPECT_EQ(glyph->Width(), TTimerGlyph::kSize);
  EXPECT_EQ(glyph->Height(), TTimerGlyph::kSize);
  surface().MouseDown(160, 40);
  surface().MouseMove(171, 51);
  surface().MouseUp(171, 51);
  EXPECT_EQ(glyph->Left(), 160);
  EXPECT_EQ(glyph->Top(), 42);
  EXPECT_EQ(timer->DesignLeft(), 160);
  EXPECT_EQ(timer->DesignTop(), 42);
  EXPECT_TRUE(surface().Undo());
  EXPECT_EQ(timer->DesignLeft(), 150);
  EXPECT_EQ(glyph->Left(), 150);

  // The text holds the timer with its place and no glyph; read back, it gets one glyph there.
  const std::string text = model.GetFormText();
  EXPECT_NE(text.find("  object tmrClock: TTimer\r\n    Left = 150\r\n    Top = 32\r\n  end\r\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("TVisualComponent"), std::string::npos);
  model.LoadForm(text);
  timer = ObjectAs<TTimer>(model.DesignForm()->FindComponent("tmrClock"));
  ASSERT_NE(timer, nullptr);
  glyph = surface().GlyphOf(timer);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->Left(), 150);
  EXPECT_EQ(model.DesignForm()->ControlCount(), 3) << "two buttons and one glyph";
  EXPECT_EQ(model.GetFormText(), text);

  // Deleting the glyph deletes the timer; undo brings both back.
  surface().Select(glyph);
  EXPECT_TRUE(surface().DeleteSelection());
  EXPECT_EQ(model.DesignForm()->FindComponent("tmrClock"), nullptr);
  EXPECT_EQ(model.DesignForm()->ControlCount(), 2);
  EXPECT_TRUE(surface().Undo());
  timer = ObjectAs<TTimer>(model.DesignForm()->FindComponent("tmrClock"));
  ASSERT_NE(timer, nullptr);
  EXPECT_NE(surface().GlyphOf(timer), nullptr);
  EXPECT_EQ(model.DesignForm()->ControlCount(), 3);
}

TEST(FormEditorModel, ATimersHandlerBindingSurvivesTheRoundTrip) {
  TFormEditorModel model;
  model.LoadForm(
      "object DesignForm: TvqStoredForm\r\n"
      "  Width = 400\r\n"
      "  Height = 300\r\n"
      "  object tmrClock: TTimer\r\n"
      "    Interval = 500\r\n"
      "    OnTimer = tmrClockTimer\r\n"
      "    Left = 8\r\n"
      "    Top = 8\r\n"
      "  end\r\n"
      "end\r\n");
  auto* timer = ObjectAs<TTimer>(model.DesignForm()->FindComponent("tmrClock"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 500u);
  EXPECT_EQ(model.Events().FindName(timer, timer->ClassType()->FindProperty("OnTimer")), "tmrClockTimer");
  EXPECT_FALSE(timer->Running()) << "a designed timer calls nothing";
  const std::string text = model.GetFormText();
  EXPECT_NE(text.find("    Interval = 500\r\n    OnTimer = tmrClockTimer\r\n    Left = 8\r\n    Top = 8\r\n"),
            std::string::npos)
      << text;
  TFormEditorModel again;
  again.LoadForm(text);
  EXPECT_EQ(again.GetFormText(), text);
}

TEST_F(FormSurfaceTest, ReadOnlySelectsOnly) {
  model.SetReadOnly(true);
  surface().MouseDown(20, 20);
  EXPECT_EQ(surface().Selection(), std::vector<TVisualComponent*>{a});
  surface().MouseMove(60, 60);
  surface().MouseUp(60, 60);
  EXPECT_EQ(a->Left(), 10);
  surface().MouseDown(110, 60);
  surface().MouseMove(150, 90);
  EXPECT_EQ(a->Width(), 100);
  EXPECT_FALSE(surface().DeleteSelection());
  surface().SetPendingClass("TGLabel");
  surface().MouseDown(300, 250);
  EXPECT_EQ(model.DesignForm()->ComponentCount(), 3) << "the two buttons and the event storage";
  std::int32_t result = kFormResultOk;
  EXPECT_FALSE(model.ApplyChanges(result));
}

TEST(FormEditorModel, HallButtonIsPutBackInsideTheForm) {
  struct Case {
    TScreenRect given;
    TScreenRect kept;
  };
  const Case cases[] = {
      {TScreenRect::Bounds(350, 280, 100, 50), TScreenRect::Bounds(300, 250, 100, 50)},
      {TScreenRect::Bounds(-20, -4, 100, 50), TScreenRect::Bounds(0, 0, 100, 50)},
      {TScreenRect::Bounds(10, 10, 500, 400), TScreenRect::Bounds(0, 0, 400, 300)},
  };
  for (const Case& c : cases) {
    TFormEditorModel model;
    model.ResolutionWidth = 400;
    model.ResolutionHeight = 300;
    model.LoadForm("object DesignForm: TvqStoredForm\r\n  Width = 400\r\n  Height = 300\r\nend\r\n");
    auto* hall = new THallButton(model.DesignForm());
    hall->SetParent(model.DesignForm());
    hall->SetBounds(c.given.Left, c.given.Top, c.given.Width(), c.given.Height());
    model.SizeCheck(hall);
    EXPECT_EQ(TScreenRect::Bounds(hall->Left(), hall->Top(), hall->Width(), hall->Height()), c.kept)
        << c.given.Left << "," << c.given.Top;
  }
}

TEST(FormEditorModel, FormGrowsToItsControlsUpToTheResolution) {
  TFormEditorModel model;
  model.ResolutionWidth = 640;
  model.ResolutionHeight = 480;
  model.LoadForm(kTwoButtons);
  auto* b = ObjectAs<TGButton>(model.DesignForm()->FindComponent("btnB"));
  model.Surface().Select(b);
  // Drag the bottom-right handle of btnB (200, 100, 100 x 50) far beyond the form.
  model.Surface().MouseDown(300, 150);
  model.Surface().MouseUp(520, 250);
  EXPECT_EQ(model.DesignForm()->Width(), 520);
  EXPECT_EQ(model.DesignForm()->Height(), 300) << "not grown: the button still fits";
  model.Surface().MouseDown(520, 250);
  model.Surface().MouseUp(900, 700);
  EXPECT_EQ(model.DesignForm()->Width(), 640);
  EXPECT_EQ(model.DesignForm()->Height(), 480);
  // Never shrinks.
  b->SetBounds(0, 0, 10, 10);
  model.SizeCheck(model.DesignForm());
  EXPECT_EQ(model.DesignForm()->Width(), 640);
}

TEST(FormEditorModel, OkRefusesAFormLargerThanTheResolutionAndAnUnchangedText) {
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  std::int32_t result = kFormResultOk;
  // Loading added the event storage: the first OK sees a changed text.
  EXPECT_TRUE(model.ApplyChanges(result));
  EXPECT_EQ(result, kFormResultOk);
  EXPECT_FALSE(model.ApplyChanges(result));
  EXPECT_EQ(result, kFormResultCancel);

  model.ResolutionWidth = 300;
  model.ResolutionHeight = 200;
  EXPECT_EQ(ErrorCode([&] { model.CheckResolution(); }), 606);
  model.ResolutionHeight = 300;
  EXPECT_EQ(ErrorCode([&] { model.ApplyChanges(result); }), 607);
  model.ResolutionWidth = 400;
  EXPECT_EQ(ErrorCode([&] { model.CheckResolution(); }), 0);
}

// A new instance has no form yet: it opens as an empty design form, and OK
// without a change gives nothing back; an emptied text view stays an error.
TEST(FormEditorModel, NewInstanceOpensAnEmptyForm) {
  TFormEditorModel model;
  ASSERT_NO_THROW(model.LoadForm(""));
  EXPECT_EQ(model.DesignForm()->ControlCount(), 0);
  EXPECT_NE(model.FormText().find("object DesignForm: TvqStoredForm"), std::string::npos);
  std::int32_t result = kFormResultOk;
  EXPECT_FALSE(model.ApplyChanges(result));
  EXPECT_EQ(result, kFormResultCancel);
  model.SetTextView(true);
  model.ViewText.clear();
  EXPECT_THROW(model.SetTextView(false), Exception);
  EXPECT_TRUE(model.TextView());
}

TEST(FormEditorModel, BrokenTextStaysInTheTextViewWithItsLine) {
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  model.SetTextView(true);
  ASSERT_TRUE(model.TextView());
  EXPECT_NE(model.ViewText.find("object btnA: TGButton"), std::string::npos);
  const std::string good = model.ViewText;
  model.ViewText = "object DesignForm: TvqStoredForm\r\n  Width = 400\r\n  Height = = 3\r\nend\r\n";
  EXPECT_THROW(model.SetTextView(false), Exception);
  EXPECT_TRUE(model.TextView());
  EXPECT_EQ(model.ErrorLine(), 2);
  model.ClearError();
  EXPECT_EQ(model.ErrorLine(), -1);
  // A changed valid text leaves the view and keeps FormText as opened.
  model.ViewText = good;
  const std::string opened = model.FormText();
  model.SetTextView(false);
  EXPECT_FALSE(model.TextView());
  EXPECT_EQ(model.FormText(), opened);
}

// A full disk raises, naming the file, instead of passing for a save.
TEST(FormEditorModel, SavingOnAFullDiskRaises) {
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  try {
    model.SaveToFile("/dev/full");
    ADD_FAILURE() << "saved on a full disk";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"/dev/full\". No space left on device");
  }
}

TEST(FormEditorModel, FailedFileLoadRestoresTheOpenedForm) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vq7formeditor_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  model.SaveToFile((dir / "saved.dfm").string());
  { std::ofstream(dir / "bad.dfm", std::ios::binary) << "object DesignForm: TvqStoredForm\r\n  Width = \r\n"; }
  delete model.DesignForm()->FindComponent("btnA");
  EXPECT_THROW(model.LoadDFMFromFile((dir / "bad.dfm").string()), Exception);
  EXPECT_NE(model.DesignForm()->FindComponent("btnA"), nullptr) << "loaded again from the opened text";
  EXPECT_EQ(model.FormText(), kTwoButtons);
  // A good file is loaded, and FormText still names the opened text.
  delete model.DesignForm()->FindComponent("btnA");
  model.LoadDFMFromFile((dir / "saved.dfm").string());
  EXPECT_NE(model.DesignForm()->FindComponent("btnA"), nullptr);
  EXPECT_EQ(model.FormText(), kTwoButtons);
  fs::remove_all(dir);
}

TEST(FormEditorModel, Charsets) {
  TFormEditorModel model;
  model.LoadForm(kTwoButtons);
  auto* label = new TGLabel(model.DesignForm());
  label->SetParent(model.DesignForm());
  label->Font()->SetCharSet(204);
  EXPECT_FALSE(model.CheckCharsets({0, 1}));
  EXPECT_TRUE(model.CheckCharsets({1, 204}));
  EXPECT_THROW(model.SetCharsets({}), Exception);
  model.SetCharsets({1});
  EXPECT_EQ(label->Font()->CharSet(), 1);
  EXPECT_TRUE(model.CheckCharsets({1}));
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Auto-translation relies on an answer: a form that can not be loaded passes the charset check.
TEST(FormEditorModel, CharsetCheckPassesAFormThatCanNotBeLoaded) {
  TVQ7FormDetail detail(42);
  EXPECT_TRUE(CheckFormCharsets(&detail, {1}));
  EXPECT_FALSE(FormHasForeignCharsets(&detail, false));
}

}  // namespace
}  // namespace vq

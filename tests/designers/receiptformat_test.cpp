// The receipt-format designer's model: the empty format of a kind, the lines
// a stored format loses, element names and geometry, narrowing, the change
// test of OK, unreadable and foreign texts, and the tools over a selection.
#include "designers/receiptformat/receiptformat.h"

#include <gtest/gtest.h>

#include <fstream>

#include "cashscreen/bbuttons.h"
#include "checkview/checkview.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class ReceiptFormat : public ::testing::Test {
 protected:
  ReceiptFormat() { RegisterCheckViewClasses(); }
  ~ReceiptFormat() override { SetDataMode(false); }

  // A model of the kind opened on text; errors are kept instead of shown.
  std::unique_ptr<TReceiptFormatModel> Open(std::int32_t kind, const std::string& text = {}) {
    auto model = std::make_unique<TReceiptFormatModel>(ProgramDialogs(), kind);
    model->ShowError = [this](int number, const std::string& message) {
      errors_.push_back(std::to_string(number) + " " + message);
    };
    model->LoadFormat(text);
    return model;
  }
  static TxFormat* InsertInto(TReceiptFormatModel& model, TVisualComponent* container, TClass cls) {
    model.Surface().Select(container);
    return model.InsertElement(cls);
  }
  // The named line kinds of a kind.
  static int NamedLines(std::int32_t kind) {
    FillLineKinds(kind);
    int named = 0;
    for (int i = 1; i <= LineKinds().HighLine; ++i) named += !LineKinds().Names[size_t(i)].empty();
    return named;
  }
  std::vector<std::string> errors_;
};

TEST_F(ReceiptFormat, AnEmptyFormatHasALinePerNamedKind300Wide) {
  struct Case {
    std::int32_t Kind;
    const char* FirstLine;
  };
  for (const Case& c :
       {Case{7, "ltEmptyLine"}, Case{54, "ltEmpty"}, Case{74, "ltEmptyLine"}, Case{101, "rcltEmptyLine"}}) {
    const int named = NamedLines(c.Kind);
    auto model = Open(c.Kind);
    SCOPED_TRACE(c.Kind);
    EXPECT_EQ(model->FormatWidth(), 300);
    EXPECT_EQ(model->Panel()->Width(), 300);
    ASSERT_EQ(int(model->Captions().size()), named);
    EXPECT_EQ(model->Captions().front().Name, std::string("lbl") + c.FirstLine);
    std::int32_t top = 4;
    int lines = 0;
    for (int i = 1; i <= LineKinds().HighLine; ++i) {
      TLineFormat* line = model->Line(i);
      if (LineKinds().Names[size_t(i)].empty()) continue;
      ASSERT_NE(line, nullptr) << i;
      ++lines;
      EXPECT_EQ(line->Line(), i);
      EXPECT_EQ(line->Top(), top) << i;
      EXPECT_EQ(line->Height(), 20);
      EXPECT_EQ(line->Width(), 300);
      EXPECT_EQ(line->Parent(), model->Panel());
      top += 29;
    }
    EXPECT_EQ(lines, named);
    EXPECT_EQ(model->Panel()->Height(), top);
    // Each caption stands 4 above its line and 8 higher.
    EXPECT_EQ(model->Captions()[1].Top, 4 + 29 - 4);
    EXPECT_EQ(model->Captions()[1].Height, 28);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ReceiptFormat, StoredLinesNoKindShowsAreDroppedAndTheRestKeepTheirElements) {
  std::string text;
  {
    auto model = Open(7);
    TLineFormat* dish = model->Line(3);
    ASSERT_EQ(dish->Name(), "ltDish");
    ASSERT_NE(InsertInto(*model, dish, TFieldFormat::StaticClass()), nullptr);
    for (const char* name : {"ltReserved", "ltDishDiscount", ""}) {
      auto* extra = new TLineFormat(model->Panel());
      extra->SetLine(200);
      extra->SetName(name);
      extra->SetParent(model->Panel());
    }
    model->SetFormatWidth(260);
    text = model->PanelText();
  }
  ASSERT_NE(text.find("ltDishDiscount"), std::string::npos) << text;
  ASSERT_NE(text.find("object FramePanel: TFormatPanel"), std::string::npos) << text;
  auto model = Open(7, text);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(model->FormatWidth(), 260);
  for (const char* gone : {"ltReserved", "ltDishDiscount"})
    EXPECT_EQ(model->Panel()->FindComponent(gone), nullptr) << gone;
  int lines = 0;
  for (int i = 0; i < model->Panel()->ComponentCount(); ++i)
    lines += ObjectAs<TLineFormat>(model->Panel()->Components(i)) != nullptr;
  EXPECT_EQ(lines, NamedLines(7));
  auto* field = ObjectAs<TFieldFormat>(model->Panel()->FindComponent("Format3"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Parent(), model->Line(3));
  EXPECT_EQ(field->Container(), model->Line(3));
}

TEST_F(ReceiptFormat, InsertedElementsAreNamedAfterTheirLineAndKind) {
  auto model = Open(7);
  TLineFormat* dish = model->Line(3);
  struct Case {
    TClass Class;
    const char* Name;
    std::int32_t Width;
  };
  const Case cases[] = {{TFieldFormat::StaticClass(), "Format3", 100},
                        {TFieldFormat::StaticClass(), "Format3_1", 100},
                        {TImageFormat::StaticClass(), "Image", 18},
                        {TImageFormat::StaticClass(), "Image_1", 18},
                        {TOperationButtonFormat::StaticClass(), "OperationButton", 18},
                        {TImageListFormat::StaticClass(), "ImageList", 100},
                        {TProgressBarFormat::StaticClass(), "Format3_2", 100},
                        {TCycleFormat::StaticClass(), "Format3_3", 295}};
  for (const Case& c : cases) {
    TxFormat* element = InsertInto(*model, dish, c.Class);
    ASSERT_NE(element, nullptr) << c.Name;
    EXPECT_EQ(element->Name(), c.Name);
    EXPECT_EQ(element->Parent(), dish) << c.Name;
    EXPECT_EQ(element->Top(), dish->BorderWidth()) << c.Name;
    EXPECT_EQ(element->Height(), std::min(20 - 2 * dish->BorderWidth(), 18)) << c.Name;
    EXPECT_EQ(element->Width(), c.Width) << c.Name;
    // The new element is selected and inspected.
    EXPECT_EQ(model->Surface().Selection(), std::vector<TVisualComponent*>{element});
  }
  auto* field = ObjectAs<TFieldFormat>(model->Panel()->FindComponent("Format3"));
  EXPECT_EQ(field->Font()->FontType(), ftPropAuto);
  EXPECT_EQ(field->VerAlign(), tvCenter);

  // Inside a cycle: "Format", as high as the cycle; a cycle takes no cycle, a line only one.
  TCycleFormat* cycle = dish->Cycle();
  ASSERT_NE(cycle, nullptr);
  TxFormat* inner = InsertInto(*model, cycle, TFieldFormat::StaticClass());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Name(), "Format");
  EXPECT_EQ(inner->Height(), cycle->Height());
  EXPECT_EQ(InsertInto(*model, cycle, TFieldFormat::StaticClass())->Name(), "Format_1");
  EXPECT_EQ(InsertInto(*model, cycle, TCycleFormat::StaticClass()), nullptr);
  EXPECT_EQ(InsertInto(*model, dish, TCycleFormat::StaticClass()), nullptr);
  // Nothing is inserted without a line or cycle under the inspector.
  EXPECT_EQ(InsertInto(*model, field, TFieldFormat::StaticClass()), nullptr);
  EXPECT_EQ(InsertInto(*model, model->Panel(), TFieldFormat::StaticClass()), nullptr);
}

TEST_F(ReceiptFormat, NarrowingPullsElementsWhollyBeyondTheEdgeBackIn) {
  auto model = Open(7);
  TLineFormat* dish = model->Line(3);
  const auto place = [&](std::int32_t left) {
    TxFormat* element = InsertInto(*model, dish, TImageFormat::StaticClass());
    element->SetBounds(left, 1, 10, 10);
    return element;
  };
  TxFormat* overlapping = place(190);
  TxFormat* beyond = place(250);
  TxFormat* atEdge = place(200);
  TxFormat* inside = place(20);
  model->SetFormatWidth(200);
  EXPECT_EQ(overlapping->Left(), 190);
  // Components in creation order: the first moved one 2 left of the edge, the next 4.
  EXPECT_EQ(beyond->Left(), 200 - 10 - 2);
  EXPECT_EQ(atEdge->Left(), 200 - 10 - 4);
  EXPECT_EQ(inside->Left(), 20);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(model->Line(i)->Width(), 200) << i;
  EXPECT_EQ(model->Panel()->Width(), 200);

  // A resized line is never narrower than the field formats of any line, and every line follows it.
  TxFormat* field = InsertInto(*model, model->Line(2), TFieldFormat::StaticClass());
  field->SetBounds(60, 1, 100, 18);
  dish->SetWidth(120);
  model->Surface().OnSizeChanged(dish);
  EXPECT_EQ(model->FormatWidth(), 160);
  EXPECT_EQ(model->Line(1)->Width(), 160);
  EXPECT_EQ(model->Line(3)->Width(), 160);
  // An element is put back inside its parent.
  field->SetBounds(-4, 10, 400, 30);
  model->Surface().OnSizeChanged(field);
  EXPECT_EQ(field->Left(), 0);
  EXPECT_EQ(field->Top(), 0);
  EXPECT_EQ(field->Width(), 160);
  EXPECT_EQ(field->Height(), 20);
}

TEST_F(ReceiptFormat, OkAnswersWhetherTheFormatChangedAndALoadedFileAlwaysCounts) {
  const std::string stored = Open(7)->PanelText();
  struct Case {
    const char* What;
    std::function<void(TReceiptFormatModel&)> Step;
    bool Accepted;
  };
  TTempFolder folder("rf");
  const std::string file = folder.File("same.dfm");
  {
    std::ofstream out(file, std::ios::binary);
    out << stored;
  }
  const Case cases[] = {
      {"unchanged", [](TReceiptFormatModel&) {}, false},
      {"element added",
       [](TReceiptFormatModel& m) {
         m.SelectLine(3);
         m.InsertElement(TFieldFormat::StaticClass());
       },
       true},
      {"same file loaded", [&](TReceiptFormatModel& m) { m.LoadFromFile(file); }, true},
  };
  for (const Case& c : cases) {
    auto model = Open(7, stored);
    c.Step(*model);
    const std::string before = model->FormatText();
    EXPECT_EQ(model->Accept(), c.Accepted) << c.What;
    EXPECT_EQ(model->FormatText(), c.Accepted ? model->PanelText() : before) << c.What;
  }
  // Save to file writes the panel's text.
  auto model = Open(7, stored);
  model->SelectLine(2);
  model->InsertElement(TFieldFormat::StaticClass());
  const std::string saved = folder.File("saved.dfm");
  model->SaveToFile(saved);
  auto again = Open(7);
  again->LoadFromFile(saved);
  EXPECT_NE(again->Panel()->FindComponent("Format2"), nullptr);
  EXPECT_EQ(again->Surface().Selection(), std::vector<TVisualComponent*>{again->Line(1)});
  EXPECT_THROW(again->LoadFromFile(folder.File("missing.dfm")), EFOpenError);
  // A full disk raises instead of passing for a save, also for a format small
  // enough to wait in the stream's buffer until the flush (kind 0's, 1,011 bytes).
  EXPECT_THROW(model->SaveToFile("/dev/full"), EFCreateError);
  auto small = Open(0);
  ASSERT_LT(small->PanelText().size(), 1024u);
  EXPECT_THROW(small->SaveToFile("/dev/full"), EFCreateError);
}

TEST_F(ReceiptFormat, AnUnreadableFormatShowsError604AndOpensEmpty) {
  for (const char* text : {"no component stream", "object FramePanel: TFormatPanel\r\n  Width = \r\n"}) {
    errors_.clear();
    auto model = Open(7, text);
    ASSERT_EQ(errors_.size(), 1u) << text;
    EXPECT_EQ(errors_.front().rfind("604 Error loading receipt format: ", 0), 0u) << errors_.front();
    EXPECT_EQ(errors_.front().back(), '.');
    EXPECT_EQ(model->FormatWidth(), 300);
    EXPECT_EQ(model->Panel()->Width(), 300);
    EXPECT_EQ(int(model->Captions().size()), NamedLines(7));
    EXPECT_EQ(model->FormatText(), text);
  }
}

TEST_F(ReceiptFormat, AStoredFormatCreatesOnlyFormatElements) {
  std::string text;
  {
    auto model = Open(7);
    auto* foreign = new TGButton(model->Panel());
    foreign->SetName("Intruder");
    foreign->SetParent(model->Line(3));
    InsertInto(*model, model->Line(3), TFieldFormat::StaticClass());
    text = model->PanelText();
  }
  ASSERT_NE(text.find("TGButton"), std::string::npos);
  auto model = Open(7, text);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(model->Panel()->FindComponent("Intruder"), nullptr);
  EXPECT_NE(model->Panel()->FindComponent("Format3"), nullptr);
}

TEST_F(ReceiptFormat, LinesAreNeitherDeletedMovedNorPasted) {
  auto model = Open(7);
  TLineFormat* dish = model->Line(3);
  struct Case {
    TDesignAction Action;
    bool OnLine, OnElement;
  };
  TxFormat* field = InsertInto(*model, dish, TFieldFormat::StaticClass());
  for (const Case& c : {Case{daSelect, true, true}, Case{daDelete, false, true}, Case{daMove, false, true},
                        Case{daResize, true, true}, Case{daInsertInto, true, true}, Case{daEdit, true, true}}) {
    EXPECT_EQ(model->Surface().Allowed(dish, c.Action), c.OnLine) << c.Action;
    EXPECT_EQ(model->Surface().Allowed(field, c.Action), c.OnElement) << c.Action;
  }
  // The panel allows only selecting and editing.
  EXPECT_TRUE(model->Surface().Allowed(model->Panel(), daEdit));
  EXPECT_FALSE(model->Surface().Allowed(model->Panel(), daMove));
  model->Surface().Select(dish);
  EXPECT_FALSE(model->Surface().DeleteSelection());
  EXPECT_EQ(model->Line(3), dish);
  model->Surface().Select(field);
  EXPECT_TRUE(model->Surface().DeleteSelection());
  EXPECT_EQ(model->Panel()->FindComponent("Format3"), nullptr);
  for (const char* cls : {"TLineFormat", "TCycleFormat"}) EXPECT_FALSE(model->InsertAllowed(cls)) << cls;
  EXPECT_TRUE(model->InsertAllowed("TFieldFormat"));
}

// The designer's steps come back the last first: a move by the mouse, a
// delete, the inserts; a loaded format forgets them.
TEST_F(ReceiptFormat, UndoTakesBackInsertsDeletesAndMovesTheLastFirst) {
  auto model = Open(7);
  TLineFormat* dish = model->Line(3);
  InsertInto(*model, dish, TFieldFormat::StaticClass());
  TxFormat* second = InsertInto(*model, dish, TFieldFormat::StaticClass());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Name(), "Format3_1");
  // Dragged 20 to the right inside its line.
  const TScreenRect at = model->Surface().RootBounds(second);
  model->Surface().ClearSelection();
  model->MouseDown(at.Left + 4, at.Top + 4, false);
  model->Surface().MouseMove(at.Left + 24, at.Top + 4);
  model->MouseUp(at.Left + 24, at.Top + 4);
  const std::int32_t movedLeft = ObjectAs<TVisualComponent>(model->Panel()->FindComponent("Format3_1"))->Left();
  EXPECT_EQ(movedLeft, second->Left());
  EXPECT_GT(movedLeft, at.Left - model->Surface().RootBounds(dish).Left);
  // A line is no step: it stays.
  model->Surface().Select(model->Line(3));
  EXPECT_FALSE(model->DeleteSelection());
  model->Surface().Select(second);
  ASSERT_TRUE(model->DeleteSelection());
  EXPECT_EQ(model->Panel()->FindComponent("Format3_1"), nullptr);

  const auto left = [&](const char* name) {
    auto* c = ObjectAs<TVisualComponent>(model->Panel()->FindComponent(name));
    return c != nullptr ? c->Left() : -1;
  };
  ASSERT_TRUE(model->Undo());
  EXPECT_EQ(left("Format3_1"), movedLeft) << "the deleted element is back where it was moved";
  ASSERT_TRUE(model->Undo());
  EXPECT_LT(left("Format3_1"), movedLeft) << "the move is taken back";
  ASSERT_TRUE(model->Undo());
  EXPECT_EQ(left("Format3_1"), -1);
  EXPECT_NE(left("Format3"), -1);
  ASSERT_TRUE(model->Undo());
  EXPECT_EQ(left("Format3"), -1);
  EXPECT_FALSE(model->Undo());
  // The lines stand as before, with their captions.
  EXPECT_NE(model->Line(3), nullptr);
  EXPECT_EQ(model->Panel()->Width(), 300);
  EXPECT_EQ(model->Captions().size(), size_t(NamedLines(7)));

  InsertInto(*model, model->Line(3), TFieldFormat::StaticClass());
  EXPECT_TRUE(model->CanUndo());
  model->LoadFormat({});
  EXPECT_FALSE(model->CanUndo());
}

TEST_F(ReceiptFormat, FrameAndAlignmentToolsFollowTheSelection) {
  auto model = Open(7);
  TxFormat* a = InsertInto(*model, model->Line(3), TFieldFormat::StaticClass());
  TxFormat* b = InsertInto(*model, model->Line(3), TFieldFormat::StaticClass());
  TxFormat* image = InsertInto(*model, model->Line(3), TImageFormat::StaticClass());
  const auto states = [&](std::vector<TVisualComponent*> selection) {
    model->Surface().ClearSelection();
    for (TVisualComponent* c : selection) model->Surface().Select(c, true);
    return model->ToolStates();
  };
  // Nothing selected or the panel among the selection: no frame tools.
  EXPECT_FALSE(states({}).FramesEnabled);
  EXPECT_FALSE(states({a, model->Panel()}).FramesEnabled);
  // Lines are elements too; the walk stops at the panel, after a field format.
  EXPECT_TRUE(states({a, model->Line(3)}).FramesEnabled);
  EXPECT_TRUE(states({a, model->Panel()}).AlignEnabled);
  EXPECT_FALSE(states({a, model->Line(3)}).AlignEnabled);
  EXPECT_FALSE(states({a, image}).AlignEnabled);

  TReceiptToolStates s = states({a, b});
  EXPECT_TRUE(s.FramesEnabled);
  EXPECT_EQ(s.Sides, (std::array<bool, 4>{false, false, false, false}));
  EXPECT_EQ(s.VerAlign, (std::array<bool, 3>{false, true, false}));
  model->SetSide(btTop, true);
  model->SetHorAlign(thRight);
  s = model->ToolStates();
  EXPECT_EQ(s.Sides, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(s.HorAlign, (std::array<bool, 3>{false, false, true}));
  // A side every selected element has only then shows checked.
  model->Surface().ClearSelection();
  model->Surface().Select(a);
  model->SetAllSides(true);
  model->SetVerAlign(tvBottom);
  s = states({a, b});
  EXPECT_EQ(s.Sides, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(s.VerAlign, (std::array<bool, 3>{false, false, false}));
  model->SetAllSides(false);
  EXPECT_EQ(model->ToolStates().Sides, (std::array<bool, 4>{false, false, false, false}));
  EXPECT_TRUE(a->BorderType().Empty());
}

TEST_F(ReceiptFormat, TheAlignmentPaletteLinesElementsUpWithTheFirstButMovesNoLine) {
  auto model = Open(7);
  TLineFormat* dish = model->Line(3);
  TxFormat* first = InsertInto(*model, dish, TFieldFormat::StaticClass());
  TxFormat* second = InsertInto(*model, dish, TImageFormat::StaticClass());
  first->SetBounds(40, 2, 100, 16);
  second->SetBounds(200, 0, 10, 10);
  using TAlign = TReceiptFormatModel::TAlignMode;
  struct Case {
    TAlign Mode;
    std::int32_t Left, Top;
  };
  for (const Case& c : {Case{TAlign::Left, 40, 0}, Case{TAlign::Centre, 85, 0}, Case{TAlign::Right, 130, 0},
                        Case{TAlign::Top, 200, 2}, Case{TAlign::Middle, 200, 5}, Case{TAlign::Bottom, 200, 8}}) {
    second->SetBounds(200, 0, 10, 10);
    model->Surface().ClearSelection();
    model->Surface().Select(first, true);
    model->Surface().Select(second, true);
    model->Surface().Select(model->Line(4), true);
    model->AlignSelection(c.Mode);
    EXPECT_EQ(second->Left(), c.Left) << int(c.Mode);
    EXPECT_EQ(second->Top(), c.Top) << int(c.Mode);
    EXPECT_EQ(first->Left(), 40);
    EXPECT_EQ(model->Line(4)->Left(), 0);
    EXPECT_EQ(model->Line(4)->Top(), 4 + 3 * 29);
  }
}

TEST_F(ReceiptFormat, DataModeIsKeptWithTheFormatAndTurnedOnWhenOpened) {
  std::string text;
  {
    auto model = Open(7);
    EXPECT_FALSE(model->DataModeChecked());
    model->SetDataModeChecked(true);
    EXPECT_TRUE(DataMode());
    text = model->PanelText();
  }
  SetDataMode(false);
  auto model = Open(7, text);
  EXPECT_TRUE(model->DataModeChecked());
  EXPECT_TRUE(DataMode());
  model->SetDataModeChecked(false);
  EXPECT_FALSE(DataMode());
  EXPECT_EQ(model->Panel()->Tag(), 0);
}

TEST(ReceiptKind, CheckViewFormatTypesMapToTheirKinds) {
  struct Case {
    TVQ7FormType Type;
    std::int32_t Kind;
  };
  for (const Case& c : {Case{ftDishRestFormat, 54}, Case{ftInventoryFormat, 74}, Case{ftReserveChartFormat, 101},
                        Case{ftCheckFormat, 7}, Case{ftUnknown, 7}, Case{ftOrderFormat, 7}})
    EXPECT_EQ(ReceiptKindOfFormType(c.Type), c.Kind) << int(c.Type);
}

}  // namespace
}  // namespace vq::test

// The GUI namespace on the manager: its constants, the neutral dialogs (a
// loop waiting for the user ends by the step limit), the kept tags, and the
// run-time members over real cash-screen components on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>

#include <memory>
#include <string>
#include <vector>

#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/buttonpanel.h"
#include "cashscreen/savingpanel.h"
#include "cashscreen/screenhost.h"
#include "check/checkitem.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "checkview/checkview.h"
#include "guiscript.h"
#include "rtl/list.h"
#include "rtl/varrec.h"
#include "script/checkns.h"
#include "script/engine/engine.h"
#include "script/guins.h"
#include "script/scriptsmanager.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

using script::GUINameSpace;

TEST(GUINamespace, ConstantsKeepTheirValues) {
  const struct {
    const char* Expression;
    int64_t Value;
  } cases[] = {{"clBlack", 0},
               {"clMaroon", 0x80},
               {"clBlue", 0xFF0000},
               {"clRed", 0xFF},
               {"clWhite", 0xFFFFFF},
               {"clLtGray", 0xC0C0C0},
               {"mbYes + mbNo", 3},
               {"mbOK", 4},
               {"mbHelp", 1024},
               {"mbYesToAll", 512},
               {"ID_OK", 1},
               {"ID_YES", 6},
               {"ID_HELP", 9},
               {"SW_HIDE", 0},
               {"SW_MAXIMIZE", 3},
               {"SW_SHOWDEFAULT", 10},
               {"Ord(mtConfirmation)", 3}};
  std::string body = "var R: array[0..16] of integer;\nprocedure F;\nbegin\n";
  for (size_t i = 0; i < std::size(cases); ++i)
    body += "  R[" + std::to_string(i) + "] := " + cases[i].Expression + ";\n";
  body += "end;\nfunction Get(I: integer): integer; begin Result := R[I]; end;";
  TScript script(body);
  ASSERT_EQ(script.Run("F"), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<script::TValue> args{script::TValue::Int(int64_t(i))};
    script::TValue result;
    ASSERT_TRUE(script.Engine().RunProcedure(script.Engine().FindProcedure("Get"), args, &result));
    EXPECT_EQ(result.I, cases[i].Value) << cases[i].Expression;
  }
}

TEST(GUINamespace, DialogsAndProgramControlAnswerAtOnce) {
  TScript script(
      "var R: integer; S, Flags: string;\n"
      "procedure Flag(B: boolean); begin if B then Flags := Flags + '1' else Flags := Flags + '0'; end;\n"
      "procedure F;\n"
      "begin\n"
      "  GUI.ShowMessage('shown to nobody');\n"
      "  R := GUI.MessageDlg('x', mtInformation, mbOK, 0) + GUI.VQMessageDlg('y', 2, mbYes + mbNo, 5)\n"
      "     + GUI.MessageDlgEx('z', mtWarning, mbOK, 'Go;Stay');\n"
      "  S := GUI.InputBox('a', 'b', 'c', false);\n"
      "  GUI.CmdExec('touch /tmp/never');\n"
      "  Flag(GUI.CmdExecWithFlags('touch /tmp/never', SW_HIDE, true));\n"
      "  Flag(GUI.SwitchToProgram('Other', 'TOther'));\n"
      "  GUI.Minimize(); GUI.Hide();\n"
      "  Flag(GUI.CheckFormInPayMode); Flag(GUI.CheckFormInCouponMode); Flag(GUI.CanAddNextDish);\n"
      "  Flag(GUI.FindComponentByName('btnPay') = nil);\n"
      "end;");
  ASSERT_EQ(script.Run("F"), "");
  EXPECT_EQ(script.Int("R"), 0);
  EXPECT_EQ(script.Str("S"), "c");
  // No program started, no order in pay mode, no coupon mode, dishes may be added, no screen components.
  EXPECT_EQ(script.Str("Flags"), "000011");
}

TEST(GUINamespace, ALoopWaitingForTheUserEndsByTheStepLimit) {
  TScript script(
      "procedure Ask;\n"
      "begin\n"
      "  repeat until GUI.MessageDlg('Sure?', mtConfirmation, mbYes + mbNo, 0) = ID_YES;\n"
      "end;");
  // The default limit takes seconds of dialogs to reach; the limit is the same check at any size.
  script.Engine().Limits.MaxSteps = 100'000;
  const std::string error = script.Run("Ask");
  EXPECT_EQ(script.Engine().LastError().Code, script::erStepLimit) << error;
  EXPECT_NE(error.find("Step limit"), std::string::npos) << error;
}

TEST(GUINamespace, PayModeIsAnOpenedOrFixedReceiptFirstInTheOrder) {
  const struct {
    TDrawItemState State;
    bool Receipt, PayMode;
  } cases[] = {{disOpened, true, true},  {disFixed, true, true},    {disPrinted, true, false},
               {disClosed, true, false}, {disOpened, false, false}, {disFixed, false, false}};
  TScript script("var B: boolean; procedure P; begin B := GUI.CheckFormInPayMode; end;");
  for (const auto& c : cases) {
    TOrder order;
    auto* sessions = new TOrderSessions;
    order.SetSessions(sessions);
    auto* session = new TOrderSession;
    session->SetUNI(1);
    sessions->Add(session);
    TCheckItem* first = c.Receipt ? static_cast<TCheckItem*>(new tPrintCheckItem) : new TServLine;
    first->SetUNI(2);
    first->PutState(c.State);
    session->GetLines()->Add(first);
    script::CheckNameSpace().CurrentOrderSource = [&] { return &order; };
    ASSERT_EQ(script.Run("P"), "");
    EXPECT_EQ(script.Int("B") != 0, c.PayMode) << int(c.State) << (c.Receipt ? " receipt" : " service line");
  }
  script::CheckNameSpace().CurrentOrderSource = [] { return static_cast<TOrder*>(nullptr); };
  ASSERT_EQ(script.Run("P"), "");
  EXPECT_EQ(script.Int("B"), 0) << "no order";
  script::CheckNameSpace().CurrentOrderSource = nullptr;
}

TEST(GUINamespace, TagsOutliveTheExecutorThatWroteThem) {
  {
    TScript writer("procedure W; begin GUI.Tag := 42; GUI.StrTag := 'kept'; end;");
    ASSERT_EQ(writer.Run("W"), "");
  }
  TScript reader("var T: integer; S: string; procedure R; begin T := GUI.Tag; S := GUI.StrTag; end;");
  ASSERT_EQ(reader.Run("R"), "");
  EXPECT_EQ(reader.Int("T"), 42);
  EXPECT_EQ(reader.Str("S"), "kept");
  GUINameSpace().Tag = 0;
  GUINameSpace().StrTag.clear();
}

TEST(GUINamespace, HandlersCompileThroughTheScriptsManager) {
  script::TvqScriptsManager manager;
  const std::vector<std::string> lines = {
      "procedure btnPayClick(Sender: TObject);",
      "var Panel: TVisualComponent;",
      "begin",
      "  Panel := GUI.FindComponentByName('pnlDishes');",
      "  if (Panel <> nil) and (Panel.Parent = nil) then Panel.SetFocus;",
      "  if GUI.MessageDlg('Pay?', mtConfirmation, mbYes + mbNo, 0) = ID_YES then GUI.ShowMessage(GUI.StrTag);",
      "end;",
      "begin",
      "end."};
  ASSERT_EQ(manager.CompileScript("FormEventsTest", lines), 0)
      << (manager.GetErrors("FormEventsTest").Count() ? manager.GetErrors("FormEventsTest").Items(0)->Text : "");
  EXPECT_GE(manager.GetProcedureNames("FormEventsTest").IndexOf("BTNPAYCLICK"), 0);
}

// A one-level button panel over show items, shown by a screen host window.
struct TPanelScreen : TObject {
  std::vector<std::unique_ptr<TCShowItem>> Items;
  TList Level;
  TButtonPanel* Panel;
  std::unique_ptr<TScreenHostWidget> Host;

  explicit TPanelScreen(int count) {
    EnsureApplication();
    auto root = std::make_unique<TGPanel>();
    root->SetBounds(0, 0, 400, 300);
    Panel = new TButtonPanel(root.get());
    Panel->SetParent(root.get());
    Panel->SetBounds(0, 0, 400, 200);
    for (int i = 0; i < count; ++i) {
      Items.push_back(std::make_unique<TCShowItem>());
      Items.back()->Text = "Item " + std::to_string(i);
      Level.Add(Items.back().get());
    }
    Panel->OnGetChilds = MethodOf<&TPanelScreen::GetChilds>(this);
    Panel->SetRowCount(2);
    Panel->SetColCount(2);
    Panel->BuildGrid();
    Panel->LayoutGrid();
    Panel->RedrawLevel();
    Host = std::make_unique<TScreenHostWidget>(std::move(root));
  }
  TList* GetChilds(TObject*) { return &Level; }
};

TEST(GUINamespace, AButtonPanelsSelectedItemFocusesThatObjectsButton) {
  TPanelScreen screen(3);
  TScript script(
      "var Count: integer; Outside, Second: boolean; Read: TObject;\n"
      "procedure Select(P: TCustomButtonPanel; O: TObject);\n"
      "begin\n"
      "  P.SelectedItem := O;\n"
      "  Read := P.SelectedItem;\n"
      "  Count := P.LevelObjectCount;\n"
      "  Outside := (P.LevelObject[3] = nil) and (P.LevelObject[-1] = nil);\n"
      "  Second := P.LevelObject[1] = O;\n"
      "end;");
  TObject* second = screen.Items[1].get();
  ASSERT_EQ(script.Run("Select", {TVarRec(static_cast<TObject*>(screen.Panel)), TVarRec(second)}), "");
  ASSERT_NE(screen.Panel->FocusedButton(), nullptr);
  EXPECT_EQ(screen.Panel->GetFocusedData(), second);
  EXPECT_EQ(script.Int("Count"), 3);
  EXPECT_TRUE(script.Int("Outside"));
  EXPECT_TRUE(script.Int("Second"));
  EXPECT_NE(script.Int("Read"), 0);
}

TEST(GUINamespace, ACheckViewsCurItemIndexMovesTheView) {
  TCheckView view;
  view.SetBounds(0, 0, 300, 400);
  auto* lines = new TCheckItemList;
  for (int i = 0; i < 4; ++i) lines->AddItem(new TCheckItem);
  view.SetItems(lines);
  view.CalcItemPositions();
  TScript script(
      "var Was, Count: integer; procedure Move(V: TCheckView; I: integer); "
      "begin Was := V.CurItemIndex; V.CurItemIndex := I; Count := V.Lines.Count; end;");
  ASSERT_EQ(script.Run("Move", {TVarRec(static_cast<TObject*>(&view)), 2}), "");
  EXPECT_EQ(script.Int("Was"), 0);
  EXPECT_EQ(script.Int("Count"), 4);
  EXPECT_EQ(view.ItemIndex(), 2);
}

TEST(GUINamespace, ActiveControlIsTheFocusedComponentOfTheActiveForm) {
  EnsureApplication();
  auto root = std::make_unique<TGPanel>();
  root->SetBounds(0, 0, 300, 200);
  auto* editor = new TGEditor(root.get());
  editor->SetParent(root.get());
  editor->SetBounds(10, 10, 100, 30);
  TGEditor* other = new TGEditor(root.get());
  other->SetParent(root.get());
  other->SetBounds(10, 50, 100, 30);
  TScreenHostWidget host(std::move(root));
  host.setWindowTitle("Screen");
  host.show();
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

  TScript script(
      "var Focused, FormSeen: boolean; Caption: string;\n"
      "procedure Probe(Expected, Next: TVisualComponent);\n"
      "begin\n"
      "  Focused := GUI.ActiveControl = Expected;\n"
      "  FormSeen := GUI.ActiveForm <> nil;\n"
      "  Caption := GUI.ActiveForm.Caption;\n"
      "  Next.SetFocus;\n"
      "end;");
  ASSERT_TRUE(host.SetActiveControl(editor));
  ASSERT_EQ(script.Run("Probe", {TVarRec(static_cast<TObject*>(editor)), TVarRec(static_cast<TObject*>(other))}), "");
  EXPECT_TRUE(script.Int("Focused"));
  EXPECT_TRUE(script.Int("FormSeen"));
  EXPECT_EQ(script.Str("Caption"), "Screen");
  EXPECT_EQ(host.ActiveControl(), other) << "SetFocus moves the focus on the component's host";
}

}  // namespace
}  // namespace vq::test

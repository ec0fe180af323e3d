// The form's event scripts: the known event types and their headings, the
// rows of a button's events, the skeleton of a new handler, headings written
// otherwise, the twin script events' procedures renamed once on loading,
// and which form details keep scripts.
#include "designers/forms/formevents.h"

#include <gtest/gtest.h>

#include "cashscreen/bbuttons.h"
#include "designers/forms/formeditor.h"
#include "domain/halls/screenforms.h"

namespace vq {
namespace {

TEST(FormEvents, TypesAndHeadings) {
  const std::pair<const char*, int> cases[] = {
      {"TNotifyEvent", 1}, {"tonmouse", 2}, {"TOnOperation", 10}, {"TOnRefObject", 25}, {"TOnAfterOperation", 30},
      {"TNoSuchEvent", 0}, {"", 0}};
  for (auto [name, index] : cases) EXPECT_EQ(EventTypeIndex(name), index) << name;
  EXPECT_EQ(EventHeadingTemplate(19), EventHeadingTemplate(1)) << "19 repeats 1 and is never found by name";
  EXPECT_EQ(EventHeading(2, "btnPayOnClickScript"),
            "procedure btnPayOnClickScript(Sender: TObject; XCoord, YCoord: integer);");
  EXPECT_EQ(EventHeading(27, "Card"),
            "procedure Card(IntfID, EntranceCardType: integer; CardCode: string; VQCardInfo: TVQCardInfo; var res: "
            "integer);");
  EXPECT_EQ(EventHeading(0, "x"), "");
}

TEST(FormEvents, AButtonsClickRowIsItsScriptTwin) {
  TGButton button;
  button.SetName("btnPay");
  const TPropInfo* click = button.ClassType()->FindProperty("OnClick");
  const TPropInfo* script = button.ClassType()->FindProperty("OnClickScript");
  ASSERT_TRUE(click && script);
  EXPECT_TRUE(EventRowDisabled(&button, click)) << "the plain event has a twin";
  EXPECT_FALSE(EventRowDisabled(&button, script));
  EXPECT_EQ(EventRowName(script->Name), "OnClick");
  EXPECT_EQ(EventRowName("OnScriptTestSCRIPT"), "OnTest");
  EXPECT_EQ(EventHandlerName(&button, script), "btnPayOnClickScript");
  EXPECT_EQ(EventHandlerName(nullptr, script), "OnClickScript");
}

TEST(FormEvents, NewHandlerSkeletonAndHeadingsFoundAsWholeLines) {
  const int type = EventTypeIndex("TOnMouse");
  std::vector<std::string> lines{"var Counter: integer;"};
  ASSERT_EQ(EventHeadingLine(lines, "btnPayOnClickScript", type), -1);
  int line = -1, column = -1;
  AppendHandlerSkeleton(lines, EventHeading(type, "btnPayOnClickScript"), line, column);
  EXPECT_EQ(lines, (std::vector<std::string>{"var Counter: integer;", "",
                                             "procedure btnPayOnClickScript(Sender: TObject; XCoord, YCoord: integer);",
                                             "begin", "  ", "end;"}));
  EXPECT_EQ(line, 4);
  EXPECT_EQ(column, 2);
  // A second opening finds the heading (without case) and appends nothing.
  lines[2] = "PROCEDURE btnPayOnClickScript(Sender: TObject; XCoord, YCoord: INTEGER);";
  EXPECT_EQ(EventHeadingLine(lines, "btnPayOnClickScript", type), 2);
  // Other spacing is another line: not recognised.
  lines[2] = "procedure btnPayOnClickScript(Sender: TObject;XCoord, YCoord: integer);";
  EXPECT_EQ(EventHeadingLine(lines, "btnPayOnClickScript", type), -1);
  EXPECT_EQ(EventHeadingLine(lines, "btnPayOnClickScript", 0), -1);
  // An empty script gets no empty line first.
  std::vector<std::string> empty;
  AppendHandlerSkeleton(empty, "procedure A(Sender: TObject);", line, column);
  EXPECT_EQ(empty.front(), "procedure A(Sender: TObject);");
  EXPECT_EQ(line, 2);
}

TEST(FormEvents, TwinScriptProceduresAreRenamedOnceOnLoading) {
  EXPECT_EQ(NormaliseTwinScriptEvent("procedure FormCreate(Sender: TObject);\r\nFormCreateX;\r\nFormCreate \r\n",
                                     "FormCreate"),
            "procedure FormCreateScript(Sender: TObject);\r\nFormCreateX;\r\nFormCreateScript \r\n");
  EXPECT_EQ(NormaliseTwinScriptEvent("procedure FormCreateScript(Sender: TObject);", "FormCreate"),
            "procedure FormCreateScript(Sender: TObject);");
  EXPECT_EQ(NormaliseTwinScriptEvent("x FormCreate(", "FormCreate"), "x FormCreate(")
      << "one character after the name is not enough";

  const std::string stored =
      "object DesignForm: TvqStoredForm\r\n"
      "  OnCreate = FormCreate\r\n"
      "  object EventsStorage: TCashFormEventStorage\r\n"
      "    EventHandlers.Strings = (\r\n"
      "      'procedure FormCreate(Sender: TObject);'\r\n"
      "      'begin'\r\n"
      "      'end;')\r\n"
      "  end\r\n"
      "end\r\n";
  TFormEditorModel model;
  model.LoadForm(stored);
  TCashFormEventStorage* storage = FindEventStorage(model.DesignForm());
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(storage->EventHandlers()->Strings(0), "procedure FormCreateScript(Sender: TObject);");
  const std::string once = model.GetFormText();
  EXPECT_NE(once.find("OnCreate = FormCreate\r\n"), std::string::npos) << "the binding keeps its name";
  model.LoadForm(once);
  EXPECT_EQ(model.GetFormText(), once) << "loading again changes nothing more";
}

TEST(FormEvents, OnlyDetailsFromTheFirstScriptedIdentKeepScripts) {
  for (const auto& [ident, scripted] : {std::pair{500000, false}, std::pair{500001, true}}) {
    TVQ7FormDetail detail(ident);
    TFormEditorModel model(&detail);
    model.LoadForm("object DesignForm: TvqStoredForm\r\nend\r\n");
    EXPECT_EQ(model.EventsTab(), scripted) << ident;
    EXPECT_EQ(FindEventStorage(model.DesignForm()) != nullptr, scripted) << ident;
  }
}

}  // namespace
}  // namespace vq

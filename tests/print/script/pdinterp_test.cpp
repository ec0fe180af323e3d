#include <gtest/gtest.h>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/script/pdinterp.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"

namespace vq {
namespace {

using VT = TPDVarType;

// A report over one dataset "Lines" (Name, Price, Qty) with a title band and
// a master band that prints each line's name in memLine.
struct ScriptedReport {
  TPDReport report;
  TPDDataSource source;
  TPDDocument* doc;
  TPDDataSet* lines;
  TPDBand* title;
  TPDBand* master;
  TPDMemo* memTitle;
  TPDMemo* memLine;

  ScriptedReport() {
    doc = report.AddPage();
    doc->SetName("Sheet1");
    doc->SetHeight(40);
    report.TwoPasses = false;
    report.SetWidth(20);
    lines = new TPDDataSet;
    lines->SetName("Lines");
    lines->SetSystemName("Lines");
    lines->FieldDefs()->AddField(VT::vtString, "Name");
    lines->FieldDefs()->AddField(VT::vtFrac, "Price");
    lines->FieldDefs()->AddField(VT::vtInteger, "Qty");
    const std::vector<std::tuple<const char*, int64_t, int64_t>> rows = {
        {"Tea", 2'500'000, 1}, {"Cake", 4'000'000, 2}, {"Soup", 6'000'000, 3}};
    lines->SetRawRecCount(int32_t(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      lines->SetValueAt(int(r), 0, VarFromStr(std::get<0>(rows[r])));
      lines->SetValueAt(int(r), 1, VarFromFrac(std::get<1>(rows[r])));
      lines->SetValueAt(int(r), 2, VarFromInt(std::get<2>(rows[r])));
    }
    source.AddDataSet(lines);
    report.SetDataSource(&source);
    title = AddBand(btReportTitle, 1, "", "bndTitle");
    memTitle = AddMemo(title, "Title", "memTitle");
    master = AddBand(btMasterData, 2, "Lines", "bndLines");
    master->Header()->StoreSize(0);
    master->Body()->StoreSize(1);
    master->Footer()->StoreSize(0);
    memLine = AddMemo(master, "[Name]", "memLine");
  }
  TPDBand* AddBand(TPDBandType type, int top, const std::string& dataSet, const std::string& name) {
    auto* b = new TPDBand(doc);
    b->StoreTop(top);
    b->SetBandType(type);
    b->SetName(name);  // after the type, which names the band after itself
    b->SetHeight(1);
    b->SetDataSetName(dataSet);
    return b;
  }
  TPDMemo* AddMemo(TPDBand* band, const std::string& text, const std::string& name) {
    auto* m = new TPDMemo(band);
    m->SetName(name);
    m->SetWidth(20);
    m->Content()->Add(text);
    return m;
  }
  TIFPSPDInterpretator& Interpreter() { return *dynamic_cast<TIFPSPDInterpretator*>(report.Interpreter()); }
  std::string Run() {
    report.Prepare();
    return report.Printer()->OutBufList()->GetText();
  }
};

void SetLines(TStringList* list, const std::string& text) { list->SetText(text); }

TEST(LayoutScriptProgram, EventsBecomeProceduresInTreeOrder) {
  ScriptedReport r;
  SetLines(r.memTitle->Script(), "begin\r\n  memTitle.Text := 'x';\r\nend");
  SetLines(r.master->BeforeStart(), "begin end");
  SetLines(r.master->AfterFinish(), "var i: integer;\r\nbegin i := 1; end");
  r.master->Filter = "Lines.Qty > 1";
  SetLines(r.memLine->Script(), "begin end");
  TIFPSPDInterpretator& interp = r.Interpreter();
  interp.BuildProgram(nullptr, nullptr);
  EXPECT_EQ(interp.ProgramText(),
            "procedure memTitleProc();\r\nbegin\r\n  memTitle.Text := 'x';\r\nend\r\n;\r\n"
            "procedure BeforeStartbndLinesProc();\r\nbegin end\r\n;\r\n"
            "procedure AfterFinishbndLinesProc();\r\nvar i: integer;\r\nbegin i := 1; end\r\n;\r\n"
            "procedure FilterbndLinesProc();\r\nbegin\r\n  Filter := (Lines.Qty > 1);\r\nend;\r\n"
            "procedure memLineProc();\r\nbegin end\r\n;\r\n"
            "begin end.");
  EXPECT_TRUE(interp.DoCompile()) << interp.GetCompileMessage();
}

TEST(LayoutScriptProgram, FilterOnlyBandGivesOneProcedureAndEmptyFilterNone) {
  for (const char* filter : {"Lines.Qty > 1", ""}) {
    ScriptedReport r;
    r.master->Filter = filter;
    TIFPSPDInterpretator& interp = r.Interpreter();
    interp.BuildProgram(nullptr, nullptr);
    const std::string expected =
        *filter ? "procedure FilterbndLinesProc();\r\nbegin\r\n  Filter := (Lines.Qty > 1);\r\nend;\r\nbegin end."
                : "begin end.";
    EXPECT_EQ(interp.ProgramText(), expected) << filter;
  }
}

TEST(LayoutScriptProgram, DataSetsStayOnlyWhenTheTextNamesThem) {
  struct Case {
    const char* script;
    bool kept;
  };
  const Case cases[] = {
      {"begin memLine.Text := Lines.Name; end", true},
      {"begin { Lines.Name is not read } end", true},  // a plain text search
      {"begin memLine.Text := 'Lines'; end", false},
  };
  for (const Case& c : cases) {
    ScriptedReport r;
    SetLines(r.memLine->Script(), c.script);
    TIFPSPDInterpretator& interp = r.Interpreter();
    interp.Compile();
    EXPECT_EQ(interp.UsedDataSets.IndexOf("Lines") >= 0, c.kept) << c.script;
  }
}

TEST(LayoutScriptProgram, RecordsDeclareRecCountOnlyWithoutSuchAField) {
  for (bool ownField : {false, true}) {
    ScriptedReport r;
    if (ownField) {
      r.lines->FieldDefs()->AddField(VT::vtInteger, "RecCount");
      r.lines->ResizeTables();
    }
    SetLines(r.memLine->Script(), "begin memLine.Text := IntToStr(Lines.RecCount); end");
    TIFPSPDInterpretator& interp = r.Interpreter();
    interp.Compile();
    ASSERT_NE(interp.Engine().RecordMember("LINES", "RecCount"), nullptr);
    EXPECT_EQ(interp.Engine().RecordMember("LINES", "Name") != nullptr, true);
    // A RecCount field is the record's member, filled from the rows (0 here).
    EXPECT_EQ(r.Run(), ownField ? "Title\r\n0\r\n0\r\n0\r\n" : "Title\r\n3\r\n3\r\n3\r\n");
  }
}

TEST(LayoutScriptRun, BandScriptWritesAMemoAndFilterDropsRows) {
  ScriptedReport r;
  SetLines(r.memLine->Script(), "begin\r\n  if Lines.Qty = 3 then memLine.Text := 'Scripted ' + Lines.Name;\r\nend");
  r.master->Filter = "Lines.Qty >= 2";
  EXPECT_EQ(r.Run(), "Title\r\nCake\r\nScripted Soup\r\n");
}

TEST(LayoutScriptRun, ChangedMembersAreWrittenBackAndAppendAddsARow) {
  ScriptedReport r;
  SetLines(r.master->BeforeStart(), "begin Lines.Name := 'First'; end");
  SetLines(r.memLine->Script(), "begin if Lines.Qty = 1 then Lines.Price := 9.5; end");
  r.Run();
  EXPECT_EQ(VarToText(r.lines->GetValueAt(0, 0)), "First");
  EXPECT_EQ(r.lines->GetValueAt(0, 1).Value, 9'500'000);
  // Untouched rows keep their values.
  EXPECT_EQ(r.lines->GetValueAt(1, 1).Value, 4'000'000);

  // Without a band that prints, Append does nothing.
  ScriptedReport none;
  SetLines(none.memTitle->Script(), "begin Append(); Post(); end");
  EXPECT_NO_THROW(none.Run());
  EXPECT_EQ(none.lines->RawRecCount(), 3);
}

TEST(LayoutScriptRun, ReportVariablesAndLayoutFunctionsReachScripts) {
  ScriptedReport r;
  r.report.IVars()->Add("Total", VT::vtInteger);
  r.report.MaketName = "Bill";
  r.memTitle->Content()->Clear();
  r.memTitle->Content()->Add("[Total]");
  SetLines(r.title->BeforeStart(), "begin Total := Length(MaketName()) + 38; end");
  SetLines(r.memLine->Script(),
           "begin memLine.Text := MaketName() + IntToStr(RecNo()) + IntToStr(RecCount()) + IntToStr(PageNo()); end");
  EXPECT_EQ(r.Run(), "42\r\nBill131\r\nBill231\r\nBill331\r\n");
}

TEST(LayoutScriptRun, ScriptsSeeTheirOwnBandTypesDatesAndTheReport) {
  struct Case {
    const char* script;
    std::string printed;
  };
  const Case cases[] = {
      // The scripts' list has btChildBand before btNone: values cross by name.
      {"if bndLines.BandType = btMasterData then memLine.Text := 'master'", "master"},
      {"bndTitle.BandType := btNone; if bndTitle.BandType = btNone then memLine.Text := 'none'", "none"},
      {"memLine.Text := IntToStr(Ord(bndTitle.BandType))", "0"},
      // Shift dates reach scripts as days, not milliseconds.
      {"memLine.Text := IntToStr(Trunc(CurShiftDate()))", std::to_string(int64_t(Date().Value()))},
      // The report's own global is bound.
      {"memLine.Text := REPORT.Name", "Report"},
      {"REPORT.IVars.Add('Extra'); memLine.Text := IntToStr(REPORT.IVars.IndexOf('Extra'))", "0"},
  };
  for (const Case& c : cases) {
    ScriptedReport r;
    r.report.SetName("Report");
    r.lines->SetRawRecCount(1);
    SetLines(r.memLine->Script(), std::string("begin ") + c.script + "; end");
    EXPECT_EQ(r.Run(), "Title\r\n" + c.printed + "\r\n") << c.script;
  }
  ScriptedReport r;
  SetLines(r.memTitle->Script(), "begin bndTitle.BandType := btNone; end");
  r.Run();
  EXPECT_EQ(r.title->BandType(), btNone);
}

TEST(LayoutScriptRun, UnknownEventsDoNothing) {
  ScriptedReport r;
  SetLines(r.memLine->Script(), "begin end");
  EXPECT_NO_THROW(r.report.Interpreter()->RunObjectEvent("NoSuchObject"));
  EXPECT_EQ(r.report.Interpreter()->GetVariable("NoSuchVariable").Type, VT::vtNone);
}

TEST(LayoutScriptErrors, CompileFailureNamesTheObjectAndItsError) {
  ScriptedReport r;
  SetLines(r.memTitle->Script(), "begin end");
  SetLines(r.memLine->Script(), "begin memLine.Text := Nonsense; end");
  try {
    r.Run();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(std::string(e.what()).rfind("Could not compile script for object \"memLine\": ", 0) == 0) << e.what();
    EXPECT_NE(std::string(e.what()).find("Nonsense"), std::string::npos) << e.what();
  }
  // Each script alone compiles, but two procedures of one name do not.
  ScriptedReport twice;
  SetLines(twice.memLine->Script(), "begin end");
  twice.memTitle->SetName("memLineX");
  SetLines(twice.memTitle->Script(), "begin end;\r\nprocedure memLineProc();\r\nbegin end");
  EXPECT_THROW(twice.Run(), Exception);
}

TEST(LayoutScriptErrors, RunTimeErrorsAndRunawayScriptsStopThePrint) {
  ScriptedReport r;
  SetLines(r.memLine->Script(), "var i: integer;\r\nbegin i := 0; memLine.Text := IntToStr(10 div i); end");
  try {
    r.Run();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(std::string(e.what()).rfind("MEMLINEPROC: ", 0) == 0) << e.what();
    EXPECT_NE(std::string(e.what()).find(" at "), std::string::npos) << e.what();
  }
  EXPECT_EQ(r.report.Stage(), stDesign);

  ScriptedReport loop;
  SetLines(loop.memLine->Script(), "begin while true do ; end");
  loop.Interpreter().Engine().Limits.MaxSteps = 10'000;
  EXPECT_THROW(loop.Run(), Exception);
}

TEST(LayoutScriptErrors, TestCompileCountsFromTheScriptsFirstCharacter) {
  struct Case {
    const char* script;
    bool ok;
    int position;
  };
  const Case cases[] = {
      {"begin end", true, 0},
      {"Nonsense", false, 1},
      {"begin x := 1; end", false, 7},
      {"begin\r\n  memLine.Text := Lines.Nam; end", false, 32},
  };
  for (const Case& c : cases) {
    ScriptedReport r;
    std::string error;
    int32_t position = -1;
    r.Interpreter().NeedsCompile = false;
    // The designer checks a script through the report's interpreter.
    EXPECT_EQ(r.report.Interpreter()->TestCompile(r.memLine, c.script, error, position), c.ok) << c.script;
    EXPECT_TRUE(r.Interpreter().NeedsCompile);
    if (!c.ok) {
      EXPECT_EQ(position, c.position) << c.script << ": " << error;
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(LayoutScriptNamespaces, ThePrintExecutorTakesOnlySysAndVq7) {
  int accepted = 0;
  std::vector<std::string> names;
  for (int i = 0; i < script::GlobalScriptNamespaces().NamespaceCount(); ++i) {
    script::TCommonScriptsNamespace* ns = script::GlobalScriptNamespaces().NamespaceAt(i);
    if (PrintMaketsScriptExecutor().AcceptsNamespace(ns)) {
      ++accepted;
      names.push_back(ns->ClassName());
    }
  }
  EXPECT_EQ(accepted, 2);
  EXPECT_EQ(names.size(), 2u);
  ScriptedReport r;
  SetLines(r.memLine->Script(), "begin memLine.Text := SYS.GetClassName(memLine); end");
  const std::string text = r.Run();
  EXPECT_NE(text.find("TPDMemo"), std::string::npos) << text;
}

}  // namespace
}  // namespace vq

// Copy scripts: the grammar and its parse errors, variables collected by one
// table selecting the rows of later ones, the tasks a pass allows, and the
// run's messages reported once.
#include <gtest/gtest.h>

#include <map>

#include "localdb/base/copyscript.h"

namespace vq::test {
namespace {

using Row = std::map<std::string, std::int32_t>;

TCopyScript::TFieldValue Fields(const Row& row) {
  return [&row](const std::string& f) { return row.at(f); };
}

// The rows of each table that pass, in the order a pass visits the script's tables.
std::map<std::string, std::vector<std::int32_t>> Pass(TCopyScript& script,
                                                      const std::map<std::string, std::vector<Row>>& tables,
                                                      const char* idField) {
  std::map<std::string, std::vector<std::int32_t>> passed;
  for (const TScriptTable& t : script.Tables())
    for (const Row& row : tables.at(t.Name))
      if (script.RowPasses(t.Name, Fields(row))) {
        script.CollectOutputs(t.Name, Fields(row));
        passed[t.Name].push_back(row.at(idField));
      }
  return passed;
}

TEST(CopyScriptTest, VariablesOfOneTableSelectTheRowsOfTheNext) {
  const std::map<std::string, std::vector<Row>> tables = {
      {"MENUITEMS", {{{"SIFR", 1}, {"ID", 1}}, {{"SIFR", 3}, {"ID", 3}}}},
      {"PRICES",
       {{{"OBJECTID", 1}, {"ID", 10}},
        {{"OBJECTID", 2}, {"ID", 20}},
        {{"OBJECTID", 3}, {"ID", 30}},
        {{"OBJECTID", 5}, {"ID", 50}}}},
  };
  struct Case {
    const char* prices;
    std::vector<std::int32_t> passed;
  } cases[] = {
      {"PRICES Copy (OBJECTID = MI)", {10, 30}},
      {"PRICES Copy (NOT OBJECTID = MI)", {20, 50}},
      {"PRICES Copy (not  OBJECTID = mi)", {20, 50}},
      {"PRICES Copy (OBJECTID = 5)", {50}},
      {"PRICES Copy (NOT OBJECTID = 5, OBJECTID = MI)", {10, 30}},
      {"PRICES", {10, 20, 30, 50}},
  };
  for (const auto& c : cases) {
    TCopyScript script;
    script.SetText(std::string("MENUITEMS Copy {MI = SIFR}\r\n") + c.prices + "\r\n");
    auto passed = Pass(script, tables, "ID");
    EXPECT_EQ(passed["PRICES"], c.passed) << c.prices;
    EXPECT_EQ(passed["MENUITEMS"], (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(script.Variable("mi")->Tuples.size(), 2u);
    script.ClearVariables();
    EXPECT_TRUE(script.Variable("MI")->Tuples.empty());
  }
}

TEST(CopyScriptTest, LinesNameTablesTasksConditionsAndOutputs) {
  TCopyScript script;
  script.SetText("  menuitems Copy {MI = SIFR, MC = SIFR+CATEG}\n\nPRICES (OBJECTID+TYPE = MC)\nCATEGS Remove\n");
  ASSERT_EQ(script.Tables().size(), 3u);
  EXPECT_EQ(script.Tables()[0].Name, "MENUITEMS");
  EXPECT_TRUE(script.Tables()[0].TaskGiven);
  EXPECT_EQ(script.Tables()[0].Task, TCopyTask::Copy);
  EXPECT_FALSE(script.Tables()[1].TaskGiven);
  EXPECT_EQ(script.Tables()[2].Task, TCopyTask::Remove);
  EXPECT_EQ(script.Variable("MC")->Width, 2);
  ASSERT_EQ(script.Conditions("PRICES").size(), 1u);
  EXPECT_EQ(script.Conditions("prices")[0]->Fields, (std::vector<std::string>{"OBJECTID", "TYPE"}));
  EXPECT_EQ(script.Conditions("PRICES")[0]->Line, 3);
  EXPECT_EQ(script.Outputs("MENUITEMS").size(), 2u);
  EXPECT_EQ(script.Text(),
            "  menuitems Copy {MI = SIFR, MC = SIFR+CATEG}\r\n\r\nPRICES (OBJECTID+TYPE = MC)\r\nCATEGS Remove\r\n");
}

TEST(CopyScriptTest, ParseErrorsCarryTheirNumberLineAndText) {
  struct Case {
    const char* script;
    int number;
    const char* message;
  } cases[] = {
      {"1MENU Copy", 1, "QDB copy script: Invalid Table Name '1MENU' in line 1."},
      {"MENU Copy\nPRICES (OBJ- = 5)", 2, "QDB copy script: Invalid Field Name 'OBJ-' in line 2."},
      {"PRICES Copy extra", 3, "QDB copy script: Unknown parameter 'extra' in line 1."},
      {"PRICES Copy (OBJECTID = MI)", 5, "QDB copy script: Invalid variable name 'MI' in line 1."},
      {"MENU Copy {1MI = SIFR}", 5, "QDB copy script: Invalid variable name '1MI' in line 1."},
      {"PRICES Copi", 8, "QDB copy script: Invalid Task identifier 'Copi' in line 1."},
      {"PRICES Copy (A+B = 5)", 9, "QDB copy script: Invalid Fixed Field 'A+B' values count in line 1"},
      {"MENU Copy {MI = SIFR}\nPRICES Copy (A+B = MI)", 10,
       "QDB copy script: Fields 'A+B' count in condition and key values count mismatch in line 2"},
      {"MENU Copy {MI = SIFR}\nMODS Copy {MI = A+B}", 10,
       "QDB copy script: Fields 'A+B' count in condition and key values count mismatch in line 2"},
  };
  for (const auto& c : cases) {
    TCopyScript script;
    script.SetText("KEPT Copy");
    try {
      script.SetText(c.script);
      ADD_FAILURE() << c.script;
    } catch (const EParseError& e) {
      EXPECT_EQ(e.ErrorNumber(), c.number) << c.script;
      EXPECT_EQ(e.Message(), c.message);
    }
    // A failed parse leaves nothing: neither the old nor the new script.
    EXPECT_TRUE(script.Tables().empty());
    EXPECT_EQ(script.Text(), "");
  }
}

TEST(CopyScriptTest, PassesAllowTheirTasksOnly) {
  using T = TCopyTask;
  struct Case {
    T context;
    std::vector<T> allowed;
  } cases[] = {{T::View, {T::View}},
               {T::Copy, {T::View, T::Copy, T::Move, T::Remove}},
               {T::Move, {T::View, T::Copy, T::Move, T::Remove}},
               {T::Remove, {T::View, T::Remove}},
               {T::Verify, {T::Verify}}};
  for (const auto& c : cases)
    for (T task : {T::View, T::Copy, T::Move, T::Remove, T::Verify})
      EXPECT_EQ(CopyTaskAllowed(task, c.context),
                std::find(c.allowed.begin(), c.allowed.end(), task) != c.allowed.end())
          << CopyTaskName(task) << " in " << CopyTaskName(c.context);
}

TEST(CopyScriptTest, MessagesReachTheCallbackOncePerRun) {
  std::vector<std::pair<int, std::string>> got;
  TCopyMessages messages([&](int kind, const std::string& text) { got.emplace_back(kind, text); });
  for (int row = 0; row < 3; ++row) messages.Report(71, {"PRICES", "VALUE", "VALUE"});
  messages.Report(79, {"1", "3"});
  messages.Report(80, {"PRICES", "7"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].second, "Type mismatch: Table 'PRICES': Fields VALUE -> VALUE.");
  EXPECT_EQ(got[1], (std::pair<int, std::string>{79, "Task 1 is not allowed in the context of Task 3."}));
  EXPECT_EQ(got[2].second, "Whole record missing (table: PRICES, recno: 7)");
  messages.Clear();  // a new run reports it again
  messages.Report(71, {"PRICES", "VALUE", "VALUE"});
  EXPECT_EQ(got.size(), 4u);
  // Without a callback nothing is reported, and nothing fails.
  TCopyMessages silent(nullptr);
  silent.Report(81, {"PRICES"});
}

TEST(CopyScriptTest, ProgramLinesParseBack) {
  EXPECT_EQ(TCopyScript::ScriptLine("MENUITEMS", TCopyTask::Copy, "", ""), "MENUITEMS Copy");
  const std::string line = TCopyScript::ScriptLine("PRICES", TCopyTask::Move, "OBJECTID = 5", "P = SIFR");
  EXPECT_EQ(line, "PRICES Move (OBJECTID = 5) {P = SIFR}");
  TCopyScript script;
  script.SetText(line);
  EXPECT_EQ(script.Tables()[0].Task, TCopyTask::Move);
  EXPECT_THROW(TCopyScript::ScriptLine("PRICES", TCopyTask::Copy, "", "P = SIFR"), EAssertionFailed);
}

}  // namespace
}  // namespace vq::test

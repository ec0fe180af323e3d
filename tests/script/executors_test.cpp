// Executors over fixture script items: program text, entry lines, the
// single-item fallback, rebuilds on data changes, the kind map and usage rules.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "domain/found_fixture.h"
#include "domain/periphery/scripts.h"
#include "kernel/errorkernel.h"
#include "rtl/stringlist.h"
#include "rtl/varrec.h"
#include "script/engine/engine.h"
#include "script/kindexecutors.h"

namespace vq::test {
namespace {

using namespace vq::script;

class ExecutorLogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> g(m_);
    lines_.emplace_back(line);
  }
  std::string All() const {
    std::lock_guard<std::mutex> g(m_);
    std::string all;
    for (const auto& l : lines_) all += l + "\n";
    return all;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

class ExecutorsTest : public FoundFixture {
 protected:
  ExecutorsTest() {
    scripts_ = Register(NewScriptCollection(kScriptsRefNo), kScriptsRefNo, "SCRIPTS");
    types_ = Register(NewScriptCollection(kScriptTypesRefNo), kScriptTypesRefNo, "SCRIPTTYPES");
    for (int32_t kind : {1, 2, 6, 7, 8, 9, 10, 11, 12})
      Item<TVQ7PasScriptType>(types_, kind,
                              [&](TVQ7PasScriptType* t) { t->SetName(dynstr040("Kind" + std::to_string(kind))); });
    log_ = std::make_shared<ExecutorLogLines>();
    ErrorKernel().SetLogFileInterface(0, log_);
  }
  ~ExecutorsTest() override { ErrorKernel().SetLogFileInterface(0, nullptr); }

  TVQ7PasScript* Script(int32_t ident, int32_t kind, const std::string& text) {
    return Item<TVQ7PasScript>(scripts_, ident, [&](TVQ7PasScript* s) {
      s->SetName(dynstr040("S" + std::to_string(ident)));
      s->FParent = TLinkToPasScriptType(kind);
      TStringList lines;
      lines.SetText(text);
      s->SetSomeScript(&lines);
      s->SetStatus(rsActive);
    });
  }

  TReferentCollection *scripts_, *types_;
  std::shared_ptr<ExecutorLogLines> log_;
};

// An auxiliary procedure after the entry's body is a procedure of the whole program.
const char* const kWithHelper = "begin\nend;\n\nprocedure Helper(n: integer);\nbegin\nend;";

TEST_F(ExecutorsTest, ProgramTextAndEntryLines) {
  TVq7OperationsScriptExecutor executor;
  Script(13, 9, "begin\nend;");  // another kind
  auto* item = Script(12, 6, "begin\nend;");
  ASSERT_TRUE(executor.CompileForItem(item));
  executor.EndCall();
  EXPECT_EQ(executor.ProgramText(), (std::vector<std::string>{"", "procedure ProcessOperation12(Parameter: integer);",
                                                              "begin", "end;", "", "begin", "end."}));
  ASSERT_EQ(executor.EntryList().size(), 1u);
  EXPECT_EQ(executor.EntryList()[0], "ProcessOperation12=" + item->GetClassCaption() + " \"S12\"");
}

TEST_F(ExecutorsTest, DuplicateHelperFallsBackToTheItemAlone) {
  TVq7OperationsScriptExecutor executor;
  auto* first = Script(20, 6, kWithHelper);
  Script(21, 6, kWithHelper);
  ASSERT_TRUE(executor.CompileForItem(first));
  EXPECT_NE(log_->All().find("Unable to compile all items script in collection 143: 1 errors"), std::string::npos)
      << log_->All();
  EXPECT_NE(log_->All().find("Duplicate identifier Helper"), std::string::npos);
  EXPECT_EQ(executor.Items(), (std::vector<TReferentItem*>{first}));
  executor.AddParameters({5});
  EXPECT_TRUE(executor.RunProcedure("processoperation20"));
  EXPECT_FALSE(executor.RunProcedure("ProcessOperation21"));
  executor.EndCall();
}

TEST_F(ExecutorsTest, FaultyItemRaisesAndSoundItemsStillRun) {
  TVq7OperationsScriptExecutor executor;
  auto* sound = Script(30, 6, "begin\nend;");
  auto* faulty = Script(31, 6, "begin\n  Foo;\nend;");
  try {
    executor.CompileForItem(faulty);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Can not compile script for item 'S31': 1 errors (\"[Error] Unknown identifier Foo at line 4.\")");
  }
  EXPECT_TRUE(executor.CompileForItem(sound));
  executor.EndCall();
  EXPECT_EQ(executor.Items(), (std::vector<TReferentItem*>{sound}));
}

TEST_F(ExecutorsTest, NoAcceptedItemsMeansNoCall) {
  TVq7OperationsScriptExecutor executor;
  EXPECT_FALSE(executor.BeginCall());
  EXPECT_FALSE(executor.CanRun());
}

TEST_F(ExecutorsTest, DeactivatedItemDropsOutAtTheNextCall) {
  TVq7OperationsScriptExecutor executor;
  auto* a = Script(40, 6, "begin\nend;");
  auto* b = Script(41, 6, "begin\nend;");
  ASSERT_TRUE(executor.BeginCall());
  executor.EndCall();
  EXPECT_EQ(executor.Items().size(), 2u);
  b->SetStatus(rsInactive);
  scripts_->SetVersion(scripts_->GetDataVersion() + 1);  // the reference data moved on
  ASSERT_TRUE(executor.BeginCall()) << (executor.CompilerMessages().empty() ? "" : executor.CompilerMessages()[0]);
  executor.EndCall();
  EXPECT_EQ(executor.Items(), (std::vector<TReferentItem*>{a}));
}

TEST_F(ExecutorsTest, KindMapHeadersAndRefusals) {
  TManagerScriptsExecutor manager;
  std::string header;
  manager.ItemProcedureHeader(Script(15, 6, "begin\nend;"), header);
  EXPECT_EQ(header, "procedure ProcessOperation15(Parameter: integer);");
  const struct {
    int32_t Kind;
    const char* Header;
  } headers[] = {
      {1, "procedure CheckOperation50(Operation, Parameter: integer; var ValidResult, CallNextTime: boolean);"},
      {2, "procedure MCRAlgorithm50(DeviceType, DeviceIdent: Integer; var Processed: boolean; var Parameter: String);"},
      {8, "procedure ProcessCardInfo50(VQCardInfo: TVQCardInfo);"},
      {9, "procedure DiscountUsage50(UsageParameters: TDiscountUsageParameters);"},
      {10, "procedure AwardPenalties50(UsageParameters: TAwardPenaltiesParameters);"},
      {11, "procedure ReceiptXMLAnalysis50(AXMLReceiptParameters: TXMLReceiptParameters);"},
      {12, "procedure BeforeCalcOrder50(oper: integer; var AAllow: boolean; var AMessage: string);"},
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.Kind);
    const int32_t ident = 500 + h.Kind;
    manager.ItemProcedureHeader(Script(ident, h.Kind, ""), header);
    std::string expected = h.Header;
    expected.replace(expected.find("50"), 2, std::to_string(ident));
    EXPECT_EQ(header, expected);
  }
  const char* const notFound =
      "TManagerScriptsExecutor.CommonScriptExecutorForItem: ReferenceBasedScriptExecutor not found";
  for (int32_t kind : {7, 0}) {  // kind 7, and an item without a script type
    try {
      manager.ItemProcedureHeader(Script(60 + kind, kind, ""), header);
      ADD_FAILURE() << "kind " << kind << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), notFound);
    }
  }
}

TEST_F(ExecutorsTest, CompileItemScriptOnlyChecks) {
  TManagerScriptsExecutor manager;
  auto* item = Script(70, 6, "");
  // an entry with a parameter: checking must not run it
  EXPECT_TRUE(manager.CompileItemScript(
      item, {"procedure ProcessOperation70(Parameter: integer);", "begin", "  while True do ;", "end;"}));
  EXPECT_FALSE(manager.CompileItemScript(item, {"procedure Other(Parameter: integer);", "begin", "end;"}));
  EXPECT_FALSE(manager.CompileItemScript(
      item, {"procedure ProcessOperation70(Parameter: integer);", "begin", "  Foo;", "end;"}));
  EXPECT_EQ(manager.ScriptMessages(), (std::vector<std::string>{"[Error] Unknown identifier Foo at line 3."}));
}

TEST_F(ExecutorsTest, UsageRules) {
  TDiscountApplyRulesScriptExecutor_nogui discounts;
  // fixed idents answer without running anything (no such items exist)
  const int fixed[] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  for (int32_t ident = 0; ident <= 9; ++ident) EXPECT_EQ(discounts.RunUsageRule(ident, true), fixed[ident]) << ident;
  EXPECT_EQ(discounts.RunUsageRule(100, false), 1);
  // idents up to 5 are not collected
  Script(4, 9, "begin\nend;");
  Script(20, 9, "begin\n  UsageParameters.UsageMode := umDeny;\nend;");
  Script(21, 9, "begin\n  UsageParameters.UsageMode := umAuto;\nend;");
  Script(22, 9, "begin\nend;");
  Script(23, 9, "var n: integer;\nbegin\n  n := 0;\n  n := n div n;\nend;");
  EXPECT_EQ(discounts.RunUsageRule(20, true), 0);
  EXPECT_EQ(discounts.RunUsageRule(21, true), 2);
  EXPECT_EQ(discounts.RunUsageRule(22, true), 1);
  EXPECT_EQ(discounts.RunUsageRule(23, true), 0);  // a failed run
  for (TReferentItem* item : discounts.Items()) EXPECT_GT(item->GetIdent(), 5);

  TAwardsPenaltiesRulesExecutor awards;
  Script(30, 10, "");
  Script(31, 10, "begin\n  UsageParameters.UsageMode := umAuto;\nend;");
  EXPECT_EQ(awards.RunUsageRule(31, true), 2);
  EXPECT_EQ(awards.Items().size(), 1u);  // an empty script is not collected
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// A run that outlives its time-out on the process clock ends with the
// time-out, without any real waiting.
TEST_F(ExecutorsTest, TimeoutOnTheInjectedProcessClock) {
  vq::script::TCommonScriptExecutor executor;
  int ticks = 0;
  executor.Engine().RegisterFunction("procedure Tick;", [&](vq::script::TNativeCall&) {
    ++ticks;
    clock_.Advance(100);
  });
  executor.Engine().Limits.TimeoutMs = 10000;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("procedure Loop; begin while True do Tick; end;");
    useDefault = false;
  };
  EXPECT_FALSE(executor.RunProcedure("Loop"));
  EXPECT_EQ(executor.Engine().LastError().Code, vq::script::erTimeout);
  EXPECT_GE(ticks, 100);
  EXPECT_LT(ticks, 100 + 300);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// A change notice of the collection rebuilds the program at the next call.
TEST_F(ExecutorsTest, ChangeNoticeRebuilds) {
  vq::script::TVq7OperationsScriptExecutor executor;
  Script(80, 6, "begin\nend;");
  ASSERT_TRUE(executor.BeginCall());
  executor.EndCall();
  EXPECT_EQ(executor.Items().size(), 1u);
  Script(81, 6, "begin\nend;");
  scripts_->NotifyAfter(81, scripts_->Find(81), 0, nullptr, 0, nInserted);
  ASSERT_TRUE(executor.BeginCall());
  executor.EndCall();
  EXPECT_EQ(executor.Items().size(), 2u);
}

}  // namespace
}  // namespace vq::test

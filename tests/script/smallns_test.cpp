// The small namespaces as scripts see them: price constants as DOUBLE
// constants, the up-link addresses and port, debug text in the log, and a
// browse call that does nothing.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "domain/found_fixture.h"
#include "domain/menu/prices.h"
#include "kernel/errorkernel.h"
#include "rtl/checkedint.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/smallns.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using script::TCommonScriptExecutor;
using script::TValue;

class ScriptSmallNamespaces : public FoundFixture {
 protected:
  ScriptSmallNamespaces() {
    types_ = Register(new TPriceConstantTypes, kPriceConstantTypesRefNo, "PRICECONSTANTTYPES");
    constants_ = Register(new TPriceConstants, kPriceConstantsRefNo, "PRICECONSTANTS");
    // A constant is usable under a usable type.
    types_->CreateOwnedHelper("Parent", constants_);
    constants_->AddUsingClassifier(types_);
    Item<TPriceConstantType>(types_, 10, [](TPriceConstantType* t) { t->FStatus = rsActive; });
    Constant(5, 1250, rsActive);
    Constant(6, 300, rsInactive);
    Constant(7, -5, rsActive);
  }
  void Constant(int32_t ident, int64_t hundredths, TRecordStatus status) {
    Item<TPriceConstant>(constants_, ident, [&](TPriceConstant* c) {
      c->FParent = 10;
      c->FStatus = status;
      c->FValue = TMoney(hundredths);
    });
  }
  // Runs "procedure F" setting R of the given type; false when it does not
  // compile or its run fails (the message in error).
  bool Run(const std::string& resultType, const std::string& body, TValue& result, std::string& error) {
    TCommonScriptExecutor executor;
    executor.OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var R: " + resultType + ";");
      lines.push_back("procedure F; begin " + body + " end;");
      useDefault = false;
    };
    const bool ok = executor.RunProcedure("F");
    error = executor.CompilerMessages().empty() ? executor.Engine().LastErrorText() : executor.CompilerMessages()[0];
    if (TValue* r = executor.Engine().Global("R")) result = *r;
    return ok;
  }
  ~ScriptSmallNamespaces() override { constants_->RemoveUsingClassifier(types_); }
  TPriceConstantTypes* types_;
  TPriceConstants* constants_;
};

TEST_F(ScriptSmallNamespaces, UsablePriceConstantsAreDoubleConstants) {
  TValue r;
  std::string error;
  ASSERT_TRUE(Run("double", "R := C5 + C7;", r, error)) << error;
  EXPECT_EQ(r.I, 12450000);  // 12.50 - 0.05 in millionths
  ASSERT_TRUE(Run("string", "R := FloatToStr(C5);", r, error)) << error;
  EXPECT_EQ(r.Text(), "12.5");
  // An inactive constant is no identifier at all.
  EXPECT_FALSE(Run("double", "R := C6;", r, error));
  EXPECT_NE(error.find("C6"), std::string::npos) << error;
}

// The compilation raises, as a collection that cannot load does.
TEST_F(ScriptSmallNamespaces, AConstantOutOfTheFixedRangeStopsTheCompilation) {
  Constant(8, INT64_MAX / 100, rsActive);
  TValue r;
  std::string error;
  EXPECT_THROW(Run("double", "R := C5;", r, error), EIntOverflow);
}

TEST_F(ScriptSmallNamespaces, UpLinkAnswersWithoutAServer) {
  struct Case {
    const char* expr;
    const char* text;
  };
  const Case cases[] = {
      {"NET.UpLinkIPAddr(-1)", "Negative values: unable to load info"},
      {"NET.UpLinkIPAddr(0)", "MYSELF: NOT IMPLEMENTED YET :("},
      {"NET.UpLinkIPAddr(1)", "Unable to load connection info"},
      {"IntToStr(NET.UpLinkIPPort(-3)) + ',' + IntToStr(NET.UpLinkIPPort(2))", "8080,8080"},
  };
  for (const Case& c : cases) {
    TValue r;
    std::string error;
    ASSERT_TRUE(Run("string", std::string("R := ") + c.expr + ";", r, error)) << c.expr << ": " << error;
    EXPECT_EQ(r.Text(), c.text) << c.expr;
  }
  // A chain longer than any real one is refused inside the script.
  TValue r;
  std::string error;
  EXPECT_FALSE(Run("string", "R := NET.UpLinkIPAddr(100);", r, error));
  EXPECT_NE(error.find("hops"), std::string::npos) << error;
}

TEST_F(ScriptSmallNamespaces, DebugTextGoesToTheDetailedLogAndBrowseDoesNothing) {
  auto log = std::make_shared<LogLines>();
  ErrorKernel().SetLogFileInterface(script::kScriptDebugLogLevel, log);
  TValue r;
  std::string error;
  const bool ok =
      Run("integer", "DBG.dbgprint('total ' + IntToStr(42)); WEB.browse('http://127.0.0.1:1/'); R := 1;", r, error);
  ErrorKernel().SetLogFileInterface(script::kScriptDebugLogLevel, nullptr);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(r.I, 1);
  const std::vector<std::string> lines = log->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("total 42"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace vq::test

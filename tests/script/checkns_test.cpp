// VQCHECK as scripts see it: the current order of the station interface,
// and the counts asked of a loopback station that records every argument
// list and answers fixed values.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "check/checkitem.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "refs/sync/refremote.h"
#include "rtl/sysutils.h"
#include "script/checkns.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/kindexecutors.h"

namespace vq::test {
namespace {

using script::CheckNameSpace;
using script::TCommonScriptExecutor;
using script::TValue;

// One argument as text: "i:5", "I:7", "s:card", "b:1".
std::string ArgText(const TVarRec& v) {
  switch (v.VType) {
    case vtInteger:
      return "i:" + std::to_string(v.VInteger());
    case vtInt64:
      return "I:" + std::to_string(v.VInt64());
    case vtBoolean:
      return std::string("b:") + (v.VBoolean() ? "1" : "0");
    default:
      return "s:" + RPCArgToStr(v);
  }
}

class ScriptCheckNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    auto record = [this](const char* name, TVarRec answer) {
      RegisterOwnServerFunction(name, [this, name, answer](const TArrayOfConst& args, TArrayOfConst& results) {
        std::string line = name;
        for (const TVarRec& a : args) line += " " + ArgText(a);
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(line);
        results = {answer};
      });
    };
    record("VarRecGetDishSoldQuantity", TVarRec(static_cast<long long>(2500)));
    record("VarRecGetDiscountCount", TVarRec(int32_t(4)));
    record("VarRecGetOperationCount", TVarRec(int32_t(9)));
    StartStationPair(a_, b_);
    savedServer_ = RefServerName;
    RefServerName = "B";
  }
  void TearDown() override {
    RefServerName = savedServer_;
    CheckNameSpace().CurrentOrderSource = nullptr;
    StopStationPair(*a_, *b_);
    task0_.reset();
    a_.reset();
    b_.reset();
    ClearServerFunctions();
    ErrorKernel().Reset();
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Runs "procedure F" with the globals R (DOUBLE), N (integer), S (string);
  // the error text when it fails.
  std::string Run(const std::string& body) {
    executor_ = std::make_unique<TCommonScriptExecutor>();
    executor_->OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var R: double; N: integer; S: string; B: boolean;");
      lines.push_back("procedure F; begin " + body + " end;");
      useDefault = false;
    };
    if (executor_->RunProcedure("F")) return "";
    return executor_->CompilerMessages().empty() ? executor_->Engine().LastErrorText()
                                                 : executor_->CompilerMessages()[0];
  }
  TValue& Global(const char* name) { return *executor_->Engine().Global(name); }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> a_, b_;
  std::unique_ptr<TCommonScriptExecutor> executor_;
  std::string savedServer_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

TEST_F(ScriptCheckNamespace, SoldQuantitiesArriveInUnits) {
  ASSERT_EQ(Run("R := VQCHECK.GetDishSoldQuantity(5) + 0 * VQCHECK.GetDishQuantityWithQLS(6, 3, 'card');"), "");
  EXPECT_EQ(Global("R").I, 2500000);  // 2.5
  EXPECT_EQ(Calls(), (std::vector<std::string>{"VarRecGetDishSoldQuantity i:2 i:5 i:0 s:",
                                               "VarRecGetDishSoldQuantity i:2 i:6 i:3 s:card"}));
}

TEST_F(ScriptCheckNamespace, TheTwoDiscountCountsDifferOnlyInTheLastArgument) {
  ASSERT_EQ(Run("N := VQCHECK.GetDiscountCount(7, 3, 'C1') * 10 + VQCHECK.GetNonZeroDiscountCount(7, 3, 'C1');"), "");
  EXPECT_EQ(Global("N").I, 44);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"VarRecGetDiscountCount i:2 i:7 i:3 s:C1 b:0",
                                               "VarRecGetDiscountCount i:2 i:7 i:3 s:C1 b:1"}));
}

TEST_F(ScriptCheckNamespace, ValidAndTheCurrentOrderFollowTheHost) {
  // No current order: nothing valid, no item, and no remote call for the operation count.
  CheckNameSpace().CurrentOrderSource = [] { return static_cast<TOrder*>(nullptr); };
  ASSERT_EQ(Run("B := VQCHECK.Valid or (VQCHECK.CurrentOrder <> nil) or (VQCHECK.CurrentCheckItem <> nil);"
                "N := VQCHECK.GetOperationCount(12); VQCHECK.UpdateVisitComment('a', 'b');"),
            "");
  EXPECT_EQ(Global("B").I, 0);
  EXPECT_EQ(Global("N").I, 0);
  EXPECT_TRUE(Calls().empty());

  // An order without sessions: valid, but no current check item.
  TOrder order;
  order.SetIdent(0x305);
  CheckNameSpace().CurrentOrderSource = [&] { return &order; };
  ASSERT_EQ(Run("B := VQCHECK.Valid and (VQCHECK.CurrentCheckItem = nil); N := VQCHECK.GetOperationCount(12);"), "");
  EXPECT_EQ(Global("B").I, 1);
  EXPECT_EQ(Global("N").I, 9);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"VarRecGetOperationCount i:1 I:" + std::to_string(order.GetFullIdent()) +
                                               " i:12"}));

  // With a session holding a line, that line is the current check item.
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  auto* session = new TOrderSession;
  session->SetUNI(1);
  sessions->Add(session);
  auto* line = new TServLine;
  line->SetUNI(2);
  session->GetLines()->Add(line);
  ASSERT_EQ(CheckNameSpace().CurrentCheckItem(), line);
  ASSERT_EQ(Run("B := (VQCHECK.CurrentCheckItem <> nil) and (VQCHECK.CurrentOrder.Sessions.LinesCount = 1);"), "");
  EXPECT_EQ(Global("B").I, 1);

  // The four user tags are the item's own, each apart from the others.
  line->UserTag[3] = 40;
  ASSERT_EQ(Run("VQCHECK.CurrentCheckItem.UserTag1 := -7; VQCHECK.CurrentCheckItem.USERTAG3 := 30;"
                "N := VQCHECK.CurrentCheckItem.UserTag4 + VQCHECK.CurrentCheckItem.UserTag2;"),
            "");
  EXPECT_EQ(Global("N").I, 40);
  EXPECT_EQ(line->UserTag[0], -7);
  EXPECT_EQ(line->UserTag[1], 0);
  EXPECT_EQ(line->UserTag[2], 30);
}

TEST_F(ScriptCheckNamespace, TheVisitItsOrdersAndGuests) {
  TVisit visit(1);
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  auto* guest = static_cast<TGuest*>(visit.GetGuests()->CreateItem(1));
  CheckNameSpace().CurrentOrderSource = [&] { return order; };
  const std::string script =
      "N := VQCHECK.CurrentOrder.Visit.COUNT * 10 + VQCHECK.CurrentOrder.Visit.Guests.COUNT;"
      "B := (VQCHECK.CurrentOrder.Visit.ITEMS[0] = VQCHECK.CurrentOrder) and "
      "(VQCHECK.CurrentOrder.Visit.ITEMS[1] = nil) and (VQCHECK.CurrentOrder.Visit.Guests.ITEMS[5] = nil) and "
      "VQCHECK.CurrentOrder.Visit.Guests.ExistsEntranceCard();";
  ASSERT_EQ(Run(script), "");
  EXPECT_EQ(Global("N").I, 11);
  EXPECT_EQ(Global("B").I, 0) << "no guest has a card";
  guest->CardCode = "4711";
  ASSERT_EQ(Run(script), "");
  EXPECT_EQ(Global("B").I, 1);
  // The comments go into a copy; the visit keeps its own.
  ASSERT_EQ(Run("VQCHECK.UpdateVisitComment('kept', 'for now');"), "");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ScriptCheckNamespace, AFailedCountStopsTheScriptNamingTheServer) {
  RefServerName = "Nowhere";
  const std::string error = Run("R := VQCHECK.GetDishSoldQuantity(1);");
  EXPECT_NE(UpperCase(error).find("NOWHERE"), std::string::npos) << error;
}

TEST_F(ScriptCheckNamespace, UsageRuleScriptsSeeTheirParameters) {
  // The usage-rule parameters, the visit-and-order copy and the kinds'
  // enumerations reach scripts through VQCHECK.
  EXPECT_EQ(Run("N := Ord(umDeny) + Ord(vtAfterPay) * 10 + Ord(etChange) * 100;"), "");
  EXPECT_EQ(Global("N").I, 1 + 70 + 200);
  script::TDiscountUsageParameters params;
  executor_ = std::make_unique<TCommonScriptExecutor>();
  executor_->OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("procedure F(p: TDiscountUsageParameters); begin p.UsageMode := umAuto; end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor_->BeginCall()) << executor_->CompilerMessages()[0];
  executor_->AddParameters({static_cast<TObject*>(&params)});
  EXPECT_TRUE(executor_->RunProcedure("F")) << executor_->Engine().LastErrorText();
  executor_->EndCall();
  EXPECT_EQ(params.FUsageMode, script::umAuto);
}

}  // namespace
}  // namespace vq::test

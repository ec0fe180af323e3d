// The script types: hall load, the user's rights through the shell's hook,
// parameters with their defaults, and a type read by a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/custprops.h"
#include "domain/found_fixture.h"
#include "rtl/varrec.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/namespaces.h"
#include "script/scripttypes.h"

namespace vq::test {
namespace {

using namespace vq::script;

TEST(ScriptTypes, HallLoad) {
  const struct {
    int32_t Guests, Seats, Load;
  } cases[] = {{3, 4, 7500}, {3, 0, 30000}, {4, 4, 10000}, {0, 10, 0}, {5, 3, 16666}};
  for (const auto& c : cases) {
    TVQ7HallInfo hall;
    hall.FGuestCount = c.Guests;
    hall.FMaxGuests = c.Seats;
    EXPECT_EQ(hall.GetLoadPercent(), c.Load) << c.Guests << "/" << c.Seats;
  }
  TVQ7HallInfo crowded;
  crowded.FGuestCount = 300000;
  crowded.FMaxGuests = 400000;
  EXPECT_THROW(crowded.GetLoadPercent(), EIntOverflow);
}

TEST(ScriptTypes, CashUserRightsComeFromTheShellsHook) {
  TCashUser user;
  EXPECT_EQ(user.FIdent, 0);
  EXPECT_EQ(user.FName, "");
  EXPECT_FALSE(user.CanDoOperation(0));  // no employee: every answer is false
  CashUserCanRunOperationHook.Set([](int32_t op) { return op == 0 || op % 3 == 0; });
  for (int32_t op : {0, 1, 2, 3, 6, 7}) {
    EXPECT_EQ(user.ConfirmOperation(op), user.CanDoOperation(op)) << op;
    EXPECT_EQ(user.CanDoOperation(op), op % 3 == 0) << op;
  }
  TCashUser other;
  EXPECT_FALSE(user.CanUseObject(&other));
  CashUserCanRunOperationHook.Reset();
}

class ScriptTypesData : public FoundFixture {};

TEST_F(ScriptTypesData, MissingParametersGiveTheDefaults) {
  TVQ7Parameters parameters;
  EXPECT_EQ(parameters.IntegerValue(987654), 0);
  EXPECT_EQ(parameters.StringValue(987654), "");
  EXPECT_FALSE(parameters.BooleanValue(987654));
}

// A namespace that declares the hall info read-only, as the VQ7 namespace does.
class THallNs : public TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(TScriptEngine& e) override {
    RegisterCompileTimeClass(e, TVQ7HallInfo::StaticClass(), pmReadOnly);
  }
  void RegisterRuntimeClasses(TScriptEngine& e) override { RegisterRuntimeClass(e, TVQ7HallInfo::StaticClass()); }
};

TEST(ScriptTypes, ScriptsReadTheHallLoad) {
  THallNs ns;
  GlobalScriptNamespaces().RegisterScriptNamespace(&ns);
  TVQ7HallInfo hall;
  hall.FGuestCount = 3;
  hall.FMaxGuests = 4;
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: integer;");
    lines.push_back("procedure F(h: TVQ7HallInfo); begin R := h.LoadPercent + h.GuestCount; end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.BeginCall()) << executor.CompilerMessages()[0];
  executor.AddParameters({static_cast<TObject*>(&hall)});
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  executor.EndCall();
  EXPECT_EQ(executor.Engine().Global("R")->I, 7503);
  // read-only: a script cannot write the load
  EXPECT_FALSE(executor.Engine().Compile("procedure G(h: TVQ7HallInfo); begin h.GuestCount := 1; end; begin end."));
  GlobalScriptNamespaces().UnregisterScriptNamespace(&ns);
}

TEST(ScriptTypes, VisitOrderInfoEditsItsOwnCopyOfTheCurrentOrder) {
  {
    TVisitOrderInfo none;  // no current order: the defaults of a copy of no order
    EXPECT_EQ(none.GetMainWaiterID(), 9001);
    EXPECT_EQ(none.Props().CreatorID, 9001);
    EXPECT_EQ(none.GetOrderTypeID(), 10069);
    EXPECT_EQ(none.GetReservDuration(), 0);
  }
  TVisitOrderProps order;
  order.StartTime = TDateTime(46000.5);  // 12:00
  order.TableID = 12;
  CurrentVisitOrderPropsHook.Set([&] { return std::make_shared<TVisitOrderProps>(order); });
  TVisitOrderInfo info;
  info.SetReservDuration(90);
  EXPECT_DOUBLE_EQ(info.Props().ReservEndTime.Value(), 46000.5 + 1.5 / 24);  // 13:30
  EXPECT_EQ(info.GetReservDuration(), 90);
  info.SetTableID(20);
  info.SetPromoCode("SPRING");
  EXPECT_EQ(order.TableID, 12) << "the order itself is never touched";
  order.TableID = 33;  // a later current order does not move the object
  EXPECT_EQ(info.GetTableID(), 20);
  EXPECT_EQ(TVisitOrderInfo().GetTableID(), 33);
  CurrentVisitOrderPropsHook.Reset();

  // The custom properties are copied whole: a change of the copy stays in it.
  ASSERT_NE(TVisitOrderInfo().GetCustomProps(), nullptr);
  EXPECT_EQ(TVisitOrderInfo().GetCustomProps()->GetCount(), 0);
  order.CustomProps.Get()->SetValue("Allergy", "nuts");
  CurrentVisitOrderPropsHook.Set([&] { return std::make_shared<TVisitOrderProps>(order); });
  TVisitOrderInfo withProps;
  CurrentVisitOrderPropsHook.Reset();
  ASSERT_NE(withProps.GetCustomProps(), order.CustomProps.Get());
  EXPECT_EQ(withProps.GetCustomProps()->GetValue("Allergy"), "nuts");
  withProps.GetCustomProps()->SetValue("Allergy", "none");
  EXPECT_EQ(order.CustomProps.Get()->GetValue("Allergy"), "nuts");

  // The minutes round by 29 seconds and must fit 32 bits.
  const struct {
    double Seconds;
    int32_t Minutes;
  } cases[] = {{0, 0}, {59 * 60 + 30, 59}, {59 * 60 + 31, 60}, {-45, 0}, {-91, -1}};
  for (const auto& c : cases) {
    TVisitOrderProps p;
    p.StartTime = TDateTime(46000.5);
    p.ReservEndTime = p.StartTime + c.Seconds / 86400;
    EXPECT_EQ(p.ReservMinutes(), c.Minutes) << c.Seconds;
  }
  TVisitOrderProps far;
  far.ReservEndTime = TDateTime(3000000);
  EXPECT_THROW(far.ReservMinutes(), ERangeError);
}

// A namespace that declares the visit-and-order copy read-write, as VQCHECK does.
class TVisitNs : public TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(TScriptEngine& e) override {
    RegisterCompileTimeClass(e, TVisitOrderInfo::StaticClass(), pmReadWrite);
  }
  void RegisterRuntimeClasses(TScriptEngine& e) override { RegisterRuntimeClass(e, TVisitOrderInfo::StaticClass()); }
};

TEST(ScriptTypes, ScriptsWriteTheVisitOrderCopy) {
  TVisitNs ns;
  GlobalScriptNamespaces().RegisterScriptNamespace(&ns);
  TVisitOrderInfo info;
  info.GetCustomProps()->SetValue("Allergy", "nuts");
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: integer; S: string;");
    lines.push_back("procedure F(v: TVisitOrderInfo); begin v.GuestCnt := 4; v.ReservDuration := 90;");
    lines.push_back("  v.Holder := 'Mr. K'; R := v.ReservDuration + v.GuestCnt;");
    lines.push_back(
        "  S := v.Holder + '/' + v.CustomProps.Values['Allergy']; v.CustomProps.Values['Seat'] := '4'; end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.BeginCall()) << executor.CompilerMessages()[0];
  executor.AddParameters({static_cast<TObject*>(&info)});
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  executor.EndCall();
  EXPECT_EQ(executor.Engine().Global("R")->I, 94);
  EXPECT_EQ(executor.Engine().Global("S")->Text(), "Mr. K/nuts");
  EXPECT_EQ(info.GetCustomProps()->GetValue("Seat"), "4");
  EXPECT_EQ(info.GetGuestCnt(), 4);
  EXPECT_EQ(info.GetHolder(), "Mr. K");
  GlobalScriptNamespaces().UnregisterScriptNamespace(&ns);
}

}  // namespace
}  // namespace vq::test

// VQ7 and its script library as scripts see them: the constants made from
// the references, item lookups that never wait, the shared RetParam, the
// station error, scaled amounts shown as numbers, and the library's codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "check/orders.h"
#include "check/visits.h"
#include "domain/found_fixture.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/classifications.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/prices.h"
#include "domain/settings/parameters.h"
#include "domain/settings/periods.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/stations.h"
#include "rtl/checkedint.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/namespaces.h"
#include "script/vq7lib.h"
#include "script/vq7ns.h"
#include "support/loadeditems.h"
#include "support/scriptedcontext.h"

namespace vq::test {
namespace {

using script::TCommonScriptExecutor;
using script::TValue;

// A script-writable holder of a scaled amount and a scaled quantity.
class TScaledHolder : public TPersistent {
  VQ_OBJECT(TScaledHolder, TPersistent)
 public:
  TMoney FPrice{0};
  TQuantity FAmount{0};
};

VQ_BEGIN_CLASS(TScaledHolder)
VQ_PROP(Price, &Self::FPrice, &Self::FPrice);
VQ_PROP(Amount, &Self::FAmount, &Self::FAmount);
VQ_END_CLASS

class THolderNs : public script::TCommonScriptsNamespace {
 public:
  script::TClassPropertyAccessProxy* NewPropertyProxy() override {
    return new script::TTessaryItemsPropertyAccessProxy;
  }
  void RegisterCompileTimeTypes(script::TScriptEngine& e) override {
    RegisterCompileTimeClass(e, TScaledHolder::StaticClass(), script::pmReadWrite);
  }
  void RegisterRuntimeClasses(script::TScriptEngine& e) override {
    RegisterRuntimeClass(e, TScaledHolder::StaticClass());
  }
};

class ScriptVQ7 : public FoundFixture {
 protected:
  ScriptVQ7() {
    params_ = Register(new TParameters, kParametersRefNo, "PARAMETERS");
    Param(5, "", 0);
    Param(7, "UseTips", 1);
    Param(108, "RestCodePrefix", 12);
    ops_ = Register(new TVQ7Operations, kOperationsRefNo, "OPERATIONS");
    Operation(20, "vqoOpenDrawer", rsActive);
    Operation(21, "vqoClosedOne", rsInactive);
    Operation(22, "", rsActive);
    Operation(488, "vqoSearchTwice", rsActive);
    script::GlobalScriptNamespaces().RegisterScriptNamespace(&holderNs_);
  }
  ~ScriptVQ7() override {
    script::GlobalScriptNamespaces().UnregisterScriptNamespace(&holderNs_);
    script::TVQ7NameSpace::RetParam = 0;
  }
  void Param(int32_t ident, const std::string& name, int32_t value) {
    Item<TParameter>(params_, ident, [&](TParameter* p) {
      p->FParameter = String25(name);
      p->FShortValue = value;
    });
  }
  void Operation(int32_t ident, const std::string& name, TRecordStatus status) {
    Item<TVQ7Operation>(ops_, ident, [&](TVQ7Operation* o) {
      o->FOperation = name;
      o->FStatus = status;
      o->FCode = ident * 10;
    });
  }
  // Runs "procedure F" with globals R (DOUBLE), N (integer), S (string), B
  // (boolean), D (TDateTime); the compiler's or the run's error text, empty
  // on success.
  std::string Run(const std::string& body, TCommonScriptExecutor* executor = nullptr) {
    if (!executor) {
      executor_ = std::make_unique<TCommonScriptExecutor>();
      executor = executor_.get();
    }
    executor->OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var R: double; N: integer; S: string; B: boolean; D: TDateTime;");
      lines.push_back("procedure F; begin " + body + " end;");
      useDefault = false;
    };
    if (executor->RunProcedure("F")) return "";
    return executor->CompilerMessages().empty() ? executor->Engine().LastErrorText() : executor->CompilerMessages()[0];
  }
  int64_t N() { return executor_->Engine().Global("N")->I; }

  TParameters* params_;
  TVQ7Operations* ops_;
  THolderNs holderNs_;
  std::unique_ptr<TCommonScriptExecutor> executor_;
};

TEST_F(ScriptVQ7, ConstantsComeFromParametersOperationsAndCollections) {
  const struct {
    const char* Expr;
    int64_t Value;
  } known[] = {{"prm", 5},
               {"prmUseTips", 7},
               {"prmUseVisitComment1", 68},
               {"prmUseVisitComment2", 213},
               {"vqoOpenDrawer", 20},
               {"vqoSearchTwice", 488},
               {"vqoReAuhorizePay", 10006},
               {"vqoDishesSearch", 488},
               {"vqoEditTariffOrder", 350},
               {"vqoChangeTableForLog", 249},
               {"vqRefOperations", kOperationsRefNo},
               {"vqRefParameters", kParametersRefNo},
               {"vqRefVisits", 231}};
  for (const auto& k : known) {
    ASSERT_EQ(Run(std::string("N := ") + k.Expr + ";"), "") << k.Expr;
    EXPECT_EQ(N(), k.Value) << k.Expr;
  }
  // An unusable operation and a collection that does not exist declare nothing.
  for (const char* absent : {"vqoClosedOne", "vqRefHallPlans"})
    EXPECT_NE(Run(std::string("N := ") + absent + ";").find(absent), std::string::npos) << absent;
  EXPECT_NE(Run("S := THallPlan(nil).Name;"), "");
}

TEST_F(ScriptVQ7, LookupsNeverWaitForACollectionStillLoading) {
  auto* loading = new THallPlans;
  RefCollectionNames()[size_t(kHallPlansRefNo)] = "HALLPLANS";
  loading->SetName("HALLPLANS");
  ASSERT_FALSE(loading->IsLoaded());
  ASSERT_EQ(Run("B := (VQ7.FindItemBySifr(vqRefHallPlans, 1) = nil) and (VQ7.FindItemBySifr(99, 1) = nil) and "
                "(VQ7.FindItemByCode(vqRefParameters, 0) = nil);"
                "N := VQ7.FindItemBySifr(vqRefParameters, 7).Ident;"),
            "");
  EXPECT_TRUE(executor_->Engine().Global("B")->I);
  EXPECT_EQ(N(), 7);
}

TEST_F(ScriptVQ7, FrameworkMembersStayInsideTheirRange) {
  ASSERT_EQ(
      Run("B := (VQ7.RefCollectionByName(vqRefOperations).ITEMS[-1] = nil) and "
          "(VQ7.RefCollectionByName(vqRefOperations).ITEMS[VQ7.RefCollectionByName(vqRefOperations).Count] = nil);"
          "N := VQ7.RefCollectionByName(vqRefOperations).ITEMS[0].Code * 1000 + "
          "VQ7.RefCollectionByName(vqRefOperations).Count * 100 + VQ7.FindItemBySifr(vqRefParameters, 7).Code;"),
      "");
  EXPECT_TRUE(executor_->Engine().Global("B")->I);
  // A named item's own code; a parameter has none and reads its ident.
  EXPECT_EQ(N(), 200 * 1000 + 4 * 100 + 7);
  ASSERT_EQ(Run("B := not TClassifierItem(VQ7.FindItemBySifr(vqRefParameters, 7)).IsChild(nil) and "
                "(TClassifierItem(VQ7.FindItemBySifr(vqRefParameters, 7)).ChildItem("
                "TClassifierItem(VQ7.FindItemBySifr(vqRefParameters, 7)).ChildCount) = nil);"),
            "");
  EXPECT_TRUE(executor_->Engine().Global("B")->I);
  // A number outside the collections' range fails the script with the registry's error.
  EXPECT_NE(Run("N := VQ7.RefCollectionByName(300).Count;"), "");
}

TEST_F(ScriptVQ7, RetParamIsSharedByEveryLaterScript) {
  ASSERT_EQ(Run("VQ7.RetParam := 42; VQ7.Tag := 5;"), "");
  TCommonScriptExecutor other;  // another kind's executor
  ASSERT_EQ(Run("N := VQ7.RetParam;", &other), "");
  EXPECT_EQ(other.Engine().Global("N")->I, 42);
  ASSERT_EQ(Run("S := VQ7.ProgramVersion; B := VQ7.ShiftIsOpened and (VQ7.ShiftNum = 0);"), "");
  EXPECT_EQ(executor_->Engine().Global("S")->Text(), "7.6.5.459");
  EXPECT_TRUE(executor_->Engine().Global("B")->I);
}

TEST_F(ScriptVQ7, WithoutStationsTheScriptFailsWith3521) {
  const std::string text = "The script cannot be compiled: there are no stations in the database";
  for (const char* body : {"S := VQ7.Cash.Name;", "S := VQ7.CashGroup.Name;"}) {
    const std::string error = Run(body);
    EXPECT_NE(error.find(text), std::string::npos) << body << ": " << error;
  }
}

TEST_F(ScriptVQ7, ScaledPropertiesAreNumbersToScripts) {
  TScaledHolder holder;
  holder.FAmount = TQuantity(2500);
  const struct {
    const char* Write;  // the script's number written into Price
    int64_t Stored;     // hundredths
  } cases[] = {{"0.0005", 0}, {"12.34", 1234}, {"-0.019", -1}, {"2.5", 250}};
  for (const auto& c : cases) {
    executor_ = std::make_unique<TCommonScriptExecutor>();
    executor_->OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var R: double;");
      lines.push_back(std::string("procedure F(h: TScaledHolder); begin R := h.Amount; h.Price := ") + c.Write +
                      "; end;");
      useDefault = false;
    };
    ASSERT_TRUE(executor_->BeginCall()) << executor_->CompilerMessages()[0];
    executor_->AddParameters({static_cast<TObject*>(&holder)});
    EXPECT_TRUE(executor_->RunProcedure("F")) << executor_->Engine().LastErrorText();
    executor_->EndCall();
    EXPECT_EQ(executor_->Engine().Global("R")->I, 2500000) << "2500 thousandths read as 2.5";
    EXPECT_EQ(holder.FPrice.Value(), c.Stored) << c.Write;
  }
}

TEST_F(ScriptVQ7, HallLoadCountsOpenOrdersAndTheirGuests) {
  auto* plans = Register(new THallPlans, kHallPlansRefNo, "HALLPLANS");
  auto* tables = Register(new Tvq7Tables, kTablesRefNo, "TABLES");
  plans->CreateOwnedHelper("Hall", tables);
  tables->AddUsingClassifier(plans);
  auto* visits = Register(new TReferentCollection(TVisit::StaticClass(), 16, 16), kVisitsRefNo, "VISITS");
  for (int32_t plan : {1, 2}) Item<THallPlan>(plans, plan, [](THallPlan* p) { p->FStatus = rsActive; });
  for (auto [ident, seats] : {std::pair{10, 4}, std::pair{11, 2}})
    Item<Tvq7Table>(tables, ident, [&, seats = seats](Tvq7Table* t) {
      t->FHall = TLinkToHallPlan(1);
      t->FMaxGuests = seats;
      t->FStatus = rsActive;
    });
  // Guests 0 at the table for 4 add 0; guests 3 at the table for 2 add 3; a
  // finished visit and a finished service count for nothing.
  const struct {
    int32_t Visit, Guests, Table;
    bool Finished, ServiceEnded;
  } orders[] = {{1, 0, 10, false, false}, {2, 3, 11, false, false}, {3, 5, 10, true, false}, {4, 6, 11, false, true}};
  for (const auto& o : orders)
    Item<TVisit>(visits, o.Visit, [&](TVisit* v) {
      v->SetStartGuestCnt(o.Guests);
      if (o.Finished) v->SetFinished(vfFinished);
      auto* order = static_cast<TOrder*>(v->GetVisitOrders()->CreateItem(256));
      order->TableID = o.Table;
      if (o.ServiceEnded) order->EndService = TDateTime(46000);
    });
  script::TVQ7HallInfos infos;
  script::RecalcHallInfos(infos);
  ASSERT_EQ(infos.Count(), 2);
  script::TVQ7HallInfo* hall = script::GetHallInfoByID(infos, 1);
  ASSERT_NE(hall, nullptr);
  EXPECT_EQ(hall->FOrderCount, 2);
  EXPECT_EQ(hall->FGuestCount, 3);
  EXPECT_EQ(hall->FMaxGuests, 6);
  EXPECT_EQ(script::GetHallInfoByID(infos, 2)->FMaxGuests, 0) << "a hall without tables";
  EXPECT_EQ(script::GetHallInfoByID(infos, 3), nullptr);
  tables->RemoveUsingClassifier(plans);
}

// The logged-in employee's default restaurant names the codes.
TEST_F(ScriptVQ7, TheLibraryGivesTheRestaurantCodes) {
  auto* restaurants = Register(new TVQ7Restaurants(), kRestaurantsRefNo, "RESTAURANTS");
  Item<TVQ7Restaurant>(restaurants, 7, [](TVQ7Restaurant* r) {
    r->FStatus = rsActive;
    r->FCode = 5;
    r->FName = dynstr040("Harbour");
  });
  auto* employees = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  Item<TEmployee>(employees, 4, [](TEmployee* e) { e->FDefaultRestaurant = TLinkToRestaurant(7); });
  const int32_t user = CurrentManUser().FIdent;
  CurrentManUser().FIdent = 4;
  ScopeExit restore([user] { CurrentManUser().FIdent = user; });
  ASSERT_EQ(
      Run("N := IntParam('RestaurantCode'); B := RestaurantCode() = 120001; S := StrParam('RestaurantName') + '/' + "
          "StrParam('UseTips') + '/' + StrParam('Nothing') + '/' + IntToStr(IntParam('Nothing'));"),
      "");
  EXPECT_EQ(N(), 120005);
  EXPECT_TRUE(executor_->Engine().Global("B")->I);
  EXPECT_EQ(executor_->Engine().Global("S")->Text(), "Harbour/1//0");
  // Tokens, never addresses; the station's fixed answers.
  ASSERT_EQ(Run("N := 0; if SaveVarInt(N) <> 0 then N := getCheckObjectsCount; S := ThisStation + getClassName(nil);"),
            "");
  EXPECT_EQ(N(), -1);
  EXPECT_EQ(executor_->Engine().Global("S")->Text(), "ThisStation");
}

// EmployeeHasSomeThing takes its first argument as an employee and answers
// from that employee's role: 0 without one, 1 for any non-zero TypeID, else
// the role's operation right numbered TypeNo.
TEST_F(ScriptVQ7, EmployeeHasSomeThingAnswersFromTheEmployeesRole) {
  auto* roles = Register(new TRoles, kRolesRefNo, "ROLES");
  auto* employees = Register(new TEmployees, kEmployeesRefNo, "EMPLOYEES");
  auto* links = Register(new TEmployeeRoleItems, kEmployeeRolesRefNo, "EMPLOYEEROLES");
  Item<TRole>(roles, 5, [](TRole* r) {
    r->FStatus = rsActive;
    r->GetOpRights()->Include(3);
    r->GetOpRights()->Include(255);
  });
  for (int32_t ident : {1, 2}) Item<TEmployee>(employees, ident, [](TEmployee* e) { e->FStatus = rsActive; });
  Item<TEmployeeRoleItem>(links, 1, [](TEmployeeRoleItem* l) {
    l->FParent = TLinkToRoleItem(5);
    l->FChild = TLinkToEmployee(1);
  });
  const struct {
    const char* Args;
    int64_t Result;
  } cases[] = {{"1, 0, 3", 1}, {"1, 0, 4", 0}, {"1, 0, 255", 1}, {"1, 0, 0", 0},
               {"1, 7, 4", 1}, {"2, 7, 3", 0}, {"2, 0, 3", 0},   {"5, 7, 3", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    ASSERT_EQ(Run(std::string("N := EmployeeHasSomeThing(") + c.Args + ");"), "");
    EXPECT_EQ(N(), c.Result);
  }
}

// GetCategory: the group of the given classification that holds the menu
// item; 0 for a missing classification, no group of it, or the item hanging
// under the classification itself.
TEST_F(ScriptVQ7, GetCategoryNamesTheGroupOfAClassification) {
  auto* menu = Register(new TVQ7MenuItems, kMenuItemsRefNo, "MENUITEMS");
  for (int32_t ident : {100, 101, 102}) Item<TVQ7MenuItem>(menu, ident, [](TVQ7MenuItem* m) { m->FStatus = rsActive; });
  auto* groups = Register(new TClassificatorGroups, kClassificatorGroupsRefNo, "CLASSIFICATORGROUPS");
  groups->CreateItem(0);
  for (int32_t ident : {768, 773, 1024, 1025})
    Item<TClassificatorGroup>(groups, ident, [&](TClassificatorGroup* g) {
      g->FParent = (ident & 0xFF) == 0 ? 0 : ident & ~0xFF;
      g->FStatus = rsActive;
    });
  auto* links = Register(new TDishGroupItems, kDishGroupsRefNo, "DISHGROUPS");
  const std::pair<int32_t, int32_t> placed[] = {{100, 773}, {100, 1025}, {101, 768}};
  int32_t next = 0;
  for (auto [dish, group] : placed)
    Item<TDishGroupItem>(links, ++next, [dish = dish, group = group](TDishGroupItem* l) {
      l->FParent = TLinkToClassificatorGroup(group);
      l->FChild = TLinkToVQ7MenuItem(dish);
    });
  const struct {
    int32_t Dish, Classification, Group;
  } cases[] = {{100, 768, 773}, {100, 1024, 1025}, {100, 1280, 0}, {101, 768, 0}, {102, 768, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dish * 10000 + c.Classification);
    ASSERT_EQ(Run("N := TVQ7MenuItem(VQ7.FindItemBySifr(" + std::to_string(kMenuItemsRefNo) + ", " +
                  std::to_string(c.Dish) + ")).GetCategory(" + std::to_string(c.Classification) + ");"),
              "");
    EXPECT_EQ(N(), c.Group);
  }
}

// IsInPeriod: a moment in an ordinary window of the period, unless a
// period the period excludes holds it.
TEST_F(ScriptVQ7, IsInPeriodHonoursWindowsAndExclusions) {
  constexpr int32_t kHour = 3600000;
  auto* periods = Register(NewPeriodCollection(kPeriodsRefNo), kPeriodsRefNo, "PERIODS");
  auto* details = Register(NewPeriodCollection(kPeriodDetailsRefNo), kPeriodDetailsRefNo, "PERIODDETAILS");
  for (int32_t ident : {1, 2}) Item<TPeriod>(periods, ident, [](TPeriod* p) { p->FStatus = rsActive; });
  auto window = [&](int32_t ident, int32_t period, int32_t from, int32_t to) {
    Item<TPeriodDetail>(details, ident, [&](TPeriodDetail* d) {
      d->FPeriod = TLinkToPeriod(period);
      d->FDateFlags = TDateFlags{dfTime};
      d->FStartTime = tIntTime(from * kHour);
      d->FEndTime = tIntTime(to * kHour);
    });
  };
  window(1, 1, 11, 15);  // lunch
  window(2, 2, 12, 13);  // the staff hour, taken out of lunch
  Item<TPeriodDetail>(details, 3, [](TPeriodDetail* d) {
    d->FPeriod = TLinkToPeriod(1);
    d->FDateFlags = TDateFlags{dfExcPeriod};
    d->FExcPeriod = TLinkToPeriod(2);
  });
  const struct {
    int Hour, Minute;
    bool Lunch, StaffHour;
  } cases[] = {{10, 30, false, false},
               {11, 30, true, false},
               {12, 30, false, true},
               {14, 0, true, false},
               {15, 30, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hour * 100 + c.Minute);
    ASSERT_EQ(
        Run("D := EncodeDate(2026, 3, 10) + EncodeTime(" + std::to_string(c.Hour) + ", " + std::to_string(c.Minute) +
            ", 0, 0); B := TPeriod(VQ7.FindItemBySifr(2, 1)).IsInPeriod(D); "
            "N := Ord(TPeriod(VQ7.FindItemBySifr(2, 2)).IsInPeriod(D));"),
        "");
    EXPECT_EQ(executor_->Engine().Global("B")->I != 0, c.Lunch);
    EXPECT_EQ(N() != 0, c.StaffHour);
  }
}

// The default station is the first active one; without one the first with
// a non-negative ident, then the first at all. The root is no station.
TEST_F(ScriptVQ7, TheDefaultStationIsTheFirstActiveOne) {
  auto* stations = Register(new TCashesList, kStationsRefNo, "CASHES");
  const struct {
    std::vector<std::pair<int32_t, TRecordStatus>> Stations;
    const char* Found;
  } cases[] = {
      {{{1, rsDraft}, {2, rsInactive}, {3, rsActive}, {4, rsActive}}, "Cash 3"},
      {{{-7, rsActive}, {2, rsActive}}, "Cash -7"},
      {{{1, rsDraft}, {2, rsInactive}}, "Cash 1"},
      {{{-7, rsDraft}, {4, rsInactive}}, "Cash 4"},
      {{{-7, rsDraft}, {-3, rsInactive}}, "Cash -7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Found);
    stations->FreeAll();
    stations->CreateItem(0);
    for (auto [ident, status] : c.Stations)
      Item<TCashStation>(stations, ident, [ident = ident, status = status](TCashStation* station) {
        station->FName = dynstr040("Cash " + std::to_string(ident));
        station->FStatus = status;
      });
    ASSERT_EQ(Run("S := VQ7.Cash.Name;"), "");
    EXPECT_EQ(executor_->Engine().Global("S")->Text(), c.Found);
  }
}

// The manager has no shift: its date is the program clock's day at
// midnight, in days, whatever the time of day.
TEST_F(ScriptVQ7, TheShiftDateIsTheProgramClocksDayInDays) {
  ManualClock clock;
  TScriptedContext context(&clock);
  const struct {
    double Now;
    double Day;
  } cases[] = {
      {45000.0, 45000.0}, {45000.25, 45000.0}, {45000.0 + 86399999.0 / 86400000.0, 45000.0}, {46022.75, 46022.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Now);
    clock.SetDate(TDateTime(c.Now));
    ASSERT_EQ(Run("D := CurShiftDate;"), "");
    EXPECT_EQ(executor_->Engine().Global("D")->D, c.Day);
  }
}

TEST_F(ScriptVQ7, LayoutScriptsStartWithTheUsableScriptHeaders) {
  EXPECT_EQ(script::ScriptHeaderText(), "") << "no card-reader algorithms";
  auto* algorithms = Register(new TMcrAlgorithms, kMcrAlgorithmsRefNo, "MCRALGORITHMS");
  const struct {
    int32_t Ident;
    TMcrObjectType Kind;
    TRecordStatus Status;
    const char* Text;
  } items[] = {{1, mtScriptHeader, rsActive, "const A = 1;"},
               {2, mtCurrency, rsActive, "const B = 2;"},
               {3, mtScriptHeader, rsInactive, "const C = 3;"},
               {4, mtScriptHeader, rsActive, "var D: integer;"}};
  for (const auto& i : items)
    Item<TMcrAlgorithm>(algorithms, i.Ident, [&](TMcrAlgorithm* a) {
      a->FObjType = i.Kind;
      a->FStatus = i.Status;
      a->GetMcrScrpt()->SetText(i.Text);
    });
  EXPECT_EQ(script::ScriptHeaderText(), "const A = 1;\r\nvar D: integer;\r\n");
}

TEST_F(ScriptVQ7, TheLibraryRegistersOnceAndHidesHolderLists) {
  script::TScriptEngine engine;
  script::RegisterVQ7ScriptLibrary(engine);
  ASSERT_TRUE(engine.OnAfterCall);
  engine.OnAfterCall = nullptr;
  script::RegisterVQ7ScriptLibrary(engine);
  EXPECT_FALSE(engine.OnAfterCall) << "a second registration changes nothing";
  EXPECT_TRUE(engine.Compile("var s: TSimpleTransactionInfo; begin s.Sum := 1; doQLSTransaction(s); end."));
  // The check lists' holder collection is not a script property.
  EXPECT_NE(Run("N := VQCHECK.CurrentOrder.Sessions.Coll.Count;"), "");
}

TEST_F(ScriptVQ7, TheStandardFunctionSetServesABareCompiler) {
  // No namespace takes part: the set alone must carry a station script.
  script::TScriptEngine engine;
  ASSERT_EQ(&script::RegisterStandardScriptFunctions(engine), &engine);
  EXPECT_TRUE(engine.OnAfterCall) << "the library's scaled-property hook is in place";
  script::RegisterStandardScriptFunctions(engine);  // a second time changes nothing
  const char* text =
      "var s, body: string; n: integer;\n"
      "begin\n"
      "  s := Int64ToStr(StrToInt64('41') + 1) + '/' + FormatDateTime('yyyy', EncodeDate(2024, 2, 3) + Days(1));\n"
      "  n := Trunc(StrToFloatDef('x', 2.5) * 2) + HttpGet('http://127.0.0.1:1/', body);\n"
      "end.";
  ASSERT_TRUE(engine.Compile(text)) << (engine.Messages().empty() ? "" : engine.Messages()[0].MessageToString());
  ASSERT_TRUE(engine.RunMain()) << engine.LastErrorText();
  EXPECT_EQ(engine.Global("s")->Text(), "42/2024");
  EXPECT_EQ(engine.Global("n")->I, 5 - 1) << "HTTP is off by default: -1";
}

}  // namespace
}  // namespace vq::test

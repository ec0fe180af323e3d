#include "script/checkns.h"

#include "check/bindingparts.h"
#include "check/cashmid.h"
#include "check/checkitem.h"
#include "check/coupons.h"
#include "check/custprops.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/dishsubitems.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/tasksett.h"
#include "check/visits.h"
#include "core/system/rpc.h"
#include "domain/model/namedclassifier.h"
#include "refs/sync/refremote.h"
#include "rtl/checkedint.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/hostinterface.h"
#include "script/kindexecutors.h"
#include "script/scripttypes.h"
#include "script/vq7ns.h"

namespace vq::script {

VQ_BEGIN_CLASS(TCheckNameSpace)
VQ_END_CLASS

namespace {

// Format numbers of the counting calls' argument lists.
constexpr int32_t kCountFormat = 2;
constexpr int32_t kOperationCountFormat = 1;
constexpr int64_t kThousandths = 1000;

// The check-model classes scripts see, in declaration order. The button and
// line classes of the check view exist only where that library registered them.
std::vector<TClass> CheckModelClasses() {
  std::vector<TClass> classes{
      TMcrPays::StaticClass(),        TMcrCoupons::StaticClass(),    TTaxes::StaticClass(),
      tDiscParts::StaticClass(),      tPayBindings::StaticClass(),   tCheckSubItemList::StaticClass(),
      TPayLineItems::StaticClass(),   TOrderSession::StaticClass(),  TOrderSessions::StaticClass(),
      TDiscounts::StaticClass(),      TModiItems::StaticClass(),     TConsumators::StaticClass(),
      TVoids::StaticClass(),          TConsumItem::StaticClass(),    TVoidItem::StaticClass(),
      TDiscountItem::StaticClass(),   TTaxItem::StaticClass(),       tPayBinding::StaticClass(),
      TModiItem::StaticClass(),       TDish::StaticClass(),          TPortion::StaticClass(),
      TServLine::StaticClass(),       tChargeLine::StaticClass(),    TPayLine::StaticClass(),
      tPrintCheckItem::StaticClass(), TDiscPartItem::StaticClass(),  TDishRest::StaticClass(),
      TRatedDish::StaticClass(),      TCheckCurrLine::StaticClass(), TMcrPay::StaticClass(),
      TMcrCoupon::StaticClass(),      TWaiterMessage::StaticClass(), TOrder::StaticClass(),
      TGuest::StaticClass(),          tGuests::StaticClass(),        TVisit::StaticClass()};
  for (const char* name : {"TCheckBtnLine", "TPayBtnLine", "TVisitLine", "TTariffBtnLine", "TInventoryLine"})
    if (TClass cls = GetClass(name)) classes.push_back(cls);
  classes.push_back(TAwardsPenaltiesItem::StaticClass());
  classes.push_back(TMenuGroupLine::StaticClass());
  return classes;
}

int64_t FirstResult(const TArrayOfConst& results) {
  if (results.empty()) throw ERangeError("Range check error");
  const TVarRec& v = results[0];
  return v.VType == vtInt64 ? v.VInt64() : v.VInteger();
}

// One counting call to the reference server with the short time-out: its
// first result. A failure reaches the script naming the server it asked.
int64_t CountCall(const char* function, const TArrayOfConst& args) {
  TRPCResults results;
  try {
    RPCExecChecked(RefServerName, function, args, results, int32_t(EffectiveShortTimeout()));
  } catch (ERPCRunCdeclException& e) {
    e.SetMessage(std::string(function) + " at " + e.ServerName + ": " + e.Message());
    throw;
  }
  const int64_t value = FirstResult(results);
  return value;
}

template <class T>
T* Arg(TNativeCall& c, int i) {
  return ObjectAs<T>(c.Object(i));
}

}  // namespace

TClassPropertyAccessProxy* TCheckNameSpace::NewPropertyProxy() { return new TTessaryItemsPropertyAccessProxy; }

void TCheckNameSpace::GetRequiredNamespaces(TArrayOfClass& required) {
  required.assign({std::type_index(typeid(TVQ7NameSpace))});
}

TOrder* TCheckNameSpace::CurrentOrder() {
  if (CurrentOrderSource) return CurrentOrderSource();
  return ObjectAs<TOrder>(VQ7IFPSInterface().GetCurrentOrder());
}

TCheckItem* TCheckNameSpace::CurrentCheckItem() {
  TOrder* order = CurrentOrder();
  TOrderSessions* sessions = order ? order->GetSessions() : nullptr;
  return sessions && sessions->GetLineCount() > 0 ? sessions->GetLine(0) : nullptr;
}

int64_t TCheckNameSpace::DishSoldQuantityFixed(int32_t dish, int32_t intfID, const std::string& cardCode) {
  const int64_t thousandths = CountCall("VarRecGetDishSoldQuantity",
                                        {TVarRec(kCountFormat), TVarRec(dish), TVarRec(intfID), TVarRec(cardCode)});
  return vq::CheckedMul(thousandths, kFixedScale) / kThousandths;
}

int32_t TCheckNameSpace::DiscountCount(int32_t discount, int32_t intfID, const std::string& cardCode,
                                       bool nonZeroOnly) {
  return int32_t(CountCall("VarRecGetDiscountCount", {TVarRec(kCountFormat), TVarRec(discount), TVarRec(intfID),
                                                      TVarRec(cardCode), TVarRec(nonZeroOnly)}));
}

int32_t TCheckNameSpace::OperationCount(int32_t operation) {
  TOrder* order = CurrentOrder();
  if (!order) return 0;
  return int32_t(CountCall(
      "VarRecGetOperationCount",
      {TVarRec(kOperationCountFormat), TVarRec(static_cast<long long>(order->GetFullIdent())), TVarRec(operation)}));
}

void TCheckNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  AddTypeIfAbsent(e, "TimeMacro", "TDATETIME");
  for (TClass cls : CheckModelClasses()) RegisterCompileTimeClass(e, cls, pmReadOnly);

  RegisterCompileTimeClass(e, TCustomProp::StaticClass(), pmReadWrite);
  RegisterCompileTimeClass(e, TCustomProps::StaticClass(), pmReadOnly);
  e.AddProperty(
      "TCustomProps", "Items", "TCustomProp integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* props = Arg<TCustomProps>(c, 0);
        const int64_t i = c.Int(1);
        c.SetObject(c.Result(), props && i >= 0 && i < props->GetCount() ? props->GetProp(int32_t(i)) : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TCustomProps", "Count", "integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* props = Arg<TCustomProps>(c, 0);
        c.Result().I = props ? props->GetCount() : 0;
      },
      nullptr);
  e.AddProperty(
      "TCustomProps", "Values", "string string", pmReadWrite,
      [](TNativeCall& c) {
        auto* props = Arg<TCustomProps>(c, 0);
        c.Result() = TValue::Str(props ? props->GetValue(c.Str(1)) : std::string());
      },
      [](TNativeCall& c) {
        if (auto* props = Arg<TCustomProps>(c, 0)) props->SetValue(c.Str(1), c.Str(2));
      });

  RegisterCompileTimeClass(e, TDiscountUsageParameters::StaticClass(), pmReadWrite);
  RegisterCompileTimeClass(e, TAwardPenaltiesParameters::StaticClass(), pmReadWrite);
  RegisterCompileTimeClass(e, TVisitOrderInfo::StaticClass(), pmReadWrite);
  RegisterCompileTimeClass(e, TTaskSetterItem::StaticClass(), pmReadWrite);
  DeclareSelf(e);
  DeclareMembers(e);
  AddTypeIfAbsent(e, "TEditType", "(etInsert, etRemove, etChange)");
  AddTypeIfAbsent(e, "TVerifyType",
                  "(vtBeforeSave, vtBill, vtFirstPay, vtPrintReceipt, vtDeleteReceipt, vtNewQuickCheck, "
                  "vtAfterReceipt, vtAfterPay)");
}

void TCheckNameSpace::DeclareSelf(TScriptEngine& e) {
  const std::string cls = ClassName();
  if (!e.HasClass(cls)) e.AddClass(cls, "TPersistent");
  e.AddProperty(
      cls, "Valid", "boolean", pmReadOnly, [this](TNativeCall& c) { c.Result().I = Valid(); }, nullptr);
  e.AddProperty(
      cls, "CurrentOrder", "TOrder", pmReadOnly, [this](TNativeCall& c) { c.SetObject(c.Result(), CurrentOrder()); },
      nullptr);
  e.AddProperty(
      cls, "CurrentCheckItem", "TCheckItem", pmReadOnly,
      [this](TNativeCall& c) { c.SetObject(c.Result(), CurrentCheckItem()); }, nullptr);
  e.AddProperty(
      cls, "CurrentOperation", "integer", pmReadOnly, [](TNativeCall& c) { c.Result().I = 0; }, nullptr);
  e.AddProperty(
      cls, "Tag", "integer", pmReadWrite, [this](TNativeCall& c) { c.Result().I = Tag; },
      [this](TNativeCall& c) { Tag = int32_t(c.Int(1)); });
  e.AddProperty(
      cls, "StrTag", "string", pmReadWrite, [this](TNativeCall& c) { c.Result() = TValue::Str(StrTag); },
      [this](TNativeCall& c) { StrTag = c.Str(1); });

  // Changing a check is the cash station's work; the manager accepts the calls.
  e.AddMethod(cls, "procedure CreateCheckItemByReferenceCode(RefCol: integer; const Code: string);",
              [](TNativeCall&) {});
  e.AddMethod(cls, "procedure CreateCheckItem(RefCol: integer; const Code, Param: string);", [](TNativeCall&) {});
  e.AddMethod(cls, "procedure DeleteCheckItem(CheckItem: TCheckItem);", [](TNativeCall&) {});
  e.AddMethod(cls, "function CheckItemCount(List: TObject): integer;",
              [](TNativeCall& c) { c.Result().I = VQ7IFPSInterface().GetCheckItemCount(0); });
  e.AddMethod(cls, "function CheckItemByNumber(List: TObject; num:integer): TCheckItem;",
              [](TNativeCall& c) { c.Result().I = VQ7IFPSInterface().GetCheckItemByNumber(int32_t(c.Int(2)), 0); });
  e.AddMethod(cls, "function GetDishSoldQuantity(const Sifr: integer): double;",
              [this](TNativeCall& c) { c.Result().I = DishSoldQuantityFixed(int32_t(c.Int(1)), 0, std::string()); });
  e.AddMethod(
      cls,
      "function GetDishQuantityWithQLS(const DishSifr: integer; IntfID: integer; const CardCode: string): "
      "double;",
      [this](TNativeCall& c) { c.Result().I = DishSoldQuantityFixed(int32_t(c.Int(1)), int32_t(c.Int(2)), c.Str(3)); });
  e.AddMethod(
      cls, "function GetDiscountCount(const Sifr: integer; IntfID: integer; const CardCode: string): integer;",
      [this](TNativeCall& c) { c.Result().I = DiscountCount(int32_t(c.Int(1)), int32_t(c.Int(2)), c.Str(3), false); });
  e.AddMethod(
      cls, "function GetNonZeroDiscountCount(const Sifr: integer; IntfID: integer; const CardCode: string): integer;",
      [this](TNativeCall& c) { c.Result().I = DiscountCount(int32_t(c.Int(1)), int32_t(c.Int(2)), c.Str(3), true); });
  e.AddMethod(cls, "function GetOperationCount(const oper: integer): integer;",
              [this](TNativeCall& c) { c.Result().I = OperationCount(int32_t(c.Int(1))); });
  e.AddMethod(cls, "procedure UpdateVisitComment(const PersistentComment, NonpersistentComment: string);",
              [this](TNativeCall& c) {
                TOrder* order = CurrentOrder();
                if (!order) return;
                // The copy takes the texts and goes; the order keeps its own comments.
                IPtr<vq::TVisitOrderProps> copy(new vq::TVisitOrderProps(order));
                if (TVisitProps* visit = copy->GetVisitObject()) {
                  visit->PersistentComment = c.Str(1);
                  visit->NonPersistentComment = c.Str(2);
                }
              });
  e.AddMethod(cls, "procedure UpdateOrderProps(Props: TVisitOrderInfo);", [](TNativeCall&) {});
}

void TCheckNameSpace::DeclareMembers(TScriptEngine& e) {
  RegisterCompileTimeClass(e, TCheckItem::StaticClass(), pmReadOnly);
  e.AddProperty(
      "TCheckItem", "RefItem", "TCustomNamedClassifierItem", pmReadOnly,
      [](TNativeCall& c) {
        auto* item = Arg<TCheckItem>(c, 0);
        c.SetObject(c.Result(), item ? item->GetRefItem() : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TCheckItem", "Session", "TOrderSession", pmReadOnly,
      [](TNativeCall& c) {
        auto* item = Arg<TCheckItem>(c, 0);
        c.SetObject(c.Result(), item ? item->GetSession() : nullptr);
      },
      nullptr);
  for (int tag = 0; tag < 4; ++tag)
    e.AddProperty(
        "TCheckItem", "UserTag" + std::to_string(tag + 1), "integer", pmReadWrite,
        [tag](TNativeCall& c) {
          auto* item = Arg<TCheckItem>(c, 0);
          c.Result().I = item ? item->UserTag[tag] : 0;
        },
        [tag](TNativeCall& c) {
          if (auto* item = Arg<TCheckItem>(c, 0)) item->UserTag[tag] = int32_t(c.Int(1));
        });

  auto listItems = [](TNativeCall& c) {
    auto* list = Arg<TDrawItemList>(c, 0);
    const int64_t i = c.Int(1);
    c.SetObject(c.Result(), list && i >= 0 && i < list->Count() ? list->Items(int32_t(i)) : nullptr);
  };
  auto listCount = [](TNativeCall& c) {
    auto* list = Arg<TDrawItemList>(c, 0);
    c.Result().I = list ? list->Count() : 0;
  };
  RegisterCompileTimeClass(e, TDrawItemList::StaticClass(), pmReadOnly);
  e.AddProperty("TDrawItemList", "ITEMS", "TDrawItem integer", pmReadOnly, listItems, nullptr);
  e.AddProperty("TDrawItemList", "ITEMCOUNT", "integer", pmReadOnly, listCount, nullptr);
  e.AddProperty("TDrawItemList", "COUNT", "integer", pmReadOnly, listCount, nullptr);
  RegisterCompileTimeClass(e, TCheckItemList::StaticClass(), pmReadOnly);
  e.AddProperty("TCheckItemList", "ITEMS", "TCheckItem integer", pmReadOnly, listItems, nullptr);
  e.AddProperty("TCheckItemList", "COUNT", "integer", pmReadOnly, listCount, nullptr);
  e.AddMethod("TCheckItemList", "function FindByUNI(aUNI: integer): TCheckItem;", [](TNativeCall& c) {
    auto* list = Arg<TCheckItemList>(c, 0);
    c.SetObject(c.Result(), list ? list->FindByUNI(int32_t(c.Int(1))) : nullptr);
  });

  e.AddMethod("tGuests", "function ExistsEntranceCard(): boolean;", [this](TNativeCall& c) {
    TOrder* order = CurrentOrder();
    TVisit* visit = order ? order->GetVisit() : nullptr;
    tGuests* guests = visit ? visit->GetGuests() : nullptr;
    bool found = false;
    for (int32_t i = 0; guests && i < guests->GetCount() && !found; ++i)
      found = guests->GetGuest(i) && !guests->GetGuest(i)->CardCode.empty();
    c.Result().I = found;
  });
  e.AddProperty(
      "tGuests", "ITEMS", "TGuest integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* guests = Arg<tGuests>(c, 0);
        c.SetObject(c.Result(), guests ? guests->GetGuest(int32_t(c.Int(1))) : nullptr);
      },
      nullptr);
  e.AddProperty(
      "tGuests", "COUNT", "integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* guests = Arg<tGuests>(c, 0);
        c.Result().I = guests ? guests->GetCount() : 0;
      },
      nullptr);

  e.AddProperty(
      "TVisit", "ITEMS", "TOrder integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* visit = Arg<TVisit>(c, 0);
        c.SetObject(c.Result(), visit ? visit->GetOrder(int32_t(c.Int(1))) : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TVisit", "COUNT", "integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* visit = Arg<TVisit>(c, 0);
        c.Result().I = visit ? visit->OrderCount() : 0;
      },
      nullptr);

  e.AddProperty(
      "TOrder", "Sessions", "TOrderSessions", pmReadOnly,
      [](TNativeCall& c) {
        auto* order = Arg<TOrder>(c, 0);
        c.SetObject(c.Result(), order ? order->GetSessions() : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TOrder", "CustomProps", "TCustomProps", pmReadOnly,
      [](TNativeCall& c) {
        auto* order = Arg<TOrder>(c, 0);
        c.SetObject(c.Result(), order ? order->GetCustomProps() : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TOrder", "Visit", "TVisit", pmReadOnly,
      [](TNativeCall& c) {
        auto* order = Arg<TOrder>(c, 0);
        c.SetObject(c.Result(), order ? order->GetVisit() : nullptr);
      },
      nullptr);
  e.AddMethod("TOrder", "procedure Recalc();", [](TNativeCall&) {});

  e.AddProperty(
      "TOrderSessions", "Items", "TOrderSession integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* sessions = Arg<TOrderSessions>(c, 0);
        c.SetObject(c.Result(), sessions ? sessions->Session(int32_t(c.Int(1))) : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TOrderSessions", "Lines", "TCheckItem integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* sessions = Arg<TOrderSessions>(c, 0);
        c.SetObject(c.Result(), sessions ? sessions->GetLine(int32_t(c.Int(1))) : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TOrderSessions", "LinesCount", "integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* sessions = Arg<TOrderSessions>(c, 0);
        c.Result().I = sessions ? sessions->GetLineCount() : 0;
      },
      nullptr);

  e.AddMethod("TDish", "procedure Recalc(RecalcParent:boolean);", [](TNativeCall& c) {
    if (auto* dish = Arg<TDish>(c, 0)) dish->Recalc(c.Int(1) != 0);
  });
  e.AddProperty(
      "TDish", "ComboDish", "TDish", pmReadOnly,
      [](TNativeCall& c) {
        auto* dish = Arg<TDish>(c, 0);
        c.SetObject(c.Result(), dish ? dish->GetComboDish() : nullptr);
      },
      nullptr);
  e.AddProperty(
      "TDish", "ComboModi", "TModiItem", pmReadOnly,
      [](TNativeCall& c) {
        auto* dish = Arg<TDish>(c, 0);
        c.SetObject(c.Result(), dish ? dish->GetComboModifier() : nullptr);
      },
      nullptr);
}

void TCheckNameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  for (TClass cls : CheckModelClasses()) RegisterRuntimeClass(e, cls);
  for (TClass cls :
       {TCustomProp::StaticClass(), TCustomProps::StaticClass(), TDiscountUsageParameters::StaticClass(),
        TAwardPenaltiesParameters::StaticClass(), TVisitOrderInfo::StaticClass(), TTaskSetterItem::StaticClass(),
        TCheckItem::StaticClass(), TDrawItemList::StaticClass(), TCheckItemList::StaticClass(), StaticClass()})
    RegisterRuntimeClass(e, cls);
}

void TCheckNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) { e.AddGlobal("VQCHECK", UpperCase(ClassName())); }

void TCheckNameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, "VQCHECK", this); }

TCheckNameSpace& CheckNameSpace() {
  static TCheckNameSpace* const ns = new TCheckNameSpace;
  return *ns;
}

}  // namespace vq::script

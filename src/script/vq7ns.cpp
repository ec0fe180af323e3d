#include "script/vq7ns.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "check/checkitem.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "core/system/errors.h"
#include "core/values/version.h"
#include "domain/halls/halls.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/itemprops.h"
#include "domain/menu/menuitems.h"
#include "domain/model/finders.h"
#include "domain/model/namedclassifier.h"
#include "domain/settings/parameters.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "domain/stations/devicelookup.h"
#include "domain/stations/stations.h"
#include "refs/items/classif.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/datetime.h"
#include "rtl/typinfo.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/httpns.h"
#include "script/vq7lib.h"

namespace vq::script {

VQ_BEGIN_CLASS(TVQ7NameSpace)
VQ_END_CLASS

int32_t TVQ7NameSpace::RetParam = 0;

namespace {

tErrorDescr eNoStations{.Code = kNoStationsError,
                        .Raise = 1,
                        .Format = "The script cannot be compiled: there are no stations in the database"};

constexpr int32_t kLastItemClassRefNo = 203;
constexpr int32_t kHallGuestsFlag = 9;  // orders flagged so do not load a hall

TReferentItem* ItemArg(TNativeCall& c, int i) { return ObjectAs<TReferentItem>(c.Object(i)); }

}  // namespace

// ---------------------------------------------------------------- scaled values

int64_t ScaledTypeFactor(std::string_view typeName, bool withDateTime) {
  static constexpr std::array<std::pair<std::string_view, int64_t>, 5> kScale{
      {{"TQuantity", 1000}, {"TMoney", 100}, {"TWeight", 1000}, {"TPercent", 100}, {"TRate", 10000}}};
  for (const auto& [name, factor] : kScale)
    if (SameText(name, typeName)) return factor;
  if (withDateTime && SameText("TDateTime", typeName)) return 1;
  return 0;
}

void ConvertScaledRead(TValue& value, int64_t factor) {
  // Exact in integers: every factor divides the engine's scale.
  value.I = vq::CheckedMul(value.I, kFixedScale / factor);
}

void ConvertScaledWrite(TObject* instance, const TPropInfo* prop, int64_t factor) {
  const int64_t engineValue = GetInt64Prop(instance, prop);
  SetInt64Prop(instance, prop, vq::CheckedMul(engineValue, factor) / kFixedScale);
}

bool TTessaryItemsPropertyAccessProxy::IsWritableName(std::string_view name) {
  static constexpr std::array<std::string_view, 17> kWritable{
      "UserTag1",     "UserTag2",      "UserTag3",  "UserTag4",    "PackTag",         "Tag",
      "StrTag",       "AutoOpenGroup", "RetParam",  "IsUserPrice", "UserPrice",       "SrcAmount",
      "ChargeSource", "ValueChanged",  "BonusType", "NeedRecalc",  "NoRecalcForPaint"};
  return std::any_of(kWritable.begin(), kWritable.end(), [&](std::string_view w) { return SameText(w, name); });
}

void TTessaryItemsPropertyAccessProxy::AccessPropertyValue(TObject* instance, const TPropInfo* prop, bool& notHandled,
                                                           int mode, TValue& value) {
  notHandled = true;
  if (prop->Kind != tkInt64 || !prop->PropType) return;
  const int64_t factor = ScaledTypeFactor(prop->PropType->Name, true);
  if (factor == 0) return;
  if (mode == amRead)
    ConvertScaledRead(value, factor);
  else
    ConvertScaledWrite(instance, prop, factor);
  notHandled = false;
}

bool TTessaryItemsPropertyAccessProxy::DescribeProperty(const TPropInfo* prop, std::string& scriptName, int& mode,
                                                        std::string& scriptTypeName) {
  // The holders behind the check lists are no business of scripts.
  if (prop->DeclaringClass &&
      ((SameText(prop->Name, "Coll") && prop->DeclaringClass->InheritsFrom(TDrawItemList::StaticClass())) ||
       (SameText(prop->Name, "McrPays") && prop->DeclaringClass->InheritsFrom(TOrderSessions::StaticClass()))))
    return false;
  if (IsWritableName(prop->Name)) mode = pmReadWrite;
  if (!TClassPropertyAccessProxy::DescribeProperty(prop, scriptName, mode, scriptTypeName)) return false;
  if (prop->Kind == tkInt64 && prop->PropType && ScaledTypeFactor(prop->PropType->Name, true) != 0)
    scriptTypeName = "DOUBLE";
  return true;
}

// ---------------------------------------------------------------- hall load

void RecalcHallInfos(TVQ7HallInfos& infos) {
  TReferentCollection* plans = GetCollectionByRefNo(kHallPlansRefNo, true, true);
  for (int32_t i = 0; i < plans->GetCount(); ++i) {
    TReferentItem* plan = plans->Item(i);
    TVQ7HallInfo* info = GetHallInfoByID(infos, plan->GetIdent());
    if (!info) {
      info = static_cast<TVQ7HallInfo*>(infos.Add());
      info->FIdent = plan->GetIdent();
    }
    info->FOrderCount = info->FGuestCount = info->FMaxGuests = 0;
    for (int32_t k = 0; k < GetChildCount(plan); ++k)
      if (auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(GetChildItem(plan, k))))
        info->FMaxGuests = vq::CheckedAdd(info->FMaxGuests, table->FMaxGuests);
  }
  TReferentCollection* visits = GetCollectionByRefNo(kVisitsRefNo, true, true);
  for (int32_t i = 0; i < visits->GetCount(); ++i) {
    auto* visit = ObjectAs<TVisit>(static_cast<TObject*>(visits->Item(i)));
    if (!visit || visit->GetFinished() == vfFinished) continue;
    for (int32_t k = 0; k < visit->OrderCount(); ++k) {
      TOrder* order = visit->GetOrder(k);
      if (!order || order->EndService.Value() != 0 || order->GetFlag(kHallGuestsFlag) || order->TableID == 0) continue;
      // An order whose table is not in the tables collection loads no hall.
      auto* table = ObjectAs<Tvq7Table>(static_cast<TObject*>(order->GetTableItem()));
      if (!table) continue;
      TCustomNamedClassifierItem* hall = table->GetMainParent();
      TVQ7HallInfo* info = hall ? GetHallInfoByID(infos, hall->GetIdent()) : nullptr;
      if (!info) continue;
      info->FOrderCount = vq::CheckedAdd(info->FOrderCount, 1);
      const int32_t guests = visit->GetGuestCnt();
      info->FGuestCount = vq::CheckedAdd(info->FGuestCount, guests > 0 ? guests : std::min(guests, table->FMaxGuests));
    }
  }
}

TVQ7HallInfo* GetHallInfoByID(TVQ7HallInfos& infos, int32_t hallId) {
  for (int32_t i = 0; i < infos.Count(); ++i) {
    auto* info = static_cast<TVQ7HallInfo*>(infos.Items(i));
    if (info->FIdent == hallId) return info;
  }
  return nullptr;
}

// ---------------------------------------------------------------- namespace

TVQ7NameSpace::TVQ7NameSpace() = default;
TVQ7NameSpace::~TVQ7NameSpace() = default;

TCashUser* TVQ7NameSpace::GetCashUser() {
  if (!cashUser_) cashUser_ = std::make_unique<TCashUser>();
  return cashUser_.get();
}
TVQ7Parameters* TVQ7NameSpace::GetParameters() {
  if (!parameters_) parameters_ = std::make_unique<TVQ7Parameters>();
  return parameters_.get();
}
TVQ7HallInfos* TVQ7NameSpace::GetHallInfos() {
  if (!hallInfos_) hallInfos_ = std::make_unique<TVQ7HallInfos>();
  return hallInfos_.get();
}
TVQCardInfo* TVQ7NameSpace::GetCardInfo() {
  if (!cardInfo_) cardInfo_ = std::make_unique<TVQCardInfo>();
  return cardInfo_.get();
}

TObject* TVQ7NameSpace::FindDefaultStation() {
  if (!CollectionByRefNo(kStationsRefNo)) return nullptr;
  TReferentCollection* stations = GetCollectionByRefNo(kStationsRefNo, true, true);
  // The first active station; without one the first with a non-negative
  // ident, then the first at all. The classifier's root is no station.
  TCashStation* nonNegative = nullptr;
  TCashStation* first = nullptr;
  for (int32_t i = 0; i < stations->GetCount(); ++i) {
    auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(stations->Item(i)));
    if (!station || station->GetIdent() == 0) continue;
    if (station->GetStatus() == rsActive) return station;
    if (!nonNegative && station->GetIdent() > 0) nonNegative = station;
    if (!first) first = station;
  }
  return nonNegative ? nonNegative : first;
}

TObject* TVQ7NameSpace::GetCash() {
  TObject* station = FindDefaultStation();
  if (!station) ProcessErrorDescrNoArgs(eNoStations);
  return station;
}

TObject* TVQ7NameSpace::GetCashGroup() {
  auto* station = ObjectAs<TCashStation>(GetCash());
  TObject* group = nullptr;
  if (station && CollectionByRefNo(kCashGroupsRefNo))
    group = ObjectAs<TCashGroup>(
        static_cast<TObject*>(FindItemByRefNo(kCashGroupsRefNo, station->FCashGroup.Value(), false)));
  if (!group) ProcessErrorDescrNoArgs(eNoStations);
  return group;
}

TUserRestaurant UserRestaurant() {
  TUserRestaurant current;
  const auto find = [](int32_t refNo, int32_t ident) -> TObject* {
    return ident > 0 && CollectionByRefNo(refNo) != nullptr ? FindItemByRefNo(refNo, ident, false) : nullptr;
  };
  const auto* employee = ObjectAs<TEmployee>(find(kEmployeesRefNo, CurrentManUser().FIdent));
  auto* restaurant =
      ObjectAs<TVQ7Restaurant>(find(kRestaurantsRefNo, employee ? employee->FDefaultRestaurant.Value() : 0));
  if (restaurant != nullptr) {
    current.Item = restaurant;
    current.Code = restaurant->FCode;
    current.Name = restaurant->FName.Value();
    current.AltName = restaurant->FAltName.Value();
  }
  return current;
}

int32_t TVQ7NameSpace::GetRestaurantCode() {
  const TUserRestaurant restaurant = UserRestaurant();
  return restaurant.Item ? GetRestaurantFullCode(restaurant.Code) : 0;
}

const TPropInfo* TVQ7NameSpace::FindPropInfo(TClass cls, std::string_view name) {
  if (!cls || !cls->InheritsFrom(TReferentItem::StaticClass())) return nullptr;
  return GetClassPropInfo(cls, name, tkAny, false);
}

void TVQ7NameSpace::GetRequiredNamespaces(TArrayOfClass& required) {
  required.assign({std::type_index(typeid(TCommonNameSpace))});
}

void TVQ7NameSpace::DeclareItemClasses(TScriptEngine& e) {
  for (int32_t refNo = 0; refNo <= kLastItemClassRefNo; ++refNo)
    if (TReferentCollection* c = CollectionByRefNo(refNo)) {
      std::vector<TClass> classes;
      c->CollectItemClasses(classes);
      for (TClass cls : classes) RegisterCompileTimeClass(e, cls, pmReadOnly);
    }
  RegisterCompileTimeClass(e, TReferentItem::StaticClass(), pmReadOnly);
  if (e.HasClass("TIdentItem"))
    e.AddProperty(
        "TIdentItem", "Ident", "integer", pmReadOnly,
        [](TNativeCall& c) {
          auto* item = ObjectAs<TIdentItem>(c.Object(0));
          c.Result().I = item ? item->GetIdent() : 0;
        },
        nullptr);
  if (e.HasClass("TVQ7MenuItem"))
    e.AddMethod("TVQ7MenuItem", "function GetCategory(const Index: Integer): integer;", [](TNativeCall& c) {
      TReferentItem* item = ItemArg(c, 0);
      c.Result().I = item ? GetCategoryAffiliation(item, int32_t(c.Int(1))) : 0;
    });
}

void TVQ7NameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  // System parameters: "prm" + the parameter's name.
  if (CollectionByRefNo(kParametersRefNo)) {
    TReferentCollection* params = GetCollectionByRefNo(kParametersRefNo, false, false);
    for (int32_t i = 0; params && i < params->GetCount(); ++i)
      if (auto* p = ObjectAs<TParameter>(static_cast<TObject*>(params->Item(i))))
        AddIntegerConstant(e, "prm" + p->FParameter.Value(), p->GetIdent());
  }
  AddIntegerConstant(e, "prmUseVisitComment1", 68);
  AddIntegerConstant(e, "prmUseVisitComment2", 213);
  // Usable operations by their script name.
  if (TReferentCollection* ops = CollectionByRefNo(kOperationsRefNo)) {
    for (int32_t i = 0; i < ops->GetCount(); ++i) {
      auto* op = ObjectAs<TVQ7Operation>(static_cast<TObject*>(ops->Item(i)));
      if (op && !op->FOperation.empty() && RefItemIsUsable(op)) AddIntegerConstant(e, op->FOperation, op->GetIdent());
    }
  }
  AddIntegerConstant(e, "vqoReAuhorizePay", 10006);
  AddIntegerConstant(e, "vqoChangeTableForLog", 249);
  AddIntegerConstant(e, "vqoDishesSearch", 488);
  AddIntegerConstant(e, "vqoEditTariffOrder", 350);
  for (int32_t refNo = 0; refNo <= kLastItemClassRefNo; ++refNo)
    if (TReferentCollection* c = CollectionByRefNo(refNo)) AddIntegerConstant(e, "vqRef" + c->GetNameText(), refNo);
  AddIntegerConstant(e, "vqRefVisits", kVisitsRefNo);

  AddTypeIfAbsent(e, "dynstr040", "string");
  AddTypeIfAbsent(e, "TGeneratedPropValue", "string");
  DeclareItemClasses(e);
  RegisterCompileTimeClass(e, TCustomNamedClassifierItem::StaticClass(), pmReadOnly);
  RegisterCompileTimeClass(e, TReferentCollection::StaticClass(), pmReadOnly);
  // The types of the namespace's own properties, whether their collections exist or not.
  RegisterCompileTimeClass(e, TCashStation::StaticClass(), pmReadOnly);
  RegisterCompileTimeClass(e, TCashGroup::StaticClass(), pmReadOnly);
  RegisterCompileTimeClass(e, TVQ7Restaurant::StaticClass(), pmReadOnly);

  // Members of the framework classes.
  e.AddProperty(
      "TReferentItem", "RightLangName", "string", pmReadOnly,
      [](TNativeCall& c) {
        TReferentItem* item = ItemArg(c, 0);
        c.Result() = TValue::Str(item ? item->GetItemName() : std::string());
      },
      nullptr);
  e.AddProperty(
      "TReferentItem", "Code", "integer", pmReadOnly,
      [](TNativeCall& c) {
        TReferentItem* item = ItemArg(c, 0);
        auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(item));
        c.Result().I = named ? named->GetCode() : item ? item->GetIdent() : 0;
      },
      nullptr);
  e.AddProperty(
      "TReferentCollection", "Count", "integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* coll = ObjectAs<TReferentCollection>(c.Object(0));
        c.Result().I = coll ? coll->GetCount() : 0;
      },
      nullptr);
  e.AddProperty(
      "TReferentCollection", "ITEMS", "TReferentItem integer", pmReadOnly,
      [](TNativeCall& c) {
        auto* coll = ObjectAs<TReferentCollection>(c.Object(0));
        const int64_t i = c.Int(1);
        c.SetObject(c.Result(), coll && i >= 0 && i < coll->GetCount() ? coll->Item(int32_t(i)) : nullptr);
      },
      nullptr);
  if (e.HasClass("TClassifierItem")) {
    e.AddMethod("TClassifierItem", "function ChildCount: integer;",
                [](TNativeCall& c) { c.Result().I = ItemArg(c, 0) ? GetChildCount(ItemArg(c, 0)) : 0; });
    e.AddMethod("TClassifierItem", "function ChildItem(n: integer): TReferentItem;", [](TNativeCall& c) {
      TReferentItem* item = ItemArg(c, 0);
      c.SetObject(c.Result(), item ? GetChildItem(item, int32_t(c.Int(1))) : nullptr);
    });
    e.AddMethod("TClassifierItem", "function IsChild(item: TReferentItem): boolean;", [](TNativeCall& c) {
      TReferentItem* item = ItemArg(c, 0);
      TReferentItem* child = ItemArg(c, 1);
      c.Result().I = item && child && ItemHasChild(item, child);
    });
    e.AddProperty(
        "TClassifierItem", "MainParent", "TReferentItem", pmReadOnly,
        [](TNativeCall& c) {
          auto* named = ObjectAs<TCustomNamedClassifierItem>(c.Object(0));
          c.SetObject(c.Result(), named ? named->GetMainParent() : nullptr);
        },
        nullptr);
  }
  if (e.HasClass("TPeriod"))
    e.AddMethod("TPeriod", "function IsInPeriod(d: TDateTime):boolean;", [](TNativeCall& c) {
      auto* period = ObjectAs<TPeriod>(c.Object(0));
      c.Result().I = period && period->Contains(TDateTime(c.Param(1).D));
    });

  // The script types and the namespace itself.
  RegisterCompileTimeClass(e, TVQCardInfo::StaticClass(), pmReadWrite);
  RegisterCompileTimeClass(e, TVQ7HallInfo::StaticClass(), pmReadOnly);
  RegisterCompileTimeClass(e, TCashUser::StaticClass(), pmReadOnly);
  e.AddMethod("TCashUser", "function CanDoOperation(const OperationID: integer): boolean;", [](TNativeCall& c) {
    auto* user = ObjectAs<TCashUser>(c.Object(0));
    c.Result().I = user && user->CanDoOperation(int32_t(c.Int(1)));
  });
  e.AddMethod("TCashUser", "function ConfirmOperation(const OperationID: integer): boolean;", [](TNativeCall& c) {
    auto* user = ObjectAs<TCashUser>(c.Object(0));
    c.Result().I = user && user->ConfirmOperation(int32_t(c.Int(1)));
  });
  e.AddMethod("TCashUser", "function CanUseObject(ReferentItem: TReferentItem): boolean;", [](TNativeCall& c) {
    auto* user = ObjectAs<TCashUser>(c.Object(0));
    c.Result().I = user && user->CanUseObject(c.Object(1));
  });
  RegisterCompileTimeClass(e, TVQ7Parameters::StaticClass(), pmReadOnly);
  e.AddMethod("TVQ7Parameters", "function StringValue(const ParameterIdent: integer): string;", [](TNativeCall& c) {
    auto* p = ObjectAs<TVQ7Parameters>(c.Object(0));
    c.Result() = TValue::Str(p ? p->StringValue(int32_t(c.Int(1))) : std::string());
  });
  e.AddMethod("TVQ7Parameters", "function BooleanValue(const ParameterIdent: integer): boolean;", [](TNativeCall& c) {
    auto* p = ObjectAs<TVQ7Parameters>(c.Object(0));
    c.Result().I = p && p->BooleanValue(int32_t(c.Int(1)));
  });
  e.AddMethod("TVQ7Parameters", "function IntegerValue(const ParameterIdent: integer): integer;", [](TNativeCall& c) {
    auto* p = ObjectAs<TVQ7Parameters>(c.Object(0));
    c.Result().I = p ? p->IntegerValue(int32_t(c.Int(1))) : 0;
  });
  RegisterCompileTimeClass(e, TVQ7HallInfos::StaticClass(), pmReadOnly);
  e.AddMethod("TVQ7HallInfos", "procedure Recalc;", [](TNativeCall& c) {
    if (auto* infos = ObjectAs<TVQ7HallInfos>(c.Object(0))) RecalcHallInfos(*infos);
  });
  e.AddMethod("TVQ7HallInfos", "function GetHallInfoByID(HallId: integer): TVQ7HallInfo;", [](TNativeCall& c) {
    auto* infos = ObjectAs<TVQ7HallInfos>(c.Object(0));
    c.SetObject(c.Result(), infos ? GetHallInfoByID(*infos, int32_t(c.Int(1))) : nullptr);
  });
  DeclareSelf(e);
}

void TVQ7NameSpace::DeclareSelf(TScriptEngine& e) {
  const std::string cls = ClassName();
  if (!e.HasClass(cls)) e.AddClass(cls, "TPersistent");
  auto object = [](TNativeCall& c, TObject* o) { c.SetObject(c.Result(), o); };
  e.AddProperty(
      cls, "CashUser", "TCashUser", pmReadOnly, [=, this](TNativeCall& c) { object(c, GetCashUser()); }, nullptr);
  e.AddProperty(
      cls, "Parameters", "TVQ7Parameters", pmReadOnly, [=, this](TNativeCall& c) { object(c, GetParameters()); },
      nullptr);
  e.AddProperty(
      cls, "HallInfos", "TVQ7HallInfos", pmReadOnly, [=, this](TNativeCall& c) { object(c, GetHallInfos()); }, nullptr);
  e.AddProperty(
      cls, "ActiveHallID", "integer", pmReadOnly, [](TNativeCall& c) { c.Result().I = 0; }, nullptr);
  e.AddProperty(
      cls, "RestaurantCode", "integer", pmReadOnly, [this](TNativeCall& c) { c.Result().I = GetRestaurantCode(); },
      nullptr);
  e.AddProperty(
      cls, "Restaurant", "TVQ7Restaurant", pmReadOnly, [=](TNativeCall& c) { object(c, UserRestaurant().Item); },
      nullptr);
  e.AddProperty(
      cls, "CashGroup", "TCashGroup", pmReadOnly, [=, this](TNativeCall& c) { object(c, GetCashGroup()); }, nullptr);
  e.AddProperty(
      cls, "Cash", "TCashStation", pmReadOnly, [=, this](TNativeCall& c) { object(c, GetCash()); }, nullptr);
  e.AddProperty(
      cls, "ShiftNum", "integer", pmReadOnly, [](TNativeCall& c) { c.Result().I = 0; }, nullptr);
  e.AddProperty(
      cls, "ShiftDate", "TDateTime", pmReadOnly, [](TNativeCall& c) { c.Result() = TValue::Float(Date().Value()); },
      nullptr);
  e.AddProperty(
      cls, "ShiftStartTime", "TDateTime", pmReadOnly, [](TNativeCall& c) { c.Result() = TValue::Float(Now().Value()); },
      nullptr);
  e.AddProperty(
      cls, "ShiftCreateTime", "TDateTime", pmReadOnly,
      [](TNativeCall& c) { c.Result() = TValue::Float(Now().Value()); }, nullptr);
  e.AddProperty(
      cls, "ShiftIsOpened", "boolean", pmReadOnly, [](TNativeCall& c) { c.Result().I = 1; }, nullptr);
  e.AddProperty(
      cls, "ProgramVersion", "string", pmReadOnly, [](TNativeCall& c) { c.Result() = TValue::Str(kProgramVersion); },
      nullptr);
  e.AddProperty(
      cls, "RetParam", "integer", pmReadWrite, [](TNativeCall& c) { c.Result().I = RetParam; },
      [](TNativeCall& c) { RetParam = int32_t(c.Int(1)); });
  e.AddProperty(
      cls, "Tag", "integer", pmReadWrite, [this](TNativeCall& c) { c.Result().I = Tag; },
      [this](TNativeCall& c) { Tag = int32_t(c.Int(1)); });
  e.AddProperty(
      cls, "StrTag", "string", pmReadWrite, [this](TNativeCall& c) { c.Result() = TValue::Str(StrTag); },
      [this](TNativeCall& c) { StrTag = c.Str(1); });

  e.AddMethod(cls, "function RefCollectionByName(const RefCol: integer): TReferentCollection;",
              [](TNativeCall& c) { c.SetObject(c.Result(), GetCollectionByRefNo(int32_t(c.Int(1)), true, true)); });
  e.AddMethod(cls, "function FindItemByCode(const RefCol, Code: integer): TReferentItem;", [](TNativeCall& c) {
    const int32_t refNo = int32_t(c.Int(1)), code = int32_t(c.Int(2));
    TReferentItem* item = nullptr;
    if (code != 0 && CollectionByRefNo(refNo)) item = FindItemByCodeInColl(refNo, code, true);
    c.SetObject(c.Result(), item);
  });
  e.AddMethod(cls, "function FindItemBySifr(const RefCol, Sifr: integer): TReferentItem;", [](TNativeCall& c) {
    const int32_t refNo = int32_t(c.Int(1)), ident = int32_t(c.Int(2));
    TReferentCollection* coll = CollectionByRefNo(refNo);
    // Never waits for a collection still loading.
    c.SetObject(c.Result(), coll && coll->IsLoaded() ? FindItemByRefNo(refNo, ident, false) : nullptr);
  });
  e.AddMethod(cls, "function PerformOperation(Operation, Parameter: integer): integer;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "procedure PostOperation(Operation, Parameter: integer);", [](TNativeCall&) {});
  e.AddMethod(cls, "function PerformRefObject(Obj: TReferentItem): integer;", [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "function PerformMcrAlgorith(const Data: string; DeviceID: integer): integer;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls, "function PerformMcrAlgorithSilent(const Data: string; DeviceID: integer): integer;",
              [](TNativeCall& c) { c.Result().I = 0; });
  e.AddMethod(cls,
              "procedure InterfaceGetAccountSum(IntfID: integer; AccountIdent: int64; Period: integer; var Sum1, "
              "Sum2, Sum3, Sum4: double);",
              [](TNativeCall&) {});
  e.AddMethod(cls, "function GetCardInfo(IntfID: integer; CardCode: string): TVQCardInfo;",
              [this](TNativeCall& c) { c.SetObject(c.Result(), GetCardInfo()); });
  e.AddMethod(cls, "function lookUpCardData(const AInputData: string; var AFoundData: string): boolean;",
              [](TNativeCall& c) {
                const std::string input = c.Str(1);
                c.Param(2) = TValue::Str(input);
                TDeviceDataLookUpItem* found = FindLookUpItemByInput(TDeviceDataBefSubsts::StaticClass(), input);
                if (found) c.Param(2) = TValue::Str(found->FDecodedData);
                c.Result().I = found != nullptr;
              });
}

void TVQ7NameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  for (int32_t refNo = 0; refNo <= kLastItemClassRefNo; ++refNo)
    if (TReferentCollection* c = CollectionByRefNo(refNo)) {
      std::vector<TClass> classes;
      c->CollectItemClasses(classes);
      for (TClass cls : classes) RegisterRuntimeClass(e, cls);
    }
  for (TClass cls :
       {TReferentItem::StaticClass(), TCustomNamedClassifierItem::StaticClass(), TCashStation::StaticClass(),
        TCashGroup::StaticClass(), TVQ7Restaurant::StaticClass(), TReferentCollection::StaticClass(),
        TVQCardInfo::StaticClass(), TVQ7HallInfo::StaticClass(), TCashUser::StaticClass(),
        TVQ7Parameters::StaticClass(), TVQ7HallInfos::StaticClass(), StaticClass()})
    RegisterRuntimeClass(e, cls);
}

void TVQ7NameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) {
  e.AddGlobal("VQ7", UpperCase(ClassName()));
  RegisterVQ7ScriptLibrary(e);
}

TScriptEngine& RegisterStandardScriptFunctions(TScriptEngine& e) {
  RegisterScriptStrToFloatDef(e);
  RegisterScriptDateTimeFunctions(e);
  RegisterVQ7ScriptLibrary(e);
  RegisterScriptNumberFunctions(e);
  RegisterScriptHttpFunctions(e);
  return e;
}

void TVQ7NameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, "VQ7", this); }

TVQ7NameSpace& VQ7NameSpace() {
  static TVQ7NameSpace* const ns = new TVQ7NameSpace;
  return *ns;
}

}  // namespace vq::script

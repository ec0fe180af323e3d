#include "check/checkitem.h"

#include <set>

#include "check/bindingparts.h"
#include "check/checkbtn.h"
#include "check/checkcontext.h"
#include "check/checkerrors.h"
#include "check/checkintf.h"
#include "check/checkitemerror.h"
#include "check/checkstartup.h"
#include "check/coupons.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/unigen.h"
#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "core/values/rttiutls.h"
#include "domain/halls/visualitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/model/nameditems.h"
#include "refs/items/freeditems.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

std::mutex& CheckClassesLock() {
  static std::mutex m;
  return m;
}
std::set<TClass>& CheckClasses() {
  static std::set<TClass> classes;
  return classes;
}

}  // namespace

// ---- TDrawItem

void TDrawItem::SetState(TDrawItemState newState, bool recursive) {
  if (!CanSetState(newState)) return;
  FState = newState;
  if (!recursive) return;
  for (TDrawItemList* list : FSubLists)
    for (int32_t i = 0; i < list->Count(); ++i)
      if (TDrawItem* item = list->Items(i)) item->SetState(newState, true);
}

// ---- TCont

TCont::~TCont() { FreeAndNil(FObj); }

std::string TCont::GetObjClass() const { return FObj ? FObj->ClassName() : std::string(); }

void TCont::SetObjClass(const std::string& name) {
  FreeAndNil(FObj);
  const TClass cls = FindCheckClass(name);
  FObj = static_cast<TDrawItem*>(cls->Create().release());
}

TDrawItem* TCont::TakeObj() { return std::exchange(FObj, nullptr); }

void TCont::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TCont>(source)) {
    SetObjClass(other->GetObjClass());
    if (FObj && other->FObj) FObj->Assign(other->FObj);
    return;
  }
  TCollectionItem::Assign(source);
}

// ---- TDrawItemList

TDrawItemList::TDrawItemList() : FColl(std::make_unique<TCollection>(TCont::StaticClass())) {}

TDrawItemList::~TDrawItemList() {
  ++FClearLock;
  FColl.reset();
}

void TDrawItemList::SetItem(int32_t index, TDrawItem* item) { Holder(index)->PutObj(item); }

int32_t TDrawItemList::IndexOf(const TDrawItem* item) const {
  for (int32_t i = 0, n = FColl->Count(); i < n; ++i)
    if (Holder(i)->GetObj() == item) return i;
  return -1;
}

TDrawItem* TDrawItemList::AddItem(TDrawItem* item) {
  auto* cont = static_cast<TCont*>(FColl->Add());
  cont->PutObj(item);
  return item;
}

TDrawItem* TDrawItemList::Add(TDrawItem* item) {
  AddItem(item);
  OnChange(ckAdded, item);
  return item;
}

void TDrawItemList::Clear() {
  ++FClearLock;
  ScopeExit unlock([&] { --FClearLock; });
  FColl->Clear();
}

void TDrawItemList::Delete(int32_t index) {
  TCont* cont = Holder(index);
  if (TDrawItem* item = cont->GetObj()) OnChange(ckRemoved, item);
  delete cont;
}

void TDrawItemList::Remove(TDrawItem* item) {
  const int32_t i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TDrawItemList::Extract(TDrawItem* item) {
  const int32_t i = IndexOf(item);
  if (i < 0) return;
  OnChange(ckRemoved, item);
  TCont* cont = Holder(i);
  cont->TakeObj();
  delete cont;
}

void TDrawItemList::DetachAll() {
  OnChange(ckCleared, nullptr);
  for (int32_t i = 0, n = FColl->Count(); i < n; ++i) Holder(i)->TakeObj();
  FColl->Clear();
}

// ---- TCheckItem

TCheckItem::TCheckItem() : FGuidString(NewGUIDString()) {}

TCheckItem::~TCheckItem() = default;

ICheckItem* TCheckItem::GetIntf() {
  if (!FIntf) FIntf = CreateCheckItemCompanion(this);
  return FIntf->AsCheckItem();
}

TCheckItemList::TCheckItemList() = default;

TCheckItemList::~TCheckItemList() = default;

TCheckItemListIntf* TCheckItemList::GetIntf() {
  if (!FIntf) FIntf = std::make_unique<TCheckItemListIntf>(this);
  return FIntf.get();
}

void TCheckItem::BeforeDestruction() {
  // Hands the number back to the check's generator (while the class is still
  // the item's own); a failure must not stop the destruction.
  try {
    if (FUNI != 0)
      if (TOrderSessions* root = GetRoot()) {
        TOrderSession* session = ObjectAs<TOrderSession>(this);
        if (!session) session = FSession;
        root->GetUNIGenerator().ReleaseUNI(ClassType(), session ? session->OrderIdent : 0, FUNI);
      }
  } catch (...) {
  }
  TDrawItem::BeforeDestruction();
}

TOrderSessions* TCheckItem::GetRoot() const { return FSession ? FSession->GetRoot() : nullptr; }

void TCheckItem::SetUNI(int32_t value) {
  if (value != FUNI)
    if (TOrderSessions* root = GetRoot()) {
      TOrderSession* session = ObjectAs<TOrderSession>(this);
      if (!session) session = FSession;
      root->GetUNIGenerator().ReleaseUNI(ClassType(), session->OrderIdent, FUNI);
    }
  FUNI = value;
}

void TCheckItem::AssignNewUNI() {
  TOrderSession* session = ObjectAs<TOrderSession>(this);
  if (!session) session = FSession;
  if (!session) ProcessErrorDescrNoArgs(eNoSessionForUNI);
  TOrderSessions* root = session->GetRoot();
  if (!root) ProcessErrorDescrNoArgs(eNoSessionsForUNI);
  FUNI = root->GetUNIGenerator().NewUNI(ClassType(), session->OrderIdent);
}

void TCheckItem::SetModified(bool value) {
  FModified = value;
  if (value) return;
  for (TDrawItemList* list : SubLists())
    for (int32_t i = 0; i < list->Count(); ++i)
      if (auto* item = ObjectAs<TCheckItem>(list->Items(i))) item->SetModified(false);
}

TReferentItem* TCheckItem::GetRefItem() const {
  if (FRefItem && FRefItemFreed == FreedReferentItems() && FRefItem->GetIdent() == Sifr) return FRefItem;
  FRefItem = nullptr;
  FRefItemFreed = FreedReferentItems();
  const int32_t refNo = GetRefColNum();
  if (Sifr == 0 || refNo == 0) return nullptr;
  TReferentItem* item = FindItemByRefNo(refNo, Sifr, true);
  if (item && !ObjectAs<TCustomNameOnlyClassifierItem>(item))
    throw EInvalidCast(item->ClassName() + " is not a named classifier item");
  FRefItem = item;
  return item;
}

int32_t TCheckItem::GetCode() const {
  TReferentItem* item = GetRefItem();
  return item ? item->GetItemCode() : 0;
}

std::string TCheckItem::GetItemName(bool alternative) const {
  TReferentItem* item = GetRefItem();
  if (!item) {
    const std::string kind = GetKindText();
    return kind.empty() ? kind : Translate(kind);
  }
  std::string name = item->GetCaption(alternative);
  return name.empty() ? item->GetCaption(!alternative) : name;
}

std::string TCheckItem::GetName() const { return GetItemName(IsAltLanguageActive()); }

void TCheckItem::Assign(TPersistent* source) {
  TDrawItem::Assign(source);
  FRefItem = nullptr;
}

std::string TCheckItem::GetSeatName() const {
  const TPropInfo* prop = ClassType()->FindProperty("Seat");
  const int64_t seat = prop ? GetInt64Prop(this, prop) : 0;
  if (seat == 0) return {};
  TOrder* order = FSession ? FSession->GetOrder() : nullptr;
  TVisit* visit = order ? order->GetVisit() : nullptr;
  if (visit && visit->GetGuests()->GetCount() >= seat)
    return visit->GetGuests()->GetGuest(int32_t(seat - 1))->Mnemonic.Value();
  return std::to_string(seat);
}

bool TCheckItem::CanEdit() const { return FState >= disOpened && FState <= disPartClosed; }

int64_t TCheckItem::GetValue(std::string_view name, int64_t def) {
  try {
    const TPropInfo* prop = ClassType()->FindProperty(name);
    if (!prop) return GetSpecialValue(name, def);
    if (prop->PropType == TypeInfo_TDateTime()) return DateTimeToMSecs(TDateTime(GetFloatProp(this, prop)));
    return GetInt64Prop(this, prop);
  } catch (const std::exception&) {
    return def;
  }
}

std::string TCheckItem::SaveToString() { return ObjectToNetString(this); }

void TCheckItem::LoadFromString(const std::string& text) { NetStringToObject(*this, text); }

// ---- TCheckItemList

TCheckItem* TCheckItemList::CheckItem(int32_t index) const { return static_cast<TCheckItem*>(Items(index)); }

void BindCheckItem(TCheckItem* item, TOrderSessions* root) {
  try {
    item->SessionLoaded(root);
  } catch (const ProcessErrorException&) {
    ProcessErrorDescr(eSessionLoadedReported, {item->ClassName(), item->GetCode()});
    throw;
  } catch (const std::exception& e) {
    ProcessErrorDescr(eSessionLoadedForeign, {std::string(e.what()), item->ClassName(), item->GetCode()});
    throw;
  }
}

void TCheckItemList::SessionLoaded(TOrderSessions* root) {
  FRoot = root;
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i)
    if (TCheckItem* item = CheckItem(i)) BindCheckItem(item, root);
}

void TCheckItemList::OnChange(TChangeKind kind, TDrawItem* item) {
  if (kind != ckAdded) return;
  auto* checkItem = ObjectAs<TCheckItem>(item);
  if (!checkItem) throw EAssertionFailed("", "Check", __LINE__);
  if (FRoot) checkItem->SessionLoaded(FRoot);
}

TCheckItem* TCheckItemList::FindByUNI(int32_t uni) const {
  if (uni == 0) return nullptr;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TCheckItem* item = CheckItem(i); item && item->GetUNI() == uni) return item;
  return nullptr;
}

TCheckItem* TCheckItemList::FindByUNIAndClass(int32_t uni, TClass cls) const {
  TCheckItem* item = FindByUNI(uni);
  return item && item->InheritsFrom(cls) ? item : nullptr;
}

TCheckItem* TCheckItemList::FindByGUID(const std::string& guid, TClass cls) const {
  if (guid.empty()) return nullptr;
  const std::string upper = UpperCase(guid);
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TCheckItem* item = CheckItem(i); item && item->GetGuidString() == upper)
      return item->InheritsFrom(cls) ? item : nullptr;
  return nullptr;
}

std::string TCheckItemList::SaveToString() { return ObjectToNetString(this); }

void TCheckItemList::LoadFromString(const std::string& text) {
  Clear();
  // Nothing half-read or half-bound stays behind.
  ScopeFail undo([this] { Clear(); });
  NetStringToObject(*this, text);
  AfterLoad();
}

void ForEachCheckItemImpl(TCheckItemList* list, void (*fn)(void*, TCheckItemList*, TCheckItem*), void* ctx,
                          bool recursive) {
  for (int32_t i = 0, n = list->Count(); i < n; ++i) {
    TCheckItem* item = list->CheckItem(i);
    if (!item) continue;
    fn(ctx, list, item);
    if (!recursive) continue;
    for (const TPropInfo* prop : item->ClassType()->Properties()) {
      if (prop->Kind != tkClass) continue;
      if (auto* sub = ObjectAs<TCheckItemList>(GetObjectProp(item, prop))) ForEachCheckItemImpl(sub, fn, ctx, true);
    }
  }
}

// ---- checks

namespace {

void ReportFinding(TCheckItem* item, tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  CheckErrorHook(item, descr, std::span<const TVarRec>(args.begin(), args.size()));
}

}  // namespace

void TCheckItem::CheckErrors(ICashStationState& state, bool) {
  if (FState != disOpened || !FSession || Sifr == 0 || GetRefColNum() == 0) return;
  TReferentCollection* coll = CollectionByRefNo(GetRefColNum());
  TReferentItem* item = coll ? coll->Find(Sifr) : nullptr;
  if (!item) return;
  TOrder* order = FSession->GetOrder();
  if (order && order->HasFlag(ofInverted)) return;
  const std::string name = item->GetItemName();
  if (!RefItemIsUsable(item))
    ReportFinding(this, eItemNotActive, {name, item->GetClassCaption(), coll->GetNameText(), item->GetIdent()});
  if (FSession->iTradeGroup != 0) {
    TReferentCollection* groups = CollectionByRefNo(kTradeGroupsRefNo);
    auto* group = groups ? ObjectAs<TTradeGroup>(groups->FindItem(FSession->iTradeGroup)) : nullptr;
    if (group && !group->Contains(item)) ReportFinding(this, eNotInTradeGroup, {name, group->GetItemName()});
  }
  if (auto* sales = ObjectAs<TVisualSalesClassifierItem>(item)) {
    if (!sales->IsOnSale(state.GetSalePoint(), FSession->RemindAt)) ReportFinding(this, eSalePeriodViolated, {name});
    if (state.GetEmployee() == iCreator && !state.HasRight(sales->FRightLvl, 0))
      ReportFinding(this, eNoRightsForItem, {name, item->GetClassCaption()});
  }
}

void TCheckItemList::CheckErrors(ICashStationState& state, bool recursive) {
  if (!recursive) return;
  for (int32_t i = 0, n = Count(); i < n; ++i)
    if (TCheckItem* item = CheckItem(i)) item->CheckErrors(state, true);
}

// ---- the check classes

void RegisterCheckClass(TClass cls) {
  RegisterClass(cls);
  RegisterInlineClass(cls);
  std::lock_guard lock(CheckClassesLock());
  CheckClasses().insert(cls);
}

TClass FindCheckClass(std::string_view name) {
  if (TClass cls = GetClass(name)) {
    std::lock_guard lock(CheckClassesLock());
    for (TClass allowed : CheckClasses())
      if (cls->InheritsFrom(allowed) && cls->CanCreate()) return cls;
  }
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

std::string GetURLByGUID(const std::string&) { return {}; }

void RegisterCheckItemClasses() {
  RegisterClass(TCont::StaticClass());
  RegisterInlineClass(TDrawItemList::StaticClass());
  RegisterInlineClass(TDrawItem::StaticClass());
  RegisterCheckClass(TOrderSessions::StaticClass());
  RegisterCheckClass(TOrderSession::StaticClass());
  for (TClass cls : {TDish::StaticClass(),
                     TPortion::StaticClass(),
                     TRatedDish::StaticClass(),
                     TPurchaseDish::StaticClass(),
                     TModiItem::StaticClass(),
                     TConsumItem::StaticClass(),
                     TVoidItem::StaticClass(),
                     TDiscountItem::StaticClass(),
                     tChargeLine::StaticClass(),
                     TTaxItem::StaticClass(),
                     TDiscPartItem::StaticClass(),
                     TPayLine::StaticClass(),
                     tPrintCheckItem::StaticClass(),
                     TCheckCurrLine::StaticClass(),
                     tPayBinding::StaticClass(),
                     TMcrPay::StaticClass(),
                     TAwardsPenaltiesItem::StaticClass(),
                     tPrintedDocFullInfo::StaticClass(),
                     TMcrCoupon::StaticClass(),
                     tDialogCoupon::StaticClass(),
                     TModifyOrderCoupon::StaticClass(),
                     TOpenWebCoupon::StaticClass()})
    RegisterCheckClass(cls);
  RegisterClass(TServLine::StaticClass());
  RegisterClass(TOrder::StaticClass());
  RegisterClass(TVisit::StaticClass());
  RegisterClass(TReturnOrderData::StaticClass());
  RegisterClass(TCheckItemError::StaticClass());
  RegisterMidServerClasses();
  RegisterButtonLineClasses();
}

void InitCheckModel() {
  RegisterCheckItemClasses();
  RegisterExceptErrors({505, 3200});
  IgnoreErrors({505, 3200});
}

VQ_BEGIN_CLASS(TDrawItem)
VQ_PROP(State, &TDrawItem::GetState, &TDrawItem::PutState).Default(disOpened);
VQ_PROP(PartClosed, &TDrawItem::GetPartClosed, nullptr);
VQ_PROP(Number, &TDrawItem::FNumber, &TDrawItem::FNumber).Stored(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCont)
VQ_PROP(ObjClass, &TCont::GetObjClass, &TCont::SetObjClass);
VQ_PROP(Obj, &TCont::GetObj, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDrawItemList)
VQ_PROP(Coll, &TDrawItemList::GetColl, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckItem)
VQ_PROP(Sifr, &TCheckItem::Sifr, &TCheckItem::Sifr);
VQ_PROP(UNI, &TCheckItem::GetUNI, &TCheckItem::SetUNI);
VQ_PROP_T(GuidString, VQ_TYPEINFO(TGUIDString), &TCheckItem::GetGuidString, &TCheckItem::SetGuidString);
VQ_PROP(SortOrder, &TCheckItem::SortOrder, &TCheckItem::SortOrder);
VQ_PROP(Code, &TCheckItem::GetCode, nullptr);
VQ_PROP(Name, &TCheckItem::GetName, nullptr);
VQ_PROP(iCreator, &TCheckItem::iCreator, &TCheckItem::iCreator);
VQ_PROP(iAuthor, &TCheckItem::iAuthor, &TCheckItem::iAuthor);
VQ_PROP(iCreatorRole, &TCheckItem::iCreatorRole, &TCheckItem::iCreatorRole);
VQ_PROP(iAuthorRole, &TCheckItem::iAuthorRole, &TCheckItem::iAuthorRole);
VQ_PROP(Modified, &TCheckItem::GetModified, &TCheckItem::SetModified);
VQ_PROP(Tag, &TCheckItem::Tag, &TCheckItem::Tag);
VQ_PROP(PackTag, &TCheckItem::PackTag, &TCheckItem::PackTag);
VQ_PROP(RefColNum, &TCheckItem::GetRefColNum, nullptr).Stored(false);
VQ_PROP(StrTag, &TCheckItem::StrTag, &TCheckItem::StrTag);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckItemList)
VQ_END_CLASS

}  // namespace vq

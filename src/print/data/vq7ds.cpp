#include "print/data/vq7ds.h"

#include "print/data/cashds.h"
#include "print/data/discpartds.h"
#include "print/data/dishds.h"
#include "print/data/dishsubds.h"
#include "print/data/dispds.h"
#include "print/data/orderds.h"
#include "print/data/ordersideds.h"
#include "print/data/paymentds.h"
#include "print/data/printcheckds.h"
#include "print/data/reportds.h"
#include "print/data/taxdiscds.h"
#include "print/data/visitds.h"
#include "print/data/xmlrowds.h"

#include <algorithm>
#include <unordered_set>

#include "check/bindingparts.h"
#include "check/checkitem.h"
#include "check/custprops.h"
#include "check/dishes.h"
#include "check/dishkinds.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "core/system/tasks.h"
#include "domain/model/itemsof.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/taxes.h"
#include "domain/periphery/receipts.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kEmployeesColl = 63;
constexpr int32_t kStationsColl = 71;
constexpr int32_t kCashGroupsColl = 94;
constexpr int32_t kRestaurantsColl = 137;
constexpr int32_t kDevicesColl = 70;

// Rows allocated at the start of a fill and whenever the last one is taken.
// Few at the start: most of a source's datasets take one row or none, and
// every row allocated is a row of typed blanks made and freed again.
constexpr int32_t kFirstRows = 4;
constexpr int32_t kMoreRows = 50;

}  // namespace

// --- datasets

void Tvq7PDDataSet::Setup() {
  if (setUp_) return;
  setUp_ = true;
  const std::string name = GetDefaultName();
  SetName(name);
  SetSystemName(name);
  DefineFields();
}

bool Tvq7PDDataSet::AcceptsItem(TObject* item) const {
  return item && ItemClass && item->ClassType()->InheritsFrom(ItemClass);
}

bool Tvq7PDDataSet::FillRecord(TObject*) { return false; }

bool Tvq7PDDataSet::Locate(int field, const VarType& value) {
  for (int pos = 0; pos < FilledCount && pos < GetRecCount(); ++pos)
    if (VarEquals(RawValue(ViewRow(pos), field), value)) {
      SetRecNo(pos);
      return true;
    }
  return false;
}

bool Tvq7PDDataSet::HasValue(int field, int64_t value) const {
  for (int pos = 0; pos < FilledCount && pos < GetRecCount(); ++pos)
    if (VarToInt64(RawValue(ViewRow(pos), field)) == value) return true;
  return false;
}

bool Tvq7PDDataSet::LocateValues(const std::vector<int>& fields, const std::vector<int32_t>& values) {
  const size_t n = std::min(fields.size(), values.size());
  for (int pos = 0; pos < FilledCount && pos < GetRecCount(); ++pos) {
    bool all = true;
    for (size_t i = 0; i < n && all; ++i) all = VarEquals(RawValue(ViewRow(pos), fields[i]), VarFromInt(values[i]));
    if (all) {
      SetRecNo(pos);
      return true;
    }
  }
  return false;
}

int Tvq7PDDataSet::FindFieldIndex(int index, std::string_view name) const {
  if (index >= 0 && index < GetFieldCount()) {
    const TPDFieldDef* def = FieldDefs()->GetFieldDef(index);
    const size_t at = static_cast<size_t>(index);
    // The exact comparison settles nearly every call before the case-blind one.
    const std::string& field = def->FieldName();
    if (field.size() == name.size() && (field == name || SameText(field, name))) {
      if (at >= checked_.size()) checked_.resize(static_cast<size_t>(GetFieldCount()));
      checked_[at] = {def->Serial(), name.data(), name.size()};
      return index;
    }
  }
  throw EAssertionFailed(
      "Illegal field name " + std::string(name) + " or index " + std::to_string(index) + " in " + SystemName(),
      __FILE__, __LINE__);
}

void Tvq7PDDataSet::AddToValue(int field, const VarType& value) {
  if (field < 0 || field >= GetFieldCount() || GetRecCount() == 0) return;
  if (RecNo() < 0 || RecNo() >= GetRecCount()) return;
  const VarType& current = RawValue(ViewRow(RecNo()), field);
  if (current.Type == TPDVarType::vtNone) {
    SetValue(field, value);
  } else if (current.Type == TPDVarType::vtInteger && value.Type != TPDVarType::vtFrac) {
    SetValue(field, VarFromInt(CheckedAdd<int64_t>(VarToInt64(current), VarToInt64(value))));
  } else if (current.Type == TPDVarType::vtInteger || current.Type == TPDVarType::vtFrac) {
    SetValue(field, VarFromFrac(CheckedAdd<int64_t>(VarToFrac(current), VarToFrac(value))));
  }
}

int32_t Tvq7PDDataSet::SampleRate() const {
  if (!DataSource || !DataSource->SampleMode()) throw EAssertionFailed({}, __FILE__, __LINE__);
  return 10000;
}

int64_t Tvq7PDDataSet::FracToMoney(const VarType& value) {
  return CheckedMul<int64_t>(VarToFrac(value), 100) / 1000000;
}

int64_t Tvq7PDDataSet::SumColumn(std::string_view dataSetName, std::string_view fieldName) const {
  const TPDDataSet* ds = DataSource ? DataSource->DataSetByName(dataSetName) : nullptr;
  const int field = ds ? ds->FieldIndex(fieldName) : -1;
  if (field < 0) return 0;
  int64_t sum = 0;
  for (int row = 0; row < ds->GetRecCount(); ++row) sum = CheckedAdd(sum, FracToMoney(ds->RawValue(row, field)));
  return sum;
}

void TSystemInfoDataSet::DefineFields() {
  Caption = "System";
  OneRowDataset = true;
  FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter", "Waiter", kEmployeesColl);
  FieldDefs()->AddField(TPDVarType::vtInteger, "Station", "Station", kStationsColl);
  FieldDefs()->AddField(TPDVarType::vtInteger, "CashGroup", "Cash Server", kCashGroupsColl);
  FieldDefs()->AddField(TPDVarType::vtInteger, "Restaurant", "Restaurant", kRestaurantsColl);
  FieldDefs()->AddField(TPDVarType::vtInteger, "Printer", "Printer", kDevicesColl);
  FieldDefs()->AddField(TPDVarType::vtString, "WhenLayoutGenerated", "When layout generated")->Desc =
      "Possible values: OnLoadAllCard, BeforeRecept, AfterReceipt";
}

bool TSystemInfoDataSet::FillRecord(TObject*) {
  SetRecNo(0);
  return true;
}

// --- the data source

Tvq7PDDataSource::Tvq7PDDataSource(TComponent* owner) : TPDDataSource(owner) {}
Tvq7PDDataSource::~Tvq7PDDataSource() = default;

void Tvq7PDDataSource::DefineDataSets() {
  TPDDataSource::DefineDataSets();
  Add<TSystemInfoDataSet>();
}

TPDDataSet* Tvq7PDDataSource::AddDataSet(TPDDataSet* dataSet) {
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (TPDDataSet* present = GetDataSet(i); present->Name() == dataSet->Name()) {
      delete dataSet;
      return present;
    }
  TPDDataSet* added = TPDDataSource::AddDataSet(dataSet);
  if (auto* own = dynamic_cast<Tvq7PDDataSet*>(added)) own->DataSource = this;
  return added;
}

void Tvq7PDDataSource::BeginFill() {
  if (++fillDepth_ != 1) return;
  for (int i = 0; i < GetDataSetCount(); ++i) {
    TPDDataSet* ds = GetDataSet(i);
    ds->SetRawRecCount(ds->RawRecCount() + kFirstRows);
    if (auto* own = dynamic_cast<Tvq7PDDataSet*>(ds)) {
      own->FillBegins();
      own->SetRecNo(own->FilledCount);
    }
  }
}

void Tvq7PDDataSource::EndFill(bool cancel) {
  if (fillDepth_ == 0 || --fillDepth_ != 0) return;
  for (int i = 0; i < GetDataSetCount(); ++i) {
    auto* ds = dynamic_cast<Tvq7PDDataSet*>(GetDataSet(i));
    if (!ds || cancel) continue;
    ds->SetRawRecCount(ds->FilledCount);
    if (const std::string sort = ds->GetSortFields(); !sort.empty()) {
      ds->Open();
      ds->Sort(sort, false);
    }
  }
}

// The System row (offered as no object) is no check item for a filter to judge.
bool Tvq7PDDataSource::PassesFilter(TPDDataSet*, TObject* item) const { return !filter_ || !item || filter_(item); }

template <class TFill>
void Tvq7PDDataSource::AddRow(Tvq7PDDataSet* ds, TFill&& fill) {
  // The clock is read every eighth row: a row takes microseconds, a turn
  // milliseconds.
  if ((++rowsOffered_ & 7) == 0) TaskYieldIfDue();
  if (!fill()) return;
  if (ds->RecNo() >= ds->RawRecCount() - 1) ds->SetRawRecCount(ds->RawRecCount() + kMoreRows);
  if (ds->RecNo() >= ds->FilledCount) ds->FilledCount = ds->RecNo() + 1;
  ds->SetRecNo(ds->FilledCount);
}

void Tvq7PDDataSource::AddToDataSet(TObject* item, TPDDataSet* dataSet) {
  auto* ds = dynamic_cast<Tvq7PDDataSet*>(dataSet);
  if (ds && PassesFilter(ds, item)) AddRow(ds, [&] { return ds->FillRecord(item); });
}

void Tvq7PDDataSource::AddObject(TObject* item, std::string_view dataSetName) {
  if (dataSetName.empty()) {
    AddObjectExcept(item, nullptr);
  } else if (TPDDataSet* ds = NamedDataSet(dataSetName); ds && (!OneRowOnly || ds->OneRowDataset)) {
    AddToDataSet(item, ds);
  }
}

void Tvq7PDDataSource::AddObjectExcept(TObject* item, const TPDDataSet* except) {
  for (int i = 0; i < GetDataSetCount(); ++i) {
    auto* ds = dynamic_cast<Tvq7PDDataSet*>(GetDataSet(i));
    if (ds && ds != except && (!OneRowOnly || ds->OneRowDataset) && (!item || ds->AcceptsItem(item)))
      AddToDataSet(item, ds);
  }
}

TPDDataSet* Tvq7PDDataSource::NamedDataSet(std::string_view name) {
  if (namedCount_ != GetDataSetCount()) {
    named_.clear();
    namedCount_ = GetDataSetCount();
  }
  // A dataset replaced by another of the same count is noticed here: the
  // place it was found at holds it no longer.
  if (const auto it = named_.find(name); it != named_.end()) {
    const auto [ds, at] = it->second;
    if (!ds || (at >= 0 && at < GetDataSetCount() && GetDataSet(at) == ds)) return ds;
    named_.erase(it);
  }
  TPDDataSet* ds = DataSetByName(name);
  int at = -1;
  for (int i = 0; ds && i < GetDataSetCount(); ++i)
    if (GetDataSet(i) == ds) at = i;
  named_.emplace(std::string(name), std::pair{ds, at});
  return ds;
}

void Tvq7PDDataSource::AddItems(const TCheckItemList& list, std::string_view dataSetName) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    TObject* item = list.Items(i);
    if (filter_ && !filter_(item)) continue;
    AddObject(item, dataSetName);
  }
}

void Tvq7PDDataSource::Fill(TObject* item, TPDFillFilter filter) {
  TPDFillFilter saved = std::move(filter_);
  stack_.push_back(item);
  filter_ = std::move(filter);
  ScopeExit restore([&] {
    filter_ = std::move(saved);
    stack_.pop_back();
  });
  if (auto* check = ObjectAs<tPrintCheckItem>(item)) {
    FillFromPrintCheck(check);
  } else if (auto* order = ObjectAs<TOrder>(item)) {
    FillFromOrder(order, order->GetSessions());
  } else if (auto* sessions = ObjectAs<TOrderSessions>(item)) {
    FillFromOrder(sessions->GetOrder(), sessions);
  } else if (auto* session = ObjectAs<TOrderSession>(item)) {
    FillFromSession(session);
  } else {
    BeginFill();
    ScopeExit end([&] { EndFill(false); });
    AddObject(nullptr, "System");
    FillFromObject(item);
  }
}

namespace {

bool SeatsMatch(int32_t a, int32_t b) { return a == b || a == 0 || b == 0; }

// The prepayment a repurchased dish stands for is paid through a currency
// line of check.
bool PrepaidOnCheck(const TPurchaseDish& dish, const tPrintCheckItem& check) {
  if (dish.PurchasePrepayUNI == 0) return false;
  for (int32_t i = 0; i < check.GetCurrLines()->Count(); ++i)
    if (auto* line = ObjectAs<TCheckCurrLine>(check.GetCurrLines()->Items(i)))
      for (TPayLine* pay : line->GetCounted())
        if (pay && pay->GetUNI() == dish.PurchasePrepayUNI) return true;
  return false;
}

}  // namespace

void Tvq7PDDataSource::AddCustomProps(TOrder* order) {
  TCustomProps* props = order ? order->GetCustomProps() : nullptr;
  for (int32_t i = 0; props && i < props->GetCount(); ++i) AddObject(props->GetProp(i));
}

void Tvq7PDDataSource::FillFromPrintCheck(tPrintCheckItem* check) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  FillSystem(check->iAuthor, check->iCloseStation, {}, check->iPrinter);
  TOrder* order = check->GetSession() ? check->GetSession()->GetOrder() : nullptr;
  AddObject(order);
  AddCustomProps(order);
  if (order && order->GetVisit()) Fill(order->GetVisit());

  std::vector<TObject*> further;
  std::unordered_set<TObject*> met;
  auto collect = [&](TObject* item) {
    if (item && met.insert(item).second) further.push_back(item);
  };
  const bool fiscal = IsFiscalDocument();
  // The datasets every binding goes to, named once for the whole check.
  auto named = [&](std::string_view name) {
    TPDDataSet* ds = NamedDataSet(name);
    return ds && (!OneRowOnly || ds->OneRowDataset) ? ds : nullptr;
  };
  TPDDataSet* const dishRows = named("Dishes");
  TPDDataSet* const partRows[] = {named("Discounts"), named("DiscTaxes"), named("DishDiscountParts")};
  TPDDataSet* const taxRows = named("Taxes");
  // The bindings' own rows are written in the walk below while each binding
  // is at hand, in the order the check would give them: a second walk over
  // a large receipt finds none of its parts in the cache any more.
  auto* payRows = dynamic_cast<TPayBindingDataSet*>(named("PayBindings"));
  if (payRows && !payRows->AcceptsItem(check)) payRows = nullptr;
  AddObjectExcept(check, payRows);
  if (payRows && !PassesFilter(payRows, check)) payRows = nullptr;
  auto addAll = [&](const TCheckItemList& list, TPDDataSet* ds) {
    for (int32_t k = 0, n = ds ? list.Count() : 0; k < n; ++k)
      if (TObject* item = list.Items(k); !filter_ || filter_(item)) AddToDataSet(item, ds);
  };
  for (int32_t i = 0; i < check->GetCurrLines()->Count(); ++i) {
    auto* line = ObjectAs<TCheckCurrLine>(check->GetCurrLines()->Items(i));
    if (!line) continue;
    collect(line->GetSession());
    for (tPayBinding* binding : line->GetBindings()) {
      if (payRows) AddRow(payRows, [&] { return payRows->FillBinding(*line, *binding); });
      TDish* dish = binding->GetDish();
      const tChargeLine* charge = dish ? dish->GetChargeLine() : nullptr;
      if (dishRows && !(fiscal && charge && charge->GetUnfiscalOperation())) AddToDataSet(binding, dishRows);
      if (dish) collect(dish->GetSession());
      for (TPDDataSet* ds : partRows) addAll(*binding->GetDiscParts(), ds);
      if (dish && dish->GetIsComboComp()) collect(dish->GetComboDish());
      addAll(*binding->GetTaxes(), taxRows);
    }
    // The receipt's own pay lines come with its row in "PrintChecks".
    for (TPayLine* pay : line->GetPrepays()) AddObject(pay, "Payments");
    if (line->FiscRegUnfiscType == fruPrintDiscount) {
      AddObject(line, "Discounts");
      for (tPayBinding* binding : line->GetBindings()) AddObject(binding, "DiscTaxes");
    }
  }
  for (TObject* item : further) AddObject(item);

  TOrderSessions* root = check->GetRoot();
  for (int32_t i = 0; root && i < root->GetLineCount(); ++i) {
    TCheckItem* item = root->GetLine(i);
    auto* dish = ObjectAs<TDish>(item);
    if (dish && dish->GetQuantity().Value() == 0 && dish->GetPayBindings()->Count() == 0) FillVoidedDish(dish, check);
    auto* discount = ObjectAs<TDiscountItem>(item);
    if (discount && !ObjectAs<tChargeLine>(item) && SeatsMatch(discount->Seat, check->Seat) &&
        discount->GetState() != disDeleted)
      AddObject(discount, "Discounts");
    auto* purchase = ObjectAs<TPurchaseDish>(item);
    if (purchase && SeatsMatch(purchase->Seat, check->Seat) && PrepaidOnCheck(*purchase, *check)) {
      const int32_t sign = purchase->GetQuantitySign();
      purchase->SetSign(-sign);
      ScopeExit back([&] { purchase->SetSign(sign); });
      AddObject(purchase, "Dishes");
    }
  }
}

void Tvq7PDDataSource::FillVoidedDish(TDish* dish, tPrintCheckItem* check) {
  TVoids* voids = dish->GetVoids();
  switch (Document) {
    case 1:
    case 27:
    case 61:
      for (int32_t i = 0; i < voids->Count(); ++i) {
        auto* v = ObjectAs<TVoidItem>(voids->Items(i));
        if (!v || v->PrintCheckUNI != check->GetUNI()) continue;
        if (VoidsAsDishes) {
          AddObject(dish, "Dishes");
          return;
        }
        AddObject(v, "Voids");
      }
      return;
    case 2:
    case 105:
      if (!dish->GetPayBindings()->MatchesSeat(check->Seat)) return;
      if (VoidsAsDishes)
        AddObject(dish, "Dishes");
      else
        AddItems(*voids, "Voids");
      return;
    case 9:
    case 20:
      return;
    default:
      AddItems(*voids, "Voids");
  }
}

void Tvq7PDDataSource::FillFromOrder(TOrder* order, TOrderSessions* sessions) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  FillSystem(order ? order->MainWaiter : 0, order ? order->StationID : 0, {}, 0);
  AddObject(order);
  AddCustomProps(order);
  // A nested fill of a missing visit would offer nothing to every dataset.
  if (order && order->GetVisit()) Fill(order->GetVisit());
  if (!sessions && order) sessions = order->GetSessions();
  if (!sessions) return;
  for (int32_t i = 0; i < sessions->Count(); ++i) {
    TOrderSession* session = sessions->Session(i);
    AddObject(session);
    if (session && session->GetLines())
      for (int32_t k = 0; k < session->GetLines()->Count(); ++k) AddObject(session->GetLines()->Items(k));
  }
}

void Tvq7PDDataSource::FillFromSession(TOrderSession* session) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  FillSystem(session->iAuthor, session->iStation, {}, 0);
  AddObject(session);
  TOrder* order = session->GetOrder();
  AddObject(order);
  AddCustomProps(order);
  if (order && order->GetVisit()) Fill(order->GetVisit());
  if (session->GetLines())
    for (int32_t k = 0; k < session->GetLines()->Count(); ++k) AddObject(session->GetLines()->Items(k));
}

void Tvq7PDDataSource::FillFromObject(TObject* item) {
  if (auto* sessions = ObjectAs<TOrderSessions>(item)) {
    for (int32_t i = 0; i < sessions->Count(); ++i) Fill(sessions->Session(i));
    return;
  }
  if (auto* list = ObjectAs<TCheckItemList>(item)) {
    AddItems(*list);
    return;
  }
  AddObject(item);
  if (auto* visit = ObjectAs<TVisit>(item)) {
    if (tGuests* guests = visit->GetGuests())
      for (int32_t i = 0; i < guests->GetCount(); ++i) AddObject(guests->GetGuest(i));
  } else if (auto* checkItem = ObjectAs<TCheckItem>(item); checkItem && checkItem->GetSession()) {
    TOrder* order = checkItem->GetSession()->GetOrder();
    AddObject(order);
    if (order && order->GetVisit()) Fill(order->GetVisit());
    AddObject(checkItem->GetSession());
  }
}

void Tvq7PDDataSource::FillSampleData() {
  for (int i = 0; i < GetDataSetCount(); ++i)
    if (auto* ds = dynamic_cast<Tvq7PDDataSet*>(GetDataSet(i))) ds->FillSample();
}

void Tvq7PDDataSource::MakeSampleData() {
  sampleMode_ = true;
  ScopeExit leave([&] { sampleMode_ = false; });
  FillSampleData();
}

void Tvq7PDDataSource::FillSampleOf(std::string_view name) {
  if (auto* ds = dynamic_cast<Tvq7PDDataSet*>(DataSetByName(name))) ds->FillSample();
}

TObject* Tvq7PDDataSource::FindOnStack(TClass cls) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
    if (*it && (*it)->ClassType()->InheritsFrom(cls)) return *it;
  return nullptr;
}

void Tvq7PDDataSource::FillSystem(int32_t waiter, int32_t station, const std::string& whenGenerated, int32_t printer) {
  if (Station == 0) Station = station;
  auto* system = dynamic_cast<Tvq7PDDataSet*>(DataSetByName("System"));
  if (!system) system = Add<TSystemInfoDataSet>();
  int32_t cashGroup = 0;
  if (Station > 0) {
    auto* item = ObjectAs<TCustomNamedClassifierItem>(FindItemByRefNo(kStationsColl, station, true));
    cashGroup = item ? item->GetMainParentIdent() : 0;
  }
  int32_t restaurant = PrintManagerRestaurantHook();
  if (cashGroup > 0) {
    auto* group = ObjectAs<TCustomNamedClassifierItem>(FindItemByRefNo(kCashGroupsColl, cashGroup, false));
    restaurant = group ? group->GetMainParentIdent() : 0;
  }
  if (system->RawRecCount() == 0) system->SetRawRecCount(1);
  system->SetRecNo(0);
  system->SetValueByName("Waiter", VarFromInt(waiter));
  system->SetValueByName("Station", VarFromInt(station));
  system->SetValueByName("CashGroup", VarFromInt(cashGroup));
  system->SetValueByName("Restaurant", VarFromInt(restaurant));
  system->SetValueByName("WhenLayoutGenerated", VarFromStr(whenGenerated));
  system->SetValueByName("Printer", VarFromInt(printer));
  // The row is written: a fill that offers nothing else to "System" keeps it.
  system->FilledCount = std::max(system->FilledCount, 1);
  system->SetRecNo(system->FilledCount);
}

void Tvq7PDDataSource::AddIdentFields() {
  for (int i = 0; i < GetDataSetCount(); ++i) GetDataSet(i)->AddIdentFields();
}

bool Tvq7PDDataSource::IsFiscalDocument() const {
  const TVQ7Document* document = Document ? RefItemOf<TVQ7Document>(kDocumentsRefNo, Document) : nullptr;
  return document && document->FIsFiscal;
}

const std::vector<int32_t>& Tvq7PDDataSource::TaxColumns() {
  if (!taxColumns_.empty()) return taxColumns_;
  std::vector<TVQ7Tax*> taxes;
  for (TVQ7Tax* tax : RefItemsOf<TVQ7Tax>(kTaxesRefNo))
    if (tax->GetStatus() == rsActive) taxes.push_back(tax);
  std::stable_sort(taxes.begin(), taxes.end(),
                   [](const TVQ7Tax* a, const TVQ7Tax* b) { return a->FPriority < b->FPriority; });
  for (const TVQ7Tax* tax : taxes) {
    if (taxColumns_.size() == kMaxUsableTaxes) break;
    taxColumns_.push_back(tax->GetIdent());
  }
  if (taxColumns_.empty()) taxColumns_.push_back(0);
  return taxColumns_;
}

int32_t Tvq7PDDataSource::TaxColumnSum(int index, const TTaxes* taxes) {
  const std::vector<int32_t>& columns = TaxColumns();
  if (!taxes || index < 0 || index >= static_cast<int>(columns.size()) || columns[size_t(index)] == 0) return 0;
  for (int32_t i = 0; i < taxes->Count(); ++i)
    if (TTaxItem* part = taxes->GetTax(i); part && part->Sifr == columns[size_t(index)]) return part->GetTaxRateId();
  return 0;
}

int32_t Tvq7PDDataSource::TaxColumnRate(int index, TTaxRateFields* rates) {
  const std::vector<int32_t>& columns = TaxColumns();
  if (!rates || index < 0 || index >= static_cast<int>(columns.size()) || columns[size_t(index)] == 0) return 0;
  return rates->GetValue(columns[size_t(index)]);
}

// --- sample draws and link texts

int32_t PrintSampleDraw(int32_t range) { return ProgramRandom().Below(range); }

TReferentItem* RandomActiveItem(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (!c || c->GetCount() == 0) return nullptr;
  TReferentItem* item = nullptr;
  for (int draw = 0; draw < 102; ++draw) {
    item = c->Item(PrintSampleDraw(c->GetCount()));
    auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(item));
    if (!named || named->GetStatus() == rsActive) break;
  }
  return item;
}

int32_t RandomActiveIdent(int32_t refNo) {
  TReferentItem* item = RandomActiveItem(refNo);
  return item ? item->GetIdent() : 0;
}

std::string RandomActiveName(int32_t refNo) {
  TReferentItem* item = RandomActiveItem(refNo);
  return item ? GetItemDisplayName(CollectionByRefNo(refNo), item->GetIdent()) : std::string();
}

std::string LinkDisplayText(int32_t ident, int32_t refNo, size_t maxLength) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (!c || ident == 0) return {};
  std::string text;
  if (c->FindItem(ident))
    text = GetItemDisplayName(c, ident);
  else if (c->GetCount() > 0)
    text = GetItemDisplayName(c, c->Item(PrintSampleDraw(c->GetCount()))->GetIdent());
  else
    text = std::to_string(ident);
  if (text.size() > maxLength) text.resize(maxLength);
  return text;
}

// --- start-up

void StartPrintData() {
  RegisterClasses({Tvq7PDDataSet::StaticClass(), TSystemInfoDataSet::StaticClass(), TVisitDataSet::StaticClass(),
                   TVisitGuestDataSet::StaticClass(), TSessionDataSet::StaticClass(), TOrderDataSet::StaticClass(),
                   TConsumDataSet::StaticClass(), TDishDataSet::StaticClass(), TComboDishDataSet::StaticClass(),
                   TModiDataSet::StaticClass(), TVoidDataSet::StaticClass(), TTaxDataSet::StaticClass(),
                   TDiscountDataSet::StaticClass(), TPaymentDataSet::StaticClass(), TPrintCheckDataSet::StaticClass(),
                   TPayBindingDataSet::StaticClass()});
  TPDVariables& globals = GlobalVariables();
  struct Variable {
    const char *user, *name, *alt;
  };
  for (const Variable& v : {Variable{"RestaurantName", "System.Restaurant.Name", "System.Restaurant.AltName"},
                            Variable{"RestaurantAddr", "System.Restaurant.Address", ""},
                            Variable{"ThisStation", "System.Station.Name", "System.Station.AltName"},
                            Variable{"CurOperator", "System.Waiter.Name", "System.Waiter.AltName"}})
    if (globals.IndexOf(v.user) < 0) globals.AddEx(v.user, v.name, TPDVarType::vtString, v.alt);
  ReferenceNameHook.Set([](int64_t ident, int32_t refNo) -> std::optional<std::string> {
    if (ident < INT32_MIN || ident > INT32_MAX) return std::string();
    return LinkDisplayText(static_cast<int32_t>(ident), refNo, 255);
  });
}

VQ_BEGIN_CLASS(Tvq7PDDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TSystemInfoDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(Tvq7PDDataSource)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReportDataSource)
VQ_END_CLASS

}  // namespace vq

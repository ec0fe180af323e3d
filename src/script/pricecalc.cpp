#include "script/pricecalc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/classifications.h"
#include "domain/menu/prices.h"
#include "domain/model/itemedit.h"
#include "domain/settings/parameters.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script/pricelang.h"

namespace vq {

tErrorDescr eFormulaException{
    .Code = 488,
    .NoLastError = 1,
    .Format = "Exception '%s' while calculating prices with formula '%s' of Price Type '%s'."};

namespace {

// Switches that let formulas of these species run at all.
constexpr int32_t kParamBonusFormulas = 248;
constexpr int32_t kParamConsumFormulas = 249;
constexpr int32_t kParamLoLimitFormulas = 250;
// A dependency chain deeper than this is a cycle.
constexpr int kMaxDependencyDepth = 255;
// Compiled formulas kept before the cache starts afresh.
constexpr size_t kMaxCompiledFormulas = 1000;

TReferentItem* ItemIn(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c != nullptr ? c->Find<TReferentItem>(ident) : nullptr;
}

// The formulas of each type and species, by descending priority.
using TFormulasByType = std::map<std::pair<int32_t, int>, std::vector<TPriceFormula*>>;

TFormulasByType FormulasByType() {
  TFormulasByType byType;
  TReferentCollection* formulas = CollectionByRefNo(kPriceFormulasRefNo);
  for (int32_t i = 0; formulas != nullptr && i < formulas->GetCount(); ++i)
    if (auto* f = ObjectAs<TPriceFormula>(static_cast<TObject*>(formulas->GetItem(i))))
      byType[{f->FPriceType, ScopeSpecies(f->FScope)}].push_back(f);
  for (auto& [key, list] : byType)
    std::stable_sort(list.begin(), list.end(),
                     [](TPriceFormula* a, TPriceFormula* b) { return a->FPriority > b->FPriority; });
  return byType;
}

// The words of a formula, in upper case.
std::vector<std::string> FormulaWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

// A kind letter followed by an ident in decimal.
bool IsFormulaVariable(const std::string& upper) {
  return upper.size() > 1 && std::string("NPUBCXL").find(upper[0]) != std::string::npos &&
         std::all_of(upper.begin() + 1, upper.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The ident a variable name carries after its letter; false when the number
// does not fit an ident: such a name stands for nothing a formula can read.
bool VariableIdent(const std::string& name, int32_t& ident) {
  const char* last = name.data() + name.size();
  auto [end, error] = std::from_chars(name.data() + 1, last, ident);
  return error == std::errc() && end == last;
}

// The whole identifiers of a formula that name variables, kept per text.
const std::set<std::string>& FormulaVariables(const std::string& text) {
  static std::map<std::string, std::set<std::string>> known;
  if (auto it = known.find(text); it != known.end()) return it->second;
  if (known.size() >= kMaxCompiledFormulas) known.clear();
  std::set<std::string> names;
  for (std::string& word : FormulaWords(text))
    if (!std::isdigit(static_cast<unsigned char>(word[0])) && IsFormulaVariable(word)) names.insert(std::move(word));
  return known.emplace(text, std::move(names)).first->second;
}

// The values the running recalculation has computed so far (price key to
// value); null outside a recalculation.
const std::map<std::string, int64_t>* gComputed = nullptr;

// The value of a variable for the object: computed in this recalculation,
// else stored; kNoPrice when it has none.
int64_t VariableValue(const std::string& name, TReferentItem* object) {
  int32_t ident = 0;
  if (!VariableIdent(name, ident)) return kNoPrice;
  auto stored = [&](TPriceSpecies species) {
    if (gComputed != nullptr)
      if (auto it = gComputed->find(PriceKey(ident, object->GetIdent(), species)); it != gComputed->end())
        return it->second;
    return GetStoredPrice(object->GetIdent(), ident, species, kNoPrice);
  };
  switch (name[0]) {
    case 'P':
      for (TPriceSpecies species : {psDish, psModifier, psModifierCombo})
        if (IsObjectOfSpecies(object, species)) return stored(species);
      return kNoPrice;
    case 'U':
      return stored(psConsumation);
    case 'B':
      return stored(psBonus);
    case 'L':
      return stored(psLoLimit);
    case 'C': {
      auto* constant = ObjectAs<TPriceConstant>(static_cast<TObject*>(ItemIn(kPriceConstantsRefNo, ident)));
      return constant != nullptr ? constant->FValue.Value() : 0;
    }
    default:
      return 0;
  }
}

// A formula may be the statements alone: those run as the main block.
std::string FormulaProgram(const std::string& text) {
  for (const std::string& word : FormulaWords(text))
    if (word == "BEGIN") return text;
  return "begin\n" + text + "\nend.";
}

// Compiled formulas by text, reused by every object and every
// recalculation; a text that does not compile raises each time it is met.
TPriceScript& CompiledFormula(const std::string& text) {
  static std::map<std::string, std::unique_ptr<TPriceScript>> compiled;
  if (auto it = compiled.find(text); it != compiled.end()) return *it->second;
  auto script = std::make_unique<TPriceScript>();
  script->SetLines(FormulaProgram(text));
  script->CompileOrRaise();
  if (compiled.size() >= kMaxCompiledFormulas) compiled.clear();
  return *compiled.emplace(text, std::move(script)).first->second;
}

// PRICE in money: scaled by 10^6 to a 64-bit integer (to nearest, halves to
// even), then to cents.
int64_t PriceToCents(const TFormulaValue& price) {
  double value = price.Number;
  if (price.Kind == TFormulaValue::pvString && !TryStrToFloat(price.Text, value))
    throw EConvertError("Could not convert variant of type (String) into type (Double)");
  if (price.Kind == TFormulaValue::pvBoolean) value = price.Bool ? -1 : 0;
  const double scaled = PriceRound(value * 1e6);
  if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18) throw EIntOverflow("Integer overflow");
  return static_cast<int64_t>(scaled) / (1'000'000 / 100);
}

int64_t RunScriptFormula(TPriceFormula* formula, TReferentItem* object, TPriceSpecies species, TPriceType* type) {
  const std::string text = formula->GetFormulaText();
  int64_t start = species == psConsumation || species == psBonus || species == psModifier ? 0 : kNoPrice;
  if (Trim(text).empty()) return start;
  TPriceScript& script = CompiledFormula(text);
  // A formula that runs long fails within its bound and keeps the windows alive meanwhile.
  script.TimeoutMs = kPriceFormulaTimeoutMs;
  script.NowMs = [] { return CurrentClock().NowMs(); };
  int64_t lastYield = CurrentClock().NowMs();
  script.OnYield = [&lastYield] {
    const int64_t now = CurrentClock().NowMs();
    if (now - lastYield >= kPriceFormulaYieldMs) {
      lastYield = now;
      PriceFormulaYieldHook();
    }
  };
  script.OnGetVarValue = [object](TPriceScript& s, const std::string& name) {
    const std::string upper = UpperCase(name);
    if (upper == "PRICE") return s.GetVariable(name);
    if (!IsFormulaVariable(upper)) return TFormulaValue::Null();
    const int64_t value = VariableValue(upper, object);
    if (value == kNoPrice) {
      s.SetVariable(name, TFormulaValue::Null());
      return TFormulaValue::Null();
    }
    return TFormulaValue::Num(static_cast<double>(value) / 100.0);
  };
  ScopeExit detach([&script] {
    script.OnGetVarValue = nullptr;
    script.OnYield = nullptr;
  });
  script.ClearVariables();
  if (!script.SetVariable(
          "PRICE", start == kNoPrice ? TFormulaValue::Null() : TFormulaValue::Num(static_cast<double>(start) / 100.0)))
    return start;
  // A variable without a value leaves PRICE as it starts.
  if (!script.HasEmptyVariable("PRICE")) script.Execute();
  const TFormulaValue price = script.GetVariable("PRICE");
  if (price.IsNull()) return kNoPrice;
  return RoundMoneyToStepSigned(PriceToCents(price), type->FRoundRule, rrMath);
}

// One computed price: what was stored when the entry was made, and what
// the formulas gave.
struct TProcValue {
  TReferentItem* Object = nullptr;
  TPriceType* Type = nullptr;
  TPriceSpecies Species = psNone;
  TCommonPriceValue* Stored = nullptr;
  int64_t Value = kNoPrice;
  TPriceModifiers Modifiers;
  bool ValueDone = false;
  bool ModifiersDone = false;
};

class TPriceProcessor {
 public:
  void Recalc(TReferentItem* object, int32_t refNo);

 private:
  std::vector<TPriceType*> TypeList();
  void Evaluate(TPriceFormula* formula, TReferentItem* object, TPriceSpecies species);
  void Commit();
  // Whether the entry changed a stored price.
  bool Write(TProcValue& v);

  int nesting_ = 0;
  std::map<std::string, TProcValue> values_;
};

std::vector<TPriceType*> TPriceProcessor::TypeList() {
  std::vector<TPriceType*> list;
  TReferentCollection* types = CollectionByRefNo(kPriceTypesRefNo);
  TReferentCollection* formulas = CollectionByRefNo(kPriceFormulasRefNo);
  if (types == nullptr) return list;
  // The dependants of a type: the active types that inherit from it and the
  // types of active formulas that read it ("P" or "L").
  std::map<int32_t, std::vector<TPriceType*>> dependants;
  for (int32_t i = 0; i < types->GetCount(); ++i) {
    auto* t = ObjectAs<TPriceType>(static_cast<TObject*>(types->GetItem(i)));
    if (t != nullptr && t->IsUsable() && t->FParentPriceType.Value() != 0)
      dependants[t->FParentPriceType.Value()].push_back(t);
  }
  for (int32_t i = 0; formulas != nullptr && i < formulas->GetCount(); ++i) {
    auto* f = ObjectAs<TPriceFormula>(static_cast<TObject*>(formulas->GetItem(i)));
    auto* owner =
        f != nullptr ? ObjectAs<TPriceType>(static_cast<TObject*>(ItemIn(kPriceTypesRefNo, f->FPriceType))) : nullptr;
    if (owner == nullptr || !f->IsUsable() || f->GetCalcType() == pfctManual) continue;
    for (const std::string& name : FormulaVariables(f->GetFormulaText()))
      if (int32_t read = 0; (name[0] == 'P' || name[0] == 'L') && VariableIdent(name, read))
        dependants[read].push_back(owner);
  }
  for (int32_t i = 0; i < types->GetCount(); ++i) {
    auto* t = ObjectAs<TPriceType>(static_cast<TObject*>(types->GetItem(i)));
    if (t != nullptr && t->GetRealClass()->InheritsFrom(TPriceTypeUsual::StaticClass()) && t->IsUsable())
      list.push_back(t);
  }
  // The usual types and, transitively, their dependants, each after every
  // type it reads (a stable topological order: sources in collection order).
  // A chain 255 deep, which every cycle makes, raises 4153.
  std::vector<TPriceType*> nodes;
  std::map<TPriceType*, int> index;
  auto reach = [&](TPriceType* t) {
    if (index.emplace(t, static_cast<int>(nodes.size())).second) nodes.push_back(t);
  };
  for (TPriceType* t : list) reach(t);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (auto it = dependants.find(nodes[i]->GetIdent()); it != dependants.end())
      for (TPriceType* d : it->second) reach(d);
  std::vector<std::vector<int>> edges(nodes.size());
  std::vector<int> sources(nodes.size(), 0), depth(nodes.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (auto it = dependants.find(nodes[i]->GetIdent()); it != dependants.end())
      for (TPriceType* d : it->second)
        if (d != nodes[i]) {
          edges[i].push_back(index[d]);
          ++sources[index[d]];
        }
  std::vector<TPriceType*> order;
  std::set<int> ready;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (sources[i] == 0) ready.insert(static_cast<int>(i));
  while (!ready.empty()) {
    const int i = *ready.begin();
    ready.erase(ready.begin());
    order.push_back(nodes[i]);
    for (int d : edges[i]) {
      depth[d] = std::max(depth[d], depth[i] + 1);
      if (depth[d] >= kMaxDependencyDepth) ProcessErrorDescr(eRecursiveFormulas, {nodes[i]->GetIdent()});
      if (--sources[d] == 0) ready.insert(d);
    }
  }
  if (order.size() != nodes.size())
    for (size_t i = 0; i < nodes.size(); ++i)
      if (sources[i] != 0) ProcessErrorDescr(eRecursiveFormulas, {nodes[i]->GetIdent()});
  return order;
}

void TPriceProcessor::Recalc(TReferentItem* object, int32_t refNo) {
  if (nesting_++ == 0) {
    values_.clear();
    PriceCalcErrors().clear();
  }
  ScopeExit leave([this] { --nesting_; });
  // Evaluated in this order, a formula reads the values computed before it.
  const std::vector<TPriceType*> order = TypeList();
  std::vector<std::pair<TPriceFormula*, TPriceType*>> pairs;
  const TFormulasByType byType = FormulasByType();
  for (TPriceType* type : order)
    for (int species = psLoLimit; species >= psNone; --species)
      if (PriceSpeciesRefNo(TPriceSpecies(species)) == refNo)
        if (auto it = byType.find({type->GetIdent(), species}); it != byType.end())
          if (TPriceFormula* f = FormulaForObject(it->second, object, TPriceSpecies(species)))
            pairs.emplace_back(f, type);
  std::map<std::string, int64_t> computed;
  const auto* outer = gComputed;
  gComputed = &computed;
  ScopeExit restore([outer] { gComputed = outer; });
  for (const auto& [formula, type] : pairs) {
    const TPriceSpecies species = ScopeSpecies(formula->FScope);
    if ((species == psBonus && !GetParamBool(kParamBonusFormulas, false)) ||
        (species == psConsumation && !GetParamBool(kParamConsumFormulas, false)) ||
        (species == psLoLimit && !GetParamBool(kParamLoLimitFormulas, false)))
      continue;
    const std::string key = PriceKey(type->GetIdent(), object->GetIdent(), species);
    auto [entry, fresh] = values_.try_emplace(key);
    if (fresh) {
      TProcValue& v = entry->second;
      v.Object = object;
      v.Type = type;
      v.Species = species;
      v.Stored = FindPriceValue(object->GetIdent(), type->GetIdent(), species);
      if (v.Stored != nullptr) {
        v.Value = v.Stored->GetValue().Value();
        v.Modifiers = v.Stored->GetModifiers();
      } else {
        const int64_t def = GetDefaultPrice(type, object, species);
        v.Value = def == kNoPrice ? def : RoundMoneyToStepSigned(def, type->FRoundRule, rrMath);
        if (IsPercentPrice(type, species)) v.Modifiers.Include(pmPercent);
      }
    }
    const bool manual = formula->GetCalcType() == pfctManual;
    const bool otherModifier = (species == psModifier && !IsObjectOfSpecies(object, psModifier)) ||
                               (species == psModifierCombo && !IsObjectOfSpecies(object, psModifierCombo));
    if (!formula->IsUsable() || otherModifier ||
        (manual && formula->FScope != fsConsumClassifier && formula->FScope != fsBonusClassifier))
      continue;
    Evaluate(formula, object, species);
    if (const TProcValue& v = values_[key]; v.ValueDone) computed[key] = v.Value;
  }
  if (nesting_ == 1) Commit();
}

void TPriceProcessor::Evaluate(TPriceFormula* formula, TReferentItem* object, TPriceSpecies species) {
  TProcValue& v = values_[PriceKey(formula->FPriceType, object->GetIdent(), species)];
  try {
    TPriceModifiers modifiers;
    if (IsPercentPrice(v.Type, species)) modifiers.Include(pmPercent);
    if (formula->FFlags.Contains(ffClearPrice)) modifiers.Include(pmClearPrice);
    if (formula->FFlags.Contains(ffDiscountMarkup)) modifiers.Include(pmDiscountMarkup);
    const int64_t value = EvaluatePriceFormula(formula, object);
    v.Modifiers = modifiers;
    v.ModifiersDone = true;
    // A manual formula only marks how the price is read; its value is the user's.
    if (formula->GetCalcType() != pfctManual) {
      v.Value = value;
      v.ValueDone = true;
    }
  } catch (const std::exception& e) {
    ProcessErrorDescr(eFormulaException,
                      {std::string(e.what()), formula->GetCaption(false), v.Type->GetCaption(false)});
  }
}

bool TPriceProcessor::Write(TProcValue& v) {
  const bool local = v.Type->FFlags.Contains(ptLocalDataValues);
  if (v.Stored == nullptr) {
    TCommonPriceValue* inherited = FindInheritedPrice(v.Type->GetParent(), v.Object->GetIdent(), v.Species);
    const int64_t inheritedValue = inherited != nullptr ? inherited->GetValue().Value() : kNoPrice;
    const bool same = (!v.ValueDone || v.Value == inheritedValue) &&
                      (!v.ModifiersDone || (inherited != nullptr && inherited->GetModifiers() == v.Modifiers));
    if (same && !local) return false;
    if (!v.ValueDone) v.Value = inheritedValue;
  } else if (v.Stored->GetValue().Value() == v.Value && v.Stored->GetModifiers() == v.Modifiers) {
    return false;
  }
  if (v.Stored != nullptr) {
    TPriceProcessorWrite mark(v.Stored);
    if (v.Value == kNoPrice && !local) {
      v.Stored->Delete(0, false);
      return true;
    }
    EditAndPost(v.Stored, [&] {
      v.Stored->SetModifiers(v.Modifiers);
      v.Stored->SetValue(TMoney(v.Value));
    });
    return true;
  }
  if (v.Value == kNoPrice && !local) return false;
  TPrices* prices = GetPricesCollection();
  if (prices == nullptr) return false;
  TClass cls = v.Type->FPriceTypeType == pttCosts ? TPriceCosts::StaticClass() : TPriceUsual::StaticClass();
  auto* price = static_cast<TCommonPriceValue*>(prices->CreateNewItem(0, cls));
  TPriceProcessorWrite mark(price);
  ScopeFail cancel([price] { price->Cancel(); });
  price->FObjectID = TLinkToSomeItem(v.Object->GetIdent());
  price->FSpecies = v.Species;
  price->FPriceType = TLinkToPriceType(v.Type->GetIdent());
  price->SetModifiers(v.Modifiers);
  // Through the price's own write, as a stored price is changed: sign rule and rounding alike.
  price->SetValue(TMoney(v.Value));
  price->Post();
  return true;
}

// The writes of a commit in batches of the price collection's local store:
// each begun within the wait for the reference server's lock, committed
// after kPriceCommitBatchSize writes so that other tasks get their turn. An
// unexpected failure rolls the open batch back.
class TPriceCommitBatch {
 public:
  explicit TPriceCommitBatch(TReferentCollection* prices) : prices_(prices) { Begin(); }
  ~TPriceCommitBatch() {
    if (open_) prices_->RollbackTransaction();
  }
  TPriceCommitBatch(const TPriceCommitBatch&) = delete;
  TPriceCommitBatch& operator=(const TPriceCommitBatch&) = delete;

  void Written() {
    if (++written_ < kPriceCommitBatchSize) return;
    open_ = false;
    prices_->CommitTransaction();
    TaskYield();
    Begin();
  }
  // Commits what the open batch wrote; an empty batch is rolled back.
  void Finish() {
    open_ = false;
    if (written_ > 0)
      prices_->CommitTransaction();
    else
      prices_->RollbackTransaction();
  }

 private:
  void Begin() {
    written_ = 0;
    if (prices_ == nullptr) return;
    if (!prices_->TryStartTransaction(kPriceCommitWaitMs, true, true))
      throw Exception(Format("Price calculation: the reference server's lock was not free within %d ms",
                             {TVarRec(kPriceCommitWaitMs)}));
    open_ = true;
  }

  TReferentCollection* prices_;
  bool open_ = false;
  int written_ = 0;
};

void TPriceProcessor::Commit() {
  ScopeExit clear([this] { values_.clear(); });
  TReferentCollection* prices = GetPricesCollection();
  if (prices == nullptr) return;
  TPriceCommitBatch batch(prices);
  for (auto& [key, v] : values_) {
    if (!v.ValueDone && !v.ModifiersDone && !v.Type->FFlags.Contains(ptLocalDataValues)) continue;
    bool written = false;
    try {
      written = Write(v);
    } catch (const std::exception& e) {
      ProcessErrorDescr(ePriceCalcException, {v.Type->GetCaption(false), std::string(e.what())});
    }
    if (written) batch.Written();
  }
  batch.Finish();
}

TPriceProcessor& Processor() {
  static TPriceProcessor processor;
  return processor;
}

}  // namespace

int64_t EvaluatePriceFormula(TPriceFormula* formula, TReferentItem* object) {
  auto* type = ObjectAs<TPriceType>(static_cast<TObject*>(ItemIn(kPriceTypesRefNo, formula->FPriceType)));
  if (type == nullptr || object == nullptr) return kNoPrice;
  const TPriceSpecies species = ScopeSpecies(formula->FScope);
  int64_t value =
      formula->GetCalcType() == pfctScript ? RunScriptFormula(formula, object, species, type) : formula->FFixed.Value();
  if (value != kNoPrice && value < 0 && species != psModifier) value = kNoPrice;
  if (value == kNoPrice && (species == psConsumation || species == psBonus)) value = 0;
  return value;
}

void RecalcObjectPrices(int32_t objectIdent, int32_t refNo) {
  if (!PriceCalculationsOn()) return;
  TReferentItem* object = ItemIn(refNo, objectIdent);
  if (object == nullptr) return;
  Processor().Recalc(object, refNo);
}

void InstallPriceCalculation() { RecalcObjectPricesHook.Set(&RecalcObjectPrices); }

}  // namespace vq

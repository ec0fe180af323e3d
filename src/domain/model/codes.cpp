#include "domain/model/codes.h"

#include <algorithm>
#include <string_view>

#include "core/text/localize.h"
#include "domain/model/namedclassifier.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"

namespace vq {

tErrorDescr eCodeInvalid{.Code = 491, .Raise = 1, .NoLastError = 1, .Format = "%s %d is invalid."};
tErrorDescr eCodeAssigned{
    .Code = 462, .Raise = 1, .NoLastError = 1, .Format = "%s %d is already assigned to item '%s' (%s)."};
tErrorDescr eCodeExceeded{.Code = 5096, .Raise = 1, .NoLastError = 1, .Format = "%s exceeded its maximum value (%d)"};

namespace {

bool HasOwnStatus(TReferentItem* item) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(item);
  return named && named->IsStatusStored();
}

int32_t ParseDecimal(const std::string& text, int32_t fallback) {
  if (text.empty()) return fallback;
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return fallback;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fallback;
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX) return fallback;
  }
  return static_cast<int32_t>(text[0] == '-' ? -v : v);
}

}  // namespace

TCodeController& CodeController() {
  static TCodeController controller;
  return controller;
}

void TCodeController::Clear() {
  universes_.clear();
  reserved_.clear();
}

TCodeUniverse* TCodeController::RegisterUniverse(const std::vector<int32_t>& refNos, TCodeCollector collector,
                                                 const std::string& caption, bool deletedKeepCodes,
                                                 const std::string& propName) {
  for (int32_t n : refNos)
    if (FindUniverse(n, propName))
      throw Evq7BasicError(Format("Ref %d with PropName %s is already included in existing universe.", {n, propName}));
  auto u = std::make_unique<TCodeUniverse>();
  u->RefNos = refNos;
  u->PropName = propName;
  u->Caption = caption.empty() ? propName : caption;
  u->DeletedKeepCodes = deletedKeepCodes;
  u->Collector = std::move(collector);
  universes_.push_back(std::move(u));
  return universes_.back().get();
}

TCodeUniverse* TCodeController::FindUniverse(int32_t refNo, const std::string& propName) const {
  for (const auto& u : universes_)
    if (SameText(u->PropName, propName) && std::find(u->RefNos.begin(), u->RefNos.end(), refNo) != u->RefNos.end())
      return u.get();
  return nullptr;
}

TUsedCodes TCodeController::UsedCodes(int32_t refNo, const std::string& propName, int32_t lo, int32_t hi,
                                      TReferentItem* leaveOut) const {
  TUsedCodes used;
  TCodeUniverse* u = FindUniverse(refNo, propName);
  if (u && u->Collector && u->Unique) {
    u->Collector(refNo, propName, hi, lo, used, leaveOut);
  } else {
    std::vector<int32_t> numbers = u ? u->RefNos : std::vector<int32_t>{refNo};
    bool keepDeleted = u && u->DeletedKeepCodes;
    for (int32_t n : numbers) {
      TReferentCollection* c = CollectionByRefNo(n);
      if (!c) continue;
      const TPropInfo* prop = TReferentItem::FindItemProperty(c->GetItemClass(), propName);
      if (!prop) continue;
      for (int32_t i = 0; i < c->GetCount(); ++i) {
        auto* item = c->Item(i);
        if (!keepDeleted && HasOwnStatus(item) && item->IsDeleted()) continue;
        int64_t v = GetOrdProp(item, prop);
        if (v >= lo && v <= hi) used.emplace_back(static_cast<int32_t>(v), item);
      }
    }
  }
  std::erase_if(used, [&](const TUsedCode& e) { return leaveOut && e.second == leaveOut; });
  std::stable_sort(used.begin(), used.end(), [](const TUsedCode& a, const TUsedCode& b) { return a.first < b.first; });
  return used;
}

void TCodeController::CheckCode(TCustomNamedClassifierItem* item, const std::string& propName, bool deleted,
                                int32_t code) const {
  TReferentCollection* c = item ? item->GetCollection() : nullptr;
  if (!c || !TReferentItem::FindItemProperty(item->ClassType(), propName)) return;
  TCodeUniverse* u = FindUniverse(c->GetRefID(), propName);
  if (deleted && (!u || !u->DeletedKeepCodes)) return;
  std::string caption = Translate(u ? u->Caption : propName);
  if (code < 1) ProcessErrorDescr(eCodeInvalid, {caption, code});
  if (u && !u->Unique) return;
  for (const TUsedCode& e : UsedCodes(c->GetRefID(), propName, code, code, item)) {
    if (e.second->HasFlag(TReferentItem::rfNew)) continue;
    ProcessErrorDescr(eCodeAssigned, {caption, code, e.second->GetItemName(), Translate(e.second->GetClassCaption())});
  }
}

int32_t FirstFreeCode(const TUsedCodes& sortedUsed, int32_t start, int32_t preferred) {
  int32_t c = std::max(preferred, start);
  auto taken = [&](int32_t v) {
    return std::binary_search(sortedUsed.begin(), sortedUsed.end(), TUsedCode{v, nullptr},
                              [](const TUsedCode& a, const TUsedCode& b) { return a.first < b.first; });
  };
  if (!taken(c)) return c;
  int32_t candidate = start;
  for (const TUsedCode& e : sortedUsed) {
    if (e.first < candidate) continue;
    if (e.first != candidate) break;
    if (candidate == INT32_MAX) break;
    ++candidate;
  }
  return candidate;
}

int32_t TCodeController::NextFreeCode(int32_t refNo, const std::string& propName, int32_t start,
                                      TReferentItem* leaveOut, const std::string& preferred) const {
  TCodeUniverse* u = FindUniverse(refNo, propName);
  if (start == 0) start = 1;
  if (u && u->LowCode != -1 && start < u->LowCode) start = u->LowCode;
  int32_t code =
      FirstFreeCode(UsedCodes(refNo, propName, start, INT32_MAX, leaveOut), start, ParseDecimal(preferred, 1));
  // The highest code is applied here, so a full universe is refused rather
  // than handing out a code its items may not bear.
  if (u && code > u->HighCode) ProcessErrorDescr(eCodeExceeded, {propName, u->HighCode});
  return code;
}

int32_t TCodeController::ChildCode(int32_t refNo, TCustomNamedClassifierItem* parent, const std::string& preferred,
                                   const std::string& propName, TReferentItem* child) const {
  int32_t parentCode = parent ? parent->GetCode() : 0;
  bool qualifies = parent && parent->GetCollection() && parent->GetCollection()->GetRefID() == refNo &&
                   parent->GetIdent() != 0 && parentCode > 0 && parentCode % 10 == 0;
  if (qualifies) {
    std::string digits = std::to_string(parentCode);
    digits.insert(0, digits.size() < 10 ? 10 - digits.size() : 0, '0');
    std::size_t firstZero = digits.find_last_not_of('0') + 1;
    TUsedCodes used = UsedCodes(refNo, propName, -1, INT32_MAX, nullptr);
    for (char d = '1'; d <= '9'; ++d) {
      std::string candidate = digits;
      candidate[firstZero] = d;
      int64_t value = std::stoll(candidate);
      if (value > INT32_MAX) break;
      int32_t v = static_cast<int32_t>(value);
      if (std::none_of(used.begin(), used.end(), [&](const TUsedCode& e) { return e.first == v; })) return v;
    }
  }
  auto* named = ObjectAs<TCustomNamedClassifierItem>(child);
  return NextFreeCode(refNo, propName, parentCode, child,
                      preferred.empty() && named ? std::to_string(named->GetCode()) : preferred);
}

void TCodeController::SetPropertyLimit(const std::string& propName, int32_t highCode) {
  for (auto& u : universes_)
    if (SameText(u->PropName, propName)) u->HighCode = highCode < 1 ? INT32_MAX : highCode;
}

int32_t TCodeController::ReservedCode(int32_t refNo, const std::string& propName) {
  int32_t key;
  if (SameText(propName, "Code")) {
    key = refNo * 256;
  } else if (SameText(propName, "ExtCode")) {
    key = refNo * 256 + 1;
  } else {
    throw Exception("Reserved codes exist for Code and ExtCode only, not " + propName);
  }
  int32_t r = 1;
  if (auto it = reserved_.find(key); it != reserved_.end()) {
    r = it->second;
    reserved_.erase(it);
  }
  r = std::max(r, NextFreeCode(refNo, propName, r, nullptr, std::to_string(r)));
  TUsedCodes used = UsedCodes(refNo, propName, r, INT32_MAX, nullptr);
  for (const TUsedCode& e : used)
    if (e.first == r) ++r;
  reserved_[key] = r + 1;
  return r;
}

}  // namespace vq

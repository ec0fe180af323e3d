#include "domain/stations/cashconfig.h"

#include <memory>

#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

// --- TAssignList

TAssignList::TAssignList(TClass itemClass, int32_t capacity, int32_t delta) {
  SetLimit(capacity);
  SetDelta(delta);
  SetItemClass(itemClass);
}

void TAssignList::Assign(TPersistent* source) {
  auto* other = ObjectAs<TAssignList>(source);
  if (other == nullptr || other == this) {
    if (other == nullptr) TSortCollection::Assign(source);
    return;
  }
  FreeAll();
  for (int32_t i = 0; i < other->GetCount(); ++i) {
    TIdentItem* from = other->GetItem(i);
    std::unique_ptr<TObject> made = from->ClassType()->Create();
    auto* to = ObjectAs<TIdentItem>(made.get());
    if (to == nullptr) continue;
    made.release();
    ScopeFail undo([&] { to->Free(); });
    to->Create(from->GetIdent());
    to->Assign(from);
    AtInsert(GetCount(), to);
  }
}

bool TAssignList::SearchByCompare(const void* key, int32_t& index) {
  int32_t low = 0, high = GetCount();
  while (low < high) {
    const int32_t mid = (low + high) / 2;
    if (Compare(At(mid), key) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  index = low;
  return low < GetCount() && Compare(At(low), key) == 0;
}

VQ_BEGIN_CLASS(TAssignList)
VQ_END_CLASS

// --- parameter values

VQ_BEGIN_CLASS(TCashParamValue)
VQ_PROP(ValInt, &Self::FValInt, &Self::FValInt);
VQ_PROP(ValStr, &Self::FValStr, &Self::FValStr);
VQ_PROP(ValBlb, &Self::FValBlb, &Self::FValBlb);
VQ_END_CLASS

TCashParamList::TCashParamList() : TAssignList(TCashParamValue::StaticClass(), 0, 4) {}

int32_t TCashParamList::GetValueInt(int32_t ident, int32_t def) {
  TCashParamValue* value = FindByIdent(ident);
  return value ? value->FValInt : def;
}

TCashParamValue* TCashParamList::Obtain(int32_t ident) {
  if (TCashParamValue* value = FindByIdent(ident)) return value;
  return static_cast<TCashParamValue*>(CreateItem(ident));
}

VQ_BEGIN_CLASS(TCashParamList)
VQ_END_CLASS

// --- configurations

TCashConfig::TCashConfig() : FParams(new TCashParamList) {}

TCashConfig::~TCashConfig() { FParams->Free(); }

VQ_BEGIN_CLASS(TCashConfig)
VQ_PROP(FileName, &Self::FFileName, &Self::FFileName);
VQ_PROP(ModIdent, &Self::FModIdent, &Self::FModIdent);
VQ_PROP(Number, &Self::FNumber, &Self::FNumber);
VQ_PROP(HostName, &Self::FHostName, &Self::FHostName);
VQ_PROP(HostNum, &Self::FHostNum, &Self::FHostNum);
VQ_PROP(ModClass, &Self::FModClass, &Self::FModClass);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Params, &Self::GetParams, &Self::SetParams);
VQ_END_CLASS

TCashConfList::TCashConfList() : TAssignList(TCashConfig::StaticClass(), 8, 8) {}

int TCashConfList::Compare(const void* key1, const void* key2) {
  const auto* a = static_cast<const TCashConfig*>(static_cast<const TObject*>(key1));
  const auto* b = static_cast<const TCashConfig*>(static_cast<const TObject*>(key2));
  const int byName = CompareText(a->FFileName, b->FFileName);
  if (byName != 0) return byName;
  return a->FNumber < b->FNumber ? -1 : (a->FNumber > b->FNumber ? 1 : 0);
}

bool TCashConfList::Search(const void* key, int32_t& index) {
  if (key == nullptr || IsClearing()) {
    index = 0;
    return false;
  }
  return SearchByCompare(key, index);
}

TCashConfig* TCashConfList::Add(std::string_view fileName, int32_t modIdent, int32_t number) {
  auto config = std::make_unique<TCashConfig>();
  config->FFileName = std::string(fileName);
  config->FModIdent = modIdent;
  config->FNumber = number;
  TCashConfig* result = config.get();
  int32_t index;
  Search(result, index);
  AtInsert(index, config.release());
  return result;
}

TCashConfig* TCashConfList::FindByFileName(std::string_view name, int32_t number) const {
  if (name.empty()) return nullptr;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TCashConfig* config = Config(i);
    if (SameText(config->FFileName, name) && (number == -1 || config->FNumber == number)) return config;
  }
  return nullptr;
}

TCashConfig* TCashConfList::FindHost(const TCashConfig* config) const {
  if (config == nullptr || config->FHostName.empty()) return nullptr;
  return FindByFileName(config->FHostName, config->HostNumber());
}

void TCashConfList::EndUpdate(TObject* updater, int32_t removedCount) {
  TAssignList::EndUpdate(updater, removedCount);
  Sort();
}

VQ_BEGIN_CLASS(TCashConfList)
VQ_END_CLASS

TCashConfList* ConfigListOf(TObject* object) {
  IPtr<ICashConfigHolder> holder;
  if (object == nullptr || !Supports(object, holder)) return nullptr;
  return holder->GetConfigList();
}

}  // namespace vq

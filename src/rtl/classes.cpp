#include "rtl/classes.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_map>

namespace vq {

namespace {

[[noreturn]] void ListIndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

bool IsValidIdent(std::string_view text) {
  if (text.empty()) return false;
  auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  if (!alpha(text[0])) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [&](char c) { return alpha(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

// --- class records

VQ_BEGIN_CLASS(TFiler)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPersistent)
VQ_END_CLASS

VQ_BEGIN_CLASS(TAutoCreatePersistent)
VQ_END_CLASS

VQ_BEGIN_CLASS(TInterfacedObject)
VQ_END_CLASS

VQ_BEGIN_CLASS(TInterfacedPersistent)
VQ_END_CLASS

VQ_BEGIN_CLASS(TComponent)
VQ_PROP_T(Name, VQ_TYPEINFO(TComponentName), &TComponent::Name, &TComponent::SetName).Stored(false);
VQ_PROP(Tag, &TComponent::Tag, &TComponent::SetTag).Default(0);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCollectionItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TOwnedCollection)
VQ_END_CLASS

// --- TPersistent

void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
  } else {
    AssignError(nullptr);
  }
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  std::string from = source ? source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

void TPersistent::DefineProperties(TFiler&) {}

TPersistent* TPersistent::GetOwner() const { return nullptr; }

std::string TPersistent::GetNamePath() const { return ClassName(); }

// --- interfaced bases

std::int32_t TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::_AddRef() { return ++refCount_; }

std::int32_t TInterfacedObject::_Release() {
  std::int32_t n = --refCount_;
  if (n == 0) Free();
  return n;
}

std::int32_t TInterfacedPersistent::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// --- TComponent

namespace {

// Lists shorter than this are scanned; a longer one gets its name index.
constexpr std::size_t kIndexedFrom = 32;

// A name as the index knows it: letters folded as SameText folds them.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

}  // namespace

// Each name with the one component that has it, or with how many share it
// (InsertComponent takes a component whose name is taken): then only a scan
// knows which comes first.
struct TComponent::TNameIndex {
  struct TEntry {
    TComponent* Component = nullptr;
    int Count = 0;
  };
  std::unordered_map<std::string, TEntry> Names;
};

void TComponent::IndexName(const TComponent* component) {
  if (!names_ || component->name_.empty()) return;
  TNameIndex::TEntry& entry = names_->Names[NameKey(component->name_)];
  entry.Component = ++entry.Count == 1 ? const_cast<TComponent*>(component) : nullptr;
}

void TComponent::UnindexName(const TComponent* component, const std::string& name) {
  if (!names_ || name.empty()) return;
  const auto it = names_->Names.find(NameKey(name));
  if (it == names_->Names.end()) return;
  if (--it->second.Count == 0) {
    names_->Names.erase(it);
  } else if (it->second.Count == 1) {
    it->second.Component = nullptr;
    for (TComponent* c : components_)
      if (c != component && SameText(c->name_, name)) it->second.Component = c;
  }
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() { Detach(); }

void TComponent::BeforeDestruction() { Detach(); }

void TComponent::Detach() {
  if (detached_) return;
  detached_ = true;
  Destroying();
  RemoveFreeNotifications();
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  if (names_) {
    const auto it = names_->Names.find(NameKey(name));
    if (it == names_->Names.end()) return nullptr;
    if (it->second.Count == 1) return it->second.Component;
  }
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_) component->owner_->RemoveComponent(component);
  ValidateRename(component, std::string(), component->name_);
  components_.push_back(component);
  component->owner_ = this;
  component->insertNo_ = nextInsert_++;
  if (component->listens_ || !component->listeners_.empty()) component->ListAtOwner();
  if (names_) {
    IndexName(component);
  } else if (components_.size() >= kIndexedFrom) {
    names_ = std::make_unique<TNameIndex>();
    for (TComponent* c : components_) IndexName(c);
  }
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  Notification(component, opRemove);
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) {
    components_.erase(it);
    UnindexName(component, component->name_);
  }
  component->UnlistAtOwner();
  component->owner_ = nullptr;
}

void TComponent::ListenToOwner() {
  listens_ = true;
  ListAtOwner();
}

void TComponent::ListAtOwner() {
  // An owner listed at its own owner has its owners listed already.
  for (TComponent* c = this; c->owner_ && !c->listed_; c = c->owner_) {
    auto& list = c->owner_->listeners_;
    const auto at = std::upper_bound(list.begin(), list.end(), c->insertNo_,
                                     [](std::uint64_t no, const TComponent* l) { return no < l->insertNo_; });
    list.insert(at, c);
    c->listed_ = true;
  }
}

void TComponent::UnlistAtOwner() {
  if (!listed_) return;
  listed_ = false;
  auto& list = owner_->listeners_;
  // Owners free their components the last first: then it is the last listener.
  const auto it = std::find(list.rbegin(), list.rend(), this);
  if (it != list.rend()) list.erase(std::next(it).base());
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Taken out first, so the owner does not hear of it twice.
    components_.pop_back();
    UnindexName(c, c->name_);
    c->UnlistAtOwner();
    c->owner_ = nullptr;
    c->Free();
  }
}

void TComponent::SetName(const std::string& name) {
  if (name_ == name) return;
  if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
  if (owner_) {
    owner_->ValidateRename(this, name_, name);
  } else {
    ValidateRename(nullptr, name_, name);
  }
  const std::string old = std::move(name_);
  name_ = name;
  if (owner_) {
    owner_->UnindexName(this, old);
    owner_->IndexName(this);
  }
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName) {
  if (component && !SameText(currentName, newName) && component->owner_ == this) {
    TComponent* other = FindComponent(newName);
    if (other && other != component) throw EComponentError("A component named " + newName + " already exists");
  }
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::Destroying() {
  if (state_.Contains(csDestroying)) return;
  state_.Include(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::FreeNotification(TComponent* component) {
  if (!owner_ || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
      freeNotifies_.push_back(component);
      component->FreeNotification(this);
    }
  }
  // Of one owner, each learns of the other's going through that owner.
  ListenToOwner();
  component->ListenToOwner();
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (it == freeNotifies_.end()) return;
  freeNotifies_.erase(it);
  component->RemoveFreeNotification(this);
}

void TComponent::RemoveFreeNotifications() {
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    // The other side forgets us in its Notification (RemoveFreeNotification).
    c->Notification(this, opRemove);
  }
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  for (std::size_t i = listeners_.size(); i-- > 0;) {
    if (i >= listeners_.size()) continue;  // the list shrank meanwhile
    listeners_[i]->Notification(component, operation);
  }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

std::string TComponent::GetNamePath() const { return name_; }

std::int32_t TComponent::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

// --- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection_ == collection) return;
  if (collection_) collection_->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  auto& items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
  int current = Index();
  if (current < 0 || current == index) return;
  auto& items = collection_->items_;
  if (index < 0 || index >= static_cast<int>(items.size())) ListIndexError(index);
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  Changed(true);
}

std::string TCollectionItem::DisplayName() const { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// --- TCollection

TCollection::TCollection(TClass itemClass) : itemClass_(itemClass ? itemClass : TCollectionItem::StaticClass()) {
  if (!itemClass_->InheritsFrom(TCollectionItem::StaticClass()))
    throw EClassError("Class " + itemClass_->ClassName() + " is not a collection item class");
}

TCollection::~TCollection() {
  updateCount_ = 1;
  while (!items_.empty()) items_.back()->Free();
}

void TCollection::IndexError(int index) { ListIndexError(index); }

void TCollection::SetItem(int index, TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::Add() { return static_cast<TCollectionItem*>(itemClass_->CreateOwned(this)); }

TCollectionItem* TCollection::Insert(int index) {
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  UpdateScope update(*this);
  while (!items_.empty()) items_.back()->Free();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

void TCollection::Assign(TPersistent* source) {
  auto* other = ObjectAs<TCollection>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  UpdateScope update(*this);
  Clear();
  for (TCollectionItem* item : other->items_) Add()->Assign(item);
}

std::string TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  std::string path = owner->GetNamePath();
  if (path.empty()) return ClassName();
  return path + "." + (PropName.empty() ? std::string("Items") : PropName);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  // No class check here: during the item's constructor its class record is
  // still its base's. Add creates ItemClass; other callers vouch for it.
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

}  // namespace vq

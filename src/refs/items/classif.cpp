#include "refs/items/classif.h"

#include <algorithm>
#include <unordered_map>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "kernel/taskkernel.h"
#include "refs/items/leafcollections.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/storedscope.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eBadChildIdent{
    .Code = 364, .Raise = 1, .NoLastError = 1, .Format = "Bad child item identifier %d for parent %d in %s"};
tErrorDescr eNewChildNotLeaf{
    .Code = 450,
    .NoLastError = 1,
    .Format = "Can not add new child (state=isNew) from %s to item %s(%d), parent is not LeafCollection"};
tErrorDescr eGetUserNameFailed{.Code = 4144, .NoLastError = 1, .Format = "GetUserName for %s(%d) catched %s(%s)"};
tErrorDescr eTraceAddChild{
    .Code = 27, .NoLastError = 1, .Format = "TClassifier.InternalRefAddChild - %d adding to %s(%d)"};
tErrorDescr eTraceChildExists{
    .Code = 21,
    .NoLastError = 1,
    .Format =
        "TClassifier.InternalRefAddChild called from %s for already existing child %d at parent "
        "%d in %s. Skip adding and notifications."};
tErrorDescr eTraceChildAbsent{.Code = 33,
                              .NoLastError = 1,
                              .Format =
                                  "TClassifier.InternalRefDelChild called from server \"%s\" for already absent child "
                                  "%d at parent %d in %s."};

tErrorDescr eTraceAfterAddChild{.Code = 21, .NoLastError = 1, .Format = "TClassifierItem.AfterAddChild"};
tErrorDescr eTracePostChildAdded{.Code = 27, .NoLastError = 1, .Format = "TClassifierItem.PostChildAdded"};
tErrorDescr eTracePostChildDeleted{.Code = 21, .NoLastError = 1, .Format = "TClassifierItem.PostChildDeleted"};
tErrorDescr eTraceInsertedParentInfo{.Code = 27, .NoLastError = 1, .Format = "ProcessInsertedParentInfo"};
tErrorDescr eTraceSendChildModified{.Code = 21, .NoLastError = 1, .Format = "TClassifier.SendChildModifiedEvent"};
tErrorDescr eAssignChildFailed{.Code = 360, .NoLastError = 1, .Format = "ServerAssignChild raised error %s(%s)."};
tErrorDescr eAssignChildUnknown{.Code = 360, .NoLastError = 1, .Format = "ServerAssignChild raised unknown error."};

constexpr const char* kClassifUnit = "STANDART/classif";

TClassifier* ClassifierOf(const TReferentItem* node) {
  return node ? ObjectAs<TClassifier>(node->GetCollection()) : nullptr;
}

// The parent field name of a node class, asked of one instance per class.
std::string ParentFieldNameOf(TClass cls) {
  static std::unordered_map<TClass, std::string> cache;
  auto it = cache.find(cls);
  if (it != cache.end()) return it->second;
  std::string name = "PARENT";
  if (cls != nullptr && cls->CanCreate()) {
    std::unique_ptr<TObject> probe = cls->Create();
    if (auto* node = ObjectAs<TClassifierItem>(probe.get())) name = node->GetParentFieldName();
  }
  cache.emplace(cls, name);
  return name;
}

// Walks c and its descendants that are nodes of n's collection; true when n is met.
bool MeetsNode(TReferentItem* c, TReferentItem* n, int depth) {
  if (c == n) return true;
  if (depth > 100000 || c->GetCollection() != n->GetCollection()) return false;
  const int32_t count = GetChildCount(c);
  for (int32_t i = 0; i < count; ++i) {
    TReferentItem* child = GetChildItem(c, i);
    if (child != nullptr && child->GetCollection() == n->GetCollection() && MeetsNode(child, n, depth + 1)) return true;
  }
  return false;
}

}  // namespace

VQ_BEGIN_CLASS(TClassifierItem)
VQ_PROP(AssignChildsOnServer, &TClassifierItem::GetAssignChildsOnServer, &TClassifierItem::SetAssignChildsOnServer)
    .Stored<&TClassifierItem::IsAssignChildsOnServerStored>();
VQ_IMPLEMENTS(IClassifierItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TChildInfo)
VQ_PROP(IsLeaf, &TChildInfo::IsLeaf, &TChildInfo::IsLeaf);
VQ_PROP(ChildIdent, &TChildInfo::ChildIdent, &TChildInfo::ChildIdent);
VQ_END_CLASS

VQ_BEGIN_CLASS(tChildCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TClassifier)
VQ_PROP(LeafCollectionCount, &TClassifier::GetLeafCollectionCount, &TClassifier::SetLeafCollectionCount);
VQ_IMPLEMENTS(IClassifierCollection);
VQ_END_CLASS

// --- TClassifierItem

TClassifier* TClassifierItem::GetClassifier() const { return ClassifierOf(this); }

// The tree's notifications carry (child ident, child, node ident, node, origin).
void TClassifierItem::BeforeAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) {
  if (child == nullptr) AssertFailed("BeforeAddChild without child", kClassifUnit, __LINE__);
  const auto o = static_cast<uint8_t>(origin);
  if (isLeaf && InLoadedCollection())
    if (TReferentCollection* own = child->GetCollection())
      own->NotifyBefore(child->GetIdent(), child, Ident, this, o, nAddedAsChild);
  TClassifier* classifier = GetClassifier();
  if (classifier && classifier->IsLoaded())
    classifier->NotifyBefore(child->GetIdent(), child, Ident, this, o, static_cast<TNotifyChangeType>(kind));
}

void TClassifierItem::AfterAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) {
  if (child == nullptr) return;
  TClassifier* classifier = GetClassifier();
  const bool loaded = classifier && classifier->IsLoaded();
  const auto o = static_cast<uint8_t>(origin);
  if ((loaded || origin != 0) && isLeaf)
    if (TReferentCollection* own = child->GetCollection())
      own->NotifyAfter(child->GetIdent(), child, Ident, this, o, nAddedAsChild);
  if (loaded) classifier->NotifyAfter(child->GetIdent(), child, Ident, this, o, static_cast<TNotifyChangeType>(kind));
  if (loaded || origin != 0) child->PlacedUnderParent(this, origin);
  if (ChildEventDue(child, origin)) {
    ProcessErrorDescrNoArgs(eTraceAfterAddChild);
    PostChildAdded(child);
  }
}

void TClassifierItem::BeforeRemoveChild(TReferentItem* child, int32_t kind, int32_t origin) {
  TClassifier* classifier = GetClassifier();
  if (child != nullptr && classifier && classifier->IsLoaded())
    classifier->NotifyBefore(child->GetIdent(), child, Ident, this, static_cast<uint8_t>(origin),
                             static_cast<TNotifyChangeType>(kind));
}

void TClassifierItem::AfterRemoveChild(TReferentItem* child, int32_t kind, int32_t origin) {
  if (child == nullptr) return;
  TClassifier* classifier = GetClassifier();
  if (classifier && classifier->IsLoaded())
    classifier->NotifyAfter(child->GetIdent(), child, Ident, this, static_cast<uint8_t>(origin),
                            static_cast<TNotifyChangeType>(kind));
  if (ChildEventDue(child, origin)) PostChildDeleted(child);
}

bool TClassifierItem::ChildEventDue(TReferentItem* child, int32_t origin) const {
  TClassifier* classifier = GetClassifier();
  if (classifier == nullptr) return false;
  return (origin == 0 || !classifier->IsServerSynchronised()) && AllReferencesLoaded && !child->HasFlag(rfNew);
}

int32_t TClassifierItem::ChildEventValue(int32_t childIdent, const TReferentCollection* childCollection) const {
  const auto ident = static_cast<uint32_t>(childIdent);
  return static_cast<int32_t>(childCollection == GetCollection() ? (ident | 0x80000000u) : ident);
}

void TClassifierItem::PostChildEvent(int32_t childIdent, const TReferentCollection* childCollection,
                                     uint8_t eventType) {
  TClassifier* classifier = GetClassifier();
  // A server-synchronised station gets these events from its server.
  if (classifier == nullptr || classifier->GetSynchronizerObject() == nullptr || classifier->IsServerSynchronised() ||
      !classifier->IsLoaded())
    return;
  ProcessErrorDescrNoArgs(eventType == seItemChildAdded ? eTracePostChildAdded : eTracePostChildDeleted);
  classifier->StepLocalVersion();
  classifier->SendItemModifiedEvent(Ident, eventType, this, ChildEventValue(childIdent, childCollection), std::string(),
                                    StationName);
}

void TClassifierItem::PostChildAdded(TReferentItem* child) {
  PostChildEvent(child->GetIdent(), child->GetCollection(), seItemChildAdded);
}

void TClassifierItem::PostChildDeleted(TReferentItem* child) {
  PostChildEvent(child->GetIdent(), child->GetCollection(), seItemChildDeleted);
}

void TClassifierItem::PostChildDeleted(int32_t childIdent, const TReferentCollection* childCollection) {
  PostChildEvent(childIdent, childCollection, seItemChildDeleted);
}

void TClassifierItem::AddChild(TReferentItem* child, int32_t mode) {
  if (child == nullptr) return;
  TClassifier* classifier = GetClassifier();
  const std::string classifierName = classifier ? classifier->GetNameText() : std::string();
  if (child->GetIdent() < 0) RaiseRefError(eBadChildIdent, {child->GetIdent(), Ident, classifierName});
  if (mode != 0) {
    Edit(3);
    if (!child->HasFlag(rfNew)) child->Edit(6);
  } else {
    if (MeetsNode(child, this, 0))
      throw Exception(Format("Can not add item %d as child of item %d, parent loop in collection %s!",
                             {child->GetIdent(), Ident, classifierName}));
    Edit(4);
  }
  if (child->HasFlag(rfNew) && (mode & 1) != 0 && classifier &&
      classifier->GetLeafCollections().IndexOf(child->GetCollection()) < 0)
    ProcessErrorDescr(eNewChildNotLeaf, {child->GetCollectionName(), GetItemName(), Ident});
  LinkChild(child);
}

void TClassifierItem::RemoveChild(TReferentItem* child, bool alreadyEditing) {
  if (!ItemHasChild(this, child)) return;
  if (!alreadyEditing) Edit(5);
  UnlinkChild(child, alreadyEditing);
}

static IChildCollectionHelper* RequireHelper(TClassifier* classifier, TReferentItem* child) {
  IChildCollectionHelper* helper = classifier ? GetHelperFor(classifier, child->GetCollection()) : nullptr;
  if (helper == nullptr) {
    const std::string childName = child->GetCollection() ? child->GetCollection()->GetDebugName() : "nil";
    AssertFailed((classifier ? classifier->GetDebugName() : std::string("nil")) + " - " + childName, kClassifUnit,
                 __LINE__);
  }
  return helper;
}

void TClassifierItem::LinkChild(TReferentItem* child) {
  IChildCollectionHelper* helper = RequireHelper(GetClassifier(), child);
  try {
    helper->SetChildParent(this, child);
  } catch (const EAbortSafe&) {
    // The child's setter declined the change with the user's answer.
  }
}

void TClassifierItem::UnlinkChild(TReferentItem* child, bool alreadyEditing) {
  RequireHelper(GetClassifier(), child)->ClearChildParent(this, child, alreadyEditing);
}

// --- copying a subtree

void TClassifierItem::AssignFrom(TReferentItem* source, uint8_t origin, bool withRefProps, const std::string& station) {
  TRestrictedReferentItem::AssignFrom(source, origin, withRefProps, station);
  if (!GetAssignChildsOnServer() || !IsClassifierItem(source) || GetClassifier() == nullptr) return;
  std::vector<TReferentItem*> children;
  GetChildItemsList(source, children);
  // A copy placed under its own source is no child to copy.
  std::erase_if(children, [this](TReferentItem* child) { return child == this || child->IsDeleted(); });
  ServerAssignChild(source, origin, station, children);
}

void TClassifierItem::ServerAssignChild(TReferentItem* source, uint8_t origin, const std::string& station,
                                        const std::vector<TReferentItem*>& list) {
  for (TReferentItem* child : list) {
    try {
      CopyChildUnder(child);
    } catch (const TTaskTerminate&) {
      throw;
    } catch (const Exception& e) {
      ProcessErrorDescr(eAssignChildFailed, {std::string(e.ClassName()), e.Message()});
    } catch (...) {
      ProcessErrorDescrNoArgs(eAssignChildUnknown);
    }
  }
}

void TClassifierItem::CopyChildUnder(TReferentItem* source) {
  TReferentCollection* collection = source ? source->GetCollection() : nullptr;
  if (collection == nullptr) return;
  TPastingScope pasting(*collection);
  // AfterCopy is the item class's step: it is asked of an instance that
  // belongs to no collection.
  if (TClass cls = collection->GetItemClass(); cls != nullptr && cls->InheritsFrom(TReferentItem::StaticClass())) {
    TStoredItemScope noGUID;
    std::unique_ptr<TObject> probe = cls->Create();
    if (auto* item = ObjectAs<TReferentItem>(probe.get())) item->AfterCopy(this);
  }
  TReferentItem* copy = collection->CreateNewItem(0, source->GetRealClass());
  ScopeFail withdraw([copy] {
    try {
      if (copy->HasFlag(rfNew)) {
        copy->Cancel();
        return;
      }
      if (copy->IsEditing()) copy->Cancel();
      copy->Delete(0, true);
    } catch (...) {
      // The failure of the copy is the one reported.
    }
  });
  if (auto* node = ObjectAs<TClassifierItem>(copy)) node->SetAssignChildsOnServer(true);
  copy->AssignValues(source, true);
  AddChild(copy, collection != GetCollection() ? 1 : 0);
}

void TClassifierItem::RemoveFromCollection() {
  if (TClassifier* classifier = GetClassifier()) {
    if (classifier->GetRoot() == this) classifier->SetRoot(nullptr);
    classifier->DropPendingLinks(this);
  }
  TRestrictedReferentItem::RemoveFromCollection();
}

bool TClassifierItem::HasChilds(std::string& collectionName) {
  TClassifier* classifier = GetClassifier();
  if (classifier == nullptr || GetChildCount(this) == 0) return false;
  collectionName = classifier->GetNameText();
  return true;
}

TReferentItem* TClassifierItem::GetChildIntf(int32_t index) { return GetChildItem(this, index); }
int32_t TClassifierItem::GetChildCountIntf() { return GetChildCount(this); }
bool TClassifierItem::IsLeafChild(TReferentItem* child) {
  return child != nullptr && child->GetCollection() != GetCollection();
}
bool TClassifierItem::IsLeafChildAt(int32_t index) { return IsLeafChild(GetChildItem(this, index)); }
bool TClassifierItem::HasChildIntf(TReferentItem* child) { return HasChild(this, child); }
bool TClassifierItem::HasDescendantIntf(TReferentItem* child) { return HasDescendant(this, child); }

// --- streamed children

namespace {

// The children writer a writer offers: its own, or its item provider's.
IChildsWriter* ChildsWriterOf(TFiler& filer) {
  if (auto* own = dynamic_cast<IChildsWriter*>(&filer)) return own;
  if (auto* net = ObjectAs<TNetWriter>(&filer)) return dynamic_cast<IChildsWriter*>(net->ItemProvider.get());
  return nullptr;
}

}  // namespace

void TClassifierItem::DefineProperties(TFiler& filer) {
  TRestrictedReferentItem::DefineProperties(filer);
  const bool reading = ObjectAs<TReader>(&filer) != nullptr;
  if (!reading) {
    TReferentCollection* collection = GetCollection();
    if (collection == nullptr || !collection->IsStreaming() || ChildsWriterOf(filer) == nullptr) return;
  }
  filer.DefineProperty("Childs", MethodOf<&TClassifierItem::ReadChilds>(this),
                       MethodOf<&TClassifierItem::WriteChilds>(this), true);
}

void TClassifierItem::WriteChilds(TWriter& writer) {
  IChildsWriter* childsWriter = ChildsWriterOf(writer);
  if (childsWriter == nullptr) AssertFailed("WriteChilds: the writer writes no children", kClassifUnit, __LINE__);
  tChildCollection* list = childsWriter->ChildCollection(tChildCollection::StaticClass());
  if (list == nullptr) AssertFailed("WriteChilds: no child list", kClassifUnit, __LINE__);
  list->Item = this;
  ScopeExit unbind([list] { list->Item = nullptr; });
  childsWriter->WriteChilds(writer, list);
}

void TClassifierItem::ReadChilds(TReader& reader) {
  TClassifier* classifier = GetClassifier();
  auto* net = ObjectAs<TNetReader>(&reader);
  if (classifier == nullptr || net == nullptr || reader.NextValue() != TValueType::vaCollection) {
    reader.SkipValue();
    return;
  }
  // The entries of the node read before are dropped first: the reader keeps
  // a list's entries by ident and would delete the others one by one, which
  // the list refuses.
  tChildCollection& list = classifier->GetChildList();
  list.FreeAll();
  list.Item = this;
  ScopeExit unbind([&list] { list.Item = nullptr; });
  net->ReadSortCollectionValue(list);
}

tChildCollection::tChildCollection() {
  SetItemClass(TChildInfo::StaticClass());
  Duplicates = dupError;
}

tChildCollection::~tChildCollection() { FreeAll(); }

std::string tChildCollection::GetCollectionName() const {
  if (Item == nullptr) return TSortCollection::GetCollectionName();
  std::string name;
  try {
    name = Item->GetItemName();
  } catch (const Exception& e) {
    ProcessErrorDescr(eGetUserNameFailed,
                      {Item->ClassName(), Item->GetIdent(), std::string(e.ClassName()), std::string(e.what())});
    name = Format("%s(%d)", {Item->ClassName(), Item->GetIdent()});
  }
  return Format(Translate("Childs of %s(%d) from %s"), {name, Item->GetItemCode(), Item->GetCollectionName()});
}

void tChildCollection::AtDelete(int32_t index) {
  TClassifier* classifier = Item ? Item->GetClassifier() : nullptr;
  AssertFailed(classifier ? classifier->GetDebugName() : std::string("nil"), kClassifUnit, __LINE__);
}

// --- TClassifier

TClassifier::TClassifier() { Init(); }

TClassifier::TClassifier(TClass itemClass, int32_t capacity, int32_t delta)
    : TReferentCollection(itemClass, capacity, delta) {
  Init();
}

void TClassifier::Init() { LeafCollections = std::make_unique<TLeafCollections>(this); }

tChildCollection& TClassifier::GetChildList() {
  if (!ChildList) {
    ChildList = std::make_unique<tChildCollection>();
    ChildList->SetDelta(20);
    ChildList->SetLimit(10);
  }
  return *ChildList;
}

TClassifier::~TClassifier() {
  Root = nullptr;
  FlatTreeHelper.reset();
  for (auto it = Helpers.rbegin(); it != Helpers.rend(); ++it) (*it)->DetachClassifier();
  Helpers.clear();
  for (int32_t i = LeafCollections->Count() - 1; i >= 0; --i)
    if (TReferentCollection* leaf = LeafCollections->GetCollection(i)) leaf->RemoveUsingClassifier(this);
  LeafCollections->Clear();
  OwnedHelpers.clear();
}

void TClassifier::SetRoot(TClassifierItem* node) {
  if (node == Root) return;
  Root = node;
  if (FlatTree && OwnChildMode == 0) {
    if (Root != nullptr)
      FlatTreeHelper = std::make_unique<TFlatTreeClassifierHelper>(this, this);
    else
      FlatTreeHelper.reset();
  }
}

void TClassifier::FindRoot() {
  TIdentItem* item = FindItem(0);
  if (item == nullptr && (OwnChildMode != 0 || FlatTree)) item = CreateItem(0);
  SetRoot(ObjectAs<TClassifierItem>(item));
}

TClassifierItem* TClassifier::GetParentItem(TReferentItem* item) {
  if (item == nullptr || item == Root) return nullptr;
  TClass itemClass = item->ClassType();
  bool held = ItemClass != nullptr && itemClass->InheritsFrom(ItemClass);
  for (int32_t i = 0; !held && i < LeafCollections->Count(); ++i) {
    TReferentCollection* leaf = LeafCollections->GetCollection(i);
    held = leaf && leaf->GetItemClass() && itemClass->InheritsFrom(leaf->GetItemClass());
  }
  if (!held) return nullptr;
  // The helper of the item's collection knows the one candidate; a helper of
  // another kind is asked node by node, in ident order.
  IChildCollectionHelper* helper = GetHelperFor(this, item->GetCollection());
  if (helper == nullptr) return nullptr;
  if (auto* byProperty = dynamic_cast<TChildReferentCollectionHelper*>(helper)) {
    auto* node = ObjectAs<TClassifierItem>(FindItem(byProperty->GetParentIdent(item)));
    return node && helper->IsChildOf(node, item) ? node : nullptr;
  }
  if (dynamic_cast<TFlatTreeClassifierHelper*>(helper) != nullptr) {
    auto* node = ObjectAs<TClassifierItem>(FindItem(0));
    return node && helper->IsChildOf(node, item) ? node : nullptr;
  }
  for (int32_t i = 0; i < GetCount(); ++i) {
    auto* node = ObjectAs<TClassifierItem>(GetItem(i));
    if (node && helper->IsChildOf(node, item)) return node;
  }
  return nullptr;
}

void TClassifier::SetChildMode(uint8_t mode) {
  OwnChildMode = mode;
  if (mode != 2) return;
  if (ItemClass == nullptr || !ItemClass->InheritsFrom(TClassifierItem::StaticClass()))
    AssertFailed("SetChildMode: the item class is not a classifier item class", kClassifUnit, __LINE__);
  CreateOwnedHelper(ParentFieldNameOf(ItemClass), this);
}

const TPropInfo* TClassifier::GetParentPropInfo() {
  if (ParentPropInfoKnown) return ParentPropInfoCache;
  if (GetCount() > 0) {
    auto* first = Item(0);
    ParentPropInfoCache = first->ClassType()->FindProperty(ParentFieldNameOf(first->ClassType()));
  } else if (ItemClass && ItemClass->InheritsFrom(TClassifierItem::StaticClass())) {
    ParentPropInfoCache = ItemClass->FindProperty(ParentFieldNameOf(ItemClass));
  } else {
    return nullptr;
  }
  ParentPropInfoKnown = true;
  return ParentPropInfoCache;
}

int32_t TClassifier::GetLeafCollectionCount() const { return LeafCollections->Count(); }

TChildReferentCollectionHelper* TClassifier::CreateOwnedHelper(std::string_view propName,
                                                               TReferentCollection* collection) {
  auto helper = std::make_unique<TChildReferentCollectionHelper>(this, propName, collection);
  TChildReferentCollectionHelper* raw = helper.get();
  OwnedHelpers.push_back(std::move(helper));
  return raw;
}

void TClassifier::FreeOwnedHelper(TCustomChildReferentCollectionHelper* helper) {
  auto it =
      std::find_if(OwnedHelpers.begin(), OwnedHelpers.end(),
                   [&](const std::unique_ptr<TCustomChildReferentCollectionHelper>& h) { return h.get() == helper; });
  if (it != OwnedHelpers.end()) OwnedHelpers.erase(it);
}

void TClassifier::InternalRefAddChild(int32_t nodeIdent, const std::string& station, int32_t childIdent) {
  auto* node = ObjectAs<TClassifierItem>(FindItem(nodeIdent));
  if (node == nullptr) AssertFailed("InternalRefAddChild: no node", kClassifUnit, __LINE__);
  ProcessErrorDescr(eTraceAddChild, {childIdent, Name, nodeIdent});
  if (FindChildByIdent(node, childIdent) == nullptr)
    AssertFailed(
        "InternalRefAddChild: child " + std::to_string(childIdent) + " is not under " + std::to_string(nodeIdent),
        kClassifUnit, __LINE__);
  ProcessErrorDescr(eTraceChildExists, {station, childIdent, nodeIdent, Name});
}

void TClassifier::InternalRefDelChild(int32_t nodeIdent, const std::string& station, int32_t childIdent) {
  auto* node = ObjectAs<TClassifierItem>(FindItem(nodeIdent));
  if (node == nullptr) AssertFailed("InternalRefDelChild: no node", kClassifUnit, __LINE__);
  if (TReferentItem* child = FindChildByIdent(node, childIdent))
    node->UnlinkChild(child, false);
  else
    ProcessErrorDescr(eTraceChildAbsent, {station, childIdent, nodeIdent, Name});
}

void TClassifier::ProcessSyncEvent(const std::string& server, TRefEventUserInfo& event) {
  switch (event.EventType) {
    case seItemChildAdded:
    case seItemChildDeleted:
      if (HasDeferredSource()) {
        RereadDeferred(static_cast<uint32_t>(event.DataVersion), false);
        return;
      }
      SetVersion(static_cast<uint32_t>(event.DataVersion));
      if (GetSynchronizerObject())
        GetSynchronizerObject()->SendEvent(
            &event, GetSynchronizerObject()->GetEventClients(event.EventType, event.Ident), false);
      return;
    case seItemChildsChanged:
      AssertFailed("Not implemented", kClassifUnit, __LINE__);
    default:
      TReferentCollection::ProcessSyncEvent(server, event);
  }
}

void TClassifier::SendChildModifiedEvent(TReferentItem* node, TReferentItem* child) {
  TReferentCollection::SendChildModifiedEvent(node, child);
  if (!IsClassifierItem(node) || !ItemHasChild(node, child)) return;
  StepLocalVersion();
  ProcessErrorDescrNoArgs(eTraceSendChildModified);
  const auto ident = static_cast<uint32_t>(child->GetIdent());
  const auto value =
      static_cast<int32_t>(child->GetCollection() == node->GetCollection() ? (ident | 0x80000000u) : ident);
  SendItemModifiedEvent(node->GetIdent(), seItemChildAdded, node, value, std::string(), StationName);
}

void TClassifier::RemoveLeafCollection(TReferentCollection* collection) {
  if (LeafCollections->Removing) return;
  for (int32_t i = LeafCollections->Count() - 1; i >= 0; --i)
    if (LeafCollections->GetCollection(i) == collection) LeafCollections->Delete(i);
}

void TClassifier::InternalLoadFromProvider(bool wasLoaded) {
  for (int32_t i = 0; i < LeafCollections->Count(); ++i) {
    TReferentCollection* leaf = LeafCollections->GetCollection(i);
    if (leaf != nullptr && leaf != this && !(leaf->IsLoaded() && leaf->GetVersionValue() != 0))
      leaf->LoadFromProvider(true);
  }
  if (!HasLocalSource()) return;
  TReferentCollection::InternalLoadFromProvider(wasLoaded);
  FindRoot();
}

void TClassifier::InternalLoadFromServer(bool& cleared, bool force) {
  for (int32_t i = 0; i < LeafCollections->Count(); ++i) {
    TReferentCollection* leaf = LeafCollections->GetCollection(i);
    if (leaf != nullptr && leaf != this && !leaf->IsLoadedFromServer())
      leaf->LoadFromServer(false, "InternalLoadFromServer: load leaf collection");
  }
  TReferentCollection::InternalLoadFromServer(cleared, force);
  if (Root == nullptr) SetRoot(ObjectAs<TClassifierItem>(FindItem(0)));
}

void TClassifier::EndLoading(int mode) {
  TReferentCollection::EndLoading(mode);
  for (int32_t i = 0; i < LeafCollections->Count(); ++i) {
    TReferentCollection* leaf = LeafCollections->GetCollection(i);
    if (leaf == nullptr || leaf == this) continue;
    if (!leaf->IsLoaded()) {
      // A failed load leaves its leaves as they are; it is reported already.
      if (mode == 3) continue;
      AssertFailed("EndLoading: leaf collection " + leaf->GetNameText() + " of " + Name + " is not loaded",
                   kClassifUnit, __LINE__);
    }
    leaf->Indexes().CheckParentLinks(this);
  }
}

// --- notifications

std::vector<TClassifierItem*> TClassifier::NodesHavingChild(TReferentItem* item) {
  std::vector<TClassifierItem*> nodes;
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  if (collection == nullptr) return nodes;
  auto consider = [&](IChildCollectionHelper* helper, TIdentItem* candidate) {
    auto* node = ObjectAs<TClassifierItem>(candidate);
    if (node != nullptr && node != item && helper->IsChildOf(node, item) &&
        std::find(nodes.begin(), nodes.end(), node) == nodes.end())
      nodes.push_back(node);
  };
  for (IChildCollectionHelper* helper : Helpers) {
    if (!helper->IsOwnCollection(collection)) continue;
    // A helper that knows the item's parent names the one candidate; any
    // other kind is asked node by node.
    if (auto* byProperty = dynamic_cast<TChildReferentCollectionHelper*>(helper)) {
      consider(helper, FindItem(byProperty->GetParentIdent(item)));
    } else if (dynamic_cast<TFlatTreeClassifierHelper*>(helper) != nullptr) {
      consider(helper, FindItem(0));
    } else {
      for (int32_t i = 0; i < GetCount(); ++i) consider(helper, GetItem(i));
    }
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const TClassifierItem* a, const TClassifierItem* b) { return a->GetIdent() < b->GetIdent(); });
  return nodes;
}

void TClassifier::NotifyChildrenOfNode(bool before, TReferentItem* node, uint8_t origin) {
  if (node == nullptr || node == Root || FindItem(node->GetIdent()) != node) return;
  std::vector<TReferentItem*> children;
  GetChildItemsList(node, children);
  for (TReferentItem* child : children) {
    TReferentCollection* own = child->GetCollection();
    if (own == nullptr) continue;
    if (before)
      own->NotifyBefore(child->GetIdent(), child, node->GetIdent(), node, origin, nParentChanged);
    else
      own->NotifyAfter(child->GetIdent(), child, node->GetIdent(), node, origin, nParentChanged);
  }
}

void TClassifier::RememberLeafLinks(TReferentItem* item, uint8_t origin) {
  if (item == nullptr) return;
  for (TClassifierItem* node : NodesHavingChild(item)) {
    const bool known = std::any_of(PendingLinks.begin(), PendingLinks.end(),
                                   [&](const TRefItemLink& l) { return l.Node == node && l.Child == item; });
    // A removal refused after its before-step (a zap that fails) leaves its
    // links behind; the next attempt must not announce them twice.
    if (!known) PendingLinks.push_back({node, item, item->GetCollection(), item->GetIdent()});
    NotifyBefore(item->GetIdent(), item, node->GetIdent(), node, origin, nLeafChildRemoved);
  }
}

void TClassifier::ReleaseLeafLinks(int32_t ident, TReferentItem* item, uint8_t origin) {
  // The item may be gone (null): links match by ident, and by collection
  // when the item is still given.
  const TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  std::vector<TRefItemLink> links;
  for (size_t i = PendingLinks.size(); i-- > 0;) {
    const TRefItemLink& link = PendingLinks[i];
    if (link.ChildIdent != ident || (collection != nullptr && link.ChildCollection != collection)) continue;
    links.push_back(link);
    PendingLinks.erase(PendingLinks.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (origin > 1) return;
  for (const TRefItemLink& link : links) {
    NotifyAfter(ident, item, link.Node->GetIdent(), link.Node, origin, nLeafChildRemoved);
    link.Node->PostChildDeleted(ident, link.ChildCollection);
  }
}

void TClassifier::DropPendingLinks(const TClassifierItem* node) {
  std::erase_if(PendingLinks, [node](const TRefItemLink& l) { return l.Node == node; });
}

void TClassifier::ProcessInsertedItem(TReferentItem* item, uint8_t origin, TNotifyChangeType changeType) {
  if (item == nullptr || item == Root) return;
  const bool serverSynchronised = IsServerSynchronised();
  const bool attachToRoot = FlatTree && Root != nullptr &&
                            !(serverSynchronised && (changeType != nInserted || origin != 0)) &&
                            (item->GetCollection() == this || (Options & 2) != 0);
  const uint8_t firstOnlyBit = changeType == nLeafAdded ? 2 : 1;
  bool held = false;
  if (origin == 0 || (origin == 1 && !serverSynchronised)) {
    for (TClassifierItem* node : NodesHavingChild(item)) {
      held = true;
      if (!serverSynchronised) {
        ProcessErrorDescrNoArgs(eTraceInsertedParentInfo);
        node->PostChildAdded(item);
      }
      if ((Options & firstOnlyBit) != 0) break;
    }
  } else if (attachToRoot) {
    held = !NodesHavingChild(item).empty();
  }
  // Only through a helper that serves the item: the item is in its
  // collection already, so a failing assertion here would help nobody.
  if (attachToRoot && !held && GetHelperFor(this, item->GetCollection()) != nullptr) Root->LinkChild(item);
}

void TClassifier::NotifyBefore(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                               TNotifyChangeType changeType) {
  TReferentCollection::NotifyBefore(ident, item, value, other, origin, changeType);
  switch (changeType) {
    case nUpdated:
    case nDeleted:
    case nBlobChanged:
      NotifyChildrenOfNode(true, item, origin);
      break;
    case nLeafRemoved:
      RememberLeafLinks(item, origin);
      break;
    default:
      break;
  }
}

void TClassifier::NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                              TNotifyChangeType changeType) {
  switch (changeType) {
    case nUpdated:
    case nBlobChanged:
      if (origin <= 1) NotifyChildrenOfNode(false, item, origin);
      break;
    case nLeafRemoved:
      ReleaseLeafLinks(ident, item, origin);
      break;
    default:
      break;
  }
  TReferentCollection::NotifyAfter(ident, item, value, other, origin, changeType);
  if ((changeType == nLeafAdded && origin <= 1) || (changeType == nInserted && origin == 0))
    ProcessInsertedItem(item, origin, changeType);
}

void TClassifier::CheckExclusiveMode() {
  TReferentCollection::CheckExclusiveMode();
  SetRoot(nullptr);
  for (auto it = Helpers.rbegin(); it != Helpers.rend(); ++it) (*it)->DetachClassifier();
  Helpers.clear();
}

void TClassifier::FreeAll() {
  SetRoot(nullptr);
  PendingLinks.clear();
  TReferentCollection::FreeAll();
}

std::string TClassifier::GetDebugName() const {
  std::string leaves;
  for (int32_t i = 0; i < LeafCollections->Count(); ++i) {
    if (i > 0) leaves += ", ";
    if (TReferentCollection* leaf = LeafCollections->GetCollection(i)) leaves += leaf->GetDebugName();
  }
  return Format("%s {%s}", {TReferentCollection::GetDebugName(),
                            LeafCollections->Count() == 0 ? std::string("no childs") : "Childs:" + leaves});
}

bool TClassifier::IsLeafItem(TReferentItem* item) { return item == nullptr || FindItem(item->GetIdent()) != item; }

TClassifierItem* TClassifier::GetItemIntf(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return ObjectAs<TClassifierItem>(GetItem(index));
}

int32_t TClassifier::GetItemCount() { return GetCount() - (Root != nullptr ? 1 : 0); }

// --- module operations

TClassifierItem* findParent4(int32_t refNo, TReferentItem* item) {
  auto* classifier = ObjectAs<TClassifier>(GetCollectionByRefNo(refNo, true, false));
  if (classifier == nullptr)
    AssertFailed("classif.findParent4: illegal 'Collection' parameter", kClassifUnit, __LINE__);
  return classifier->GetParentItem(item);
}

TClassifierItem* FindParentDeep(TClassifier* classifier, TReferentItem* item) {
  if (classifier == nullptr) return nullptr;
  TLeafCollections& leaves = classifier->GetLeafCollections();
  for (int32_t i = 0; i < leaves.Count(); ++i)
    if (auto* leaf = ObjectAs<TClassifier>(leaves.GetCollection(i)); leaf && leaf != classifier)
      if (TClassifierItem* parent = FindParentDeep(leaf, item)) return parent;
  return classifier->GetParentItem(item);
}

namespace {

template <class ParentOf>
void FillPath(TReferentItem* item, std::vector<TReferentItem*>& list, int32_t options, ParentOf parentOf) {
  list.clear();
  TReferentItem* current = (options & 2) != 0 ? item : (item ? parentOf(item) : nullptr);
  while (current != nullptr && list.size() < 100000) {
    list.insert(list.begin(), current);
    current = parentOf(current);
  }
  if (!list.empty() && list.front()->GetIdent() == 0 && (options & 1) == 0) list.erase(list.begin());
}

}  // namespace

void GetItemPath(TClassifier* classifier, TReferentItem* item, std::vector<TReferentItem*>& list, int32_t options) {
  FillPath(item, list, options, [&](TReferentItem* i) -> TReferentItem* { return FindParentDeep(classifier, i); });
}

void GetItemPathByNumber(int32_t refNo, TReferentItem* item, std::vector<TReferentItem*>& list, int32_t options) {
  FillPath(item, list, options, [&](TReferentItem* i) -> TReferentItem* { return findParent4(refNo, i); });
}

bool IsClassifierItem(TObject* object) { return ObjectAs<TClassifierItem>(object) != nullptr; }

int32_t GetChildCount(TReferentItem* node) {
  TClassifier* classifier = ClassifierOf(node);
  if (classifier == nullptr) return 0;
  int32_t count = 0;
  for (IChildCollectionHelper* helper : classifier->GetHelpers()) count += helper->GetChildCount(node);
  return count;
}

TReferentItem* GetChildItem(TReferentItem* node, int32_t index) {
  TClassifier* classifier = ClassifierOf(node);
  if (classifier == nullptr || index < 0) return nullptr;
  for (IChildCollectionHelper* helper : classifier->GetHelpers()) {
    const int32_t count = helper->GetChildCount(node);
    if (index < count) return helper->GetChildAt(node, index);
    index -= count;
  }
  return nullptr;
}

void ForEachChildItem(TReferentItem* node, void* data, TChildItemProc proc, void* self) {
  const int32_t count = GetChildCount(node);
  for (int32_t i = 0; i < count; ++i)
    if (TReferentItem* child = GetChildItem(node, i)) proc(self, child, data);
}

void GetChildItemsList(TReferentItem* node, std::vector<TReferentItem*>& list) {
  list.clear();
  const int32_t count = GetChildCount(node);
  for (int32_t i = 0; i < count; ++i)
    if (TReferentItem* child = GetChildItem(node, i)) list.push_back(child);
}

TReferentItemsListPtr GetChildItemsIntf(TReferentItem* node) {
  TReferentItemsListPtr result = TRefsItemsListTool::CreateList();
  std::vector<TReferentItem*> children;
  GetChildItemsList(node, children);
  for (TReferentItem* child : children) result->Add(child);
  return result;
}

void ForEachChild(TReferentItem* node, std::span<const TVarRec> args, TChildCallback callback, void* data) {
  ForEachChildIn(node, args, {}, callback, data);
}

void ForEachChildIn(TReferentItem* node, std::span<const TVarRec> args,
                    std::span<TReferentCollection* const> collections, TChildCallback callback, void* data) {
  TClassifier* classifier = ClassifierOf(node);
  if (classifier == nullptr) return;
  // A copy: callbacks may add or drop helpers.
  const std::vector<IChildCollectionHelper*> helpers = classifier->GetHelpers();
  bool stop = false;
  for (IChildCollectionHelper* helper : helpers) {
    if (!collections.empty() && std::none_of(collections.begin(), collections.end(),
                                             [&](TReferentCollection* c) { return helper->IsOwnCollection(c); }))
      continue;
    helper->ForEachChild(node, args, stop, callback, data);
    if (stop) break;
  }
}

bool HasChild(TReferentItem* node, TReferentItem* child) {
  TClassifier* classifier = ClassifierOf(node);
  if (classifier == nullptr || child == nullptr) return false;
  IChildCollectionHelper* helper = GetHelperFor(classifier, child->GetCollection());
  return helper != nullptr && helper->IsChildOf(node, child);
}

bool ItemHasChild(TReferentItem* node, TReferentItem* child) { return node != nullptr && HasChild(node, child); }

bool HasDescendant(TReferentItem* node, TReferentItem* child) {
  if (HasChild(node, child)) return true;
  const int32_t count = GetChildCount(node);
  for (int32_t i = 0; i < count; ++i) {
    TReferentItem* sub = GetChildItem(node, i);
    if (sub != nullptr && sub != node && IsClassifierItem(sub) && HasDescendant(sub, child)) return true;
  }
  return false;
}

bool ItemsInDifferentCollections(TReferentItem* a, TReferentItem* b) {
  return a != nullptr && b != nullptr && a->GetCollection() != b->GetCollection();
}

TReferentItem* FindChildByIdent(TReferentItem* node, int32_t ident) {
  TClassifier* classifier = ClassifierOf(node);
  if (classifier == nullptr) return nullptr;
  TLeafCollections& leaves = classifier->GetLeafCollections();
  for (int32_t i = 0; i < leaves.Count(); ++i) {
    TReferentCollection* leaf = leaves.GetCollection(i);
    auto* item = leaf ? leaf->Find(ident) : nullptr;
    if (item != nullptr && HasChild(node, item)) return item;
  }
  return nullptr;
}

IChildCollectionHelper* GetHelperFor(TClassifier* classifier, TReferentCollection* collection) {
  if (classifier == nullptr || collection == nullptr) return nullptr;
  for (IChildCollectionHelper* helper : classifier->GetHelpers())
    if (helper->IsOwnCollection(collection)) return helper;
  return nullptr;
}

TClassifierItem* GetClassifierRoot(TClassifier* classifier) { return classifier ? classifier->GetRoot() : nullptr; }

void AddHelper(TClassifier* classifier, IChildCollectionHelper* helper, bool atFront) {
  std::vector<IChildCollectionHelper*>& helpers = classifier->GetHelpers();
  if (std::find(helpers.begin(), helpers.end(), helper) != helpers.end()) return;
  if (atFront)
    helpers.insert(helpers.begin(), helper);
  else
    helpers.push_back(helper);
}

void RemoveHelper(TClassifier* classifier, IChildCollectionHelper* helper) {
  std::erase(classifier->GetHelpers(), helper);
}

}  // namespace vq

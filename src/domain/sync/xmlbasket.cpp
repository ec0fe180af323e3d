#include "domain/sync/xmlbasket.h"

#include <algorithm>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "refs/items/childreferent.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

// --- links

TXMLExchangeLinkedItem::TXMLExchangeLinkedItem() : loadedProps_(std::make_unique<TStringList>()) {}

TXMLExchangeLinkedItem::TXMLExchangeLinkedItem(int32_t ident)
    : TAnyItemLink(ident), loadedProps_(std::make_unique<TStringList>()) {}

TXMLExchangeLinkedItem::~TXMLExchangeLinkedItem() = default;

std::string TXMLExchangeLinkedItem::GetLoadedPropText() const { return loadedProps_->Text(); }

void TXMLExchangeLinkedItem::SetLoadedPropText(const std::string& text) { loadedProps_->SetText(text); }

std::string TXMLExchangeLinkedItem::GetCaption(bool alternative) {
  TReferentItem* target = GetTarget();
  return target != nullptr && target != this ? target->GetCaption(alternative) : TAnyItemLink::GetCaption(alternative);
}

void TXMLExchangeLinkedItem::SetParentLink(int32_t value) { SetParentPropValue(this, "Parent", FParent, value); }

VQ_BEGIN_CLASS(TXMLExchangeLinkedItem)
VQ_PROP(Parent, &Self::GetParentLink, &Self::SetParentLink);
VQ_PROP(LoadedPropText, &Self::GetLoadedPropText, &Self::SetLoadedPropText);
VQ_END_CLASS

// --- link collections

namespace {

uint64_t LinkKey(int32_t refNo, int32_t objID) { return (uint64_t(uint32_t(refNo)) << 32) | uint32_t(objID); }

}  // namespace

TXMLExchangeCollection::TXMLExchangeCollection() : TXMLExchangeCollection(TXMLExchangeLinkedItem::StaticClass()) {}

TXMLExchangeCollection::TXMLExchangeCollection(TClass itemClass) : TAnyItemLinks(itemClass) {
  // Named, not registered: every window has a basket of its own, and the
  // registry would both own it and refuse a second one of the same name.
  Name = ClassName();
}

void TXMLExchangeCollection::RebuildIndex() {
  index_.clear();
  for (int32_t i = 0; i < GetCount(); ++i)
    if (auto* link = ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(GetItem(i))))
      index_.emplace(LinkKey(link->FRefNo, link->FObjID), link->GetIdent());
}

TXMLExchangeLinkedItem* TXMLExchangeCollection::FindLinkTo(int32_t refNo, int32_t objID) {
  // Links loaded, deleted or re-pointed elsewhere show as a count or a key that no longer fits.
  if (index_.size() != size_t(GetCount())) RebuildIndex();
  auto it = index_.find(LinkKey(refNo, objID));
  if (it == index_.end()) return nullptr;
  auto* link = Find<TXMLExchangeLinkedItem>(it->second);
  if (link != nullptr && link->FRefNo == refNo && link->FObjID == objID) return link;
  RebuildIndex();
  it = index_.find(LinkKey(refNo, objID));
  return it == index_.end() ? nullptr : Find<TXMLExchangeLinkedItem>(it->second);
}

void TXMLExchangeCollection::IndexLink(TXMLExchangeLinkedItem* link) {
  index_[LinkKey(link->FRefNo, link->FObjID)] = link->GetIdent();
}

int32_t TXMLExchangeCollection::NextLinkIdent() const {
  int32_t last = 0;
  for (int32_t i = 0; i < GetCount(); ++i) last = std::max(last, GetItem(i)->GetIdent());
  return last + 1;
}

VQ_BEGIN_CLASS(TXMLExchangeCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TXMLExchangeLeafChilds)
VQ_END_CLASS

// --- the basket

TXMLExchangeLeafChilds::TXMLExchangeLeafChilds() { Name = ClassName(); }

TXMLExchangeClassifier::TXMLExchangeClassifier() {
  Name = ClassName();
  SetSynchronizer(nullptr);
  SetChildMode(2);
  FlatTree = true;
  MarkLoaded();
  leaves_ = std::make_unique<TXMLExchangeLeafChilds>();
  leaves_->MarkLoaded();
  GetLeafCollections().AddCollection(leaves_.get());
  // FindRoot makes the root link (ident 0) of a child-mode-2 classifier; the
  // add operations start from it.
  FindRoot();
}

TXMLExchangeClassifier::~TXMLExchangeClassifier() {
  SetRoot(nullptr);
  const int32_t at = GetLeafCollections().IndexOf(leaves_.get());
  if (at >= 0) GetLeafCollections().Delete(at);
  leaves_.reset();
}

TXMLExchangeCollection* TXMLExchangeClassifier::GetLeafLinks() const { return leaves_.get(); }

TXMLExchangeLinkedItem* TXMLExchangeClassifier::GetRootLink() const {
  return ObjectAs<TXMLExchangeLinkedItem>(static_cast<TObject*>(GetRoot()));
}

VQ_BEGIN_CLASS(TXMLExchangeClassifier)
VQ_END_CLASS

// --- import statuses

TClass TXMLItemsImportStatus::GetRealClass() const {
  return FimportState ? TXMLItemsImportStatusOk::StaticClass() : TXMLItemsImportStatusError::StaticClass();
}

VQ_BEGIN_CLASS(TXMLItemsImportStatus)
VQ_PROP(Name, &Self::FName, &Self::FName);
VQ_PROP(AltName, &Self::FAltName, &Self::FAltName);
VQ_PROP(usrItemName, &Self::FusrItemName, &Self::FusrItemName);
VQ_PROP(importState, &Self::FimportState, &Self::FimportState);
VQ_PROP(objectKind, &Self::FobjectKind, &Self::FobjectKind);
VQ_PROP(messageCode, &Self::FmessageCode, &Self::FmessageCode);
VQ_PROP(description, &Self::Fdescription, &Self::Fdescription);
VQ_END_CLASS

VQ_BEGIN_CLASS(TXMLItemsImportStatusOk)
VQ_END_CLASS

VQ_BEGIN_CLASS(TXMLItemsImportStatusError)
VQ_END_CLASS

TXMLItemsImportStatuses::TXMLItemsImportStatuses() : TAnyItemLinks(TXMLItemsImportStatus::StaticClass()) {
  Name = ClassName();
  SetSynchronizer(nullptr);
  SetIdentRange(1, 2147483647);
  MarkLoaded();
}

VQ_BEGIN_CLASS(TXMLItemsImportStatuses)
VQ_END_CLASS

// --- the add operations

namespace {

// The classifier the item stands in: its own for a node, else the first
// classifier that uses the item's collection as a leaf.
TClassifier* OwnClassifierOf(TReferentItem* item) {
  if (auto* node = ObjectAs<TClassifierItem>(static_cast<TObject*>(item)))
    if (TClassifier* classifier = node->GetClassifier()) return classifier;
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  for (int32_t i = 0; collection && i < collection->UsingClassifierCount(); ++i)
    if (auto* classifier = ObjectAs<TClassifier>(static_cast<TObject*>(collection->GetUsingClassifierAt(i))))
      return classifier;
  return nullptr;
}

// An item whose main parents live in another collection (a dish under its
// menu groups): the item below its main parents from the top, so the groups
// travel with it. False for any other item.
bool MainParentPath(TReferentItem* item, std::vector<TReferentItem*>& path) {
  auto* named = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(item));
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  if (named == nullptr || collection == nullptr || named->GetParentRefNo() <= 0 ||
      named->GetParentRefNo() == collection->GetRefNo())
    return false;
  path.assign(1, item);
  // A loop of parents ends the walk.
  for (TCustomNamedClassifierItem* parent = named->GetMainParent();
       parent != nullptr && parent->GetIdent() != 0 && std::find(path.begin(), path.end(), parent) == path.end();
       parent = parent->GetMainParent())
    path.insert(path.begin(), parent);
  return true;
}

bool IsGroupWithChildren(TReferentItem* item) {
  return ObjectAs<TClassifierItem>(static_cast<TObject*>(item)) != nullptr && GetChildCount(item) > 0;
}

}  // namespace

TXMLExchangeLinkedItem* AddItemLink(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* parent,
                                    TReferentItem* item) {
  TXMLExchangeCollection* target = IsGroupWithChildren(item) ? basket : basket->GetLeafLinks();
  const int32_t refNo = GetItemRefNo(item);
  if (TXMLExchangeLinkedItem* found = target->FindLinkTo(refNo, item->GetIdent())) return found;

  auto* link = static_cast<TXMLExchangeLinkedItem*>(target->CreateNewItem(target->NextLinkIdent()));
  const bool leaf = target != basket;
  bool linked = false;
  // A failure anywhere below leaves no half-made link behind.
  ScopeExit undo([&] {
    if (linked) parent->RemoveChild(link, true);
    link->Cancel();
  });
  parent->AddChild(link, leaf ? 1 : 0);
  linked = true;
  link->FRefNo = refNo;
  link->FObjID = item->GetIdent();
  link->Post();
  undo.Release();
  target->IndexLink(link);
  return link;
}

TXMLExchangeLinkedItem* AddItemWithPath(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* start,
                                        TReferentItem* item) {
  std::vector<TReferentItem*> path;
  // The root first, the item included; a root of ident 0 is dropped, so it never gets a link.
  if (!MainParentPath(item, path)) {
    if (TClassifier* classifier = OwnClassifierOf(item))
      GetItemPath(classifier, item, path, 2);
    else
      path.push_back(item);
  }
  TXMLExchangeLinkedItem* link = start;
  for (TReferentItem* element : path) link = AddItemLink(basket, link, element);
  return path.empty() ? nullptr : link;
}

TXMLExchangeLinkedItem* AddItemWithSubtree(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* start,
                                           TReferentItem* item) {
  TXMLExchangeLinkedItem* link = AddItemWithPath(basket, start, item);
  if (link == nullptr || !IsClassifierItem(item)) return link;
  std::vector<TReferentItem*> children;
  GetChildItemsList(item, children);
  for (TReferentItem* child : children)
    if (child != nullptr && child->GetIdent() != link->FObjID) AddItemWithSubtree(basket, link, child);
  return link;
}

}  // namespace vq

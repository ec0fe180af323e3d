// The XML exchange basket: an in-memory tree of links naming the reference
// items a manager saves to an XML file (or that a loaded file would bring),
// each link placed as its item stands in its own classifier. The item
// actions fill it; the exchange window shows it. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "domain/periphery/scripts.h"
#include "refs/items/linktypes.h"

namespace vq {

class TStringList;

// A link to one reference item, with the property values a file brought for it.
class TXMLExchangeLinkedItem : public TAnyItemLink {
  VQ_OBJECT(TXMLExchangeLinkedItem, TAnyItemLink)

 public:
  TXMLExchangeLinkedItem();
  explicit TXMLExchangeLinkedItem(int32_t ident);
  ~TXMLExchangeLinkedItem() override;
  // The text of the owned line list; writing replaces its lines.
  std::string GetLoadedPropText() const;
  void SetLoadedPropText(const std::string& text);
  // The linked item's caption; the link's own while the item is unknown here.
  std::string GetCaption(bool alternative) override;
  // Parent republished through the tree's child index: a link is a node or
  // leaf of the basket, which a plain field write would bypass.
  int32_t GetParentLink() const { return FParent; }
  void SetParentLink(int32_t value);

 private:
  std::unique_ptr<TStringList> loadedProps_;
};

// A collection of basket links, named after its class. It finds the link
// of an item by (collection number, ident) through an index of its own,
// which it rebuilds whenever links came or went behind its back.
class TXMLExchangeCollection : public TAnyItemLinks {
  VQ_OBJECT(TXMLExchangeCollection, TAnyItemLinks)

 public:
  TXMLExchangeCollection();
  // The link to item ident objID of collection refNo; null when none.
  TXMLExchangeLinkedItem* FindLinkTo(int32_t refNo, int32_t objID);
  // Records a posted link in the index.
  void IndexLink(TXMLExchangeLinkedItem* link);
  // An ident no link of this collection has yet (above the largest).
  int32_t NextLinkIdent() const;

 protected:
  explicit TXMLExchangeCollection(TClass itemClass);

 private:
  void RebuildIndex();
  std::unordered_map<uint64_t, int32_t> index_;
};

// The leaf collection of the basket: the links of items that are not groups.
class TXMLExchangeLeafChilds : public TXMLExchangeCollection {
  VQ_OBJECT(TXMLExchangeLeafChilds, TXMLExchangeCollection)

 public:
  TXMLExchangeLeafChilds();
};

// The basket: a local classifier (no synchroniser, loaded from the start)
// whose own links are the groups, in child mode 2, with one leaf collection
// for every other link. It makes its root link (ident 0) at construction,
// so the add operations always have a link to start from.
class TXMLExchangeClassifier : public TXMLExchangeCollection {
  VQ_OBJECT(TXMLExchangeClassifier, TXMLExchangeCollection)

 public:
  TXMLExchangeClassifier();
  ~TXMLExchangeClassifier() override;
  // The first leaf collection.
  TXMLExchangeCollection* GetLeafLinks() const;
  TXMLExchangeLinkedItem* GetRootLink() const;
  // Empty until a load succeeded, then the server's handle of the loaded content.
  std::string LoadedSetId;

 private:
  std::unique_ptr<TXMLExchangeLeafChilds> leaves_;
};

// The result of importing one item: the item's names, whether it came in,
// and the message that says why (not).
class TXMLItemsImportStatus : public TAnyItemLink {
  VQ_OBJECT(TXMLItemsImportStatus, TAnyItemLink)

 public:
  using TAnyItemLink::TAnyItemLink;
  // AltName for the alternative language, Name otherwise.
  std::string GetCaption(bool alternative) override { return alternative ? FAltName : FName; }
  // TXMLItemsImportStatusOk or TXMLItemsImportStatusError by importState,
  // so icons, inspector settings and tabs follow the outcome.
  TClass GetRealClass() const override;

  std::string FName;
  std::string FAltName;
  std::string FusrItemName;
  bool FimportState = false;
  TLinkToClassInfo FobjectKind{0};
  int32_t FmessageCode = 0;
  std::string Fdescription;
};

class TXMLItemsImportStatusOk : public TXMLItemsImportStatus {
  VQ_OBJECT(TXMLItemsImportStatusOk, TXMLItemsImportStatus)

 public:
  using TXMLItemsImportStatus::TXMLItemsImportStatus;
};

class TXMLItemsImportStatusError : public TXMLItemsImportStatus {
  VQ_OBJECT(TXMLItemsImportStatusError, TXMLItemsImportStatus)

 public:
  using TXMLItemsImportStatus::TXMLItemsImportStatus;
};

// The statuses of one import: a local collection (no synchroniser).
class TXMLItemsImportStatuses : public TAnyItemLinks {
  VQ_OBJECT(TXMLItemsImportStatuses, TAnyItemLinks)

 public:
  TXMLItemsImportStatuses();
};

// The link of item under parent: found again when the target collection
// (the classifier for a group with children, else the leaf collection)
// holds one, otherwise created, linked and posted. A failure leaves no
// half-made link (unlinked and cancelled) and passes on.
TXMLExchangeLinkedItem* AddItemLink(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* parent,
                                    TReferentItem* item);
// The item with its ancestors in its own classifier (a root of ident 0
// left out), each under the previous one, starting below start; answers
// the item's link.
TXMLExchangeLinkedItem* AddItemWithPath(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* start,
                                        TReferentItem* item);
// AddItemWithPath, then the item's whole subtree, in child order.
TXMLExchangeLinkedItem* AddItemWithSubtree(TXMLExchangeClassifier* basket, TXMLExchangeLinkedItem* start,
                                           TReferentItem* item);

}  // namespace vq

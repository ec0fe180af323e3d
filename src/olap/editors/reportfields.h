// The source structure behind the cube fields editor: one component record
// per table or reference collection reachable from a scheme's root check
// table through reference links, and one field record per listed field with
// its date and time variants. The editor builds its lazy tree from these.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "domain/olap/olapfields.h"
#include "rtl/forward.h"

namespace vq {

class TCheckTable;
class TCheckTableField;
class TRefExtendedField;
class TRefLink;
class TReferentCollection;
class TReferentItem;
class TvqAliases;
struct TPropInfo;

// While true (the start value), fields that an extended-field record
// describes for the scheme are not listed. Kept for the rest of the run.
bool GetStandardMode();
void SetStandardMode(bool value);

// One field row of a component.
class TFieldRec {
 public:
  using TList = std::vector<std::unique_ptr<TFieldRec>>;

  // The date and time variants: built when the list is empty or reload is
  // set, one per modifier the subtype allows; none for other subtypes.
  TList& GetModifiers(bool reload);

  TList Modifiers;
  std::string Name;
  std::string Group;
  std::string Caption;
  std::string Description;
  tdDimAxis Axis = daNone;
  tdDimModifier DimModifier = dm_none;
  TFieldFlags Flags;
  TFieldSubType SubType = sftString;
  TRefExtendedField* ExtendedField = nullptr;
  bool IsIdentifier = false;
};

// The field lists of source-structure components, shared by every component
// of the same source: a structure holds a component for each link that leads
// to a table or collection, and their lists are equal, as they are from one
// opening of the fields editor to the next. A list is kept while the links,
// check tables, extended fields, class descriptions and aliases it was read
// from keep their items and versions, and the language and standard mode
// stay; Clear drops them all. GUI thread only.
class TFieldListCache {
 public:
  TFieldListCache() = default;
  TFieldListCache(const TFieldListCache&) = delete;
  TFieldListCache& operator=(const TFieldListCache&) = delete;

  void Clear();
  // Drops everything read before the sources last moved. Components read
  // the cache as the last sync left it, so a structure syncs once for each
  // step that reads it: a fill, an expansion (FillAliases syncs) and each
  // listing of a node's fields.
  void Sync();
  size_t Count() const { return lists_.size(); }

 private:
  friend class TCompRec;

  uint64_t stamp_ = 0;
  // (kind, field table, item class, scheme, table number, standard mode)
  using TKey = std::tuple<uint8_t, const void*, const void*, int32_t, int32_t, bool>;
  using TLists = std::map<TKey, std::shared_ptr<std::vector<std::unique_ptr<TFieldRec>>>>;
  TLists lists_;
  // The list read last: the components of one expansion mostly read the same.
  TLists::iterator lastList_ = lists_.end();
  // The aliases of a check table or an item class: (kind, table or class).
  std::map<std::pair<uint8_t, const void*>, std::shared_ptr<TvqAliases>> aliases_;
  // The translated caption of each item class, as collection components show it.
  std::map<const void*, std::string> classCaptions_;
  // Whether a table has links that lead on, and the table asked last.
  std::map<int32_t, bool> tableHasLinks_;
  std::map<int32_t, bool>::iterator lastHasLinks_ = tableHasLinks_.end();
};

// The program's one listing cache, which the fields editor uses.
TFieldListCache& SharedFieldListings();

// Kinds of components.
enum : uint8_t {
  ckUnknown = 0,
  ckRootTable = 1,   // the scheme's root check table
  ckCheckTable = 2,  // a check table reached through a link
  ckCollection = 3,  // a reference collection reached through a link
  ckItemLinks = 4,   // a link set that expands into one link per target item
};

// One node of the source structure: resolves a link (or the root check
// table) into what it stands for, lists the links that lead on and the
// fields it offers. Holds its field records and aliases (shared with a
// listing cache when it has one) and owns the links it made.
class TCompRec {
 public:
  using TAddLink = std::function<void(TRefLink*)>;

  // link is a TCheckTable (the root) or a TRefLink; itemClassName, when
  // given, picks that item class of the target collection. With listings,
  // the field list is shared with the other components of the same source;
  // listings must outlive the component.
  TCompRec(TReferentItem* link, const std::string& itemClassName, int32_t scheme, TFieldListCache* listings = nullptr);
  ~TCompRec();
  TCompRec(const TCompRec&) = delete;
  TCompRec& operator=(const TCompRec&) = delete;

  // Valid until the next GetCaption on this component or the next Sync of
  // its listings; a collection's class caption is made once per listing.
  const std::string& GetCaption() const;
  std::string GetSystemName() const;
  // The field list, rebuilt when reload is set or it is empty; with
  // listings, a reload takes the shared list as the last Sync left it. The
  // records may be shared: callers change none of their fields.
  TFieldRec::TList& GetFields(bool reload);
  // Passes every link that leads on from here to add; without add only
  // answers whether one exists (and stops at the first).
  bool EnumLinks(const TAddLink& add);
  bool HasLinks();
  // Clears the list, then adds every link.
  void GetLinks(std::vector<TRefLink*>& list);
  int32_t GetTableNumber() const;
  int32_t GetOwnerTable() const;
  // (owner table, 255 for the root or the link's number in its table).
  std::pair<int16_t, uint8_t> GetLinkKey() const;
  bool IsFieldAllowed(const std::string& name);
  void FillAliases();
  // A collection component takes the caption its parent's aliases give the
  // linking property.
  void ApplyParentAlias(TCompRec& parent);

  uint8_t Kind = ckUnknown;
  TReferentItem* Link = nullptr;
  TCheckTable* TargetTable = nullptr;
  TReferentCollection* Target = nullptr;
  TClass ItemClass = nullptr;
  int32_t Scheme = 0;
  std::shared_ptr<TvqAliases> Aliases;  // made by the first FillAliases; shared with listings
  std::string Caption;
  std::vector<std::string> HiddenProps;
  bool HiddenLoaded = false;
  std::vector<std::unique_ptr<TRefLink>> OwnedLinks;

 private:
  TRefLink* AsLink() const;
  TCheckTable* FieldTable() const;
  TCheckTableField* FindColumn(const std::string& name) const;
  // Whether a link of the component's table has these names (as the link
  // catalogue's FindLink compares them); the names are read again only after
  // the catalogue changed.
  bool IsTableLink(const std::string& name);
  void ListFields(TFieldRec::TList& list);
  void ReadAliases(TvqAliases& aliases);
  void AddFieldRec(TFieldRec::TList& list, const std::string& name, const TCheckTableField* column,
                   const TPropInfo* prop);

  TFieldListCache* listings_ = nullptr;
  TCheckTable* rootTable_ = nullptr;
  TRefLink* refLink_ = nullptr;
  std::shared_ptr<TFieldRec::TList> fields_;
  mutable std::string captionText_;
};

// Makes the components of one source structure in blocks and takes them
// back one at a time, so the hundreds of components an expansion makes are
// not each a heap block of their own; components still out when the pool
// goes are freed with it. GUI thread only.
class TCompRecPool {
 public:
  TCompRecPool() = default;
  ~TCompRecPool();
  TCompRecPool(const TCompRecPool&) = delete;
  TCompRecPool& operator=(const TCompRecPool&) = delete;

  // As TCompRec's constructor.
  TCompRec* Make(TReferentItem* link, const std::string& itemClassName, int32_t scheme,
                 TFieldListCache* listings = nullptr);
  // rec must come from this pool's Make and not yet be freed.
  void Free(TCompRec* rec);
  size_t LiveCount() const { return live_; }

 private:
  struct TSlot {
    alignas(TCompRec) std::byte Bytes[sizeof(TCompRec)];
    bool Live;
  };
  // Block b has room for 16 << b components; only the last one has room left.
  std::vector<std::unique_ptr<TSlot[]>> blocks_;
  size_t blockUsed_ = 0;
  std::vector<TSlot*> free_;
  size_t live_ = 0;
};

}  // namespace vq

#include "olap/editors/reportfields.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/text/localize.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumcaptions.h"
#include "domain/meta/reftables.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/aliases.h"
#include "domain/staff/bandedrights.h"
#include "inspector/base/propaliases.h"
#include "refedit/window/aliascache.h"
#include "refs/items/classprops.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

bool standardMode = true;

constexpr std::string_view kIdentField = "Ident";

TRefLinks* RefLinks() { return ObjectAs<TRefLinks>(CollectionByRefNo(kRefLinksRefNo)); }

// The upper-cased names of one table's links as read for a state of the link
// catalogue. A structure holds a component of the same table for every link
// that leads to it, so the names are read once for all of them.
struct TTableLinkNames {
  TRefLinks* Links = nullptr;
  uint64_t ItemsStamp = 0;
  uint32_t Version = 0;
  std::unordered_set<std::string> Names;
};

const std::unordered_set<std::string>* LinkNamesOfTable(int32_t table) {
  static std::unordered_map<int32_t, TTableLinkNames> cache;
  TRefLinks* links = RefLinks();
  if (links == nullptr) return nullptr;
  TTableLinkNames& entry = cache[table];
  if (entry.Links == links && entry.ItemsStamp == links->GetItemsStamp() && entry.Version == links->GetVersionValue())
    return &entry.Names;
  entry.Links = links;
  entry.ItemsStamp = links->GetItemsStamp();
  entry.Version = links->GetVersionValue();
  entry.Names.clear();
  int32_t index = 0;
  links->SearchIdent(table * 256, index);
  for (; index < links->GetCount() && links->GetLink(index)->GetTable() == table; ++index)
    entry.Names.insert(UpperCase(links->GetLink(index)->FTableNames));
  return &entry.Names;
}

TClass ResolveItemClass(TReferentCollection* collection, const std::string& className) {
  TClass result = collection->GetItemClass();
  if (className.empty()) return result;
  std::vector<TClass> classes;
  collection->CollectItemClasses(classes);
  for (TClass cls : classes)
    if (cls && SameText(cls->ClassName(), className)) return cls;
  return result;
}

TFieldSubType SubTypeOfProperty(const TPropInfo* prop) {
  static const std::string kNoType;
  const std::string& typeName = prop->PropType ? prop->PropType->Name : kNoType;
  if (typeName == "tIntTime") return sftTime;
  if (typeName == "TDateTime") return sftDateTime;
  if (typeName == "TMoney" || typeName == "TPriceValue" || typeName == "TPriceValueMain") return sftMoney;
  if (typeName == "TWeight") return sftWeight;
  if (typeName == "TQuantity") return sftQuantity;
  if (prop->Kind == tkEnumeration) return sftEnum;
  return sftString;
}

bool HasChangeableSubType(TFieldSubType subType) {
  return (subType >= sftFloat && subType <= sftWeight) || subType == sftInteger;
}

// Moves whenever one of the collections a field list or a caption is read
// from gains or loses an item or changes its version, or the language changes.
uint64_t ListingSourcesStamp() {
  uint64_t stamp = 14695981039346656037ull;
  auto mix = [&](uint64_t value) { stamp = (stamp ^ value) * 1099511628211ull; };
  for (int32_t refNo : {kRefLinksRefNo, kCheckTablesRefNo, kRefExtendedFieldsRefNo, kClassInfosRefNo, kAliasesRefNo,
                        kBandedPropsRightsRefNo}) {
    const TReferentCollection* collection = CollectionByRefNo(refNo);
    mix(collection != nullptr ? collection->GetItemsStamp() : 0);
    mix(collection != nullptr ? collection->GetDataVersion() : 0);
  }
  mix(uint64_t(uint32_t(DictList().GetActiveDictIndex())));
  return stamp;
}

}  // namespace

void TFieldListCache::Clear() {
  lists_.clear();
  lastList_ = lists_.end();
  aliases_.clear();
  classCaptions_.clear();
  tableHasLinks_.clear();
  lastHasLinks_ = tableHasLinks_.end();
}

void TFieldListCache::Sync() {
  const uint64_t stamp = ListingSourcesStamp();
  if (stamp == stamp_) return;
  Clear();
  stamp_ = stamp;
}

TFieldListCache& SharedFieldListings() {
  static TFieldListCache cache;
  return cache;
}

bool GetStandardMode() { return standardMode; }
void SetStandardMode(bool value) { standardMode = value; }

TFieldRec::TList& TFieldRec::GetModifiers(bool reload) {
  if (!Modifiers.empty() && !reload) return Modifiers;
  Modifiers.clear();
  std::vector<tdDimModifier> allowed;
  switch (SubType) {
    case sftDateTime:
      for (int m = dm_none; m <= dm_time_split; ++m) allowed.push_back(tdDimModifier(m));
      break;
    case sftDate:
      for (int m = dm_none; m <= dm_d_split; ++m) allowed.push_back(tdDimModifier(m));
      break;
    case sftTime:
      allowed = {dm_none, dm_hour_split, dm_min_split, dm_sec_split};
      break;
    default:
      return Modifiers;
  }
  for (tdDimModifier m : allowed) {
    auto variant = std::make_unique<TFieldRec>();
    variant->Name = Name;
    variant->Group = Group;
    variant->Axis = Axis;
    variant->Flags = Flags;
    variant->SubType = SubType;
    variant->ExtendedField = ExtendedField;
    variant->DimModifier = m;
    variant->Caption = GetEnumCaption(TypeInfoOf<tdDimModifier>(), int64_t(m));
    variant->Description = Translate("Date/Time modifier");
    Modifiers.push_back(std::move(variant));
  }
  return Modifiers;
}

TCompRec::TCompRec(TReferentItem* link, const std::string& itemClassName, int32_t scheme, TFieldListCache* listings)
    : Link(link), Scheme(scheme), listings_(listings) {
  // The kind checks walk the class chain, so their answers are kept; links
  // far outnumber the one root, so they are tried first.
  refLink_ = ObjectAs<TRefLink>(link);
  TRefLink* refLink = refLink_;
  if (refLink == nullptr) {
    rootTable_ = ObjectAs<TCheckTable>(link);
    if (rootTable_) Kind = ckRootTable;
    return;
  }
  const std::string& names = refLink->FTableNames;
  const size_t caret = names.find('^');
  if (caret != std::string::npos) {
    Caption = refLink->FLinkAlias;
    Target = FindCollectionByName(names.substr(0, caret), false, false);
    if (Target == nullptr) {
      Link = nullptr;
      refLink_ = nullptr;
      return;
    }
    ItemClass = ResolveItemClass(Target, itemClassName);
    Kind = caret + 1 == names.size() ? ckItemLinks : ckCollection;
    return;
  }
  if (IsKnownCollectionNumber(refLink->FLinkTable)) {
    Target = CollectionByRefNo(refLink->FLinkTable);
    ItemClass = ResolveItemClass(Target, itemClassName);
    Kind = ckCollection;
    return;
  }
  if (TReferentCollection* tables = GetCollectionByRefNo(kCheckTablesRefNo, true, false))
    TargetTable = ObjectAs<TCheckTable>(tables->FindItem(refLink->FLinkTable));
  if (TargetTable) Kind = ckCheckTable;
}

TCompRec::~TCompRec() = default;

TRefLink* TCompRec::AsLink() const { return refLink_; }

TCheckTable* TCompRec::FieldTable() const {
  if (Kind == ckRootTable) return rootTable_;
  if (Kind == ckCheckTable) return TargetTable;
  return nullptr;
}

const std::string& TCompRec::GetCaption() const {
  switch (Kind) {
    case ckRootTable:
      captionText_ = rootTable_->GetName();
      return captionText_;
    case ckCheckTable: {
      const std::string& alias = AsLink()->FLinkAlias;
      if (alias.empty()) {
        captionText_ = TargetTable->GetName();
        return captionText_;
      }
      TReferentCollection* collection = nullptr;
      TReferentItem* item = nullptr;
      bool resolved = false;
      try {
        resolved = alias.find('^') != std::string::npos && ParseItemLink(alias, collection, item) && item;
      } catch (const Exception&) {
        resolved = false;
      }
      captionText_ = resolved ? Format("%s '%s'", {Translate(GetClassCaption(item->ClassType())), item->GetName()})
                              : Translate(alias);
      return captionText_;
    }
    case ckCollection:
    case ckItemLinks:
      if (!Caption.empty()) return Caption;
      if (listings_ != nullptr) {
        auto [entry, added] = listings_->classCaptions_.try_emplace(ItemClass);
        if (added) entry->second = Translate(GetClassCaption(ItemClass));
        return entry->second;
      }
      captionText_ = Translate(GetClassCaption(ItemClass));
      return captionText_;
    default:
      captionText_ = Translate("<Unknown>");
      return captionText_;
  }
}

std::string TCompRec::GetSystemName() const {
  switch (Kind) {
    case ckRootTable:
      return rootTable_->FName;
    case ckCheckTable:
      return TargetTable->FTableName.Value();
    case ckCollection:
    case ckItemLinks:
      return Target->GetNameText();
    default:
      return Translate("<Unknown>");
  }
}

int32_t TCompRec::GetTableNumber() const {
  if (Kind == ckRootTable) return Link->GetIdent();
  if (Kind == ckUnknown) return 0;
  return AsLink()->FLinkTable;
}

int32_t TCompRec::GetOwnerTable() const {
  if (Kind == ckRootTable) return GetTableNumber();
  if (Kind == ckUnknown) return 0;
  return AsLink()->GetTable();
}

std::pair<int16_t, uint8_t> TCompRec::GetLinkKey() const {
  const uint8_t number = Kind == ckRootTable ? 255 : Kind == ckUnknown ? 0 : AsLink()->GetNumInTable();
  return {int16_t(GetOwnerTable()), number};
}

bool TCompRec::EnumLinks(const TAddLink& add) {
  if (Kind == ckItemLinks) {
    TRefLink* link = AsLink();
    TReferentCollection* owner = CollectionByRefNo(link->GetTable());
    if (owner == nullptr) return false;
    TRefPropTypes types;
    TReferentItem::RefPropTypesOfClass(owner->GetItemClass(), types);
    const int32_t targetNo = Target->GetRefNo();
    auto entry = std::find_if(types.begin(), types.end(), [&](const TRefPropType& t) { return t.RefNo == targetNo; });
    if (entry == types.end()) return false;
    const int32_t count = Target->GetCount();
    if (!add) return count > 0;
    const std::string prefix = GetCollectionLinkPrefix(targetNo);
    for (int32_t i = 0; i < count; ++i) {
      auto* item = static_cast<TReferentItem*>(Target->GetItem(i));
      if (entry->ItemFilter && !entry->ItemFilter(owner->GetItemClass(), item)) continue;
      auto made = std::make_unique<TRefLink>(targetNo * 256 + 255);
      made->FTableNames = prefix + std::to_string(item->GetIdent());
      made->FLinkAlias = item->GetName();
      if (link->FLinkTable != targetNo) made->FLinkTable = link->FLinkTable;
      add(made.get());
      OwnedLinks.push_back(std::move(made));
    }
    return count > 0;
  }
  TRefLinks* links = RefLinks();
  if (links == nullptr) return false;
  const int32_t table = GetTableNumber();
  int32_t index = 0;
  links->SearchIdent(table * 256, index);
  bool found = false;
  for (; index < links->GetCount(); ++index) {
    TRefLink* link = links->GetLink(index);
    if (link->GetTable() != table) break;
    found = true;
    if (!add) break;
    add(link);
  }
  return found;
}

bool TCompRec::HasLinks() {
  if (listings_ == nullptr || Kind == ckItemLinks) return EnumLinks({});
  const int32_t table = GetTableNumber();
  auto& last = listings_->lastHasLinks_;
  if (last != listings_->tableHasLinks_.end() && last->first == table) return last->second;
  auto [entry, added] = listings_->tableHasLinks_.try_emplace(table);
  if (added) entry->second = EnumLinks({});
  last = entry;
  return entry->second;
}

void TCompRec::GetLinks(std::vector<TRefLink*>& list) {
  list.clear();
  EnumLinks([&](TRefLink* link) { list.push_back(link); });
}

TCheckTableField* TCompRec::FindColumn(const std::string& name) const {
  TCheckTable* table = FieldTable();
  if (table == nullptr) return nullptr;
  TCheckTableFields* columns = table->GetFields();
  for (int32_t i = 0; i < columns->GetCount(); ++i) {
    auto* column = static_cast<TCheckTableField*>(columns->GetItem(i));
    if (SameText(column->FFieldName.Value(), name)) return column;
  }
  return nullptr;
}

bool TCompRec::IsFieldAllowed(const std::string& name) {
  if (Kind == ckCollection) {
    if (!HiddenLoaded) {
      HiddenProps.clear();
      if (TClassInfoItem* info = FindClassInfo(ItemClass)) {
        const TStringList& hidden = info->GetPropList(ciplHidden);
        for (int i = 0; i < hidden.Count(); ++i) HiddenProps.push_back(hidden[i]);
      }
      HiddenLoaded = true;
    }
    if (std::any_of(HiddenProps.begin(), HiddenProps.end(), [&](const std::string& h) { return SameText(h, name); }))
      return false;
    if (name.find("^0") != std::string::npos) return false;
    if (IsTableLink(name)) return false;
  } else if (Kind == ckRootTable || Kind == ckCheckTable) {
    TCheckTableField* column = FindColumn(name);
    if (column == nullptr || column->FAxis == daNone) return false;
  }
  if (standardMode) {
    auto* extended = ObjectAs<TRefExtendedFields>(CollectionByRefNo(kRefExtendedFieldsRefNo));
    if (extended && extended->FindExtendedField(Scheme, GetTableNumber(), name)) return false;
  }
  return true;
}

void TCompRec::FillAliases() {
  if (listings_ == nullptr) {
    if (Aliases == nullptr) Aliases = std::make_shared<TvqAliases>();
    ReadAliases(*Aliases);
    return;
  }
  listings_->Sync();
  const void* source = FieldTable() != nullptr ? static_cast<const void*>(FieldTable()) : ItemClass;
  std::shared_ptr<TvqAliases>& shared = listings_->aliases_[{Kind, source}];
  if (shared == nullptr) {
    auto aliases = std::make_shared<TvqAliases>();
    ReadAliases(*aliases);
    shared = std::move(aliases);
  }
  Aliases = shared;
}

void TCompRec::ReadAliases(TvqAliases& aliases) {
  aliases.Clear();
  if (TCheckTable* table = FieldTable()) {
    std::string text;
    TCheckTableFields* columns = table->GetFields();
    for (int32_t i = 0; i < columns->GetCount(); ++i) {
      auto* column = static_cast<TCheckTableField*>(columns->GetItem(i));
      text += column->FFieldName.Value() + "=" + Translate(column->GetName().Value()) + " //" +
              Translate(column->FDesc.Value()) + "\r\n";
    }
    aliases.SetAsText(text);
  } else if (Kind == ckCollection) {
    LoadAliasesOfClass(ItemClass, aliases);
  }
}

void TCompRec::ApplyParentAlias(TCompRec& parent) {
  if (Kind != ckCollection) return;
  TvqBandItem* band = nullptr;
  if (parent.Aliases == nullptr) return;
  if (TvqPropItem* alias = parent.Aliases->FindProperty(AsLink()->FTableNames, &band)) Caption = alias->Caption;
}

void TCompRec::AddFieldRec(TFieldRec::TList& list, const std::string& name, const TCheckTableField* column,
                           const TPropInfo* prop) {
  auto rec = std::make_unique<TFieldRec>();
  rec->Name = name;
  TvqBandItem* band = nullptr;
  TvqPropItem* alias = Aliases->FindProperty(name, &band);
  if (band) rec->Group = band->Caption;
  if (alias) {
    rec->Caption = alias->Caption;
    rec->Description = alias->AuxHelp;
    rec->IsIdentifier = IsTableLink(name);
    if (rec->IsIdentifier) rec->Caption += " " + Translate("(Identifier)");
  }
  if (column) {
    if (rec->Caption.empty()) rec->Caption = column->GetName().Value();
    if (rec->Description.empty()) rec->Description = column->FDesc.Value();
    rec->Axis = column->FAxis;
    rec->Flags = column->FFlags;
    rec->SubType = column->FSubType;
  } else if (prop) {
    rec->Axis = daOutDim;
    rec->SubType = SubTypeOfProperty(prop);
    if (HasChangeableSubType(rec->SubType)) rec->Flags.Include(tfChangeable);
  }
  if (rec->Caption.empty()) rec->Caption = rec->Name;
  if (auto* extended = ObjectAs<TRefExtendedFields>(CollectionByRefNo(kRefExtendedFieldsRefNo)))
    rec->ExtendedField = extended->FindExtendedField(Scheme, GetTableNumber(), rec->Name);
  list.push_back(std::move(rec));
}

bool TCompRec::IsTableLink(const std::string& name) {
  const std::unordered_set<std::string>* names = LinkNamesOfTable(GetTableNumber());
  if (names == nullptr || names->empty()) return false;
  std::string wanted;
  wanted.reserve(name.size());
  for (char c : name)
    if (c != ' ') wanted += c;
  if (wanted.find(',') == std::string::npos)
    if (const size_t caret = wanted.find('^'); caret != std::string::npos) wanted.resize(caret + 1);
  // In place, as UpperCase does (ASCII letters only).
  for (char& c : wanted)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return names->count(wanted) != 0;
}

TFieldRec::TList& TCompRec::GetFields(bool reload) {
  if (fields_ && !fields_->empty() && !reload) return *fields_;
  if (listings_ == nullptr) {
    fields_ = std::make_shared<TFieldRec::TList>();
    ListFields(*fields_);
    return *fields_;
  }
  const TFieldListCache::TKey key{Kind, FieldTable(), ItemClass, Scheme, GetTableNumber(), standardMode};
  auto found = listings_->lastList_;
  if (found == listings_->lists_.end() || found->first != key) found = listings_->lists_.find(key);
  if (found == listings_->lists_.end()) {
    // Listing may sync the cache (reading aliases), so the entry is made after.
    auto list = std::make_shared<TFieldRec::TList>();
    ListFields(*list);
    found = listings_->lists_.insert_or_assign(key, std::move(list)).first;
  }
  listings_->lastList_ = found;
  // A component still holding an older list keeps it; only new readers move on.
  fields_ = found->second;
  return *fields_;
}

void TCompRec::ListFields(TFieldRec::TList& list) {
  FillAliases();
  if (TCheckTable* table = FieldTable()) {
    TCheckTableFields* columns = table->GetFields();
    for (int32_t i = 0; i < columns->GetCount(); ++i) {
      auto* column = static_cast<TCheckTableField*>(columns->GetItem(i));
      const std::string name = column->FFieldName.Value();
      if (IsFieldAllowed(name)) AddFieldRec(list, name, column, nullptr);
    }
  } else if (Kind == ckCollection && ItemClass) {
    auto fixed = [&](std::string_view name, const std::string& caption, bool identifier) {
      auto rec = std::make_unique<TFieldRec>();
      rec->Name = name;
      rec->Caption = caption;
      rec->IsIdentifier = identifier;
      rec->Axis = daOutDim;
      rec->SubType = sftInteger;
      list.push_back(std::move(rec));
    };
    fixed(kIdentField, Translate("(Identifier)"), true);
    if (TReferentItem::FindItemProperty(ItemClass, "AltName") && TReferentItem::FindItemProperty(ItemClass, "Name"))
      fixed(kDataNameToken, Translate("(Auto) Name / Alt. Name"), false);
    TPropInfoList props;
    GetClassPropList(ItemClass, props, false);
    for (const TPropInfo* prop : props)
      if (IsFieldAllowed(prop->Name)) AddFieldRec(list, prop->Name, nullptr, prop);
  }
}

TCompRecPool::~TCompRecPool() {
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const size_t used = b + 1 == blocks_.size() ? blockUsed_ : (size_t(16) << b);
    for (size_t i = 0; i < used; ++i)
      if (blocks_[b][i].Live) std::launder(reinterpret_cast<TCompRec*>(blocks_[b][i].Bytes))->~TCompRec();
  }
}

TCompRec* TCompRecPool::Make(TReferentItem* link, const std::string& itemClassName, int32_t scheme,
                             TFieldListCache* listings) {
  TSlot* slot;
  if (!free_.empty()) {
    slot = free_.back();
  } else {
    if (blocks_.empty() || blockUsed_ == size_t(16) << (blocks_.size() - 1)) {
      // Slots are set up as they are handed out.
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(std::make_unique_for_overwrite<TSlot[]>(size_t(16) << blocks_.size()));
      free_.reserve(size_t(16) << blocks_.size());
      blockUsed_ = 0;
    }
    slot = &blocks_.back()[blockUsed_];
  }
  // The slot is taken only once the component is made.
  auto* rec = new (slot->Bytes) TCompRec(link, itemClassName, scheme, listings);
  if (!free_.empty() && free_.back() == slot)
    free_.pop_back();
  else
    ++blockUsed_;
  slot->Live = true;
  ++live_;
  return rec;
}

void TCompRecPool::Free(TCompRec* rec) {
  if (rec == nullptr) return;
  // The component sits at the start of its slot.
  auto* slot = reinterpret_cast<TSlot*>(rec);
  assert(slot->Live);
  rec->~TCompRec();
  slot->Live = false;
  --live_;
  free_.push_back(slot);
}

}  // namespace vq

// The fixed numbers and table names of every domain collection, the
// trade-object kinds through which generic links name an item's collection,
// and the catalogue of links between collections (collection 1, REFLINKS)
// that answers which collection a property points at and which collections
// point at a given one.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/basetypes.h"
#include "refs/items/refcollection.h"

namespace vq {

inline constexpr int32_t kRefLinksRefNo = 1;

// Sets the 171 table names of the domain in the reference model's table of
// collection names; every other entry is emptied.
void FillRefTableNames();
// How many entries FillRefTableNames sets.
int RefTableNamesCount();

VQ_ENUM(TTradeObj, toNone, toClassifGroup, toModiGroup, toModifier, toDish, toConsumation, toBonus, toSelector, toTable,
        toHallPlan, toFuncKey, toUOT, toCOT, toCurrencyType, toCurrency, toMaket, toGuestsType, toDiscountType,
        toDiscount, toOrderVoid, toCategList, toEmployee, toKurs, toModiGroupCombo, toMenuItemCombo, toMeuItemTariff,
        toModifierCombo, toModiScheme);

// The collection that items of a kind live in, 0 for none.
int32_t TradeObjRefNo(TTradeObj kind);
// The name of the item class of a kind, empty for toNone and toBonus. The
// classes register themselves with the class registry; FindClass answers them.
const char* TradeObjItemClassName(TTradeObj kind);
// The kind of the group that holds items of a kind (toNone when none).
TTradeObj TradeObjParentKind(TTradeObj kind);

// One link from a property of one collection (Table) to another collection
// (LinkTable); ident = Table * 256 + NumInTable.
class TRefLink : public TReferentItem {
  VQ_OBJECT(TRefLink, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // Bits 8..23 of the ident; ERangeError when bit 23 is set.
  int16_t GetTable() const;
  uint8_t GetNumInTable() const { return uint8_t(Ident & 0xFF); }
  // The linking property names as comma text, blanks removed.
  void SetTableNames(const std::string& value);

  std::string FTableNames;
  int16_t FLinkTable = 0;
  std::string FLinkNames;
  std::string FLinkAlias;
  int32_t FLinkItemParentID = 0;
  std::string FLinkItemDataClass;
};

class TRefLinks : public TReferentCollection {
  VQ_OBJECT(TRefLinks, TReferentCollection)

 public:
  TRefLinks();
  TRefLink* GetLink(int32_t index) const;
  // The position of the first link of refNo among running numbers 0..5; -1 when none.
  int32_t FindFirstOfTable(int32_t refNo) const;
  // The link of refNo whose TableNames equals propName (without case,
  // blanks removed; a single name is cut after its first "^").
  TRefLink* FindLink(int32_t refNo, const std::string& propName) const;
  // The first link of refNo to target.
  TRefLink* FindLinkTo(int32_t refNo, int32_t target) const;
  // LinkTable of FindLink for the collection registered under name; 0 when missing.
  static int32_t GetLinkedRefNo(const std::string& collectionName, const std::string& propName);
  static std::string GetLinkedTableName(const std::string& collectionName, const std::string& propName);
};

inline int32_t MakeRefLinkIdent(int32_t table, int32_t number) { return table * 256 + number; }

// (Table, TableNames) of every link to refNo from an existing collection.
int CollectLinksToCollection(int32_t refNo, TRefLinkInfos& infos);
// (LinkTable, TableNames) of every link of refNo.
int CollectLinksFromCollection(int32_t refNo, TRefLinkInfos& infos);

// The caption of an item by collection number and ident: empty for 0s or an
// unknown collection or item; "id=<ident>" while the collection is not loaded.
std::string GetRefItemCaption(int32_t refNo, int32_t ident, bool alternative);

// Fills the table names and installs the link hooks.
void InitReferenceTables();

}  // namespace vq

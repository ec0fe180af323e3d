// Which properties of reference classes are long sets (bit sets of
// reference items) and which items may be their elements; the collection
// schema lists those elements as the set's item type. Filled on first use
// with the four sets of a role.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rtl/typinfo.h"

namespace vq {

class TReferentItem;

struct TLongSetItemData {
  std::string Name;
  std::string GUID;
  int32_t Ident = 0;
};
using TLongSetItemDataList = std::vector<TLongSetItemData>;

class TLongSetInfo {
 public:
  // Answers false to stop the enumeration.
  using TSink = std::function<bool(TReferentItem* owner, TReferentItem* item, TLongSetItemDataList& list)>;

  TLongSetInfo(const TTypeInfo* propType, int32_t collectionNumber, TClass elementClass);
  virtual ~TLongSetInfo() = default;

  const TTypeInfo* GetPropType() const { return propType_; }
  int32_t CollectionNumber() const { return collectionNumber_; }
  TClass ElementClass() const { return elementClass_; }

  // Every item of the element collection, in its order, of the element
  // class, handed to sink; nothing while the collection is not loaded.
  void Enumerate(TReferentItem* owner, const TSink& sink, TLongSetItemDataList& list);
  // The usable elements that are members for owner (without owner: that may
  // be members); empty when none.
  TLongSetItemDataList GetItems(TReferentItem* owner, const TSink& sink = {});
  // Adds item when it is of the element class, usable and a member for owner.
  bool AddItem(TReferentItem* owner, TReferentItem* item, TLongSetItemDataList& list);
  // Without owner: whether item may be an element; else whether owner's set holds it.
  virtual bool IsMember(TReferentItem* owner, TReferentItem* item) = 0;
  // The bit number of the element whose ident is text.
  virtual int32_t ValueFromText(const std::string& text);

 private:
  const TTypeInfo* propType_;
  int32_t collectionNumber_;
  TClass elementClass_;
};

class TLongSetInfoList {
 public:
  using TFactory = std::function<std::unique_ptr<TLongSetInfo>(const TTypeInfo* propType)>;
  static TLongSetInfoList& Instance();
  // itemClass must be a reference item class publishing propertyName.
  void Register(TClass itemClass, const std::string& propertyName, TFactory factory);
  // A new info for the property's type when registered; else null.
  std::unique_ptr<TLongSetInfo> Find(TClass itemClass, const std::string& propertyName) const;

 private:
  TLongSetInfoList();
  std::map<std::string, TFactory> entries_;
};

}  // namespace vq

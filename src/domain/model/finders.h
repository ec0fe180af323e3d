// Finding reference items by the value of a property: a code, a name, a GUID,
// an ordinal or string property. Linear searches over a loaded collection in
// ident order; each answers the first match or null.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vq {

class TReferentItem;
class TReferentCollection;
class TParameter;
struct tErrorDescr;

// The ExceptIdent that excludes no item.
inline constexpr int32_t kNoExceptIdent = INT32_MIN;
// Flags of FindItemByStrProp.
inline constexpr int32_t fsActiveOnly = 1;
inline constexpr int32_t fsCaseSensitive = 16;

extern tErrorDescr eAllNumbersUsed;  // 637

class TItemFinder {
 public:
  // The collection is waited for; a missing property or an unloaded
  // collection raises EAssertionFailed.
  static TReferentItem* FindByOrdProp(int32_t refNo, const std::string& propName, bool activeOnly, int64_t value);
  static TReferentItem* FindByOrdPropExcept(int32_t refNo, const std::string& propName, int32_t exceptIdent,
                                            bool activeOnly, int64_t value);
};

// refNo is taken modulo 1,000; null while the collection is not loaded.
TReferentItem* FindItemByStrProp(int32_t refNo, const std::string& propName, const std::string& value,
                                 int32_t exceptIdent, int32_t flags);
TReferentItem* FindItemByStrPropAny(int32_t refNo, const std::string& propName, const std::string& value,
                                    int32_t flags);
// The first active item of that code, else the first inactive one unless
// activeOnly; null for code 0.
TReferentItem* FindItemByCodeInCollection(TReferentCollection* collection, int32_t code, bool activeOnly);
TReferentItem* FindItemByCodeInColl(int32_t refNo, int32_t code, bool activeOnly);
// The same in the collection of that name, waiting for its load; raises as
// FindCollectionByName does for an unknown name or a load that does not come.
TReferentItem* FindItemByCodeInNamedColl(std::string_view collectionName, int32_t code, bool activeOnly);
// refNo -1 searches every collection 0..255 in turn.
TReferentItem* FindItemByGUID(int32_t refNo, const std::string& guid);
TReferentItem* FindItemByName(int32_t refNo, const std::string& name, bool alsoAltName);
TParameter* FindParameterByName(const std::string& name);

// The round-robin number search of a classification group: the first n after
// last (mod 256) with taken(n) false; 0 counts as taken. -1 when all are.
int32_t NextNumInGroup(int32_t last, const std::function<bool(int32_t)>& taken);

}  // namespace vq

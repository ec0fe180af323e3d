// Dotted property paths over reference items ("Parent.Name",
// "ModiScheme.Ident", "MainParent.Code"): resolving them to value texts,
// checking them, typing them and listing the paths a collection offers.
// Links between collections come from the reference-link table
// (collection 1). Print layouts name their data this way.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TObject;
class TStrings;
struct TPropInfo;
struct TTypeInfo;

// The collection that property propName of collection collNum links to; 0
// when the link table has no such link.
int32_t GetLinkedCollectionNum(int32_t collNum, const std::string& propName);
// One property value as text: ordinals in decimal, characters as they are,
// date-times in the local format, quantities with 3 and rates with 4
// decimals, other fixed-point values with 2, objects as "Object <class>"
// ("Object nil" for none), strings as they are.
std::string PropValueText(const TObject* object, const TPropInfo* prop);
// Empty for a property the object does not have.
std::string PropValueTextByName(const TObject* object, const std::string& propName);
// Cuts the first segment (up to the first ".") off path into head.
void SplitPathHead(std::string& path, std::string& head);
// Follows path from the item ident of collection collNum. A missing item of
// a non-empty collection is stood in for by its first item (sample data for
// previews); ident 0 gives an empty text and true.
bool GetItemPathValue(int32_t collNum, int32_t ident, std::string path, std::string& text);
bool IsValidItemPath(int32_t collNum, const std::string& path);
// The type of the last property the path resolves to; null when none.
const TTypeInfo* GetItemPathType(int32_t collNum, const std::string& path);
// Appends prefix + "." + name for every published property (methods excepted)
// of the collection's item class.
void EnumItemPaths(int32_t collNum, TStrings& list, const std::string& prefix);

}  // namespace vq

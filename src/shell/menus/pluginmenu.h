// The fixed GUIDs that name the built-in entries of the reference-book menu
// (plug-ins and the HTTP interface find entries by them), the table that
// maps GUIDs to entry names and back, and the names of the entries a
// plug-in creates by GUID. GUI thread only.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vq {

struct TMenuGuid {
  // The entry's component name; empty for the one GUID that names no entry.
  const char* Name;
  const char* Guid;
};

// The built-in entries, in the order the table is built.
std::span<const TMenuGuid> BuiltInMenuGuids();
// The show-trade-group button's GUID, added when the menu is created.
inline constexpr const char* kShowTradeGroupGuid = "{F1DA27F2-B339-4945-93CE-C55BCF72C071}";

// GUID text to entry name, GUIDs compared without case; a GUID added again
// keeps its first entry.
class TMenuGuidTable {
 public:
  // False when the GUID is already there.
  bool Add(std::string_view guid, std::string_view name);
  // Adds every built-in entry (again adds nothing).
  void AddBuiltIns();
  std::optional<std::string> FindItemByGuid(std::string_view guid) const;
  std::optional<std::string> FindGuidByItem(std::string_view name) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  // Upper-cased GUID → (GUID as given, entry name).
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> entries_;
};

// "bbPluginMenuItemGUID" followed by the GUID's 32 hexadecimal digits.
std::string PluginMenuItemName(std::string_view guid);
// The GUID text a plug-in entry's name carries ("{8-4-4-4-12}", digits as
// in the name); empty when the name does not have that form (case ignored).
std::string GuidOfPluginMenuItem(std::string_view name);

}  // namespace vq

// TPropsAsGroupPropEnumerator: virtual "group" properties of reference items
// for the object inspector. The groups are the lines of system parameter 292,
// each a regular expression over property names (without case); an item
// class gets one empty string property "viewpropsgroups_<i>" per group that
// matches at least one of its published properties. The group list is read
// once (Prepare, which the loader also calls after loading) and the groups
// of each class once per class; both are kept until ResetPropGroups.
#pragma once

#include <string>
#include <vector>

#include "refs/items/custprops.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

inline constexpr int32_t kPropGroupsParameter = 292;

// (item class, property name) -> the property's caption, empty when it has
// none. Filled by the property-caption store; by default no property has one.
inline Hook<std::string(TClass, const std::string&)> PropertyCaptionHook{
    [](TClass, const std::string&) { return std::string(); }};
// Without it no property group gets its caption.
inline const TRequiredHook kPropertyCaptionRequired{"PropertyCaptionHook", PropertyCaptionHook,
                                                    TRequiredOf::AttendedPrograms};

class TPropsAsGroupPropEnumerator : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) override;

  // Reads the groups and gives each the caption of its expression's letters
  // when a property of a registered collection's item class matches it and
  // has a caption. Runs once; later calls do nothing.
  static void Prepare();
  // The numbers of the groups whose expression matches a published property
  // of the class.
  static std::vector<int> GroupsOf(TClass itemClass);
  // A group's caption, empty when it has none.
  static std::string GroupCaption(int group);
  // A group's expression, empty for an unknown group.
  static std::string GroupExpression(int group);
};

// Registers the enumerator for reference items (idempotent).
void RegisterPropGroupsEnumerator();
// Forgets the groups and the per-class lists (the next use reads them again).
void ResetPropGroups();

}  // namespace vq

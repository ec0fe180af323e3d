// The questions the reference editor, the object inspector and the link
// lists ask of the program about the items they show. Each answer belongs to
// the program (the manager station fills them at start-up); until then the
// editors get the neutral answer: nothing special, everything allowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/forward.h"
#include "rtl/requiredhook.h"

namespace vq {

// The property the reference editor focuses after an error of that code; empty for none.
inline Hook<std::string(std::int32_t code)> ErrorPropertyHook{[](std::int32_t) { return std::string(); }};
// The property the inspector focuses first on a new object of a class;
// empty: its Name.
inline Hook<std::string(TObject* object)> FocusPropertyHook{[](TObject*) { return std::string(); }};
// Properties the inspector leaves out for the object; with reportOnly also
// those only reports show.
inline Hook<std::vector<std::string>(TObject* object, bool reportOnly)> HiddenPropertiesHook{
    [](TObject*, bool) { return std::vector<std::string>(); }};
// Whether the inspector shows the property's row for the object.
inline Hook<bool(TObject* object, const std::string& name)> PropertyShownHook{
    [](TObject*, const std::string&) { return true; }};
// Whether the user may edit the property of the object.
inline Hook<bool(TObject* object, const std::string& name)> PropertyEditableHook{
    [](TObject*, const std::string&) { return true; }};
// Whether the property stays editable on an item its preset locks against
// the user (the class's special-edit properties).
inline Hook<bool(TObject* object, const std::string& name)> SpecialEditPropertyHook{
    [](TObject*, const std::string&) { return false; }};
// Whether item lists, link choices and menus offer the item.
inline Hook<bool(TObject* item)> ItemAllowedHook{[](TObject*) { return true; }};
// A caption (and image) name shared by several classes; empty: the class's own.
inline Hook<std::string(TClass cls)> TypeCaptionHook{[](TClass) { return std::string(); }};

// The manager's start-up answers each from the class infos and the item rules.
inline const TRequiredHook kErrorPropertyRequired{"ErrorPropertyHook", ErrorPropertyHook};
inline const TRequiredHook kHiddenPropertiesRequired{"HiddenPropertiesHook", HiddenPropertiesHook};
inline const TRequiredHook kPropertyShownRequired{"PropertyShownHook", PropertyShownHook};
inline const TRequiredHook kPropertyEditableRequired{"PropertyEditableHook", PropertyEditableHook};
inline const TRequiredHook kItemAllowedRequired{"ItemAllowedHook", ItemAllowedHook};
inline const TRequiredHook kTypeCaptionRequired{"TypeCaptionHook", TypeCaptionHook};
inline const TRequiredHook kFocusPropertyRequired{"FocusPropertyHook", FocusPropertyHook};
inline const TRequiredHook kSpecialEditPropertyRequired{"SpecialEditPropertyHook", SpecialEditPropertyHook};

}  // namespace vq

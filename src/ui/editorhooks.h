// The questions the reference editor, the object inspector and the link
// lists ask of the program about the items they show. Each answer belongs to
// the program (the manager station fills them at start-up); until then the
// editors get the neutral answer: nothing special, everything allowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/forward.h"
#include "rtl/hook.h"

namespace vq {

// The collection the periods editor shows.
inline Hook<std::int32_t()> PeriodsCollectionHook{[] { return std::int32_t(0); }};
// The property the reference editor focuses after an error of that code; empty for none.
inline Hook<std::string(std::int32_t code)> ErrorPropertyHook{[](std::int32_t) { return std::string(); }};
// The property the editor's "edit default property" action opens, and the
// one it focuses first, for an object's class; empty for none.
inline Hook<std::string(TObject* object)> DefaultPropertyHook{[](TObject*) { return std::string(); }};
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
// Whether the property is always edited in English.
inline Hook<bool(TObject* object, const std::string& name)> EnglishEditedPropertyHook{
    [](TObject*, const std::string&) { return false; }};
// Whether the property gets the inspector's special editor.
inline Hook<bool(TObject* object, const std::string& name)> SpecialEditPropertyHook{
    [](TObject*, const std::string&) { return false; }};
// Whether the property is edited in the alternative dictionary's language.
inline Hook<bool(const std::string& name)> AltLanguagePropertyHook{[](const std::string&) { return false; }};
// Whether item lists, link choices and menus offer the item.
inline Hook<bool(TObject* item)> ItemAllowedHook{[](TObject*) { return true; }};
// The image name of an item in the editor's tree; empty: its class's image.
inline Hook<std::string(TObject* item)> ItemImageNameHook{[](TObject*) { return std::string(); }};
// A caption (and image) name shared by several classes; empty: the class's own.
inline Hook<std::string(TClass cls)> TypeCaptionHook{[](TClass) { return std::string(); }};
// The receipt-layout designer's default font name.
inline Hook<std::string()> DesignerDefaultFontHook{[] { return std::string(); }};

}  // namespace vq

// Which published properties of an item the object inspector shows: the
// manager's rules of which settings make sense together. The rules only hide
// rows, never change an item. They read items through their published
// properties, so every domain class that publishes the named properties
// takes part. The items a rule's item refers to (a currency's type, a
// detail's discount, a layout's document, ...), the national currency, the
// fiscal register types in use, the operations' parameter collections and
// the devices' fiscal drivers come from the domain's collections; the hooks
// below let tests stand in for the system parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"

namespace vq {

class TObject;

// The inspector's question: true shows the row of property name of object.
bool IsPropertyApplicable(const std::string& name, TObject* object);
// "UserAttribute" + K applies while the class's parameter counts at least K.
bool IsUserAttributeApplicable(const std::string& name, TObject* object);
bool IsMenuItemPropertyApplicable(const std::string& name, TObject* object);
// 38 characters, "{" first, "-" at 10, 15, 20 and 25, "}" last, and a GUID.
bool IsGuidText(std::string_view text);

// System parameters as the rules read them.
bool DefaultRuleParamBool(std::int32_t ident, bool fallback);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<bool(std::int32_t ident, bool fallback)> RuleParamBoolHook{&DefaultRuleParamBool};
std::string DefaultRuleParamString(std::int32_t ident);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::string(std::int32_t ident)> RuleParamStringHook{&DefaultRuleParamString};
// The texts of a parameter's value and of its active exception entries
// (string parameters: string, and with pfAltLang also alternative string and
// number; others: the number). Empty for a missing parameter.
std::vector<std::string> DefaultParameterValueTexts(std::int32_t ident);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<std::vector<std::string>(std::int32_t ident)> ParameterValueTextsHook{&DefaultParameterValueTexts};
// The caption of a day of the week (0 Sunday .. 6 Saturday) in the data language.
std::string DayOfWeekCaption(int day);

}  // namespace vq

// Small helpers over the run-time type information: property type access,
// published-property lists and property-wise copies between objects, and
// GUIDs to and from their brace text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/intf.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {

class TStrings;

// The type data of a property's type (in this runtime the type record itself).
inline const TTypeInfo* GetPropTypeData(const TPropInfo* prop) { return prop->PropType; }
// The enumeration whose value names apply to type (a subrange or named copy
// answers for the enumeration it is cut from).
const TTypeInfo* GetBaseTypeData(const TTypeInfo* type);
// Raises EReadError with the text.
[[noreturn]] void RaiseReadError(const std::string& text);

// Clears list and, for a TPersistent class, adds each published property
// (ancestors first) as its upper-case name with the property record as the
// line's object (an opaque pointer, not an object to free). Answers the count;
// 0 for null or a class that is not persistent.
int GetPublishedPropList(TClass cls, TStrings& list);

// Copies the published properties of the common class of source and target
// (all, or those named in names) through assignPublishedProperty. Without a
// common class raises EAssertionFailed "rttiutls.assignPublishedProps: no
// common ancestor".
void assignPublishedProps(TObject* source, TObject* target, const TStrings* names = nullptr);
// Copies one property that has both a getter and a setter: ordinals, floats,
// strings, variants and Int64 by value, a persistent object property by
// property. Methods, arrays, records, interfaces and dynamic arrays are
// skipped; any other kind raises EAssertionFailed.
void assignPublishedProperty(TObject* source, TObject* target, const TPropInfo* prop);

// A new random GUID in brace form.
std::string NewGUIDString();
// Starts the GUIDs NewGUIDString makes from now on over again from a seed,
// so a build made in one order (the demo chain) gets the same GUIDs each time.
void SeedNewGUIDs(uint64_t seed);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
std::string GUIDToStr(const TGUID& guid);
// The GUID of a 38-character brace text. Another shape raises Exception
// "Unable to make guid from string (<text>)"; a piece that is not hexadecimal
// raises EConvertError.
TGUID StrToGUIDChecked(std::string_view text);

}  // namespace vq

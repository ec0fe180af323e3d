// Captions of enumeration values: the registry that maps an enumeration type
// to one caption and one GUID per value, with hidden ("####" in front) and
// reserved ("** Reserved **") values, and the queries that show values by
// caption and read them back. Filled at start, read for the program's life.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/intf.h"
#include "rtl/typinfo.h"

namespace vq {

inline constexpr const char* kReservedCaption = "** Reserved **";

// Registers the captions (and GUID texts, one per caption, or none) of an
// enumeration. Without captions the value names stand; without GUIDs each
// value gets one derived from the type name and its ordinal (DerivedEnumGUID).
// A GUID count other than the caption count, or a caption count other than
// the number of values, raises EAssertionFailed.
void RegisterEnumCaptions(const TTypeInfo* type, std::vector<std::string> captions,
                          const std::vector<std::string>& guids = {});
// The same for a set: the registration is made for its element type, the
// captions given as one text, one caption per line.
void RegisterSetCaptions(const TTypeInfo* setType, const std::string& captions,
                         const std::vector<std::string>& guids = {});
// The registered GUID of a value; a zero GUID when none.
TGUID GetEnumValueGUID(const TTypeInfo* type, int64_t value);
// A stable GUID for the value of a type registered without GUIDs.
TGUID DerivedEnumGUID(const std::string& typeName, int64_t value);

// The raw caption when registered (true); else the value's identifier
// (false). A value outside the type's range raises eEnumException.
bool GetRegisteredCaption(const TTypeInfo* type, int64_t value, std::string& text);
bool IsEnumValueHidden(const TTypeInfo* type, int64_t value);
// The caption without its hidden marker, translated with the data
// dictionary of the current (or the given) data language; a value without
// caption reads as words (ReadableName of its identifier).
std::string GetEnumCaption(const TTypeInfo* type, int64_t value);
std::string GetEnumCaption(const TTypeInfo* type, int64_t value, bool alternative);
// The ordinal whose caption (in either data language, without case),
// identifier or words of an uncaptioned value is text; -1 when none.
int64_t EnumValueByCaption(const TTypeInfo* type, const std::string& text);
// "[caption,caption]" of the members among bits 0..31.
std::string GetSetCaptions(const TTypeInfo* setType, uint32_t bits);
// The first registered type of that name (without case); Byte's record when none.
const TTypeInfo* FindEnumTypeInfo(const std::string& name);
// Empties the registry (shutdown and tests).
void ClearEnumCaptions();

}  // namespace vq

// Value types shared by every domain item: record status, the 40-character
// name type, sales options, preset levels and the small enumerations of the
// base item classes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/values/stdtypes.h"
#include "rtl/namedtype.h"
#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TRecordStatus, rsDeleted, rsDraft, rsInactive, rsActive);

// The first n characters (UTF-8 code points) of text.
std::string CutToChars(const std::string& text, std::size_t n);

// A name of at most 40 characters (Name and AltName of every named item): the
// setters store a longer value cut to its first 40 characters.
inline dynstr040 CutName(const dynstr040& value) { return dynstr040(CutToChars(value.Value(), 40)); }

VQ_ENUM(TSalesOption, soCheckStart, soCheckEnd);
VQ_SET(TSalesOptions, TSalesOption);

VQ_TYPE(TAvailabilitySchedule, std::int32_t);

VQ_ENUM(TCurrencyBanType, cbtUnknown, cbtCOT, cbtUOT, cbtDefaulterType);

VQ_ENUM(TButtonStyle, bsPictureTop, bsPictureLeft, bsPictureRight, bsPictureBottom, bsPictureCenter, bsBothCenter,
        bsBothLeft, bsBothRight);

// A picture index into the program's image lists.
VQ_TYPE(TImageIndex, std::int32_t);

// A colour of the visual items (RGB, or clNoColor). Kept in its own namespace
// so that it does not clash with the plain colour of the GUI layer.
namespace vcl {
struct TColor final : ::vq::TNamedValue<TColor, std::int32_t> {
  using TNamedValue::TNamedValue;
};
VQ_NAMED_RECORD_(TColor, ::vq::MakeNamedType("TColor", ::vq::TypeInfoOf<std::int32_t>()));
}  // namespace vcl
// The colour value that means "no colour set".
inline constexpr std::int32_t clNoColor = 0x1FFFFFFF;

// Who delivered an item; a caller below the item's level may not change it.
VQ_ENUM(TvqPresetMode, pmNone, pmReserved1, pmDealer, pmReserved2, pmOvalis);

// The field of a property of a nested list's element in its nested table:
// the element's ident under keyField, its owner's ident under ownerField
// (also when asked by the pseudo-names "$Imposible$" and "$PRNTFIELD$" of the
// SQL store of nested collections), any other property under its own name.
std::string NestedListFieldName(std::string_view propName, const char* keyField, const char* ownerField);

// Failures of the domain's own consistency checks.
VQ_DECLARE_EXCEPTION(Evq7BasicError, Exception);

// Colour depth of a screen form or of a filter's preview.
VQ_ENUM(TColorDepth, cdBlackWhite, cd16Colors, cd256colors, cdHicolor, cdTrueColor);

}  // namespace vq

// Native values of cells: an in-place editor settings class whose cells hold
// dates, times, numbers or money registers a converter from the cell's text
// to that value, so that the object grid sorts, filters and exports by value
// instead of by text.
//
// Registration at start-up, lookups on the GUI thread; nothing is locked.
#pragma once

#include <string>

#include "inspector/base/propreg.h"

namespace vq {

class Variant;

// Converts a cell text; false (value untouched) when the text is not one.
using TvqNativeConverter = bool (*)(const std::string& text, Variant& value);

// A later registration for the same class replaces the earlier one.
void RegisterNativeConverter(TvqEditPropertiesClass properties, TvqNativeConverter converter);
// The converter of a settings class, or null.
TvqNativeConverter FindNativeConverter(TvqEditPropertiesClass properties);
// Whether a settings class has a converter (the export writes its cells as values).
inline bool HasNativeConverter(TvqEditPropertiesClass properties) { return FindNativeConverter(properties) != nullptr; }

// Date, time, date-time, spin, currency and money cells (idempotent).
void RegisterStandardNativeConverters();

}  // namespace vq

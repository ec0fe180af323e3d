// Format: the class library's format language over an argument array of
// TVarRec values, type-checked. Specifiers: %[index:][-][width][.precision]type
// with type d u x e f g n m p s (case-insensitive); index, width and precision
// may be "*" (taken from the next integer argument); "%%" is a percent sign.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"
#include "rtl/varrec.h"

namespace vq {

// Formats `args` by `fmt` with the settings' separators and currency layout
// (%f %e %g %n %m). An argument whose kind the specifier cannot take raises
// EConvertError "Format '<fmt>' invalid or incompatible with argument"; a
// missing one "No argument for format '<fmt>'"; a malformed specifier the
// first of these.
std::string Format(std::string_view fmt, std::span<const TVarRec> args, const TFormatSettings& settings);
std::string Format(std::string_view fmt, std::span<const TVarRec> args);
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args, const TFormatSettings& settings);
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);

// Currency text by the settings' currency layout with `decimals` digits.
std::string FormatCurrency(double value, int decimals, const TFormatSettings& settings);

}  // namespace vq

// The two class-library services every window uses without the program's
// code in between: loading a resource string and turning a colour value into
// RGB. Every resource string and every system colour of the program passes
// through these functions, so the shell can send texts through the interface
// dictionary and system colours through its colour scheme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/requiredhook.h"
#include "ui/graphics.h"

namespace vq {

// The resource string as the user reads it: the text handed to the
// translation hook (unchanged until the shell installs the dictionary's).
std::string LoadResString(std::string_view text);
inline Hook<std::string(std::string_view text)> ResStringTranslateHook{
    [](std::string_view text) { return std::string(text); }};

// System colours carry the high bit and their index in the low 16 bits
// (clBtnFace = 0x8000000F).
inline constexpr TColor kSystemColorBit = 0x80000000u;
constexpr TColor SystemColor(int index) { return kSystemColorBit | static_cast<TColor>(index); }
// A plain colour unchanged; a system colour from the colour scheme when it maps
// the index, else the platform's colour of that index.
TColor ColorToRGB(TColor color);
inline Hook<std::optional<TColor>(int index)> ColorSchemeHook{[](int) { return std::optional<TColor>(); }};
// The manager's start-up sends both through its dictionary and its colour schemes.
inline const TRequiredHook kResStringTranslateRequired{"ResStringTranslateHook", ResStringTranslateHook};
inline const TRequiredHook kColorSchemeRequired{"ColorSchemeHook", ColorSchemeHook};
// The platform's colour of a system-colour index (window, button face, ...).
TColor PlatformSystemColor(int index);

}  // namespace vq

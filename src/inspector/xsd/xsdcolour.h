// The colour of a schema-described parameter that names the editor
// vqColour: stored as "#RRGGBB", edited as a colour number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

// The colour number (red + 256 green + 65536 blue) of "#RRGGBB"; 0 for any
// text that is not "#" and six characters, and each pair that is no
// hexadecimal number reads 0.
std::int64_t XsdColourNumber(std::string_view text);
// "#RRGGBB" in upper-case digits of a colour number; system colours take
// their RGB value.
std::string XsdColourText(std::int64_t colour);

// The RGB value of a colour number: a system colour (bit 31) as the
// program's colour scheme gives it. The default keeps the low 24 bits.
inline Hook<std::uint32_t(std::uint32_t colour)> SystemColourToRGBHook{
    [](std::uint32_t colour) { return colour & 0xFFFFFFu; }};
// Its default keeps a system colour's bits.
inline const TRequiredHook kSystemColourToRGBRequired{"SystemColourToRGBHook", SystemColourToRGBHook,
                                                      TRequiredOf::AttendedPrograms};

class TXSDvqColourEditor : public TvqColorProperty {
  VQ_PROPERTY_EDITOR(TXSDvqColourEditor, TvqColorProperty);
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void ButtonClick(TEditInfo& info) override;
};

// Makes the class known to the finder of schema-named editors.
void RegisterXsdNamedEditors();

}  // namespace vq

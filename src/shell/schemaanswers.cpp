#include "shell/schemaanswers.h"

#include <cstdint>

#include "inspector/xsdcolour.h"
#include "inspector/xsdlinks.h"
#include "refedit/anyitems.h"
#include "rtl/requiredhook.h"
#include "ui/colourrgb.h"

namespace vq {

namespace {
// Their defaults only log, or keep a system colour's bits.
const TRequiredHook kXsdItemListFormRequired{"XsdItemListFormHook", XsdItemListFormHook};
const TRequiredHook kSystemColourToRGBRequired{"SystemColourToRGBHook", SystemColourToRGBHook};
}  // namespace

void InstallSchemaSettingAnswers() {
  XsdItemListFormHook.Set(&EditAnyItemsList);
  SystemColourToRGBHook.Set([](std::uint32_t colour) { return ColourNumberToRGB(colour) & 0xFFFFFFu; });
}

}  // namespace vq

#include "ui/stdhooks.h"

#include <QGuiApplication>
#include <QPalette>

#include "ui/colourrgb.h"

namespace vq {

std::string LoadResString(std::string_view text) { return ResStringTranslateHook(text); }

TColor ColorToRGB(TColor color) {
  if ((color & kSystemColorBit) == 0) return color;
  const int index = static_cast<int>(color & 0xFFFF);
  if (const std::optional<TColor> scheme = ColorSchemeHook(index)) return *scheme;
  return PlatformSystemColor(index);
}

std::uint32_t ColourNumberToRGB(std::uint32_t colour) { return ColorToRGB(colour); }

TColor PlatformSystemColor(int index) {
  // The indexes the class library names, mapped to the palette's roles.
  QPalette::ColorRole role = QPalette::Window;
  QPalette::ColorGroup group = QPalette::Active;
  switch (index) {
    case 5:
      role = QPalette::Base;
      break;  // window
    case 6:
      role = QPalette::Shadow;
      break;  // window frame
    case 8:
      role = QPalette::Text;
      break;  // window text
    case 9:
      role = QPalette::HighlightedText;
      break;  // caption text
    case 13:
      role = QPalette::Highlight;
      break;
    case 14:
      role = QPalette::HighlightedText;
      break;
    case 15:
      role = QPalette::Button;
      break;  // button face
    case 16:
      role = QPalette::Mid;
      break;  // button shadow
    case 17:
      role = QPalette::Text;
      group = QPalette::Disabled;
      break;  // grey text
    case 18:
      role = QPalette::ButtonText;
      break;
    case 20:
      role = QPalette::Light;
      break;  // button highlight
    case 21:
      role = QPalette::Dark;
      break;
    case 23:
      role = QPalette::ToolTipText;
      break;
    case 24:
      role = QPalette::ToolTipBase;
      break;
    default:
      role = QPalette::Window;
      break;
  }
  const QColor c = QGuiApplication::palette().color(group, role);
  return RGB(c.red(), c.green(), c.blue());
}

}  // namespace vq

// The cash-screen font vocabulary: a font is chosen by a size class (font
// type), each type maps to a face (a process-wide setting fed by
// SetFontFaces) and fixed pixel heights; two automatic types let a component
// take the largest size that fits. TGFont is the streamed font of panels,
// labels and button badges. GUI thread only: the face table is not guarded.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "ui/graphics.h"

namespace vq {

VQ_ENUM(TFontType, ftProp8, ftProp10, ftProp11, ftProp13, ftProp16, ftProp20, ftProp24, ftProp29, ftProp37, ftPropAuto,
        ftFixed13, ftFixed16, ftFixed20, ftFixedAuto);

// A colour property of the cash-screen classes: a distinct record named
// "TColor" over the 32-bit value (scheme and system colours have the top bit).
namespace screen {
VQ_TYPE(TColor, std::int32_t);
}  // namespace screen

// One row of the font table.
struct TFontTypeInfo {
  int Points;         // the size the type is designed at
  int ScaleHeight;    // pixel height used when scaling (ScaleFontType)
  int NominalHeight;  // pixel height of the realised font (0 for the automatic types)
};
const TFontTypeInfo& FontTypeInfo(TFontType type);

// The face of a type (automatic types answer their substitute's face).
const std::string& FontFaceName(TFontType type);
// Sets the face of every type whose bit (1 << type) is set in the 14-bit mask:
// 1016 the proportional types 3..9, 15360 the fixed ones 10..13, 7 the small ones 0..2.
void SetFontFaces(std::uint32_t mask, const std::string& face);
inline constexpr std::uint32_t kPropFontMask = 1016;
inline constexpr std::uint32_t kFixedFontMask = 15360;
inline constexpr std::uint32_t kSmallFontMask = 7;
// The face of system parameter 200 + index (0 proportional, 1 fixed, 2 small);
// an empty name puts the built-in face back.
void SetParameterFontFace(int index, const std::string& face);
// Puts the built-in faces back (tests, and a start-up without parameters).
void ResetFontFaces();

bool IsAutoFontType(TFontType type);
// Families: proportional 0..8, fixed 10..12 (any type above 9).
TFontType SmallestFontType(TFontType type);
TFontType LargestFontType(TFontType type);
// The type whose scale height best fits the scale height of type times mul/div;
// never lower than type; automatic types unchanged.
TFontType ScaleFontType(TFontType type, int div, int mul);
// The type whose face and pixel height realise type (ftPropAuto: ftProp16,
// ftFixedAuto: ftFixed16).
TFontType RealisedFontType(TFontType type);
// Pixel height at which the type is drawn (its substitute's for the automatic ones).
int RealisedPixelHeight(TFontType type);

// Character sets: the program's (follows the interface language) and the fallback.
std::uint8_t ProgramCharSet();
void SetProgramCharSet(std::uint8_t charSet);
inline constexpr std::uint8_t kFallbackCharSet = 1;

// Who a font tells about its changes (a component repaints, a badge re-measures).
class IFontOwner {
 public:
  virtual ~IFontOwner() = default;
  virtual void FontChanged() = 0;
};

class TGFont : public TPersistent {
  VQ_OBJECT(TGFont, TPersistent)

 public:
  // owner (may be null) is told of every later change; creation tells nobody.
  explicit TGFont(IFontOwner* owner = nullptr);

  TFontType FontType() const { return fontType_; }
  void SetFontType(TFontType value);
  bool Bold() const { return bold_; }
  // Forced off unless the type is ftProp13, ftProp16 or ftProp20.
  void SetBold(bool value);
  std::uint8_t CharSet() const { return charSet_; }
  // 0 is taken as 1.
  void SetCharSet(std::uint8_t value);
  screen::TColor Color() const { return screen::TColor(color_); }
  void SetColor(screen::TColor value);
  std::int32_t ColorValue() const { return color_; }

  // Copies type, bold, character set and colour without telling the owner.
  void AssignFont(const TGFont& source);
  void Assign(TPersistent* source) override;
  // The character set the font is drawn with: 1 the program's, 254 the fallback.
  std::uint8_t EffectiveCharSet() const;
  // The nominal height of the type (0 for the automatic types).
  int PixelHeight() const { return FontTypeInfo(fontType_).NominalHeight; }
  // Draws the font bold whatever its type allows (a map caption is bold at
  // every type); Bold keeps the type's rule. Not streamed, not copied.
  void SetBoldStyle(bool value);
  // Whether the realised font is bold: Bold, or the bold style above.
  bool RealisedBold() const { return bold_ || boldStyle_; }

 private:
  void Changed();
  TFontType fontType_ = ftProp8;
  bool bold_ = false;
  bool boldStyle_ = false;
  std::uint8_t charSet_ = 1;
  std::int32_t color_ = 0;
  IFontOwner* owner_ = nullptr;
};

}  // namespace vq

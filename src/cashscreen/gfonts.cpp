#include "cashscreen/gfonts.h"

#include <array>

#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr std::array<TFontTypeInfo, 14> kTable{{{5, 8, 8},
                                                {6, 10, 10},
                                                {7, 11, 11},
                                                {8, 13, 13},
                                                {10, 16, 16},
                                                {12, 20, 20},
                                                {14, 24, 24},
                                                {18, 29, 29},
                                                {24, 37, 37},
                                                {72, 16, 0},
                                                {10, 16, 13},
                                                {12, 18, 16},
                                                {15, 22, 20},
                                                {72, 16, 0}}};

std::array<std::string, 14> DefaultFaces() {
  std::array<std::string, 14> faces;
  for (int t = 0; t < 14; ++t) faces[t] = t <= 2 ? "Small Fonts" : t <= 9 ? "MS Sans Serif" : "Courier New";
  // The table spells these two so.
  faces[ftFixed16] = faces[ftFixed20] = "Courier NEW";
  return faces;
}

std::array<std::string, 14>& Faces() {
  static std::array<std::string, 14> faces = DefaultFaces();
  return faces;
}

std::uint8_t& ProgramCharSetSlot() {
  static std::uint8_t value = 204;
  return value;
}

}  // namespace

const TFontTypeInfo& FontTypeInfo(TFontType type) { return kTable.at(type); }

const std::string& FontFaceName(TFontType type) { return Faces().at(RealisedFontType(type)); }

void SetFontFaces(std::uint32_t mask, const std::string& face) {
  for (int t = 0; t < 14; ++t)
    if (mask & (1u << t)) Faces()[t] = face;
}

void SetParameterFontFace(int index, const std::string& face) {
  static constexpr std::uint32_t kMasks[] = {kPropFontMask, kFixedFontMask, kSmallFontMask};
  if (index < 0 || index > 2) return;
  if (!face.empty()) return SetFontFaces(kMasks[index], face);
  // Empty: each type of the mask gets its built-in face back.
  const std::array<std::string, 14> builtIn = DefaultFaces();
  for (int t = 0; t < 14; ++t)
    if (kMasks[index] & (1u << t)) Faces()[t] = builtIn[t];
}

void ResetFontFaces() { Faces() = DefaultFaces(); }

bool IsAutoFontType(TFontType type) { return type == ftPropAuto || type == ftFixedAuto; }
TFontType SmallestFontType(TFontType type) { return type > ftPropAuto ? ftFixed13 : ftProp8; }
TFontType LargestFontType(TFontType type) { return type > ftPropAuto ? ftFixed20 : ftProp37; }

TFontType ScaleFontType(TFontType type, int div, int mul) {
  if (IsAutoFontType(type) || div == 0) return type;
  // MulDiv: the product divided with rounding.
  const std::int64_t p = static_cast<std::int64_t>(FontTypeInfo(type).ScaleHeight) * mul;
  const std::int64_t h = (p + (p >= 0 ? div / 2 : -div / 2)) / div;
  TFontType result = type;
  while (result != LargestFontType(result) && FontTypeInfo(static_cast<TFontType>(result + 1)).ScaleHeight <= h)
    result = static_cast<TFontType>(result + 1);
  return result;
}

TFontType RealisedFontType(TFontType type) {
  if (type == ftPropAuto) return ftProp16;
  if (type == ftFixedAuto) return ftFixed16;
  return type;
}

int RealisedPixelHeight(TFontType type) { return FontTypeInfo(RealisedFontType(type)).NominalHeight; }

std::uint8_t ProgramCharSet() { return ProgramCharSetSlot(); }
void SetProgramCharSet(std::uint8_t charSet) { ProgramCharSetSlot() = charSet; }

// --- TGFont

TGFont::TGFont(IFontOwner* owner) {
  // The setters run with no owner, so creation notifies nobody.
  SetCharSet(1);
  fontType_ = ftProp16;  // differs, so the type's setter runs
  SetFontType(ftProp8);
  SetBold(false);
  SetColor(screen::TColor(0));
  owner_ = owner;
}

void TGFont::SetFontType(TFontType value) {
  if (value == fontType_) return;
  fontType_ = value;
  if (bold_ && fontType_ != ftProp13 && fontType_ != ftProp16 && fontType_ != ftProp20) bold_ = false;
  Changed();
}

void TGFont::SetBold(bool value) {
  if (fontType_ != ftProp13 && fontType_ != ftProp16 && fontType_ != ftProp20) value = false;
  if (value == bold_) return;
  bold_ = value;
  Changed();
}

void TGFont::SetBoldStyle(bool value) {
  if (value == boldStyle_) return;
  boldStyle_ = value;
  Changed();
}

void TGFont::SetCharSet(std::uint8_t value) {
  if (value == 0) value = 1;
  if (value == charSet_) return;
  charSet_ = value;
  Changed();
}

void TGFont::SetColor(screen::TColor value) {
  if (value.Value() == color_) return;
  color_ = value.Value();
  Changed();
}

void TGFont::AssignFont(const TGFont& source) {
  RestoreOnExit<IFontOwner*> detached(owner_, nullptr);
  SetFontType(source.fontType_);
  SetBold(source.bold_);
  SetCharSet(source.charSet_);
  SetColor(screen::TColor(source.color_));
}

void TGFont::Assign(TPersistent* source) {
  if (auto* font = ObjectAs<TGFont>(source)) {
    AssignFont(*font);
    return;
  }
  TPersistent::Assign(source);
}

std::uint8_t TGFont::EffectiveCharSet() const {
  if (charSet_ == 1) return ProgramCharSet();
  if (charSet_ == 254) return kFallbackCharSet;
  return charSet_;
}

void TGFont::Changed() {
  if (owner_) owner_->FontChanged();
}

VQ_BEGIN_CLASS(TGFont)
VQ_PROP(FontType, &TGFont::FontType, &TGFont::SetFontType).Default(ftProp8);
VQ_PROP(Bold, &TGFont::Bold, &TGFont::SetBold).Default(false);
VQ_PROP(CharSet, &TGFont::CharSet, &TGFont::SetCharSet).Default(1);
VQ_PROP(Color, &TGFont::Color, &TGFont::SetColor);
VQ_END_CLASS

}  // namespace vq

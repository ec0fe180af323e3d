#include "inspector/xsd/xsdcolour.h"

#include <mutex>

#include "inspector/base/propreg.h"
#include "inspector/editors/editordialogs.h"
#include "inspector/xsd/xsdeditors.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

int HexPair(std::string_view pair) {
  int value = 0;
  for (char c : pair) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return 0;
    value = value * 16 + digit;
  }
  return value;
}

// The names the colour list offers, as numbers.
bool NamedColour(std::string_view text, int64_t& colour) {
  static constexpr std::pair<const char*, int32_t> kNames[] = {
      {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
      {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
      {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF}};
  for (const auto& [name, value] : kNames)
    if (SameText(text, name)) {
      colour = value;
      return true;
    }
  return false;
}

}  // namespace

std::int64_t XsdColourNumber(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return 0;
  return HexPair(text.substr(1, 2)) + 256 * HexPair(text.substr(3, 2)) + 65536 * HexPair(text.substr(5, 2));
}

std::string XsdColourText(std::int64_t colour) {
  const auto rgb = uint32_t(SystemColourToRGBHook(uint32_t(colour)));
  return Format("#%.2X%.2X%.2X", {int32_t(rgb & 0xFF), int32_t((rgb >> 8) & 0xFF), int32_t((rgb >> 16) & 0xFF)});
}

bool TXSDvqColourEditor::AllEqual() {
  for (int i = 1; i < PropCount; ++i)
    if (XsdColourNumber(GetStrValueAt(i)) != XsdColourNumber(GetStrValueAt(0))) return false;
  return true;
}

void TXSDvqColourEditor::GetValueText(std::string& text) { text = IntToStr(XsdColourNumber(GetStrValue())); }

void TXSDvqColourEditor::internalSetValue(const std::string& value) {
  const std::string text = Trim(value);
  int64_t colour = 0;
  if (!NamedColour(text, colour) && !TryStrToInt64(text, colour)) colour = 0;
  SetStrValue(XsdColourText(colour));
}

void TXSDvqColourEditor::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex != 1) return;
  std::vector<std::string> custom;
  auto colour = static_cast<std::int32_t>(XsdColourNumber(GetStrValue()));
  if (Dialogs().RunModal(&ExecColorDialog, colour, custom)) SetValue(IntToStr(colour));
}

void RegisterXsdNamedEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterXsdEditorClass(TXSDvqColourEditor::StaticEditorClass());
    RegisterEditPropertiesMapper(TXSDvqColourEditor::StaticEditorClass(), TvqColorComboBoxProperties());
  });
}

}  // namespace vq

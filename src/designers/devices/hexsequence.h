// The byte sequence a driver parameter keeps as hexadecimal text, as the
// byte-sequence editor shows it: the same bytes as hexadecimal groups, as
// characters and as decimal groups, with a row of byte positions, kept in
// step while the user types or selects. Headless; the dialog only shows it.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The longest sequence the editor holds.
inline constexpr int32_t kMaxHexSequenceBytes = 127;

// The field kinds, by the number base of their groups (0: the characters).
inline constexpr int32_t kHexField = 16;
inline constexpr int32_t kDecField = 10;
inline constexpr int32_t kCharField = 0;

// The bytes of a text: blanks, "$", ",", ";", "H", "h" and "0x" between
// bytes are skipped; a byte is two hexadecimal digits, or one before a
// separator or the end; the first pair that is not hexadecimal ends the
// reading. At most kMaxHexSequenceBytes bytes.
std::string ParseHexSequence(std::string_view text);
// Two upper-case hexadecimal digits per byte, no separator.
std::string HexSequenceText(std::string_view bytes);

// Characters one byte takes in a field: 3 hexadecimal, 4 decimal, 1 character.
int32_t FieldByteWidth(int32_t field);

// A run of bytes and the same run as a selection of a field's text.
struct TByteRange {
  int32_t First = 0;
  int32_t Count = 0;
};
struct TFieldSelection {
  int32_t Start = 0;
  int32_t Length = 0;
};

class THexSequenceModel {
 public:
  void SetHexText(std::string_view text) { value_ = ParseHexSequence(text); }
  std::string GetHexText() const { return HexSequenceText(value_); }
  const std::string& Value() const { return value_; }

  // DOS mode: characters are shown and typed in the DOS code page; else in
  // the system 8-bit code page.
  bool OemMode() const { return oemMode_; }
  void ToggleOemMode() { oemMode_ = !oemMode_; }
  // "WIN" in DOS mode, "DOS" otherwise.
  std::string CodePageCaption() const { return oemMode_ ? "WIN" : "DOS"; }

  // The field texts (UTF-8): hexadecimal "%-2.0x " and decimal "%-3.0d "
  // groups, one character per byte (a blank for a zero byte), and the
  // positions 01 to 7F.
  std::string HexFieldText() const;
  std::string DecFieldText() const;
  std::string CharFieldText() const;
  static std::string PositionRowText();

  // A number field's text after the user changed it: the separator column
  // of every group is dropped, blank groups skipped, a group that is no
  // number skipped, a value above 255 keeps its low byte.
  void TakeNumberField(int32_t field, std::string_view text);

  // Typing a character (UTF-8) in the character field at caret over a
  // selection; the caret after the new byte. Nothing is inserted past the
  // longest sequence or for a character the code page lacks.
  int32_t TypeCharacter(std::string_view character, int32_t caret, int32_t selLength);
  // Backspace: the selection, else the byte before the caret; the new caret.
  int32_t Backspace(int32_t caret, int32_t selLength);
  // Delete: the selection, else the byte after the caret; the caret stays.
  int32_t Delete(int32_t caret, int32_t selLength);

  // The first up to kMaxHexSequenceBytes bytes of a file; raises the file
  // error when it cannot be opened.
  void LoadFromFile(const std::string& fileName);

  // The bytes a field's selection covers (at least one).
  static TByteRange SelectedBytes(int32_t field, int32_t selStart, int32_t selLength);
  // The same bytes as a selection of field (the position row is a
  // hexadecimal field).
  static TFieldSelection FieldSelection(int32_t field, TByteRange bytes);

 private:
  // The code page the characters are shown and typed in.
  int CharCodePage() const;

  std::string value_;
  bool oemMode_ = false;
};

// The DOS code page that goes with a Windows code page (866 for 1251 ...).
int DosCodePageOf(int windowsCodePage);

}  // namespace vq

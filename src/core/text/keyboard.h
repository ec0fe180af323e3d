// The on-screen keyboard's layouts (rows of 46 characters in the key order of
// that keyboard, stored as 8-bit strings in the code page of their language)
// and the process-wide keyboard state through which on-screen and physical
// keys become characters. The state also owns the Vietnamese text processor
// while Vietnamese is the second language in use. The state is used from the
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/object.h"

namespace vq {

class TStringList;
class tVietnamTextProcessor;

class tKeybLayout : public TObject {
  VQ_OBJECT(tKeybLayout, TObject)

 public:
  tKeybLayout();
  ~tKeybLayout() override;

  // Stores the row and its language code and drops KeyTexts.
  void SetRow(int32_t code, const std::string& row);
  // The text of key position (1-based): from KeyTexts when it has that many
  // lines, else the character of Row at that position, else empty.
  std::string KeyText(int position) const;
  int KeyCount() const;

  // One text per key for keys that produce more than one character (owned, optional).
  std::unique_ptr<TStringList> KeyTexts;
  std::string Row;
  int32_t Code = 0;
};

class tVQ7KeyboardState : public TObject {
  VQ_OBJECT(tVQ7KeyboardState, TObject)

 public:
  tVQ7KeyboardState();
  ~tVQ7KeyboardState() override;

  // Caption receives the caption of code (the symbols row, code 0, leaves it);
  // layout (when given) receives the row of code, the Latin rows by
  // UpperCase, lower-cased as a whole when UpperCase is false.
  void FillLayout(int32_t code, tKeybLayout* layout, std::string& caption) const;
  // FillLayout with the symbols row, the first or the second language, whichever is in use.
  void GetKeyChars(tKeybLayout* layout, std::string& caption) const;
  void SetFirstActive(bool value);
  void SetSecondLanguage(int32_t code);
  // kind: 2 for the Alt rows (second language 21 or 38, which also activates
  // the first language), 1 for Vietnamese, otherwise as the caller set it.
  void GetLayoutCaptions(tKeybLayout* layout, std::string& firstCaption, int& kind, std::string& secondCaption);
  // The character of a virtual key in the layout in use (8-bit, in the
  // layout's code page), or 0.
  char KeyToChar(int virtualKey);
  // allowed: whether keyText may be typed while Vietnamese is in use. Always false.
  bool IsLayoutKey(const std::string& keyText, bool& allowed);

  // The Vietnamese text processor, which exists exactly while the second
  // language is 42 and is in use; null otherwise.
  tVietnamTextProcessor* TextProcessor() const { return processor_.get(); }

  bool FirstActive = false;
  bool UpperCase = true;
  bool SymbolsActive = false;
  int32_t FirstLanguage = 9;
  int32_t SecondLanguage = 25;
  tKeybLayout Layout;
  bool SwitchPending = false;
  bool Enabled = true;

 private:
  void UpdateProcessor();
  std::unique_ptr<tVietnamTextProcessor> processor_;
};

// The program's keyboard state, created on first use.
tVQ7KeyboardState& KeyboardState();

// A character of the row of language code (a byte in that row's code page) as UTF-8.
std::string LayoutCharToUtf8(int32_t code, char c);

// The reference row: the position of each key named by the character of the
// English upper-case layout.
const std::string& KeyboardReferenceRow();

}  // namespace vq

// Text processors of the program's own single-line editors: the plain one
// inserts and deletes characters as they come; the Vietnamese one composes
// letters from Latin keys as the user types (doubled letters and w add the
// letter modifiers, f s r x j z set the tone of the right vowel). Texts are
// 8-bit; the Vietnamese processor works in code page 1258 with combining tone
// marks and counts positions in letters. Positions are 1-based. Not shared
// between threads: one editor (the GUI thread) drives a processor.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/object.h"

namespace vq {

class tTextProcessor : public TObject {
  VQ_OBJECT(tTextProcessor, TObject)

 public:
  // Inserts ch before position pos; the editor then moves its caret on by one.
  virtual void InsertChar(char ch, std::string& s, int32_t& pos);
  // Deletes the character at pos (nothing when pos is outside the text).
  virtual void DeleteChar(std::string& s, int32_t& pos);
  // Called when the caret was moved by other means; the plain processor ignores it.
  virtual void Reset(const std::string& s, int32_t& pos);
  // The byte index in s where character pos begins: min(pos, length + 1).
  virtual int32_t CharIndexToByteIndex(const std::string& s, int32_t pos);
  virtual int32_t CharCount(const std::string& s);
};

class tVietnamTextProcessor : public tTextProcessor {
  VQ_OBJECT(tVietnamTextProcessor, tTextProcessor)

 public:
  void InsertChar(char ch, std::string& s, int32_t& pos) override;
  void DeleteChar(std::string& s, int32_t& pos) override;
  void Reset(const std::string& s, int32_t& pos) override;
  int32_t CharIndexToByteIndex(const std::string& s, int32_t pos) override;
  int32_t CharCount(const std::string& s) override;

  // The key being processed, or the letter it became.
  char16_t Current = 0;
  // The text up to the caret while a key is processed.
  std::u16string Work;
  // The last three characters the processor produced, newest first (0: unknown).
  char16_t H1 = 0, H2 = 0, H3 = 0;
  // The caret position of the previous InsertChar.
  int32_t LastPos = 0;

 private:
  void ProcessLast(std::u16string& w, bool sequential);
  void ApplyModifier();
  void ApplyTone();
  void ToneAt(char16_t vowel, int position);
  void Replace(int position, char16_t c);
};

}  // namespace vq

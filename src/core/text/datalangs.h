// Data languages: the main and the alternative language of the reference
// data, each with a dictionary the reference server supplies ("GetLangFiles"),
// a keyboard layout and a charset; whether the alternative one is in use is
// decided process-wide or per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/text/localize.h"

namespace vq {

// The dictionaries of the two data languages; empty until loaded.
TDictionary& MainDataDict();
TDictionary& AltDataDict();

// Decides whether the alternative data language is in use. The base keeps one
// process-wide flag and ignores scope.
class tAltLanguageManager {
 public:
  virtual ~tAltLanguageManager() = default;
  virtual bool IsActive();
  virtual void SetActive(bool active, int scope);

 protected:
  bool active_ = false;
};

// Lets a thread choose for itself: scope bit 0 sets the thread's own state;
// otherwise the thread's state is cleared and the process-wide flag set.
class tThreadAltLanguageManager : public tAltLanguageManager {
 public:
  bool IsActive() override;
  void SetActive(bool active, int scope) override;
};

// Replaces the manager (the thread-aware one is installed at start); null removes it.
void SetAltLanguageManager(std::unique_ptr<tAltLanguageManager> manager);

bool IsAltLanguageActive();
void SetAltLanguageActive(bool active, int scope);

// Loads both dictionaries from serverName's "GetLangFiles" (main content,
// alternative content, main file name, alternative file name). A failure
// reports 803 and leaves both dictionaries as they were.
void LoadDataLanguages(const std::string& serverName);
// Reads the decoded older language text (lines as they are) into dictionary,
// Ext from fileName's extension as given; empty content resets it.
void LoadDataDict(TDictionary& dictionary, const std::string& content, const std::string& fileName);
// Empties dictionary: no file, ".ENG", "English", keyboard 00000409.
void ResetDataDict(TDictionary& dictionary);

// result := text, or its translation in the chosen data language.
void TranslateDataText(const std::string& text, bool useAlt, std::string& result);
void TranslateCurDataText(const std::string& text, std::string& result);

// Charset and keyboard of the data language in use.
std::int32_t GetDataLangCharset();
std::string GetDataLangKbdName();
// 1024 without a keyboard name, else its low 16 bits read as hexadecimal;
// raises EConvertError for a name that is not hexadecimal.
std::uint16_t GetDataLangLayoutId();

// The keyboard layout id a mode asks for: 1 main, 2 alternative, 3 the first
// of them with a Latin-script charset (0, 238, 186), else "00000009"; empty
// for other modes.
std::string LanguageKeyboardId(int mode);
// This system has no switchable keyboard layouts: a layout is never found, so
// 804 is reported once per run and the answer is false.
bool ActivateKeyboardLayoutByName(const std::string& layoutId);
// Mode 0 does nothing and answers true; other modes activate their layout.
bool ActivateLanguageKeyboard(int mode);

}  // namespace vq

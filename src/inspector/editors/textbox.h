// The text box (form TextBox): a text with Copy, Save, Load, Cancel and Ok,
// saving and loading in the encoding of the chosen file filter: UTF-16
// little- or big-endian, UTF-8 with or without a byte-order mark, or the
// system's 8-bit code page (through iconv). TTextBoxModel is the box without
// widgets; files read into it are size-checked first. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "rtl/hook.h"

class QPlainTextEdit;

namespace vq {

class TUserDialogs;

enum TTBEncoding : uint8_t { tbeUnicode, tbeANSI, tbeUTF8, tbeBOMUtf8, tbeUnicodeS, tbeUndefined };

// The bytes a save writes for a UTF-8 text: the encoding's byte-order mark
// (none for tbeUTF8 and the code page), then the text in its character set.
std::string EncodeTextBoxText(std::string_view text, TTBEncoding encoding);
// The UTF-8 text a load reads: a byte-order mark decides, else the
// encoding's character set (the code page for tbeUndefined).
std::string DecodeTextBoxBytes(std::string_view bytes, TTBEncoding encoding);

class TTextBoxModel {
 public:
  std::string Caption = "TextBox";
  std::string Text;
  bool ReadOnly = false;
  // "Caption|mask|Caption|mask..." as the file dialogs take it.
  std::string Filter = "All|*.*";
  std::string DefaultExt;
  std::vector<TTBEncoding> Encodings{tbeUndefined};

  // The encoding of a 1-based filter index: the only entry when there is one.
  TTBEncoding EncodingOf(int filterIndex) const;
  // Writes the text to the file; raises on a file error.
  void SaveToFile(const std::string& fileName, int filterIndex) const;
  // Replaces the text with the file's; a file above kMaxTextBoxFile or
  // unreadable raises and leaves the text.
  void LoadFromFile(const std::string& fileName, int filterIndex);
};

inline constexpr int64_t kMaxTextBoxFile = 16 << 20;

// Asks for a file name to save (save) or load; empty when cancelled.
// filterIndex (1-based) comes back as chosen.
std::string DefaultTextBoxFileName(const TTextBoxModel& box, bool save, int& filterIndex);

// Shows the box modally; true when closed with Ok (the text then is the
// box's). Its file questions and errors go through dialogs (the opener's).
bool DefaultShowTextBox(TTextBoxModel& box, TUserDialogs& dialogs);

class TTextBox : public QDialog {
  Q_OBJECT
 public:
  TTextBox(TTextBoxModel& box, TUserDialogs& dialogs, QWidget* parent = nullptr);
  QPlainTextEdit* Memo() const { return memo_; }
  // The memo's text into the model (Ok).
  void TakeText();
  void Save();
  void Load();

 private:
  TTextBoxModel& box_;
  TUserDialogs& dialogs_;
  QPlainTextEdit* memo_;
};

}  // namespace vq

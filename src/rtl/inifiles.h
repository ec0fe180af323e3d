// Ini files with the Windows semantics the program relies on: sections and
// keys match without regard to ASCII case, values are kept as written (blanks
// around them trimmed), and changes edit the file in place so every other
// byte (comments, blank lines, spelling, line ends) stays as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"

namespace vq {

class TStrings;

VQ_DECLARE_EXCEPTION(EIniFileException, Exception);

// The ini image and its operations; TMemIniFile writes on UpdateFile,
// TIniFile on every change. Not thread-safe.
class TCustomIniFile {
 public:
  virtual ~TCustomIniFile();
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // The value of the first matching key of the first matching section, or
  // `fallback` when there is none.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view fallback) const;
  // Changes the value in place, or adds the key after the section's last key,
  // or adds the section at the end. Raises EIniFileException for a section
  // or key that cannot be written back unchanged (line breaks, "=" in a key,
  // "]" in a section) and for a value with line breaks.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // Decimal, "$" or "0x" hexadecimal; `fallback` when the text is no integer.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t fallback) const;
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  // An integer (non-zero is true) or "true"/"false"; `fallback` otherwise.
  bool ReadBool(std::string_view section, std::string_view ident, bool fallback) const;
  // Writes "1" or "0".
  void WriteBool(std::string_view section, std::string_view ident, bool value);
  // Accepts "." and the format settings' decimal separator; writes ".", so
  // the file does not depend on the user's locale.
  double ReadFloat(std::string_view section, std::string_view ident, double fallback) const;
  void WriteFloat(std::string_view section, std::string_view ident, double value);

  // Key names of a section, in file order and as spelled there.
  void ReadSection(std::string_view section, TStrings& keys) const;
  // Section names in file order, each once.
  void ReadSections(TStrings& sections) const;
  // "Key=Value" lines of a section.
  void ReadSectionValues(std::string_view section, TStrings& values) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // Removes every section of that name with all its lines.
  void EraseSection(std::string_view section);
  // Removes the key's lines from the section.
  void DeleteKey(std::string_view section, std::string_view ident);

  // Writes the image to the file (through a temporary file and a rename, so a
  // crash leaves the old or the new file). Raises EFCreateError on failure.
  virtual void UpdateFile();

 protected:
  // Loads the file; a missing file gives an empty image. Raises EFOpenError
  // when the file exists but cannot be read.
  explicit TCustomIniFile(std::string fileName);
  // Called after each change.
  virtual void Changed() {}

 private:
  struct Image;
  std::string fileName_;
  std::unique_ptr<Image> image_;
};

// Changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}
};

// Every change is written to the file at once.
class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {}

 protected:
  void Changed() override { UpdateFile(); }
};

// The program's own ini file, a setting of the process: each program (the
// manager, the reference server, the tools) names its file at start-up and
// the units that read settings ask for it here.
// The name set last; empty until the program names its file.
std::string ProgramIniFileName();
void SetProgramIniFileName(std::string fileName);
// Chooses the program's ini file from its command line: the first argument
// when it names an existing file, else defaultName. Sets and answers it.
std::string SelectProgramIniFile(int argc, const char* const* argv, std::string_view defaultName);

}  // namespace vq

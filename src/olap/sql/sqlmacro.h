// The SQL macro preprocessor of cube queries: conditional sections, simple
// and parameterised macros, continued definitions and file inclusion, line
// by line, with comments removed only from directive text.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

VQ_DECLARE_EXCEPTION(ePreprocess, Exception);

// A character of an SQL name: letters, digits, '_' and '$'.
inline bool IsSqlWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// One macro: its body with every parameter occurrence cut out, and where
// (in the cut body) each occurrence stood and which parameter it was.
struct tMacroInfo {
  std::string Name;
  std::string Body;
  int ParamCount = 0;
  std::vector<int> Positions;
  std::vector<int> ParamIndexes;
};

// The macro table, in the order of first definition. Without case
// sensitivity names, parameters and the searched text compare upper-cased.
class tSQLDefines {
 public:
  explicit tSQLDefines(bool caseSensitive = true) : caseSensitive_(caseSensitive) {}
  // Expands the macros already defined in body first; replaces a macro of
  // the same name in its place. Raises ePreprocess beyond 50 parameters or
  // 50 parameter occurrences.
  void Define(const std::string& name, const std::vector<std::string>& params, const std::string& body);
  bool IsDefined(const std::string& name) const;
  void Undefine(const std::string& name);
  void Clear() { macros_.clear(); }
  bool CaseSensitive() const { return caseSensitive_; }
  const std::vector<tMacroInfo>& Macros() const { return macros_; }
  // The text with every macro expanded (bodies are scanned again). A text
  // that keeps expanding past a cap (a macro reaching itself) raises.
  std::string Expand(const std::string& text) const;

 private:
  bool caseSensitive_;
  std::vector<tMacroInfo> macros_;
};

// Replaces text by its processed form. With a table the definitions the text
// makes stay in it. "#INCLUDE" reads a file by a relative name inside the
// include folder only. On error raises ePreprocess ("... in line n"); text
// then holds the output made before the failing line.
void PreprocessSQL(std::string& text, tSQLDefines* defines = nullptr);

// The folder include names are resolved in (the current folder by default).
void SetSQLIncludeFolder(const std::string& folder);

}  // namespace vq

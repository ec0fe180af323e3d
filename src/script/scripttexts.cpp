#include "script/scripttexts.h"

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "rtl/format.h"
#include "rtl/varrec.h"
#include "script/engine/engine.h"

namespace vq::script {

namespace {

const char* CompileTemplate(int code) {
  switch (code) {
    case ecUnknownIdentifier:
      return "Unknown identifier %s";
    case ecDuplicateIdentifier:
      return "Duplicate identifier %s";
    case ecUnknownType:
      return "Unknown type %s";
    case ecInternalError:
      return "Internal error (%s)";
    case ecLabelNotSet:
      return "Label %s not set";
    case ecUnsatisfiedForward:
      return "Unsatisfied Forward %s";
    default:
      return nullptr;
  }
}

// The template with " at line %d." or ".", translated, then formatted.
std::string Line(const char* tmpl, const std::string* param, int line) {
  std::string pattern = tmpl;
  // The engine's own texts may hold "%": they are not templates.
  if (!param) {
    std::string escaped;
    for (char c : pattern) {
      escaped += c;
      if (c == '%') escaped += '%';
    }
    pattern = escaped;
  }
  pattern += line < 0 ? "." : " at line %d.";
  pattern = Translate(pattern);
  if (param && line >= 0) return Format(pattern, {*param, line});
  if (param) return Format(pattern, {*param});
  if (line >= 0) return Format(pattern, {line});
  return Format(pattern, {});
}

}  // namespace

void ScriptCompileErrorsText(const TScriptEngine& compiler, int lineOffset, std::string& text) {
  text.clear();
  for (const TCompilerMessage& m : compiler.Messages()) {
    if (m.Kind != TMessageKind::mkError) continue;
    const int line = m.Row - lineOffset;
    if (const char* tmpl = CompileTemplate(m.Code))
      text += Line((std::string("[Error] ") + tmpl).c_str(), &m.Param, line);
    else
      text += "[Error] " + Line(m.Text.c_str(), nullptr, line);
    text += "\r\n";
  }
}

void ScriptRuntimeErrorText(const TScriptEngine& executor, int lineOffset, std::string& text) {
  const TRuntimeError& e = executor.LastError();
  const int line = e.Row - lineOffset;
  if (e.Code == erCannotImport)
    text = Line("Cannot Import %s", &e.Param, line);
  else if (e.Code == erException)
    text = Line("Exception: %s", &e.Param, line);
  else
    text = Line(e.Text.c_str(), nullptr, line);
}

}  // namespace vq::script

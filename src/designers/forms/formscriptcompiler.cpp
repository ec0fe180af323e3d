#include "designers/forms/formscriptcompiler.h"

#include <set>

#include "script/engine/engine.h"
#include "script/scriptsmanager.h"

namespace vq {

namespace {

// The manager counts positions from 1 in a text whose lines end in CR LF;
// the editor counts from 0 with line feeds only.
std::int64_t EditorPosition(const std::vector<std::string>& program, int position) {
  if (position <= 0) return -1;
  std::int64_t left = position - 1, offset = 0;
  for (const std::string& line : program) {
    const std::int64_t length = std::int64_t(line.size());
    if (left <= length) return offset + left;
    left -= length + 2;
    offset += length + 1;
    if (left < 0) return offset - 1;
  }
  return offset;
}

void CopyMessages(const std::vector<std::string>& program, script::TvqScriptMessageList& from,
                  std::vector<TScriptMessage>& to) {
  for (int i = 0; i < from.Count(); ++i)
    to.push_back({from.Items(i)->Text, EditorPosition(program, from.Items(i)->Position)});
}

// The path step of a button panel's new-path event is a plain object, which
// the namespaces do not declare; its handler heading names it, so the
// executor checking handlers declares it after the namespaces, once per
// executor (executors live as long as the manager).
void DeclarePathItem(script::TvqScriptExecutor& executor) {
  static std::set<const script::TvqScriptExecutor*> done;
  if (!done.insert(&executor).second) return;
  script::TScriptEngine& engine = executor.Engine();
  engine.OnCompileImport = [declare = std::move(engine.OnCompileImport)](script::TScriptEngine& e) {
    if (declare) declare(e);
    if (!e.HasClass("TPathItem")) e.AddClass("TPathItem", "TObject");
  };
}

}  // namespace

TScriptCompileResult TEngineFormScriptCompiler::Compile(const std::string& scriptName,
                                                        const std::vector<std::string>& program) {
  script::TvqScriptsManager& manager = script::ScriptsManager();
  if (manager.CanCompile(scriptName)) DeclarePathItem(manager.GetExecutor(scriptName));
  TScriptCompileResult result;
  result.Ok = manager.CompileScript(scriptName, program) != -1;
  CopyMessages(program, manager.GetErrors(scriptName), result.Errors);
  CopyMessages(program, manager.GetWarnings(scriptName), result.Warnings);
  CopyMessages(program, manager.GetHints(scriptName), result.Hints);
  if (result.Ok) {
    script::TvqProcedureNames& names = manager.GetProcedureNames(scriptName);
    for (int i = 0; i < names.Count(); ++i) result.Procedures.push_back(names.Names(i));
  }
  return result;
}

}  // namespace vq

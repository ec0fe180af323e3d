#include "designers/formscriptcompiler.h"

#include "script/engine/engine.h"

namespace vq {

namespace {

// What the handler headings name: the screen classes and the few types.
void DeclareHandlerTypes(script::TScriptEngine& engine) {
  engine.AddClass("TObject", "");
  for (const auto& [name, parent] : {std::pair{"TPersistent", "TObject"},
                                     {"TComponent", "TPersistent"},
                                     {"TVisualComponent", "TComponent"},
                                     {"TBasePanel", "TVisualComponent"},
                                     {"TGCustomButton", "TBasePanel"},
                                     {"TCustomNumEditor", "TBasePanel"},
                                     {"TReferentItem", "TObject"},
                                     {"TPathItem", "TObject"},
                                     {"TVQCardInfo", "TPersistent"}})
    engine.AddClass(name, parent);
  engine.AddType("TEditType", "(etNone, etAdd, etChange, etDelete)");
  engine.AddType("TVerifyType", "(vtNone, vtOrder, vtPay)");
  engine.AddType("TColor", "integer");
}

}  // namespace

TScriptCompileResult TEngineFormScriptCompiler::Compile(const std::string&, const std::vector<std::string>& program) {
  script::TScriptEngine engine;
  engine.OnCompileImport = &DeclareHandlerTypes;
  std::string text;
  for (const std::string& line : program) text += line + "\n";
  TScriptCompileResult result;
  result.Ok = engine.Compile(text);
  for (const script::TCompilerMessage& m : engine.Messages()) {
    TScriptMessage message{m.MessageToString(), m.Pos > 0 ? m.Pos - 1 : -1};
    switch (m.Kind) {
      case script::TMessageKind::mkError:
        result.Errors.push_back(message);
        break;
      case script::TMessageKind::mkWarning:
        result.Warnings.push_back(message);
        break;
      case script::TMessageKind::mkHint:
        result.Hints.push_back(message);
        break;
    }
  }
  if (result.Ok)
    for (const script::TProcedureInfo& p : engine.Procedures())
      if (!p.Native && p.Name != "!MAIN") result.Procedures.push_back(p.Name);
  return result;
}

}  // namespace vq

// vq7-script: checks a script file with the compiler's messages, or runs its
// main block or one of its procedures within limits, against every
// registered namespace.
//   vq7-script check [--references DATABASE] FILE
//   vq7-script run [--references DATABASE] [--max-steps N] [--max-depth N] [--max-memory BYTES] [--timeout MS]
//                  [--allow-http] FILE [PROC [ARG...]]
// With --references the collections of a references database (a reference
// server's vq7.sqlite) are loaded first, so scripts see that data.
// HTTP requests of the script are refused unless --allow-http is given.
// or runs a price formula with inputs by name and prints its PRICE:
//   vq7-script price FORMULA [NAME=VALUE...]
// or compiles every script item of a references database with the executor
// of its kind, as the manager's script editor does, one line per item:
//   vq7-script check-items --references DATABASE
// or compiles a screen's event handlers through the scripts manager, as the
// form designer checks them:
//   vq7-script handlers [--references DATABASE] FILE
// or runs one input through the card-reader algorithms as the manager's MCR
// test window does, printing one "ident/parameter" line per result:
//   vq7-script mcr [--references DATABASE] DEVTYPE DEVID INPUT
// GUI declares the cash screen's components as on the manager; the tool runs
// Qt on the offscreen platform unless QT_QPA_PLATFORM names another, and its
// dialogs answer at once: it shows nothing.
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cashscreen/cashscreenhelper.h"
#include "cashscreen/screenio.h"
#include "common/refsdatabase.h"
#include "core/text/localize.h"
#include "domain/halls/schemecolors.h"
#include "domain/periphery/scripts.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/guins.h"
#include "script/httpns.h"
#include "script/kindexecutors.h"
#include "script/mcrexecutor.h"
#include "script/pricelang.h"
#include "script/scriptsmanager.h"
#include "script/scripttexts.h"
#include "script_qt/guiscreen.h"
#include "ui/password.h"
#include "ui/stdhooks.h"

namespace {

using vq::script::TScriptEngine;
using vq::script::TValue;
using TClass = TScriptEngine::TValueClass;

// Qt's notices about the platform (an unset runtime folder, fonts) would mix
// with the tool's results; only its critical and fatal messages get through.
QtMessageHandler qtDefaultHandler = nullptr;
void KeepQtQuiet(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) qtDefaultHandler(type, context, text);
}

// The screen's answers as on the manager: texts through the interface
// dictionary, system colours from the colour scheme; the tool sets no
// employee passwords.
void InstallScreenAnswers() {
  vq::ResStringTranslateHook.Set([](std::string_view text) { return vq::Translate(text); });
  vq::ColorSchemeHook.Set([](int index) {
    const std::optional<std::uint32_t> colour = vq::SchemeColor(index);
    return colour ? std::optional<vq::TColor>(*colour) : std::nullopt;
  });
  vq::SetEmployeePasswordHook(
      [](const std::string&, const std::string&) { throw vq::Exception("vq7-script sets no employee passwords"); });
}

// The GUI namespace over the cash screen's component classes, as the manager registers it.
void RegisterGUI() {
  vq::RegisterCashScreenClasses();
  vq::script::RegisterGUINameSpace();
  vq::script::InstallGUIScreen();
  vq::InstallCashScreenCardScripts();
}

int Usage(const std::string& why) {
  std::cerr << "vq7-script: " << why << "\n"
            << "usage: vq7-script check [--references DATABASE] FILE\n"
            << "       vq7-script run [--references DATABASE] [--max-steps N] [--max-depth N] [--max-memory BYTES] "
               "[--timeout MS] [--allow-http] FILE [PROC [ARG...]]\n"
            << "       vq7-script price FORMULA [NAME=VALUE...]\n"
            << "       vq7-script check-items --references DATABASE\n"
            << "       vq7-script handlers [--references DATABASE] FILE\n"
            << "       vq7-script mcr [--references DATABASE] DEVTYPE DEVID INPUT\n";
  return 2;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool ParseCount(const std::string& text, int64_t& out) {
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

void PrintMessages(const TScriptEngine& engine) {
  std::string errors;
  vq::script::ScriptCompileErrorsText(engine, 0, errors);
  std::cout << errors;
  for (const auto& m : engine.Messages()) {
    if (m.Kind == vq::script::TMessageKind::mkError) continue;
    const char* kind = m.Kind == vq::script::TMessageKind::mkHint ? "[Hint] " : "[Warning] ";
    std::cout << kind << m.Text << " at line " << m.Row << ".\r\n";
  }
}

bool ToArgument(const TScriptEngine& engine, int proc, int i, const std::string& text, TValue& out) {
  switch (engine.ValueClass(proc, i)) {
    case TClass::vcInteger: {
      int64_t v = 0;
      const bool neg = !text.empty() && text[0] == '-';
      if (!ParseCount(neg ? text.substr(1) : text, v)) return false;
      out = TValue::Int(neg ? -v : v);
      return true;
    }
    case TClass::vcBoolean: {
      std::string u;
      for (char c : text) u += char(std::toupper(static_cast<unsigned char>(c)));
      if (u != "TRUE" && u != "FALSE") return false;
      out = TValue::Int(u == "TRUE");
      return true;
    }
    case TClass::vcString:
      out = TValue::Str(text);
      return true;
    default:
      return false;
  }
}

std::string ResultText(const TScriptEngine& engine, int proc, const TValue& v) {
  switch (engine.ValueClass(proc, -1)) {
    case TClass::vcInteger:
      return std::to_string(v.I);
    case TClass::vcBoolean:
      return v.I ? "True" : "False";
    case TClass::vcChar:
      return std::string(1, char(v.I));
    case TClass::vcFixed:
      return vq::script::FixedToText(v.I);
    case TClass::vcFloat: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.15g", v.D);
      return buf;
    }
    case TClass::vcString:
      return v.Text();
    default:
      return "(value)";
  }
}

int Check(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("check takes one FILE");
  std::string text;
  if (!ReadFile(args[0], text)) return Usage("cannot read " + args[0]);
  RegisterGUI();
  vq::script::TCommonScriptExecutor executor;
  TScriptEngine* engine = &executor.Engine();
  const bool ok = engine->Compile(text);
  PrintMessages(*engine);
  return ok ? 0 : 1;
}

int Run(const std::vector<std::string>& args) {
  size_t i = 0;
  int64_t maxSteps = -1, maxDepth = -1, maxMemory = -1, timeout = -1;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    const std::string opt = args[i];
    if (opt == "--allow-http") {
      vq::ProgramSettings().SetValue(vq::script::kAllowHTTPSetting, "1");
      ++i;
      continue;
    }
    int64_t* target = opt == "--max-steps"    ? &maxSteps
                      : opt == "--max-depth"  ? &maxDepth
                      : opt == "--max-memory" ? &maxMemory
                      : opt == "--timeout"    ? &timeout
                                              : nullptr;
    if (!target) return Usage("unknown option " + opt);
    if (i + 1 >= args.size() || !ParseCount(args[i + 1], *target) || *target <= 0)
      return Usage(opt + " needs a positive number");
    i += 2;
  }
  if (i >= args.size()) return Usage("run needs a FILE");
  std::string text;
  if (!ReadFile(args[i], text)) return Usage("cannot read " + args[i]);
  ++i;
  RegisterGUI();
  vq::script::TCommonScriptExecutor executor;
  TScriptEngine* engine = &executor.Engine();
  if (maxSteps > 0) engine->Limits.MaxSteps = maxSteps;
  if (maxDepth > 0) engine->Limits.MaxDepth = int(std::min<int64_t>(maxDepth, 1 << 30));
  if (maxMemory > 0) engine->Limits.MaxMemory = maxMemory;
  if (timeout > 0) {
    engine->Limits.TimeoutMs = timeout;
    engine->Limits.NowMs = [] { return vq::CurrentClock().NowMs(); };
  }
  if (!engine->Compile(text)) {
    PrintMessages(*engine);
    return 1;
  }
  bool ok;
  std::string resultLine;
  vq::script::GlobalScriptNamespaces().BindRuntimeObjects(&executor, *engine);
  if (i >= args.size()) {
    ok = engine->RunMain();
  } else {
    const std::string name = args[i++];
    const int proc = engine->FindProcedure(name);
    if (proc < 0) return Usage("no procedure " + name);
    const int count = engine->ParamCount(proc);
    if (int(args.size() - i) != count) return Usage(name + " takes " + std::to_string(count) + " argument(s)");
    std::vector<TValue> values(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
      if (!ToArgument(*engine, proc, k, args[i + size_t(k)], values[size_t(k)]))
        return Usage("argument " + std::to_string(k + 1) + " of " + name + " is not a valid " +
                     engine->ParamTypeName(proc, k) + " value (integer, Boolean and string parameters only)");
    TValue result;
    ok = engine->RunProcedure(proc, values, &result);
    if (ok && engine->IsFunction(proc)) resultLine = ResultText(*engine, proc, result);
    if (ok && engine->IsFunction(proc)) std::cout << resultLine << "\n";
  }
  if (!ok) {
    std::string error;
    vq::script::ScriptRuntimeErrorText(*engine, 0, error);
    std::cerr << "[Runtime error] " << error << "\n";
    return 3;
  }
  return 0;
}

// PRICE and the inputs not named start null; a value that is not a number is a string.
int Price(const std::vector<std::string>& args) {
  if (args.empty()) return Usage("price needs a FORMULA");
  std::map<std::string, vq::TFormulaValue> inputs;
  for (size_t i = 1; i < args.size(); ++i) {
    const auto eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0) return Usage("an input is NAME=VALUE, not " + args[i]);
    const std::string value = args[i].substr(eq + 1);
    double number = 0;
    inputs[vq::UpperCase(args[i].substr(0, eq))] =
        vq::TryStrToFloat(value, number) ? vq::TFormulaValue::Num(number) : vq::TFormulaValue::Str(value);
  }
  vq::TPriceScript script;
  script.SetLines(args[0]);
  if (!script.Compile()) {
    std::cerr << script.ErrorText() << "\n";
    return 1;
  }
  script.OnGetVarValue = [&](vq::TPriceScript& s, const std::string& name) {
    auto it = inputs.find(vq::UpperCase(name));
    return it != inputs.end() ? it->second : s.GetVariable(name);
  };
  try {
    script.Execute();
  } catch (const vq::Exception& e) {
    std::cerr << e.Message() << "\n";
    return 1;
  }
  const vq::TFormulaValue price = script.GetVariable("PRICE");
  std::cout << (price.IsNull() ? std::string("null") : price.ToText()) << "\n";
  return 0;
}

// Every script item of the references whose kind the manager checks; 1 when one fails.
int CheckItems() {
  RegisterGUI();
  vq::TReferentCollection* scripts = vq::GetCollectionByRefNo(vq::kScriptsRefNo, true, true);
  vq::script::TManagerScriptsExecutor manager;
  int failed = 0;
  for (int32_t i = 0; i < scripts->GetCount(); ++i) {
    auto* item = vq::ObjectAs<vq::TVQ7PasScript>(static_cast<vq::TObject*>(scripts->Item(i)));
    if (!item || item->GetIdent() == 0) continue;
    std::vector<std::string> lines;
    for (int k = 0; k < item->GetSomeScript()->Count(); ++k) lines.push_back(item->GetSomeScript()->Strings(k));
    std::string verdict;
    try {
      verdict = manager.CompileItemScript(item, lines) ? "ok" : "failed";
      if (verdict != "ok")
        for (const std::string& m : manager.ScriptMessages()) verdict += " " + m;
    } catch (const vq::Exception& e) {
      verdict = "not checked: " + e.Message();
    }
    if (verdict != "ok" && verdict.rfind("not checked", 0) != 0) ++failed;
    std::cout << item->GetIdent() << " " << item->GetName() << ": " << verdict << "\n";
  }
  return failed == 0 ? 0 : 1;
}

// A screen's event handlers compiled as the form designer checks them: the
// messages with their positions, then the handlers; 1 when it fails.
int Handlers(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage("handlers takes one FILE");
  std::string text;
  if (!ReadFile(args[0], text)) return Usage("cannot read " + args[0]);
  RegisterGUI();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const char* name = "FormEventsTest";
  auto& manager = vq::script::ScriptsManager();
  const bool ok = manager.CompileScript(name, lines) >= 0;
  for (auto* list : {&manager.GetErrors(name), &manager.GetWarnings(name), &manager.GetHints(name)})
    for (int i = 0; i < list->Count(); ++i)
      std::cout << list->Items(i)->Text << " at " << list->Items(i)->Position << "\n";
  const auto& procedures = manager.GetProcedureNames(name);
  std::cout << "handlers:";
  for (int i = 0; i < procedures.Count(); ++i) std::cout << " " << procedures.Names(i);
  std::cout << "\n";
  return ok ? 0 : 1;
}

// The results of one input; an error's text and status 1 when processing raised.
int Mcr(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage("mcr takes DEVTYPE DEVID INPUT");
  int32_t type = 0, device = 0;
  if (!vq::TryStrToInt(args[0], type) || !vq::TryStrToInt(args[1], device))
    return Usage("DEVTYPE and DEVID are numbers");
  RegisterGUI();
  vq::script::TMcrExecutor executor;
  vq::script::TMCRParseResult results(args[2], int16_t(device));
  if (!executor.ProcessInput(type, int16_t(device), &results, args[2])) {
    std::cerr << "vq7-script: the input was not processed\n";
    return 1;
  }
  for (int i = 0; i < results.Count(); ++i) std::cout << results.Get(i) << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("missing command");
  const std::string command = args[0];
  args.erase(args.begin());
  // The references come first: the namespaces declare what they find.
  std::string database;
  const bool withNamespaces =
      command == "check" || command == "run" || command == "check-items" || command == "mcr" || command == "handlers";
  if (withNamespaces && !args.empty() && args[0] == "--references") {
    if (args.size() < 2) return Usage("--references needs a DATABASE");
    database = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  // The screen's components are widgets, shown nowhere; Qt sees none of our arguments.
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  std::unique_ptr<QApplication> application;
  if (withNamespaces) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qtDefaultHandler = qInstallMessageHandler(&KeepQtQuiet);
    application = std::make_unique<QApplication>(qtArgc, qtArgv);
    InstallScreenAnswers();
  }
  vq::TTask0Scope task0;
  std::unique_ptr<vq::tools::TReferencesDatabase> references;
  try {
    if (!database.empty())
      references = std::make_unique<vq::tools::TReferencesDatabase>(database, "vq7-script", "VQ7SCRIPT");
    if (command == "check") return Check(args);
    if (command == "run") return Run(args);
    if (command == "check-items") return references ? CheckItems() : Usage("check-items needs --references DATABASE");
    if (command == "mcr") return Mcr(args);
    if (command == "handlers") return Handlers(args);
  } catch (const vq::Exception& e) {
    std::cerr << "vq7-script: " << e.ClassName() << ": " << e.Message() << std::endl;
    return 1;
  }
  if (command == "price") return Price(args);
  return Usage("unknown command " + command);
}

#include "script/scriptsmanager.h"

#include <algorithm>

#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"
#include "script/engine/engine.h"
#include "script/guins.h"
#include "script/namespaces.h"
#include "script/vq7ns.h"

namespace vq::script {

VQ_BEGIN_CLASS(TvqScriptExecutor)
VQ_END_CLASS

TvqScriptMessageData* TvqScriptMessageList::Items(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  return items_[size_t(index)].get();
}

void TvqScriptMessageList::Add(int position, std::string text) {
  items_.push_back(std::make_unique<TvqScriptMessageData>(position, std::move(text)));
}

namespace {

bool NameLess(const std::string& a, std::string_view b) { return CompareText(a, b) < 0; }

// What the namespaces declare follows the registry, the installed screen
// and the data of the collections (item classes, script constants).
uint64_t DeclarationsVersion() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(uint64_t(GlobalScriptNamespaces().NamespaceCount()));
  mix(uint64_t(reinterpret_cast<uintptr_t>(GUIScreenHook())));
  for (int i = 0; i < GlobalScriptNamespaces().NamespaceCount(); ++i)
    mix(uint64_t(reinterpret_cast<uintptr_t>(GlobalScriptNamespaces().NamespaceAt(i))));
  if (TAllReferences* all = AllReferences())
    for (int i = 0; i < all->Count(); ++i) {
      TReferentCollection* c = all->GetCollection(i);
      mix(uint64_t(reinterpret_cast<uintptr_t>(c)));
      if (c) {
        mix(c->GetDataVersion());
        mix(c->IsLoaded() ? 1 : 0);
        mix(uint64_t(c->GetCount()));
      }
    }
  return h;
}

}  // namespace

int TvqProcedureNames::IndexOf(std::string_view name) const {
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const auto& item, std::string_view n) { return NameLess(item.first, n); });
  return it != items_.end() && SameText(it->first, name) ? int(it - items_.begin()) : -1;
}

void TvqProcedureNames::Add(std::string name, int number) {
  auto it = std::lower_bound(items_.begin(), items_.end(), name,
                             [](const auto& item, std::string_view n) { return NameLess(item.first, n); });
  items_.insert(it, {std::move(name), number});
}

TvqScriptExecutor::TvqScriptExecutor() : engine_(std::make_unique<TScriptEngine>()) {
  TScriptEngine& e = *engine_;
  // Every registered namespace takes part, the GUI namespace included.
  e.OnCompileImport = [this](TScriptEngine& engine) {
    if (!declaring_) return;
    GlobalScriptNamespaces().RegisterCompileTimeTypes(nullptr, engine);
    GlobalScriptNamespaces().RegisterRuntimeClasses(nullptr, engine);
  };
  // The VQ7 function set once more; the engine keeps the first of each
  // declaration, so their meaning stays that of the namespaces.
  e.OnCompileStart = [this](TScriptEngine& engine) {
    if (!declaring_) return;
    GlobalScriptNamespaces().RegisterCompileTimeFunctions(nullptr, engine);
    RegisterStandardScriptFunctions(engine);
  };
  e.OnBeforeRun = [](TScriptEngine& engine) { GlobalScriptNamespaces().BindRuntimeObjects(nullptr, engine); };
  e.OnAfterCall = [](TScriptEngine&, const TAfterCallInfo& info) {
    GlobalScriptNamespaces().AfterPropertyCall(info.Name, info.Write, info.Ok, *info.Call);
  };
  e.Limits.NowMs = [] { return CurrentClock().NowMs(); };
  e.OnExportCheck = [](std::string_view name) { return name != "!MAIN"; };
}

TvqScriptExecutor::~TvqScriptExecutor() = default;

bool TvqScriptExecutor::CompileScriptLines(const std::vector<std::string>& lines) {
  if (busy_) return false;
  hints_.Clear();
  errors_.Clear();
  warnings_.Clear();
  procedureNames_.Clear();
  text_.clear();
  if (lines.empty()) return true;
  text_ = lines;
  std::string program;
  for (const std::string& line : text_) program += line + "\r\n";

  // Busy while compiling: a compilation started from inside gets another executor.
  busy_ = true;
  const ScopeExit notBusy([this] { busy_ = false; });
  bool ok = false;
  try {
    // The declarations stay in the engine while the registry and the
    // collections' data are unchanged; otherwise they are made anew.
    const uint64_t version = DeclarationsVersion();
    declaring_ = !declared_ || version != declaredVersion_;
    if (declaring_) engine_->ClearImports();
    declared_ = false;
    ok = engine_->Compile(program);
    declared_ = true;
    declaredVersion_ = version;
  } catch (const std::exception& e) {
    // Compilation never raises; a failure with a text keeps it.
    if (*e.what()) errors_.Add(0, std::string("[Error] : ") + e.what());
  }
  for (const TCompilerMessage& m : engine_->Messages()) {
    TvqScriptMessageList& list = m.Kind == TMessageKind::mkError     ? errors_
                                 : m.Kind == TMessageKind::mkWarning ? warnings_
                                                                     : hints_;
    list.Add(m.Pos, m.MessageToString());
  }
  if (!ok) {
    compiled_ = false;
    if (errors_.Count() == 0) errors_.Add(0, kUnknownCompileError);
    return false;
  }
  compiled_ = true;
  for (const TProcedureInfo& p : engine_->Procedures())
    if (!p.Native && p.Name != "!MAIN") procedureNames_.Add(p.Name, p.Number);
  return true;
}

void TvqScriptExecutor::AssignTo(TPersistent* dest) {
  if (auto* other = dynamic_cast<TvqScriptExecutor*>(dest)) {
    const std::vector<std::string> text = text_;
    other->CompileScriptLines(text);
    return;
  }
  TPersistent::AssignTo(dest);
}

bool TvqScriptsManager::CanCompile(std::string_view name) const {
  for (const auto& [n, executor] : executors_)
    if (SameText(n, name) && executor->Busy()) return false;
  return true;
}

int TvqScriptsManager::CompileScript(std::string_view name, const std::vector<std::string>& lines) {
  if (!CanCompile(name)) return -1;
  TvqScriptExecutor& executor = GetExecutor(name);
  if (!executor.CompileScriptLines(lines)) return -1;
  for (size_t i = 0; i < executors_.size(); ++i)
    if (executors_[i].second.get() == &executor) return int(i);
  return -1;
}

TvqScriptExecutor& TvqScriptsManager::GetExecutor(std::string_view name) {
  TvqScriptExecutor* busyNamesake = nullptr;
  for (const auto& [n, executor] : executors_) {
    if (!SameText(n, name)) continue;
    if (!executor->Busy()) return *executor;
    if (!busyNamesake) busyNamesake = executor.get();
  }
  executors_.emplace_back(std::string(name), std::make_unique<TvqScriptExecutor>());
  TvqScriptExecutor& made = *executors_.back().second;
  if (busyNamesake) busyNamesake->AssignTo(&made);
  return made;
}

TvqScriptsManager& ScriptsManager() {
  // Lives to the end of the process: its engines hold handles of objects
  // that other units' statics own.
  static TvqScriptsManager* const manager = new TvqScriptsManager;
  return *manager;
}

}  // namespace vq::script

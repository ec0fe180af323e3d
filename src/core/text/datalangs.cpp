#include "core/text/datalangs.h"

#include <atomic>
#include <filesystem>
#include <mutex>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "rtl/format.h"
#include "rtl/streams.h"

namespace vq {

namespace {

constexpr std::int32_t kLoadFailedCode = 803;
constexpr std::int32_t kLayoutFailedCode = 804;
constexpr std::int32_t kGetLangFilesTimeout = 300000;

std::mutex gManagerMutex;
std::unique_ptr<tAltLanguageManager> gManager = std::make_unique<tThreadAltLanguageManager>();

// 0 not set, 1 off, 2 on.
thread_local std::uint8_t tThreadState = 0;

std::string Invert(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

TDictionary& InUse() { return IsAltLanguageActive() ? AltDataDict() : MainDataDict(); }

}  // namespace

TDictionary& MainDataDict() {
  static TDictionary dict;
  return dict;
}

TDictionary& AltDataDict() {
  static TDictionary dict;
  return dict;
}

bool tAltLanguageManager::IsActive() { return active_; }

void tAltLanguageManager::SetActive(bool active, int scope) { active_ = active; }

bool tThreadAltLanguageManager::IsActive() { return tThreadState ? tThreadState == 2 : active_; }

void tThreadAltLanguageManager::SetActive(bool active, int scope) {
  if (scope & 1) {
    tThreadState = active ? 2 : 1;
  } else {
    tThreadState = 0;
    active_ = active;
  }
}

void SetAltLanguageManager(std::unique_ptr<tAltLanguageManager> manager) {
  std::lock_guard lk(gManagerMutex);
  gManager = std::move(manager);
}

bool IsAltLanguageActive() {
  std::lock_guard lk(gManagerMutex);
  return gManager && gManager->IsActive();
}

void SetAltLanguageActive(bool active, int scope) {
  std::lock_guard lk(gManagerMutex);
  if (gManager) gManager->SetActive(active, scope);
}

void ResetDataDict(TDictionary& dictionary) {
  dictionary.Clear();
  dictionary.FileName.clear();
  dictionary.Ext = ".ENG";
  dictionary.LangName = "English";
  dictionary.KbdName = "00000409";
}

void LoadDataDict(TDictionary& dictionary, const std::string& content, const std::string& fileName) {
  if (content.empty()) return ResetDataDict(dictionary);
  // The dictionary reads the stored form, whose bytes are inverted; the
  // server sends the decoded lines.
  TStringStream stream(Invert(content));
  dictionary.Clear();
  dictionary.LoadFromStream(stream);
  dictionary.Ext = std::filesystem::path(fileName).extension().string().substr(0, 4);
}

void LoadDataLanguages(const std::string& serverName) {
  TProtocolFrame frame("LoadDataLanguages");
  TRPCResults results;
  bool ok = RPCExecVarRec(serverName, "GetLangFiles", {}, results, kGetLangFilesTimeout);
  std::string texts[4];
  if (ok) {
    try {
      if (results.size() < 4) throw Exception("GetLangFiles answered " + std::to_string(results.size()) + " values");
      for (int i = 0; i < 4; ++i) texts[i] = RPCArgToStr(results[i]);
    } catch (const Exception&) {
      ok = false;
    }
  }
  if (!ok) {
    ProcessErrorMsg(kLoadFailedCode, Format("Error loading Data language references from server %s", {serverName}));
    return;
  }
  // Both are read before either changes, so a broken answer leaves both as they were.
  TDictionary main, alt;
  LoadDataDict(main, texts[0], texts[2]);
  LoadDataDict(alt, texts[1], texts[3]);
  MainDataDict() = std::move(main);
  AltDataDict() = std::move(alt);
}

void TranslateDataText(const std::string& text, bool useAlt, std::string& result) {
  result = text;
  if (text.empty()) return;
  (useAlt ? AltDataDict() : MainDataDict()).Lookup(text, result);
}

void TranslateCurDataText(const std::string& text, std::string& result) {
  TranslateDataText(text, IsAltLanguageActive(), result);
}

std::int32_t GetDataLangCharset() { return InUse().ToCharset; }

std::string GetDataLangKbdName() { return InUse().KbdName; }

std::uint16_t GetDataLangLayoutId() {
  std::string name = GetDataLangKbdName();
  if (name.empty()) return 1024;
  return static_cast<std::uint16_t>(StrToInt64("$" + name) & 0xFFFF);
}

std::string LanguageKeyboardId(int mode) {
  auto latin = [](std::int32_t cs) { return cs == 0 || cs == 238 || cs == 186; };
  switch (mode) {
    case 1:
      return MainDataDict().KbdName;
    case 2:
      return AltDataDict().KbdName;
    case 3:
      if (latin(MainDataDict().ToCharset)) return MainDataDict().KbdName;
      if (latin(AltDataDict().ToCharset)) return AltDataDict().KbdName;
      return Format("%.8d", {9});
    default:
      return {};
  }
}

bool ActivateKeyboardLayoutByName(const std::string& layoutId) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true))
    ProcessErrorMsg(kLayoutFailedCode, Format("Error Loading keyboard layout \"%s\"", {layoutId}));
  return false;
}

bool ActivateLanguageKeyboard(int mode) {
  if (mode == 0) return true;
  std::string id = LanguageKeyboardId(mode);
  if (id.empty()) return false;
  return ActivateKeyboardLayoutByName(id);
}

}  // namespace vq

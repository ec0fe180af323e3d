#include "localdb/qdb/qdbcopylog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "localdb/base/dbintf.h"
#include "localdb/qdb/qdbnotify.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

std::int64_t GetLocalDBVersion(const std::string& fileName, const std::string& baseName) {
  if (!std::filesystem::exists(fileName)) return -1;
  TVQDBIntfClass driver = TVQDBIntf::findVQDBFormat(fileName);
  driver->OpenDBAlias(fileName, GetLocalDBKey(), fileName);
  ScopeExit close([&] { driver->CloseDBAlias(fileName); });
  return driver->getVersionManager(fileName)->ReadDataVersion(baseName);
}

int CheckLocalDB(const std::string& fileName) {
  if (!std::filesystem::exists(fileName)) return 0;
  TVQDBIntfClass driver = TVQDBIntf::findVQDBFormat(fileName);
  return driver->checkVQDataBase(MakeDatabaseConfig(fileName, GetLocalDBKey(), "", 0), "int_check");
}

namespace {

// A data dictionary of the run: its file, and whether texts were added.
struct TRunDictionary {
  std::string FileName;
  TDictionary Dictionary;
  bool Changed = false;
};

struct CopyState {
  std::string operation;
  // The tool's options by name, with their values.
  std::map<std::string, std::string> options;
  // Main (0) and alternative (1) data dictionaries, read on first use.
  std::unique_ptr<TRunDictionary> dictionaries[2];
  int depth = 0;
  std::set<std::string> reported;
  TCopyLogHandler handler;
  int previousLevel = 0;
  std::set<std::string> shown;  // prefix + text of level-6 messages
  std::string logFile;
};

CopyState& State() {
  static CopyState state;
  return state;
}

void AppendToLog(const std::string& line) {
  if (State().logFile.empty()) return;
  std::ofstream out(State().logFile, std::ios::app);
  out << line << '\n';
}

}  // namespace

void SetCopyOperationName(const std::string& name) { State().operation = name; }

void ReportCopyException(const std::string& objectName, const std::string& text, const TCopyCallback& callback,
                         void* userData) {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception&) {
      // An exception object: reported below.
    }
  }
  if (!callback) return;
  auto& reported = State().reported;
  if (!reported.insert(objectName).second) return;
  SaveExceptionErrorInfo(0, false);
  callback(userData, 1, objectName, text, 0, 0);
}

void ReportCopyProgress(int kind, int value1, int value2, const TCopyCallback& callback, void* userData) {
  auto& s = State();
  std::string text;
  if (kind == 2) {
    s.depth = s.depth < 0 ? 1 : s.depth + 1;
    if (s.depth == 1) text = "Started ";
  } else if (kind == 3 || kind == 4) {
    if (s.depth > 0) {
      --s.depth;
      if (s.depth == 0) text = kind == 3 ? "Finished " : "Failed ";
    }
  } else {
    return;
  }
  if (!callback || text.empty()) return;
  callback(userData, kind, Translate(text + s.operation), std::string(), value1, value2);
}

void CopyLog(int level, const std::string& format, const TArrayOfConst& args, std::string& answer,
             const std::string& prefix) {
  auto& s = State();
  answer.clear();
  const std::string text = args.empty() ? format : Format(format, std::span<const TVarRec>(args));
  if (level == 6 && !s.shown.insert(prefix + '\x01' + text).second) return;
  if (s.handler) {
    s.handler(level, format, args, answer);
    return;
  }
  const bool afterPrompt = s.previousLevel == 3 || s.previousLevel == 4;
  s.previousLevel = level;
  switch (level) {
    case 1:
    case 2:
      std::cout << text << std::endl;
      if (level == 2) AppendToLog(text);
      break;
    case 3:
      std::cout << text << std::flush;
      std::getline(std::cin, answer);
      break;
    case 4:
      std::cout << text << std::flush;
      break;
    case 6:
    case 7:
      if (afterPrompt) std::cout << '\n';
      std::cout << text << std::endl;
      AppendToLog(text);
      if (level == 7) std::exit(1);
      break;
    default:
      break;
  }
}

TCopyLogHandler SetCopyLogHandler(TCopyLogHandler handler) {
  TCopyLogHandler previous = std::move(State().handler);
  State().handler = std::move(handler);
  return previous;
}

void SetCopyLogFile(const std::string& fileName) { State().logFile = fileName; }

namespace {

constexpr std::string_view kToolOptionNames[] = {"PSW:", "CN", "M", "MO", "LOG", "MND:", "ALD:"};
constexpr const char* kDictionaryOption[2] = {"MND:", "ALD:"};
constexpr const char* kReadOnlyDictionary[2] = {"Can not save new main translations: dictionary file %s is read only.",
                                                "Can not save new alt translations: dictionary file %s is read only."};

TRunDictionary* RunDictionary(int language) {
  auto& slot = State().dictionaries[language];
  if (!slot) {
    std::string file;
    if (!CopyToolOption(kDictionaryOption[language], &file) || file.empty()) return nullptr;
    slot = std::make_unique<TRunDictionary>();
    slot->FileName = file;
    slot->Dictionary.LoadFromFile(file);
  }
  return slot.get();
}

}  // namespace

std::vector<std::string> SetCopyToolOptions(const std::vector<std::string>& arguments) {
  auto& s = State();
  s.options.clear();
  for (auto& d : s.dictionaries) d.reset();
  std::vector<std::string> rest;
  for (const std::string& argument : arguments) {
    bool option = false;
    for (std::string_view name : kToolOptionNames) {
      const bool valued = name.back() == ':';
      if (valued ? argument.size() >= name.size() && SameText(std::string_view(argument).substr(0, name.size()), name)
                 : SameText(argument, name)) {
        s.options[std::string(name)] = valued ? argument.substr(name.size()) : std::string();
        option = true;
        break;
      }
    }
    if (!option) rest.push_back(argument);
  }
  return rest;
}

bool CopyToolOption(std::string_view name, std::string* value) {
  const auto& options = State().options;
  const auto found = options.find(std::string(name));
  if (found == options.end()) return false;
  if (value) *value = found->second;
  return true;
}

int PropertyLanguage(std::string_view propertyName) {
  // Sorted by name, as the unit keeps them.
  static constexpr std::pair<std::string_view, int> kLanguages[] = {
      {"AltDescription", 1}, {"AltName", 1}, {"Description", 0}, {"Name", 0}};
  for (const auto& [name, language] : kLanguages)
    if (SameText(name, propertyName)) return language;
  return -1;
}

std::string TranslateCopyText(std::string_view propertyName, const std::string& text) {
  const int language = PropertyLanguage(propertyName);
  if (language < 0 || Trim(text).empty()) return text;
  TRunDictionary* run = RunDictionary(language);
  if (run == nullptr) return text;
  std::string result;
  if (run->Dictionary.Lookup(text, result)) return result;
  int index = 0;
  if (!run->Dictionary.Find(text, index)) {
    run->Dictionary.AddTranslate(text, "", false);
    run->Changed = true;
  }
  return text;
}

void FinishCopyLog() {
  auto& s = State();
  for (int language = 0; language < 2; ++language) {
    TRunDictionary* run = s.dictionaries[language].get();
    if (run == nullptr || !run->Changed) continue;
    // Read-only as the file's attribute says: no one may write it.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(run->FileName, error);
    const fs::perms writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if (!error && fs::exists(status) && (status.permissions() & writable) == fs::perms::none) {
      std::string answer;
      CopyLog(6, kReadOnlyDictionary[language], {TVarRec(run->FileName)}, answer);
      continue;
    }
    // Written back under its own name, whatever case its extension has.
    run->Dictionary.Ext = std::filesystem::path(run->FileName).extension().string();
    run->Dictionary.SaveToFile(run->FileName);
    run->Changed = false;
  }
  if (CopyToolOption("LOG")) s.logFile.clear();
}

void ResetCopyReports() {
  auto& s = State();
  s.operation.clear();
  s.depth = 0;
  s.reported.clear();
  s.shown.clear();
  s.previousLevel = 0;
}

}  // namespace vq

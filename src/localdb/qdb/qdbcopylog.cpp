#include "localdb/qdb/qdbcopylog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "localdb/base/dbintf.h"
#include "localdb/qdb/qdbnotify.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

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

struct CopyState {
  std::string operation;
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

void ResetCopyReports() {
  auto& s = State();
  s.operation.clear();
  s.depth = 0;
  s.reported.clear();
  s.shown.clear();
  s.previousLevel = 0;
}

}  // namespace vq

// Test support for the local database suites: a temporary folder per test and
// the bookkeeping tables that a reference database's creation script makes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/errorkernel.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq::test {

// A string list of the given lines.
inline TStringList Lines(std::initializer_list<const char*> lines) {
  TStringList list;
  for (const char* l : lines) list.Add(l);
  return list;
}

// The lines of a string list.
inline std::vector<std::string> ToVector(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// A storage element read as a number, whatever kind it was stored as (counts
// have no declared type and arrive as text).
inline std::int64_t AsInt(const TVarRec& v) { return std::stoll(VarRecText(v)); }

// Keeps the lines the error kernel logs while it is installed.
class LogLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> g(m_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

// Installs a LogLines on the error kernel's main log for a scope.
class ScopedLogCapture {
 public:
  ScopedLogCapture() : log_(std::make_shared<LogLines>()) { ErrorKernel().SetLogFileInterface(0, log_); }
  ~ScopedLogCapture() { ErrorKernel().SetLogFileInterface(0, nullptr); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  std::vector<std::string> Lines() const { return log_->Lines(); }

 private:
  std::shared_ptr<LogLines> log_;
};

class LocalDbTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& a : opened_) TvqdbSQLiteCMN::Class().CloseDBAlias(a);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Creates a plain database file and opens it under the alias.
  const TVQDBIntf& OpenNew(const std::string& file, const std::string& alias) {
    const auto& drv = TvqdbSQLiteCMN::Class();
    drv.createVQDataBase(Path(file), "");
    drv.OpenDBAlias(Path(file), "", alias);
    opened_.push_back(alias);
    return drv;
  }

  // The bookkeeping tables as the creation script makes them.
  static void CreateBookkeeping(const TVQDBIntf& drv, const std::string& alias) {
    drv.executeScript(
        alias,
        Lines({"CREATE TABLE [TRANSACTIONS] ([TRANSIFR] INT64 PRIMARY KEY, [TRANGUID] CHARACTER(38),",
               " [TRANTILL] CHARACTER(23), [DBTABLES] INT32, [DBSTATUS] INT32)", "GO",
               "CREATE TABLE [TRANDBSTRUCT] ([STRUCTVERS] INT32, [TABLESCODE] INT64, [TABLESNAME] CHARACTER(64))", "GO",
               "CREATE TABLE [TRANDBTABLES] ([TRANDBCODE] INT64, [STRUCTVERS] INT32, [TABLESCODE] INT64)", "GO",
               "CREATE TABLE [VERSION] ([QDBNAME] CHARACTER(64), [NUMBER] INT32, [MINCOMPATIBLE] INT32,",
               " [DataVersion] INT64, [TransactionGUID] CHARACTER(38))"}),
        {});
  }

  TTempFolder folder_{"vq_localdb"};
  std::filesystem::path dir_ = folder_.Path();
  std::vector<std::string> opened_;
};

// Runs work in a forked child, which writes one byte to the descriptor it is
// given when it reaches the moment to die, and SIGKILLs it then. True when
// the child got that far and died by the signal.
inline bool KillChildWhenReady(const std::function<void(int readyFd)>& work) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    work(ready[1]);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  const bool reached = read(ready[0], &c, 1) == 1;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  return reached && WIFSIGNALED(status);
}

// In a child of KillChildWhenReady: tells the parent to kill now.
inline void SignalReady(int readyFd) {
  const char c = 'r';
  if (write(readyFd, &c, 1) != 1) _exit(2);
}

}  // namespace vq::test

// SQL callbacks that record every statement and answer from canned results:
// the goldens of the drivers without a server here, and the pipeline cases
// (failures, lost connections, native errors) that a real server cannot be
// made to produce on demand.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/system/errors.h"
#include "localdb/base/dataset.h"
#include "localdb/base/sqlcallbacks.h"

namespace vq::test {

struct TRecordedRun {
  std::string Sql;  // the lines as sent, each ended by CR LF
  int Flags = 0;
  std::vector<int> Props;
  std::thread::id Thread;
};

// A canned answer: the columns (name, type, size) and rows of a result.
struct TCannedResult {
  TFieldDefs Columns;
  std::vector<std::vector<Variant>> Rows;
};

class TFakeSQL : public ISQLCallbacks {
 public:
  std::vector<TRecordedRun> Runs;
  std::vector<std::string> Opened;  // connection strings
  std::vector<std::string> Events;  // "disconnect 0", "debug up", ...
  // Answers a statement: a result, nothing (empty optional), or raises.
  std::function<std::optional<TCannedResult>(const std::string& sql, int flags)> Answer;
  TSQLNativeErrors NextErrors;

  // The statements run, without their trailing line end.
  std::vector<std::string> Statements() const {
    std::vector<std::string> out;
    for (auto& r : Runs) out.push_back(r.Sql.ends_with("\r\n") ? r.Sql.substr(0, r.Sql.size() - 2) : r.Sql);
    return out;
  }

  int OpenConnection(const std::string& connectionString) override {
    Opened.push_back(connectionString);
    return static_cast<int>(Opened.size()) - 1;
  }
  void SQLConfConnection(int index, TSQLConnConfigData kind) override {
    Events.push_back((kind == TSQLConnConfigData::cdDisconnect ? "disconnect " : "free ") + std::to_string(index));
  }
  std::unique_ptr<TDataSet> GetTable(int, const std::string& name) override {
    if (name.empty()) return nullptr;
    auto t = std::make_unique<TDataSet>(name);
    t->Open();
    return t;
  }
  void SQLExecuteQuery(std::unique_ptr<TDataSet>& query, int, const TSQLParams*, const std::vector<int>& options,
                       int flags, const std::string& statement) override {
    Runs.push_back({statement, flags, options, std::this_thread::get_id()});
    std::optional<TCannedResult> answer;
    if (Answer) answer = Answer(statement, flags);
    if (flags & efFree) {
      query.reset();
      return;
    }
    if (!query) query = std::make_unique<TDataSet>();
    if (query->Active()) query->Close();
    query->FieldDefs() = answer ? answer->Columns : TFieldDefs{};
    query->Open();
    if (answer)
      for (auto& row : answer->Rows) {
        Variant* v = query->AppendLoaded();
        for (size_t i = 0; i < row.size(); ++i) v[i] = row[i];
      }
    query->First();
  }
  int BeginTrans(int) override {
    Events.push_back("begin");
    return 1;
  }
  void CommitTrans(int) override { Events.push_back("commit"); }
  void RollbackTrans(int) override { Events.push_back("rollback"); }
  int GetNativeErrors(int, TDataSet*, TSQLNativeErrors& errors) override {
    errors = NextErrors;
    return static_cast<int>(errors.size());
  }
  void ClearNativeErrors(int, TDataSet*) override { NextErrors.clear(); }
  int DebugLevelUp() override {
    Events.push_back("debug up");
    return 1;
  }
  int DebugLevelDown() override {
    Events.push_back("debug down");
    return 0;
  }
};

// Installs a fresh fake as the process-wide callbacks for a scope.
class TFakeSQLScope {
 public:
  TFakeSQLScope() : fake_(std::make_shared<TFakeSQL>()) { SetSQLCallbacks(fake_); }
  ~TFakeSQLScope() { SetSQLCallbacks(nullptr); }
  TFakeSQL& operator*() { return *fake_; }
  TFakeSQL* operator->() { return fake_.get(); }

 private:
  std::shared_ptr<TFakeSQL> fake_;
};

// The error-kernel reports of a scope, as (code, message).
class TReports {
 public:
  TReports() {
    SetErrorReportHook([this](const TNewErrorInfo& rec, bool&) {
      std::lock_guard g(lock_);
      list_.emplace_back(rec.Code, rec.FullMessage);
    });
  }
  ~TReports() { SetErrorReportHook(nullptr); }
  std::vector<std::pair<int, std::string>> All() {
    std::lock_guard g(lock_);
    return list_;
  }
  std::vector<std::pair<int, std::string>> Of(int code) {
    std::vector<std::pair<int, std::string>> out;
    for (auto& r : All())
      if (r.first == code) out.push_back(r);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<int, std::string>> list_;
};

}  // namespace vq::test

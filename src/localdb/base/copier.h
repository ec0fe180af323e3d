// The table copier: runs a copy script from one QDB database to another
// through their data sets, a pass per task (Move copies, then removes the
// copied rows from the source). Rows are appended to an emptied target (copy
// mode 0) with their fields paired by name. Messages go to the run's
// callback once each; a table that fails is reported and the pass goes on.
// One run at a time per copier; the databases are used by that run alone.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "localdb/base/copyscript.h"
#include "localdb/base/dbintf.h"
#include "localdb/qdb/qdbcopylog.h"

namespace vq {

class IvqDatabase;
class IvqTable;

class TCopier {
 public:
  // (kind, text): messages 71-82 and the progress kinds 5 and 6.
  using TMessageProc = std::function<void(int kind, const std::string& text)>;

  TCopier();
  ~TCopier();
  TCopyScript& Script() { return script_; }
  // Raise instead of going on after a table fails.
  bool StopOnError = false;
  // Source tables are the script's names with this ending (empty: none);
  // an empty script then takes every source table that has it.
  std::string TableSuffix;
  // 0 append after emptying the target; 1 update the row with the same key or
  // append; 2 append only rows whose key is new; 3 as 0 with fields paired by position.
  int CopyMode = 0;

  // Receives the run's start (value1: the source's record count, -1 when
  // it cannot be had, for tasks with a target), finish and failure, and each
  // table or field that failed ("Process table %s", "Copy field %s to %s").
  TCopyCallback Reports;
  void* ReportData = nullptr;

  // Optional events of a run (the table is the script's name).
  struct TEvents {
    std::function<void(const std::string& table)> AfterTable;
    // Around each row that is copied or verified (target: its row, or nullptr).
    std::function<void(const std::string&table, TDataSet&source, TDataSet*target)> BeforeRecord, AfterRecord;
    // Around each field copied.
    std::function<void(const std::string&table, TField&source, TField&target)> BeforeField, AfterField;
    // A row the script's conditions pass is left out when this answers false.
    std::function<bool(const std::string& table, TDataSet& source)> RowFilter;
  } Events;

  // Progress of the run under way: tables done of the overall count (Move
  // counts each table twice), and rows done of the current table's count.
  struct TProgress {
    int Tables = 0, OverallTables = 0;
    int Rows = 0, TableRows = 0;
  };
  const TProgress& Progress() const { return progress_; }

  // Runs the script (empty: every source table, or with allTables) with the
  // task from source into target (none for View and Remove).
  void RunCopyScript(IvqDatabase& source, IvqDatabase* target, TMessageProc messages, bool allTables, TCopyTask task);

 private:
  void RunPass(IvqDatabase& source, IvqDatabase* target, TCopyTask context);
  void CopyTable(const std::string& name, IvqTable& source, IvqTable* target, TCopyTask task);

  TCopyScript script_;
  std::unique_ptr<TCopyMessages> messages_;
  TMessageProc messageProc_;
  TProgress progress_;
};

// Copies the named tables (options: one name a line) of one QDB file into
// another, task Copy, no messages; registered for QDB to QDB.
class TVQDBCopierPlus : public TVQDBCopier {
 public:
  bool copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
            const std::string& targetPassword, const std::string& targetFile) override;
};
// The registered QDB to QDB copier: answers false, copying nothing, unless
// both files are recognised as QDB files.
class TVQDBCopier4QDB : public TVQDBCopierPlus {
 public:
  bool copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
            const std::string& targetPassword, const std::string& targetFile) override;
};

// Registers the QDB to QDB copier (idempotent); called by InitLocalDatabases.
void RegisterQdbCopier();

}  // namespace vq

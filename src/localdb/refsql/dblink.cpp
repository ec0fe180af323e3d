#include "localdb/refsql/dblink.h"

#include <exception>

#include "localdb/sqlite/sqlitedrv.h"
#include "rtl/format.h"

namespace vq {

namespace {

const char* LinkExceptionClassName(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->ClassName();
  return "Exception";
}

}  // namespace

void TdbLink::Rethrow(const std::exception& e) const {
  throw EDBLinkException(std::string(LinkExceptionClassName(e)) + ": " + e.what(), driver_, alias_);
}

std::unique_ptr<TDataSet> TdbLink::OpenQuery(const TStrings& sql, const TArrayOfConst& params) const {
  std::unique_ptr<TDataSet> result;
  try {
    result = driver_->executeQuery(alias_, sql, params);
  } catch (const std::exception& e) {
    Rethrow(e);
  }
  if (!result) AssertFailed("{5D4604A2-7C39-44FF-8CF6-E7BD306A20B7}", __FILE__, __LINE__);
  return result;
}

int TdbLink::ExecuteScript(const TStrings& sql, const TArrayOfConst& params) const {
  try {
    return driver_->executeScript(alias_, sql, params);
  } catch (const std::exception& e) {
    Rethrow(e);
  }
}

int TdbLink::ExecuteCommand(const TStrings& sql, const TArrayOfConst& params) const {
  try {
    return driver_->executeCommand(alias_, sql, params);
  } catch (const std::exception& e) {
    Rethrow(e);
  }
}

int TdbLink::ExecuteBound(const std::string& sql, std::span<const TdbParam> params, bool keyConflictIsNoChange) const {
  try {
    return driver_->executeBoundCommand(alias_, sql, params, keyConflictIsNoChange);
  } catch (const std::exception& e) {
    Rethrow(e);
  }
}

int TdbLink::QueryParamNames(const TStrings& sql, TStrings& names) const {
  names.Clear();
  return driver_->getQueryParamNames(alias_, sql, names);
}

IVarRecStoragePtr TdbLink::QueryToStorage(const TStrings& sql, const TArrayOfConst& params) const {
  try {
    return driver_->executeQueryToStorage(alias_, sql, params);
  } catch (const EVQDBAbstractError&) {
    return nullptr;  // the driver keeps no row store: the caller reads a data set
  } catch (const std::exception& e) {
    Rethrow(e);
  }
}

bool TdbLink::QueryRows(const TStrings& sql, const TArrayOfConst& params, IdbRowSink& sink,
                        IVarRecStoragePtr& rest) const {
  // The reader's failures are the driver's; the sink's own go through as they are.
  struct Reader final : IdbRowReader {
    const TdbLink* link;
    const IdbRowReader* row = nullptr;
    bool ReadCell(int column, TdbParam& value) const override {
      try {
        return row->ReadCell(column, value);
      } catch (const std::exception& e) {
        link->Rethrow(e);
      }
    }
    TVarRec Element(int column) const override {
      try {
        return row->Element(column);
      } catch (const std::exception& e) {
        link->Rethrow(e);
      }
    }
  };
  struct Sink final : IdbRowSink {
    IdbRowSink* outer;
    Reader reader;
    std::exception_ptr failure;
    void Columns(const std::vector<std::string>& names) override {
      try {
        outer->Columns(names);
      } catch (...) {
        failure = std::current_exception();
        throw;
      }
    }
    bool Row(const IdbRowReader& row) override {
      reader.row = &row;
      try {
        return outer->Row(reader);
      } catch (...) {
        failure = std::current_exception();
        throw;
      }
    }
  } adapter;
  adapter.outer = &sink;
  adapter.reader.link = this;
  try {
    return driver_->executeQueryRows(alias_, sql, params, adapter, rest);
  } catch (...) {
    if (adapter.failure) std::rethrow_exception(adapter.failure);
    try {
      throw;
    } catch (const EVQDBAbstractError&) {
      return false;  // the driver keeps rows only as a whole
    } catch (const std::exception& e) {
      Rethrow(e);
    }
  }
}

std::string TdbLink::GetActualTranGUID() const {
  IDBActualTransactionPtr actual = driver_->getActualTransaction(alias_);
  if (!actual) throw EDBLinkException(Format("Alias %s is read only", {alias_}), driver_, alias_);
  return actual->ActualTransactionGUID();
}

int TdbLink::dbTaskInit(const std::string& jobName) const {
  IDBActualTransactionPtr actual = driver_->getActualTransaction(alias_);
  if (!actual) throw EDBLinkException(Format("Alias %s is read only", {alias_}), driver_, alias_);
  const std::string job = UpperCase(jobName);
  const int changed = driver_->executeCommand(
      alias_,
      SQLLines("INSERT OR REPLACE INTO TRANLOCKLIST ([DBJOB], [TASKS])\r\n"
               "VALUES (:DBJOBONE,  COALESCE((SELECT [TASKS] + 1 FROM [TRANLOCKLIST] WHERE [DBJOB] = :DBJOBTWO), 1));"),
      {job, job});
  if (changed != 1)
    throw EvqdbIOintf(Format("Tvqdb.dbTaskInit: unable to save task info (base: %s, task: %s)", {alias_, job}));
  return changed;
}

int TdbLink::dbTaskDone(const std::string& jobName) const {
  const std::string job = UpperCase(jobName);
  const int changed = driver_->executeCommand(
      alias_, SQLLines("UPDATE [TRANLOCKLIST] SET [TASKS] = [TASKS] - 1 WHERE [DBJOB] = :DBJOB"), {job});
  if (changed != 1)
    throw EvqdbIOintf(Format("Tvqdb.dbTaskInit: unable to save task info (base: %s, task: %s)", {alias_, job}));
  return changed;
}

}  // namespace vq

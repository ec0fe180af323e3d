#include "refload/dbsync/dbsyncpublisher.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "core/system/errors.h"
#include "localdb/base/dbintf.h"
#include "localdb/base/dbtrans.h"
#include "localdb/base/dbvalue.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncjournalwriter.h"
#include "refload/dbsync/dbsyncnames.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

// Chained into the alias's row-change receivers.
class TPublisherNotify : public IVQDBNotify {
 public:
  explicit TPublisherNotify(TDBSyncPublisher* owner) : owner_(owner) {}
  void SetNextNotify(std::shared_ptr<IVQDBNotify> next) override { next_ = std::move(next); }
  void RowChanged(const std::string& tableName, int kind, const TArrayOfConst& keyValues,
                  const TStrings& keyNames) override {
    if (TDBSyncPublisher* owner = owner_.load(); owner && !keyValues.empty())
      owner->RowChanged(tableName, kind, keyValues[0].VInt64());
    if (next_) next_->RowChanged(tableName, kind, keyValues, keyNames);
  }
  void Detach() { owner_.store(nullptr); }
  std::shared_ptr<IVQDBNotify> Next() const { return next_; }

 private:
  std::atomic<TDBSyncPublisher*> owner_;
  std::shared_ptr<IVQDBNotify> next_;
};

namespace {

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string FromHex(const std::string& hex) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10; };
  std::string out(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]));
  return out;
}

std::string RealText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
  return std::string(buf, res.ptr);
}

constexpr const char* kVersionUpdate =
    "UPDATE [VERSION] SET [DataVersion] = ?, [TransactionGUID] = ? WHERE [QDBNAME] = ? COLLATE NOCASE";

}  // namespace

TDBSyncPublisher::TDBSyncPublisher(const TVQDBIntf& driver, std::string alias, std::string file,
                                   IDBSyncSimpleStoragePtr outgoing, TDBSyncPublisherSettings settings)
    : driver_(driver),
      alias_(std::move(alias)),
      file_(std::move(file)),
      pubAlias_(alias_ + ".dbsyncpub"),
      outgoing_(std::move(outgoing)),
      settings_(std::move(settings)) {}

TDBSyncPublisher::~TDBSyncPublisher() {
  try {
    Uninstall();
  } catch (const std::exception& e) {
    WriteToLog(0, std::string("DBSync publisher: ") + e.what());
  }
}

void TDBSyncPublisher::Install() {
  if (installed_) return;
  driver_.executeCommand(
      alias_, SQLLines("CREATE TABLE IF NOT EXISTS [DBSYNCOUTJOURNALS] ([VERSION] INT64 PRIMARY KEY, [DATA] BLOB)"),
      {});
  auto rows = driver_.executeQuery(
      alias_, SQLLines("SELECT COUNT(*) FROM [VERSION] WHERE [QDBNAME] = ? COLLATE NOCASE"), {settings_.BaseName});
  rows->First();
  if (rows->Fields(0).AsInteger() == 0)
    driver_.executeCommand(
        alias_, SQLLines("INSERT INTO [VERSION] ([QDBNAME], [DataVersion], [TransactionGUID]) VALUES (?, 0, ?)"),
        {settings_.BaseName, CreateGUIDString()});
  // A row that records only the structure starts its data at version 0.
  driver_.executeCommand(
      alias_,
      SQLLines("UPDATE [VERSION] SET [DataVersion] = IFNULL([DataVersion], 0), [TransactionGUID] = ? "
               "WHERE [QDBNAME] = ? COLLATE NOCASE AND IFNULL([TransactionGUID], '') = ''"),
      {CreateGUIDString(), settings_.BaseName});
  driver_.OpenDBAlias(file_, "", pubAlias_);
  notify_ = std::make_shared<TPublisherNotify>(this);
  driver_.setDBNotify(alias_, notify_);
  installed_ = true;
  Publish();
  Purge();
}

void TDBSyncPublisher::Uninstall() {
  if (!installed_) return;
  StopThread();
  notify_->Detach();
  // Put the receivers that were there before back in place.
  driver_.setDBNotify(alias_, nullptr);
  if (auto next = notify_->Next()) driver_.setDBNotify(alias_, next);
  driver_.CloseDBAlias(pubAlias_);
  installed_ = false;
}

void TDBSyncPublisher::RowChanged(const std::string& table, int kind, std::int64_t rowId) {
  // Our own journal rows and version row are not data of the transaction.
  if (writing_.load() || strcasecmp(table.c_str(), kOutJournalTable) == 0) return;
  bool defer = false;
  {
    std::lock_guard<std::mutex> g(changesLock_);
    auto& rows = changes_[table];
    if (rows.find(rowId) == rows.end()) rows[rowId] = TRowChange{kind != 1, changeCount_++};
    if (!deferred_) defer = deferred_ = true;
  }
  if (!defer) return;
  // The receiver runs while SQLite steps a statement: nothing may run on the
  // connection now, so the journal is written just before the commit. A
  // change outside any transaction is kept for the next one.
  IDBTransactionManagerPtr manager = driver_.getTransactionManager(alias_);
  if (manager->TransactionCount() > 0) {
    manager->DeferUntilEnd([this](bool committed) { TransactionEnds(committed); });
  } else {
    std::lock_guard<std::mutex> g(changesLock_);
    deferred_ = false;
  }
}

void TDBSyncPublisher::TransactionEnds(bool committed) {
  std::map<std::string, std::map<std::int64_t, TRowChange>> changes;
  {
    std::lock_guard<std::mutex> g(changesLock_);
    changes.swap(changes_);
    changeCount_ = 0;
    deferred_ = false;
  }
  if (committed) WriteJournal(changes);
}

void TDBSyncPublisher::WriteJournal(const std::map<std::string, std::map<std::int64_t, TRowChange>>& changes) {
  if (changes.empty()) return;
  writing_.store(true);
  ScopeExit done([this] { writing_.store(false); });

  struct TRow {
    const std::string* Table;
    std::int64_t RowId;
    TRowChange Change;
  };
  std::vector<TRow> order;
  for (const auto& [table, rows] : changes)
    for (const auto& [rowId, change] : rows) order.push_back({&table, rowId, change});
  std::sort(order.begin(), order.end(), [](const TRow& a, const TRow& b) { return a.Change.Order < b.Change.Order; });

  // Per table: its columns and the statement reading a row's values with
  // their storage classes; hex keeps text and blob bytes exact.
  std::map<std::string, std::pair<std::vector<std::string>, std::string>> reads;
  auto readOf = [&](const std::string& table) -> const std::pair<std::vector<std::string>, std::string>& {
    auto it = reads.find(table);
    if (it != reads.end()) return it->second;
    std::vector<std::string> columns;
    auto info = driver_.executeQuery(alias_, SQLLines("PRAGMA table_info(" + QuoteName(table) + ")"), {});
    std::string sql = "SELECT 1";
    for (info->First(); !info->Eof(); info->Next()) {
      const std::string name = info->FieldByName("name").AsString();
      const std::string q = QuoteName(name);
      columns.push_back(name);
      // A FLOAT column reads as a double, exactly; a real anywhere else
      // comes as 17 significant digits, which read back to the same double.
      const bool exactReal = strcasecmp(info->FieldByName("type").AsString().c_str(), "FLOAT") == 0;
      sql += ", typeof(" + q + "), hex(" + q + "), " + (exactReal ? q : "printf('%!.17g', " + q + ")");
    }
    sql += " FROM " + QuoteName(table) + " WHERE rowid = ?";
    return reads.emplace(table, std::make_pair(std::move(columns), std::move(sql))).first->second;
  };

  std::vector<std::pair<std::string, std::vector<TJournalValue>>> deletes, upserts;
  for (const TRow& row : order) {
    const auto& [columns, sql] = readOf(*row.Table);
    auto values = driver_.executeQuery(alias_, SQLLines(sql), {static_cast<long long>(row.RowId)});
    const std::string rowIdText = std::to_string(row.RowId);
    if (!values || values->IsEmpty()) {
      // A row made and removed within the transaction leaves nothing to do.
      if (row.Change.ExistedBefore)
        deletes.push_back(
            {"DELETE FROM " + QuoteName(*row.Table) + " WHERE rowid = ?", {{TJournalValue::jvInteger, rowIdText}}});
      continue;
    }
    values->First();
    std::string names = "rowid", marks = "?";
    std::vector<TJournalValue> params{{TJournalValue::jvInteger, rowIdText}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int base = 1 + static_cast<int>(i) * 3;
      const std::string type = values->Fields(base).AsString();
      names += ", " + QuoteName(columns[i]);
      if (type == "null") {
        marks += ", NULL";
        continue;
      }
      marks += ", ?";
      if (type == "real") {
        TField& real = values->Fields(base + 2);
        params.push_back({TJournalValue::jvReal,
                          real.DataType() == TFieldType::ftFloat ? RealText(real.AsFloat()) : real.AsString()});
      } else if (type == "integer")
        params.push_back({TJournalValue::jvInteger, FromHex(values->Fields(base + 1).AsString())});
      else
        params.push_back({type == "blob" ? TJournalValue::jvBlob : TJournalValue::jvText,
                          FromHex(values->Fields(base + 1).AsString())});
    }
    upserts.push_back({"INSERT OR REPLACE INTO " + QuoteName(*row.Table) + " (" + names + ") VALUES (" + marks + ")",
                       std::move(params)});
  }
  if (deletes.empty() && upserts.empty()) return;

  const std::int64_t oldVersion = DataVersion();
  const std::string oldGUID = TransactionGUID();
  const std::int64_t version = oldVersion + 1;
  const std::string guid = CreateGUIDString();

  TDBSyncJournalWriter journal(oldGUID);
  // Removals first: a replacement that meets a unique value then finds only
  // rows this journal rewrites later.
  for (auto& [sql, params] : deletes) journal.AddCommand(sql, std::move(params), 1);
  for (auto& [sql, params] : upserts) journal.AddCommand(sql, std::move(params), 1);
  journal.AddCommand(kVersionUpdate,
                     {{TJournalValue::jvInteger, std::to_string(version)},
                      {TJournalValue::jvText, guid},
                      {TJournalValue::jvText, settings_.BaseName}},
                     1);
  if (driver_.executeCommand(alias_, SQLLines(kVersionUpdate),
                             {static_cast<long long>(version), guid, settings_.BaseName}) != 1)
    throw EDBSyncStorageError("DBSync: no version row " + settings_.BaseName + " to journal in " + alias_);

  std::string bytes = journal.Document();
  if (settings_.Compressed) {
    std::string item = TJournalDirectoryTools::JournalFilePath("", version, false);
    bytes = PackJournalDocument(bytes, std::string(DBSyncNameOnly(item)), settings_.ArchivePassword);
  }
  // Inside the transaction, on the served connection: the journals the
  // publishing side has handed on leave the database.
  Purge();
  driver_.executeCommand(alias_, SQLLines("INSERT INTO [DBSYNCOUTJOURNALS] ([VERSION], [DATA]) VALUES (?, ?)"),
                         {static_cast<long long>(version), BlobParam(MakeBlobValue(std::move(bytes)))});
  written_.fetch_add(1);
  {
    std::lock_guard<std::mutex> g(threadLock_);
    wanted_ = std::max(wanted_, version);
  }
  wake_.notify_all();
}

std::int64_t TDBSyncPublisher::DataVersion() {
  auto rows = driver_.executeQuery(
      alias_, SQLLines("SELECT [DataVersion] FROM [VERSION] WHERE [QDBNAME] = ? COLLATE NOCASE"), {settings_.BaseName});
  if (!rows || rows->IsEmpty()) return 0;
  rows->First();
  return rows->Fields(0).AsLargeInt();
}

std::string TDBSyncPublisher::TransactionGUID() {
  auto rows = driver_.executeQuery(
      alias_, SQLLines("SELECT [TransactionGUID] FROM [VERSION] WHERE [QDBNAME] = ? COLLATE NOCASE"),
      {settings_.BaseName});
  if (!rows || rows->IsEmpty()) return {};
  rows->First();
  return rows->Fields(0).AsString();
}

std::int64_t TDBSyncPublisher::Publish() {
  std::vector<std::pair<std::int64_t, std::int64_t>> done;
  {
    std::lock_guard<std::mutex> g(publishLock_);
    std::vector<std::int64_t> versions;
    {
      auto rows = driver_.executeQuery(
          pubAlias_, SQLLines("SELECT [VERSION] FROM [DBSYNCOUTJOURNALS] WHERE [VERSION] > ? ORDER BY [VERSION]"),
          {static_cast<long long>(published_.load())});
      if (rows)
        for (rows->First(); !rows->Eof(); rows->Next()) versions.push_back(rows->Fields(0).AsLargeInt());
    }
    for (std::int64_t version : versions) {
      auto rows =
          driver_.executeQuery(pubAlias_, SQLLines("SELECT hex([DATA]) FROM [DBSYNCOUTJOURNALS] WHERE [VERSION] = ?"),
                               {static_cast<long long>(version)});
      if (!rows || rows->IsEmpty()) continue;
      rows->First();
      TStringStream data(FromHex(rows->Fields(0).AsString()));
      // Put again after a kill before the row was removed: the same bytes.
      outgoing_->PutFile(data, version);
      published_.store(version);
      done.emplace_back(version, data.Size());
    }
  }
  if (OnPublished)
    for (const auto& [version, size] : done) OnPublished(version, size);
  return done.empty() ? -1 : done.back().first;
}

std::int64_t TDBSyncPublisher::Backup(const std::string& workFolder, IDBSyncSimpleStorage& backups) {
  std::lock_guard<std::mutex> g(publishLock_);
  return MakeDBSyncBackup(driver_, pubAlias_, settings_.BaseName, workFolder, backups);
}

void TDBSyncPublisher::Purge() {
  if (published_.load() < 0) return;
  driver_.executeCommand(alias_, SQLLines("DELETE FROM [DBSYNCOUTJOURNALS] WHERE [VERSION] <= ?"),
                         {static_cast<long long>(published_.load())});
}

void TDBSyncPublisher::StartThread() {
  std::lock_guard<std::mutex> g(threadLock_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { ThreadRun(); });
}

void TDBSyncPublisher::StopThread() {
  {
    std::lock_guard<std::mutex> g(threadLock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TDBSyncPublisher::ThreadRun() {
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> l(threadLock_);
  while (!stop_) {
    l.unlock();
    try {
      Publish();
    } catch (const std::exception& e) {
      WriteToLog(0, std::string("DBSync publisher: ") + e.what());
    }
    l.lock();
    if (stop_) break;
    // The wake comes just before the commit: until the journal shows on the
    // publishing connection, look again shortly.
    if (wanted_ > published_.load())
      wake_.wait_for(l, 20ms, [this] { return stop_; });
    else
      wake_.wait_for(l, 1s, [this] { return stop_ || wanted_ > published_.load(); });
  }
}

}  // namespace vq

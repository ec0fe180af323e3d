#include "olap/sql/sqlsupp.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <filesystem>
#include <random>
#include <thread>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "kernel/waitobjects.h"
#include "localdb/base/dataset.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr errAttempting{.Code = 7218, .Format = "Attempting to execute query (%s)"};
tErrorDescr errExecuted{.Code = 692, .Format = "Query (%s) executed successfully, %s records in result dataset"};
tErrorDescr errExecution{.Code = 684, .Format = "Query (%s) execution exception: %s"};
tErrorDescr errLinkRetry{.Code = 678, .Format = "SQL server link error: %s, trying again (%d tries left)"};
tErrorDescr errAsyncThread{.Code = 5266, .Format = "Async SQL thread exception: %s"};
tErrorDescr errAsyncSlice{.Code = 7219, .Repeat = 300, .Format = "Async query run time exceeded %d milliseconds"};

std::mutex gQueryCounterLock;

std::string JoinLines(const TSQLLines& lines) {
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

TSQLLines SplitLines(const std::string& text) {
  TSQLLines out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos) {
      out.push_back(text.substr(i));
      break;
    }
    out.push_back(text.substr(i, end - i));
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

const std::array<const char*, kDimModifierCount>& DimModifierNames() {
  static const std::array<const char*, kDimModifierCount> names = {
      "dm_none",    "dm_y_split",    "dm_q_split",    "dm_m_split",   "dm_t_split",   "dm_w_split",    "dm_dw_split",
      "dm_d_split", "dm_date_split", "dm_hour_split", "dm_min_split", "dm_sec_split", "dm_time_split", "dm_user"};
  return names;
}

void WriteSQLDebug(const std::string& text) {
  std::string hms = FormatDateTime("hh:nn:ss", Now());
  WriteToLog(1, "SQLDEBUG(" + hms + "):" + text);
}

// The worker of asynchronous queries: one per driver, made on its first
// asynchronous query. It runs the owner's synchronous execution while the
// caller, holding the driver's locks, waits kernel-aware for it.
class TSQLAsyncThread {
 public:
  explicit TSQLAsyncThread(TVQ7dbSQL& owner)
      : owner_(owner), start_(false, false), done_(false, false), thread_([this] { Execute(); }) {}
  ~TSQLAsyncThread() {
    terminated_ = true;
    start_.SetEvent();
    thread_.join();
  }

  void Prepare(int connection, const TSQLLines& sql, int flags, const TSQLRunArgs& args) {
    connection_ = connection;
    sql_ = sql;
    flags_ = flags;
    props_ = args.Props;
    if (args.Params) {
      params_ = *args.Params;
      args_.Params = &params_;
    } else {
      args_.Params = nullptr;
    }
    args_.Props = props_;
    args_.Query = args.Query;
    timeOut_ = props_.empty() ? 30 : props_[0];
  }

  void Run() {
    result_.reset();
    error_.clear();
    if (IsTrustedThread()) {
      done_.ResetEvent();
      start_.SetEvent();
      Wait4SQLExecute();
    } else {
      DoWork();
    }
  }

  std::unique_ptr<TDataSet> TakeResult() { return std::move(result_); }
  const std::string& Error() const { return error_; }

 private:
  void DoWork() {
    error_.clear();
    result_.reset();
    try {
      result_ = owner_.ExecuteQuerySync(connection_, sql_, flags_, args_);
    } catch (const std::exception& e) {
      error_ = DescribeSQLError(e);
    } catch (...) {
      error_ = "Exception: unknown";
    }
  }

  void Execute() {
    try {
      while (!terminated_) {
        TWaitObject* objects[] = {&start_};
        if (WaitForAnyObject(objects, 1000) != 0 || terminated_) continue;
        DoWork();
        done_.SetEvent();
      }
    } catch (const std::exception& e) {
      ProcessErrorDescr(errAsyncThread, {DescribeSQLError(e)});
    }
  }

  void Wait4SQLExecute() {
    int slice = TVQ7dbSQL::AsyncWaitSlice(timeOut_);
    ScopeFail cleanup([&] { done_.ResetEvent(); });
    for (;;) {
      TWaitObject* objects[] = {&done_};
      int32_t r = WinWaitForMultipleObjects(objects, slice, false);
      if (r == 0) return;
      if (r == WAIT_TIMEOUT) {
        ProcessErrorDescr(errAsyncSlice, {slice});
        continue;
      }
      AssertFailed("TSQLAsyncThread.wait4SQLExecute: unknown wait condition", __FILE__, __LINE__);
    }
  }

  TVQ7dbSQL& owner_;
  TEventObject start_, done_;
  std::atomic<bool> terminated_{false};
  int connection_ = -1;
  TSQLLines sql_;
  int flags_ = 0;
  std::vector<int> props_;
  TSQLParams params_;
  TSQLRunArgs args_;
  int timeOut_ = 30;
  std::unique_ptr<TDataSet> result_;
  std::string error_;
  std::thread thread_;  // last: starts once everything above is made
};

TVQ7dbSQL::TVQ7dbSQL() : taskLock_(std::make_unique<tTaskCriticalSection>()) {
  maxSizes_.fill(INT_MAX);
  InitTaskCriticalSection(*taskLock_);
}

TVQ7dbSQL::~TVQ7dbSQL() {
  if (connection_ != -1) {
    try {
      SQLCallbacks().SQLConfConnection(connection_, TSQLConnConfigData::cdFreeParams);
    } catch (...) {
    }
  }
  asyncThread_.reset();
  DoneTaskCriticalSection(*taskLock_, true);
}

void TVQ7dbSQL::SetSQLTypeMap(const std::string& text) { typeNames_ = ReadFieldTypeMap(text); }

void TVQ7dbSQL::SetSQLMaxSizes(const std::string& text) {
  TFieldType2SomeStr values = ReadFieldTypeMap(text);
  for (int i = 0; i < kFieldTypeCount; ++i) {
    int v = 0;
    try {
      v = values[i].empty() ? 0 : std::stoi(values[i]);
    } catch (...) {
      v = 0;
    }
    maxSizes_[i] = v <= 0 ? INT_MAX : v;
  }
}

void TVQ7dbSQL::SetSQLValueMap(const std::string& text) { formatter_.SetValueMap(text); }

namespace {
TDimModifier2DimFmt ReadDimMap(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  TDimModifier2DimFmt out;
  for (int i = 0; i < kDimModifierCount; ++i) out[i] = lines.Values(DimModifierNames()[i]);
  return out;
}
}  // namespace

void TVQ7dbSQL::SetSQLDatePartKind(const std::string& text) { datePartKinds_ = ReadDimMap(text); }
void TVQ7dbSQL::SetDimFormats(const std::string& text) { dimFormats_ = ReadDimMap(text); }

bool TVQ7dbSQL::GetOption(int index) const { return index >= 0 && index <= 7 && (options_ >> index) & 1; }

void TVQ7dbSQL::SetOption(int index, bool value) {
  if (index < 0 || index > 7) return;
  options_ = value ? (options_ | (1u << index)) : (options_ & ~(1u << index));
}

void TVQ7dbSQL::SetQueryLoggingPath(const std::string& path) {
  queryLoggingPath_ = path;
  if (queryLoggingPath_.empty() || queryLoggingPath_.back() != '/') queryLoggingPath_ += '/';
  std::error_code ignored;
  std::filesystem::create_directories(queryLoggingPath_, ignored);
}

void TVQ7dbSQL::SetQueryFieldValueSubstitutes(const std::string& commaText) {
  TStringList list;
  list.SetCommaText(commaText);
  substitutes_.clear();
  for (int i = 0; i < list.Count(); ++i) substitutes_.emplace_back(list.Names(i), list.ValueFromIndex(i));
}

std::string TVQ7dbSQL::QueryFieldValueSubstitutes() const {
  TStringList list;
  for (auto& [n, v] : substitutes_) list.Add(n + "=" + v);
  return list.CommaText();
}

std::string TVQ7dbSQL::GetSQLTypeName(TFieldType type) const {
  int i = static_cast<int>(type);
  return i >= 0 && i < kFieldTypeCount ? typeNames_[i] : std::string();
}

int TVQ7dbSQL::GetSQLMaxSize(TFieldType type) const {
  int i = static_cast<int>(type);
  return i >= 0 && i < kFieldTypeCount ? maxSizes_[i] : INT_MAX;
}

std::string TVQ7dbSQL::GetDatePartKind(int modifier) const {
  return modifier >= 0 && modifier < kDimModifierCount ? datePartKinds_[modifier] : std::string();
}

std::string TVQ7dbSQL::GetDimFormat(int modifier) const {
  if (modifier < 0 || modifier >= kDimModifierCount) return {};
  // No setting fills the dimension formats today: an empty one falls back to the date part kind.
  return dimFormats_[modifier].empty() ? datePartKinds_[modifier] : dimFormats_[modifier];
}

std::string TVQ7dbSQL::NameCase(const std::string& name) const { return GetOption(0) ? UpperCase(name) : name; }

std::string TVQ7dbSQL::TypeText(TFieldType type, int size) const {
  std::string text = GetSQLTypeName(type);
  if (text.find("%d") != std::string::npos) return Format(text, {size});
  return text;
}

void TVQ7dbSQL::InitConnectionData() {
  if (connection_ != -1) return;
  connection_ = SQLCallbacks().OpenConnection(GetConnectionString());
}

std::string TVQ7dbSQL::GetConnectionString() const {
  std::string out = BaseParams;
  for (auto& [n, v] : extraParams_) out += ";" + n + "=" + v;
  return out;
}

void TVQ7dbSQL::SetConnectionParam(const std::string& name, const std::string& value) {
  for (auto& [n, v] : extraParams_)
    if (SameText(n, name)) {
      v = value;
      return;
    }
  extraParams_.emplace_back(name, value);
}

std::unique_ptr<TDataSet> TVQ7dbSQL::OpenTable(const std::string& name) {
  InitConnectionData();
  return GetTableObject(name);
}

void TVQ7dbSQL::StartTransaction() {
  InitConnectionData();
  SQLCallbacks().BeginTrans(connection_);
}
void TVQ7dbSQL::CommitTransaction() { SQLCallbacks().CommitTrans(connection_); }
void TVQ7dbSQL::RollbackTransaction() { SQLCallbacks().RollbackTrans(connection_); }

std::string TVQ7dbSQL::FormatQueryFieldValue(TFieldType type, const TVarRec& value) const {
  std::string text;
  formatter_.FormatValue(type, value, text);
  if (type == TFieldType::ftDate || type == TFieldType::ftDateTime) return text;
  for (auto& [name, replacement] : substitutes_) {
    if (name.empty()) continue;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + replacement.size()))
      text.replace(at, name.size(), replacement);
  }
  return text;
}

bool TVQ7dbSQL::IsQueryEmpty(const std::string& text) {
  auto result = ExecuteSQL(text, 0);
  return !result || result->IsEmpty();
}

int TVQ7dbSQL::AsyncWaitSlice(int timeOutSeconds) {
  long long slice = static_cast<long long>(timeOutSeconds) * 2 * 1000;
  if (slice > INT_MAX) throw ESQLSuppException("Async query time-out too large");
  return static_cast<int>(std::max<long long>(slice, 1000));
}

// ---- execution pipeline ----

bool TVQ7dbSQL::IsConnectionLostError(const std::exception&) const { return false; }

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteScript(const std::string& text, int flags, const TSQLRunArgs& args) {
  InitConnectionData();
  if (!connInitDone_) {
    connInitDone_ = true;
    if (!SQLConnInit.empty()) ExecuteSQL(SQLConnInit, 70);
  }
  TSQLLines lines = SplitLines(text);
  bool batched = false;
  for (auto& l : lines) batched = batched || SameText(l, BatchDelim);
  if (!batched) return ExecuteSingleQuery(lines, flags, args);
  if ((flags & (efExec | efFree)) != (efExec | efFree))
    AssertFailed("Multiple SQL query must use flags efExec and efFree", __FILE__, __LINE__);
  lines.push_back(BatchDelim);
  TSQLLines batch;
  for (auto& l : lines) {
    if (SameText(l, BatchDelim)) {
      ExecuteSingleQuery(batch, flags, args);
      batch.clear();
    } else {
      batch.push_back(l);
    }
  }
  return nullptr;
}

bool TVQ7dbSQL::LogQueryText(const TSQLLines& sql, bool failed, std::string& fileName) {
  fileName = "N/A";
  bool taken =
      QueryLoggingType == TQueryLoggingType::ltAll || (QueryLoggingType == TQueryLoggingType::ltErroneous && failed);
  if (!taken) return false;
  std::string text = MaskSQLSecrets(JoinLines(sql));
  std::string trimmed = Trim(text);
  if (!lastLogFile_.empty() && trimmed == lastLoggedText_) {
    fileName = lastLogFile_;
    return true;
  }
  std::string folder = queryLoggingPath_ + FormatDateTime("ddmmyyyy", Now()) + "/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  static std::mutex randomLock;
  static std::mt19937 random{std::random_device{}()};
  int fd = -1;
  std::string name;
  for (int attempt = 0; attempt < 65536 && fd < 0; ++attempt) {
    int suffix;
    {
      std::lock_guard g(randomLock);
      suffix = static_cast<int>(random() & 0xFFFF);
    }
    name = folder + Format("sql%.4x.tmp", {suffix});
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    fileName = "TEMP_FILE_NAME_FAILED";
    return true;
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  fileName = name;
  lastLogFile_ = name;
  lastLoggedText_ = trimmed;
  return true;
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteSingleQuery(const TSQLLines& sql, int flags, const TSQLRunArgs& args) {
  if (sql.empty()) return nullptr;
  std::string fileName = "N/A";
  if (LogQueryText(sql, false, fileName)) ProcessErrorDescr(errAttempting, {fileName});
  try {
    TProtocolFrame frame("TVQ7dbSQL.ExecuteSingleQuery");
    auto result = DoExecuteQuery(connection_, sql, flags, args, 2);
    if (QueryLoggingType == TQueryLoggingType::ltAll)
      ProcessErrorDescr(errExecuted,
                        {fileName, result && result->Active() ? std::to_string(result->RecordCount()) : "(N/A)"});
    return result;
  } catch (const std::exception& e) {
    auto saved = SaveErrorInfo();
    if (!((flags & efQuiet) && QueryLoggingType != TQueryLoggingType::ltAll)) {
      LogQueryText(sql, true, fileName);
      ProcessErrorDescr(errExecution, {fileName, DescribeSQLError(e)});
    }
    if (flags & efNoRaise) return nullptr;
    RestoreErrorInfo(std::move(saved), false);
    if (auto* ex = dynamic_cast<const Exception*>(&e))
      const_cast<Exception*>(ex)->SetMessage(MaskSQLSecrets(ex->Message()));
    throw;
  }
}

std::unique_ptr<TDataSet> TVQ7dbSQL::DoExecuteQuery(int connection, const TSQLLines& sql, int flags,
                                                    const TSQLRunArgs& args, int) {
  int n;
  {
    std::lock_guard g(gQueryCounterLock);
    queryCounter_ = queryCounter_ == INT_MAX ? 0 : queryCounter_ + 1;
    n = queryCounter_;
  }
  if (OnBeforeExecute) OnBeforeExecute(*this, connection, sql, n);
  ScopeExit after([&] {
    if (OnAfterExecute) OnAfterExecute(*this, connection, sql, n);
  });
  beginSQLExecuting();
  ScopeExit end([&] { endSQLExecuting(); });
  currentQuery_ = n;
  if (GetOption(2) && !GetOption(3)) return ExecuteQueryAsync(connection, sql, flags, args);
  return ExecuteQuerySync(connection, sql, flags, args);
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteQuerySync(int connection, const TSQLLines& sql, int flags,
                                                      const TSQLRunArgs& args) {
  if (OnExecuteStart) {
    try {
      OnExecuteStart(*this, connection, sql, currentQuery_);
    } catch (...) {
    }
  }
  try {
    return RunWithRetries(connection, sql, flags, args, 2);
  } catch (...) {
    try {
      SQLCallbacks().GetNativeErrors(connection, nullptr, nativeErrors_);
    } catch (...) {
      nativeErrors_.clear();
    }
    throw;
  }
}

std::unique_ptr<TDataSet> TVQ7dbSQL::RunWithRetries(int connection, const TSQLLines& sql, int flags,
                                                    const TSQLRunArgs& args, int tries) {
  ISQLCallbacks& callbacks = SQLCallbacks();
  std::unique_ptr<TDataSet> result(args.Query);
  try {
    callbacks.SQLExecuteQuery(result, connection, args.Params, args.Props, flags, JoinLines(sql));
  } catch (const std::exception& e) {
    if (args.Query && result.get() == args.Query) (void)result.release();
    if (!IsConnectionLostError(e) || tries <= 0) throw;
    std::string what = DescribeSQLError(e);
    ProcessErrorDescr(errLinkRetry, {what, tries});
    callbacks.DebugLevelUp();
    ScopeExit down([&] { callbacks.DebugLevelDown(); });
    WriteSQLDebug(" ");
    WriteSQLDebug(what);
    result.reset();
    callbacks.SQLConfConnection(connection, TSQLConnConfigData::cdDisconnect);
    return RunWithRetries(connection, sql, flags, args, tries - 1);
  }
  // A query of the caller's stays the caller's.
  if (args.Query && result.get() == args.Query) (void)result.release();
  return result;
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteQueryAsync(int connection, const TSQLLines& sql, int flags,
                                                       const TSQLRunArgs& args) {
  try {
    if (!asyncThread_) asyncThread_ = std::make_unique<TSQLAsyncThread>(*this);
    asyncThread_->Prepare(connection, sql, flags, args);
    asyncThread_->Run();
  } catch (Exception& e) {
    e.SetMessage(e.Message() + "\r\n" + MaskSQLSecrets(JoinLines(sql)));
    throw;
  }
  auto result = asyncThread_->TakeResult();
  if (!asyncThread_->Error().empty())
    throw ESQLSuppException("Async SQL Query execution error: " + asyncThread_->Error());
  return result;
}

void TVQ7dbSQL::beginSQLExecuting() {
  if (!IsTrustedThread()) {
    threadLock_.lock();
    ++executionDepth_;
    return;
  }
  if (GetNoSwitchMode()) {
    executionDepth_ = INT_MAX;
    return;
  }
  EnterTaskCriticalSection(*taskLock_, -1, false, true);
  while (!threadLock_.try_lock()) TaskSleep(100);
  ++executionDepth_;
}

void TVQ7dbSQL::endSQLExecuting() {
  if (!IsTrustedThread()) {
    --executionDepth_;
    threadLock_.unlock();
    return;
  }
  bool begunNoSwitch = executionDepth_ == INT_MAX;
  if (GetNoSwitchMode()) {
    executionDepth_ = 0;
    if (!begunNoSwitch)
      AssertFailed(
          "TVQ7dbSQL.endSQLExecuting: noSwitchMode modified during SQL queries procession (initial value: false)",
          __FILE__, __LINE__);
    return;
  }
  if (begunNoSwitch) {
    executionDepth_ = 0;
    AssertFailed("TVQ7dbSQL.endSQLExecuting: noSwitchMode modified during SQL queries procession (initial value: true)",
                 __FILE__, __LINE__);
  }
  threadLock_.unlock();
  LeaveTaskCriticalSection(*taskLock_);
  --executionDepth_;
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteSQLWithParams(const std::string& text, int flags, const TSQLRunArgs& args) {
  return ExecuteScript(text, flags, args);
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteSQLWithProps(const std::string& text, int flags,
                                                         const std::vector<int>& props) {
  TSQLRunArgs args;
  args.Props = props;
  return ExecuteSQLWithParams(text, flags, args);
}

std::unique_ptr<TDataSet> TVQ7dbSQL::ExecuteSQL(const std::string& text, int flags) {
  return ExecuteSQLWithProps(text, flags, {SQLTimeout});
}

void TVQ7dbSQL::RunLines(const TSQLLines& lines, int flags, const std::vector<int>& props) {
  std::string text;
  for (auto& l : lines) text += l + "\r\n";
  ExecuteSQLWithProps(text, flags, props.empty() ? std::vector<int>{SQLTimeout} : props);
}

std::unique_ptr<TDataSet> TVQ7dbSQL::GetTableObject(const std::string& name) {
  return SQLCallbacks().GetTable(connection_, name);
}

int TVQ7dbSQL::GetNativeErrorCount(TDataSet* dataSet) {
  TSQLNativeErrors scratch;
  return SQLCallbacks().GetNativeErrors(connection_, dataSet, scratch);
}

uint8_t TVQ7dbSQL::ClassifyNativeError(TDataSet*, int) { return 0; }

int TVQ7dbSQL::ClearNativeErrors(TDataSet* dataSet) {
  SQLCallbacks().ClearNativeErrors(connection_, dataSet);
  nativeErrors_.clear();
  return 0;
}

std::string TVQ7dbSQL::AddNamePrefix(const std::string& name) const {
  if (PrefixName.empty() || UpperCase(name).starts_with(UpperCase(PrefixName))) return name;
  return PrefixName + name;
}

void TVQ7dbSQL::PutFieldValue(std::vector<Variant>& values, const Variant& value, int index, TFieldType type) const {
  if (index < 0) return;
  if (static_cast<size_t>(index) >= values.size()) values.resize(index + 1);
  if (GetOption(1) && type == TFieldType::ftLargeint && !value.IsNull())
    values[index] = Variant(value.AsString());
  else
    values[index] = value;
}

int TVQ7dbSQL::GetFieldNameSize() const { return FieldNameSZ; }
int TVQ7dbSQL::CreateLogin(const std::string&, const std::string&) { return 0; }
int TVQ7dbSQL::CreateUser(const std::string&, const std::string&) { return 0; }

namespace {
bool IsIntegerNumeral(const std::string& s) {
  size_t i = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}
}  // namespace

std::string TVQ7dbSQL::QuoteName(const std::string& name, int) const {
  std::string out = NameCase(name);
  if (IsIntegerNumeral(out)) return out;
  if (QualifierCH.empty()) return CheckPlainIdentifier(out);
  // The qualifier inside a name is doubled, so a name cannot close its own quotes.
  std::string escaped;
  for (char c : out) {
    escaped += c;
    if (QualifierCH.size() == 1 && c == QualifierCH[0]) escaped += c;
  }
  return QualifierCH + escaped + QualifierCH;
}

std::unique_ptr<TDataSet> TVQ7dbSQL::OpenTableStructure(const std::string& name) {
  return ExecuteSQL("select * from " + CheckPlainIdentifier(name), efPrepare);
}

std::vector<std::string> TVQ7dbSQL::GetViewsByMask(const std::string&) { return {}; }
std::vector<std::string> TVQ7dbSQL::GetDependentViews(const std::string&) { return {}; }
void TVQ7dbSQL::GetDependencies(const std::string&, int, std::vector<std::string>&) {}
bool TVQ7dbSQL::ProcedureExists(const std::string&) { return false; }
uint8_t TVQ7dbSQL::GetServerKind() const { return 0; }
int TVQ7dbSQL::GetSizeLimit() const { return 67108864; }
bool TVQ7dbSQL::FastDataCopy(TDataSet&) { return false; }

}  // namespace vq

#include "localdb/base/copier.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/system/errors.h"
#include "localdb/qdb/qdbcopylog.h"
#include "localdb/qdb/qdbdata.h"
#include "localdb/qdb/vqdatabaseqdb.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace copier {
namespace {

tErrorDescr eBlobRead{.Code = 4126, .NoLastError = 1, .Format = "Exception on blob read %s.%s: %s"};

std::string CopyErrorText(const std::exception& e) {
  const auto* ours = dynamic_cast<const Exception*>(&e);
  return ours ? ours->Message() : e.what();
}

// Reports an exception being handled through the copy-exception report.
void ReportFailure(const std::string& object, const TCopyCallback& reports, void* data) {
  try {
    throw;
  } catch (const std::exception& e) {
    ReportCopyException(object, CopyErrorText(e), reports, data);
  }
}

// The rows of every table of db; -1 when a table cannot be counted.
int SourceRecordCount(IvqDatabase& db) {
  try {
    std::int64_t sum = 0;
    for (int i = 0; i < db.TableCount(); ++i) {
      TDataSet& t = db.Table(i)->DataSet();
      if (!t.Active()) t.Open();
      sum += t.RecordCount();
    }
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : int(sum);
  } catch (const std::exception&) {
    return -1;
  }
}

bool IsTextual(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftWideString || t == TFieldType::ftFixedChar;
}

bool IsDateKind(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

constexpr double kMsPerDay = 86400000.0;

// The whole text as a decimal number.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  while (end && *end == ' ') ++end;
  return end && *end == 0 && std::isfinite(value);
}

// A day number from a number or from "YYYY-MM-DD[ hh:mm:ss]" / "DD.MM.YYYY" date text.
bool ParseDate(const std::string& text, double& value) {
  if (ParseNumber(text, value)) return true;
  int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0;
  int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &h, &mi, &sec);
  if (n < 3) {
    n = std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d", &d, &m, &y, &h, &mi, &sec);
    if (n < 3) return false;
  }
  TDateTime date, time;
  if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, mi, sec, 0, time)) return false;
  value = date.Value() + time.Value();
  return true;
}

// Verify: fields of another type or size differ (the answer's message says
// why); strings, dates and large integers compare as text, integers as
// integers, booleans and floats by value; raw bytes and blobs count as equal.
bool FieldsEqual(TField& a, TField& b, int& mismatch) {
  mismatch = a.DataType() != b.DataType() ? 71 : a.Size() != b.Size() ? 72 : 0;
  if (mismatch) return false;
  const Variant &x = a.Value(), &y = b.Value();
  if (x.IsNull() || y.IsNull()) return x.IsNull() == y.IsNull();
  switch (a.DataType()) {
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
      return true;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      return x.AsInteger() == y.AsInteger();
    case TFieldType::ftBoolean:
      return x.AsBoolean() == y.AsBoolean();
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      return x.AsDouble() == y.AsDouble();
    default:
      return x.AsString() == y.AsString();
  }
}

// A value between fields of different type or size goes through text; answers
// the message of a value that does not convert (73-76), 82 for a target type
// that takes no text, 0 when copied. The target stays empty when not copied.
int CopyThroughText(TField& in, TField& out) {
  const Variant& v = in.Value();
  if (v.IsNull() || v.IsEmpty()) {
    out.Clear();
    return 0;
  }
  const TFieldType from = in.DataType(), to = out.DataType();
  std::string text;
  if (from == TFieldType::ftBytes || from == TFieldType::ftVarBytes) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : v.AsString()) {
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  } else if (IsDateKind(from) && !IsTextual(to)) {
    const double day = v.AsDate();
    char buf[64];
    if (to == TFieldType::ftLargeint)
      std::snprintf(buf, sizeof buf, "%.0f", std::round(day * kMsPerDay));
    else
      std::snprintf(buf, sizeof buf, "%.0f", std::trunc(day));
    text = buf;
  } else if (from == TFieldType::ftFloat || from == TFieldType::ftBCD || from == TFieldType::ftCurrency) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v.AsDouble());
    text = buf;
  } else if (from == TFieldType::ftLargeint && IsDateKind(to)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", double(v.AsInt64()) / kMsPerDay);
    text = buf;
  } else {
    text = v.AsString();
  }
  double number = 0;
  switch (to) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftBlob:
      out.SetAsString(text);
      return 0;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      if (!ParseNumber(text, number) || std::fabs(number) > 2147483647.0) return out.Clear(), 73;
      out.SetValue(Variant(static_cast<int>(std::lround(number))));
      return 0;
    case TFieldType::ftBoolean:
      if (!ParseNumber(text, number)) return out.Clear(), 73;
      out.SetValue(Variant(std::llround(number) != 0));
      return 0;
    case TFieldType::ftLargeint:
      if (!ParseNumber(text, number) || std::fabs(number) > 9.2e18) return out.Clear(), 74;
      out.SetValue(Variant(static_cast<long long>(std::llround(number))));
      return 0;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      if (!ParseNumber(text, number)) return out.Clear(), 75;
      out.SetValue(Variant(number));
      return 0;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      if (!ParseDate(text, number)) return out.Clear(), 76;
      out.SetValue(Variant::FromDate(number));
      return 0;
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: {
      std::string bytes;
      for (size_t i = 0; i + 1 < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long b = std::strtol(pair, &end, 16);
        if (*end) return out.Clear(), 82;
        bytes += static_cast<char>(b);
      }
      if (out.Size() > 0 && int(bytes.size()) < out.Size()) bytes.resize(out.Size(), '\0');
      out.SetAsString(bytes);
      return 0;
    }
    default:
      out.Clear();
      return 82;
  }
}

}  // namespace
}  // namespace copier

using namespace copier;

TCopier::TCopier() = default;
TCopier::~TCopier() = default;

void TCopier::RunCopyScript(IvqDatabase& source, IvqDatabase* target, TMessageProc messages, bool allTables,
                            TCopyTask task) {
  const bool needsTarget = task != TCopyTask::View && task != TCopyTask::Remove;
  if (needsTarget && !target) return;
  messageProc_ = messages;
  messages_ = std::make_unique<TCopyMessages>(messages);
  SetCopyOperationName("[" + source.FileName() + " -> " + (target ? target->FileName() : std::string()) + "]");
  bool started = false;
  {
    ScopeFail cleanup([&] {
      // A run that failed to open its databases is announced as it fails.
      if (!started) ReportCopyProgress(2, -1, 0, Reports, ReportData);
      ReportCopyProgress(4, 0, 0, Reports, ReportData);
    });
    if (!source.Active()) source.SetActive(true);
    if (target && !target->Active()) target->SetActive(true);
    ReportCopyProgress(2, needsTarget ? SourceRecordCount(source) : 0, 0, Reports, ReportData);
    started = true;
    if (script_.Tables().empty()) {
      std::string text;
      if (!TableSuffix.empty()) {
        for (int i = 0; i < source.TableCount(); ++i) {
          const std::string& table = source.Table(i)->DataSet().Name();
          if (table.size() > TableSuffix.size() &&
              SameText(std::string_view(table).substr(table.size() - TableSuffix.size()), TableSuffix))
            text += table.substr(0, table.size() - TableSuffix.size()) + "\n";
        }
      } else {
        IvqDatabase* from = allTables || !needsTarget || task == TCopyTask::Verify ? &source : target;
        for (int i = 0; i < from->TableCount(); ++i) text += from->Table(i)->DataSet().Name() + "\n";
      }
      script_.SetText(text);
    }
    const int tables = int(script_.Tables().size()) * (task == TCopyTask::Move ? 2 : 1);
    progress_ = TProgress{0, tables, 0, 0};
    if (messageProc_) messageProc_(6, "Overall progress " + std::to_string(tables));
    if (task == TCopyTask::Copy || task == TCopyTask::Move) RunPass(source, target, TCopyTask::Copy);
    if (task == TCopyTask::Verify) RunPass(source, target, TCopyTask::Verify);
    if (task == TCopyTask::View) {
      script_.ClearVariables();
      RunPass(source, target, TCopyTask::View);
    }
    if (task == TCopyTask::Move || task == TCopyTask::Remove) {
      script_.ClearVariables();
      RunPass(source, target, TCopyTask::Remove);
    }
  }
  ReportCopyProgress(3, 0, 0, Reports, ReportData);
}

void TCopier::RunPass(IvqDatabase& source, IvqDatabase* target, TCopyTask context) {
  for (const TScriptTable& t : script_.Tables()) {
    const TCopyTask task = t.TaskGiven ? t.Task : context;
    if (!CopyTaskAllowed(task, context)) {
      messages_->Report(79, {std::to_string(int(task)), std::to_string(int(context))});
      continue;
    }
    try {
      IvqTable* from = source.FindTable(t.Name + TableSuffix);
      if (!from) throw EDatabaseError("Table " + t.Name + TableSuffix + " not found in " + source.FileName());
      IvqTable* to = nullptr;
      if (task != TCopyTask::View && task != TCopyTask::Remove) {
        to = target ? target->FindTable(t.Name) : nullptr;
        if (!to) throw EDatabaseError("Table " + t.Name + " not found in the target");
      }
      CopyTable(t.Name, *from, to, task);
      if (Events.AfterTable) Events.AfterTable(t.Name);
    } catch (const std::exception&) {
      ReportFailure("Process table " + t.Name, Reports, ReportData);
      if (StopOnError) throw;
    }
    ++progress_.Tables;
  }
}

void TCopier::CopyTable(const std::string& name, IvqTable& source, IvqTable* target, TCopyTask task) {
  TDataSet& from = source.DataSet();
  if (!from.Active()) from.Open();
  progress_.Rows = 0;
  progress_.TableRows = from.RecordCount();
  if (messageProc_) messageProc_(5, name + " " + std::to_string(progress_.TableRows));
  for (const TBoundItem* c : script_.Conditions(name))
    for (const auto& f : c->Fields)
      if (!from.FindField(f)) throw EDatabaseError("Field '" + f + "' not found. Table " + name + " skiped.");
  // Fields paired by name (by position in mode 3).
  std::vector<std::pair<int, int>> pairs;
  TDataSet* to = target ? &target->DataSet() : nullptr;
  if (to) {
    if (!to->Active()) to->Open();
    if (CopyMode == 3) {
      for (int i = 0; i < std::min(from.FieldCount(), to->FieldCount()); ++i) pairs.emplace_back(i, i);
    } else {
      for (int i = 0; i < from.FieldCount(); ++i)
        if (TField* f = to->FindField(from.Fields(i).FieldName())) pairs.emplace_back(i, f->Index());
    }
  }
  const auto value = [&from](const std::string& field) { return from.FieldByName(field).AsInteger(); };
  const bool copying = task == TCopyTask::Copy || task == TCopyTask::Move;
  const bool keyMode = copying && (CopyMode == 1 || CopyMode == 2);
  const bool verify = task == TCopyTask::Verify && target;
  // Key modes and Verify: the source field feeding each key field of the
  // target; without all of them no row can be found by key (key modes then
  // append every row, Verify compares rows by position).
  std::vector<int> keySources;
  bool keysComplete = (keyMode || verify) && target->KeyFieldCount() > 0;
  for (int k = 0; (keyMode || verify) && k < target->KeyFieldCount(); ++k) {
    TField* key = target->KeyField(k);
    if (TField* f = key ? from.FindField(key->FieldName()) : nullptr) {
      keySources.push_back(f->Index());
    } else {
      if (key) messages_->Report(77, {key->FieldName(), name});
      keysComplete = false;
    }
  }
  if (copying && !keyMode) {
    target->EmptyTable();
    to->First();
  }
  std::vector<int> removed;
  int row = 0, passed = 0, total = 0, copied = 0;
  const bool bulk = copying && !keyMode;
  if (bulk) target->BeginPacketInsert();
  ScopeExit endPacket([&] {
    if (bulk) target->EndPacket();
  });
  for (from.First(); !from.Eof(); from.Next(), ++row) {
    ++total;
    progress_.Rows = total;
    if (!script_.RowPasses(name, value)) continue;
    if (Events.RowFilter && !Events.RowFilter(name, from)) continue;
    ++passed;
    bool found = false;
    if (keyMode && keysComplete) {
      std::vector<std::int32_t> key;
      for (int k : keySources) key.push_back(from.Fields(k).AsInteger());
      found = target->FindKey(key);
      if (found && CopyMode == 2) continue;
    }
    script_.CollectOutputs(name, value);
    if (task == TCopyTask::Remove) removed.push_back(row);
    if (verify) {
      if (Events.BeforeRecord) Events.BeforeRecord(name, from, to);
      if (keysComplete) {
        std::vector<std::int32_t> key;
        for (int k : keySources) key.push_back(from.Fields(k).AsInteger());
        target->FindKey(key);  // the row with the key, or the next one
      } else {
        to->First();
        for (int i = 0; i < row && !to->Eof(); ++i) to->Next();
      }
      bool equal = !to->Eof();
      for (auto [f, t] : pairs) {
        if (!equal) break;
        int mismatch = 0;
        equal = FieldsEqual(from.Fields(f), to->Fields(t), mismatch);
        if (mismatch) messages_->Report(mismatch, {name, from.Fields(f).FieldName(), to->Fields(t).FieldName()});
      }
      if (!equal) messages_->Report(80, {name, std::to_string(row + 1)});
      if (Events.AfterRecord) Events.AfterRecord(name, from, to);
      continue;
    }
    if (!copying) continue;
    if (Events.BeforeRecord) Events.BeforeRecord(name, from, to);
    found ? to->Edit() : to->Append();
    ++copied;
    ScopeFail cleanup([&] { to->Cancel(); });
    for (auto [s, t] : pairs) {
      TField& in = from.Fields(s);
      TField& out = to->Fields(t);
      if (Events.BeforeField) Events.BeforeField(name, in, out);
      try {
        if (in.DataType() == TFieldType::ftBlob) {
          std::string bytes;
          try {
            bytes = in.AsString();
          } catch (const std::exception& e) {
            ProcessErrorDescr(eBlobRead, {TVarRec(name), TVarRec(in.FieldName()), TVarRec(CopyErrorText(e))});
            throw;
          }
          out.SetAsString(bytes);
        } else if (in.DataType() == out.DataType() && in.Size() == out.Size()) {
          out.SetValue(in.Value());
        } else {
          messages_->Report(in.DataType() != out.DataType() ? 71 : 72, {name, in.FieldName(), out.FieldName()});
          if (int failed = CopyThroughText(in, out); failed == 82)
            messages_->Report(82, {name, out.FieldName()});
          else if (failed)
            messages_->Report(failed, {name, in.FieldName(), out.FieldName()});
        }
      } catch (const std::exception&) {
        // A field that cannot be copied stays empty; the row goes on.
        out.Clear();
        ReportFailure("Copy field " + in.FieldName() + " to " + out.FieldName(), Reports, ReportData);
      }
      if (Events.AfterField) Events.AfterField(name, in, out);
    }
    to->Post();
    if (Events.AfterRecord) Events.AfterRecord(name, from, to);
  }
  if (verify && from.RecordCount() != to->RecordCount()) messages_->Report(81, {name});
  if (task == TCopyTask::Remove && !removed.empty()) {
    // Runs of consecutive rows, deleted from the last one back.
    for (size_t end = removed.size(); end > 0;) {
      size_t start = end - 1;
      while (start > 0 && removed[start - 1] + 1 == removed[start]) --start;
      from.First();
      for (int i = 0; i < removed[start]; ++i) from.Next();
      source.DeleteRecords(int(end - start));
      end = start;
    }
    const std::int64_t changes = source.ChangeCount();
    source.SetChangeCount(changes >= 0xFFFFFFFFLL ? 1 : std::uint32_t(changes + 1));
  }
  if (keyMode && copied > 0) {
    const std::int64_t changes = target->ChangeCount();
    target->SetChangeCount(changes >= 0xFFFFFFFFLL ? 1 : std::uint32_t(changes + 1));
  } else if (copying && !keyMode) {
    const std::int64_t from_ = source.ChangeCount(), to_ = target->ChangeCount();
    std::int64_t next = std::max(from_, to_);
    if (passed < total) ++next;
    if (next != to_) target->SetChangeCount(std::uint32_t(next));
  }
}

bool TVQDBCopierPlus::copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
                           const std::string& targetPassword, const std::string& targetFile) {
  TQdbDatabase source, target;
  source.SetAlias("copier.source:" + sourceFile);
  target.SetAlias("copier.target:" + targetFile);
  source.SetFileName(sourceFile);
  source.SetPassword(sourcePassword);
  target.SetFileName(targetFile);
  target.SetPassword(targetPassword);
  TCopier copier;
  std::string script;
  for (int i = 0; options && i < options->Count(); ++i)
    script += TCopyScript::ScriptLine(options->Get(i), TCopyTask::Copy, "", "") + "\n";
  copier.Script().SetText(script);
  copier.RunCopyScript(source, &target, nullptr, false, TCopyTask::Copy);
  return true;
}

namespace {
// A file that cannot be read is no QDB file either.
bool IsQdbFile(const std::string& fileName) {
  try {
    return TVQDBIntf::findVQDBFormat(fileName) == &TvqdbQDB::Class();
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

bool TVQDBCopier4QDB::copy(const std::string& sourceFile, const std::string& sourcePassword, const TStrings* options,
                           const std::string& targetPassword, const std::string& targetFile) {
  if (!IsQdbFile(sourceFile) || !IsQdbFile(targetFile)) return false;
  return TVQDBCopierPlus::copy(sourceFile, sourcePassword, options, targetPassword, targetFile);
}

void RegisterQdbCopier() {
  static std::once_flag once;
  std::call_once(once, [] {
    TVQDBIntf::registerDBCopierClass(&TvqdbQDB::Class(), &TvqdbQDB::Class(),
                                     [] { return std::make_unique<TVQDBCopier4QDB>(); });
  });
}

}  // namespace vq

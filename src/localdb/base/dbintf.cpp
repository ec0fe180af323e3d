#include "localdb/base/dbintf.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "core/system/errors.h"
#include "localdb/base/dbtrans.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

std::string JoinSQLLines(const TStrings& lines) {
  if (lines.Count() == 1) return lines.Get(0);
  std::string out;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i) out += "\r\n";
    out += lines.Get(i);
  }
  return out;
}

TStringList SQLLines(std::string_view text) {
  TStringList lines;
  if (text.find_first_of("\r\n") == std::string_view::npos)
    lines.Add(std::string(text));
  else
    lines.SetText(text);
  return lines;
}

TArrayOfConst ToArrayOfConst(std::span<const TdbParam> params, std::vector<IBlobValuePtr>& keep) {
  TArrayOfConst out;
  out.reserve(params.size());
  for (const TdbParam& p : params) {
    switch (p.Kind) {
      case TdbParam::pkInteger:
        out.emplace_back(static_cast<std::int32_t>(p.Int));
        break;
      case TdbParam::pkInt64:
        out.emplace_back(static_cast<long long>(p.Int));
        break;
      case TdbParam::pkFloat:
        out.emplace_back(p.Float);
        break;
      case TdbParam::pkText:
        out.emplace_back(p.Bytes);
        break;
      case TdbParam::pkBlob:
        keep.push_back(MakeBlobValue(std::string(p.Bytes)));
        out.push_back(BlobParam(keep.back()));
        break;
      default:
        out.emplace_back(nullptr);
    }
  }
  return out;
}

IVQDatabaseConfigPtr MakeDatabaseConfig(std::string fileName, std::string password, std::string baseName,
                                        std::int32_t tag) {
  return std::make_shared<TVQDatabaseConfig>(std::move(fileName), std::move(password), std::move(baseName), tag);
}

namespace {

// GetDatabaseVersionByFile's start-up reports (informational).
tErrorDescr eVersionFileMissing{
    .Code = 33, .NoLastError = 1, .Format = "GetDatabaseVersionByFile: file \"%s\" does not exists"};
tErrorDescr eVersionRead{.Code = 33, .NoLastError = 1, .Format = "GetDatabaseVersionByFile: Data version in %s is %d"};
tErrorDescr eVersionWrongDatabase{
    .Code = 33, .NoLastError = 1, .Format = "GetDatabaseVersionByFile: Wrong referent database %s: %s(%s)"};

// Cells are kept lean (a kind and a number or a borrowed text) and a row is
// made into elements only when it is read: a loaded table of n rows and c
// columns costs n * c cells of 16 bytes in large blocks, and its texts sit
// side by side in large blocks of bytes. Nothing moves once written.
class tVarRecStorage : public IVarRecStorage {
 public:
  explicit tVarRecStorage(const std::vector<std::string>& names)
      : columns_(names.size()), rowsPerBlock_(std::max<size_t>(1, kCellsPerBlock / std::max<size_t>(1, names.size()))) {
    for (const auto& n : names) names_.push_back(UpperCase(n));
  }
  std::string ColumnName(int index) const override {
    return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : std::string();
  }
  int ColumnIndex(const std::string& name) const override {
    for (size_t i = 0; i < names_.size(); ++i)
      if (strcasecmp(names_[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
  }
  std::span<const TVarRec> Row(int index) const override {
    CheckRow(index);
    if (scratchRow_ != index) {
      scratch_.resize(columns_);
      const TCell* cells = RowCells(index);
      for (size_t c = 0; c < columns_; ++c) scratch_[c] = Element(cells[c]);
      scratchRow_ = index;
    }
    return {scratch_.data(), columns_};
  }
  bool ReadCell(int row, int column, TdbParam& value) const override {
    CheckRow(row);
    if (column < 0 || column >= static_cast<int>(columns_)) return false;
    const TCell& cell = RowCells(row)[column];
    switch (cell.Kind) {
      case kInteger:
        value = TdbParam::Integer(static_cast<std::int32_t>(cell.Number));
        return true;
      case kInt64:
        value = TdbParam::Int64(cell.Number);
        return true;
      case kFloat:
        value = TdbParam::Double(cell.Float);
        return true;
      case kText:
        value = TdbParam::Text(std::string_view(cell.Text, cell.Length));
        return true;
      default:
        return false;
    }
  }
  int Count() const override { return count_; }
  int AddRow() override {
    const size_t slot = static_cast<size_t>(count_) % rowsPerBlock_;
    if (slot == 0) blocks_.push_back(std::make_unique_for_overwrite<TCell[]>(rowsPerBlock_ * columns_));
    TCell* cells = blocks_.back().get() + slot * columns_;
    for (size_t c = 0; c < columns_; ++c) cells[c].Kind = kNil;
    return count_++;
  }
  void DeleteRow(int) override { AssertFailed("not implemented", __FILE__, __LINE__); }
  void SetValue(int row, int column, TVarRec value) override {
    TCell& cell = At(row, column);
    switch (value.VType) {
      case vtInteger:
        SetNumber(cell, kInteger, value.VInteger());
        break;
      case vtInt64:
        SetNumber(cell, kInt64, value.VInt64());
        break;
      case vtExtended: {
        const long double v = value.VExtended();
        if (static_cast<long double>(static_cast<double>(v)) == v) {
          cell.Kind = kFloat;
          cell.Float = static_cast<double>(v);
        } else {
          SetOther(cell, std::move(value));
        }
        break;
      }
      case vtAnsiString:
        SetBytesOf(cell, value.VString());
        break;
      case vtPointer:
        if (!value.VPointer()) {
          cell.Kind = kNil;
          break;
        }
        [[fallthrough]];
      default:
        SetOther(cell, std::move(value));
    }
    Touched(row);
  }
  void SetInteger(int row, int column, std::int32_t value) override {
    SetNumber(At(row, column), kInteger, value);
    Touched(row);
  }
  void SetInt64(int row, int column, std::int64_t value) override {
    SetNumber(At(row, column), kInt64, value);
    Touched(row);
  }
  void SetFloat(int row, int column, double value) override {
    TCell& cell = At(row, column);
    cell.Kind = kFloat;
    cell.Float = value;
    Touched(row);
  }
  void SetText(int row, int column, std::string value) override { SetBytes(row, column, value); }
  void SetBytes(int row, int column, std::string_view value) override {
    SetBytesOf(At(row, column), value);
    Touched(row);
  }

 private:
  enum : std::uint8_t { kNil, kInteger, kInt64, kFloat, kText, kOther };
  struct TCell {
    std::uint8_t Kind;
    std::uint32_t Length;  // of a text
    union {
      std::int64_t Number;  // the integer, or the index of the element
      double Float;
      const char* Text;
    };
  };
  static constexpr size_t kCellsPerBlock = 16384;
  static constexpr size_t kTextBlock = 256 * 1024;

  void CheckRow(int index) const {
    if (index < 0 || index >= count_) throw EVQDBIntfError("Range check error (row " + std::to_string(index) + ")");
  }
  const TCell* RowCells(int row) const {
    const size_t r = static_cast<size_t>(row);
    return blocks_[r / rowsPerBlock_].get() + (r % rowsPerBlock_) * columns_;
  }
  TCell& At(int row, int column) {
    CheckRow(row);
    if (column < 0 || column >= static_cast<int>(columns_))
      throw EVQDBIntfError("Range check error (column " + std::to_string(column) + ")");
    return const_cast<TCell*>(RowCells(row))[column];
  }
  static void SetNumber(TCell& cell, std::uint8_t kind, std::int64_t value) {
    cell.Kind = kind;
    cell.Number = value;
  }
  void SetOther(TCell& cell, TVarRec value) {
    cell.Kind = kOther;
    cell.Number = static_cast<std::int64_t>(others_.size());
    others_.push_back(std::move(value));
  }
  void SetBytesOf(TCell& cell, std::string_view bytes) {
    if (bytes.size() > UINT32_MAX) {
      SetOther(cell, TVarRec(bytes));
      return;
    }
    if (bytes.size() > textLeft_) {
      const size_t size = std::max(kTextBlock, bytes.size());
      texts_.push_back(std::make_unique_for_overwrite<char[]>(size));
      textNext_ = texts_.back().get();
      textLeft_ = size;
    }
    if (!bytes.empty()) std::memcpy(textNext_, bytes.data(), bytes.size());
    cell.Kind = kText;
    cell.Length = static_cast<std::uint32_t>(bytes.size());
    cell.Text = textNext_;
    textNext_ += bytes.size();
    textLeft_ -= bytes.size();
  }
  void Touched(int row) {
    if (row == scratchRow_) scratchRow_ = -1;
  }
  TVarRec Element(const TCell& cell) const {
    switch (cell.Kind) {
      case kInteger:
        return TVarRec(static_cast<std::int32_t>(cell.Number));
      case kInt64:
        return TVarRec(static_cast<long long>(cell.Number));
      case kFloat:
        return TVarRec(static_cast<long double>(cell.Float));
      case kText:
        return TVarRec(std::string_view(cell.Text, cell.Length));
      case kOther:
        return others_[static_cast<size_t>(cell.Number)];
      default:
        return TVarRec(nullptr);
    }
  }

  std::vector<std::string> names_;
  size_t columns_;
  size_t rowsPerBlock_;
  std::vector<std::unique_ptr<TCell[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> texts_;
  char* textNext_ = nullptr;
  size_t textLeft_ = 0;
  std::deque<TVarRec> others_;
  int count_ = 0;
  mutable std::vector<TVarRec> scratch_;
  mutable int scratchRow_ = -1;
};

struct Registries {
  std::mutex lock;
  std::vector<std::pair<std::string, TVQDBIntfClass>> formats;
  std::map<std::string, IDBTransactionManagerPtr> aliases;
  std::vector<std::pair<std::string, TVQDBCopierFactory>> copiers;
};

// Built on first use so that drivers may register from their own static
// initialisers whatever the order of initialisation.
Registries& Reg() {
  static Registries r;
  return r;
}

}  // namespace

IVarRecStoragePtr MakeVarRecStorage(const std::vector<std::string>& columnNames) {
  return std::make_shared<tVarRecStorage>(columnNames);
}

const TVQDBIntf& TVQDBIntf::Class() {
  struct Base : TVQDBIntf {};
  static const Base instance;
  return instance;
}

void TVQDBIntf::Abstract(const char* operation) const {
  throw EVQDBAbstractError(std::string("Abstract Error (") + ClassName() + "." + operation + ")");
}

int TVQDBIntf::executeCommand(const std::string&, const TStrings&, const TArrayOfConst&) const {
  Abstract("executeCommand");
}
int TVQDBIntf::executeBoundCommand(const std::string& alias, const std::string& sql, std::span<const TdbParam> params,
                                   bool) const {
  std::vector<IBlobValuePtr> keep;
  return executeCommand(alias, SQLLines(sql), ToArrayOfConst(params, keep));
}

int TVQDBIntf::getQueryParamNames(const std::string&, const TStrings&, TStrings&) const {
  Abstract("getQueryParamNames");
}
void TVQDBIntf::openVQDataBase(const std::string&, const IVQDatabaseConfigPtr&) const { Abstract("openVQDataBase"); }
bool TVQDBIntf::freeVQDataBase(const std::string&) const { Abstract("freeVQDataBase"); }

IDBTransactionManagerPtr TVQDBIntf::registerTransactionManager(const std::string& alias) const {
  auto manager = std::make_shared<TTransactionManager>(this, alias);
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().aliases[alias] = manager;
  return manager;
}

bool TVQDBIntf::checkFileSignature(const std::string& fileName, const std::string& signature) const {
  std::ifstream f(fileName, std::ios::binary);
  if (!f) throw EVQDBIntfError("Cannot open file \"" + fileName + "\"");
  std::string head(signature.size(), '\0');
  f.read(head.data(), static_cast<std::streamsize>(head.size()));
  if (static_cast<size_t>(f.gcount()) < signature.size()) return false;
  return head == signature;
}

void TVQDBIntf::InternalStartTransaction(const std::string&) const { Abstract("InternalStartTransaction"); }
void TVQDBIntf::InternalCommit(const std::string&) const { Abstract("InternalCommit"); }
void TVQDBIntf::InternalRollback(const std::string&) const { Abstract("InternalRollback"); }
bool TVQDBIntf::InternalIsInTransaction(const std::string&) const { Abstract("InternalIsInTransaction"); }
IVQDatabaseConfigPtr TVQDBIntf::getDatabaseConfig(const std::string&) const { return nullptr; }
void TVQDBIntf::setDatabaseConfig(const std::string&, const IVQDatabaseConfigPtr&) const {}
bool TVQDBIntf::isVQDBFormat(const std::string&) const { Abstract("isVQDBFormat"); }
void TVQDBIntf::createVQDataBase(const std::string&, const std::string&) const { Abstract("createVQDataBase"); }
void TVQDBIntf::createVQTable(const std::string&, const std::string&, const TFieldDefs&) const {
  Abstract("createVQTable");
}
void TVQDBIntf::setTableIndexFields(const std::string&, TDataSet&, const TStrings&) const {
  Abstract("setTableIndexFields");
}
void TVQDBIntf::getTableIndex(const std::string&, TDataSet&, TStrings&) const { Abstract("getTableIndex"); }
int TVQDBIntf::checkVQDataBase(const IVQDatabaseConfigPtr&, const std::string&) const { Abstract("checkVQDataBase"); }

void TVQDBIntf::vqDataBaseInfo(const std::string&, TStrings&) const {
  throw EVQDBIntfError(std::string(ClassName()) + ".vqDataBaseInfo: unable to load database info");
}

IDBVersionManagerPtr TVQDBIntf::getVersionManager(const std::string&) const { Abstract("getVersionManager"); }

void TVQDBIntf::backupDataBase(const std::string& alias, const std::string& target) const {
  throw EVQDBIntfError(std::string(ClassName()) + ".backupDataBase('" + alias + "', '" + target +
                       "'): unable to backup database");
}

IDBActualTransactionPtr TVQDBIntf::getActualTransaction(const std::string&) const { return nullptr; }
IDBCheckerPtr TVQDBIntf::getDataBaseChecker(const std::string&) const { return nullptr; }
std::unique_ptr<TDataSet> TVQDBIntf::executeQuery(const std::string&, const TStrings&, const TArrayOfConst&) const {
  Abstract("executeQuery");
}
IVarRecStoragePtr TVQDBIntf::executeQueryToStorage(const std::string&, const TStrings&, const TArrayOfConst&) const {
  return nullptr;
}
bool TVQDBIntf::executeQueryRows(const std::string&, const TStrings&, const TArrayOfConst&, IdbRowSink&,
                                 IVarRecStoragePtr&) const {
  Abstract("executeQueryRows");
}
int TVQDBIntf::executeWrite(const std::string&, const TStrings&, const TArrayOfConst&) const {
  Abstract("executeWrite");
}
void TVQDBIntf::findTablesList(const std::string&, const std::string&, TStrings&) const { Abstract("findTablesList"); }
std::unique_ptr<TDataSet> TVQDBIntf::getDataSet(const std::string&, const std::string&) const {
  Abstract("getDataSet");
}
bool TVQDBIntf::findKey(const std::string&, TDataSet&, const TArrayOfConst&) const {
  AssertFailed("TVQDBIntf.findKey: not implemented", __FILE__, __LINE__);
}

bool TVQDBIntf::isDriverKindOf(TVQDBIntfClass cls) const {
  for (TVQDBIntfClass c = this; c; c = c->ClassParent())
    if (c == cls) return true;
  return false;
}

void TVQDBIntf::setDBNotify(const std::string&, const IVQDBNotifyPtr&) const { Abstract("setDBNotify"); }

void TVQDBIntf::setReadOnly(const std::string&, bool readOnly) const {
  if (readOnly) AssertFailed("ReadOnly mode don't supported", __FILE__, __LINE__);
}

void TVQDBIntf::setSyncMode(const std::string&, bool) const {}

void TVQDBIntf::registerDBIntfClass(const std::string& formatName, TVQDBIntfClass driver) {
  std::lock_guard<std::mutex> g(Reg().lock);
  auto& f = Reg().formats;
  if (std::any_of(f.begin(), f.end(), [&](const auto& e) { return e.second == driver; })) return;
  f.emplace_back(formatName, driver);
}

namespace {
std::string CopierKey(TVQDBIntfClass source, TVQDBIntfClass target) {
  return std::string(source->ClassName()) + "->" + target->ClassName();
}
}  // namespace

void TVQDBIntf::registerDBCopierClass(TVQDBIntfClass source, TVQDBIntfClass target, TVQDBCopierFactory copier) {
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().copiers.emplace_back(CopierKey(source, target), std::move(copier));
}

TVQDBCopierFactory TVQDBIntf::findDBCopierClass(TVQDBIntfClass source, TVQDBIntfClass target) {
  std::lock_guard<std::mutex> g(Reg().lock);
  std::string key = CopierKey(source, target);
  for (const auto& [k, f] : Reg().copiers)
    if (k == key) return f;
  return {};
}

std::vector<std::pair<std::string, TVQDBIntfClass>> TVQDBIntf::registeredFormats() {
  std::lock_guard<std::mutex> g(Reg().lock);
  return Reg().formats;
}

TVQDBIntfClass TVQDBIntf::findVQDBFormat(const std::string& fileName) {
  for (const auto& [name, cls] : registeredFormats())
    if (cls->isVQDBFormat(fileName)) return cls;
  throw EVQDBIntfUnsupportedDbFormat("(TVQDBIntf.findVQDBFormat) File is not VQDB: " + fileName);
}

void TVQDBIntf::OpenDBAlias(const std::string& fileName, const std::string& password, const std::string& alias) const {
  registerTransactionManager(alias);
  // A stored configuration counts only for the same file: an alias re-used
  // for another file must not silently open the old one.
  IVQDatabaseConfigPtr config = getDatabaseConfig(alias);
  if (!config || config->FileName() != fileName) config = MakeDatabaseConfig(fileName, password, "", 0);
  try {
    openVQDataBase(alias, config);
  } catch (const std::exception& e) {
    throw EVQDBIntfCannotOpenDbFile(e.what());
  }
}

bool TVQDBIntf::CloseDBAlias(const std::string& alias) const {
  unregisterTransactionManager(alias);
  return freeVQDataBase(alias);
}

std::int64_t TVQDBIntf::GetDatabaseVersionByFile(const IVQDatabaseConfigPtr& config) const {
  const std::string alias = "GetDatabaseVersionByFile";
  std::error_code ec;
  if (!std::filesystem::exists(config->FileName(), ec)) {
    ProcessErrorDescr(eVersionFileMissing, {config->FileName()});
    return -1;
  }
  try {
    OpenDBAlias(config->FileName(), config->Password(), alias);
    std::int64_t version = 0;
    {
      ScopeExit cleanup([&] { CloseDBAlias(alias); });
      IDBVersionManagerPtr vm = getVersionManager(alias);
      version = vm->ReadDataVersion(config->BaseName());
    }
    ProcessErrorDescr(eVersionRead, {config->FileName(), version});
    return version;
  } catch (const Exception& e) {
    ProcessErrorDescr(eVersionWrongDatabase, {config->FileName(), e.ClassName(), e.Message()});
  } catch (const std::exception& e) {
    ProcessErrorDescr(eVersionWrongDatabase, {config->FileName(), "Exception", e.what()});
  }
  return -1;
}

int TVQDBIntf::executeScript(const std::string& alias, const TStrings& script, const TArrayOfConst& params) const {
  TStringList batch;
  int result = -1;
  for (int i = 0; i <= script.Count(); ++i) {
    // The end of the script counts as one more "GO".
    if (i < script.Count()) {
      std::string line = script.Get(i);
      if (strcasecmp(line.c_str(), "GO") != 0) {
        batch.Add(line);
        continue;
      }
    }
    if (batch.Count() == 0) continue;
    getTransactionManager(alias)->CheckThread();
    result = executeCommand(alias, batch, params);
    batch.Clear();
  }
  return result;
}

IDBTransactionManagerPtr TVQDBIntf::getTransactionManager(const std::string& alias) const {
  IDBTransactionManagerPtr manager;
  {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().aliases.find(alias);
    if (it != Reg().aliases.end()) manager = it->second;
  }
  if (!manager) throw EVQDBIntfError("No requested transaction manager for " + alias);
  manager->CheckDriverClass(this);
  return manager;
}

void TVQDBIntf::unregisterTransactionManager(const std::string& alias) {
  std::lock_guard<std::mutex> g(Reg().lock);
  Reg().aliases.erase(alias);
}

void TVQDBIntf::queryParamToParamsCollection(const TArrayOfConst& params, TParams& target) {
  if (params.size() != target.size())
    AssertFailed("TVQDBIntf.queryParamToParamsCollection: params count mistmatch", __FILE__, __LINE__);
  for (size_t i = 0; i < params.size(); ++i) {
    const TVarRec& v = params[i];
    TParam& p = target[i];
    switch (VarRecKindGroup(v)) {
      case 1:
        p.DataType = TFieldType::ftString;
        p.Value = Variant(VarRecText(v));
        break;
      case 2:
        p.DataType = TFieldType::ftWideString;
        p.Value = Variant(VarRecText(v));
        break;
      case 3:
        p.DataType = TFieldType::ftLargeint;
        p.Value = Variant(static_cast<long long>(v.VType == vtInteger ? v.VInteger() : v.VInt64()));
        break;
      case 4:
        p.DataType = TFieldType::ftFloat;
        p.Value = Variant(static_cast<double>(v.VExtended()));
        break;
      case 8:
        if (v.VPointer())
          AssertFailed("TVQDBIntf.queryParamToParamsCollection: pointer params must be null", __FILE__, __LINE__);
        p.Value = Variant::Null();
        break;
      default:
        throw EVQDBIntfError("(TVQDBIntf.queryParamToParamsCollection) Param type unsupported: " +
                             std::to_string(VarRecKindGroup(v)));
    }
  }
}

}  // namespace vq

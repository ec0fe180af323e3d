#include "localdb/base/vqdatabasememdx.h"
#include "rtl/scopeguard.h"

#include <strings.h>

#include <algorithm>
#include <mutex>

namespace vq {

namespace memdx {
namespace {

using TTablePtr = std::shared_ptr<TMemDataSet>;

struct MemdxRegistries {
  std::mutex lock;
  std::vector<std::string> created;
  std::vector<std::pair<std::string, std::vector<TTablePtr>>> open;
};

MemdxRegistries& MemdxReg() {
  static MemdxRegistries r;
  return r;
}

[[noreturn]] void Refuse(const std::string& text) { AssertFailed(text, __FILE__, __LINE__); }

// The alias's entry; the refusals name the operation that looks aliases up.
std::vector<TTablePtr>& TablesOf(const std::string& alias) {
  auto& open = MemdxReg().open;
  if (open.empty()) Refuse("TvqdbMemViaDevEx.findTablesList: there are no opened databases");
  for (auto& [name, tables] : open)
    if (name == alias) return tables;
  Refuse("TvqdbMemViaDevEx.findTablesList: there is no opened data base with alias " + alias);
}

bool Supported(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftBlob:
    case TFieldType::ftWideString:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

bool Sized(TFieldType type) {
  return type == TFieldType::ftString || type == TFieldType::ftBlob || type == TFieldType::ftWideString;
}

// A data set over a table of the registry: every operation goes to the
// table, whose cursor and state this one mirrors.
class TMemDataSetLink : public TDataSet {
 public:
  explicit TMemDataSetLink(TTablePtr table) : TDataSet(table->Name()), table_(std::move(table)) {
    FieldDefs() = table_->FieldDefs();
    if (table_->Active()) Mirror();
  }
  TMemDataSet& Table() const { return *table_; }

  void Open() override {
    Run([&] { table_->Open(); });
  }
  void Close() override {
    table_->Close();
    TDataSet::Close();
  }
  void First() override {
    Run([&] { table_->First(); });
  }
  void Next() override {
    Run([&] { table_->Next(); });
  }
  void Append() override {
    Run([&] { table_->Append(); });
  }
  void Edit() override {
    Run([&] { table_->Edit(); });
  }
  void Post() override {
    Run([&] { table_->Post(); });
  }
  void Cancel() override {
    Run([&] { table_->Cancel(); });
  }
  void Delete() override {
    Run([&] { table_->Delete(); });
  }

 protected:
  const Variant& CurrentValue(int index) const override { return table_->Fields(index).Value(); }
  void SetCurrentValue(int index, Variant value) override { table_->Fields(index).SetValue(value); }

 private:
  template <class F>
  void Run(F&& f) {
    ScopeExit mirror([&] { Mirror(); });
    f();
  }
  void Mirror() {
    if (table_->Active() && !Active()) {
      FieldDefs() = table_->FieldDefs();
      TDataSet::Open();
    }
    if (!table_->Active()) {
      if (Active()) TDataSet::Close();
      return;
    }
    SetState(table_->State());
    SetCursor(table_->RecNo(), table_->RecordCount(), table_->Eof());
  }
  TTablePtr table_;
};

TMemDataSet* MemTableOf(TDataSet& dataSet) {
  if (auto* link = dynamic_cast<TMemDataSetLink*>(&dataSet)) return &link->Table();
  return dynamic_cast<TMemDataSet*>(&dataSet);
}

}  // namespace
}  // namespace memdx

using namespace memdx;

const TvqdbMemViaDevEx& TvqdbMemViaDevEx::Class() {
  static const TvqdbMemViaDevEx instance;
  return instance;
}

void TvqdbMemViaDevEx::createVQDataBase(const std::string& fileName, const std::string& password) const {
  if (!password.empty()) Refuse("TvqdbMemViaDevEx.createVQDataBase supports no password");
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  MemdxReg().created.push_back(fileName);
}

void TvqdbMemViaDevEx::openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const {
  if (!config->Password().empty()) Refuse("TvqdbMemViaDevEx.createVQDataBase supports no password");
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  auto& created = MemdxReg().created;
  if (created.empty()) Refuse("TvqdbMemViaDevEx.createVQDataBase: there are no files has been created");
  if (std::find(created.begin(), created.end(), config->FileName()) == created.end())
    Refuse("TvqdbMemViaDevEx.openVQDataBase: no file with name " + config->FileName() + " has been opened");
  MemdxReg().open.emplace_back(alias, std::vector<TTablePtr>{});
}

bool TvqdbMemViaDevEx::freeVQDataBase(const std::string& alias) const {
  std::vector<TTablePtr> gone;
  {
    std::lock_guard<std::mutex> g(MemdxReg().lock);
    auto& open = MemdxReg().open;
    if (open.empty()) Refuse("TvqdbMemViaDevEx.freeVQDataBase: there are no opened databases");
    auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == alias; });
    if (it == open.end()) Refuse("TvqdbMemViaDevEx.freeVQDataBase: there is no opened data base with alias " + alias);
    gone = std::move(it->second);
    open.erase(it);
  }
  for (auto& t : gone) t->Close();
  return true;
}

void TvqdbMemViaDevEx::createVQTable(const std::string& alias, const std::string& tableName,
                                     const TFieldDefs& defs) const {
  auto table = std::make_shared<TMemDataSet>(tableName);
  for (const TFieldDef& d : defs) {
    if (!Supported(d.DataType)) Refuse("TvqdbMemViaDevEx.createVQTable: unsupported field type");
    table->FieldDefs().push_back({d.Name, d.DataType, Sized(d.DataType) ? d.Size : 0});
  }
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  TablesOf(alias).push_back(std::move(table));
}

void TvqdbMemViaDevEx::setTableIndexFields(const std::string&, TDataSet& dataSet, const TStrings& fieldNames) const {
  TMemDataSet* table = MemTableOf(dataSet);
  if (!table) Refuse("TvqdbMemViaDevEx.setTableIndexFields");
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  for (int i = 0; i < fieldNames.Count(); ++i) table->IndexFieldNames().push_back(fieldNames.Get(i));
}

void TvqdbMemViaDevEx::getTableIndex(const std::string&, TDataSet& dataSet, TStrings& fieldNames) const {
  TMemDataSet* table = MemTableOf(dataSet);
  if (!table) Refuse("TvqdbMemViaDevEx.getTableIndexFields");
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  for (const auto& f : table->IndexFieldNames()) fieldNames.Add(f);
}

void TvqdbMemViaDevEx::findTablesList(const std::string& alias, const std::string&, TStrings& names) const {
  names.Clear();
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  for (const auto& t : TablesOf(alias)) names.Add(t->Name());
}

std::unique_ptr<TDataSet> TvqdbMemViaDevEx::getDataSet(const std::string& alias, const std::string& tableName) const {
  std::lock_guard<std::mutex> g(MemdxReg().lock);
  for (const auto& t : TablesOf(alias))
    if (strcasecmp(t->Name().c_str(), tableName.c_str()) == 0) return std::make_unique<TMemDataSetLink>(t);
  return nullptr;
}

std::unique_ptr<TDataSet> TvqdbMemViaDevEx::executeQuery(const std::string&, const TStrings&,
                                                         const TArrayOfConst&) const {
  Refuse("TvqdbMemViaDevEx.executeQuery: unsupported operation yet");
}

bool TvqdbMemViaDevEx::isVQDBFormat(const std::string&) const { return false; }
IVQDatabaseConfigPtr TvqdbMemViaDevEx::getDatabaseConfig(const std::string&) const { return nullptr; }
void TvqdbMemViaDevEx::setDatabaseConfig(const std::string&, const IVQDatabaseConfigPtr&) const {}

void RegisterMemDriver() { TVQDBIntf::registerDBIntfClass("memdx", &TvqdbMemViaDevEx::Class()); }

void FreeMemDatabases() {
  std::vector<std::pair<std::string, std::vector<TTablePtr>>> open;
  {
    std::lock_guard<std::mutex> g(MemdxReg().lock);
    open.swap(MemdxReg().open);
    MemdxReg().created.clear();
  }
  for (auto& [alias, tables] : open)
    for (auto& t : tables) t->Close();
}

}  // namespace vq

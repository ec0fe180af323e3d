#include "localdb/qdb/vqdatabaseqdb.h"

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "localdb/base/dataset.h"
#include "localdb/qdb/creatint.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdbdata.h"
#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

struct CreationRequest {
  std::string alias, fileName, password;
};

struct QdbRegistry {
  std::mutex lock;
  std::vector<CreationRequest> requests;
  std::map<std::string, std::unique_ptr<TQdbFile>> files;  // by upper-cased alias
};

QdbRegistry& QdbReg() {
  static QdbRegistry r;
  return r;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int FindRequest(const std::vector<CreationRequest>& rows, std::string CreationRequest::*column, const std::string& v) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (Upper(rows[i].*column) == Upper(v)) return static_cast<int>(i);
  }
  return -1;
}

class TvqdbQDBVersionManager : public IDBVersionManager {
 public:
  explicit TvqdbQDBVersionManager(std::string alias) : alias_(std::move(alias)) {}

  void GetStructureVersion(const std::string& baseName, std::int32_t& number, std::int32_t& minCompatible) override {
    number = -1;
    minCompatible = 0;
    try {
      auto t = OpenQdbTable(alias_, "Version", true);
      if (TQdbField* name = t->FindField("QDBName")) {
        bool found = false;
        for (t->First(); !t->Eof(); t->Next()) {
          if (Upper(name->AsString()) == Upper(baseName)) {
            found = true;
            break;
          }
        }
        if (!found) return;
      } else if (t->RecordCount() == 0) {
        return;
      }
      number = t->FieldByName("NUMBER").AsInteger();
      if (TQdbField* m = t->FindField("MINCOMPATIBLE")) minCompatible = m->AsInteger();
    } catch (const std::exception&) {
      number = -1;
      minCompatible = 0;
    }
  }

  void SetStructureVersion(const std::string& baseName, std::int32_t number, std::int32_t minCompatible) override {
    auto t = OpenQdbTable(alias_, "Version", true);
    TQdbField* name = t->FindField("QDBName");
    if (!name) AssertFailed("getRefsDataBaseFileVersion: illegal database structure", __FILE__, __LINE__);
    bool found = false;
    for (t->First(); !t->Eof(); t->Next()) {
      if (Upper(name->AsString()) == Upper(baseName)) {
        found = true;
        break;
      }
    }
    if (found) {
      t->Edit();
    } else {
      t->Append();
    }
    {
      ScopeFail cancel([&] { t->Cancel(); });
      name->SetAsString(baseName);
      t->FieldByName("NUMBER").SetAsInteger(number);
      try {
        t->FieldByName("MINCOMPATIBLE").SetAsInteger(minCompatible);
      } catch (const std::exception&) {
      }
      t->Post();
    }
  }

  std::int64_t ReadDataVersion(const std::string&) override { NotImplemented(); }
  std::string ReadTransactionGUID(const std::string&) override { NotImplemented(); }
  void WriteDataVersion(const std::string&, std::int64_t) override { NotImplemented(); }
  void Retarget(TVQDBIntfClass, const std::string&) override { NotImplemented(); }

 private:
  [[noreturn]] static void NotImplemented() {
    AssertFailed("Not implemented; use SQLite databases", __FILE__, __LINE__);
  }
  std::string alias_;
};

}  // namespace

const TvqdbQDB& TvqdbQDB::Class() {
  static const TvqdbQDB instance;
  return instance;
}

void RegisterQdbDriver() { TVQDBIntf::registerDBIntfClass("qdb", &TvqdbQDB::Class()); }

void TvqdbQDB::createVQDataBase(const std::string& fileName, const std::string& password) const {
  std::lock_guard<std::mutex> g(QdbReg().lock);
  QdbReg().requests.push_back({"", fileName, password});
}

void TvqdbQDB::openVQDataBase(const std::string& alias, const IVQDatabaseConfigPtr& config) const {
  {
    std::lock_guard<std::mutex> g(QdbReg().lock);
    auto& rows = QdbReg().requests;
    const int row = FindRequest(rows, &CreationRequest::fileName, config->FileName());
    if (row >= 0) {
      if (rows[row].password != config->Password())
        AssertFailed("TvqdbQDB.openVQDataBase: password mistmatchs", __FILE__, __LINE__);
      rows[row].alias = alias;
      return;
    }
  }
  auto file = std::make_unique<TQdbFile>();
  file->SetAlias(alias);
  file->SetFileName(config->FileName());
  file->SetPassword(config->Password());
  file->SetActive(true);
  std::lock_guard<std::mutex> g(QdbReg().lock);
  QdbReg().files[Upper(alias)] = std::move(file);
}

std::unique_ptr<TDataSet> TvqdbQDB::executeQuery(const std::string& alias, const TStrings& sql,
                                                 const TArrayOfConst&) const {
  CreationRequest request;
  {
    std::lock_guard<std::mutex> g(QdbReg().lock);
    const int row = FindRequest(QdbReg().requests, &CreationRequest::alias, alias);
    if (alias.empty() || row < 0)
      AssertFailed("TvqdbQDB.executeQuery: allows only create requests", __FILE__, __LINE__);
    request = QdbReg().requests[row];
  }
  std::vector<std::string> lines;
  for (int i = 0; i < sql.Count(); ++i) lines.push_back(sql[i]);
  SetDescriptionTarget(lines, request.fileName, request.password);
  CreateDatabaseFromDescription(
      lines, 0, request.fileName,
      [](int kind, const std::string& text) -> std::string {
        if (kind == 6 || kind == 7) throw Exception(text);
        return {};
      },
      {}, request.password);
  return nullptr;
}

bool TvqdbQDB::freeVQDataBase(const std::string& alias) const {
  std::unique_ptr<TQdbFile> closing;
  {
    std::lock_guard<std::mutex> g(QdbReg().lock);
    auto& rows = QdbReg().requests;
    const int row = alias.empty() ? -1 : FindRequest(rows, &CreationRequest::alias, alias);
    if (row >= 0) {
      rows.erase(rows.begin() + row);
      return true;
    }
    auto it = QdbReg().files.find(Upper(alias));
    if (it == QdbReg().files.end()) return false;
    closing = std::move(it->second);
    QdbReg().files.erase(it);
  }
  return true;
}

bool TvqdbQDB::isVQDBFormat(const std::string& fileName) const {
  std::ifstream in(fileName, std::ios::binary);
  std::uint8_t head[5];
  if (!in.read(reinterpret_cast<char*>(head), 5)) return false;  // longer than 4 bytes
  return qdbformat::Get32(head) == qdbformat::kMagic;
}

std::unique_ptr<TDataSet> TvqdbQDB::getDataSet(const std::string& alias, const std::string& tableName) const {
  auto ds = std::make_unique<TQdbDataTable>(OpenQdbTable(alias, tableName, true));
  ds->Open();
  return ds;
}

void TvqdbQDB::getTableIndex(const std::string&, TDataSet& dataSet, TStrings& fieldNames) const {
  auto* ds = dynamic_cast<TQdbDataTable*>(&dataSet);
  if (!ds) AssertFailed("TvqdbQDB.getTableIndex: invalid dataset type", __FILE__, __LINE__);
  fieldNames.Clear();
  for (int i = 0; TField* f = ds->KeyField(i); ++i) fieldNames.Add(f->FieldName());
}

bool TvqdbQDB::findKey(const std::string&, TDataSet& dataSet, const TArrayOfConst& keyValues) const {
  auto* ds = dynamic_cast<TQdbDataTable*>(&dataSet);
  if (!ds) AssertFailed("TvqdbQDB.findKey: invalid dataset type", __FILE__, __LINE__);
  std::vector<std::int32_t> values;
  for (const auto& v : keyValues)
    values.push_back(v.VType == vtInt64 ? static_cast<std::int32_t>(v.VInt64()) : v.VInteger());
  return ds->FindKey(values);
}

void TvqdbQDB::findTablesList(const std::string& alias, const std::string&, TStrings& names) const {
  names.Clear();
  TQdbFile* f = FindQdbFile(alias);
  if (!f || !f->Active()) return;
  for (int i = 0; i < f->TableCount(); ++i) {
    std::string name;
    int keys, pageSize;
    f->TableInfo(i, name, keys, pageSize);
    names.Add(name);
  }
}

IDBVersionManagerPtr TvqdbQDB::getVersionManager(const std::string& alias) const {
  return std::make_shared<TvqdbQDBVersionManager>(alias);
}

}  // namespace vq

#include "localdb/qdb/qdb.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/qdbtext.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/streams.h"

namespace vq {

VQ_BEGIN_CLASS(TQdbFile)
VQ_PROP(Alias, &TQdbFile::Alias, &TQdbFile::SetAlias);
VQ_PROP(FileName, &TQdbFile::FileName, &TQdbFile::SetFileName);
VQ_PROP(TapePath, &TQdbFile::TapePath, &TQdbFile::SetTapePath);
VQ_PROP(Mode, &TQdbFile::Mode, &TQdbFile::SetMode).Default(0);
VQ_PROP(Active, &TQdbFile::Active, &TQdbFile::SetActive).Default(false);
VQ_END_CLASS

VQ_BEGIN_CLASS(TQdbTable)
VQ_PROP(Alias, &TQdbTable::Alias, &TQdbTable::SetAlias);
VQ_PROP(TableName, &TQdbTable::TableName, &TQdbTable::SetTableName);
VQ_PROP(Active, &TQdbTable::Active, &TQdbTable::SetActive).Default(false);
VQ_END_CLASS

namespace {

std::vector<TQdbFile*>& Files() {
  static std::vector<TQdbFile*> files;
  return files;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string QdbMessage(int code, const std::string& file, const std::string& table, const std::string& field,
                       const std::string& alias) {
  std::string m = QdbErrorText(code);
  switch (code) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 16:
    case 17:
    case 50:
      return m + ": " + file;
    case 3:
    case 4:
    case 5:
    case 8:
      return m + ", file: " + file;
    case 9:
    case 14:
      return m + ", file: " + file + ", table: " + table + ", field: " + field;
    case 11:
    case 12:
    case 22:
    case 25:
      return m + ", table: " + table;
    case 13:
    case 15:
    case 18:
    case 20:
    case 24:
    case 28:
      return m + ", file: " + file + ", table: " + table;
    case 23:
      return m + ", table: " + table + ", field: " + field;
    case 26:
      return m + ": " + table + ", file: " + file;
    case 27:
      return m + ": " + table + ", alias: " + alias;
    default:
      return m;
  }
}

constexpr std::uint16_t kEngineModes[] = {qomShare, qomReadOnly, qomDenyWrite, qomExclusive};

}  // namespace

EQdbError::EQdbError(int code, const std::string& fileName, const std::string& tableName, const std::string& fieldName,
                     const std::string& alias)
    : Exception(QdbMessage(code, fileName, tableName, fieldName, alias)),
      Code(code),
      FileName(fileName),
      TableName(tableName),
      FieldName(fieldName) {}

TQdbFile* FindQdbFile(const std::string& alias) {
  if (alias.empty()) return nullptr;
  for (auto* f : Files()) {
    if (SameName(f->Alias(), alias)) return f;
  }
  return nullptr;
}

bool CheckQdbError(int code, TQdbFile* file, const std::string& tableName, const std::string& fieldName) {
  if (code == qdbOk) return false;
  if (code == qdbWrongPassword && file && OnQdbWrongPassword(*file)) return true;
  throw EQdbError(code, file ? file->FileName() : std::string(), tableName, fieldName);
}

std::unique_ptr<TQdbTable> OpenQdbTable(const std::string& alias, const std::string& tableName, bool open) {
  auto t = std::make_unique<TQdbTable>();
  t->SetAlias(alias);
  t->SetTableName(tableName);
  if (open) {
    t->SetActive(true);
    t->First();
  }
  return t;
}

// ---------------------------------------------------------------- file

TQdbFile::TQdbFile(TComponent* owner) : TComponent(owner), db_(std::make_unique<TODatabase>()) {
  db_->CloseHook = [this](TODatabase&) {
    if (BeforeClose) BeforeClose(*this);
  };
  Files().push_back(this);
}

TQdbFile::~TQdbFile() {
  try {
    SetActive(false);
  } catch (...) {
  }
  auto& f = Files();
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
}

bool TQdbFile::Active() const { return db_->IsOpen(); }

void TQdbFile::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    pendingActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (value) {
    if (BeforeOpen) BeforeOpen(*this);
    while (CheckQdbError(db_->Open(), this, {}, {})) {
    }
  } else {
    while (!tables_.empty()) tables_.back()->SetActive(false);
    db_->Close();
  }
}

void TQdbFile::Loaded() {
  TComponent::Loaded();
  if (pendingActive_) SetActive(true);
}

void TQdbFile::SetAlias(const std::string& value) {
  if (value == alias_) return;
  if (TQdbFile* other = FindQdbFile(value); other && other != this) {
    const std::string owner = other->Owner() ? other->Owner()->Name() + "." : std::string();
    throw EQdbError2("Alias <" + value + "> already exist: " + owner + other->Name());
  }
  alias_ = value;
}

void TQdbFile::SetFileName(const std::string& value) {
  CheckQdbError(db_->SetFileName(value), this, {}, {});
  fileName_ = value;
}

void TQdbFile::SetTapePath(const std::string&) {
  if (Active()) CheckQdbError(qdbDatabaseOpen, this, {}, {});
}

void TQdbFile::SetMode(TOpenMode value) {
  CheckQdbError(db_->SetMode(kEngineModes[static_cast<int>(value)]), this, {}, {});
  mode_ = value;
}

void TQdbFile::SetPassword(const std::string& value) {
  if (value == "**RAWPAGES**") {
    CheckQdbError(db_->SetScrambler(std::make_unique<TSummedNullScrambler>()), this, {}, {});
  } else {
    CheckQdbError(db_->SetPassword(value), this, {}, {});
  }
}

int TQdbFile::TableIndex(const std::string& name) {
  const int i = db_->FindTable(name);
  if (i < 0) throw EQdbError(qdbTableNotFound, fileName_, name, {});
  return i;
}

int TQdbFile::TableCount() { return db_->TableCount(); }

void TQdbFile::TableInfo(int index, std::string& name, int& keyFieldCount, int& pageSize) {
  const int rc = db_->TableInfo(index, name, keyFieldCount, pageSize);
  if (rc) throw EQdbError(rc, fileName_, "N " + std::to_string(index), {});
}

// ---------------------------------------------------------------- table

TQdbTable::TQdbTable(TComponent* owner) : TComponent(owner) {}

TQdbTable::~TQdbTable() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TQdbTable::Check(int code, const std::string& field) const {
  if (code == qdbOk) return;
  throw EQdbError(code, file_ ? file_->FileName() : std::string(), tableName_, field, alias_);
}

void TQdbTable::CheckActive() const {
  if (!file_) throw EQdbError(qdbTableClosed, {}, tableName_, {}, alias_);
}

TOTable& TQdbTable::Engine() {
  CheckActive();
  TOTable* t = nullptr;
  Check(file_->db_->GetTable(index_, t));
  return *t;
}

void TQdbTable::SetActive(bool value) {
  if (ComponentState().Contains(csLoading)) {
    pendingActive_ = value;
    return;
  }
  if (value == Active()) return;
  if (!value) {
    Detach();
    return;
  }
  TQdbFile* f = FindQdbFile(alias_);
  if (!f) throw EQdbError2("Alias <" + alias_ + "> not found. Table: " + Name());
  if (!f->Active()) f->SetActive(true);
  const int index = f->TableIndex(tableName_);
  std::string name;
  int keys, pageSize;
  f->TableInfo(index, name, keys, pageSize);
  file_ = f;
  tableName_ = name;  // as the file spells it
  index_ = index;
  keyCount_ = keys;
  f->tables_.push_back(this);
  for (const auto& info : Engine().Fields())
    fields_.push_back(
        std::make_unique<TQdbField>(*this, static_cast<int>(fields_.size()), info.Name, info.Type, info.Size));
  changeSeen_ = ~0u;
  Refresh();
  First();
}

void TQdbTable::Loaded() {
  TComponent::Loaded();
  if (pendingActive_) SetActive(true);
}

void TQdbTable::Detach() {
  if (!file_) return;
  auto& list = file_->tables_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  file_ = nullptr;
  fields_.clear();
}

void TQdbTable::SetAlias(const std::string& value) {
  if (Active()) Check(qdbTableOpen);
  alias_ = value;
}

void TQdbTable::SetTableName(const std::string& value) {
  if (Active()) Check(qdbTableOpen);
  tableName_ = value.substr(0, 24);
}

TQdbField* TQdbTable::FindField(const std::string& name) {
  for (auto& f : fields_) {
    if (SameName(f->Name(), name)) return f.get();
  }
  return nullptr;
}

TQdbField& TQdbTable::FieldByName(const std::string& name) {
  if (TQdbField* f = FindField(name)) return *f;
  Check(qdbFieldNotFound, name);
  throw EQdbError(qdbFieldNotFound, {}, tableName_, name);
}

void TQdbTable::Refresh() {
  std::uint32_t change = 0;
  Check(Engine().GetChangeCount(change));
  if (change != changeSeen_) {
    int n = 0;
    Check(Engine().RecordCount(n));
    count_ = n;
    changeSeen_ = change;
  }
}

int TQdbTable::RecordCount() {
  Refresh();
  return count_;
}

void TQdbTable::First() {
  CheckActive();
  position_ = 0;
  eof_ = bof_ = RecordCount() == 0;
}

void TQdbTable::Last() {
  CheckActive();
  const int n = RecordCount();
  position_ = n > 0 ? n - 1 : 0;
  eof_ = bof_ = n == 0;
}

void TQdbTable::Next() {
  CheckActive();
  if (position_ >= RecordCount() - 1) {
    eof_ = true;
  } else {
    ++position_;
  }
}

void TQdbTable::GotoRecord(int record) {
  CheckActive();
  if (record >= RecordCount()) {
    Last();
    return;
  }
  position_ = record;
  eof_ = bof_ = false;
}

bool TQdbTable::FindKey(const std::vector<std::int32_t>& values) {
  TOTable& t = Engine();
  Check(t.SetKey());
  for (std::size_t i = 0; i < values.size(); ++i) fields_.at(i)->SetAsInteger(values[i]);
  int pos = 0;
  bool found = false;
  Check(t.FindKey(pos, found));
  GotoRecord(pos);
  return found && pos < RecordCount();
}

void TQdbTable::Append() { Check(Engine().BeginInsert(false)); }

void TQdbTable::BeginPacketInsert() {
  Check(Engine().BeginInsert(true));
  packet_ = true;
}

void TQdbTable::BeginPacketEdit() {
  Check(Engine().BeginPacketEdit());
  packet_ = true;
}

void TQdbTable::Edit() {
  TOTable& t = Engine();
  if (position_ < 0 || position_ >= RecordCount()) Check(qdbRecordNotFound);
  Check(t.BeginEdit(position_, false));
}

void TQdbTable::Post() {
  int pos = 0;
  Check(Engine().Post(pos));
  if (!packet_) GotoRecord(pos);
}

void TQdbTable::Cancel() { Check(Engine().Cancel()); }

void TQdbTable::EndPacket() {
  int pos = 0;
  Check(Engine().EndPacket(pos));
  packet_ = false;
  GotoRecord(pos);
}

void TQdbTable::Delete(int count) {
  TOTable& t = Engine();
  const int n = RecordCount();
  if (position_ < 0 || position_ >= n) return;
  Check(t.Delete(position_, std::min(count, n - position_)));
  if (position_ >= RecordCount()) {
    Last();
    eof_ = true;
  }
}

void TQdbTable::Reserve(int count) { Check(Engine().Reserve(count)); }

void TQdbTable::EmptyTable() {
  Check(Engine().EmptyTable());
  First();
}

std::uint32_t TQdbTable::ChangeCount() {
  std::uint32_t v = 0;
  Check(Engine().GetChangeCount(v));
  return v;
}

void TQdbTable::SetChangeCount(std::uint32_t value) {
  if (value != ChangeCount()) Check(Engine().SetChangeCount(value));
}

// ---------------------------------------------------------------- field

std::vector<std::uint8_t> TQdbField::GetData() {
  std::vector<std::uint8_t> raw(size_);
  Check(table_.Engine().GetField(index_, table_.Position(), raw.data(), size_));
  if (type_ == qftString) {
    const int len = std::min<int>(raw[0], size_ - 1);
    std::vector<std::uint8_t> text(raw.begin() + 1, raw.begin() + 1 + len);
    if (len < size_) text.push_back(0);
    return text;
  }
  return raw;
}

std::int32_t TQdbField::AsInteger() {
  if (table_.RecordCount() == 0) return 0;
  std::int32_t v = 0;
  Check(table_.Engine().FieldInteger(index_, table_.Position(), v));
  return v;
}

std::string TQdbField::AsString() {
  if (table_.RecordCount() == 0) return {};
  std::string s;
  Check(table_.Engine().FieldText(index_, table_.Position(), 255, s));
  return s;
}

void TQdbField::SetData(const void* value, int size) {
  if (type_ == qftString) {
    const char* text = static_cast<const char*>(value);
    const std::size_t len = text ? strnlen(text, static_cast<std::size_t>(std::max(size, 0))) : 0;
    SetAsString(std::string(text ? text : "", std::min<std::size_t>(len, size_ - 1)));
    return;
  }
  Check(table_.Engine().SetFieldRaw(index_, value, size));
}

void TQdbField::SetAsInteger(std::int64_t value) {
  if (type_ == qftComp && value == 0) {
    Check(table_.Engine().SetFieldInteger(index_, 0));
  } else if (size_ <= 4 && type_ != qftString && type_ != qftBinary) {
    Check(table_.Engine().SetFieldInteger(index_, value));
  } else {
    Check(qdbIncorrectFieldType);
  }
}

void TQdbField::SetAsString(const std::string& text) {
  if (type_ != qftString) Check(qdbIncorrectFieldType);
  Check(table_.Engine().SetFieldString(index_, text));
}

void TQdbField::SetInt64(std::int64_t value) {
  if (type_ != qftComp) Check(qdbIncorrectFieldType);
  Check(table_.Engine().SetFieldInteger(index_, value));
}

void TQdbField::SetBlobSize(std::int64_t size) {
  if (type_ == qftBlob) Check(table_.Engine().SetBlobSize(index_, size));
}

std::uint32_t TQdbField::BlobSize() {
  if (type_ != qftBlob) return static_cast<std::uint32_t>(size_);
  std::uint32_t s = 0;
  Check(table_.Engine().BlobSize(index_, table_.Position(), s));
  return s;
}

std::uint32_t TQdbField::ReadPart(std::uint32_t offset, void* buffer, std::uint32_t length) {
  std::uint32_t got = 0;
  Check(table_.Engine().ReadBlob(index_, table_.Position(), offset, buffer, length, got));
  return got;
}

void TQdbField::WritePart(std::uint32_t offset, const void* data, std::uint32_t length) {
  Check(table_.Engine().WriteBlob(index_, offset, data, length));
}

void TQdbField::LoadFromStream(TStream& stream) {
  const auto size = stream.Size();
  SetBlobSize(size);
  stream.SetPosition(0);
  std::vector<std::uint8_t> chunk(32768);
  std::uint32_t at = 0;
  for (;;) {
    const auto n = stream.Read(chunk.data(), static_cast<std::int64_t>(chunk.size()));
    if (n <= 0) break;
    WritePart(at, chunk.data(), static_cast<std::uint32_t>(n));
    at += static_cast<std::uint32_t>(n);
  }
}

void TQdbField::SaveToStream(TStream& stream) {
  const std::uint32_t size = BlobSize();
  std::vector<std::uint8_t> chunk(32768);
  for (std::uint32_t at = 0; at < size;) {
    const std::uint32_t n = ReadPart(at, chunk.data(), std::min<std::uint32_t>(32768, size - at));
    if (n == 0) break;
    stream.WriteBuffer(chunk.data(), n);
    at += n;
  }
}

}  // namespace vq

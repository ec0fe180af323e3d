#include "localdb/qdb/qdbdata.h"

#include <strings.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "localdb/qdb/blobfile.h"
#include "localdb/qdb/qdb.h"
#include "localdb/qdb/qdbblobs.h"
#include "localdb/qdb/qdbformat.h"
#include "localdb/qdb/qdblow.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Records read per table lock while the cursor walks the table.
constexpr int kWindowRecords = 256;

TFieldType MapQdbType(int qdbType) {
  switch (qdbType) {
    case qftByte:
    case qftSmallint:
      return TFieldType::ftSmallint;
    case qftLongint:
      return TFieldType::ftInteger;
    case qftDouble:
      return TFieldType::ftFloat;
    case qftDate:
      return TFieldType::ftDate;
    case qftString:
      return TFieldType::ftString;
    case qftBinary:
      return TFieldType::ftBytes;
    case qftBlob:
      return TFieldType::ftBlob;
    case qftComp:
      return TFieldType::ftLargeint;
    default:
      return TFieldType::ftUnknown;
  }
}

// A value in the kind of its data-set field, from the record bytes.
Variant Decode(const TQdbFieldInfo& f, TFieldType as, const std::uint8_t* p) {
  using namespace qdbformat;
  switch (f.Type) {
    case qftByte:
      return Variant(static_cast<int>(p[0]));
    case qftSmallint:
      return Variant(static_cast<int>(static_cast<std::int16_t>(Get16(p))));
    case qftLongint:
      return Variant(static_cast<int>(static_cast<std::int32_t>(Get32(p))));
    case qftDouble: {
      double d;
      std::memcpy(&d, p, 8);
      return Variant(d);
    }
    case qftDate:
      return Variant::FromDate(static_cast<double>(static_cast<std::int32_t>(Get32(p))));
    case qftString:
      return Variant(std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], f.Size - 1)));
    case qftBinary:
      return Variant(std::string(reinterpret_cast<const char*>(p), f.Size));
    case qftComp: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      if (as == TFieldType::ftDateTime) return Variant::FromDate(static_cast<double>(v) / MSecsPerDay);
      return Variant(static_cast<long long>(v));
    }
    default:
      return Variant::Null();
  }
}

std::atomic<int> gStreamCounter{0};

}  // namespace

// ---------------------------------------------------------------- database

TQdbDatabase::TQdbDatabase() : file_(std::make_unique<TQdbFile>()) {
  file_->BeforeOpen = [this](TQdbFile&) { FreeTables(); };
}

TQdbDatabase::~TQdbDatabase() {
  FreeTables();
  file_.reset();
}

void TQdbDatabase::FreeTables() { tables_.clear(); }

void TQdbDatabase::SetAlias(const std::string& alias) {
  FreeTables();
  if (alias == file_->Alias()) return;
  file_->SetActive(false);
  file_->SetAlias(alias);
}

void TQdbDatabase::SetFileName(const std::string& value) {
  FreeTables();
  if (value == file_->FileName()) return;
  file_->SetActive(false);
  file_->SetFileName(value);
}

void TQdbDatabase::SetPassword(const std::string& password) {
  file_->SetActive(false);
  file_->SetPassword(password);
}

bool TQdbDatabase::Active() { return file_->Active(); }

void TQdbDatabase::SetActive(bool value) {
  FreeTables();
  if (value == file_->Active()) return;
  file_->SetActive(false);
  if (value) file_->SetActive(true);
}

const std::string& TQdbDatabase::FileName() { return file_->FileName(); }

int TQdbDatabase::TableCount() { return file_->TableCount(); }

TQdbDataTable* TQdbDatabase::DataTable(int index) {
  if (index < 0 || index >= TableCount()) return nullptr;
  if (tables_.size() < static_cast<std::size_t>(TableCount())) tables_.resize(static_cast<std::size_t>(TableCount()));
  auto& slot = tables_[static_cast<std::size_t>(index)];
  if (!slot) {
    std::string name;
    int keys, pageSize;
    file_->TableInfo(index, name, keys, pageSize);
    slot = std::make_unique<TQdbDataTable>(OpenQdbTable(file_->Alias(), name, true), blobList_);
    slot->Open();
  }
  return slot.get();
}

IvqTable* TQdbDatabase::Table(int index) { return DataTable(index); }

IvqTable* TQdbDatabase::FindTable(const std::string& name) {
  if (!Active()) return nullptr;
  for (int i = 0; i < TableCount(); ++i) {
    TQdbDataTable* t = DataTable(i);
    if (strcasecmp(t->Name().c_str(), name.c_str()) == 0) return t;
  }
  return nullptr;
}

// ---------------------------------------------------------------- data set

TQdbDataTable::TQdbDataTable(std::unique_ptr<TQdbTable> table, bool blobListMode)
    : TDataSet(table->TableName()), table_(std::move(table)), blobList_(blobListMode) {}

TQdbDataTable::~TQdbDataTable() {
  try {
    if (State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit) table_->Cancel();
  } catch (const std::exception&) {
    // The file may already be closed; nothing is pending then.
  }
}

TQdbField& TQdbDataTable::QdbField(int index) { return table_->Fields(index); }

bool TQdbDataTable::IsBlobListField(int index) const {
  return blobList_ && table_->Fields(index).Type() == qftLongint && table_->Fields(index).Name().rfind("BLST_", 0) == 0;
}

void TQdbDataTable::Open() {
  if (Active()) return;
  if (!table_->Active()) table_->SetActive(true);
  if (FieldDefs().empty()) {
    for (int i = 0; i < table_->FieldCount(); ++i) {
      const TQdbField& f = table_->Fields(i);
      TFieldDef def{f.Name(), MapQdbType(f.Type()), 0};
      if (f.Type() == qftString) def.Size = f.Size() - 1;
      if (f.Type() == qftBinary) def.Size = f.Size();
      if (IsBlobListField(i)) {
        def.Name = f.Name().substr(5);
        def.DataType = TFieldType::ftBlob;
      }
      FieldDefs().push_back(def);
    }
  }
  Invalidate();
  TDataSet::Open();
}

void TQdbDataTable::Close() {
  if (!Active()) return;
  if (State() != TDataSetState::dsBrowse) Cancel();
  TDataSet::Close();
  Invalidate();
  table_->SetActive(false);
}

void TQdbDataTable::Invalidate() {
  windowCount_ = 0;
  valuesRow_ = -1;
}

const std::uint8_t* TQdbDataTable::RecordBytes(int row, int records) const {
  if (row < windowFirst_ || row >= windowFirst_ + windowCount_) {
    TOTable& t = table_->Engine();
    const int size = t.RecordSize();
    const int count = std::min(records > 0 ? records : kWindowRecords, std::max(table_->RecordCount() - row, 0));
    window_.resize(static_cast<std::size_t>(kWindowRecords) * static_cast<std::size_t>(size));
    windowFirst_ = row;
    windowCount_ = 0;
    table_->Check(t.ReadRecords(row, count, [&](int record, const std::uint8_t* bytes) {
      std::memcpy(window_.data() + static_cast<std::size_t>(record - row) * size, bytes,
                  static_cast<std::size_t>(size));
      ++windowCount_;
    }));
    if (row >= windowFirst_ + windowCount_) table_->Check(qdbRecordNotFound);
  }
  return window_.data() + static_cast<std::size_t>(row - windowFirst_) * table_->Engine().RecordSize();
}

void TQdbDataTable::Sync(int row) {
  const int n = table_->RecordCount();
  if (n == 0) {
    SetCursor(-1, 0, true);
    bof_ = true;
    return;
  }
  row = std::clamp(row, 0, n - 1);
  SetCursor(row, n, false);
  bof_ = false;
  FilterRecord();
}

void TQdbDataTable::FilterRecord() const {
  if (OnFilterRecord) AssertFailed("TQdbDataTable.FilterRecord not implemented", __FILE__, __LINE__);
}

void TQdbDataTable::FieldChanged(int index) {
  const TDataSetState s = State();
  if (s == TDataSetState::dsCalcFields || s == TDataSetState::dsFilter || s == TDataSetState::dsNewValue) return;
  if (OnFieldChange) OnFieldChange(Fields(index));
}

void TQdbDataTable::First() {
  CheckActive();
  if (State() != TDataSetState::dsBrowse) Cancel();
  Invalidate();
  Sync(0);
  bof_ = true;
}

void TQdbDataTable::Last() {
  CheckBrowse();
  Invalidate();
  const int n = table_->RecordCount();
  SetCursor(n - 1, n, true);
  bof_ = n == 0;
  if (n > 0) FilterRecord();
}

void TQdbDataTable::Next() {
  CheckBrowse();
  if (Eof()) return;
  bof_ = false;
  int n = RecordCount();
  // The count is read again at the end, so records appended meanwhile (by
  // another process too) are reached.
  if (RecNo() + 1 >= n) n = table_->RecordCount();
  if (RecNo() + 1 < n) {
    SetCursor(RecNo() + 1, n, false);
    FilterRecord();
  } else {
    SetCursor(RecNo(), n, true);
  }
}

void TQdbDataTable::Prior() {
  CheckBrowse();
  const int n = table_->RecordCount();
  if (RecNo() <= 0) {
    SetCursor(n == 0 ? -1 : 0, n, n == 0);
    bof_ = true;
  } else {
    SetCursor(std::min(RecNo() - 1, n - 1), n, false);
    bof_ = false;
    FilterRecord();
  }
}

void TQdbDataTable::SetRecordNumber(int number) {
  CheckBrowse();
  const int n = table_->RecordCount();
  if (number >= 1 && number <= n && number - 1 != RecNo()) Sync(number - 1);
}

void TQdbDataTable::GotoBookmark(int bookmark) {
  CheckBrowse();
  if (bookmark < 0 || bookmark >= table_->RecordCount())
    throw EDatabaseError(Format("Bookmark %d not found!", {bookmark}));
  Sync(bookmark);
}

const Variant& TQdbDataTable::CurrentValue(int index) const {
  CheckActive();
  if (State() == TDataSetState::dsInsert || State() == TDataSetState::dsEdit) return edit_[index];
  static const Variant null = Variant::Null();
  if (RecNo() < 0 || RecNo() >= RecordCount()) return null;
  if (valuesRow_ != RecNo()) {
    values_.assign(static_cast<std::size_t>(FieldCount()), Variant::Null());
    decoded_.assign(static_cast<std::size_t>(FieldCount()), false);
    valuesRow_ = RecNo();
  }
  if (!decoded_[index]) {
    TOTable& engine = table_->Engine();  // raises while the file is closed
    TQdbField& field = table_->Fields(index);
    if (field.Type() == qftBlob || IsBlobListField(index)) {
      table_->GotoRecord(RecNo());
      values_[index] = Variant(Blob2String(field));
    } else {
      const auto& info = engine.Fields()[static_cast<std::size_t>(index)];
      values_[index] =
          Decode(info, const_cast<TQdbDataTable*>(this)->Fields(index).DataType(), RecordBytes(RecNo()) + info.Offset);
    }
    decoded_[index] = true;
  }
  return values_[index];
}

void TQdbDataTable::CheckEditing() const {
  if (State() != TDataSetState::dsInsert && State() != TDataSetState::dsEdit)
    throw EDatabaseError("Dataset not in edit or insert mode");
}

void TQdbDataTable::SetCurrentValue(int index, Variant value) {
  CheckEditing();
  TOTable& t = table_->Engine();
  TQdbField& field = table_->Fields(index);
  const TFieldType as = Fields(index).DataType();
  const bool null = VarIsClear(value);
  if (IsBlobListField(index)) {
    auto& block = blstBlocks_[static_cast<std::size_t>(index)];
    block = static_cast<std::int32_t>(String2BlstBlob(field, static_cast<std::uint32_t>(std::max(block, 0)),
                                                      null ? std::string() : value.AsString()));
  } else {
    switch (field.Type()) {
      case qftByte:
      case qftSmallint:
      case qftLongint:
        table_->Check(t.SetFieldInteger(index, null ? 0 : value.AsInteger()), field.Name());
        break;
      case qftDouble:
        table_->Check(t.SetFieldDouble(index, null ? 0 : value.AsDouble()), field.Name());
        break;
      case qftDate:
        table_->Check(t.SetFieldInteger(index, null ? 0 : static_cast<std::int64_t>(std::trunc(value.AsDate()))),
                      field.Name());
        break;
      case qftString:
        table_->Check(t.SetFieldString(index, null ? std::string() : value.AsString()), field.Name());
        break;
      case qftBinary: {
        // Fixed bytes: a shorter value is padded with zero bytes.
        std::string bytes = null ? std::string() : value.AsString();
        bytes.resize(static_cast<std::size_t>(field.Size()), '\0');
        table_->Check(t.SetFieldRaw(index, bytes.data(), field.Size()), field.Name());
        value = Variant(bytes);
        break;
      }
      case qftBlob:
        String2Blob(field, null ? std::string() : value.AsString());
        break;
      case qftComp: {
        std::int64_t v = 0;
        if (!null) v = as == TFieldType::ftDateTime ? std::llround(value.AsDate() * MSecsPerDay) : value.AsInt64();
        table_->Check(t.SetFieldInteger(index, v), field.Name());
        break;
      }
      default:
        table_->Check(qdbIncorrectFieldType, field.Name());
    }
  }
  edit_[static_cast<std::size_t>(index)] = std::move(value);
  FieldChanged(index);
}

void TQdbDataTable::Append() {
  CheckBrowse();
  table_->Append();
  edit_.assign(static_cast<std::size_t>(FieldCount()), Variant::Null());
  blstBlocks_.assign(static_cast<std::size_t>(FieldCount()), 0);
  SetState(TDataSetState::dsInsert);
}

void TQdbDataTable::Edit() {
  CheckBrowse();
  if (RecNo() < 0 || RecNo() >= RecordCount()) throw EDatabaseError("Cannot edit: no current record");
  edit_.resize(static_cast<std::size_t>(FieldCount()));
  blstBlocks_.assign(static_cast<std::size_t>(FieldCount()), 0);
  for (int i = 0; i < FieldCount(); ++i) {
    edit_[static_cast<std::size_t>(i)] = CurrentValue(i);
    if (IsBlobListField(i)) {
      table_->GotoRecord(RecNo());
      blstBlocks_[static_cast<std::size_t>(i)] = table_->Fields(i).AsInteger();
    }
  }
  table_->GotoRecord(RecNo());
  table_->Edit();
  SetState(TDataSetState::dsEdit);
}

void TQdbDataTable::Post() {
  CheckActive();
  if (State() == TDataSetState::dsBrowse) return;
  if (BeforePost) BeforePost(*this);
  table_->Post();
  Invalidate();
  edit_.clear();
  SetState(TDataSetState::dsBrowse);
  Sync(table_->Position());
}

void TQdbDataTable::Cancel() {
  CheckActive();
  if (State() == TDataSetState::dsBrowse) return;
  table_->Cancel();
  edit_.clear();
  Invalidate();
  SetState(TDataSetState::dsBrowse);
}

void TQdbDataTable::Delete() {
  CheckBrowse();
  if (RecNo() < 0 || RecNo() >= RecordCount())
    throw EDatabaseError("Cannot perform this operation on an empty dataset");
  const int row = RecNo();
  table_->GotoRecord(row);
  table_->Delete(1);
  Invalidate();
  Sync(row);
}

std::int64_t TQdbDataTable::ChangeCount() {
  return table_->Active() ? static_cast<std::int64_t>(table_->ChangeCount()) : -1;
}

int TQdbDataTable::KeyFieldCount() { return table_->Active() ? table_->KeyFieldCount() : 0; }

TField* TQdbDataTable::KeyField(int index) {
  if (index < 0 || index >= KeyFieldCount() || index >= FieldCount()) return nullptr;
  return &Fields(index);
}

void TQdbDataTable::SetChangeCount(std::uint32_t value) { table_->SetChangeCount(value); }

bool TQdbDataTable::FindKey(const std::vector<std::int32_t>& values) {
  if (State() != TDataSetState::dsBrowse) Cancel();
  // One table lock for the search, the count and the found record's window.
  struct Hold {
    TOTable& t;
    int rc;
    explicit Hold(TOTable& table) : t(table), rc(table.Hold()) {}
    ~Hold() {
      if (rc == qdbOk) t.Release();
    }
  } hold(table_->Engine());
  table_->Check(hold.rc);
  const bool found = table_->FindKey(values);
  Invalidate();
  Sync(table_->Position());
  // A search lands anywhere: its record alone, while the table is held
  // (browsing on reads its window then).
  if (found) RecordBytes(RecNo(), 1);
  return found;
}

void TQdbDataTable::Reserve(int count) { table_->Reserve(count); }

void TQdbDataTable::DeleteRecords(int count) {
  CheckBrowse();
  const int row = std::max(RecNo(), 0);
  table_->GotoRecord(row);
  table_->Delete(count);
  Invalidate();
  Sync(row);
}

void TQdbDataTable::BeginPacketInsert() {
  CheckBrowse();
  table_->BeginPacketInsert();
  packet_ = true;
}

void TQdbDataTable::BeginPacketEdit() {
  CheckBrowse();
  table_->BeginPacketEdit();
  packet_ = true;
}

void TQdbDataTable::EndPacket() {
  if (State() != TDataSetState::dsBrowse) Post();
  table_->EndPacket();
  packet_ = false;
  Invalidate();
  Sync(table_->Position());
}

void TQdbDataTable::EmptyTable() {
  if (State() != TDataSetState::dsBrowse) Cancel();
  table_->EmptyTable();
  Invalidate();
  Sync(0);
}

// ---------------------------------------------------------------- blob stream

TQdbBlobStream::TQdbBlobStream(TQdbDataTable& dataSet, int fieldIndex, TMode mode)
    : set_(dataSet), field_(fieldIndex), mode_(mode), record_(dataSet.RecNo()) {
  if (dataSet.State() == TDataSetState::dsFilter)
    throw EDatabaseError(Format("Cannot access field '%s' in a filter", {dataSet.Fields(fieldIndex).FieldName()}));
  name_ = "QDBI" + std::to_string(gStreamCounter.fetch_add(1));
}

TQdbBlobStream::~TQdbBlobStream() {
  if (written_) {
    try {
      set_.FieldChanged(field_);
    } catch (const std::exception&) {
      // A handler's failure must not escape a destructor.
    }
  }
  try {
    TQdbField& field = set_.QdbField(field_);
    if (IsBlstField(field)) ReleaseBlobName(field, name_);
  } catch (const std::exception&) {
    // The data set may be closed by now.
  }
}

std::int64_t TQdbBlobStream::Size() {
  TQdbField& field = set_.QdbField(field_);
  if (set_.State() == TDataSetState::dsBrowse && record_ >= 0) set_.Table().GotoRecord(record_);
  if (IsBlstField(field)) {
    const std::int32_t n = set_.State() != TDataSetState::dsBrowse ? set_.blstBlocks_[static_cast<std::size_t>(field_)]
                                                                   : field.AsInteger();
    if (n <= 0) return 0;
    TBlobFile& bf = GetBlobStoreFunc(field);
    const std::uint32_t size = bf.BlobOpen(static_cast<std::uint32_t>(n));
    bf.BlobClose(static_cast<std::uint32_t>(n));
    return size;
  }
  if (set_.State() == TDataSetState::dsInsert) return 0;
  return field.BlobSize();
}

std::int64_t TQdbBlobStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  count = std::min(count, size - position_);
  if (count <= 0) return 0;
  if (set_.State() == TDataSetState::dsBrowse && record_ >= 0) set_.Table().GotoRecord(record_);
  bool more = false;
  const std::string part = ReadQdbBlobPart(set_.QdbField(field_), static_cast<std::uint32_t>(position_), count, more);
  std::memcpy(buffer, part.data(), part.size());
  position_ += static_cast<std::int64_t>(part.size());
  return static_cast<std::int64_t>(part.size());
}

std::int64_t TQdbBlobStream::Write(const void* buffer, std::int64_t count) {
  if (mode_ == bmRead) throw EDatabaseError("Cannot modify a read-only blob stream");
  set_.CheckEditing();
  TQdbField& field = set_.QdbField(field_);
  const std::uint32_t blob =
      WriteQdbBlobPart(field, buffer, static_cast<std::uint32_t>(count), set_.State() == TDataSetState::dsInsert, name_,
                       static_cast<std::uint32_t>(position_), mode_ == bmWrite);
  if (IsBlstField(field)) set_.blstBlocks_[static_cast<std::size_t>(field_)] = static_cast<std::int32_t>(blob);
  // The engine reads only posted records: the edit buffer's value follows
  // the stream, so the field reads what was written before the post.
  Variant& edited = set_.edit_[static_cast<std::size_t>(field_)];
  std::string value = VarIsClear(edited) ? std::string() : edited.AsString();
  const auto at = static_cast<std::size_t>(position_), end = at + static_cast<std::size_t>(count);
  if (mode_ == bmWrite || value.size() < end) value.resize(end, '\0');
  value.replace(at, static_cast<std::size_t>(count), static_cast<const char*>(buffer), static_cast<std::size_t>(count));
  edited = Variant(std::move(value));
  position_ += count;
  written_ = true;
  set_.valuesRow_ = -1;
  return count;
}

std::int64_t TQdbBlobStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  position_ = SeekTarget(offset, origin, position_, [&] { return Size(); });
  return position_;
}

// ---------------------------------------------------------------- helpers

std::int32_t FieldAsInteger(TField* field) {
  if (!field) return 0;
  if (field->DataType() == TFieldType::ftDate || field->DataType() == TFieldType::ftDateTime) {
    const double d = std::trunc(field->AsDateTime().Value());
    if (d < -2147483648.0 || d > 2147483647.0) throw ERangeError("Range check error");
    return static_cast<std::int32_t>(d);
  }
  return field->AsInteger();
}

}  // namespace vq

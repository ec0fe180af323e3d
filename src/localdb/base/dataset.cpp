#include "localdb/base/dataset.h"

#include <strings.h>

#include <algorithm>

namespace vq {

namespace {

// Stores a value in the kind the field keeps, so reading back does not
// depend on what the writer passed.
Variant Coerce(TFieldType type, const Variant& v) {
  if (VarIsClear(v)) return Variant::Null();
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
      return Variant(v.AsInteger());
    case TFieldType::ftLargeint:
      return Variant(static_cast<long long>(v.AsInt64()));
    case TFieldType::ftBoolean:
      return Variant(v.AsBoolean());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
      return Variant(v.AsDouble());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return Variant::FromDate(v.AsDate());
    default:
      return Variant(v.AsString());
  }
}

}  // namespace

const Variant& TField::Value() const { return owner_.CurrentValue(index_); }

void TField::SetValue(const Variant& value) { owner_.SetCurrentValue(index_, Coerce(def_.DataType, value)); }

void TDataSet::Open() {
  if (Active()) return;
  fields_.clear();
  for (size_t i = 0; i < defs_.size(); ++i)
    fields_.push_back(std::make_unique<TField>(*this, static_cast<int>(i), defs_[i]));
  state_ = TDataSetState::dsBrowse;
  First();
}

void TDataSet::Close() {
  state_ = TDataSetState::dsInactive;
  fields_.clear();
  blocks_.clear();
  rowCount_ = 0;
  buffer_.clear();
  cursor_ = -1;
  eof_ = true;
}

TField& TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
  return *fields_[index];
}

TField* TDataSet::FindField(const std::string& name) {
  for (auto& f : fields_)
    if (strcasecmp(f->FieldName().c_str(), name.c_str()) == 0) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + name + "' not found");
  return *f;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckBrowse() const {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) throw EDatabaseError("Dataset not in browse mode");
}

void TDataSet::First() {
  CheckActive();
  if (state_ != TDataSetState::dsBrowse) Cancel();
  cursor_ = rowCount_ == 0 ? -1 : 0;
  eof_ = rowCount_ == 0;
}

void TDataSet::Next() {
  CheckBrowse();
  if (eof_) return;
  if (cursor_ + 1 < RecordCount()) {
    ++cursor_;
  } else {
    eof_ = true;
  }
}

void TDataSet::Append() {
  CheckBrowse();
  buffer_.assign(fields_.size(), Variant::Null());
  state_ = TDataSetState::dsInsert;
}

void TDataSet::Edit() {
  CheckBrowse();
  if (cursor_ < 0) throw EDatabaseError("Cannot edit: no current record");
  const Variant* record = Record(cursor_);
  buffer_.assign(record, record + FieldCount());
  state_ = TDataSetState::dsEdit;
}

void TDataSet::Post() {
  CheckActive();
  if (state_ == TDataSetState::dsBrowse) return;
  if (BeforePost) BeforePost(*this);
  if (state_ == TDataSetState::dsInsert) {
    Variant* record = AddRecord();
    std::move(buffer_.begin(), buffer_.end(), record);
    cursor_ = rowCount_ - 1;
  } else {
    std::move(buffer_.begin(), buffer_.end(), Record(cursor_));
  }
  buffer_.clear();
  eof_ = false;
  state_ = TDataSetState::dsBrowse;
}

void TDataSet::Cancel() {
  CheckActive();
  buffer_.clear();
  state_ = TDataSetState::dsBrowse;
}

void TDataSet::Delete() {
  CheckBrowse();
  if (cursor_ < 0 || cursor_ >= RecordCount())
    throw EDatabaseError("Cannot perform this operation on an empty dataset");
  // The records behind move up by one; the last block gives up its last record.
  const int width = FieldCount();
  for (int row = cursor_; row + 1 < rowCount_; ++row) std::move(Record(row + 1), Record(row + 1) + width, Record(row));
  std::vector<Variant>& last = blocks_.back();
  last.resize(last.size() - size_t(width));
  if (last.empty()) blocks_.pop_back();
  --rowCount_;
  if (cursor_ >= RecordCount()) cursor_ = RecordCount() - 1;
  eof_ = rowCount_ == 0;
}

const Variant& TDataSet::CurrentValue(int index) const {
  CheckActive();
  if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) return buffer_[index];
  if (cursor_ < 0) {
    static const Variant null = Variant::Null();
    return null;
  }
  return Record(cursor_)[index];
}

Variant* TDataSet::Record(int row) {
  return blocks_[size_t(row / kBlockRecords)].data() + size_t(row % kBlockRecords) * fields_.size();
}

const Variant* TDataSet::Record(int row) const {
  return blocks_[size_t(row / kBlockRecords)].data() + size_t(row % kBlockRecords) * fields_.size();
}

Variant* TDataSet::AddRecord() {
  const size_t width = fields_.size();
  if (blocks_.empty() || blocks_.back().size() == size_t(kBlockRecords) * width) {
    blocks_.emplace_back();
    blocks_.back().reserve(size_t(kBlockRecords) * width);
  }
  std::vector<Variant>& block = blocks_.back();
  const size_t at = block.size();
  block.resize(at + width, Variant::Null());  // within the reserved room: nothing moves
  ++rowCount_;
  return block.data() + at;
}

Variant* TDataSet::AppendLoaded() {
  CheckBrowse();
  Variant* record = AddRecord();
  cursor_ = rowCount_ - 1;
  eof_ = false;
  return record;
}

void TDataSet::SetCurrentValue(int index, Variant value) {
  if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  buffer_[index] = std::move(value);
}

}  // namespace vq

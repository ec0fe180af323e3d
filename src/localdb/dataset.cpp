#include "localdb/dataset.h"

#include <strings.h>

#include <iterator>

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
  values_.clear();
  rowCount_ = 0;
  buffer_.clear();
  cursor_ = -1;
  eof_ = true;
}

TField& TDataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError("List index out of bounds (" + std::to_string(index) + ")");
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
  const auto row = values_.begin() + std::ptrdiff_t(cursor_) * FieldCount();
  buffer_.assign(row, row + FieldCount());
  state_ = TDataSetState::dsEdit;
}

void TDataSet::Post() {
  CheckActive();
  if (state_ == TDataSetState::dsBrowse) return;
  if (BeforePost) BeforePost(*this);
  if (state_ == TDataSetState::dsInsert) {
    values_.insert(values_.end(), std::make_move_iterator(buffer_.begin()), std::make_move_iterator(buffer_.end()));
    cursor_ = rowCount_++;
  } else {
    std::move(buffer_.begin(), buffer_.end(), values_.begin() + std::ptrdiff_t(cursor_) * FieldCount());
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
  if (cursor_ < 0 || cursor_ >= RecordCount()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  const auto row = values_.begin() + std::ptrdiff_t(cursor_) * FieldCount();
  values_.erase(row, row + FieldCount());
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
  return values_[size_t(cursor_) * fields_.size() + size_t(index)];
}

Variant* TDataSet::AppendLoaded() {
  CheckBrowse();
  const size_t at = values_.size();
  values_.resize(at + fields_.size(), Variant::Null());
  cursor_ = rowCount_++;
  eof_ = false;
  return values_.data() + at;
}

void TDataSet::ReserveRecords(int count) {
  if (count > 0) values_.reserve(values_.size() + size_t(count) * fields_.size());
}

void TDataSet::SetCurrentValue(int index, Variant value) {
  if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
    throw EDatabaseError("Dataset not in edit or insert mode");
  buffer_[index] = std::move(value);
}

}  // namespace vq

#include "print/graph/pddatatable.h"

#include <cstring>

#include "print/pddb.h"
#include "print/pdvalues.h"
#include "rtl/checkedint.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr const char* kNotImplemented = "Not implemented!";

void TypeAndSize(const TPDFieldDef& def, TPDTableField& field) {
  if (def.RefColNum != 0 || def.VarType == TPDVarType::vtString) {
    field.Type = TPDFieldType::String;
    field.Size = TPDDataTable::kStringSize;
    return;
  }
  switch (def.VarType) {
    case TPDVarType::vtInteger:
      field.Type = TPDFieldType::Integer;
      field.Size = 4;
      break;
    case TPDVarType::vtFloat:
    case TPDVarType::vtFrac:
      field.Type = TPDFieldType::Float;
      field.Size = 8;
      break;
    case TPDVarType::vtBoolean:
      field.Type = TPDFieldType::Boolean;
      field.Size = 4;
      break;
    case TPDVarType::vtDateTime:
      field.Type = TPDFieldType::DateTime;
      field.Size = 8;
      break;
    default:
      field.Type = TPDFieldType::Unknown;
      field.Size = 4;
  }
}

}  // namespace

void TPDDataTable::SetPDDataSet(TPDDataSet* dataSet) {
  state_ = TPDTableState::Inactive;
  dataSet_ = dataSet;
  name_ = dataSet ? "PD" + dataSet->SystemName() : std::string();
  fields_.clear();
  index_ = -1;
  if (dataSet) Open();
}

void TPDDataTable::Open() {
  dataSet_->Open();
  dataSize_ = 0;
  for (int k = 0; k < dataSet_->GetFieldCount(); ++k) {
    const TPDFieldDef& def = *dataSet_->FieldDefs()->GetFieldDef(k);
    TPDTableField field;
    field.Name = def.FieldName();
    field.FieldNo = k + 1;
    TypeAndSize(def, field);
    field.Offset = dataSize_;
    dataSize_ += field.Size;
    fields_.push_back(std::move(field));
  }
  buffer_.assign(static_cast<size_t>(dataSize_ + kBookmarkSize + 1), 0);
  state_ = TPDTableState::Browse;
}

int32_t TPDDataTable::RecordCount() const { return dataSet_ ? dataSet_->GetRecCount() : 0; }

void TPDDataTable::Last() { index_ = RecordCount(); }

void TPDDataTable::GotoBookmark(int32_t bookmark) {
  if (bookmark < 0 || bookmark >= RecordCount())
    throw EPDDataTableError("Bookmark " + std::to_string(bookmark) + " not found!");
  index_ = bookmark;
}

int32_t TPDDataTable::Bookmark() const {
  int32_t bookmark = 0;
  std::memcpy(&bookmark, buffer_.data() + dataSize_, sizeof bookmark);
  return bookmark;
}

bool TPDDataTable::BookmarkCurrent() const { return buffer_.at(static_cast<size_t>(dataSize_ + 4)) != 0; }

void TPDDataTable::SetRecNo(int32_t recNo) {
  if (state_ != TPDTableState::Browse) throw EPDDataTableError("Dataset not in browse mode");
  if (recNo == RecNo() || recNo <= 0 || recNo > RecordCount()) return;
  index_ = recNo - 1;
  GetRecord(TPDGetMode::Current);
}

void TPDDataTable::ReadField(const TPDTableField& field, uint8_t* dest) {
  const VarType value = dataSet_->GetValue(field.FieldNo - 1);
  switch (field.Type) {
    case TPDFieldType::String: {
      // Cut to the field; a shorter text ends with a zero.
      const std::string text = VarToText(value);
      const size_t n = std::min(text.size(), static_cast<size_t>(field.Size));
      std::memcpy(dest, text.data(), n);
      if (n < static_cast<size_t>(field.Size)) dest[n] = 0;
      break;
    }
    case TPDFieldType::Integer: {
      const int32_t v = RangeCheckInt32(VarToInt64(value));
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case TPDFieldType::Boolean:
      dest[0] = VarToBool(value) ? 1 : 0;
      break;
    case TPDFieldType::Float: {
      const double v = VarToFloat(value);
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case TPDFieldType::DateTime: {
      const double v = VarToDateTime(value).Value();
      std::memcpy(dest, &v, sizeof v);
      break;
    }
    case TPDFieldType::Unknown:
      throw EPDDataTableError(kNotImplemented);
  }
}

void TPDDataTable::FillBuffer(std::vector<uint8_t>& buffer) {
  dataSet_->SetRecNo(index_);
  std::fill(buffer.begin(), buffer.end(), 0);
  for (const TPDTableField& field : fields_) ReadField(field, buffer.data() + field.Offset);
  std::memcpy(buffer.data() + dataSize_, &index_, sizeof index_);
  buffer[static_cast<size_t>(dataSize_ + 4)] = 1;
}

TPDGetResult TPDDataTable::GetRecord(TPDGetMode mode) {
  const int32_t count = RecordCount();
  if (count == 0) return mode == TPDGetMode::Prior ? TPDGetResult::Bof : TPDGetResult::Eof;
  for (;;) {
    switch (mode) {
      case TPDGetMode::Current:
        if (index_ < 0 || index_ > count - 1) return TPDGetResult::Error;
        break;
      case TPDGetMode::Next:
        if (index_ >= count - 1) return TPDGetResult::Eof;
        ++index_;
        break;
      case TPDGetMode::Prior:
        if (index_ < 1) return TPDGetResult::Bof;
        --index_;
        break;
    }
    FillBuffer(buffer_);
    pastEnd_ = false;
    if (!Filtered || !OnFilterRecord) return TPDGetResult::Ok;
    bool accepted = false;
    {
      RestoreOnExit filtering(state_, TPDTableState::Filter);
      accepted = OnFilterRecord(*this);
    }
    if (accepted) return TPDGetResult::Ok;
    if (mode == TPDGetMode::Current) return TPDGetResult::Error;
  }
}

bool TPDDataTable::GetFieldData(const TPDTableField& field, void* dest) {
  if (state_ == TPDTableState::Inactive) return false;
  if (state_ == TPDTableState::Browse && RecordCount() == 0) return false;
  if (!dest) return true;
  auto* out = static_cast<uint8_t*>(dest);
  if (pastEnd_) {
    std::memset(out, 0, static_cast<size_t>(field.Size));
    return true;
  }
  dataSet_->SetRecNo(index_);
  // Texts and numbers are read anew: the dataset may have changed them.
  if (field.Type == TPDFieldType::String || field.Type == TPDFieldType::Float || field.Type == TPDFieldType::DateTime)
    ReadField(field, out);
  else
    std::memcpy(out, buffer_.data() + field.Offset, static_cast<size_t>(field.Size));
  return true;
}

void TPDDataTable::Edit() {
  dataSet_->SetRecNo(index_);
  state_ = TPDTableState::Edit;
}

void TPDDataTable::Insert() {
  dataSet_->Append();
  index_ = dataSet_->RecNo();
  std::fill(buffer_.begin(), buffer_.end(), 0);
  pastEnd_ = true;
  state_ = TPDTableState::Insert;
}

void TPDDataTable::Cancel() {
  pastEnd_ = false;
  state_ = TPDTableState::Browse;
}

void TPDDataTable::Post() { throw EPDDataTableError(kNotImplemented); }
void TPDDataTable::Delete() { throw EPDDataTableError(kNotImplemented); }
void TPDDataTable::SetFieldData(const TPDTableField&, const void*) { throw EPDDataTableError(kNotImplemented); }

}  // namespace vq

#include "print/pdintf.h"

#include "print/pddb.h"

namespace vq {

std::int32_t TPDFieldDef::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TPDFieldDefs::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TPDDataSet::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

int64_t TPDDataSet::GetInt64ByName(int32_t pos, const char* field) { return GetInt64At(pos, FieldIndex(field)); }

void TPDDataSet::SetInt64ByName(int32_t pos, const char* field, int64_t value) {
  SetInt64At(pos, FieldIndex(field), value);
}

int64_t TPDDataSet::GetInt64At(int32_t pos, int32_t field) { return VarToInt64(GetValueAt(pos, field)); }

void TPDDataSet::SetInt64At(int32_t pos, int32_t field, int64_t value) { SetValueAt(pos, field, VarFromInt(value)); }

std::string TPDDataSet::GetTextByName(int32_t pos, const char* field) { return GetTextAt(pos, FieldIndex(field)); }

void TPDDataSet::SetTextByName(int32_t pos, const char* field, const char* value) {
  SetTextAt(pos, FieldIndex(field), value);
}

std::string TPDDataSet::GetTextAt(int32_t pos, int32_t field) { return VarToText(GetValueAt(pos, field)); }

void TPDDataSet::SetTextAt(int32_t pos, int32_t field, const char* value) {
  SetValueAt(pos, field, VarFromStr(value ? value : ""));
}

}  // namespace vq

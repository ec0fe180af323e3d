#include "inspector/base/polymorphprop.h"

namespace vq {

void TvqPolymorphProperty::SetPropCount(int count) {
  TvqPropertyEditor::SetPropCount(count);
  if (TvqPropertyEditor* inner = GetInnerEditor(false)) inner->SetPropCount(count);
}

void TvqPolymorphProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqPropertyEditor::SetPropEntry(index, instance, propInfo);
  if (TvqPropertyEditor* inner = GetInnerEditor(false)) inner->SetPropEntry(index, instance, propInfo);
}

bool TvqPolymorphProperty::GetAttribute(int attribute) {
  if (attribute == paRebuildSettings) return true;
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->GetAttribute(attribute) : TvqPropertyEditor::GetAttribute(attribute);
}

// The rest: the inner editor's answer, else the plain editor's.

void TvqPolymorphProperty::internalSetValue(const std::string& value) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->internalSetValue(value) : TvqPropertyEditor::internalSetValue(value);
}

void TvqPolymorphProperty::GetValueText(std::string& text) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetValueText(text) : TvqPropertyEditor::GetValueText(text);
}

void TvqPolymorphProperty::FillValueList(TEditInfo& info) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->FillValueList(info) : TvqPropertyEditor::FillValueList(info);
}

void TvqPolymorphProperty::ButtonClick(TEditInfo& info) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->ButtonClick(info) : TvqPropertyEditor::ButtonClick(info);
}

bool TvqPolymorphProperty::HasAttribute(int attribute) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->HasAttribute(attribute) : TvqPropertyEditor::HasAttribute(attribute);
}

bool TvqPolymorphProperty::CanListValues(int kind) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->CanListValues(kind) : TvqPropertyEditor::CanListValues(kind);
}

bool TvqPolymorphProperty::ChildNotify(int message, TvqPropertyEditor* child, bool answer, int attribute) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->ChildNotify(message, child, answer, attribute)
               : TvqPropertyEditor::ChildNotify(message, child, answer, attribute);
}

bool TvqPolymorphProperty::AllowEmptyValue() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->AllowEmptyValue() : TvqPropertyEditor::AllowEmptyValue();
}

bool TvqPolymorphProperty::AllowRowMove() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->AllowRowMove() : TvqPropertyEditor::AllowRowMove();
}

bool TvqPolymorphProperty::IsOtherItemChild() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->IsOtherItemChild() : TvqPropertyEditor::IsOtherItemChild();
}

bool TvqPolymorphProperty::HasVolatileSubProperties() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->HasVolatileSubProperties() : TvqPropertyEditor::HasVolatileSubProperties();
}

void TvqPolymorphProperty::AddAffectedObjects(std::vector<TObject*>& objects) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->AddAffectedObjects(objects) : TvqPropertyEditor::AddAffectedObjects(objects);
}

void TvqPolymorphProperty::GetEditorKey(std::string& key) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetEditorKey(key) : TvqPropertyEditor::GetEditorKey(key);
}

void TvqPolymorphProperty::Edit(bool readOnly) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->Edit(readOnly) : TvqPropertyEditor::Edit(readOnly);
}

int TvqPolymorphProperty::GetEditLimit() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->GetEditLimit() : TvqPropertyEditor::GetEditLimit();
}

void TvqPolymorphProperty::GetName(std::string& name) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetName(name) : TvqPropertyEditor::GetName(name);
}

void TvqPolymorphProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetProperties(owner, proc) : TvqPropertyEditor::GetProperties(owner, proc);
}

void TvqPolymorphProperty::GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetExtraProperties(owner, proc) : TvqPropertyEditor::GetExtraProperties(owner, proc);
}

const TTypeInfo* TvqPolymorphProperty::GetPropType() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->GetPropType() : TvqPropertyEditor::GetPropType();
}

TTypeKind TvqPolymorphProperty::GetPropKind() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->GetPropKind() : TvqPropertyEditor::GetPropKind();
}

void TvqPolymorphProperty::GetValue(std::string& value) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetValue(value) : TvqPropertyEditor::GetValue(value);
}

void TvqPolymorphProperty::GetCurrentEntry(const TvqGetValueProc& proc) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetCurrentEntry(proc) : TvqPropertyEditor::GetCurrentEntry(proc);
}

bool TvqPolymorphProperty::IsDefaultValue() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->IsDefaultValue() : TvqPropertyEditor::IsDefaultValue();
}

bool TvqPolymorphProperty::IsValueEmpty() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->IsValueEmpty() : TvqPropertyEditor::IsValueEmpty();
}

bool TvqPolymorphProperty::ValueAvailable() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->ValueAvailable() : TvqPropertyEditor::ValueAvailable();
}

void TvqPolymorphProperty::GetVarValue(Variant& value) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetVarValue(value) : TvqPropertyEditor::GetVarValue(value);
}

void TvqPolymorphProperty::SetVarValue(const Variant& value) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->SetVarValue(value) : TvqPropertyEditor::SetVarValue(value);
}

void TvqPolymorphProperty::GetValues(const TvqGetValueProc& proc) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetValues(proc) : TvqPropertyEditor::GetValues(proc);
}

void TvqPolymorphProperty::GetEditParams(std::vector<std::pair<std::string, std::string>>& params) {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  inner ? inner->GetEditParams(params) : TvqPropertyEditor::GetEditParams(params);
}

TvqPropertyEditorClass TvqPolymorphProperty::GetMapClass() {
  TvqPropertyEditor* inner = GetInnerEditor(true);
  return inner ? inner->GetMapClass() : TvqPropertyEditor::GetMapClass();
}

}  // namespace vq

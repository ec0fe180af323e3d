// A proxy editor: the operations of a row go to an inner editor that a
// descendant chooses (and may replace) while the row lives. The proxy keeps
// its own bound objects, passes new bindings on to an inner editor that
// exists, and answers everything else with the inner editor's answer; with
// no inner editor the plain editor answers.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inspector/base/propedit.h"

namespace vq {

class TvqPolymorphProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqPolymorphProperty, TvqPropertyEditor);
  // The inner editor, made when create is true and there is none yet; null
  // when there is none (the base has none ever).
  virtual TvqPropertyEditor* GetInnerEditor(bool create) { return nullptr; }

  // Bound here, then on the inner editor when one exists.
  void SetPropCount(int count) override;
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  // Always true for rebuilt in-place settings: the inner editor may change.
  bool GetAttribute(int attribute) override;

  void internalSetValue(const std::string& value) override;
  void GetValueText(std::string& text) override;
  void FillValueList(TEditInfo& info) override;
  void ButtonClick(TEditInfo& info) override;
  bool HasAttribute(int attribute) override;
  bool CanListValues(int kind) override;
  bool ChildNotify(int message, TvqPropertyEditor* child, bool answer, int attribute) override;
  bool AllowEmptyValue() override;
  bool AllowRowMove() override;
  bool IsOtherItemChild() override;
  bool HasVolatileSubProperties() override;
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
  void GetEditorKey(std::string& key) override;
  void Edit(bool readOnly) override;
  int GetEditLimit() override;
  void GetName(std::string& name) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  const TTypeInfo* GetPropType() override;
  TTypeKind GetPropKind() override;
  void GetValue(std::string& value) override;
  void GetCurrentEntry(const TvqGetValueProc& proc) override;
  bool IsDefaultValue() override;
  bool IsValueEmpty() override;
  bool ValueAvailable() override;
  void GetVarValue(Variant& value) override;
  void SetVarValue(const Variant& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void GetEditParams(std::vector<std::pair<std::string, std::string>>& params) override;
  TvqPropertyEditorClass GetMapClass() override;
};

}  // namespace vq

// Selections out of offered values: the row shows the captions of the
// selected values in brackets, "+" selects all, "-" none, and a check row
// per offered value selects single ones. TxsSqlQueryEditor keeps both the
// offered values and the selection in the property's XML text.
#pragma once

#include <memory>
#include <string>

#include "inspector/editors/stdeditors.h"

namespace vq {

class TStringList;

class TStringValuesSelectProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TStringValuesSelectProperty, TvqPropertyEditor);
  TStringValuesSelectProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  ~TStringValuesSelectProperty() override;

  static constexpr int kSelectAllButton = 0;
  static constexpr int kSelectNoneButton = 1;

  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  void GetValueText(std::string& text) override;
  void ButtonClick(TEditInfo& info) override;
  bool GetAttribute(int attribute) override;
  void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) override;

  // Whether a single value's row is read-only or hidden; both stay as set.
  virtual void GetValueAccess(const std::string& name, bool& readOnly, bool& hidden) {}
  virtual void GetAvailableValues(TStringList& strings) {}
  virtual void GetSelected(TStringList& strings) {}
  virtual void SetSelected(TStringList& strings) {}

  // name=caption lines of the offered values.
  TStringList& AvailableValues() { return *available_; }
  // The selected keys, sorted; a change the user makes is stored at once.
  TStringList& SelectedNames() { return *selected_; }

 private:
  std::unique_ptr<TStringList> available_;
  std::unique_ptr<TStringList> selected_;
  // Loading the selection is no change of it.
  bool loading_ = false;
};

class TSelectSingleStringProperty : public TvqBoolProperty {
  VQ_PROPERTY_EDITOR_CLASS(TSelectSingleStringProperty, TvqBoolProperty);
  TSelectSingleStringProperty(TObject* owner, int count, TvqPropertyEditor* parent)
      : TvqBoolProperty(owner, count, parent) {}
  TSelectSingleStringProperty(TStringValuesSelectProperty* parent, std::string caption, std::string name);

  void GetName(std::string& name) override { name = Caption; }
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  bool GetBoolValue() override;
  void SetBoolValue(bool value) override;

  std::string Name;
  std::string Caption;

 private:
  TStringValuesSelectProperty* Owner() const;
};

// An SQL query's parameter value: offered values under "Values", the
// selection under "SelectValues" (each a "val" with the key as its text and
// the caption in "text"), the display text in the root's "propData".
class TxsSqlQueryEditor : public TStringValuesSelectProperty {
  VQ_PROPERTY_EDITOR_CLASS(TxsSqlQueryEditor, TStringValuesSelectProperty);
  TxsSqlQueryEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  ~TxsSqlQueryEditor() override;

  void GetAvailableValues(TStringList& strings) override;
  void GetSelected(TStringList& strings) override;
  // An empty selection is stored too: an empty "SelectValues" and an empty "propData".
  void SetSelected(TStringList& strings) override;

 private:
  std::unique_ptr<TStringList> captions_;
};

}  // namespace vq

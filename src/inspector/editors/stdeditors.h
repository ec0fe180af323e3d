// The standard property editors: integers, characters, enumerations and
// Booleans, floats, 64-bit integers, strings (limits, forms, masks, value
// lists), sets and their elements, colours, dates and times, string lists,
// objects held by a property and properties of another object. They are the
// registry's defaults and the bases of the scalar and domain editors.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "inspector/base/propedit.h"

namespace vq {

// Types of the window layer that the registry binds editors to. The colour
// sits in a namespace of its own so that it does not clash with the plain
// colour of the GUI layer.
namespace wintypes {
VQ_TYPE(TColor, std::int32_t);
}  // namespace wintypes
VQ_TYPE(TCaption, std::string);
VQ_TYPE(TFontCharset, std::uint8_t);

// The dialogs the standard editors open (the string form, the string list
// and the colour dialog) run through the program's dialogs: RunModal of
// ExecStringForm, ExecStringListDialog and ExecColorDialog.
// The colour dialog keeps its custom colours in section "Custom Colors" of
// "user.ini" in the stores' base folder (StoreBaseFolder).

// Sub-editors shown side by side in one row.
class TvqMultiPropertyEditor : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqMultiPropertyEditor, TvqPropertyEditor);
  ~TvqMultiPropertyEditor() override;
  TvqPropertyEditor* AddEditor(TvqPropertyEditor* editor);
  // The cells side by side: each sub-editor's value (empty where its
  // objects differ), joined by " - ".
  void GetValueText(std::string& text) override;
  int GetEditorCount() const { return int(editors_.size()); }
  TvqPropertyEditor* GetEditor(int index) const { return editors_.at(size_t(index)); }

 private:
  std::vector<TvqPropertyEditor*> editors_;
};

class TvqOrdinalProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqOrdinalProperty, TvqPropertyEditor);
  bool AllEqual() override;
  int GetEditLimit() override;
  bool IsValueEmpty() override;
  // By kind: ordinals sign-extended, long strings parsed (0 when not a
  // number), Int64 directly; other kinds 0.
  std::int64_t GetValueAsInt64(int index = 0) const;
  void SetValueAsInt64(std::int64_t value);
  // Narrows [min, max] by the inspector data's property parameters, asked per entry.
  void ApplyRangeParameters(std::int64_t& min, std::int64_t& max);
};

class TvqIntegerProperty : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TvqIntegerProperty, TvqOrdinalProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  virtual void GetRange(std::int64_t& min, std::int64_t& max);
};

class TvqIntegerAutoProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TvqIntegerAutoProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
};

class TvqColorProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TvqColorProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  void internalSetValue(const std::string& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void ButtonClick(TEditInfo& info) override;
};

class TvqCharProperty : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TvqCharProperty, TvqOrdinalProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

class TvqEnumProperty : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TvqEnumProperty, TvqOrdinalProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
};

class TvqBoolProperty : public TvqEnumProperty {
  VQ_PROPERTY_EDITOR(TvqBoolProperty, TvqEnumProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
  virtual void SetBoolValue(bool value) { SetOrdValue(value ? 1 : 0); }
  virtual bool GetBoolValue() { return GetOrdValue() != 0; }
};

class TvqFloatProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqFloatProperty, TvqPropertyEditor);
  bool AllEqual() override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  // Significant digits by float type: single 7, double 15, others 18.
  virtual int GetPrecision();
};

class TvqInt64Property : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqInt64Property, TvqPropertyEditor);
  bool AllEqual() override;
  int GetEditLimit() override { return 63; }
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

class TvqStringProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqStringProperty, TvqPropertyEditor);
  bool GetAttribute(int attribute) override;
  bool AllEqual() override;
  int GetEditLimit() override;
  void GetEditorKey(std::string& key) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void ButtonClick(TEditInfo& info) override;
  virtual bool HasForm() const { return false; }
  virtual bool ViewOnly() const { return false; }
};

class TvqStringPropertyWithFormEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqStringPropertyWithFormEdit, TvqStringProperty);
  bool HasForm() const override { return true; }
};

class TvqStringPropertyWithFormView : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqStringPropertyWithFormView, TvqStringProperty);
  bool HasForm() const override { return true; }
  bool ViewOnly() const override { return true; }
};

class TvqStringAutoProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqStringAutoProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
};

class TvqCaptionProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqCaptionProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
};

// A password shows as "********" when set, never its text; typing replaces it.
class TPasswordProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TPasswordProperty, TvqStringProperty);
  void GetValueText(std::string& text) override;
};

// A mask beginning with "s/" is a substitution "s/pattern/replacement/"
// that a typed text must match (run with a match limit); any other mask is
// the in-place editor's edit mask.
class TvqMaskEditProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TvqMaskEditProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void internalSetValue(const std::string& value) override;
  virtual std::string GetMask() { return {}; }
};

class TStringSelectProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TStringSelectProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void GetCurrentEntry(const TvqGetValueProc& proc) override;
  void FillValueList(TEditInfo& info) override;
  // A comma-separated list of the offered values.
  virtual void GetSelectValues(std::string& commaText) { commaText.clear(); }
};

// The stored string is the comma text of the selected strings; the value
// text is ";" and, per string, its length, ":" and the string.
class TMultiStringsSelectProperty : public TStringSelectProperty {
  VQ_PROPERTY_EDITOR(TMultiStringsSelectProperty, TStringSelectProperty);
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void ButtonClick(TEditInfo& info) override;
  virtual void SetSelected(const std::vector<std::string>& selected);
  virtual std::vector<std::string> GetSelected();
};

class TvqSetProperty : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TvqSetProperty, TvqOrdinalProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;

 protected:
  virtual TvqPropertyEditor* NewElementEditor(TObject* owner, int element);
};

// One element of a set; with several objects only that bit changes in each
// object's own set.
class TvqSetElementProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqSetElementProperty, TvqPropertyEditor);
  TvqSetElementProperty(TObject* owner, int element, TvqPropertyEditor* parentSet, int count);
  bool GetAttribute(int attribute) override;
  bool AllEqual() override;
  void GetName(std::string& name) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  bool IsDefaultValue() override;
  void internalSetValue(const std::string& value) override;
  std::int32_t Element = 0;

 protected:
  bool BitAt(int index) const;
};

class TvqClassProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqClassProperty, TvqPropertyEditor);
  bool GetAttribute(int attribute) override;
  bool AllEqual() override { return true; }
  TTypeKind GetPropKind() override { return tkString; }
  void GetValueText(std::string& text) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

// A property holding a string list: its lines as text.
class TvqStringsProperty : public TvqClassProperty {
  VQ_PROPERTY_EDITOR(TvqStringsProperty, TvqClassProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void Edit(bool readOnly) override;
};

class TvqDateProperty : public TvqFloatProperty {
  VQ_PROPERTY_EDITOR(TvqDateProperty, TvqFloatProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  void GetVarValue(Variant& value) override;
  void SetVarValue(const Variant& value) override;
  virtual double GetDateValue() { return GetFloatValue(); }
  virtual void SetDateValue(double value) { TvqPropertyEditor::SetFloatValue(value); }

 protected:
  virtual std::string FormatValue(double value);
  virtual double ParseText(const std::string& text);
  virtual bool PassesBase() const { return true; }
};

class TvqTimeProperty : public TvqDateProperty {
  VQ_PROPERTY_EDITOR(TvqTimeProperty, TvqDateProperty);
  void GetValueText(std::string& text) override;

 protected:
  std::string FormatValue(double value) override;
  double ParseText(const std::string& text) override;
  bool PassesBase() const override { return false; }
};

class TvqDateTimeProperty : public TvqDateProperty {
  VQ_PROPERTY_EDITOR(TvqDateTimeProperty, TvqDateProperty);

 protected:
  std::string FormatValue(double value) override;
  double ParseText(const std::string& text) override;
};

// The published properties of another object, given by GetOtherItem.
class TvqOtherItemProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TvqOtherItemProperty, TvqPropertyEditor);
  ~TvqOtherItemProperty() override;
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  bool GetAttribute(int attribute) override;
  bool ChildNotify(int message, TvqPropertyEditor* child, bool answer, int attribute) override;
  void GetValueText(std::string& text) override;
  TTypeKind GetPropKind() override { return tkString; }
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  virtual TObject* GetOtherItem(TObject* bound) { return bound; }
  void AddHiddenName(const std::string& name) { hidden_.push_back(name); }
  void AddShownName(const std::string& name) {
    hasShown_ = true;
    shown_.push_back(name);
  }
  void AddReadOnlyName(const std::string& name) { readOnly_.push_back(name); }
  TObject* OtherItem() const { return other_; }

 private:
  std::vector<TvqPropertyEditor*> children_;
  TObject* other_ = nullptr;
  std::vector<std::string> hidden_, shown_, readOnly_;
  bool hasShown_ = false;
};

}  // namespace vq

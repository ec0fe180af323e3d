// The editors of the report filter rows: each binds one inspector row of
// the report filter settings to its filter item. Binding loads the item's
// values into the editor; each later change writes them back at once. A
// row bound to a filter item of another kind fails the editor's assertion.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inspector/domainrows/opshours.h"
#include "inspector/editors/longsetedit.h"
#include "inspector/links/linkprop.h"
#include "olap/filters/filtervalueeditors.h"
#include "rtl/datetime.h"

namespace vq {

class TLongSetSized;
class TFilterItem;

// The date range every date filter editor starts with once one was edited
// (both 0 until then); each non-zero date replaces the loaded one.
std::pair<TDateTime, TDateTime>& RememberedFilterDates();

// One member of the dimension's collection, among the permitted ones.
class TvqDictFilterSingleItemEditor : public TRefProperty {
  VQ_PROPERTY_EDITOR(TvqDictFilterSingleItemEditor, TRefProperty);
  // Binding selects the only permitted member at once.
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  bool GetAttribute(int attribute) override;
  int32_t GetRefName() override;
  // The ident of the first chosen member; 0 for none.
  int32_t GetValueAt(int index) override;
  // The choice becomes that member (none when the ident names none).
  void SetRefValue(int32_t value) override;
  bool SuitableItem(const TSuitableItemInfo& info) override;

 protected:
  // After binding chose the only permitted member.
  virtual void OnlyMemberChosen() {}
  void Choose(int32_t ident);
  std::vector<int32_t> PermittedIdents();
};

// The report server: only the one the program works with, whose cube is
// then loaded.
class TvqReportServerEditor : public TvqDictFilterSingleItemEditor {
  VQ_PROPERTY_EDITOR(TvqReportServerEditor, TvqDictFilterSingleItemEditor);
  // Another server raises 7028 (its choice stays, no cube is loaded).
  void SetRefValue(int32_t value) override;

 protected:
  void OnlyMemberChosen() override;

 private:
  // Whether the chosen server is the working one.
  bool ChosenIsWorkingServer(std::string& name, std::string& networkName);
};

// Several members of the dimension's collection as a set with one bit per
// collection position.
class TOLAPDictFilterItemEditor : public TLongSetProperty {
  VQ_PROPERTY_EDITOR_CLASS(TOLAPDictFilterItemEditor, TLongSetProperty);
  TOLAPDictFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  ~TOLAPDictFilterItemEditor() override;
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;
  int32_t GetElementRefNo() override;
  // Index 0 only; made from the choice at the first use.
  TLongSet* GetLongSetAt(int index) override;
  int32_t GetItemBit(TReferentItem* item) override;
  bool LongSetSuitableItem(TReferentItem* item, bool flag) override;
  bool GetChooseTerminals() override { return false; }
  // A plain list: no groups in the chooser.
  TReferentItem* GroupOfElement(TReferentItem*) override { return nullptr; }
  void ValueChanged(TReferentItem* item, TLongSet* set) override;
  void Edit(bool readOnly) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;

 private:
  // The choice: the members whose bits are set, in position order.
  void WriteSelection();
  std::unique_ptr<TLongSetSized> set_;
};

// A member's row: its code before its name.
class TOlapLongSetElementProperty : public TLongSetElementProperty {
  VQ_PROPERTY_EDITOR_CLASS(TOlapLongSetElementProperty, TLongSetElementProperty);
  TOlapLongSetElementProperty(TObject* owner, int count, TvqPropertyEditor* parent, TReferentItem* element = nullptr,
                              std::string caption = {});
};

class TDateFilterItemEditor : public TDatesRangeEditor {
  VQ_PROPERTY_EDITOR_CLASS(TDateFilterItemEditor, TDatesRangeEditor);
  TDateFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

 private:
  void Save();
  bool loading_ = false;
};

class TTimeFilterItemEditor : public TTimeEditor {
  VQ_PROPERTY_EDITOR(TTimeFilterItemEditor, TTimeEditor);
  // The start and end times as child rows.
  bool HasAttribute(int attribute) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  void LoadValue(TTimeValue& value) override;
  void StoreValue(TTimeValue& value) override;
};

class TDateTimeFilterItemEditor : public TDateTimeRangeEditor {
  VQ_PROPERTY_EDITOR_CLASS(TDateTimeFilterItemEditor, TDateTimeRangeEditor);
  TDateTimeFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

 private:
  void Save();
  bool loading_ = false;
};

class TRangeIntFilterItemEditor : public TRangeIntEditor {
  VQ_PROPERTY_EDITOR_CLASS(TRangeIntFilterItemEditor, TRangeIntEditor);
  TRangeIntFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

 private:
  void Save();
  bool loading_ = false;
};

class TRangeFloatFilterItemEditor : public TRangeFloatEditor {
  VQ_PROPERTY_EDITOR_CLASS(TRangeFloatFilterItemEditor, TRangeFloatEditor);
  TRangeFloatFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

 private:
  void Save();
  bool loading_ = false;
};

// A text value: the SQL value filters, and the one-value reference filters.
class TMiscSQLFilterItemEditor : public TMiscSQLEditor {
  VQ_PROPERTY_EDITOR_CLASS(TMiscSQLFilterItemEditor, TMiscSQLEditor);
  TMiscSQLFilterItemEditor(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) override;

 private:
  // The item's text value; null for another kind.
  std::string* ValueOf(TFilterItem* item);
  void Save();
  bool loading_ = false;
};

// Values of a dimension checked from those the loaded cube has.
class TMiscFilterItemEditor : public TMultiStringsSelectProperty {
  VQ_PROPERTY_EDITOR(TMiscFilterItemEditor, TMultiStringsSelectProperty);
  void SetSelected(const std::vector<std::string>& selected) override;
  std::vector<std::string> GetSelected() override;
  // The cube's values of the dimension (by SrcName) once a server's cube is
  // loaded; none before.
  void GetSelectValues(std::string& commaText) override;
  void GetEditParams(std::vector<std::pair<std::string, std::string>>& params) override;
  // The row reads and takes the chosen values as comma text ("" for no
  // filter), not the list's packed form; a packed text is still taken.
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
};

}  // namespace vq

#include "inspector/editors/strselect.h"

#include <pugixml.hpp>
#include <sstream>

#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

TStringValuesSelectProperty::TStringValuesSelectProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqPropertyEditor(owner, count, parent),
      available_(std::make_unique<TStringList>()),
      selected_(std::make_unique<TStringList>()) {
  selected_->SetSorted(true);
  selected_->OnChange = [this] {
    if (!loading_) SetSelected(*selected_);
  };
}

TStringValuesSelectProperty::~TStringValuesSelectProperty() = default;

void TStringValuesSelectProperty::SetPropEntry(int index, TObject* instance, const TPropInfo* propInfo) {
  TvqPropertyEditor::SetPropEntry(index, instance, propInfo);
  if (index != 0 || instance == nullptr || propInfo == nullptr) return;
  TStringList loaded;
  GetSelected(loaded);
  loading_ = true;
  selected_->BeginUpdate();
  selected_->Clear();
  for (int i = 0; i < loaded.Count(); ++i) selected_->Add(loaded.Get(i));
  selected_->EndUpdate();
  loading_ = false;
}

void TStringValuesSelectProperty::GetValueText(std::string& text) {
  TStringList captions;
  for (int i = 0; i < selected_->Count(); ++i) {
    const int at = available_->IndexOfName(selected_->Get(i));
    if (at >= 0) captions.Add(available_->ValueFromIndex(at));
  }
  text = "[" + captions.CommaText() + "]";
}

void TStringValuesSelectProperty::ButtonClick(TEditInfo& info) {
  TStringList keys;
  if (info.ButtonIndex == kSelectAllButton) {
    TStringList offered;
    GetAvailableValues(offered);
    for (int i = 0; i < offered.Count(); ++i) keys.Add(offered.Names(i));
  } else if (info.ButtonIndex != kSelectNoneButton) {
    return;
  }
  SetSelected(keys);
  GetSelected(keys);
  loading_ = true;
  selected_->Clear();
  for (int i = 0; i < keys.Count(); ++i) selected_->Add(keys.Get(i));
  loading_ = false;
}

bool TStringValuesSelectProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paSubProperties:
    case paDialog:
    case paReadOnly:
      return true;
    case paMultiSelect:
      return false;
    default:
      return TvqPropertyEditor::GetAttribute(attribute);
  }
}

void TStringValuesSelectProperty::GetExtraProperties(TObject*, const TvqGetPropEditProc& proc) {
  available_->Clear();
  GetAvailableValues(*available_);
  for (int i = 0; i < available_->Count(); ++i)
    proc(new TSelectSingleStringProperty(this, available_->ValueFromIndex(i), available_->Names(i)));
}

TSelectSingleStringProperty::TSelectSingleStringProperty(TStringValuesSelectProperty* parent, std::string caption,
                                                         std::string name)
    : TvqBoolProperty(parent->GetOwner(), 1, parent), Name(std::move(name)), Caption(std::move(caption)) {
  SetPropEntry(0, parent->GetComponent(0), parent->GetPropInfo());
}

TStringValuesSelectProperty* TSelectSingleStringProperty::Owner() const {
  return static_cast<TStringValuesSelectProperty*>(Parent);
}

bool TSelectSingleStringProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paValueList:
    case paSortList:
    case paNotMovable:
      return true;
    case paReadOnly:
    case paHidden: {
      bool readOnly = true, hidden = true;
      if (Owner() != nullptr) Owner()->GetValueAccess(Name, readOnly, hidden);
      return attribute == paReadOnly ? readOnly : hidden;
    }
    default:
      return false;
  }
}

void TSelectSingleStringProperty::GetValueText(std::string& text) { text = GetBoolValue() ? "True" : "False"; }

bool TSelectSingleStringProperty::GetBoolValue() {
  int index = 0;
  return Owner() != nullptr && Owner()->SelectedNames().Find(Name, index);
}

void TSelectSingleStringProperty::SetBoolValue(bool value) {
  if (Owner() == nullptr || value == GetBoolValue()) return;
  TStringList& selected = Owner()->SelectedNames();
  if (value) {
    selected.Add(Name);
  } else {
    int index = 0;
    if (selected.Find(Name, index)) selected.Delete(index);
  }
}

// --- SQL query values

TxsSqlQueryEditor::TxsSqlQueryEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TStringValuesSelectProperty(owner, count, parent), captions_(std::make_unique<TStringList>()) {}

TxsSqlQueryEditor::~TxsSqlQueryEditor() = default;

namespace {

bool Parse(const std::string& text, pugi::xml_document& doc) {
  return !text.empty() && doc.load_string(text.c_str()) && doc.document_element();
}

}  // namespace

void TxsSqlQueryEditor::GetAvailableValues(TStringList& strings) {
  pugi::xml_document doc;
  if (Parse(GetStrValue(), doc)) {
    for (pugi::xml_node value : doc.document_element().child("Values").children()) {
      if (value.type() != pugi::node_element) continue;
      const std::string caption = value.attribute("text").value();
      if (caption.empty()) break;
      captions_->SetValues(value.child_value(), caption);
    }
  }
  strings.Clear();
  for (int i = 0; i < captions_->Count(); ++i) strings.Add(captions_->Get(i));
}

void TxsSqlQueryEditor::GetSelected(TStringList& strings) {
  strings.Clear();
  pugi::xml_document doc;
  if (!Parse(GetStrValue(), doc)) return;
  for (pugi::xml_node value : doc.document_element().child("SelectValues").children()) {
    if (value.type() != pugi::node_element) continue;
    const std::string key = value.child_value();
    if (key.empty()) break;
    strings.Add(key);
  }
}

void TxsSqlQueryEditor::SetSelected(TStringList& keys) {
  pugi::xml_document doc;
  if (!Parse(GetStrValue(), doc)) return;
  // Captions come with the offered values; read them when none were yet.
  if (captions_->Count() == 0) {
    TStringList offered;
    GetAvailableValues(offered);
  }
  pugi::xml_node root = doc.document_element();
  root.remove_child("SelectValues");
  pugi::xml_node select = root.append_child("SelectValues");
  TStringList shown;
  for (int i = 0; i < keys.Count(); ++i) {
    const std::string caption = captions_->Values(keys.Get(i));
    pugi::xml_node val = select.append_child("val");
    val.text().set(keys.Get(i).c_str());
    val.append_attribute("text") = caption.c_str();
    shown.Add(caption);
  }
  if (root.attribute("propData"))
    root.attribute("propData") = shown.CommaText().c_str();
  else
    root.append_attribute("propData") = shown.CommaText().c_str();
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  SetStrValue(out.str());
}

}  // namespace vq

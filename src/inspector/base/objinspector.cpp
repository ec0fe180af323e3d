#include "inspector/base/objinspector.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "inspector/editors/stdeditors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eRequiredField{
    .Code = 4138, .Raise = 1, .NoLastError = 1, .Format = "Field \"%s\" is required and must be filled"};

constexpr const char* kOtherBandName = "OtherBandName";

// What a layout is kept in: an ini file or the inspector's memory.
class TLayoutStore {
 public:
  virtual ~TLayoutStore() = default;
  virtual int ReadInteger(const std::string& section, const std::string& key, int fallback) = 0;
  virtual void WriteInteger(const std::string& section, const std::string& key, int value) = 0;
};

class TIniLayoutStore : public TLayoutStore {
 public:
  explicit TIniLayoutStore(const std::string& file) : ini_(file) {}
  ~TIniLayoutStore() override { ini_.UpdateFile(); }
  int ReadInteger(const std::string& s, const std::string& k, int fallback) override {
    return ini_.ReadInteger(s, k, fallback);
  }
  void WriteInteger(const std::string& s, const std::string& k, int v) override { ini_.WriteInteger(s, k, v); }

 private:
  TMemIniFile ini_;
};

}  // namespace

int TvqInspectorRow::Level() const {
  int level = 0;
  for (auto* p = Parent; p; p = p->Parent) ++level;
  return level;
}

namespace {
std::vector<TvqInspectorModel*>& LiveInspectorModels() {
  static std::vector<TvqInspectorModel*> models;
  return models;
}
}  // namespace

TvqInspectorModel::TvqInspectorModel(TUserDialogs& dialogs) : dialogs_(dialogs) {
  aliases_.OnChange = [this] {
    if (!rebuilding_) RefreshRows(true);
  };
  LiveInspectorModels().push_back(this);
}

const std::vector<TvqInspectorModel*>& TvqInspectorModel::LiveModels() { return LiveInspectorModels(); }

void TvqInspectorModel::PostRefresh(bool rebuild) {
  if (OnDeferredRefresh)
    OnDeferredRefresh(rebuild);
  else
    RefreshRows(rebuild);
}

TvqInspectorModel::~TvqInspectorModel() {
  std::erase(LiveInspectorModels(), this);
  try {
    StoreLayout();
  } catch (const std::exception&) {
    // A layout that cannot be written is not worth a failing close.
  }
  ClearRows();
}

// --- inspection --------------------------------------------------------------

bool TvqInspectorModel::SetInspectedObjects(const std::vector<TObject*>& objects) {
  std::vector<TObject*> wanted;
  for (TObject* o : objects)
    if (o) wanted.push_back(o);
  if (wanted == objects_.Items()) return false;
  ++updateCount_;
  ScopeExit end([this] {
    if (--updateCount_ == 0) Refresh();
  });
  objects_.Clear();
  for (TObject* o : wanted) objects_.Add(o);
  objectsChanged_ = true;
  if (OnFillClassesList) {
    std::vector<TClass> classes;
    OnFillClassesList(objects_, classes);
    auto same = [&] {
      if (classes.size() != classes_.size()) return false;
      return std::all_of(classes.begin(), classes.end(),
                         [&](TClass c) { return std::find(classes_.begin(), classes_.end(), c) != classes_.end(); });
    };
    if (classes.empty() || (!rebuildPending_ && same())) {
      if (AlwaysRebuildRows || objects.empty()) rebuildPending_ = true;
    } else {
      StoreLayout();
      classes_ = classes;
      rebuildPending_ = true;
    }
  } else {
    rebuildPending_ = true;
  }
  return true;
}

void TvqInspectorModel::SetInspectedObject(TObject* object) {
  SetInspectedObjects(object ? std::vector<TObject*>{object} : std::vector<TObject*>{});
}

bool TvqInspectorModel::RemoveInspectedObject(TObject* object) {
  std::vector<TObject*> rest = objects_.Items();
  rest.erase(std::remove(rest.begin(), rest.end(), object), rest.end());
  return SetInspectedObjects(rest);
}

void TvqInspectorModel::RefreshRows(bool rebuild) {
  ++updateCount_;
  if (rebuild) rebuildPending_ = true;
  if (--updateCount_ == 0) Refresh();
}

void TvqInspectorModel::Refresh() {
  if (rebuilding_) return;
  {
    // A failed refresh empties the inspection so no row shows half-built
    // state; the listeners hear of it either way (the emptying runs first).
    ScopeFail notify([this] {
      if (OnRowsChanged) OnRowsChanged();
    });
    ScopeFail empty([this] {
      rebuildPending_ = false;
      objectsChanged_ = false;
      objects_.Clear();
      ClearRows();
      Reflatten();
    });
    SaveViewState();
    const bool rebuilt = rebuildPending_ && HasInspectedObjects();
    if (!HasInspectedObjects()) {
      for (TvqInspectorRow* r : top_) r->Visible = false;
      if (rebuildPending_) {
        ClearRows();
        Reflatten();
      }
    } else if (rebuildPending_) {
      Rebuild();
      RestoreLayout();
    } else {
      UpdateRows(objectsChanged_);
    }
    RestoreViewState(rebuilt);
    rebuildPending_ = false;
    objectsChanged_ = false;
  }
  if (OnRowsChanged) OnRowsChanged();
}

// --- building rows -----------------------------------------------------------

void TvqInspectorModel::ClearRows() {
  focused_ = nullptr;
  for (auto& row : storage_)
    if (row->Editor) QueueEditorRelease(std::exchange(row->Editor, nullptr));
  storage_.clear();
  top_.clear();
  flat_.clear();
  enumerated_.clear();
  user_.clear();
  ReleaseQueuedEditors();
}

TvqInspectorRow* TvqInspectorModel::NewRow(TvqRowKind kind, TvqInspectorRow* parent) {
  storage_.push_back(std::make_unique<TvqInspectorRow>());
  TvqInspectorRow* row = storage_.back().get();
  row->Kind = kind;
  row->Parent = parent;
  (parent ? parent->Children : top_).push_back(row);
  return row;
}

void TvqInspectorModel::DetachRow(TvqInspectorRow* row) {
  if (row == nullptr || row->Parent == nullptr) return;
  auto& siblings = row->Parent->Children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), row), siblings.end());
  row->Parent = nullptr;
}

void TvqInspectorModel::AppendChildRow(TvqInspectorRow* parent, TvqInspectorRow* row) {
  DetachRow(row);
  row->Parent = parent;
  parent->Children.push_back(row);
}

TvqInspectorRow* TvqInspectorModel::AddChildPropertyRow(TvqInspectorRow* parent, TvqPropertyEditor* editor,
                                                        const std::string& caption) {
  editor->SetDialogs(dialogs_);
  TvqInspectorRow* row = NewRow(TvqRowKind::Property, parent);
  row->Name = caption;
  row->Caption = caption;
  row->Editor = editor;
  row->Settings = GetEditPropertiesClass(editor, true);
  editor->GetEditorKey(row->SettingsKey);
  row->DragKind = editor->GetAttribute(paNotMovable) ? 1 : 0;
  return row;
}

void TvqInspectorModel::FreeRow(TvqInspectorRow* row) {
  if (row == nullptr || !row->Children.empty()) return;
  DetachRow(row);
  if (focused_ == row) focused_ = nullptr;
  for (auto it = storage_.begin(); it != storage_.end(); ++it) {
    if (it->get() != row) continue;
    if (row->Editor) QueueEditorRelease(std::exchange(row->Editor, nullptr));
    storage_.erase(it);
    ReleaseQueuedEditors();
    return;
  }
}

void TvqInspectorModel::RowsRegrouped() {
  Reflatten();
  if (OnRowsChanged) OnRowsChanged();
}

void TvqInspectorModel::Reflatten() {
  flat_.clear();
  std::function<void(TvqInspectorRow*)> walk = [&](TvqInspectorRow* r) {
    flat_.push_back(r);
    for (TvqInspectorRow* c : r->Children) walk(c);
  };
  for (TvqInspectorRow* r : top_) walk(r);
}

void TvqInspectorModel::Rebuild() {
  rebuilding_ = true;
  ScopeExit done([this] { rebuilding_ = false; });
  ClearRows();
  subParent_ = nullptr;
  TTypeKinds kinds = tkAny;
  kinds.Exclude(tkMethod);
  const TvqGetPropEditProc add = [this](TvqPropertyEditor* e) { AddPropertyEditor(e); };
  receiving_ = &enumerated_;
  GetFilteredComponentProperties(nullptr, nullptr, objects_, OnFilterProperty, add, kinds, true);
  if (OnUserProperties) {
    receiving_ = &user_;
    ScopeExit back([this] { receiving_ = &enumerated_; });
    OnUserProperties(objects_, kinds, add);
  }
  ApplyCategoryVisibility();
  Reflatten();
}

TvqInspectorRow* TvqInspectorModel::CategoryRow(const TvqBandItem* band) {
  const std::string name = band ? band->Name : kOtherBandName;
  const std::string caption =
      band ? (band->Caption.empty() ? band->Name : band->Caption) : aliases_.OtherCategoryName();
  TvqInspectorRow* row = nullptr;
  for (TvqInspectorRow* r : top_)
    if (r->Kind == TvqRowKind::Category && SameText(r->Caption, caption)) row = r;
  if (!row) {
    row = NewRow(TvqRowKind::Category, nullptr);
    row->Name = name;
    row->Caption = caption;
  }
  if (band) {
    row->Behavior = band->Behavior;
    row->AuxHelp = band->AuxHelp;
    row->Options = band->Options;
  }
  return row;
}

void TvqInspectorModel::FindPropertyAlias(const std::string& propName, TvqBandItem*& band, TvqPropItem*& prop) {
  vq::FindPropertyAlias(aliases_, propName, band, prop);
}

void FindPropertyAlias(TvqAliases& aliases, const std::string& propName, TvqBandItem*& band, TvqPropItem*& prop) {
  prop = aliases.FindProperty(propName, &band);
  const size_t caret = propName.find('^');
  if (band || caret == std::string::npos) return;
  const std::string p = propName.substr(0, caret), s = propName.substr(caret + 1);
  const TvqPropItem* templ = aliases.FindProp(p + "^");
  band = templ ? aliases.FindBand(templ->Band) : nullptr;
  TReferentCollection* collection = FindCollectionByName(p, true, true);
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  std::int64_t ident = 0;
  if (digits) TryStrToInt64(s.substr(0, digits), ident);
  TReferentItem* item = ident && collection ? FindItem(collection, std::int32_t(ident), false) : nullptr;
  if (!item) {
    prop = aliases.AddProperty(band, propName, false, true, TvqAliasOptions{}, "", "");
    return;
  }
  std::string caption = item->GetItemName() + s.substr(digits);
  if (caption.empty()) caption = propName;
  const std::string help = templ ? Translate(templ->AuxHelp) : std::string();
  prop = aliases.AddProperty(band, propName, false, true, band ? band->Options : TvqAliasOptions{aoEnabled, aoVisible},
                             help, caption);
}

bool TvqInspectorModel::ListHas(const std::vector<std::string>& list, const std::string& name) const {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
}

void TvqInspectorModel::AddPropertyEditor(TvqPropertyEditor* editor) {
  editor->SetDialogs(dialogs_);
  const std::string name = editor->Name();
  if ((OnFilterProperty && editor->GetPropInfo() && !OnFilterProperty(editor->GetPropInfo())) ||
      ListHas(HiddenProps, name)) {
    delete editor;
    return;
  }
  TvqBandItem* band = nullptr;
  TvqPropItem* item = nullptr;
  FindPropertyAlias(name, band, item);
  // Required rule.
  if (!editor->Required) {
    if (ListHas(RequiredProps, name)) {
      editor->Required = true;
    } else if (OnAllowEmptyProperty) {
      bool allow = true;
      OnAllowEmptyProperty(name, InspectedObject(), allow);
      editor->Required = !allow;
    }
  }
  TvqInspectorRow* parent = subParent_;
  if (!parent && !NoBandRows && !(band && band->Name.empty())) parent = CategoryRow(band);
  const bool multi = EditorInheritsFrom(editor->EditorClass(), TvqMultiPropertyEditor::StaticEditorClass());
  const TPropInfo* check = nullptr;
  TvqRowKind kind = TvqRowKind::Property;
  if (multi)
    kind = TvqRowKind::MultiProperty;
  else if (FindCheckedPropertyForObjects(objects_.Items(), name, check))
    kind = TvqRowKind::CheckBox;
  TvqInspectorRow* row = NewRow(kind, parent);
  if (!parent || parent->Kind == TvqRowKind::Category) receiving_->push_back(row);
  row->Name = name;
  row->CheckProp = check;
  // A property without an alias caption reads as words, never by its name.
  row->Caption = item && !item->Caption.empty() ? item->Caption : ReadableName(name);
  row->AuxHelp = item ? item->AuxHelp : std::string();
  row->Options = item ? item->Options : TvqAliasOptions{aoEnabled, aoVisible};
  row->Editor = editor;
  // Rows of one settings class and key share their in-place settings.
  row->Settings = GetEditPropertiesClass(editor, true);
  editor->GetEditorKey(row->SettingsKey);
  row->Bound = true;
  row->VolatileChildren = editor->GetAttribute(paVolatileSubProps);
  row->DragKind = editor->GetAttribute(paValueDrag) ? 2 : editor->GetAttribute(paNotMovable) ? 1 : 0;
  row->Visible = kind == TvqRowKind::MultiProperty ? true : VisibleByRule(row);
  row->ReadOnly = CreationReadOnly(row);
  // A multi-value editor that offers sub-properties shows its values as child rows.
  if (editor->GetAttribute(paSubProperties)) {
    TvqInspectorRow* saved = std::exchange(subParent_, row);
    const TvqGetPropEditProc add = [this](TvqPropertyEditor* e) { AddPropertyEditor(e); };
    editor->GetProperties(nullptr, add);
    editor->GetExtraProperties(nullptr, add);
    subParent_ = saved;
    row->Expanded = false;
  }
  ComputeNoEditableChildren(row);
}

void TvqInspectorModel::ComputeNoEditableChildren(TvqInspectorRow* row) {
  row->NoEditableChildren = std::none_of(row->Children.begin(), row->Children.end(), [&](TvqInspectorRow* c) {
    return c->Visible && (!ReadOnlyByWalk(c) || !c->NoEditableChildren);
  });
}

bool TvqInspectorModel::CanShow(TvqPropertyEditor* editor) {
  bool allow = HasInspectedObjects() && editor;
  if (OnAccessProperty && editor) OnAccessProperty(editor, allow);
  if (OnShowProperty && allow) {
    const std::string name = editor->Name();
    OnShowProperty(name, nullptr, allow);
    const int n = CheckObjectsOnChange ? std::min(1, editor->PropCount) : editor->PropCount;
    for (int i = 0; i < n && allow; ++i) OnShowProperty(name, editor->GetComponent(i), allow);
  }
  return allow;
}

bool TvqInspectorModel::CanEdit(TvqPropertyEditor* editor) {
  bool allow = HasInspectedObjects() && editor;
  if (!allow) return false;
  const std::string name = editor->Name();
  if (ListHas(ReadOnlyProps, "*") || ListHas(ReadOnlyProps, name)) return false;
  if (OnEditProperty) {
    OnEditProperty(name, nullptr, allow);
    const int n = CheckObjectsOnChange ? std::min(1, editor->PropCount) : editor->PropCount;
    for (int i = 0; i < n && allow; ++i) OnEditProperty(name, editor->GetComponent(i), allow);
  }
  return allow;
}

bool TvqInspectorModel::VisibleByRule(TvqInspectorRow* row) {
  TvqPropertyEditor* e = row->Editor;
  return e && row->Options.Contains(aoVisible) && !e->GetAttribute(paHidden) &&
         (e->GetAttribute(paMultiSelect) || e->PropCount <= 1) && CanShow(e);
}

bool TvqInspectorModel::CreationReadOnly(TvqInspectorRow* row) {
  if (row->Kind == TvqRowKind::MultiProperty) return !CanEdit(row->Editor);
  return !(row->Options.Contains(aoEnabled) && CanEdit(row->Editor));
}

bool TvqInspectorModel::ReadOnlyByWalk(TvqInspectorRow* row) {
  TvqPropertyEditor* e = row->Editor;
  if (!e) return true;
  const TPropInfo* p = e->GetPropInfo();
  if (p && !p->HasSetter() && row->Kind != TvqRowKind::MultiProperty) return true;
  if (e->GetAttribute(paReadOnly) && !e->GetAttribute(paDialog)) return true;
  for (TvqInspectorRow* r = row; r; r = r->Parent)
    if (r->Kind != TvqRowKind::Category && r->ReadOnly) return true;
  return false;
}

bool TvqInspectorModel::RowEditable(TvqInspectorRow* row) {
  // The cells of a multi-property row with sub-rows are edited there, not as its one text.
  if (row && row->Kind == TvqRowKind::MultiProperty && !row->Children.empty()) return false;
  return row && row->Kind != TvqRowKind::Category && !ReadOnly && !ReadOnlyByWalk(row);
}

void TvqInspectorModel::ApplyCategoryVisibility() {
  for (TvqInspectorRow* r : top_) {
    if (r->Kind != TvqRowKind::Category) continue;
    r->Visible = r->Options.Contains(aoVisible) &&
                 std::any_of(r->Children.begin(), r->Children.end(), [](TvqInspectorRow* c) { return c->Visible; });
  }
}

void TvqInspectorModel::UpdateRows(bool rebind) {
  for (TvqInspectorRow* row : std::vector<TvqInspectorRow*>(enumerated_)) UpdateRow(row, rebind);
  for (TvqInspectorRow* row : std::vector<TvqInspectorRow*>(user_)) UpdateRow(row, rebind);
  if (rebind) ApplyCategoryVisibility();
  Reflatten();
}

void TvqInspectorModel::UpdateRow(TvqInspectorRow* row, bool rebind) {
  if (rebind && row->Editor) {
    SetPropertyEditorComponents(row->Editor, objects_);
    row->Bound = true;
  }
  if (row->Kind != TvqRowKind::MultiProperty) row->Visible = VisibleByRule(row);
  // Whether a row may be edited can follow another row's value (a settings
  // item that enables rows once a choice is made).
  if (row->Editor) row->ReadOnly = CreationReadOnly(row);
  const bool hadValue = row->HasValue;
  const std::string old = row->Value;
  row->ValueLoaded = false;
  LoadValue(row);
  row->ValueChanged = hadValue != row->HasValue || old != row->Value;
  if (row->VolatileChildren && row->Editor) {
    // Sub-rows are enumerated again.
    for (TvqInspectorRow* c : row->Children) {
      if (c->Editor) QueueEditorRelease(std::exchange(c->Editor, nullptr));
      c->Parent = nullptr;
    }
    row->Children.clear();
    ReleaseQueuedEditors();
    TvqInspectorRow* saved = std::exchange(subParent_, row);
    row->Editor->GetProperties(nullptr, [this](TvqPropertyEditor* e) { AddPropertyEditor(e); });
    subParent_ = saved;
  } else {
    for (TvqInspectorRow* c : row->Children) UpdateRow(c, false);
  }
  ComputeNoEditableChildren(row);
}

// --- values ------------------------------------------------------------------

void TvqInspectorModel::LoadValue(TvqInspectorRow* row) {
  if (!row || row->ValueLoaded || rebuilding_) return;
  row->ValueLoaded = true;
  row->HasValue = false;
  row->Value.clear();
  TvqPropertyEditor* e = row->Editor;
  // A multi-property row shows its cells side by side, as its editor's value text.
  if (!e || e->PropCount == 0) return;
  try {
    if (!e->AllEqual()) return;
    row->Value = e->Value();
    row->HasValue = true;
  } catch (const Exception&) {
    row->Value.clear();
  }
}

void TvqInspectorModel::SetValueLoaded(TvqInspectorRow* row, bool loaded) {
  row->ValueLoaded = loaded;
  if (!loaded)
    for (TvqInspectorRow* c : row->Children) SetValueLoaded(c, false);
}

bool TvqInspectorModel::IsShown(const TvqInspectorRow* row) {
  for (; row; row = row->Parent)
    if (!row->Visible) return false;
  return true;
}

int TvqInspectorModel::IndexOf(const TvqInspectorRow* row) const {
  auto it = std::find(flat_.begin(), flat_.end(), row);
  return it == flat_.end() ? -1 : int(it - flat_.begin());
}

TvqInspectorRow* TvqInspectorModel::FindRow(const std::string& propName) const {
  for (TvqInspectorRow* r : flat_)
    if (r->Kind != TvqRowKind::Category && SameText(r->Name, propName)) return r;
  return nullptr;
}

int TvqInspectorModel::CheckState(TvqInspectorRow* row) {
  if (!row || !row->Editor || !row->CheckProp || row->Editor->PropCount == 0) return -1;
  int state = -2;
  for (int i = 0; i < row->Editor->PropCount; ++i) {
    const int v = GetOrdProp(row->Editor->GetComponent(i), row->CheckProp) != 0 ? 1 : 0;
    if (state == -2)
      state = v;
    else if (state != v)
      return -1;
  }
  return state;
}

bool TvqInspectorModel::CheckCellReadOnly(TvqInspectorRow* row) {
  LoadValue(row);
  // The box changes only while the property holds a value (not empty, not zero).
  return ReadOnly || ReadOnlyByWalk(row) || !row->HasValue || !CheckedByValueText(row->Value);
}

void TvqInspectorModel::SetCheck(TvqInspectorRow* row, bool checked) {
  if (!row || !row->CheckProp || CheckCellReadOnly(row)) return;
  if (!DoEditing(row)) return;
  for (int i = 0; i < row->Editor->PropCount; ++i)
    SetOrdProp(row->Editor->GetComponent(i), row->CheckProp, checked ? 1 : 0);
  Query(nullptr, false);
  Report(mmUnspecified);
  SetValueLoaded(row, false);
  RefreshRows(false);
}

// --- the change protocol -----------------------------------------------------

void TvqInspectorModel::CheckObjects(TvqPropertyEditor* editor) {
  if (!editor->GetPropInfo()) throw EInspectorRefused("Can not set property value");
  const std::string name = editor->Name();
  auto ask = [&](const TAccessEvent& event, TObject* comp, const char* message) {
    if (!event) return;
    bool allow = false;
    event(name, comp, allow);
    if (!allow) throw EInspectorRefused(Translate(message));
  };
  const char* readOnly =
      "Can not set property value: there are read-only properties in list. Please, select less items and try again.";
  const char* hidden =
      "Can not set property value: there are hidden properties in list. Please, select less items and try again.";
  ask(OnEditProperty, nullptr, readOnly);
  ask(OnShowProperty, nullptr, hidden);
  for (int i = 0; i < editor->PropCount; ++i) {
    ask(OnEditProperty, editor->GetComponent(i), readOnly);
    ask(OnShowProperty, editor->GetComponent(i), hidden);
  }
}

TvqModifiedMode TvqInspectorModel::Query(TvqPropertyEditor* editor, bool tentative) {
  if (editor && CheckObjectsOnChange) CheckObjects(editor);
  TvqModifiedMode mode = mmUnspecified;
  if (OnPropertyChanging) OnPropertyChanging(editor, mode, tentative);
  return mode;
}

void TvqInspectorModel::Report(TvqModifiedMode mode) {
  if (OnPropertyChanged) OnPropertyChanged(mode);
}

bool TvqInspectorModel::DoEditing(TvqInspectorRow* row) {
  if (ReadOnly) return false;
  if (!row || row->Kind == TvqRowKind::Category) return true;
  return Query(row->Editor, false) != mmNone;
}

bool TvqInspectorModel::CommitValue(TvqInspectorRow* row, const std::string& text) {
  if (!row || row->Kind == TvqRowKind::Category || !row->Editor) return false;
  if (ReadOnly || ReadOnlyByWalk(row)) return false;
  TvqPropertyEditor* e = row->Editor;
  // A failed write shows the objects' values again.
  ScopeFail reload([&] {
    SetValueLoaded(row, false);
    LoadValue(row);
  });
  try {
    if (e->PropCount > 0 && e->AllEqual() && e->Value() == text) return false;
    // The cell's mask lets no other text through.
    if (!MaskAccepts(row->Settings, text)) throw EvqMaskEditException(Translate("Invalid value"));
    if (!DoEditing(row)) return false;
    if (row->Kind == TvqRowKind::CheckBox) {
      // The check follows the value; a failed write puts every check back.
      std::vector<std::int64_t> saved;
      for (int i = 0; i < e->PropCount; ++i) saved.push_back(GetOrdProp(e->GetComponent(i), row->CheckProp));
      const bool on = CheckedByValueText(text);
      ScopeFail restore([&] {
        for (int i = 0; i < e->PropCount; ++i) SetOrdProp(e->GetComponent(i), row->CheckProp, saved[size_t(i)]);
      });
      for (int i = 0; i < e->PropCount; ++i) SetOrdProp(e->GetComponent(i), row->CheckProp, on ? 1 : 0);
      e->SetValue(text);
    } else {
      e->SetValue(text);
    }
    for (TvqInspectorRow* other : flat_)
      if (other != row && other->Editor && other->Kind == TvqRowKind::Property) other->Editor->SiblingChanged(e);
    if (Query(nullptr, false) == mmNone) Query(e, false);
    Report(mmUnspecified);
    SetValueLoaded(row, false);
    RefreshRows(false);
    return true;
  } catch (const EPropertyUnchanged&) {
    SetValueLoaded(row, false);
    LoadValue(row);
    return false;
  }
}

void TvqInspectorModel::ButtonClick(TvqInspectorRow* row, int buttonIndex) {
  if (!row || row->Kind == TvqRowKind::Category || !row->Editor) return;
  TvqPropertyEditor* e = row->Editor;
  const bool readOnly = ReadOnly || ReadOnlyByWalk(row);
  if (readOnly && !e->GetAttribute(paActsWhenReadOnly)) return;
  if (!e->GetAttribute(paDialog) && !e->GetAttribute(paValueList)) return;
  bool allow = true;
  if (OnEditButtonClick) OnEditButtonClick(e, allow);
  if (!allow) return;
  const TvqModifiedMode mode0 = Query(nullptr, false);
  const TvqModifiedMode mode1 = Query(e, true);
  if (mode1 == mmNone) return;
  TEditInfo info;
  info.Caption = row->Caption;
  info.ButtonIndex = buttonIndex;
  info.ReadOnly = readOnly;
  info.Inspector = this;
  try {
    e->ButtonClick(info);
    Report(mode1);
  } catch (const EPropertyUnchanged&) {
    SetValueLoaded(row, false);
    Report(mode1);
    if (mode0 != mode1) Report(mode0);
  }
  SetValueLoaded(row, false);
  RefreshRows(false);
}

bool TvqInspectorModel::CanDropValue(TvqInspectorRow* from, TvqInspectorRow* to) const {
  if (!from || !to || from == to || from->DragKind != 2 || to->DragKind != 2) return false;
  if (from->Kind != TvqRowKind::Property || to->Kind != TvqRowKind::Property) return false;
  return from->Settings == to->Settings && from->SettingsKey == to->SettingsKey;
}

bool TvqInspectorModel::DragValue(TvqInspectorRow* from, TvqInspectorRow* to) {
  if (!CanDropValue(from, to)) return false;
  LoadValue(from);
  SetFocusedRow(to);
  return CommitValue(to, from->Value);
}

bool TvqInspectorModel::CanMoveRow(const TvqInspectorRow* from, const TvqInspectorRow* to) const {
  if (!from || !to || from == to || from->Parent != to->Parent) return false;
  return from->DragKind == 0 && from->Kind != TvqRowKind::MultiProperty;
}

bool TvqInspectorModel::MoveRow(TvqInspectorRow* from, TvqInspectorRow* to) {
  if (!CanMoveRow(from, to)) return false;
  std::vector<TvqInspectorRow*>& siblings = from->Parent ? from->Parent->Children : top_;
  const auto at = std::find(siblings.begin(), siblings.end(), to) - siblings.begin();
  siblings.erase(std::find(siblings.begin(), siblings.end(), from));
  siblings.insert(siblings.begin() + at, from);
  Reflatten();
  focused_ = from;
  if (OnRowsChanged) OnRowsChanged();
  return true;
}

void TvqInspectorModel::CheckRequiredProperties() {
  for (TvqInspectorRow* row : flat_) {
    if (row->Kind == TvqRowKind::Category || row->Kind == TvqRowKind::MultiProperty || !row->Editor) continue;
    if (!row->Bound) {
      SetPropertyEditorComponents(row->Editor, objects_);
      row->Bound = true;
    }
    if (row->Editor->GetAttribute(paValueMissing) && !row->Editor->GetAttribute(paNoRequiredCheck)) {
      for (TvqInspectorRow* p = row->Parent; p; p = p->Parent) p->Expanded = true;
      focused_ = row;
      ProcessErrorDescr(eRequiredField, {row->Caption});
    }
  }
}

// --- focus, view state and labels --------------------------------------------

void TvqInspectorModel::SetFocusedRow(TvqInspectorRow* row) {
  if (focused_ && !rebuilding_) LoadValue(focused_);
  const bool changed = focused_ != row;
  focused_ = row;
  if (row && !rebuilding_) LoadValue(row);
  if (changed && row && row->Editor && OnPrepareEdit &&
      (row->Kind == TvqRowKind::Property || row->Kind == TvqRowKind::CheckBox))
    OnPrepareEdit(row->Editor);
}

bool TvqInspectorModel::FocusProperty(const std::string& propName) {
  TvqInspectorRow* row = nullptr;
  for (TvqInspectorRow* r : flat_)
    if ((r->Kind == TvqRowKind::Property || r->Kind == TvqRowKind::MultiProperty || r->Kind == TvqRowKind::CheckBox) &&
        SameText(r->Name, propName)) {
      row = r;
      break;
    }
  const bool found = row && IsShown(row);
  if (!found) {
    if (focused_ && IsShown(focused_)) return false;
    row = flat_.empty() ? nullptr : flat_.front();
  }
  if (row && IsShown(row)) SetFocusedRow(row);
  return found;
}

bool TvqInspectorModel::FocusCaption(const std::string& caption) {
  TvqInspectorRow* row = nullptr;
  for (TvqInspectorRow* r : flat_)
    if (r->Kind != TvqRowKind::Category && r->Caption == caption) {
      row = r;
      break;
    }
  const bool found = row && IsShown(row);
  if (!found) {
    if (focused_ && IsShown(focused_)) return false;
    row = flat_.empty() ? nullptr : flat_.front();
  }
  if (row && IsShown(row)) SetFocusedRow(row);
  return found;
}

std::string TvqInspectorModel::GetFocusedPropName() const {
  return focused_ && focused_->Kind != TvqRowKind::Category ? focused_->Name : std::string();
}

std::vector<std::string> TvqInspectorModel::CaptionPath(const TvqInspectorRow* row) const {
  std::vector<std::string> path;
  for (; row; row = row->Parent) path.insert(path.begin(), row->Caption);
  return path;
}

void TvqInspectorModel::SaveViewState() {
  savedClasses_ = classes_;
  savedPath_ = focused_ ? CaptionPath(focused_) : std::vector<std::string>{};
  savedTop_ = flat_.empty() ? -1 : TopRow;
}

void TvqInspectorModel::RestoreViewState(bool rebuilt) {
  focused_ = nullptr;
  if (!HasInspectedObjects() || flat_.empty()) return;
  if (rebuilt)
    for (TvqInspectorRow* r : flat_)
      if (r->Kind == TvqRowKind::Category) {
        if (r->Behavior == bbAutoExpand) r->Expanded = true;
        if (r->Behavior == bbAutoCollapse) r->Expanded = false;
      }
  // Rows are compared with the saved captions from the focused level
  // upward, so a renamed band still finds its property and, among rows that
  // match as far up, the later one wins.
  TvqInspectorRow* best = flat_.front();
  const auto matches = [this](const TvqInspectorRow* row, size_t up) {
    for (size_t k = 0; row && k < up; ++k) row = row->Parent;
    return row && row->Caption == savedPath_[savedPath_.size() - 1 - up];
  };
  if (!savedPath_.empty()) {
    for (TvqInspectorRow* r : flat_) {
      bool wins = true;
      for (size_t up = 0; up < savedPath_.size(); ++up) {
        if (!matches(r, up)) {
          wins = false;
          break;
        }
        if (!matches(best, up)) break;
      }
      if (wins) best = r;
    }
  }
  TvqInspectorRow* target = best;
  while (target && !IsShown(target)) target = target->Parent;
  if (!target) target = flat_.front();
  for (TvqInspectorRow* p = target->Parent; p; p = p->Parent) p->Expanded = true;
  if (rebuilt && target->Parent && target->Parent->Kind != TvqRowKind::Category && savedPath_.empty())
    target = target->Parent;
  focused_ = target;
  LoadValue(focused_);
  TopRow = (savedClasses_ == classes_ && savedTop_ >= 0 && savedTop_ < RowCount()) ? savedTop_ : 0;
}

std::string TvqInspectorModel::HeaderText() const {
  const int n = objects_.GetCount();
  std::vector<TClass> classes = classes_;
  if (classes.empty())
    for (TObject* o : objects_.Items())
      if (std::find(classes.begin(), classes.end(), o->ClassType()) == classes.end()) classes.push_back(o->ClassType());
  if (n > 0 && classes.size() == 1) {
    if (auto* component = ObjectAs<TComponent>(InspectedObject())) {
      const std::string caption = RegisteredClassCaption(classes[0]->ClassName());
      return component->Name() + ":  " + (caption.empty() ? classes[0]->ClassName() : caption);
    }
    // The class by its caption, plural for several objects.
    const std::string caption = n == 1 ? GetClassCaption(classes[0]) : GetClassCaptionPlural(classes[0]);
    return Format(Translate("%d %s selected"), {n, caption});
  }
  return Format(Translate("%d items selected"), {n});
}

std::string TvqInspectorModel::HelpText() const {
  if (!focused_ || !IsShown(focused_)) return {};
  if (focused_->Kind == TvqRowKind::Category) return focused_->AuxHelp;
  std::string caption = focused_->Caption, help = focused_->AuxHelp;
  if (OnGetAuxHelp && focused_->Editor) OnGetAuxHelp(focused_->Editor, caption, help);
  return caption + ":: " + help;
}

// --- layout ------------------------------------------------------------------

std::string TvqInspectorModel::LayoutKey() const {
  if (classes_.empty()) return {};
  return classes_.size() == 1 ? classes_[0]->ClassName() : std::string("MultipleClasses");
}

namespace {
void WriteLayout(TLayoutStore& store, const std::string& key, int header, int value,
                 const std::vector<TvqInspectorRow*>& top) {
  store.WriteInteger(key, "HeaderWidth", header);
  store.WriteInteger(key, "ValueWidth", value);
  std::function<void(const std::vector<TvqInspectorRow*>&)> rows = [&](const std::vector<TvqInspectorRow*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string section = key + "." + list[i]->Name;
      store.WriteInteger(section, "Index", int(i));
      if (list[i]->Kind != TvqRowKind::MultiProperty) store.WriteInteger(section, "Expanded", list[i]->Expanded);
      rows(list[i]->Children);
    }
  };
  rows(top);
}

void ReadLayout(TLayoutStore& store, const std::string& key, int& header, int& value,
                std::vector<TvqInspectorRow*>& top) {
  header = store.ReadInteger(key, "HeaderWidth", header);
  value = store.ReadInteger(key, "ValueWidth", value);
  std::function<void(std::vector<TvqInspectorRow*>&)> rows = [&](std::vector<TvqInspectorRow*>& list) {
    std::vector<std::pair<int, TvqInspectorRow*>> order;
    for (size_t i = 0; i < list.size(); ++i) {
      TvqInspectorRow* r = list[i];
      const std::string section = key + "." + r->Name;
      int index = int(i);
      // Rows that cannot move keep their place.
      if (r->DragKind == 0 || r->Kind == TvqRowKind::Category) index = store.ReadInteger(section, "Index", index);
      if (r->Kind != TvqRowKind::MultiProperty) r->Expanded = store.ReadInteger(section, "Expanded", r->Expanded) != 0;
      order.emplace_back(index, r);
      rows(r->Children);
    }
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = order[i].second;
  };
  rows(top);
}

class TMemoryLayoutStore : public TLayoutStore {
 public:
  explicit TMemoryLayoutStore(std::map<std::string, int>& values) : values_(values) {}
  int ReadInteger(const std::string& s, const std::string& k, int fallback) override {
    auto it = values_.find(UpperCase(s) + "\n" + UpperCase(k));
    return it == values_.end() ? fallback : it->second;
  }
  void WriteInteger(const std::string& s, const std::string& k, int v) override {
    values_[UpperCase(s) + "\n" + UpperCase(k)] = v;
  }

 private:
  std::map<std::string, int>& values_;
};

}  // namespace

void TvqInspectorModel::StoreLayoutTo(const std::string& fileName, const std::string& key) {
  TIniLayoutStore store(fileName);
  WriteLayout(store, key, HeaderWidth, ValueWidth, top_);
}

void TvqInspectorModel::RestoreLayoutFrom(const std::string& fileName, const std::string& key) {
  if (!std::filesystem::exists(fileName)) return;
  TIniLayoutStore store(fileName);
  ReadLayout(store, key, HeaderWidth, ValueWidth, top_);
  Reflatten();
}

void TvqInspectorModel::StoreLayout() {
  const std::string key = LayoutKey();
  if (key.empty() || top_.empty()) return;
  if (!StorageFile.empty()) return StoreLayoutTo(StorageFile, key);
  TMemoryLayoutStore store(memoryLayout_);
  WriteLayout(store, key, HeaderWidth, ValueWidth, top_);
}

void TvqInspectorModel::RestoreLayout() {
  const std::string key = LayoutKey();
  if (key.empty()) return;
  if (!StorageFile.empty()) return RestoreLayoutFrom(StorageFile, key);
  TMemoryLayoutStore store(memoryLayout_);
  ReadLayout(store, key, HeaderWidth, ValueWidth, top_);
  Reflatten();
}

// --- dump --------------------------------------------------------------------

std::string TvqInspectorModel::Dump() {
  std::string out;
  for (TvqInspectorRow* row : flat_) {
    if (!IsShown(row)) continue;
    bool collapsedAbove = false;
    for (auto* p = row->Parent; p; p = p->Parent)
      if (!p->Expanded) collapsedAbove = true;
    if (collapsedAbove) continue;
    std::string line(size_t(row->Level()) * 2, ' ');
    if (row->Kind == TvqRowKind::Category) {
      line += "[" + row->Caption + "]";
    } else {
      LoadValue(row);
      line += row->Caption + " = " + (row->HasValue ? row->Value : std::string());
      if (row->Kind == TvqRowKind::CheckBox) {
        const int state = CheckState(row);
        line += state == 1 ? " [x]" : state == 0 ? " [ ]" : " [?]";
      }
      if (ReadOnly || ReadOnlyByWalk(row)) line += " [ro]";
      if (row->Editor && row->Editor->GetAttribute(paValueMissing)) line += " [req]";
    }
    if (!row->Children.empty() && !row->Expanded) line += " [+]";
    out += line + "\n";
  }
  return out;
}

}  // namespace vq

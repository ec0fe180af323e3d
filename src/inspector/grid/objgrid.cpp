#include "inspector/grid/objgrid.h"

#include <algorithm>

#include "core/text/localize.h"
#include "core/text/readablename.h"
#include "inspector/base/columnfill.h"
#include "inspector/base/inspectorstartup.h"
#include "inspector/base/nativeconv.h"
#include "inspector/grid/filterlike.h"
#include "inspector/links/linkprop.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/object.h"
#include "rtl/scopeguard.h"
#include "ui/propstore.h"

namespace vq {

struct TvqObjectGrid::TCell {
  bool Loaded = false;
  bool NativeLoaded = false;
  std::string Text;
  Variant Native;
};

namespace {

constexpr const char* kViewClass = "TvqGridBandedTableView";
constexpr const char* kBandClass = "TvqGridBand";
constexpr const char* kColumnClass = "TvqPropertyColumn";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::string BoolText(bool value) { return Quoted(value ? "True" : "False"); }

bool ReadStoredBool(const TCustomIniFile& ini, const std::string& section, const char* key, bool fallback) {
  const std::string v = Unquoted(ini.ReadString(section, key, ""));
  if (SameText(v, "True")) return true;
  if (SameText(v, "False")) return false;
  return fallback;
}

TvqGridValueType ValueTypeOf(TvqPropertyEditor* editor) {
  const TTypeInfo* type = editor->GetPropType();
  switch (editor->GetPropKind()) {
    case tkInteger:
      if (type && type->OrdType == otSWord) return TvqGridValueType::SmallInt;
      if (type && type->OrdType == otUWord) return TvqGridValueType::Word;
      return TvqGridValueType::Integer;
    case tkFloat:
      if (type && (type->Name == "TDateTime" || type->Name == "TDate" || type->Name == "TTime"))
        return TvqGridValueType::Text;
      return TvqGridValueType::Float;
    case tkClass:
      return TvqGridValueType::Object;
    case tkWChar:
    case tkWString:
      return TvqGridValueType::WideText;
    case tkVariant:
      return TvqGridValueType::Variant;
    case tkInt64:
      return TvqGridValueType::LargeInt;
    default:
      return TvqGridValueType::Text;
  }
}

bool AsksPerRowProperties(TvqEditPropertiesClass properties) {
  return properties && (properties->Kind == TvqEditKind::Combo || properties->Kind == TvqEditKind::CheckCombo ||
                        properties->Kind == TvqEditKind::MRU);
}

bool IsNumeric(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
    case varNull:
    case varString:
      return false;
    default:
      return true;
  }
}

}  // namespace

int CompareGridValues(const std::string& textA, const Variant& nativeA, const std::string& textB,
                      const Variant& nativeB) {
  if (IsNumeric(nativeA) && IsNumeric(nativeB)) {
    const double a = nativeA.AsDouble(), b = nativeB.AsDouble();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  // Cells without a number sort before those with one.
  if (IsNumeric(nativeA) != IsNumeric(nativeB)) return IsNumeric(nativeA) ? 1 : -1;
  return CompareText(textA, textB);
}

TvqPropertyColumn::~TvqPropertyColumn() { delete Editor; }

TvqRowEditProperties* TvqPropertyColumn::RowProperties(int record) const {
  if (record < 0) return nullptr;
  if (size_t(record) >= rowProperties_.size()) rowProperties_.resize(size_t(record) + 1);
  auto& slot = rowProperties_[size_t(record)];
  if (!slot) slot = std::make_unique<TvqRowEditProperties>();
  return slot.get();
}

const TvqRowEditProperties* TvqPropertyColumn::FindRowProperties(int record) const {
  return record >= 0 && size_t(record) < rowProperties_.size() ? rowProperties_[size_t(record)].get() : nullptr;
}

bool TvqFilterCriteria::HasColumn(const TvqPropertyColumn* column) const {
  return std::any_of(Conditions.begin(), Conditions.end(),
                     [&](const TvqFilterCondition& c) { return c.Column == column; });
}

// --- construction --------------------------------------------------------------

namespace {
bool gItalicFontFix = false;
}  // namespace

void SetObjectGridItalicFontFix(bool on) { gItalicFontFix = on; }
bool TvqObjectGrid::DefaultItalicFontFix() { return gItalicFontFix; }

// The grid is no component itself: this one asks the shown components for
// free notifications and hands a component that goes to RemoveObject.
class TvqObjectGrid::TFreeWatch : public TComponent {
 public:
  explicit TFreeWatch(TvqObjectGrid& grid) : grid_(grid) {}
  void Watch(TObject* object) {
    if (auto* c = dynamic_cast<TComponent*>(object)) FreeNotification(c);
  }
  void Forget(TObject* object) {
    if (auto* c = dynamic_cast<TComponent*>(object)) RemoveFreeNotification(c);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove &&
        grid_.objects_.Items().end() !=
            std::find(grid_.objects_.Items().begin(), grid_.objects_.Items().end(), static_cast<TObject*>(component)))
      grid_.RemoveObject(component);
  }

 private:
  TvqObjectGrid& grid_;
};

TvqObjectGrid::TvqObjectGrid(TUserDialogs& dialogs)
    : dialogs_(dialogs),
      fillCache_(std::make_unique<TvqColumnFillCache>()),
      freeWatch_(std::make_unique<TFreeWatch>(*this)) {
  aliases_.OnChange = [this] {
    // The captions an item-bound column's alias takes while the columns are
    // built (a price type's name) are no change of the user's aliases.
    if (!buildingColumns_) PostLayoutChange(true);
  };
}

TvqObjectGrid::~TvqObjectGrid() {
  destroying_ = true;
  for (TObject* o : objects_.Items()) freeWatch_->Forget(o);
  freeWatch_.reset();
  aliases_.OnChange = nullptr;
  ClearColumns();
}

// --- objects -------------------------------------------------------------------

bool TvqObjectGrid::SetObjects(const std::vector<TObject*>& objects) {
  BeginUpdate();
  // A failure of the update's end while the first failure unwinds is dropped.
  ScopeExit end([this] { EndUpdate(); });
  bool changed = false;
  {
    changed = (!objects.empty() && objects.front() && objects.front()->ClassType() != currentClass_) ||
              (objects.empty() && currentClass_);
    if (changed) {
      PostLayoutChange(true);
      editInProgress_ = false;
      CloseEditor();
      SaveLayout(false);
      layoutSaved_ = true;
      // What was remembered belongs to the old class.
      rememberedObject_ = nullptr;
      rememberedColumn_ = -1;
    }
    for (TObject* o : objects_.Items())
      if (std::find(objects.begin(), objects.end(), o) == objects.end()) freeWatch_->Forget(o);
    objects_.Clear();
    rows_.clear();
    InvalidateCells();
    for (TObject* o : objects)
      if (!o || (objects.front() && o->ClassType() != objects.front()->ClassType()))
        throw EvqObjectGridError(Translate("Inspection of different classes simultaneously is imposible."));
    for (TObject* o : objects) {
      objects_.Add(o);
      freeWatch_->Watch(o);
    }
    PostLayoutChange(false);
    if (OnFillClassesList) {
      std::vector<TClass> classes;
      OnFillClassesList(objects_, classes);
      currentClass_ = nullptr;
      for (TClass c : classes)
        if (c) currentClass_ = c;
    } else {
      currentClass_ = objects_.GetCount() ? objects_.GetItem(0)->ClassType() : nullptr;
    }
  }
  return changed;
}

void TvqObjectGrid::RemoveObject(TObject* object) {
  std::vector<TObject*> rest = objects_.Items();
  rest.erase(std::remove(rest.begin(), rest.end(), object), rest.end());
  SetObjects(rest);
}

std::vector<TClass> TvqObjectGrid::GetClasses() const {
  return currentClass_ ? std::vector<TClass>{currentClass_} : std::vector<TClass>{};
}

void TvqObjectGrid::SetHiddenProps(const std::vector<std::string>& names) {
  hiddenProps_ = names;
  std::sort(hiddenProps_.begin(), hiddenProps_.end());
  hiddenProps_.erase(std::unique(hiddenProps_.begin(), hiddenProps_.end()), hiddenProps_.end());
  PostLayoutChange(true);
}

void TvqObjectGrid::SetReadOnlyProps(const std::vector<std::string>& names) {
  readOnlyProps_ = names;
  std::sort(readOnlyProps_.begin(), readOnlyProps_.end());
  readOnlyProps_.erase(std::unique(readOnlyProps_.begin(), readOnlyProps_.end()), readOnlyProps_.end());
  PostLayoutChange(true);
}

void TvqObjectGrid::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  PostLayoutChange(true);
}

void TvqObjectGrid::SetImageSize(int width, int height) {
  imageWidth_ = std::max(0, width);
  imageHeight_ = std::max(0, height);
  PostLayoutChange(true);
}

bool TvqObjectGrid::ListHas(const std::vector<std::string>& list, const std::string& name) const {
  return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
}

// --- building the columns ------------------------------------------------------

void TvqObjectGrid::ClearColumns() {
  focusedColumn_ = nullptr;
  filter_.Conditions.clear();
  for (auto& c : columns_)
    if (c->Editor) QueueEditorRelease(std::exchange(c->Editor, nullptr));
  fixedBand_ = imagesBand_ = nullptr;
  imagesColumn_ = nullptr;
  ReleaseQueuedEditors();
  columns_.clear();
  order_.clear();
  cells_.clear();
  if (!destroying_) bands_.clear();
}

void TvqObjectGrid::BuildColumns() {
  ClearColumns();
  buildingColumns_ = true;
  ScopeExit built([this] { buildingColumns_ = false; });
  if (objects_.GetCount()) {
    TTypeKinds kinds = tkAny;
    kinds.Exclude(tkMethod);
    kinds.Exclude(tkUnknown);
    TvqComponentList first;
    first.Add(objects_.GetItem(0));
    parentBand_ = nullptr;
    parentColumn_ = nullptr;
    const TvqGetPropEditProc add = [this](TvqPropertyEditor* e) { AddEditor(e); };
    // A reference item's item-bound properties (a dish's price per price
    // type, its trade groups) are columns as they are inspector rows.
    GetFilteredComponentProperties(nullptr, nullptr, first, nullptr, add, kinds, true);
    if (OnUserProperties) OnUserProperties(first, add);
  }
  AddSpecialBands();
  cells_.assign(columns_.size(), {});
  fillCache_->Clear();
}

TvqGridBand* TvqObjectGrid::CategoryBand(const TvqBandItem* item) {
  const std::string name = item ? item->Name : kOtherBandStoredName;
  const std::string caption =
      item ? (item->Caption.empty() ? item->Name : item->Caption) : aliases_.OtherCategoryName();
  for (auto& b : bands_)
    if (!b->Fixed && !b->Images && SameText(b->Caption, caption)) return b.get();
  auto band = std::make_unique<TvqGridBand>();
  band->Name = name;
  band->Caption = caption;
  if (item) {
    band->AuxHelp = item->AuxHelp;
    band->Options = item->Options;
    band->MarkedHidden = !item->Options.Contains(aoVisible);
  }
  bands_.push_back(std::move(band));
  return bands_.back().get();
}

void TvqObjectGrid::AddEditor(TvqPropertyEditor* editor) {
  editor->SetDialogs(dialogs_);
  const std::string name = editor->Name();
  const TvqEditPropertiesClass properties = GetEditPropertiesClass(editor, true);
  if (!properties || ListHas(hiddenProps_, name)) {
    delete editor;
    return;
  }
  TvqBandItem* bandItem = nullptr;
  TvqPropItem* propItem = nullptr;
  FindPropertyAlias(aliases_, name, bandItem, propItem);
  TvqGridBand* band = parentBand_ ? parentBand_ : CategoryBand(bandItem);

  auto column = std::make_unique<TvqPropertyColumn>();
  TvqPropertyColumn* c = column.get();
  c->slot_ = int(columns_.size());
  c->Editor = editor;
  c->PropertyName = name;
  c->HomeBand = c->Band = band;
  c->ParentColumn = parentColumn_;
  for (TvqPropertyColumn* p = parentColumn_; p; p = p->ParentColumn)
    c->ParentPath = p->PropertyName + (c->ParentPath.empty() ? "" : "." + c->ParentPath);
  c->ValueType = ValueTypeOf(editor);
  if (propItem) c->Options = propItem->Options;
  if (c->Options.Contains(aoVisible)) {
    // As the inspector captions its rows: never the bare identifier.
    const std::string own = propItem && !propItem->Caption.empty() ? propItem->Caption : ReadableName(name);
    c->Caption = parentColumn_ ? parentColumn_->Caption + "." + own : own;
    if (propItem) c->AuxHelp = propItem->AuxHelp;
  }
  if (currentClass_) FindCheckedProperty(currentClass_, name, c->CheckProp);
  c->Properties = properties;
  c->PerRowProperties = AsksPerRowProperties(properties);
  columns_.push_back(std::move(column));
  order_.push_back(c);

  // Volatile sub-rows differ from object to object (one per list entry):
  // they make no columns.
  if (editor->GetAttribute(paSubProperties) && !editor->GetAttribute(paVolatileSubProps)) {
    TvqGridBand* savedBand = std::exchange(parentBand_, band);
    TvqPropertyColumn* savedColumn = std::exchange(parentColumn_, c);
    const TvqGetPropEditProc add = [this](TvqPropertyEditor* e) { AddEditor(e); };
    editor->GetProperties(nullptr, add);
    editor->GetExtraProperties(nullptr, add);
    parentColumn_ = savedColumn;
    parentBand_ = savedColumn ? savedBand : nullptr;
  }
}

void TvqObjectGrid::AddSpecialBands() {
  std::vector<std::unique_ptr<TvqGridBand>> front;
  if (imageWidth_ > 0) {
    auto band = std::make_unique<TvqGridBand>();
    band->Name = kImagesBandName;
    band->Images = true;
    imagesBand_ = band.get();
    front.push_back(std::move(band));
    auto column = std::make_unique<TvqPropertyColumn>();
    column->ComponentName = kImagesColumnName;
    column->HomeBand = column->Band = imagesBand_;
    column->Width = std::max(5, imageWidth_ + 4);
    column->ReadOnly = true;
    column->slot_ = int(columns_.size());
    imagesColumn_ = column.get();
    order_.insert(order_.begin(), imagesColumn_);
    columns_.push_back(std::move(column));
  }
  if (AllowFixColumns) {
    auto band = std::make_unique<TvqGridBand>();
    band->Name = kFixedBandName;
    band->Caption = Translate("Fixed");
    band->Fixed = true;
    fixedBand_ = band.get();
    front.push_back(std::move(band));
  }
  bands_.insert(bands_.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

TvqGridBand* TvqObjectGrid::FindBand(const std::string& storedName) const {
  for (auto& b : bands_)
    if (SameText(b->Name, storedName)) return b.get();
  return nullptr;
}

TvqPropertyColumn* TvqObjectGrid::FindPropertyColumn(const std::string& name) const {
  for (TvqPropertyColumn* c : order_)
    if (c->Editor && SameText(c->PropertyName, name)) return c;
  return nullptr;
}

std::vector<TvqPropertyColumn*> TvqObjectGrid::VisibleColumns() const {
  std::vector<TvqPropertyColumn*> out;
  for (auto& b : bands_) {
    if (!b->Visible) continue;
    for (TvqPropertyColumn* c : order_)
      if (c->Band == b.get() && c->Shown()) out.push_back(c);
  }
  return out;
}

std::vector<TvqPropertyColumn*> TvqObjectGrid::DataColumns() const {
  std::vector<TvqPropertyColumn*> out = VisibleColumns();
  out.erase(std::remove_if(out.begin(), out.end(), [](auto* c) { return c->GroupIndex >= 0; }), out.end());
  return out;
}

int TvqObjectGrid::IndexOf(const TvqPropertyColumn* column) const {
  auto it = std::find(order_.begin(), order_.end(), column);
  return it == order_.end() ? -1 : int(it - order_.begin());
}

void TvqObjectGrid::MoveColumn(TvqPropertyColumn* column, int newIndex) {
  const int at = IndexOf(column);
  if (at < 0) return;
  order_.erase(order_.begin() + at);
  newIndex = std::clamp(newIndex, 0, int(order_.size()));
  order_.insert(order_.begin() + newIndex, column);
  Notify();
}

// --- states --------------------------------------------------------------------

bool TvqObjectGrid::CanShowProperty(TvqPropertyEditor* editor) {
  bool allow = editor != nullptr;
  if (OnAccessProperty && editor) OnAccessProperty(editor, allow);
  if (allow && OnShowProperty) OnShowProperty(editor->Name(), nullptr, allow);
  return allow;
}

bool TvqObjectGrid::CanEditProperty(const TvqPropertyColumn* column, TObject* object) {
  if (!column || !column->Editor) return false;
  if (column->ReadOnly || ListHas(readOnlyProps_, column->PropertyName)) return false;
  bool allow = true;
  if (OnEditProperty) OnEditProperty(column->PropertyName, object, allow);
  if (allow && OnShowProperty) OnShowProperty(column->PropertyName, object, allow);
  return allow;
}

void TvqObjectGrid::ComputeColumnStates() {
  for (auto& col : columns_) {
    TvqPropertyColumn* c = col.get();
    if (!c->Editor) continue;
    bool hidden = false, disabled = false;
    for (TvqPropertyColumn* p = c; p; p = p->ParentColumn) {
      if (!p->Options.Contains(aoVisible) || !p->HomeBand->Options.Contains(aoVisible) ||
          p->Editor->GetAttribute(paHidden) || !CanShowProperty(p->Editor))
        hidden = true;
      if (!p->Options.Contains(aoEnabled) || !p->HomeBand->Options.Contains(aoEnabled)) disabled = true;
    }
    const TPropInfo* info = c->Editor->GetPropInfo();
    c->Hidden = hidden;
    c->ReadOnly = readOnly_ || (info && !info->HasSetter()) ||
                  (c->Editor->GetAttribute(paReadOnly) && !c->Editor->GetAttribute(paDialog)) || disabled;
  }
  ApplyBandVisibility();
}

void TvqObjectGrid::ApplyBandVisibility() {
  for (auto& b : bands_) {
    bool any = false, allHidden = true;
    for (auto& c : columns_)
      if (c->Band == b.get()) {
        any = true;
        if (!c->Hidden) allHidden = false;
      }
    if (!b->Images) b->MarkedHidden = (any && allHidden) || !b->Options.Contains(aoVisible);
    ReapplyBand(b.get());
  }
}

void TvqObjectGrid::ReapplyBand(TvqGridBand* band) { band->Visible = !band->MarkedHidden && band->SavedVisible; }

// --- the fixed band ------------------------------------------------------------

void TvqObjectGrid::PinColumn(TvqPropertyColumn* column) {
  if (!column || !fixedBand_ || column->IsImages()) return;
  column->Band = fixedBand_;
  ApplyBandVisibility();
  Notify();
}

void TvqObjectGrid::UnpinColumn(TvqPropertyColumn* column) {
  if (!column || !column->InFixed()) return;
  const auto home = std::find_if(bands_.begin(), bands_.end(), [&](auto& b) { return b.get() == column->HomeBand; });
  const long index = home - bands_.begin();
  if (index > 0 && index < long(bands_.size())) column->Band = column->HomeBand;
  ApplyBandVisibility();
  Notify();
}

bool TvqObjectGrid::MoveColumnToBand(TvqPropertyColumn* column, TvqGridBand* band) {
  if (!column || !band || column->IsImages()) return false;
  if (band == column->Band) return true;
  if (band->Fixed) {
    PinColumn(column);
    return true;
  }
  if (band == column->HomeBand) {
    UnpinColumn(column);
    return column->Band == band;
  }
  return false;
}

void TvqObjectGrid::SetColumnVisible(TvqPropertyColumn* column, bool visible) {
  if (!column) return;
  if (!visible && column->InFixed()) UnpinColumn(column);
  column->Visible = visible;
  Notify();
}

void TvqObjectGrid::SetBandVisible(TvqGridBand* band, bool visible) {
  if (!band) return;
  if (!visible && band->Fixed)
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
      if ((*it)->Band == band) UnpinColumn(*it);
  band->SavedVisible = visible;
  ReapplyBand(band);
  Notify();
}

std::vector<std::string> TvqObjectGrid::CustomizationBands() const {
  std::vector<std::string> out;
  for (auto& b : bands_)
    if (!b->Images && !b->MarkedHidden && !b->SavedVisible) out.push_back(b->Caption);
  return out;
}

std::vector<std::string> TvqObjectGrid::CustomizationColumns() const {
  std::vector<std::string> out;
  for (TvqPropertyColumn* c : order_)
    if (c->Editor && !c->Hidden && !c->Visible) out.push_back(c->Band->Caption + " :: " + c->Caption);
  return out;
}

// --- values --------------------------------------------------------------------

TObject* TvqObjectGrid::RowObject(int row) const {
  return row >= 0 && row < int(rows_.size()) ? objects_.GetItem(rows_[size_t(row)]) : nullptr;
}

int TvqObjectGrid::RowOfObject(const TObject* object) const {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (objects_.GetItem(rows_[r]) == object) return int(r);
  return -1;
}

void TvqObjectGrid::InvalidateCells() {
  for (auto& column : cells_) column.clear();
  fillCache_->Clear();
}

bool TvqObjectGrid::FillColumn(const TvqPropertyColumn* column, std::vector<TCell>& slot) {
  auto* filler = column->ParentColumn == nullptr ? dynamic_cast<IvqColumnFiller*>(column->Editor) : nullptr;
  if (filler == nullptr) return false;
  std::vector<TObject*> shown;
  std::vector<size_t> places;
  for (int i = 0; i < objects_.GetCount(); ++i) {
    TObject* object = objects_.GetItem(i);
    bool allow = true;
    if (OnShowProperty) OnShowProperty(column->PropertyName, object, allow);
    // A refused cell stays blank, as a single read leaves it.
    if (!allow) {
      slot[size_t(i)].Loaded = true;
      continue;
    }
    shown.push_back(object);
    places.push_back(size_t(i));
  }
  std::vector<std::string> texts(shown.size());
  try {
    filler->FillColumnTexts(shown, *fillCache_, texts);
  } catch (const Exception&) {
    for (TCell& cell : slot) cell.Loaded = false;
    return false;
  }
  ++editorReads_;
  for (size_t k = 0; k < places.size(); ++k) {
    TCell& cell = slot[places[k]];
    cell.Loaded = true;
    cell.Text = std::move(texts[k]);
  }
  return true;
}

void TvqObjectGrid::RefreshRows() {
  InvalidateCells();
  DataChanged();
}

TObject* TvqObjectGrid::BindTo(TvqPropertyColumn* column, TObject* object) {
  TvqPropertyEditor* e = column->Editor;
  if (!(column->ParentColumn == nullptr && e->PropCount == 1 && e->GetComponent(0) == object))
    SetPropertyEditorObjects(e, {object});
  return object;
}

TvqObjectGrid::TCell& TvqObjectGrid::Cell(int objectIndex, const TvqPropertyColumn* column) {
  auto& slot = cells_.at(size_t(column->slot_));
  if (slot.size() != size_t(objects_.GetCount())) {
    slot.assign(size_t(objects_.GetCount()), TCell{});
    FillColumn(column, slot);
  }
  TCell& cell = slot[size_t(objectIndex)];
  if (cell.Loaded) return cell;
  cell.Loaded = true;
  cell.NativeLoaded = false;
  cell.Text.clear();
  if (!column->Editor) return cell;
  TObject* object = objects_.GetItem(objectIndex);
  bool allow = true;
  if (OnShowProperty) OnShowProperty(column->PropertyName, object, allow);
  if (!allow) return cell;
  ++editorReads_;
  try {
    BindTo(const_cast<TvqPropertyColumn*>(column), object);
    cell.Text = column->Editor->Value();
  } catch (const Exception&) {
    cell.Text.clear();
  }
  return cell;
}

const std::string& TvqObjectGrid::CellText(int row, const TvqPropertyColumn* column) {
  static const std::string none;
  if (row < 0 || row >= RowCount() || !column) return none;
  return Cell(rows_[size_t(row)], column).Text;
}

std::string TvqObjectGrid::DisplayText(int row, const TvqPropertyColumn* column) {
  std::string text = CellText(row, column);
  // A link cell holds the ident; it shows what the drop-down would.
  if (auto* link = column != nullptr ? dynamic_cast<TRefProperty*>(column->Editor) : nullptr; link && !text.empty()) {
    try {
      BindTo(const_cast<TvqPropertyColumn*>(column), objects_.GetItem(rows_[size_t(row)]));
      text = RefShownText(*link, text);
    } catch (const Exception&) {
    }
  }
  if (UseItalicFontFix && !text.empty() && CellItalic(row, column)) text += ' ';
  return text;
}

TvqObjectGrid::TCell& TvqObjectGrid::NativeCell(int objectIndex, const TvqPropertyColumn* column,
                                                TvqNativeConverter convert) {
  TCell& cell = Cell(objectIndex, column);
  if (!cell.NativeLoaded) {
    cell.NativeLoaded = true;
    cell.Native = Variant(cell.Text);
    Variant v;
    // A text the converter does not take stays a text.
    if (convert && !cell.Text.empty() && convert(cell.Text, v)) cell.Native = std::move(v);
  }
  return cell;
}

const Variant& TvqObjectGrid::NativeValue(int row, const TvqPropertyColumn* column) {
  static const Variant none;
  if (row < 0 || row >= RowCount() || !column) return none;
  return NativeCell(rows_[size_t(row)], column, FindNativeConverter(column->Properties)).Native;
}

Variant TvqObjectGrid::ExportValue(int row, const TvqPropertyColumn* column) {
  if (nativeValues_ > 0) return NativeValue(row, column);
  return Variant(CellText(row, column));
}

bool TvqObjectGrid::CellItalic(int row, const TvqPropertyColumn* column) {
  TObject* object = RowObject(row);
  if (!column || !column->Editor || !object) return false;
  if (!CanEditProperty(column, nullptr) || !CanEditProperty(column, object)) return true;
  return column->CheckProp && GetOrdProp(object, column->CheckProp) == 0;
}

bool TvqObjectGrid::CellChecked(int row, const TvqPropertyColumn* column) {
  TObject* object = RowObject(row);
  return object && column && column->CheckProp && GetOrdProp(object, column->CheckProp) != 0;
}

bool TvqObjectGrid::SetCellChecked(int row, TvqPropertyColumn* column, bool checked) {
  TObject* object = RowObject(row);
  if (!object || !column || !column->CheckProp || !CanEditProperty(column, object)) return false;
  // Without a value the box stays off: there is nothing it would switch on.
  if (CellText(row, column).empty()) {
    if (GetOrdProp(object, column->CheckProp) == 0) return false;
    checked = false;
  }
  if (OnPropertyChanging) {
    TvqModifiedMode mode = mmUnspecified;
    OnPropertyChanging(column->Editor, mode, false);
    if (mode == mmNone) return false;
  }
  SetOrdProp(object, column->CheckProp, checked ? 1 : 0);
  InvalidateCells();
  if (OnPropertyChanged) OnPropertyChanged(this);
  DataChanged();
  return true;
}

std::vector<std::string> TvqObjectGrid::CellValues(int row, TvqPropertyColumn* column) {
  std::vector<std::string> values;
  TObject* object = RowObject(row);
  if (!column || !column->Editor || !object) return values;
  BindTo(column, object);
  if (!column->Editor->GetAttribute(paValueList)) return values;
  column->Editor->GetValues([&](const std::string& text, TObject*) { values.push_back(text); });
  if (column->PerRowProperties) {
    TvqRowEditProperties* rowProps = column->RowProperties(rows_[size_t(row)]);
    rowProps->Values = values;
    rowProps->MaxLength = column->Editor->GetEditLimit();
    rowProps->ReadOnly = !CanEditProperty(column, object);
  }
  return values;
}

// --- rows, sorting and filtering -----------------------------------------------

void TvqObjectGrid::DataChanged() {
  TObject* current = CurrentObject();
  rows_.clear();
  for (int i = 0; i < objects_.GetCount(); ++i)
    if (RowPassesFilter(i)) rows_.push_back(i);
  Resort();
  focusedRow_ = current                                   ? RowOfObject(current)
                : rows_.empty() || !focusedGroup_.empty() ? -1
                                                          : std::min(std::max(focusedRow_, 0), RowCount() - 1);
  Notify();
}

void TvqObjectGrid::Resort() {
  std::vector<TvqPropertyColumn*> keys = GroupedColumns();
  std::vector<TvqPropertyColumn*> sorted;
  for (TvqPropertyColumn* c : order_)
    if (c->SortOrder != soNone && c->GroupIndex < 0) sorted.push_back(c);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->SortIndex < b->SortIndex; });
  keys.insert(keys.end(), sorted.begin(), sorted.end());
  if (keys.empty() || rows_.size() < 2) return;
  // Every cell of the key columns is read (or found kept) once before comparing.
  std::vector<std::vector<const TCell*>> cells(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    cells[k].assign(size_t(objects_.GetCount()), nullptr);
    const TvqNativeConverter convert = FindNativeConverter(keys[k]->Properties);
    for (int index : rows_) cells[k][size_t(index)] = &NativeCell(index, keys[k], convert);
  }
  std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const TCell* ca = cells[k][size_t(a)];
      const TCell* cb = cells[k][size_t(b)];
      const int r = CompareGridValues(ca->Text, ca->Native, cb->Text, cb->Native);
      if (r != 0) return keys[k]->SortOrder == soDescending ? r > 0 : r < 0;
    }
    return false;
  });
}

void TvqObjectGrid::SortBy(TvqPropertyColumn* column, TvqGridSortOrder order) {
  for (TvqPropertyColumn* c : order_) {
    c->SortOrder = soNone;
    c->SortIndex = -1;
  }
  if (column && order != soNone) {
    column->SortOrder = order;
    column->SortIndex = 0;
  }
  DataChanged();
}

std::vector<TvqPropertyColumn*> TvqObjectGrid::GroupedColumns() const {
  std::vector<TvqPropertyColumn*> grouped;
  for (TvqPropertyColumn* c : order_)
    if (c->GroupIndex >= 0) grouped.push_back(c);
  std::stable_sort(grouped.begin(), grouped.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
  return grouped;
}

void TvqObjectGrid::GroupBy(TvqPropertyColumn* column, int level) {
  if (!column || column->IsImages()) return;
  std::vector<TvqPropertyColumn*> grouped = GroupedColumns();
  grouped.erase(std::remove(grouped.begin(), grouped.end(), column), grouped.end());
  if (level >= 0) grouped.insert(grouped.begin() + std::min<size_t>(size_t(level), grouped.size()), column);
  column->GroupIndex = -1;
  for (size_t i = 0; i < grouped.size(); ++i) grouped[i]->GroupIndex = int(i);
  expandedGroups_.clear();
  focusedGroup_.clear();
  DataChanged();
}

std::vector<TvqGridGroup> TvqObjectGrid::Groups() {
  std::vector<TvqGridGroup> groups;
  const std::vector<TvqPropertyColumn*> grouped = GroupedColumns();
  std::vector<size_t> open(grouped.size(), 0);  // the group each level is in
  for (int row = 0; row < RowCount(); ++row) {
    bool changed = row == 0;
    for (size_t level = 0; level < grouped.size(); ++level) {
      const std::string& text = CellText(row, grouped[level]);
      changed = changed || !SameText(text, groups[open[level]].Text);
      if (changed) {
        std::string path = (level > 0 ? groups[open[level - 1]].Path + '\x1f' : std::string()) + UpperCase(text);
        open[level] = groups.size();
        groups.push_back({int(level), grouped[level], text, row, 0, std::move(path)});
      }
      ++groups[open[level]].Count;
    }
  }
  return groups;
}

void TvqObjectGrid::GetGroupObjects(const TvqGridGroup& group, std::vector<TObject*>& list) const {
  for (int row = group.FirstRow; row < group.FirstRow + group.Count && row < RowCount(); ++row)
    list.push_back(RowObject(row));
}

bool TvqObjectGrid::GroupExpanded(const TvqGridGroup& group) const {
  return std::binary_search(expandedGroups_.begin(), expandedGroups_.end(), group.Path);
}

void TvqObjectGrid::SetGroupExpanded(const TvqGridGroup& group, bool expanded) {
  auto at = std::lower_bound(expandedGroups_.begin(), expandedGroups_.end(), group.Path);
  const bool present = at != expandedGroups_.end() && *at == group.Path;
  if (present == expanded) return;
  if (expanded)
    expandedGroups_.insert(at, group.Path);
  else
    expandedGroups_.erase(at);
  Notify();
}

std::vector<TvqGridViewRow> TvqObjectGrid::ViewRows(const std::vector<TvqGridGroup>& groups) const {
  std::vector<TvqGridViewRow> rows;
  if (groups.empty()) {
    rows.reserve(rows_.size());
    for (int row = 0; row < RowCount(); ++row) rows.push_back({-1, row});
    return rows;
  }
  const int deepest = int(GroupedColumns().size()) - 1;
  int hiddenBelow = -1;      // the level of a collapsed group whose rows are skipped
  std::vector<size_t> open;  // expanded groups whose footers are still to come, outermost first
  const auto closeFrom = [&](int level) {
    for (; !open.empty() && groups[open.back()].Level >= level; open.pop_back())
      rows.push_back({-1, -1, int(open.back())});
  };
  for (size_t g = 0; g < groups.size(); ++g) {
    const TvqGridGroup& group = groups[g];
    if (hiddenBelow >= 0 && group.Level > hiddenBelow) continue;
    hiddenBelow = -1;
    closeFrom(group.Level);
    rows.push_back({int(g), -1});
    if (!GroupExpanded(group)) {
      hiddenBelow = group.Level;
      continue;
    }
    if (GroupFooters) open.push_back(g);
    if (group.Level == deepest)
      for (int row = group.FirstRow; row < group.FirstRow + group.Count; ++row) rows.push_back({-1, row});
  }
  closeFrom(0);
  return rows;
}

std::string TvqObjectGrid::GroupRowText(const TvqGridGroup& group) {
  return (group.Column ? group.Column->Caption : std::string()) + " : " + group.Text + " (" +
         std::to_string(group.Count) + ")";
}

std::string TvqObjectGrid::GroupFooterText(const TvqGridGroup& group) {
  return Translate("Count") + ": " + std::to_string(group.Count);
}

bool TvqObjectGrid::FocusGroup(const TvqGridGroup& group) {
  if (focusedGroup_ == group.Path) return true;
  // A group row has no object of its own: the current object becomes none.
  if (!CurrentObjectChanging()) return false;
  focusedGroup_ = group.Path;
  focusedRow_ = -1;
  if (OnCurrentObjectChanged) OnCurrentObjectChanged();
  return true;
}

bool TvqObjectGrid::RowPassesFilter(int objectIndex) {
  if (!filter_.Active || filter_.Conditions.empty()) return true;
  const bool all = !SameText(filter_.RootOperator, "or");
  for (const TvqFilterCondition& condition : filter_.Conditions) {
    bool holds = false;
    if (condition.Column) {
      const std::string& text = Cell(objectIndex, condition.Column).Text;
      const std::string value = condition.Value.IsNull() || condition.Value.IsEmpty() ? "" : condition.Value.AsString();
      holds = SameText(condition.Operator, "like") ? LikeMatches(text, value) : SameText(text, value);
    }
    if (all && !holds) return false;
    if (!all && holds) return true;
  }
  return all;
}

void TvqObjectGrid::ApplyFilter() { DataChanged(); }

bool TvqObjectGrid::OffersFragmentFilter(const TvqPropertyColumn* column) const {
  return column && column->Editor && SupportsLikeFilter(column->Properties, column->ValueType);
}

bool TvqObjectGrid::ChooseFragmentFilter(TvqPropertyColumn* column) {
  if (!OffersFragmentFilter(column)) return false;
  if (!ShowLikeFilter(dialogs_, filter_, column, column->Caption)) return false;
  filter_.Active = true;
  ApplyFilter();
  return true;
}

std::vector<std::string> TvqObjectGrid::FilterValues(const TvqPropertyColumn* column) {
  std::vector<std::string> values;
  if (!column || column->IsImages()) return values;
  std::vector<int> order;
  const TvqNativeConverter convert = FindNativeConverter(column->Properties);
  for (int i = 0; i < objects_.GetCount(); ++i)
    if (!NativeCell(i, column, convert).Text.empty()) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TCell& ca = Cell(a, column);
    const TCell& cb = Cell(b, column);
    return CompareGridValues(ca.Text, ca.Native, cb.Text, cb.Native) < 0;
  });
  for (int i : order) {
    const std::string& text = Cell(i, column).Text;
    if (values.empty() || !SameText(values.back(), text)) values.push_back(text);
  }
  return values;
}

void TvqObjectGrid::FilterByValue(TvqPropertyColumn* column, const std::string& text) {
  if (!column) return;
  ClearColumnFilter(column);
  filter_.RootOperator = "and";
  TvqFilterCondition condition;
  condition.Column = column;
  condition.Operator = "=";
  condition.Value = text;
  condition.DisplayText = text.empty() ? Translate("blank") : text;
  filter_.Conditions.push_back(std::move(condition));
  filter_.Active = true;
  ApplyFilter();
}

void TvqObjectGrid::ClearColumnFilter(const TvqPropertyColumn* column) {
  auto& c = filter_.Conditions;
  c.erase(std::remove_if(c.begin(), c.end(), [&](const TvqFilterCondition& x) { return x.Column == column; }), c.end());
  ApplyFilter();
}

void TvqObjectGrid::GetSortGroupFilterState(bool& sorted, bool& grouped, bool& filtered) const {
  sorted = grouped = false;
  for (TvqPropertyColumn* c : order_) {
    sorted = sorted || c->SortOrder != soNone;
    grouped = grouped || c->GroupIndex >= 0;
  }
  filtered = filter_.Active && !filter_.Conditions.empty();
}

void TvqObjectGrid::ClearSortGroupFilter() {
  BeginUpdate();
  ScopeExit end([this] { --updateCount_; });
  for (TvqPropertyColumn* c : order_) {
    c->SortOrder = soNone;
    c->SortIndex = -1;
    c->GroupIndex = -1;
    if (!c->Hidden) c->Visible = true;
  }
  filter_.Conditions.clear();
  filter_.Active = false;
  expandedGroups_.clear();
  focusedGroup_.clear();
  DataChanged();
}

// --- the current cell ----------------------------------------------------------

TObject* TvqObjectGrid::CurrentObject() const { return RowObject(focusedRow_); }

bool TvqObjectGrid::CurrentObjectChanging() {
  bool allow = true;
  if (CurrentObject() && OnCurrentObjectChanging) OnCurrentObjectChanging(allow);
  return allow;
}

void TvqObjectGrid::SetCurrentObject(TObject* object) {
  if (object == CurrentObject()) return;
  if (updateCount_ > 0) {
    pendingCurrent_ = object;
    hasPendingCurrent_ = true;
    return;
  }
  if (!CurrentObjectChanging()) return;
  focusedGroup_.clear();
  focusedRow_ = RowOfObject(object);
  if (OnCurrentObjectChanged) OnCurrentObjectChanged();
}

bool TvqObjectGrid::FocusCell(int row, TvqPropertyColumn* column) {
  if (row != focusedRow_ || !focusedGroup_.empty()) {
    if (!CurrentObjectChanging()) return false;
    focusedGroup_.clear();
    focusedRow_ = row >= 0 && row < RowCount() ? row : -1;
    if (OnCurrentObjectChanged) OnCurrentObjectChanged();
  }
  focusedColumn_ = column;
  return true;
}

bool TvqObjectGrid::FocusProperty(const std::string& name) {
  TvqPropertyColumn* c = FindPropertyColumn(name);
  if (!c || c->Hidden || !c->Shown()) return false;
  focusedColumn_ = c;
  return true;
}

void TvqObjectGrid::GetSelectedObjects(std::vector<TObject*>& list) {
  if (!focusedGroup_.empty())
    for (const TvqGridGroup& group : Groups())
      if (group.Path == focusedGroup_) {
        SetGroupExpanded(group, true);
        return GetGroupObjects(group, list);
      }
  if (TObject* current = CurrentObject()) list.push_back(current);
}

// --- editing -------------------------------------------------------------------

bool TvqObjectGrid::BeginEdit(int row, TvqPropertyColumn* column) {
  TObject* object = RowObject(row);
  if (!object || !column || !column->Editor || column->ReadOnly) return false;
  TvqPropertyColumn* outer = column;
  while (outer->ParentColumn) outer = outer->ParentColumn;
  if (!CanEditProperty(outer, object)) return false;
  BindTo(column, object);
  if (OnPropertyChanging) {
    TvqModifiedMode mode = mmUnspecified;
    OnPropertyChanging(column->Editor, mode, false);
    if (mode == mmNone) return false;
  }
  if (!FocusCell(row, column)) return false;
  editInProgress_ = true;
  if (OnPrepareEdit) OnPrepareEdit(column->Editor);
  return true;
}

void TvqObjectGrid::ApplyValue(int row, TvqPropertyColumn* column, const std::string& text, std::string* shown) {
  TObject* object = RowObject(row);
  if (applying_ || !object || !column || !column->Editor) return;
  applying_ = true;
  ScopeExit done([this] {
    applying_ = false;
    editInProgress_ = false;
  });
  TvqPropertyEditor* e = column->Editor;
  BindTo(column, object);
  const std::string old = e->Value();
  if (text == old) {
    if (shown) *shown = old;
    return;
  }
  try {
    // A failing setter leaves the old text shown.
    ScopeFail restore([&] {
      if (shown) *shown = old;
      InvalidateCells();
    });
    // A check-box column's check follows the value; a failed write puts it back.
    const std::int64_t check = column->CheckProp ? GetOrdProp(object, column->CheckProp) : 0;
    ScopeFail restoreCheck([&] {
      if (column->CheckProp) SetOrdProp(object, column->CheckProp, check);
    });
    if (column->CheckProp) SetOrdProp(object, column->CheckProp, CheckedByValueText(text) ? 1 : 0);
    e->SetValue(text);
  } catch (const EPropertyUnchanged&) {
    InvalidateCells();
    BindTo(column, object);
    if (shown) *shown = e->Value();
    if (OnPropertyChanged) OnPropertyChanged(nullptr);
    return;
  }
  InvalidateCells();
  BindTo(column, object);
  if (shown) *shown = e->Value();
  if (OnPropertyChanged) OnPropertyChanged(this);
  DataChanged();
}

bool TvqObjectGrid::ButtonClick(int row, TvqPropertyColumn* column, int buttonIndex) {
  TObject* object = RowObject(row);
  if (!object || !column || !column->Editor) return false;
  TvqPropertyEditor* e = column->Editor;
  BindTo(column, object);
  if (!e->GetAttribute(paDialog) && !e->GetAttribute(paValueList)) return false;
  bool allow = true;
  if (OnEditButtonClick) OnEditButtonClick(e, allow);
  if (!allow) return false;
  if (OnPropertyChanging) {
    TvqModifiedMode mode = mmUnspecified;
    OnPropertyChanging(e, mode, false);
    if (mode == mmNone) return false;
  }
  editInProgress_ = true;
  ScopeExit done([this] { editInProgress_ = false; });
  TEditInfo info;
  info.Caption = column->Caption;
  info.ButtonIndex = buttonIndex;
  info.ReadOnly = !CanEditProperty(column, object);
  try {
    e->ButtonClick(info);
  } catch (const EPropertyUnchanged&) {
    InvalidateCells();
    if (OnPropertyChanged) OnPropertyChanged(nullptr);
    return true;
  }
  InvalidateCells();
  if (OnPropertyChanged) OnPropertyChanged(this);
  DataChanged();
  return true;
}

bool TvqObjectGrid::EditorKey(int row, TvqPropertyColumn* column, bool ctrlOnly, bool space, bool enter) {
  if (!ctrlOnly || !column || !column->Editor || !RowObject(row)) return false;
  BindTo(column, RowObject(row));
  const bool fits =
      (space && column->Editor->GetAttribute(paValueList)) || (enter && column->Editor->GetAttribute(paDialog));
  if (!fits) return false;
  ButtonClick(row, column, 0);
  return true;
}

bool TvqObjectGrid::EnterPressed() {
  if (EnterAction == eaStay || focusedRow_ < 0) return false;
  if (EnterAction == eaDown) {
    if (focusedRow_ + 1 >= RowCount()) return false;
    return FocusCell(focusedRow_ + 1, focusedColumn_);
  }
  const std::vector<TvqPropertyColumn*> shown = DataColumns();
  auto it = std::find(shown.begin(), shown.end(), focusedColumn_);
  if (it == shown.end() || ++it == shown.end()) return false;
  return FocusCell(focusedRow_, *it);
}

// --- the update cycle ----------------------------------------------------------

void TvqObjectGrid::EndUpdate() {
  if (updateCount_ > 1) {
    --updateCount_;
    return;
  }
  // The queued changes run with the count still held, so one they post is
  // queued behind them instead of running inside them.
  while (!queued_.empty()) {
    const bool rebuild = queued_.front();
    queued_.erase(queued_.begin());
    updateCount_ = 0;
    {
      ScopeFail drop([this] { queued_.clear(); });
      UpdateLayout(rebuild);
    }
    updateCount_ = 1;
  }
  updateCount_ = 0;
  if (hasPendingCurrent_) {
    hasPendingCurrent_ = false;
    SetCurrentObject(std::exchange(pendingCurrent_, nullptr));
  }
}

void TvqObjectGrid::PostLayoutChange(bool rebuild) {
  if (destroying_) return;
  BeginUpdate();
  if (std::find(queued_.begin(), queued_.end(), rebuild) == queued_.end()) queued_.push_back(rebuild);
  EndUpdate();
}

void TvqObjectGrid::UpdateLayout(bool rebuild) {
  rebuildNeeded_ = rebuildNeeded_ || rebuild;
  if (updateCount_ > 0 || destroying_ || layoutUpdating_) return;
  ++updateCount_;
  layoutUpdating_ = true;
  ScopeExit restore([this] {
    layoutUpdating_ = false;
    --updateCount_;
  });
  {
    // A failed update shows no column rather than a half-built layout.
    ScopeFail hide([this] {
      for (auto& c : columns_) c->Visible = false;
      layoutSaved_ = false;
    });
    if (!layoutSaved_) SaveLayout(false);
    if (!editInProgress_ && rebuildNeeded_) {
      BuildColumns();
      DataChanged();
      RestoreLayout(false);
      rebuildNeeded_ = false;
      layoutSaved_ = false;
    }
    ComputeColumnStates();
    RestoreLayout(false);
    if (!rebuild) DataChanged();
  }
  ++layoutUpdates_;
  Notify();
}

void TvqObjectGrid::Notify() {
  if (OnLayoutChanged && !destroying_) OnLayoutChanged();
}

// --- layout --------------------------------------------------------------------

std::string TvqObjectGrid::LayoutName(bool prefixed) const {
  if (!currentClass_) return {};
  return (prefixed && Storage ? Storage->NamePrefix : std::string()) + currentClass_->ClassName();
}

void TvqObjectGrid::StoreLayoutTo(TCustomIniFile& ini, const std::string& name) {
  const std::string view = name + ": " + kViewClass;
  ini.WriteInteger(view, "FocusedItemIndex", rememberedColumn_);
  int stored = 0;
  for (auto& b : bands_) {
    if (b->Images) continue;
    const std::string section = name + "/Bands/" + std::to_string(stored) + ": " + kBandClass;
    ini.WriteString(section, "Name", Quoted(b->Name));
    ini.WriteInteger(section, "Index", stored);
    ini.WriteInteger(section, "Width", b->Width);
    ini.WriteString(section, "SavedVisible", BoolText(b->SavedVisible));
    ++stored;
  }
  int index = 0;
  for (TvqPropertyColumn* c : order_) {
    if (c->IsImages()) continue;
    const std::string section = name + "/" + c->StoredName() + ": " + kColumnClass;
    int colIndex = 0;
    for (TvqPropertyColumn* other : order_) {
      if (other == c) break;
      if (other->Band == c->Band) ++colIndex;
    }
    ini.WriteInteger(section, "Index", index++);
    ini.WriteString(section, "Visible", BoolText(c->Visible));
    ini.WriteString(section, "SortOrder", Quoted(GetEnumName(VQ_TYPEINFO(TvqGridSortOrder), c->SortOrder)));
    ini.WriteInteger(section, "SortIndex", c->SortIndex);
    ini.WriteInteger(section, "GroupIndex", c->GroupIndex);
    ini.WriteInteger(section, "Width", c->Width);
    ini.WriteInteger(section, "ColIndex", colIndex);
    ini.WriteInteger(section, "LineCount", 1);
    ini.WriteString(section, "InFixed", BoolText(c->InFixed()));
  }
}

void TvqObjectGrid::ReadLayoutFrom(const TCustomIniFile& ini, const std::string& name) {
  const std::string view = name + ": " + kViewClass;
  if (!ini.SectionExists(view)) return;
  rememberedColumn_ = ini.ReadInteger(view, "FocusedItemIndex", rememberedColumn_);
  for (int i = 0;; ++i) {
    const std::string section = name + "/Bands/" + std::to_string(i) + ": " + kBandClass;
    if (!ini.SectionExists(section)) break;
    TvqGridBand* band = FindBand(Unquoted(ini.ReadString(section, "Name", "")));
    if (!band || band->Images) continue;
    band->Width = ini.ReadInteger(section, "Width", band->Width);
    const bool visible = ReadStoredBool(ini, section, "SavedVisible", band->SavedVisible);
    if (!visible && band->Fixed)
      for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->Band == band) (*it)->Band = (*it)->HomeBand;
    band->SavedVisible = visible;
    ReapplyBand(band);
  }
  bool sortChanged = false;
  for (size_t i = 0; i < order_.size(); ++i) {
    TvqPropertyColumn* c = order_[i];
    c->restoreKey_ = int(i);
    if (c->IsImages()) {
      c->restoreKey_ = -1;
      continue;
    }
    const std::string section = name + "/" + c->StoredName() + ": " + kColumnClass;
    if (!ini.SectionExists(section)) continue;
    c->restoreKey_ = ini.ReadInteger(section, "Index", c->restoreKey_);
    c->Width = ini.ReadInteger(section, "Width", c->Width);
    c->Visible = ReadStoredBool(ini, section, "Visible", c->Visible);
    const int order = GetEnumValue(VQ_TYPEINFO(TvqGridSortOrder), Unquoted(ini.ReadString(section, "SortOrder", "")));
    const int sortIndex = ini.ReadInteger(section, "SortIndex", c->SortIndex);
    if (order >= 0 && (TvqGridSortOrder(order) != c->SortOrder || sortIndex != c->SortIndex)) {
      c->SortOrder = TvqGridSortOrder(order);
      c->SortIndex = sortIndex;
      sortChanged = true;
    }
    c->GroupIndex = ini.ReadInteger(section, "GroupIndex", c->GroupIndex);
    const bool inFixed = ReadStoredBool(ini, section, "InFixed", false);
    if (inFixed && fixedBand_ && fixedBand_->Visible)
      c->Band = fixedBand_;
    else if (!inFixed && c->InFixed())
      c->Band = c->HomeBand;
  }
  std::stable_sort(order_.begin(), order_.end(), [](auto* a, auto* b) { return a->restoreKey_ < b->restoreKey_; });
  ApplyBandVisibility();
  if (sortChanged) DataChanged();
}

void TvqObjectGrid::SaveLayout(bool prefixed) {
  if (!currentClass_) return;
  TObject* current = CurrentObject();
  rememberedObject_ = current && RowOfObject(current) >= 0 ? current : nullptr;
  if (focusedColumn_) rememberedColumn_ = IndexOf(focusedColumn_);
  if (order_.empty()) return;
  const std::string name = LayoutName(prefixed);
  if (Storage) {
    // The store's shared image goes to disk first, so neither writer loses the other's values.
    FlushSharedIniImage();
    TMemIniFile ini(Storage->StorageName());
    StoreLayoutTo(ini, name);
    ini.UpdateFile();
    return;
  }
  memoryLayout_ = std::make_unique<TMemIniFile>(std::string());
  StoreLayoutTo(*memoryLayout_, name);
}

void TvqObjectGrid::RestoreLayout(bool prefixed) {
  if (!currentClass_) return;
  const std::string name = LayoutName(prefixed);
  if (Storage) {
    FlushSharedIniImage();
    TMemIniFile ini(Storage->StorageName());
    ReadLayoutFrom(ini, name);
  } else if (memoryLayout_) {
    ReadLayoutFrom(*memoryLayout_, name);
  }
  if (rememberedObject_ && RowOfObject(rememberedObject_) >= 0) focusedRow_ = RowOfObject(rememberedObject_);
  if (rememberedColumn_ >= 0 && rememberedColumn_ < int(order_.size()))
    focusedColumn_ = order_[size_t(rememberedColumn_)];
}

}  // namespace vq

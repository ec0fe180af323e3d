#include "designers/forms/forminspector.h"

#include <QTabBar>
#include <QWidget>
#include <algorithm>

#include "core/text/localize.h"
#include "designers/forms/formevents.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "inspector/editors/stdeditors.h"
#include "kernel/programcontext.h"
#include "rtl/stringlist.h"

// The inspector's editors and the cash-screen drawing types do not mix in
// one unit: the screen classes are told apart here by their class records.

namespace vq {

VQ_BEGIN_CLASS(TMethodsInspectorComponent)
VQ_PROP(EventHandler, &Self::EventHandler, &Self::SetEventHandler);
VQ_END_CLASS

namespace {

constexpr int kPropertiesTab = 0;
constexpr int kEventsTab = 1;

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return SameText(name, n); });
}

bool IsA(const TObject* object, const char* className) {
  for (TClass cls = object ? object->ClassType() : nullptr; cls; cls = cls->ClassParent())
    if (cls->ClassName() == std::string(className)) return true;
  return false;
}

// The components whose events the tab lists: screen components (the form among them) and timers.
bool HasEventRows(const TComponent* component) {
  return IsA(component, "TVisualComponent") || IsA(component, "TTimer");
}

}  // namespace

// One event of a component on the "Events" tab. The row of an event whose
// twin "...Script" is published, or whose type is not a known one, is
// disabled; a predefined handler has no button.
class TFormEventEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TFormEventEdit, TvqStringProperty);

  // scripts: the form's handler lines (null without a storage); open runs
  // the script editor for the event.
  void SetEvent(TComponent* component, const TPropInfo* event, TStringList* scripts, bool predefined,
                std::function<bool(const TPropInfo*)> open) {
    component_ = component;
    event_ = event;
    scripts_ = scripts;
    predefined_ = predefined;
    open_ = std::move(open);
  }
  const TPropInfo* Event() const { return event_; }
  bool Disabled() const { return EventRowDisabled(component_, event_); }

  bool GetAttribute(int attribute) override {
    switch (attribute) {
      case paDialog:
        return !predefined_ && !Disabled();
      case paReadOnly:
        return true;
      case paMultiSelect:
        return false;
      default:
        return TvqStringProperty::GetAttribute(attribute);
    }
  }
  void GetName(std::string& name) override { name = EventRowName(event_ ? event_->Name : std::string()); }
  void GetValue(std::string& value) override {
    value.clear();
    if (!event_) return;
    if (predefined_) {
      value = Translate("[Predefined handler]");
      return;
    }
    if (!scripts_) return;
    std::vector<std::string> lines;
    for (int i = 0; i < scripts_->Count(); ++i) lines.push_back(scripts_->Strings(i));
    const std::string handler = EventHandlerName(component_, event_);
    const int type = EventTypeIndex(event_->PropType ? event_->PropType->Name : std::string());
    if (EventHeadingLine(lines, handler, type) >= 0) value = handler;
  }
  void ButtonClick(TEditInfo& info) override { Edit(info.ReadOnly); }
  void Edit(bool readOnly) override {
    if (readOnly || !scripts_ || predefined_ || Disabled() || !open_ || !open_(event_)) RaisePropertyUnchanged();
  }

 private:
  TComponent* component_ = nullptr;
  const TPropInfo* event_ = nullptr;
  TStringList* scripts_ = nullptr;
  bool predefined_ = false;
  std::function<bool(const TPropInfo*)> open_;
};

struct TFormInspector::TImpl {
  explicit TImpl(TUserDialogs& dialogs) : Model(dialogs) {}
  TvqInspectorModel Model;
  tvqObjectInspector* View = nullptr;
};

TFormInspector::TFormInspector(QWidget* parent, std::function<void()> changed)
    : impl_(std::make_unique<TImpl>(ProgramDialogs())), methods_(std::make_unique<TMethodsInspectorComponent>()) {
  tabs_ = new QTabBar(parent);
  tabs_->setObjectName("tcInspectorTabs");
  // A narrow inspector scrolls its tabs rather than widening.
  tabs_->setUsesScrollButtons(true);
  tabs_->setMinimumWidth(1);
  tabs_->addTab(QString::fromStdString(Translate("Properties")));
  tabs_->addTab(QString::fromStdString(Translate("Events")));
  impl_->View = new tvqObjectInspector(impl_->Model, parent);
  impl_->View->setObjectName("ObjInsp");
  // An event row that is not edited here (a twin's plain event, an unknown type) shows greyed.
  impl_->View->SetRowDisabledQuery([](const TvqInspectorRow* row) {
    auto* event = row->Editor ? dynamic_cast<TFormEventEdit*>(row->Editor) : nullptr;
    return event && event->Disabled();
  });
  TvqInspectorModel& model = impl_->Model;
  // Names are the designer's: read-only.
  model.ReadOnlyProps = {"Name"};
  model.OnShowProperty = [this](const std::string& name, TObject* object, bool& allow) {
    if (OneOf(name, {"EventHandlers", "EventHandler", "ObjID", "ObjectParam"})) allow = false;
    if (object && object == form_ && OneOf(name, {"Top", "Left", "Position"})) allow = false;
    if (object && IsA(object, "TReportPanel") && SameText(name, "Params")) allow = false;
  };
  // A form translated automatically keeps the character sets it is given.
  model.OnEditProperty = [this](const std::string& name, TObject*, bool& allow) {
    if (autoTranslate_ && SameText(name, "CharSet")) allow = false;
  };
  model.OnUserProperties = [this](const TvqComponentList& objects, TTypeKinds, const TvqGetPropEditProc& proc) {
    if (!OnEvents() || objects.GetCount() != 1 || objects.GetItem(0) != methods_.get()) return;
    if (methods_->Selected.size() != 1 || !HasEventRows(methods_->Selected.front())) return;
    TComponent* component = methods_->Selected.front();
    std::vector<const TPropInfo*> events;
    for (const TPropInfo* p : component->ClassType()->Properties())
      if (p->Kind == tkMethod) events.push_back(p);
    std::sort(events.begin(), events.end(), [](const TPropInfo* a, const TPropInfo* b) { return a->Name < b->Name; });
    const TPropInfo* entry = methods_->ClassType()->FindProperty("EventHandler");
    TStringList* scripts = Scripts ? Scripts() : nullptr;
    for (const TPropInfo* p : events) {
      auto* editor = new TFormEventEdit(nullptr, 1, nullptr);
      editor->SetPropEntry(0, methods_.get(), entry);
      editor->SetEvent(component, p, scripts, Predefined && Predefined(component, p),
                       [this, component](const TPropInfo* event) { return OpenEvent && OpenEvent(component, event); });
      proc(editor);
    }
  };
  model.OnPropertyChanged = [changed = std::move(changed)](TvqModifiedMode) {
    if (changed) changed();
  };
  QObject::connect(tabs_, &QTabBar::currentChanged, tabs_, [this](int) { ShowTab(); });
}

// The view goes first: it reads the model it shows.
TFormInspector::~TFormInspector() { delete impl_->View; }

QWidget* TFormInspector::View() const { return impl_->View; }

void TFormInspector::Refresh() { impl_->Model.RefreshRows(false); }

void TFormInspector::SetForm(TObject* form, bool autoTranslate) {
  form_ = form;
  autoTranslate_ = autoTranslate;
  impl_->Model.RefreshRows(false);
}

void TFormInspector::SetEventsTab(bool visible) {
  if (!visible && OnEvents()) tabs_->setCurrentIndex(kPropertiesTab);
  tabs_->setTabVisible(kEventsTab, visible);
}

bool TFormInspector::EventsTabShown() const { return tabs_->isTabVisible(kEventsTab); }

bool TFormInspector::OnEvents() const { return tabs_->currentIndex() == kEventsTab; }

void TFormInspector::SetTab(int index) { tabs_->setCurrentIndex(index); }

void TFormInspector::SetReadOnly(bool value) { impl_->Model.ReadOnly = value; }

void TFormInspector::Inspect(const std::vector<TComponent*>& selection) {
  methods_->Selected = selection;
  ShowTab();
}

void TFormInspector::InspectObjects(const std::vector<TObject*>& objects) {
  methods_->Selected.clear();
  if (OnEvents()) SetTab(0);
  TvqInspectorModel& model = impl_->Model;
  model.NoBandRows = false;
  if (!model.SetInspectedObjects(objects)) model.RefreshRows(true);
}

void TFormInspector::ShowTab() {
  TvqInspectorModel& model = impl_->Model;
  model.NoBandRows = OnEvents();
  if (OnEvents()) {
    // Event rows read as the events' names (without "Script").
    if (methods_->Selected.size() == 1)
      for (const TPropInfo* p : methods_->Selected.front()->ClassType()->Properties())
        if (p->Kind == tkMethod && !model.Aliases().FindProp(EventRowName(p->Name))) {
          const std::string name = EventRowName(p->Name);
          model.Aliases().AddProperty(nullptr, name, false, false, {aoEnabled, aoVisible}, std::string(), name);
        }
    // The same object with other rows: built anew.
    if (!model.SetInspectedObjects({methods_.get()})) model.RefreshRows(true);
    return;
  }
  const std::vector<TObject*> objects(methods_->Selected.begin(), methods_->Selected.end());
  if (!model.SetInspectedObjects(objects)) model.RefreshRows(true);
}

namespace {

TvqInspectorRow* FindPropertyRow(const TvqInspectorModel& model, const std::string& propName) {
  // "Font.CharSet": a sub-property's row under its parent's.
  if (const size_t dot = propName.find('.'); dot != std::string::npos) {
    TvqInspectorRow* row = FindPropertyRow(model, propName.substr(0, dot));
    std::string rest = propName.substr(dot + 1);
    while (row) {
      const size_t next = rest.find('.');
      const std::string name = rest.substr(0, next);
      TvqInspectorRow* child = nullptr;
      for (TvqInspectorRow* c : row->Children)
        if (c->Editor && SameText(c->Name, name)) child = c;
      row = child;
      if (next == std::string::npos) break;
      rest = rest.substr(next + 1);
    }
    return row;
  }
  for (TvqInspectorRow* row : model.Rows()) {
    // Top-level rows only: a sub-object's row may carry the same name.
    if (!row->Editor || (row->Parent && row->Parent->Kind != TvqRowKind::Category)) continue;
    auto* event = dynamic_cast<TFormEventEdit*>(row->Editor);
    if (event ? event->Event()->Name == propName : SameText(row->Name, propName)) return row;
  }
  return nullptr;
}

}  // namespace

bool TFormInspector::PressButton(const std::string& propName) {
  TvqInspectorRow* row = FindPropertyRow(impl_->Model, propName);
  if (!row || !row->Editor->GetAttribute(paDialog)) return false;
  impl_->Model.SetFocusedRow(row);
  impl_->Model.ButtonClick(row, 0);
  return true;
}

bool TFormInspector::Shows(const std::string& propName) const {
  TvqInspectorRow* row = FindPropertyRow(impl_->Model, propName);
  return row && TvqInspectorModel::IsShown(row);
}

bool TFormInspector::Editable(const std::string& propName) const {
  TvqInspectorRow* row = FindPropertyRow(impl_->Model, propName);
  return row && TvqInspectorModel::IsShown(row) && impl_->Model.RowEditable(row);
}

bool TFormInspector::SetValue(const std::string& propName, const std::string& text) {
  TvqInspectorRow* row = FindPropertyRow(impl_->Model, propName);
  return row && impl_->Model.CommitValue(row, text);
}

std::vector<TFormEventRow> TFormInspector::EventRows() const {
  std::vector<TFormEventRow> rows;
  for (TvqInspectorRow* row : impl_->Model.Rows()) {
    auto* event = row->Editor ? dynamic_cast<TFormEventEdit*>(row->Editor) : nullptr;
    if (!event) continue;
    impl_->Model.LoadValue(row);
    // Disabled as the view shows it.
    const bool enabled = impl_->View->model()->flags(impl_->View->IndexOf(row, 0)) & Qt::ItemIsEnabled;
    rows.push_back({event->Event()->Name, row->Name, row->Value, event->GetAttribute(paDialog), !enabled});
  }
  return rows;
}

}  // namespace vq

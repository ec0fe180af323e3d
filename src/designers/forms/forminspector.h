// The form designer's object inspector: the "Properties" tab shows the
// published properties of the selected components (the designer's own
// properties left out), the "Events" tab one row per event of the one
// selected component, whose button opens the handler's script.
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"

class QTabBar;
class QWidget;

namespace vq {

class TStringList;
struct TPropInfo;

// What the "Events" tab inspects: the rows bind to EventHandler; the
// selected components (not owned) say whose events they are.
class TMethodsInspectorComponent : public TPersistent {
  VQ_OBJECT(TMethodsInspectorComponent, TPersistent)

 public:
  const std::string& EventHandler() const { return eventHandler_; }
  void SetEventHandler(const std::string& value) { eventHandler_ = value; }
  std::vector<TComponent*> Selected;

 private:
  std::string eventHandler_;
};

// One row of the "Events" tab, as shown.
struct TFormEventRow {
  std::string Event;      // the event property
  std::string Name;       // the row's name: the event's without "Script"
  std::string Value;      // the handler's name, "[Predefined handler]" or empty
  bool Button = false;    // the row's button opens the script editor
  bool Disabled = false;  // greyed in the inspector
};

class TFormInspector {
 public:
  // tabs and inspector go into parent; changed runs after a property was set.
  TFormInspector(QWidget* parent, std::function<void()> changed);
  ~TFormInspector();

  QTabBar* Tabs() const { return tabs_; }
  // The inspector ("ObjInsp").
  QWidget* View() const;
  TMethodsInspectorComponent& Methods() { return *methods_; }
  // The rows' values read again (a colour scheme changed).
  void Refresh();

  // The design form whose own position is not shown; autoTranslate refuses "CharSet".
  void SetForm(TObject* form, bool autoTranslate);
  // The "Events" tab is shown only for forms that keep scripts.
  void SetEventsTab(bool visible);
  bool EventsTabShown() const;
  // Whether the "Events" tab is the current one.
  bool OnEvents() const;
  void SetTab(int index);
  void SetReadOnly(bool value);

  // The selection changed.
  void Inspect(const std::vector<TComponent*>& selection);
  // Objects that are no components (the items an item list picks) on the
  // "Properties" tab; they have no events.
  void InspectObjects(const std::vector<TObject*>& objects);
  // Event rows of the one selected component: its handler lines (null:
  // none), whether an event has a predefined handler, the script editor.
  std::function<TStringList*()> Scripts;
  std::function<bool(TComponent*, const TPropInfo*)> Predefined;
  std::function<bool(TComponent*, const TPropInfo*)> OpenEvent;  // false: nothing changed

  // Runs the button of the row of that property (an event's on the "Events" tab); false when it has none.
  bool PressButton(const std::string& propName);
  // The shown rows of the "Properties" tab by property name ("Font.CharSet"
  // for a sub-property), and whether a row may be typed in.
  bool Shows(const std::string& propName) const;
  bool Editable(const std::string& propName) const;
  // Commits a typed value to a row of the "Properties" tab.
  bool SetValue(const std::string& propName, const std::string& text);
  // The rows of the "Events" tab.
  std::vector<TFormEventRow> EventRows() const;

 private:
  void ShowTab();

  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::unique_ptr<TMethodsInspectorComponent> methods_;
  QTabBar* tabs_ = nullptr;
  TObject* form_ = nullptr;
  bool autoTranslate_ = false;
};

}  // namespace vq

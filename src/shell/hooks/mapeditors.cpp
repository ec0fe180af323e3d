#include "shell/hooks/mapeditors.h"

#include <QApplication>
#include <QPointer>

#include "cashscreen/mapitemclass.h"
#include "cashscreen/menupanel.h"
#include "cashscreen/tabcontrols.h"
#include "checkview/checkfmt.h"
#include "core/text/localize.h"
#include "inspector/base/propreg.h"
#include "inspector/domainrows/itemlistforms.h"
#include "rtl/format.h"
#include "shell/hooks/mapeditors_p.h"

namespace vq {

bool THallPlanItemFontEdit::SuitableIndex(std::int64_t ordinal) {
  return TUserEnumProperty::SuitableIndex(ordinal) && IsMapItemFontType(ordinal);
}

void RegisterMapItemEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  // The font-type enumeration is taken from the property itself.
  const TPropInfo* fontType = MapItemClass()->FindProperty("FontType");
  RegisterPropertyEditor(fontType->PropType, MapItemClass(), "FontType", THallPlanItemFontEdit::StaticEditorClass());
}

namespace {

// The items of a menu panel or tab control, and how the component rebuilds
// its buttons or tabs from them; null for any other object.
TMenuItems* MenuItemsOf(TObject* object, std::function<void()>* rebuild) {
  if (auto* panel = ObjectAs<tMenuPanel>(object)) {
    if (rebuild) *rebuild = [panel] { panel->ResetPath(true); };
    return panel->Items();
  }
  if (auto* tabs = ObjectAs<TGCustomTabControl>(object)) {
    if (rebuild) *rebuild = [tabs] { tabs->BuildTabRow(); };
    return tabs->Items();
  }
  return nullptr;
}

// Closes an item list when the component whose items it shows goes, so
// the window never works on a freed collection.
class TItemListWatch : public TComponent {
 public:
  TItemListWatch(TComponent* watched, QWidget* window) : watched_(watched), window_(window) {
    watched_->FreeNotification(this);
  }
  ~TItemListWatch() override {
    if (watched_ != nullptr) watched_->RemoveFreeNotification(this);
  }

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (component != watched_ || operation != opRemove) return;
    watched_ = nullptr;
    if (window_ == nullptr) return;
    if (auto* list = qobject_cast<TfmItemListBase*>(window_.data())) {
      list->Orphan();
      return;
    }
    window_->hide();
    window_->deleteLater();
  }

 private:
  TComponent* watched_;
  QPointer<QWidget> window_;
};

// The windows stay open beside the designer that is active when the row's
// button is pressed, as long as their component lives.
void ShowItemListWindow(TfmItemListBase* window, TComponent* component) {
  window->setAttribute(Qt::WA_DeleteOnClose);
  auto* watch = new TItemListWatch(component, window);
  QObject::connect(window, &QObject::destroyed, [watch] { delete watch; });
  window->Refresh();
  window->show();
}

}  // namespace

bool TMenuItemsProperty::HasAttribute(int attribute) { return attribute == paDialog || attribute == paReadOnly; }

void TMenuItemsProperty::GetValueText(std::string& text) {
  const TMenuItems* items = PropCount > 0 ? MenuItemsOf(GetComponent(0), nullptr) : nullptr;
  text = items ? Format(Translate("[%d items]"), {items->Count()}) : Translate("[unknown]");
}

void TMenuItemsProperty::ButtonClick(TEditInfo&) {
  std::function<void()> rebuild;
  TMenuItems* items = PropCount > 0 ? MenuItemsOf(GetComponent(0), &rebuild) : nullptr;
  if (items == nullptr) return;
  ShowItemListWindow(new TfmMenuItems(QApplication::activeWindow(), *items, rebuild),
                     ObjectAs<TComponent>(GetComponent(0)));
}

bool TfmtImageListItemsProperty::HasAttribute(int attribute) {
  return attribute == paDialog || attribute == paReadOnly;
}

void TfmtImageListItemsProperty::GetValueText(std::string& text) {
  auto* format = PropCount > 0 ? ObjectAs<TImageListFormat>(GetComponent(0)) : nullptr;
  text = format ? Format(Translate("[%d items]"), {format->Items()->Count()}) : Translate("[unknown]");
}

void TfmtImageListItemsProperty::ButtonClick(TEditInfo&) {
  auto* format = PropCount > 0 ? ObjectAs<TImageListFormat>(GetComponent(0)) : nullptr;
  if (format == nullptr) return;
  ShowItemListWindow(new TfmImageListItems(QApplication::activeWindow(), *format->Items()), format);
}

void RegisterItemListEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  const TPropInfo* menuItems = tMenuPanel::StaticClass()->FindProperty("Items");
  RegisterPropertyEditor(menuItems->PropType, TBasePanel::StaticClass(), "Items",
                         TMenuItemsProperty::StaticEditorClass());
  const TPropInfo* entries = TImageListFormat::StaticClass()->FindProperty("Items");
  RegisterPropertyEditor(entries->PropType, TImageListFormat::StaticClass(), "Items",
                         TfmtImageListItemsProperty::StaticEditorClass());
}

}  // namespace vq

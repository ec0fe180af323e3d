#include "shell/menus/inspsettingswindow.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "core/text/localize.h"
#include "inspector/settings/inspsettingsctl.h"
#include "inspector/settings/inspsettingsview.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"
#include "ui/formplacement.h"
#include "ui/propstore.h"

namespace vq {

// The window's published value that its store keeps: the text page's column
// widths, comma-separated; a missing or invalid width reads as 20.
class TInspectorSettingsStoreComponent : public TvqFormComponent {
  VQ_OBJECT(TInspectorSettingsStoreComponent, TvqFormComponent)

 public:
  TInspectorSettingsStoreComponent(TComponent* owner, TfmSettings* settings)
      : TvqFormComponent(owner, settings), settings_(settings) {}
  QTreeWidget* Tree() const { return settings_ && settings_->View() ? settings_->View()->TextTree() : nullptr; }
  std::string GetColumnWidths() const {
    QTreeWidget* tree = Tree();
    std::string text;
    for (int c = 0; tree && c < tree->columnCount(); ++c)
      text += (c ? "," : "") + std::to_string(tree->header()->sectionSize(c));
    return text;
  }
  void SetColumnWidths(const std::string& text) {
    QTreeWidget* tree = Tree();
    if (!tree) return;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
      parts.push_back(text.substr(start, comma - start));
    parts.push_back(text.substr(start));
    for (int c = 0; c < tree->columnCount(); ++c) {
      const int width = c < int(parts.size()) ? StrToIntDef(Trim(parts[size_t(c)]), 20) : 20;
      tree->header()->resizeSection(c, width > 0 ? width : 20);
    }
  }

 private:
  // The window whose place is kept may be the editor window around it.
  QPointer<TfmSettings> settings_;
};

VQ_BEGIN_CLASS(TInspectorSettingsStoreComponent)
VQ_PROP(ColumnWidths, &Self::GetColumnWidths, &Self::SetColumnWidths);
VQ_END_CLASS

TfmSettings::TfmSettings(QWidget* parent)
    : QWidget(parent), controller_(std::make_unique<TvqInspectorSettingsController>()) {
  setWindowTitle(QString::fromStdString(Translate("Inspector Settings")));
  controller_->AskSaveUndoCancel = [](const std::string& question) {
    switch (
        QueryDlgEx(question, mtConfirmation, {Translate("&Save"), Translate("&Undo"), Translate("&Cancel")}, 0, 2)) {
      case 0:
        return TvqInspectorSettingsController::paSave;
      case 1:
        return TvqInspectorSettingsController::paUndo;
      default:
        return TvqInspectorSettingsController::paCancel;
    }
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!controller_->Open()) return;
  view_ = new TfmInspectorSettings(*controller_, this);
  layout->addWidget(view_);
  storeComponent_ = new TInspectorSettingsStoreComponent(nullptr, this);
  storeComponent_->SetName("fmSettings");
  store_ = new TvqPropertiesStore(storeComponent_);
  store_->SetName("Store");
  store_->SetActive(false);
  store_->SetStorageName(".\\user.ini");
  store_->AddEntry(storeComponent_, {"ColumnWidths"});
}

void TfmSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!store_ || store_->Active()) return;
  // In the main frame the window stands in an editor window of its own,
  // whose place on the frame is the one to keep.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    storeComponent_->SetWindow(sub);
    storeComponent_->MdiChild = true;
  }
  store_->SetActive(true);
}

void TfmSettings::hideEvent(QHideEvent* event) {
  // Also when its editor window closes, before that window goes.
  if (store_ && store_->Active()) store_->Store();
  QWidget::hideEvent(event);
}

TfmSettings::~TfmSettings() {
  // In an editor window it was kept when that window closed and hid it.
  if (store_ && store_->Active() && storeComponent_->Window() == this) store_->Store();
  // The component owns the store.
  delete storeComponent_;
  // The view talks to the controller until it goes.
  delete view_;
}

}  // namespace vq

#include "shell/menus/inspsettingswindow.h"

#include <QHeaderView>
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
  using TvqFormComponent::TvqFormComponent;
  QTreeWidget* Tree() const {
    auto* settings = qobject_cast<TfmSettings*>(window_.data());
    return settings && settings->View() ? settings->View()->TextTree() : nullptr;
  }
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
  store_->Options = {};
  store_->AddEntry(storeComponent_, {"ColumnWidths"});
}

void TfmSettings::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (store_ && !store_->Active()) store_->SetActive(true);
}

TfmSettings::~TfmSettings() {
  if (store_ && store_->Active()) store_->Store();
  // The component owns the store.
  delete storeComponent_;
  // The view talks to the controller until it goes.
  delete view_;
}

}  // namespace vq

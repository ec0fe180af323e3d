#include "shell/menus/inspsettingswindow.h"

#include <QVBoxLayout>

#include "core/text/localize.h"
#include "inspector/settings/inspsettingsctl.h"
#include "inspector/settings/inspsettingsview.h"
#include "ui/dialogs.h"

namespace vq {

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
}

TfmSettings::~TfmSettings() {
  // The view talks to the controller until it goes.
  delete view_;
}

}  // namespace vq

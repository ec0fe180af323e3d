// The "Inspector Settings" window of the reference-book menu: the settings
// view over a controller of its own, opened on the server's settings
// collections, its questions asked through the program's dialogs; the text
// page's column widths ("ColumnWidths") and the window's position kept in
// user.ini.
// GUI thread only.
#pragma once

#include <memory>

#include <QWidget>

namespace vq {

class TfmInspectorSettings;
class TvqInspectorSettingsController;
class TvqFormComponent;
class TvqPropertiesStore;

class TfmSettings : public QWidget {
  Q_OBJECT
 public:
  explicit TfmSettings(QWidget* parent = nullptr);
  ~TfmSettings() override;
  // False when the settings collections were missing (the user was told);
  // the window then shows nothing and is to be closed.
  bool Opened() const { return view_ != nullptr; }
  TfmInspectorSettings* View() const { return view_; }
  TvqInspectorSettingsController& Controller() { return *controller_; }
  // Restores the kept column widths and position when first shown (the
  // position of the editor window that holds it in the main frame); keeps
  // them whenever the window is hidden, and when it goes.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  std::unique_ptr<TvqInspectorSettingsController> controller_;
  TfmInspectorSettings* view_ = nullptr;
};

}  // namespace vq

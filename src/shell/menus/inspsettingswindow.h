// The "Inspector Settings" window of the reference-book menu: the settings
// view over a controller of its own, opened on the server's settings
// collections, its questions asked through the program's dialogs.
// GUI thread only.
#pragma once

#include <memory>

#include <QWidget>

namespace vq {

class TfmInspectorSettings;
class TvqInspectorSettingsController;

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

 private:
  std::unique_ptr<TvqInspectorSettingsController> controller_;
  TfmInspectorSettings* view_ = nullptr;
};

}  // namespace vq

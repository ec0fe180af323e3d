// The settings dialog (fmSettingsForm): the item's properties in an object
// inspector, its action buttons beside OK ("&Ok", enabled while the item
// can apply) and Cancel at the bottom. Shows a TSettingsFormModel, which
// must outlive it. GUI thread only.
#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;

namespace vq {

class TSettingsFormModel;
class TvqInspectorModel;
class tvqObjectInspector;

class TfmSettingsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TfmSettingsForm(TSettingsFormModel& model, QWidget* parent = nullptr);
  ~TfmSettingsForm() override;
  QPushButton* OkButton() const { return ok_; }
  TvqInspectorModel& Inspector() { return *inspector_; }
  // Brings OK's state up to date (aOkUpdate).
  void UpdateOk();
  // The help label (lblInspHelp): the focused row's caption and help text.
  QString HelpText() const;
  tvqObjectInspector* View() const { return view_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowHelp();

  TSettingsFormModel& model_;
  std::unique_ptr<TvqInspectorModel> inspector_;
  tvqObjectInspector* view_;  // shows inspector_: goes before it
  QLabel* help_;
  QPushButton* ok_;
};

// The styled dialog every caller shows.
class TfmSettingsFormVQ : public TfmSettingsForm {
  Q_OBJECT
 public:
  explicit TfmSettingsFormVQ(TSettingsFormModel& model, QWidget* parent = nullptr);
};

}  // namespace vq

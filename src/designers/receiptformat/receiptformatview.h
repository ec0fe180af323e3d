// The receipt-format designer's window "Receipt Format" over its model: the
// tool bar, the line captions beside the design area that paints the format
// panel with the selection handles, the component list and inspector, the
// pop-up of insert commands, Data Mode, files, preview, and OK and Cancel.
// GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "designers/receiptformat/receiptformat.h"
#include "ui/vqform.h"

class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolBar;

namespace vq {

class TReceiptInspector;
class TVQ7FormDetail;
class TvqPropertiesStore;

// The design area: the format panel's picture and the selection handles.
class TReceiptDesignArea : public QWidget {
  Q_OBJECT
 public:
  TReceiptDesignArea(TReceiptFormatModel& model, QWidget* parent);
  void Refresh();
  // Right-button releases show this menu.
  QMenu* PopupMenu = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TReceiptFormatModel& model_;
  QImage picture_;
};

class TfmCheckFormat : public TvqUnicodeForm {
  Q_OBJECT
 public:
  // view (not owned) may be null; the kind names the line table; samples
  // are the program's sample checks unless given. It asks through dialogs.
  TfmCheckFormat(TUserDialogs& dialogs, std::int32_t receiptKind, TCheckView* view = nullptr, QWidget* parent = nullptr,
                 TReceiptFormatModel::TSampleSource samples = TReceiptFormatModel::ProgramSamples());
  ~TfmCheckFormat() override;

  TReceiptFormatModel& Model() { return model_; }
  TReceiptDesignArea* DesignArea() const { return area_; }
  QWidget* Captions() const { return captions_; }
  QCheckBox* DataModeBox() const { return chkFillDataMode_; }
  QComboBox* ComponentList() const { return componentList_; }
  // The alignment palette, shown above the inspector.
  QToolBar* AlignPalette() const { return alignPalette_; }
  TReceiptInspector& Inspector() const { return *inspector_; }
  QAction* Action(const std::string& name) const;

  // Loads the text and selects line 1, as the window opens.
  void Open(const std::string& text);
  // OK: accepted when the format changed, else the window closes as cancelled.
  void TryAccept();
  // The preview with the double-clicked element selected afterwards.
  void RunPreview();
  // The left part (tool bar, captions, design area); setting it gives the
  // window the width for it beside the right part.
  int LeftWidth() const;
  void SetLeftWidth(int width);

 protected:
  // The kept width of the left part comes back when the window first shows.
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // 9779: the tool bar's and buttons' texts in the new language.
  bool event(QEvent* event) override;

 private:
  void BuildActions();
  void ModelChanged();
  void SelectionChanged();
  void UpdateCaptions();
  void UpdateToolStates();
  void SaveToFile();
  void LoadFromFile();

  TReceiptFormatModel model_;
  TReceiptDesignArea* area_ = nullptr;
  QWidget* captions_ = nullptr;
  QWidget* pnlLeft_ = nullptr;
  QWidget* pnlRight_ = nullptr;
  // The format width the window was last sized for.
  std::int32_t sizedWidth_ = -1;
  TComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QToolBar* alignPalette_ = nullptr;
  QMenu* popup_ = nullptr;
  QCheckBox* chkFillDataMode_ = nullptr;
  QComboBox* componentList_ = nullptr;
  std::unique_ptr<TReceiptInspector> inspector_;
  std::map<std::string, QAction*> actions_;
  bool listing_ = false;
};

// The designer on text for a form instance or a check view: true and the
// new text when the user confirmed a changed format. The designer asks through dialogs.
bool EditReceiptFormat(TVQ7FormDetail* detail, const std::string& caption, std::string& text, TCheckView* view,
                       TUserDialogs& dialogs);

}  // namespace vq

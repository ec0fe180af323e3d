// The form designer's window "Form Instance Editor" over its model: the
// component palette, the design area painting the form through the
// cash-screen canvas (only what changed), the selection handles, the text
// view with its red error line, the file, edit and view commands, and OK and
// Cancel. The notes designer is the same window with its design options and
// the sticky-note default action. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "designers/forms/actncommon.h"
#include "designers/forms/formeditor.h"
#include "inspector/domainrows/itemlistforms.h"
#include "refedit/forms/notesforms.h"
#include "ui/vqform.h"

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QsciScintilla;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace vq {

class TfmFormEditor;
class TFormInspector;
class TvqFormComponent;
class TvqPropertiesStore;
class TvqWidgetComponent;
struct TPropInfo;

// The design area: the form's picture kept in an image, painted again only
// where the surface says it changed, and the selection handles over it.
class TFormDesignArea : public QWidget {
  Q_OBJECT
 public:
  TFormDesignArea(TFormEditorModel& model, QWidget* parent);
  QSize sizeHint() const override;
  // Paints the whole form again (after loading or undo).
  void Refresh();
  // The form's area to paint again.
  void InvalidateForm(const TScreenRect& r);
  const QImage& Picture() const { return picture_; }
  QPoint LastMouse() const { return lastMouse_; }

 signals:
  // The right button was released over the form (global position).
  void RightButtonReleased(const QPoint& global);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFormEditorModel& model_;
  QImage picture_;
  QPoint lastMouse_;
};

// An item list opened from a row of its inspector hands the designer the
// item picked (message 2036) and follows the designer's changes through
// OnChange.
class TfmFormEditor : public TvqUnicodeForm, public INotesDesigner, public TItemListDesigner {
  Q_OBJECT
 public:
  TfmFormEditor(TVQ7FormDetail* detail, unsigned designOptions, QWidget* parent = nullptr);
  ~TfmFormEditor() override;

  TFormEditorModel& Model() { return model_; }
  TFormDesignArea* DesignArea() const { return area_; }
  QsciScintilla* TextEdit() const { return memo_; }
  // The text view's line marked red as the error's; -1 when none.
  int MarkedErrorLine() const;
  // The component palette, its actions named by class ("sbPgUp" and "sbPgDn" page).
  QWidget* Palette() const { return palette_; }
  QWidget* PaletteButton(const std::string& name) const {
    const auto it = paletteButtons_.find(name);
    return it == paletteButtons_.end() ? nullptr : it->second;
  }
  // The palette's cells in its one row (from its size) and the page it shows.
  int PaletteColumns() const { return paletteColumns_; }
  int PaletteFirst() const { return paletteFirst_; }
  // The active dictionary's character set, which the menu bar's font follows.
  int ToolbarCharset() const { return toolbarCharset_; }
  virtual void UpdateToolbarCharset();
  // The alignment palette; handed back hidden at 160 x 85 when the window closes.
  QToolBar* AlignPalette() const { return alignPalette_; }
  QComboBox* ComponentList() const { return componentList_; }
  // The colour schemes; the chosen one colours the cash-screen components.
  QComboBox* ColorSchemes() const { return colorSchemes_; }
  // The object inspector with its "Properties" and "Events" tabs.
  TFormInspector& Inspector() { return *inspector_; }
  // The inspector's panel and the splitter before it.
  QWidget* InspectorPanel() const { return pnlObjInsp_; }
  QSplitter* Splitter() const { return splMain_; }
  // Whether the inspector's splitter is closed.
  bool SplitterClosed() const;
  // The inspector's width while open, the width it gets back when closed.
  int InspectorWidth() const;
  void SetInspectorWidth(int width);
  // Closing narrows the window and opening widens it by the inspector's
  // width, so the design area keeps its size.
  void SetSplitterClosed(bool closed);
  // Presses the button of the "Events" row of that property of the selected
  // component, which opens the script editor.
  bool EditEvent(const std::string& eventName);
  // The script editor's Save: the lines go to the storage, the changes are
  // applied and the text is written to the form instance at once.
  void SaveFormDataFromScriptEditor(const std::vector<std::string>& lines);
  QAction* Action(const std::string& name) const;
  // The pop-up a right-button release over the form shows.
  QMenu* ToolsPopup() const { return bpmTools_; }

  // Loads the text and applies the read-only flag (as the window is opened).
  void Open(const std::string& text, bool readOnly);
  // Arms the palette button of the class (empty disarms).
  void ArmPalette(const std::string& className);
  // Flips the view; a broken text keeps the text view and shows the error.
  void ChangeViewMode();
  // The text view's memo receives the design form as text.
  void LoadTextFromDFM();
  // The memo's lines, as one text, become the design form; a failure marks
  // the error line (HighlightError) and passes on.
  void LoadDFMFromText();
  // Puts the memo's cursor on the error's line, marked red until a key is
  // typed there; nothing when the error's place is unknown.
  void HighlightError();
  // OK: the model's ApplyChanges, errors shown and the window left open.
  void TryAccept();

  // INotesDesigner
  bool ReadOnly() const override { return model_.ReadOnly(); }
  void CursorClientPoint(int& x, int& y) override;
  void RegisterNewComponent(const TStickyNote& note) override;

 protected:
  void done(int result) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildActions();
  // The palette's page from the prototype at first, its cells sized to its width.
  void ShowPalettePage(int first);
  void UpdateActions();
  void FillComponentList();
  // The selection (or the loaded form) changed: the component list and the inspector follow.
  void SelectionChanged();
  void FillColorSchemes();
  // The script editor of an event of the component; on OK its lines replace the form's (true).
  bool OpenEventScript(TComponent* component, const TPropInfo* event);
  // Design option bits 4 and 6, once the window is shown.
  void ApplyShowOptions();
  void ShowError(const std::string& text);
  // Tells OnChange (an item list chained there) of a change of the form.
  void Changed(TObject* object, int change);

  TFormEditorModel model_;
  TFormDesignArea* area_ = nullptr;
  QsciScintilla* memo_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QWidget* palette_ = nullptr;
  std::map<std::string, QWidget*> paletteButtons_;
  QAction* pgUp_ = nullptr;
  QAction* pgDn_ = nullptr;
  std::vector<QAction*> prototypes_;
  int paletteColumns_ = 2;
  int paletteFirst_ = 0;
  QMenuBar* menuBar_ = nullptr;
  int toolbarCharset_ = -1;
  QToolBar* alignPalette_ = nullptr;
  QComboBox* componentList_ = nullptr;
  QComboBox* colorSchemes_ = nullptr;
  QMenu* bpmTools_ = nullptr;
  QScrollArea* scrollBox_ = nullptr;
  QWidget* scrollContent_ = nullptr;
  QWidget* pnlObjInsp_ = nullptr;
  QSplitter* splMain_ = nullptr;
  std::unique_ptr<TFormInspector> inspector_;
  bool shownOnce_ = false;
  int inspectorWidth_ = 100;
  // The inspector's width and the splitter's state kept in "user.ini" under the editor's class name.
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
  std::map<std::string, QAction*> actions_;
  // The style and size templates, by action name.
  std::map<std::string, std::unique_ptr<TActnCommon>> templates_;
};

}  // namespace vq

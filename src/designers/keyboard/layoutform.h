// The keyboard-layout editor's window: an MDI child with the keyboard
// picture, the inspector of the selected key or the layout, and the tool bar
// of its actions over TKbdLayoutEditor. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "designers/keyboard/layoutedit.h"
#include "ui/mdiform.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QMainWindow;
class QToolBar;

namespace vq {

class TvqInspectorModel;
class TvqFormComponent;
class TvqKbdPanelView;
class TvqPropertiesStore;
class tvqObjectInspector;

class TfmLayout : public TMdiForm {
  Q_OBJECT
 public:
  // startFolder holds the keyboard drivers' "KBDDLL".
  explicit TfmLayout(const std::string& startFolder, QWidget* parent = nullptr);
  ~TfmLayout() override;

  void SetLayout(TKbdLayout* layout);
  TKbdLayoutEditor& Editor() { return *editor_; }
  TvqInspectorModel& Inspector() { return *inspector_; }
  TvqKbdPanelView& PictureView() { return *view_; }
  QToolBar* GetOwnToolBar() const override { return toolbar_; }
  // The action of that object name ("aSave", "a5", ...); null when none.
  QAction* Action(const std::string& name) const;
  // Enables the actions as the editor's state allows.
  void UpdateActions();
  // The keyboard onto a printer page: the caption and the time, then the keys.
  void PrintTo(QPrinter& printer);

  // The window's layout in "user.ini" under "TfmLayout": its place, where
  // its tool bar sits, the inspector pane's width and the help label's height. Restored once the
  // window has its place (the opener calls it after showing), kept on close.
  void RestoreWindowLayout();
  void StoreWindowLayout();

  // The open window editing layout; null when none.
  static TfmLayout* FindOpen(const TKbdLayout* layout);

 protected:
  // The program's window messages: 1434 and 9779 (captions or the interface
  // language changed) re-apply the inspector's captions, 9780 (the
  // alternative language was switched) refreshes every key.
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QAction* AddAction(const char* name, const char* caption, const char* hint, const QKeySequence& shortcut,
                     std::function<void()> execute);
  void Run(const std::function<void()>& body);
  void CreateStore(QSplitter* splRight, QSplitter* splInsp);
  void ShowInspected();
  // The focused inspector row's caption and help under the inspector.
  void ShowHelp();
  void SaveToFile();
  void LoadFromFile();
  void Print();
  void SaveToBitmap();

  std::unique_ptr<TKbdLayoutEditor> editor_;
  std::unique_ptr<TvqInspectorModel> inspector_;
  // The views show the editor's picture and the inspector's model: declared
  // after them, they go first (and before the base class frees its children).
  std::unique_ptr<TvqKbdPanelView> view_;
  std::unique_ptr<tvqObjectInspector> oiInsp_;
  QLabel* lblInspHelp_ = nullptr;
  QMainWindow* bars_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QMenu* pmKbdItem_ = nullptr;
  std::map<std::string, QAction*> actions_;
  TvqFormComponent* storeComponent_ = nullptr;
  TvqPropertiesStore* store_ = nullptr;
};

}  // namespace vq

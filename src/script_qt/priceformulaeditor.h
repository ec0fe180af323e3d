// The price formula editor: a modal form over TPriceFormulaModel with the
// code editor, its error list, the lists of prices, constants and functions
// to insert, the Script and Prices menus and OK/Cancel. The inspector's
// formula row opens it through RunScriptFormHook. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QAction;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace vq {

class TPriceFormulaModel;
struct TScriptFormRequest;

class TfmPriceFormula : public QDialog {
 public:
  TfmPriceFormula(int32_t priceType, int32_t formula, int kind, QWidget* parent = nullptr);
  ~TfmPriceFormula() override;

  TPriceFormulaModel& Model() { return *model_; }
  QsciScintilla* Editor() const { return editor_; }
  QListWidget* Errors() const { return errors_; }
  QTabWidget* Tabs() const { return tabs_; }
  QTreeWidget* PricesList() const { return prices_; }
  QTreeWidget* ConstsList() const { return consts_; }
  QTreeWidget* FuncsList() const { return funcs_; }
  QAction* ExtendedAction() const { return extended_; }

  void SetFormula(const std::string& stored);
  // The stored text the form closed with (after OK).
  const std::string& Stored() const { return stored_; }
  // miCompile: the check's result in lbErrors.
  bool CheckFormula();
  // miRun: the test form on the prepared script; errors are shown.
  void RunFormula();
  // Inserts text at the caret and moves the caret back by back characters.
  void InsertAtCaret(const std::string& text, int back = 0);
  void done(int result) override;
  // The caption, menus, tabs, list headers and buttons in the active language.
  void Retranslate();

 protected:
  // The program's language changed: the captions follow.
  bool event(QEvent* event) override;

 private:
  void ShowLists();
  void ShowText();
  void TakeText();
  void MarkKeyWords();
  void UpdateExtendedAction();
  void InsertItem(QTreeWidgetItem* item);

  std::unique_ptr<TPriceFormulaModel> model_;
  QsciScintilla* editor_ = nullptr;
  QListWidget* errors_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* prices_ = nullptr;
  QTreeWidget* consts_ = nullptr;
  QTreeWidget* funcs_ = nullptr;
  QAction* extended_ = nullptr;
  QMenu* scriptMenu_ = nullptr;
  QMenu* pricesMenu_ = nullptr;
  QAction* compile_ = nullptr;
  QAction* run_ = nullptr;
  QAction* add_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QAction* showActive_ = nullptr;
  QAction* showAvailable_ = nullptr;
  std::string stored_;
};

// Opens the editor on the request's formula; on OK the request's text is the stored formula.
int EditPriceFormula(TScriptFormRequest& request);

}  // namespace vq

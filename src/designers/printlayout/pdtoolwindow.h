// The small dialogs of the print-layout designer: the shared tool-window
// base, the collection editor that hands each item to an item dialog, and the
// variable dialog. Each dialog keeps one window for the program's run; its
// rules live in a headless model that the window shows, so tests drive the
// model where the program shows the window (RunModal). GUI thread only.
#pragma once

#include <QDialog>

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vq {

class TCollection;
class TCollectionItem;
class TObject;
class TPDVariable;
class TUserDialogs;

// "%s - [%s]": the translated dialog title and the edited object's name.
std::string ToolCaption(std::string_view title, std::string_view objectName);

// An ASCII letter or "_", then ASCII letters, digits and "_"; not empty.
bool IsIdentifierName(std::string_view name);

// The base of every designer dialog: tool-window border, screen centre, Esc
// cancels, Enter confirms unless a control takes it.
class TToolForm : public QDialog {
  Q_OBJECT

 public:
  explicit TToolForm(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The dialog of one collection item (what the collection editor is given):
// edits item of the collection that owner holds, asking through dialogs (the
// collection editor's); true when confirmed.
using TItemEditClass = bool (*)(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs);

// The collection editor's state and commands.
class TCollEdModel {
 public:
  // The collection is owner's object property collectionProp when that is
  // given or owner is no collection; otherwise owner itself. dialogs confirm
  // a deletion.
  TCollEdModel(TObject* owner, TItemEditClass editor, bool readOnly, std::string caption, std::string itemProp,
               const std::string& collectionProp, TUserDialogs& dialogs);

  TCollection* Collection() const { return collection_; }
  const std::string& Caption() const { return caption_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  int Selected() const { return selected_; }
  void Select(int index);

  bool CanEdit() const { return selected_ >= 0; }
  bool CanAdd() const { return !readOnly_; }
  bool CanDelete() const { return selected_ >= 0 && !readOnly_; }
  void Edit();
  // A new item through the item dialog; a cancelled one leaves the collection.
  void Add();
  // Asks first.
  void Delete();
  // Enter or a double-click: Add without a selection, Edit with one.
  void Activate();

 private:
  std::string LineOf(int index) const;

  TUserDialogs& dialogs_;
  TObject* owner_;
  TCollection* collection_ = nullptr;
  TItemEditClass editor_;
  bool readOnly_;
  std::string caption_, itemProp_;
  std::vector<std::string> lines_;
  int selected_ = -1;
};

class TfrmCollEd : public TToolForm {
  Q_OBJECT

 public:
  explicit TfrmCollEd(QWidget* parent = nullptr);
  void Bind(TCollEdModel* model);
  void Refresh();

  // Shows owner's collection through dialogs (those of the row or window that
  // opens it); true when closed with "Close", false on Esc. Changes are made
  // on the collection at once.
  static bool EditCollection(TUserDialogs& dialogs, TObject* owner, TItemEditClass editor, bool readOnly,
                             const std::string& caption, const std::string& itemProp,
                             const std::string& collectionProp);

  QListWidget* ListBox() const { return listBox_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Run(void (TCollEdModel::*command)());
  TCollEdModel* model_ = nullptr;
  QListWidget* listBox_;
  QPushButton *btnClose_, *btnReplace_, *btnAdd_, *btnDelete_;
  bool filling_ = false;
};
// The one collection editor window shows model; true for "Close".
bool ShowCollEd(TCollEdModel& model);

// The variable dialog's fields and rules.
class TVariableItemModel {
 public:
  // dialogs tell why a name is refused.
  TVariableItemModel(TPDVariable& variable, TUserDialogs& dialogs);
  static const std::vector<std::string>& Types();
  std::string Name;
  // Index into Types(); -1 for none.
  int Type = -1;
  bool CanOk() const { return !Name.empty() && Type >= 0; }
  // Closing with OK: false (and the error shown) for an invalid name.
  bool CloseQuery();
  void Store();

 private:
  TUserDialogs& dialogs_;
  TPDVariable* variable_;
};

class TfrmVariableItem : public TToolForm {
  Q_OBJECT

 public:
  explicit TfrmVariableItem(QWidget* parent = nullptr);
  void Bind(TVariableItemModel* model);
  // Edits a TPDVariable; true when confirmed.
  static bool EditItem(TObject* owner, TCollectionItem* item, TUserDialogs& dialogs);

  QLineEdit* NameEdit() const { return edtName_; }
  QComboBox* TypeBox() const { return cbxType_; }

  void done(int result) override;

 private:
  void UpdateOk();
  TVariableItemModel* model_ = nullptr;
  QLineEdit* edtName_;
  QComboBox* cbxType_;
  QPushButton *btnOk_, *btnCancel_;
};
bool ShowVariableItem(TVariableItemModel& model);

// The one window of a dialog class for the program's run, made on first use.
template <class T>
T& ToolFormInstance() {
  static T* instance = nullptr;
  if (!instance) instance = new T;
  return *instance;
}

// That window bound to model and run modally; true on OK.
template <class T, class Model>
bool ShowToolForm(Model& model) {
  T& form = ToolFormInstance<T>();
  form.Bind(&model);
  return form.exec() == QDialog::Accepted;
}

}  // namespace vq

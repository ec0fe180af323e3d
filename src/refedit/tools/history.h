// The history of one reference item as the reference server logged it: the
// viewer (one row per change, the changed properties beneath, bit-set
// changes broken down into one "Removed" or "Added" row per element) and the
// rollback preview (every property changed since a chosen change with its
// current value and the value it had before; it applies nothing). Headless
// models THistoryViewModel and THistoryRollbackModel, thin dialogs TfmHistory
// and TfmHistoryRB. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/hook.h"
#include "ui/vqform.h"

class QPushButton;
class QTreeWidget;

namespace vq {

class TItemHistory;
class TLogValue;
class TObject;
class TReferentItem;
class TUserDialogs;

// Where the bits of a logged bit set name items: the element collection and
// the property that gives an element's bit ("SIFR": the ident). RefNo 0:
// the bits name nothing, the change is not broken down.
struct TLongSetElements {
  int32_t RefNo = 0;
  std::string FieldName = "SIFR";
};
// The elements of a bit-set property of the item's class; the long-set
// editors' registrations answer it.
TLongSetElements DefaultLongSetElements(TObject* item, const std::string& propName);
// Binds a bit-set property of a class (and its descendants) to its elements.
void RegisterLongSetElements(const std::string& className, const std::string& propName, int32_t refNo,
                             const std::string& fieldName = "SIFR");

// The caption of a logged property: "^CUSTOM^" names lose the prefix, others
// take the class's inspector caption (the name without one); a bit-set
// property's is "<caption>: basic".
std::string HistoryPropertyCaption(TReferentItem* item, const std::string& propName);
// A logged value of a property of the item as the viewer shows it.
std::string HistoryValueText(TReferentItem* item, const std::string& propName, const TLogValue& value);

// One property row of a change (a logged entry or a broken-down element).
struct THistoryRow {
  int32_t Kind = 0;  // a TLogPartType value
  std::string Prop;  // the logged name (the entry's Prop)
  std::string UserProp;
  std::string Value1, Value2;
  bool Custom() const { return UserProp.rfind("^CUSTOM^", 0) == 0; }
};

struct THistoryChange {
  int32_t Ident = 0;
  int32_t Mode = 0;
  int32_t User = 0;
  double When = 0;
  std::vector<THistoryRow> Rows;
};

class THistoryViewModel {
 public:
  void SetItem(TReferentItem* item) { item_ = item; }
  TReferentItem* Item() const { return item_; }
  // Copies the history's changes (set the item first) and breaks down their bit-set changes.
  void SetHistory(const TItemHistory& history);
  const std::vector<THistoryChange>& Changes() const { return changes_; }
  // "History of %s '%s'".
  std::string Caption() const;
  // The columns "User", "Time", "Type" and "Parent" of a change.
  std::string User(int change) const;
  std::string Time(int change) const;
  std::string Type(int change) const;
  std::string Parent(int change) const;
  // The property rows of a change: none for the as-child modes 15 and 18.
  int RowCount(int change) const;
  // The columns "Property", "Old Value" and "New Value".
  std::string Property(int change, int row) const;
  std::string OldValue(int change, int row) const;
  std::string NewValue(int change, int row) const;

 private:
  TReferentItem* item_ = nullptr;
  std::vector<THistoryChange> changes_;
};

// The rollback preview from one change on.
class THistoryRollbackModel {
 public:
  struct TRow {
    THistoryRow Entry;
    std::string Current;  // the item's value now, in logged form
    bool Checked = false;
    std::string StateImage;  // "PRP_REFRESH", "PRP_NSUPPORT" or "PRP_EXTRAINFO"
    bool Editable() const { return !Entry.Custom(); }
  };
  // The earliest change of each property since the chosen change (by its
  // index among the viewer's changes), with the item's current value.
  void Prepare(const THistoryViewModel& view, int chosen);
  const std::vector<TRow>& Rows() const { return rows_; }
  std::string PropertyName(int row) const;
  std::string CurrentValue(int row) const;
  std::string NewValue(int row) const;
  void SetChecked(int row, bool on);

 private:
  TReferentItem* item_ = nullptr;
  std::vector<TRow> rows_;
};

class TfmHistory : public TvqUnicodeForm {
  Q_OBJECT
 public:
  // Its rollback preview runs through dialogs.
  explicit TfmHistory(TUserDialogs& dialogs, QWidget* parent = nullptr);
  THistoryViewModel& Model() { return model_; }
  // Shows the model's caption and changes; the first change is focused.
  void Reload();
  QTreeWidget* Changes() const { return changes_; }
  QTreeWidget* Options() const { return options_; }
  QPushButton* RollBackButton() const { return rollBack_; }
  // The focused change row, -1 when none.
  int FocusedChange() const;
  void FocusChange(int change);

 private:
  void ShowOptions();
  TUserDialogs& dialogs_;
  THistoryViewModel model_;
  QTreeWidget* changes_;
  QTreeWidget* options_;
  QPushButton* rollBack_;
};

class TfmHistoryRB : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmHistoryRB(QWidget* parent = nullptr);
  THistoryRollbackModel& Model() { return model_; }
  void Reload();
  QTreeWidget* Props() const { return props_; }

 private:
  THistoryRollbackModel model_;
  QTreeWidget* props_;
};

// Fetches the item's history from its collection's server ("RefGetItemHistory",
// collection number and ident); a refused call raises.
void FetchItemHistory(TReferentItem* item, TItemHistory& history);
// Shows the viewer modally; it runs through the dialogs (RunModal) of ShowItemHistory.
void RunHistoryViewer(TfmHistory& form);
// Runs the rollback preview modally; the default shows the dialog.
void RunHistoryRollback(TfmHistoryRB& form);

// The history of a reference item in the viewer: false at once for any other
// object, and, with the information box, for an item without history. The
// viewer runs through dialogs.
bool ShowItemHistory(TUserDialogs& dialogs, TObject* object);
// The rollback preview of the viewer's change, run through dialogs.
void ShowHistoryRollback(TUserDialogs& dialogs, const THistoryViewModel& view, int chosen);
// The program keeps item history: editor windows made from now on open it
// with ShowItemHistory ("&History..."). Set once by the program's start-up;
// false withdraws it.
void InstallItemHistory(bool offered = true);
// Whether the program keeps item history.
bool ItemHistoryOffered();

}  // namespace vq

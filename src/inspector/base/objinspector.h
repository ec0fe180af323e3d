// The object inspector's headless row model: the rows (category, property,
// multi-property and check-box rows in one flat list with absolute indexes)
// built from the editors shared by the inspected objects, their captions and
// bands from the alias set, visibility, read-only and required rules, lazy
// values, commits with the modifying-mode protocol, the view state kept
// across rebuilds, the layout per inspected class and the labels. A thin
// Qt view shows it; tests drive it and read its text dump.
//
// GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inspector/base/propaliases.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"

namespace vq {

VQ_ENUM(TvqModifiedMode, mmNone, mmGroups, mmItems, mmUnspecified);

enum class TvqRowKind : std::uint8_t { Category, Property, MultiProperty, CheckBox };

// One row. Category rows hold a band; the others an editor, which the row owns.
struct TvqInspectorRow {
  TvqRowKind Kind = TvqRowKind::Property;
  TvqInspectorRow* Parent = nullptr;
  std::vector<TvqInspectorRow*> Children;
  std::string Name;  // band name or property name
  std::string Caption;
  std::string AuxHelp;
  TvqAliasOptions Options{aoEnabled, aoVisible};
  TvqBandBehavior Behavior = bbStored;
  TvqPropertyEditor* Editor = nullptr;
  const TPropInfo* CheckProp = nullptr;  // check-box rows
  bool Visible = true;
  bool Expanded = true;
  bool ReadOnly = false;
  bool NoEditableChildren = false;
  bool ValueLoaded = false;
  bool Bound = true;
  bool VolatileChildren = false;
  int DragKind = 0;  // 0 none, 1 not movable, 2 value drag
  // The display value: none when HasValue is false (no object, differing values).
  bool HasValue = false;
  std::string Value;
  bool ValueChanged = true;
  // The in-place settings class and key, looked up once per row; rows with
  // the same pair share one cell editor configuration.
  TvqEditPropertiesClass Settings = nullptr;
  std::string SettingsKey;
  int Level() const;
};

// Refusals of a change when every object is checked before it.
VQ_DECLARE_EXCEPTION(EInspectorRefused, Exception);

// The alias and band of a property in an alias set, creating an entry for
// an item-bound name ("name^ident") captioned after the item.
void FindPropertyAlias(TvqAliases& aliases, const std::string& propName, TvqBandItem*& band, TvqPropItem*& prop);

class TUserDialogs;

class TvqInspectorModel {
 public:
  // dialogs: what its rows' editors ask and tell through.
  explicit TvqInspectorModel(TUserDialogs& dialogs);
  ~TvqInspectorModel();
  TvqInspectorModel(const TvqInspectorModel&) = delete;
  TvqInspectorModel& operator=(const TvqInspectorModel&) = delete;

  // --- what is inspected
  // False (and nothing happens) when the list holds the same objects in the same order.
  bool SetInspectedObjects(const std::vector<TObject*>& objects);
  void SetInspectedObject(TObject* object);
  bool RemoveInspectedObject(TObject* object);
  const TvqComponentList& InspectedObjects() const { return objects_; }
  TObject* InspectedObject() const { return objects_.GetCount() ? objects_.GetItem(0) : nullptr; }
  bool HasInspectedObjects() const { return objects_.GetCount() > 0; }
  void RefreshRows(bool rebuild);
  // A refresh that a change elsewhere asks for, deferred as the view's
  // message 1535 (rebuild: the rows anew); without a view, at once.
  std::function<void(bool rebuild)> OnDeferredRefresh;
  void PostRefresh(bool rebuild);
  // The inspector models alive now.
  static const std::vector<TvqInspectorModel*>& LiveModels();
  // The dialogs the model was made with, handed to each row's editor.
  TUserDialogs& Dialogs() const { return dialogs_; }

  // --- settings the owner gives
  TvqAliases& Aliases() { return aliases_; }
  std::vector<std::string> HiddenProps, ReadOnlyProps, RequiredProps;
  bool ReadOnly = false;
  bool CheckObjectsOnChange = false;
  bool NoBandRows = false;
  bool AlwaysRebuildRows = false;

  // --- events (unassigned: allowed)
  using TAccessEvent = std::function<void(const std::string& propName, TObject* comp, bool& allow)>;
  TAccessEvent OnShowProperty, OnEditProperty, OnAllowEmptyProperty;
  std::function<void(TvqPropertyEditor* editor, bool& available)> OnAccessProperty;
  std::function<void(TvqPropertyEditor* editor, TvqModifiedMode& mode, bool tentative)> OnPropertyChanging;
  std::function<void(TvqModifiedMode mode)> OnPropertyChanged;
  std::function<void(const TvqComponentList& objects, std::vector<TClass>& classes)> OnFillClassesList;
  std::function<bool(const TPropInfo* prop)> OnFilterProperty;
  std::function<void(TvqPropertyEditor* editor, bool& allowEdit)> OnEditButtonClick;
  std::function<void()> OnRowsChanged;  // after every refresh (the view rebuilds)
  // Adds editors of the owner's own (user properties) after the enumerated
  // ones: each is handed to proc, already bound to objects.
  std::function<void(const TvqComponentList& objects, TTypeKinds filter, const TvqGetPropEditProc& proc)>
      OnUserProperties;
  // May change the caption and help text the help label shows for a row.
  std::function<void(TvqPropertyEditor* editor, std::string& caption, std::string& auxHelp)> OnGetAuxHelp;
  // The focused property or check-box row changed (its editor).
  std::function<void(TvqPropertyEditor* editor)> OnPrepareEdit;

  // --- rows
  // Every row in absolute order (parents before their children).
  const std::vector<TvqInspectorRow*>& Rows() const { return flat_; }
  const std::vector<TvqInspectorRow*>& TopRows() const { return top_; }
  int RowCount() const { return int(flat_.size()); }
  int IndexOf(const TvqInspectorRow* row) const;
  // The first property row of that name (ignoring case), or null.
  TvqInspectorRow* FindRow(const std::string& propName) const;
  // Loads the row's value when it is not loaded.
  void LoadValue(TvqInspectorRow* row);
  // A visible row and all its ancestors visible.
  static bool IsShown(const TvqInspectorRow* row);
  // The check state of a check-box row: 1 all on, 0 all off, -1 differing.
  int CheckState(TvqInspectorRow* row);
  bool CheckCellReadOnly(TvqInspectorRow* row);
  // Whether the value cell of the row may be edited in place.
  bool RowEditable(TvqInspectorRow* row);

  // --- editing
  // Whether the row's value may change now (asks the owner, which records
  // the change): run before a value is written, not when an editor opens.
  bool DoEditing(TvqInspectorRow* row);
  // Commits a typed value; answers whether anything was written. A failure
  // reloads the row; EPropertyUnchanged ends silently, others propagate.
  bool CommitValue(TvqInspectorRow* row, const std::string& text);
  void SetCheck(TvqInspectorRow* row, bool checked);
  // The edit button (or a double click, index 0) of the row.
  void ButtonClick(TvqInspectorRow* row, int buttonIndex);
  // Copies the value of a value-drag row onto another row of the same settings.
  bool DragValue(TvqInspectorRow* from, TvqInspectorRow* to);
  bool CanDropValue(TvqInspectorRow* from, TvqInspectorRow* to) const;
  // Row drag: a row moves among its siblings only (taking the place of the
  // row it is dropped on), so the layout keeps the new "Index". Rows that
  // cannot move (DragKind 1), value-drag rows and multi-property rows stay.
  bool CanMoveRow(const TvqInspectorRow* from, const TvqInspectorRow* to) const;
  bool MoveRow(TvqInspectorRow* from, TvqInspectorRow* to);
  // Raises error 4138 for the first required row whose value is missing.
  void CheckRequiredProperties();

  // --- focus and labels
  TvqInspectorRow* FocusedRow() const { return focused_; }
  void SetFocusedRow(TvqInspectorRow* row);
  bool FocusProperty(const std::string& propName);
  bool FocusCaption(const std::string& caption);
  std::string GetFocusedPropName() const;
  std::string HeaderText() const;
  std::string HelpText() const;
  int TopRow = 0;

  // --- layout: widths and per-row "Index"/"Expanded" in an ini file.
  int HeaderWidth = 150;
  int ValueWidth = 200;
  std::string LayoutKey() const;
  void StoreLayoutTo(const std::string& fileName, const std::string& key);
  void RestoreLayoutFrom(const std::string& fileName, const std::string& key);
  // The layout file; empty: the layout is kept in memory.
  std::string StorageFile;

  // --- row surgery, for an editor that regroups its sub-rows
  // Takes a row out of its parent's children (a top-level row stays).
  void DetachRow(TvqInspectorRow* row);
  // Makes row the last child of parent.
  void AppendChildRow(TvqInspectorRow* parent, TvqInspectorRow* row);
  // A new property row, the last child of parent, owning editor.
  TvqInspectorRow* AddChildPropertyRow(TvqInspectorRow* parent, TvqPropertyEditor* editor, const std::string& caption);
  // Frees a row without children and its editor.
  void FreeRow(TvqInspectorRow* row);
  // The row list is counted again after surgery and the view told.
  void RowsRegrouped();

  // One line per shown row: indent by level, caption, " = " and the value
  // ("" for differing values), with marks [ro] [req] [+] for read-only,
  // required-and-missing and collapsed rows; category rows in brackets.
  std::string Dump();

  // Class-level lookup of a property's alias and band, creating an entry
  // for an item-bound name ("name^ident").
  void FindPropertyAlias(const std::string& propName, TvqBandItem*& band, TvqPropItem*& prop);

 private:
  void Refresh();
  void Rebuild();
  void UpdateRows(bool rebind);
  void UpdateRow(TvqInspectorRow* row, bool rebind);
  void ClearRows();
  void AddPropertyEditor(TvqPropertyEditor* editor);
  TvqInspectorRow* CategoryRow(const TvqBandItem* band);
  TvqInspectorRow* NewRow(TvqRowKind kind, TvqInspectorRow* parent);
  void Reflatten();
  bool VisibleByRule(TvqInspectorRow* row);
  bool CanShow(TvqPropertyEditor* editor);
  bool CanEdit(TvqPropertyEditor* editor);
  bool CreationReadOnly(TvqInspectorRow* row);
  bool ReadOnlyByWalk(TvqInspectorRow* row);
  void ApplyCategoryVisibility();
  void ComputeNoEditableChildren(TvqInspectorRow* row);
  void CheckObjects(TvqPropertyEditor* editor);
  TvqModifiedMode Query(TvqPropertyEditor* editor, bool tentative);
  void Report(TvqModifiedMode mode);
  void SaveViewState();
  void RestoreViewState(bool rebuilt);
  void StoreLayout();
  void RestoreLayout();
  std::vector<std::string> CaptionPath(const TvqInspectorRow* row) const;
  void SetValueLoaded(TvqInspectorRow* row, bool loaded);
  bool ListHas(const std::vector<std::string>& list, const std::string& name) const;

  TUserDialogs& dialogs_;
  TvqComponentList objects_;
  TvqAliases aliases_;
  std::vector<TClass> classes_;
  std::vector<std::unique_ptr<TvqInspectorRow>> storage_;
  std::vector<TvqInspectorRow*> top_;
  std::vector<TvqInspectorRow*> flat_;
  std::vector<TvqInspectorRow*> enumerated_;
  std::vector<TvqInspectorRow*> user_;  // top-level rows of user properties
  std::vector<TvqInspectorRow*>* receiving_ = &enumerated_;
  TvqInspectorRow* subParent_ = nullptr;
  TvqInspectorRow* focused_ = nullptr;
  bool objectsChanged_ = false;
  bool rebuildPending_ = false;
  bool rebuilding_ = false;
  int updateCount_ = 0;
  std::vector<std::string> savedPath_;
  std::vector<TClass> savedClasses_;
  int savedTop_ = -1;
  // The layout when no storage file is set: "section\nkey" -> value.
  std::map<std::string, int> memoryLayout_;
};

}  // namespace vq

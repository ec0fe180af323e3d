// The object grid's headless table: one row per shown object of one class,
// one column per property the inspector would show, grouped in bands by
// category (with a fixed band and an images band), cells read and written
// through the property editors, sorting and filtering by cached texts and
// native values, and the per-class layout kept through a properties store.
// The Qt view (CreateObjectGridView) only shows it; the reference editor's
// table view and the tests drive it.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspector/base/nativeconv.h"
#include "inspector/base/objinspector.h"
#include "rtl/variant.h"

class QFont;
class QPixmap;
class QWidget;

namespace vq {

class TCustomIniFile;
class TvqColumnFillCache;
class TvqPropertiesStore;
class TvqObjectGrid;

VQ_ENUM(TvqGridEnterAction, eaStay, eaRight, eaDown);
VQ_ENUM(TvqGridSortOrder, soNone, soAscending, soDescending);

// The value type of a column, after the editor's kind and type.
enum class TvqGridValueType : std::uint8_t {
  Integer,
  SmallInt,
  Word,
  Float,
  Text,
  Object,
  WideText,
  Variant,
  LargeInt
};

// Stored names of the special bands and column.
inline constexpr const char* kFixedBandName = "[vqFixed_Band]";
inline constexpr const char* kImagesBandName = "[vqImages_Band]";
inline constexpr const char* kImagesColumnName = "vq_Grid_Images_Column";
inline constexpr const char* kOtherBandStoredName = "OtherCatName";

class TvqGridBand {
 public:
  std::string Name;  // the stored name
  std::string Caption;
  std::string AuxHelp;
  TvqAliasOptions Options{aoEnabled, aoVisible};
  bool SavedVisible = true;  // the visibility the user chose
  bool Visible = true;
  bool MarkedHidden = false;  // by the grid: none of its columns may show
  bool Fixed = false;         // the fixed band (holds any column)
  bool Images = false;        // the images band (never stored)
  int Width = 0;
};

// Per-row settings of a cell editor: value lists may differ per object.
struct TvqRowEditProperties {
  std::vector<std::string> Values;
  bool ReadOnly = false;
  int MaxLength = 0;
};

class TvqPropertyColumn {
 public:
  ~TvqPropertyColumn();
  TvqPropertyEditor* Editor = nullptr;  // owned; null for the images column
  std::string PropertyName;
  std::string ParentPath;  // parent property names joined by "."
  std::string Caption;
  std::string AuxHelp;
  std::string ComponentName;  // the name of a column without editor
  TvqPropertyColumn* ParentColumn = nullptr;
  TvqGridBand* HomeBand = nullptr;
  TvqGridBand* Band = nullptr;  // where it sits (the fixed band when pinned)
  TvqAliasOptions Options{aoEnabled, aoVisible};
  TvqGridValueType ValueType = TvqGridValueType::Text;
  TvqEditPropertiesClass Properties = nullptr;
  const TPropInfo* CheckProp = nullptr;
  bool Hidden = false;    // by the grid: neither shown nor offered
  bool ReadOnly = false;  // computed after every layout update
  bool Visible = true;    // the user's choice
  bool PerRowProperties = false;
  int Width = 100;
  TvqGridSortOrder SortOrder = soNone;
  int SortIndex = -1;
  int GroupIndex = -1;
  // Stored under this name: parent path and property name without separator.
  std::string StoredName() const { return Editor ? ParentPath + PropertyName : ComponentName; }
  bool InFixed() const { return Band && Band->Fixed; }
  bool IsImages() const { return !Editor; }
  bool Shown() const { return !Hidden && Visible && Band && Band->Visible; }
  // The settings of one object's cell (by its place in the objects, so a
  // sort does not mix them up), made on first use; Find does not make them.
  TvqRowEditProperties* RowProperties(int record) const;
  const TvqRowEditProperties* FindRowProperties(int record) const;

 private:
  friend class TvqObjectGrid;
  int slot_ = -1;       // the column's place in the grid's cell store
  int restoreKey_ = 0;  // its stored Index while a layout is read
  mutable std::vector<std::unique_ptr<TvqRowEditProperties>> rowProperties_;
};

// One condition of the filter: "like" or "=" against the cell text.
struct TvqFilterCondition {
  TvqPropertyColumn* Column = nullptr;
  std::string Operator = "like";
  Variant Value;
  std::string DisplayText;
};
struct TvqFilterCriteria {
  std::string RootOperator = "and";
  std::vector<TvqFilterCondition> Conditions;
  bool Active = false;
  bool HasColumn(const TvqPropertyColumn* column) const;
};

// A group row over the shown rows: the rows from FirstRow on, Count of them,
// hold Text in the column grouped at Level (0 the outermost).
struct TvqGridGroup {
  int Level = 0;
  TvqPropertyColumn* Column = nullptr;
  std::string Text;
  int FirstRow = 0;
  int Count = 0;
  // The texts from the outermost level down to this one, compared without
  // case: the group's identity across regrouping and refreshes.
  std::string Path;
};

// A row as the view shows it under grouping: a group row (Group is its index
// in Groups()), a data row (DataRow) or a group's footer (Footer).
struct TvqGridViewRow {
  int Group = -1;
  int DataRow = -1;
  int Footer = -1;  // a group footer row: the index of its group
};

// The order of two cells when sorting: native values that are both numbers
// or dates by value, everything else by text without regard to case.
int CompareGridValues(const std::string& textA, const Variant& nativeA, const std::string& textB,
                      const Variant& nativeB);

// Raised for objects of two classes.
VQ_DECLARE_EXCEPTION(EvqObjectGridError, Exception);

class TUserDialogs;

class TvqObjectGrid {
 public:
  // dialogs: what its columns' editors and its filters ask and tell through.
  explicit TvqObjectGrid(TUserDialogs& dialogs);
  ~TvqObjectGrid();
  TvqObjectGrid(const TvqObjectGrid&) = delete;
  TvqObjectGrid& operator=(const TvqObjectGrid&) = delete;

  // The dialogs the grid was made with, handed to each column's editor.
  TUserDialogs& Dialogs() const { return dialogs_; }

  // --- objects
  // True when the object class changed. Raises EvqObjectGridError for
  // objects of two classes (the grid then shows none).
  bool SetObjects(const std::vector<TObject*>& objects);
  // Shows every shown object but that one. Called for a shown component
  // when it is freed (the grid asks each for a free notification).
  void RemoveObject(TObject* object);
  const TvqComponentList& GetObjects() const { return objects_; }
  TClass CurrentClass() const { return currentClass_; }
  // The class list holding the current class (empty when none).
  std::vector<TClass> GetClasses() const;

  // --- settings (a change posts a layout change with rebuild)
  TvqAliases& Aliases() { return aliases_; }
  void SetHiddenProps(const std::vector<std::string>& names);
  void SetReadOnlyProps(const std::vector<std::string>& names);
  const std::vector<std::string>& HiddenProps() const { return hiddenProps_; }
  const std::vector<std::string>& ReadOnlyProps() const { return readOnlyProps_; }
  void SetReadOnly(bool value);
  bool ReadOnly() const { return readOnly_; }
  // Takes effect at the next rebuild.
  bool AllowFixColumns = false;
  TvqGridEnterAction EnterAction = eaStay;
  // Where layouts are kept; without one a single in-memory image.
  TvqPropertiesStore* Storage = nullptr;
  // The images band and column exist while this is above 0 (the pictures' size).
  void SetImageSize(int width, int height);
  int ImageWidth() const { return imageWidth_; }
  int ImageHeight() const { return imageHeight_; }
  // The minimum row height the images need (0 without images).
  int MinRowHeight() const { return imageHeight_ > 0 ? imageHeight_ + 4 : 0; }
  // Automatic drag mode: a data row dragged beyond the system's threshold drags its object.
  bool DragAutomatic = false;
  // The ini option "UseItalicFontFix": a blank after the text of italic cells
  // (a new grid takes the program's setting, see inspectorstartup.h).
  bool UseItalicFontFix = DefaultItalicFontFix();
  static bool DefaultItalicFontFix();

  // --- events (unassigned: allowed)
  TvqInspectorModel::TAccessEvent OnShowProperty, OnEditProperty;
  std::function<void(TvqPropertyEditor* editor, bool& available)> OnAccessProperty;
  std::function<void(TvqPropertyEditor* editor, TvqModifiedMode& mode, bool woModify)> OnPropertyChanging;
  // Sender is this grid, or null when the edit left the value unchanged.
  std::function<void(TvqObjectGrid* sender)> OnPropertyChanged;
  std::function<void(const TvqComponentList& objects, const TvqGetPropEditProc& proc)> OnUserProperties;
  std::function<void(const TvqComponentList& objects, std::vector<TClass>& classes)> OnFillClassesList;
  std::function<void(bool& allow)> OnCurrentObjectChanging;
  std::function<void()> OnCurrentObjectChanged;
  std::function<void(TvqPropertyEditor* editor)> OnPrepareEdit;
  std::function<void(TvqPropertyEditor* editor, bool& allowEdit)> OnEditButtonClick;
  std::function<void(TObject* object, std::string& caption, int& imageIndex)> OnGetObjectParams;
  // The customisation form was created.
  std::function<void(QWidget* form)> OnCustomization;
  // The page of the customisation form changed (read when it changes).
  std::function<void()> OnCustomizationPageChange;
  // Closes the view's open cell editor, accepting its value (the view sets it).
  std::function<void()> OnCloseEditor;
  // After every layout update and every change of rows (the view resets).
  std::function<void()> OnLayoutChanged;

  // --- bands and columns (after the last layout update)
  const std::vector<std::unique_ptr<TvqGridBand>>& Bands() const { return bands_; }
  // Every column in its order (Index in the layout).
  const std::vector<TvqPropertyColumn*>& Columns() const { return order_; }
  TvqGridBand* FixedBand() const { return fixedBand_; }
  TvqGridBand* ImagesBand() const { return imagesBand_; }
  TvqPropertyColumn* ImagesColumn() const { return imagesColumn_; }
  TvqGridBand* FindBand(const std::string& storedName) const;
  // By property name, ignoring case.
  TvqPropertyColumn* FindPropertyColumn(const std::string& name) const;
  // The shown columns, band by band (fixed and images bands first).
  std::vector<TvqPropertyColumn*> VisibleColumns() const;
  // The columns the view lays out: the shown ones but the grouped ones,
  // whose values the group rows show.
  std::vector<TvqPropertyColumn*> DataColumns() const;
  int IndexOf(const TvqPropertyColumn* column) const;
  void MoveColumn(TvqPropertyColumn* column, int newIndex);

  // --- the fixed band and visibility rules
  void PinColumn(TvqPropertyColumn* column);
  // Back to its home band when that band is inside the bands (index above 0).
  void UnpinColumn(TvqPropertyColumn* column);
  // Allowed into its home band or the fixed band; false when refused.
  bool MoveColumnToBand(TvqPropertyColumn* column, TvqGridBand* band);
  // Hiding a pinned column first sends it home.
  void SetColumnVisible(TvqPropertyColumn* column, bool visible);
  // Records SavedVisible; hiding the fixed band first sends its columns home.
  void SetBandVisible(TvqGridBand* band, bool visible);
  // What the customisation form lists: bands the user hid, and columns the
  // user hid as band caption, " :: " and column caption.
  std::vector<std::string> CustomizationBands() const;
  std::vector<std::string> CustomizationColumns() const;

  // --- rows and values
  // Shown rows after filtering and sorting; row r shows object RowObject(r).
  int RowCount() const { return int(rows_.size()); }
  TObject* RowObject(int row) const;
  int RowOfObject(const TObject* object) const;
  // The cell text through the column's editor (kept until the grid learns of
  // a change); empty when OnShowProperty refuses the property for the object.
  const std::string& CellText(int row, const TvqPropertyColumn* column);
  // The shown text: CellText plus the italic blank when UseItalicFontFix is on.
  std::string DisplayText(int row, const TvqPropertyColumn* column);
  // The value converted by the column's settings class (the text when it has no converter).
  const Variant& NativeValue(int row, const TvqPropertyColumn* column);
  // How many times a cell text was asked of an editor (the cache's misses);
  // a column filled in bulk counts once.
  std::int64_t EditorReads() const { return editorReads_; }
  // Forgets every kept cell (the objects' values changed outside the grid).
  void RefreshRows();

  // --- sorting and filtering
  void SortBy(TvqPropertyColumn* column, TvqGridSortOrder order);
  // Groups the rows by the column's values at that level (0 the outermost;
  // -1 ungroups it): grouped columns sort first, by level, ascending unless
  // the column is sorted descending.
  void GroupBy(TvqPropertyColumn* column, int level);
  // The grouped columns, outermost first.
  std::vector<TvqPropertyColumn*> GroupedColumns() const;
  // The group rows of the shown rows, each before its rows and sub-groups.
  std::vector<TvqGridGroup> Groups();
  // The objects of every data row below a group row (a focused group row
  // selects them all).
  void GetGroupObjects(const TvqGridGroup& group, std::vector<TObject*>& list) const;
  // Group rows start collapsed; the state is kept by path until the grouping changes.
  bool GroupExpanded(const TvqGridGroup& group) const;
  void SetGroupExpanded(const TvqGridGroup& group, bool expanded);
  // The rows the view shows: every group row, and below an expanded one its
  // sub-groups and data rows (all data rows when nothing is grouped), then
  // its footer when GroupFooters is on.
  std::vector<TvqGridViewRow> ViewRows(const std::vector<TvqGridGroup>& groups) const;
  // A footer below each expanded group summing it up. A view option: never
  // part of the stored layout.
  bool GroupFooters = false;
  // A group row's text: the column caption, " : ", the value and the row count.
  static std::string GroupRowText(const TvqGridGroup& group);
  // A group footer's summary, shown under the first data column: the count
  // of the group's rows.
  static std::string GroupFooterText(const TvqGridGroup& group);
  // Focuses a group row: no current object, and GetSelectedObjects selects
  // the group's objects. False when OnCurrentObjectChanging refused.
  bool FocusGroup(const TvqGridGroup& group);
  // The path of the focused group row; empty while a data row has the focus.
  const std::string& FocusedGroupPath() const { return focusedGroup_; }
  void ClearSortGroupFilter();
  void GetSortGroupFilterState(bool& sorted, bool& grouped, bool& filtered) const;
  TvqFilterCriteria& Filter() { return filter_; }
  // Runs filter and sort again after a change of Filter().
  void ApplyFilter();
  // The "(Fragment...)" entry is offered for a column whose settings compare with "like".
  bool OffersFragmentFilter(const TvqPropertyColumn* column) const;
  // Opens the fragment dialog for the column; true when a condition was set (the filter is then active).
  bool ChooseFragmentFilter(TvqPropertyColumn* column);
  // The value entries of a column's filter menu: the distinct non-empty
  // texts of its cells over every shown object, in the column's sort order.
  std::vector<std::string> FilterValues(const TvqPropertyColumn* column);
  // Keeps the rows whose cell text equals the text ("" keeps the blanks):
  // one "=" condition replaces the column's others on an "and" root.
  void FilterByValue(TvqPropertyColumn* column, const std::string& text);
  // "(All)": drops the column's conditions.
  void ClearColumnFilter(const TvqPropertyColumn* column);
  // What an export reads of a cell: the native value while the native-values
  // counter is above 0, else the text.
  Variant ExportValue(int row, const TvqPropertyColumn* column);
  // Native values in the data source's answers while above 0 (exports).
  void BeginNativeValues() { ++nativeValues_; }
  void EndNativeValues() { nativeValues_ = nativeValues_ > 0 ? nativeValues_ - 1 : 0; }
  int NativeValuesCounter() const { return nativeValues_; }

  // --- the current cell
  TObject* CurrentObject() const;
  void SetCurrentObject(TObject* object);
  int FocusedRow() const { return focusedRow_; }
  TvqPropertyColumn* FocusedColumn() const { return focusedColumn_; }
  // Moves the focus; false when OnCurrentObjectChanging refused another row.
  bool FocusCell(int row, TvqPropertyColumn* column);
  bool FocusProperty(const std::string& name);
  // Adds the focused data row's object; for a focused group row, expands it
  // and adds the objects of every data row below it.
  void GetSelectedObjects(std::vector<TObject*>& list);

  // --- states and editing
  bool CanShowProperty(TvqPropertyEditor* editor);
  bool CanEditProperty(const TvqPropertyColumn* column, TObject* object);
  // Header italic: editing refused for the whole grid.
  bool HeaderItalic(const TvqPropertyColumn* column) { return !CanEditProperty(column, nullptr); }
  bool CellItalic(int row, const TvqPropertyColumn* column);
  // Whether an in-place edit of the cell may begin (asks OnPropertyChanging);
  // on success the edit is in progress until EndEdit or a value is applied.
  bool BeginEdit(int row, TvqPropertyColumn* column);
  void EndEdit() { editInProgress_ = false; }
  // Closes an open cell editor, accepting its value; a value the editor
  // refuses propagates.
  void CloseEditor() {
    if (OnCloseEditor) OnCloseEditor();
  }
  bool EditInProgress() const { return editInProgress_; }
  bool LayoutUpdating() const { return layoutUpdating_; }
  // Applies a typed text to the cell's object. On failure `shown` gets the
  // text from before and the exception propagates; on success the text the
  // editor gives afterwards. EPropertyUnchanged fires OnPropertyChanged(null).
  void ApplyValue(int row, TvqPropertyColumn* column, const std::string& text, std::string* shown = nullptr);
  // The edit button (or Ctrl+Space on a value list, Ctrl+Enter on a dialog).
  bool ButtonClick(int row, TvqPropertyColumn* column, int buttonIndex);
  // Ctrl with Space or Enter in the cell editor: runs the edit button when it
  // fits the editor; true when the key was consumed.
  bool EditorKey(int row, TvqPropertyColumn* column, bool ctrlOnly, bool space, bool enter);
  // Enter after an edit: moves by EnterAction; true when the focus moved (the view then opens the editor).
  bool EnterPressed();
  // Check-box columns: the registered Boolean property of the row's object.
  bool CellChecked(int row, const TvqPropertyColumn* column);
  // Writes the check when the cell may be edited; false when refused.
  bool SetCellChecked(int row, TvqPropertyColumn* column, bool checked);
  // The value list of a cell's combo editor.
  std::vector<std::string> CellValues(int row, TvqPropertyColumn* column);

  // --- layout
  void BeginUpdate() { ++updateCount_; }
  // The outermost end carries out the queued layout changes.
  void EndUpdate();
  // Queues a layout change; equal queued changes run once.
  void PostLayoutChange(bool rebuild);
  void UpdateLayout(bool rebuild);
  void SaveLayout(bool prefixed);
  void RestoreLayout(bool prefixed);
  // Layout updates carried out (each posted change that ran).
  int LayoutUpdates() const { return layoutUpdates_; }
  // The name the layout of the current class is stored under.
  std::string LayoutName(bool prefixed) const;

 private:
  void ClearColumns();
  void BuildColumns();
  void AddEditor(TvqPropertyEditor* editor);
  TvqGridBand* CategoryBand(const TvqBandItem* band);
  void AddSpecialBands();
  void ComputeColumnStates();
  void ApplyBandVisibility();
  void ReapplyBand(TvqGridBand* band);
  void DataChanged();
  void InvalidateCells();
  void Resort();
  bool RowPassesFilter(int objectIndex);
  struct TCell;
  TCell& Cell(int objectIndex, const TvqPropertyColumn* column);
  // Loads every cell of a column whose editor fills in bulk; false when it
  // does not (or failed), leaving the cells to be read one by one.
  bool FillColumn(const TvqPropertyColumn* column, std::vector<TCell>& slot);
  // The cell with its native value converted (once) by convert.
  TCell& NativeCell(int objectIndex, const TvqPropertyColumn* column, TvqNativeConverter convert);
  TObject* BindTo(TvqPropertyColumn* column, TObject* object);
  void StoreLayoutTo(TCustomIniFile& ini, const std::string& name);
  void ReadLayoutFrom(const TCustomIniFile& ini, const std::string& name);
  bool ListHas(const std::vector<std::string>& list, const std::string& name) const;
  bool CurrentObjectChanging();
  void Notify();

  TUserDialogs& dialogs_;
  TvqAliases aliases_;
  std::vector<std::string> hiddenProps_, readOnlyProps_;
  bool readOnly_ = false;
  int imageWidth_ = 0, imageHeight_ = 0;
  TvqComponentList objects_;
  TClass currentClass_ = nullptr;
  std::vector<std::unique_ptr<TvqGridBand>> bands_;
  std::vector<std::unique_ptr<TvqPropertyColumn>> columns_;
  std::vector<TvqPropertyColumn*> order_;
  TvqGridBand* fixedBand_ = nullptr;
  TvqGridBand* imagesBand_ = nullptr;
  TvqPropertyColumn* imagesColumn_ = nullptr;
  TvqGridBand* parentBand_ = nullptr;
  TvqPropertyColumn* parentColumn_ = nullptr;
  std::vector<int> rows_;
  std::vector<std::vector<TCell>> cells_;  // [column slot][object index]
  std::int64_t editorReads_ = 0;
  std::unique_ptr<TvqColumnFillCache> fillCache_;
  TvqFilterCriteria filter_;
  int nativeValues_ = 0;
  int focusedRow_ = -1;
  TvqPropertyColumn* focusedColumn_ = nullptr;
  std::string focusedGroup_;
  std::vector<std::string> expandedGroups_;  // sorted paths
  TObject* rememberedObject_ = nullptr;
  int rememberedColumn_ = -1;
  TObject* pendingCurrent_ = nullptr;
  bool hasPendingCurrent_ = false;
  int updateCount_ = 0;
  std::vector<bool> queued_;
  bool editInProgress_ = false;
  bool layoutUpdating_ = false;
  bool buildingColumns_ = false;
  bool rebuildNeeded_ = false;
  bool layoutSaved_ = false;
  bool applying_ = false;
  bool destroying_ = false;
  int layoutUpdates_ = 0;
  std::unique_ptr<TCustomIniFile> memoryLayout_;
  class TFreeWatch;
  std::unique_ptr<TFreeWatch> freeWatch_;  // told when a shown component goes
};

// The grid's Qt view: a table with a two-row band header, italics, the
// fixed band first, editing through the cell editors. The widget does not
// own the grid and must not outlive it.
QWidget* CreateObjectGridView(TvqObjectGrid& grid, QWidget* parent = nullptr);
// The object of the data row at a point of the view's viewport, or null.
TObject* ObjectGridObjectAt(QWidget* view, int x, int y);
// Posted to the view: 1535 posts a layout change (wParam: rebuild), 1534
// updates the control state.
inline constexpr int kObjectGridLayoutMessage = 1535;
inline constexpr int kObjectGridStateMessage = 1534;
// The pictures of a view's images column (indexes from OnGetObjectParams).
void SetObjectGridImages(QWidget* view, const std::vector<QPixmap>& images);
// The drag image of an object: its picture (when the index is valid) at the
// left, then 2 pixels further its caption, both centred vertically, on
// white, masked with white; null without OnGetObjectParams.
QPixmap ObjectGridDragImage(TvqObjectGrid& grid, TObject* object, const std::vector<QPixmap>& images,
                            const QFont& font);
// The customisation form of a grid's view ("Bands" and "Columns" pages).
QWidget* CreateObjectGridCustomizationForm(TvqObjectGrid& grid, QWidget* parent = nullptr);

}  // namespace vq

// The cube fields editor without widgets: a working copy of one cube's
// fields, the lazily loaded source structure of the cube's scheme (in a
// master-detail control), the field rows checked for the fields the cube
// has, the four zones of field buttons, the inspector's row rules and the
// checks on OK. The window (ShowCubeFields) shows it. GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/olap/olapfields.h"
#include "olap/editors/vqmaster.h"

namespace vq {

class TUserDialogs;

class TCompRec;
class TCompRecPool;
class TFieldRec;
class TRefLink;
class TReferentItem;
class Tvq7OlapCube;
class Tvq7OlapCubeScheme;

// Nodes below this level are never made.
inline constexpr int kMaxStructureLevel = 19;
// The zone colours (BGR as the class library writes them).
inline constexpr uint32_t kCalculatedFactColor = 0xDFFEFF;
inline constexpr uint32_t kFactColor = 14410210;
inline constexpr uint32_t kDimensionColor = 15717318;
inline constexpr uint32_t kOutsideColor = 0xC0DCC0;  // money green
// A drag starts after the pointer moved further than this from the press.
inline constexpr int kDragThreshold = 2;

class TCubeFieldsEditor {
 public:
  // Works on a copy of the cube's fields (the copies keep the name token).
  // dialogs ask before a field goes and show what a change refused.
  TCubeFieldsEditor(Tvq7OlapCube* cube, TUserDialogs& dialogs);
  ~TCubeFieldsEditor();
  TCubeFieldsEditor(const TCubeFieldsEditor&) = delete;
  TCubeFieldsEditor& operator=(const TCubeFieldsEditor&) = delete;

  Tvq7OlapCube* Cube() const { return cube_; }
  TUserDialogs& Dialogs() const { return dialogs_; }
  Tvq7OlapCubeScheme* Scheme() const { return scheme_; }
  Tvq7OlapCubeFields& Fields() { return *fields_; }
  // The root table of the cube's scheme; 0 without a scheme.
  int32_t RootTable() const;
  TvqMasterDetail& Struct() { return struct_; }
  // "Select Fields of '%s'" with the cube's name.
  std::string Caption() const;

  // --- structure
  void FillStructure();
  TMDNode* RootNode() const { return root_; }
  TMDNode* CalculatedNode() const;
  static TCompRec* Component(const TMDNode* node);
  // The field record a row of the field list holds; null for groups and calculated facts.
  TFieldRec* RecordOf(const TMDNode* node) const;
  // The 3-byte steps from the root to the node; empty for the calculated facts.
  std::string BuildLinkPath(const TMDNode* node) const;
  // Selects the field's node and row; false when either is not found.
  bool SelectFieldNode(Tvq7OlapCubeField* field);
  bool GetSystemNames() const { return systemNames_; }
  void SetSystemNames(bool on);
  // Standard (true) or Extended (false) mode; the field list follows.
  void SetStandardMode(bool on);

  // --- fields
  Tvq7OlapCubeField* CreateCubeField(const std::string& path, tdDimAxis axis, TFieldFlags flags,
                                     const std::string& caption, const std::string& name, tdDimModifier modifier);
  // With ask, asks first; false on No or when the deletion fails.
  bool RemoveCubeField(Tvq7OlapCubeField* field, bool ask);
  // The removals asked for while the list changed, run after it (a calculated
  // fact unchecked, a button of a field not found).
  void ProcessPosted();
  bool HasPosted() const { return !posted_.empty(); }
  void CreateUserFact();
  bool DeleteFieldEnabled() const;
  void DeleteField();
  // The field's checks; on a failure the field's node is selected, the
  // property the program names for the error's code is focused, the error
  // is shown and false answered.
  bool ValidateField(Tvq7OlapCubeField* field);
  // The property focused after the last failed check; empty when none was named.
  const std::string& FailedProperty() const { return failedProperty_; }
  // Focuses a property of the inspected field (set by the window).
  std::function<void(const std::string& property)> OnFocusProperty;
  bool FieldCheckFailed() const { return checkFailed_; }
  // Before the selection leaves the shown field: false keeps it.
  bool SelectionMayChange();
  // OK: every field and then the whole set must pass; false keeps the window.
  bool CloseQuery(bool ok);
  // Writes the working set into the cube.
  void Accept();
  // The working field the selected row stands for; null when none.
  Tvq7OlapCubeField* FieldOfSelectedDetail();
  // The field the inspector shows and the status text.
  Tvq7OlapCubeField* Inspected() const { return inspected_; }
  const std::string& StatusText() const { return status_; }
  void DetailsChanged();

  // --- zones
  // The buttons of a zone, left to right.
  const std::vector<Tvq7OlapCubeField*>& Zone(tdDimAxis axis) const;
  static uint32_t ButtonColor(const Tvq7OlapCubeField* field);
  bool ButtonSelected(const Tvq7OlapCubeField* field);
  void PlaceButton(Tvq7OlapCubeField* field);
  // Whether source may be dropped on the zone (target: a button of it, or null).
  bool CanDrop(Tvq7OlapCubeField* source, tdDimAxis zone, Tvq7OlapCubeField* target) const;
  // On a button: that button's index; on the own bar: its end; on another: after its last.
  void Drop(Tvq7OlapCubeField* source, tdDimAxis zone, Tvq7OlapCubeField* target);
  // Selects the field's row; when it is not found offers to remove the field.
  void ClickButton(Tvq7OlapCubeField* field);

  // --- inspector rules
  bool ShowProperty(const std::string& name);
  bool EditableProperty(const std::string& name) const;
  // Answers whether the inspector rows must be rebuilt.
  bool PropertyChanged(const std::string& name);

  // --- structure files
  void SaveTo(const std::string& fileName);
  // 617 for a file of another root table; the cube takes the fields at once.
  void LoadFrom(const std::string& fileName);

 private:
  TMDNode* AddLinkNode(TMDNode* parent, TReferentItem* link);
  TMDNode* AddComponentNode(TMDNode* parent, TReferentItem* link, const std::string& className);
  void ExpandComponent(TMDNode* node);
  void MasterState(TMDNode* node, bool& checked);
  void FillDetails(TMDNode* node, const TvqMasterDetail::TGetDetailProc& add);
  void DetailSubProp(void* data, const TvqMasterDetail::TDetailSubPropProc& add);
  void ChangeDetailState(TMDNode* node, bool newChecked, bool& allow);
  void AddCubeField(const std::string& path, const std::string& name, const TFieldRec* rec);
  bool IsPerItemNode(const TMDNode* node) const;
  std::string PerItemNames(const TMDNode* node) const;
  bool IsCalculatedNode(const TMDNode* node) const;
  void PositionButton(Tvq7OlapCubeField* field);
  void Unplace(Tvq7OlapCubeField* field);

  Tvq7OlapCube* cube_;
  Tvq7OlapCubeScheme* scheme_ = nullptr;
  std::unique_ptr<Tvq7OlapCubeFields> fields_;
  std::unique_ptr<TRefLink> rootLink_;
  // The structure's components; outlives the tree that frees them into it.
  std::unique_ptr<TCompRecPool> comps_;
  TvqMasterDetail struct_;
  TMDNode* root_ = nullptr;
  std::vector<Tvq7OlapCubeField*> zones_[5];
  std::deque<std::pair<Tvq7OlapCubeField*, bool>> posted_;
  std::vector<void*> calculatedData_;
  Tvq7OlapCubeField* inspected_ = nullptr;
  std::string status_;
  bool systemNames_ = false;
  bool checkFailed_ = false;
  std::string failedProperty_;
  bool selectingFailed_ = false;
  TUserDialogs& dialogs_;
};

// The keyboard language a cube field's property is typed in (1 the main
// language, 2 the alternative): a choice from a user list follows the data
// language in use, the alternative user name the alternative language.
int CubeFieldEditLanguage(const std::string& property, bool userList);

// Whether a press at (x, y) after one at (pressX, pressY) starts a drag.
inline bool StartsDrag(int pressX, int pressY, int x, int y) {
  return x - pressX > kDragThreshold || pressX - x > kDragThreshold || y - pressY > kDragThreshold ||
         pressY - y > kDragThreshold;
}

}  // namespace vq

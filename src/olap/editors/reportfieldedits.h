// Inspector rows of cube definitions: a cube's "Fields" row, which opens the
// cube fields editor, and the value lists of a cube field's list filter
// (item idents of a reference collection, or ordinal values of an
// enumeration), picked in a check list. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/base/propedit.h"

namespace vq {

class TReferentCollection;
class Tvq7OlapCube;
class Tvq7OlapCubeField;

// The check list of a value-list row: one node per value, image 4 when
// checked, 1 when not.
class TDictFilterModel {
 public:
  struct TNode {
    std::string Caption;
    int32_t Value = 0;
    int ImageIndex = 1;
  };
  static constexpr int kChecked = 4, kUnchecked = 1;

  // One node per value; checked when its caption is among the current ones.
  void Fill(const std::vector<std::pair<std::string, int32_t>>& values, const std::vector<std::string>& current);
  std::vector<TNode> Nodes;
  // The values of the checked nodes in node order.
  std::vector<int32_t> CheckedValues() const;
};

// The check-list window ("Filter"): true on OK.
bool ShowDictFilter(TDictFilterModel& model);

// The cube fields editor's window on a cube, asking through dialogs: true
// when OK wrote the fields back.
bool ShowCubeFields(Tvq7OlapCube* cube, TUserDialogs& dialogs);
// Runs it through dialogs (those of the row that opens it); false without a cube.
bool EditCubeFields(Tvq7OlapCube* cube, TUserDialogs& dialogs);

class TCubeFieldsEdit : public TvqPropertyEditor {
 public:
  VQ_PROPERTY_EDITOR(TCubeFieldsEdit, TvqPropertyEditor);
  // Every inspected cube agrees with the first on whether it has fields.
  bool AllEqual() override;
  void Edit(bool readOnly) override;
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override;
  // "[Empty]" or "[Fields]" for the first cube.
  void GetValueText(std::string& text) override;
};

// A row over the packed 32-bit values of a cube field's value list.
class TDictItemsEdit : public TvqPropertyEditor {
 public:
  VQ_PROPERTY_EDITOR(TDictItemsEdit, TvqPropertyEditor);
  // The display text of one value; the base leaves caption alone.
  virtual void GetValueCaption(int32_t value, std::string& caption) {}
  // Every selectable value as (caption, value).
  virtual void FillDictValues(std::vector<std::pair<std::string, int32_t>>& list) {}

  Tvq7OlapCubeField* CubeField() const;
  // The check list over every value, the current ones checked; OK writes
  // the checked values into the field's list.
  void Edit(bool readOnly) override;
  bool GetAttribute(int attribute) override;
  // The captions of the field's values joined by "," without blanks.
  void GetValueText(std::string& text) override;
};

// Values are item idents of the collection the field's last link step and
// system name lead to.
class TIdentListEdit : public TDictItemsEdit {
 public:
  VQ_PROPERTY_EDITOR(TIdentListEdit, TDictItemsEdit);
  // Null when any step finds nothing.
  TReferentCollection* Collection() const;
  void GetValueCaption(int32_t value, std::string& caption) override;
  void FillDictValues(std::vector<std::pair<std::string, int32_t>>& list) override;
};

// Values are ordinals of the enumeration of the check-table column the
// field reads.
class TEnumsListEdit : public TDictItemsEdit {
 public:
  VQ_PROPERTY_EDITOR(TEnumsListEdit, TDictItemsEdit);
  // Null unless the column is of subtype sftEnum.
  const TTypeInfo* EnumType() const;
  void GetValueCaption(int32_t value, std::string& caption) override;
  void FillDictValues(std::vector<std::pair<std::string, int32_t>>& list) override;
};

// Registers the rows for Tvq7OlapCube and Tvq7OlapCubeField.
void RegisterCubeFieldEditors();

}  // namespace vq

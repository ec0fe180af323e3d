// The OLAP configuration window "OLAP Reports Configuration" (TfmCubes):
// the reference editor over the cube schemes with their cubes and, under
// each cube, its report definitions, with the rules of that tree. GUI
// thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/system/errors.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"

namespace vq {

class Tvq7OlapCube;

// A report added while the server sent no reports at all.
extern tErrorDescr eReportsDisabled;  // 4139

class TfmCubes : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  static constexpr const char* kFormName = "TfmCubes";
  std::string FormClassName() const override { return kFormName; }

  // The levels shown, the last one in the list: schemes, cubes and reports;
  // schemes and cubes when the window chooses cubes.
  static constexpr int kFullTreeDepth = 3;
  static constexpr int kCubeChoiceTreeDepth = 2;

  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // 4139 for a report when the server sent none at opening.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override;
  // A new cube of scheme 17 is a references-data cube with the one fact "Quantity".
  void LinkNewItem(TReferentItem* owner, TReferentItem* item) override;
  // The inspector rebuilds its rows after a change of a cube (its rows follow its values).
  void InspectorPropertyChanged(TvqModifiedMode mode) override;

  bool NoReports() const { return noReports_; }

 protected:
  // A saved cube keeps the structure its fields give (the reports over it read it).
  void SendObject(TReferentItem* object) override;

 private:
  bool noReports_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmCubes, TRefEditRules> {
   public:
    using TFormRules<TfmCubes, TRefEditRules>::TFormRules;

    // Opened to choose cubes, the tree shows the schemes and lists their cubes.
    void PrepareShow() override;
    // Reports only under report-data and references-data cubes.
    bool TabAppliesToItem(const TvqTab& tab, TReferentItem* group) override;
    // "Fields" needs a saved cube.
    bool PropertyNeedsSavedItem(TvqPropertyEditor* editor, TReferentCollection* collection) override;
    // Cubes stay in their scheme or go to scheme 16; reports are only copied
    // within their own cube.
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override;
    // Cut and Copy are off for a selection with a cube or a report.
    bool GetCutState(int area, const std::vector<TReferentItem*>& list, bool& enabled) override;
    bool GetCopyState(int area, const std::vector<TReferentItem*>& list, bool& enabled) override;
    // With cubes come their fields and statuses.
    void FillClassesList(std::vector<TClass>& classes) override;
  };

 private:
  TRules rules_{*this};
};

// A new cube of the memory-fed scheme (17): references data, with the one
// fact "Quantity" of default value 1.
void StartReferencesCube(Tvq7OlapCube* cube);

// The form of that name; null otherwise.
TRefEditFormClass FindCubesFormClass(std::string_view name);
// Registers the form for schemes, cubes and reports (all modes).
void RegisterCubesForm();

}  // namespace vq

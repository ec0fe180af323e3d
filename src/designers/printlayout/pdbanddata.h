// How a layout band takes its data: the dataset chooser (a dataset of the
// data source or "Virtual[n]"), the category field and the grouping of the
// band's fields, each a model under its tool window. Names are those the
// designer shows (system or user names). GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "designers/printlayout/pdfieldlists.h"
#include "designers/printlayout/pdtoolwindow.h"

class QListWidget;
class QSpinBox;

namespace vq {

class TUserDialogs;

class TPDBand;
class TPDDataSet;
class TPDReport;

// The designer's none entry ("[None]", translated).
std::string NoneText();

class TDataSetChoiceModel {
 public:
  TDataSetChoiceModel(TPDReport& report, const std::string& name);
  // "[None]", "Virtual", then the display names of the data source's datasets.
  const std::vector<std::string>& Entries() const { return entries_; }
  std::string Caption;
  int Selected = -1;
  // The virtual row count, held to 1..1000.
  int VirtualCount() const { return virtualCount_; }
  void SetVirtualCount(int count);
  bool VirtualShown() const { return Selected == 1; }
  // The chosen name: "Virtual[n]", a dataset's display name or empty.
  std::string Result() const;

 private:
  std::vector<std::string> entries_;
  int virtualCount_ = 1;
};

class TfmPDDataSet : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDDataSet(QWidget* parent = nullptr);
  void Bind(TDataSetChoiceModel* model);
  QListWidget* ListBox() const { return listBox_; }
  QSpinBox* VirtualEdit() const { return seVirtual_; }

 private:
  TDataSetChoiceModel* model_ = nullptr;
  QListWidget* listBox_;
  QSpinBox* seVirtual_;
};
bool ShowDataSetChoice(TDataSetChoiceModel& model);
// False, with nothing shown, when the report has no data source.
bool ChooseDataSet(TUserDialogs& dialogs, TPDReport& report, std::string& name);

class TCategoryModel {
 public:
  // Puts a Category that names a field into its display form at once.
  explicit TCategoryModel(TPDBand& band);
  bool HasDataSet() const { return dataSet_ != nullptr; }
  // Sorted: " " + the none text first, then the visible fields.
  std::vector<std::string> Entries;
  int Selected = -1;
  std::string Caption;
  void Store();

 private:
  TPDBand* band_;
  TPDDataSet* dataSet_ = nullptr;
};

class TfmPDCateg : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDCateg(QWidget* parent = nullptr);
  void Bind(TCategoryModel* model);
  QListWidget* Fields() const { return lbxFields_; }

 private:
  TCategoryModel* model_ = nullptr;
  QListWidget* lbxFields_;
};
bool ShowCategory(TCategoryModel& model);
bool EditBandCategory(TUserDialogs& dialogs, TPDBand& band);

// "Aggregate fields" (list 0) and "Grouped fields" (list 1), both sorted.
class TGroupingModel {
 public:
  // Translates GroupFields to the shown names and stores them back; an empty
  // grouping starts as every visible field but float and money ones.
  explicit TGroupingModel(TPDBand& band);
  bool HasDataSet() const { return dataSet_ != nullptr; }
  bool IsNew() const { return new_; }
  TFieldListPair Lists;
  std::string Caption;
  // The commands: to the grouped fields (">"), back ("<"), and all of either.
  void Group();
  void Ungroup();
  void GroupAll();
  void UngroupAll();
  void Store();
  // A new grouping is cleared again; an existing one keeps its shown names.
  void Cancel();

 private:
  void SortLists();
  TPDBand* band_;
  TPDDataSet* dataSet_ = nullptr;
  bool new_ = false;
};

class TfmPDGroup : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDGroup(QWidget* parent = nullptr);
  void Bind(TGroupingModel* model);
  TFieldListsPanel* Lists() const { return lists_; }

 private:
  TGroupingModel* model_ = nullptr;
  TFieldListsPanel* lists_;
};
bool ShowGrouping(TGroupingModel& model);
bool EditBandGroups(TUserDialogs& dialogs, TPDBand& band);

}  // namespace vq

// Which kinds of band may stand in a page or a band, the dialog in which a
// band drawn on the page gets its type, and the dialog of a band's sort keys.
// GUI thread only.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "designers/printlayout/pdfieldlists.h"
#include "designers/printlayout/pdtoolwindow.h"
#include "print/pdmain.h"

class QCheckBox;
class QRadioButton;

namespace vq {

class TUserDialogs;

class TPDContainer;

// The types of the bands on the report's current page, at any depth.
std::set<TPDBandType> GetUsedBandTypes(const TPDReport& report);

// A page holds at most one title, summary, page header and page footer
// (used: the types already taken; none: those of the container's report's
// current page); master data stands on a page or in master data; detail data
// anywhere; "none" never.
bool BandTypeAllowed(TPDBandType type, const TPDContainer* container,
                     const std::optional<std::set<TPDBandType>>& used = std::nullopt);

// The band-type dialog's offer: title, summary, page header, page footer and
// master data, each enabled by the rule; the first enabled one chosen.
class TBandTypesModel {
 public:
  explicit TBandTypesModel(const TPDContainer* container);
  struct TEntry {
    TPDBandType Type;
    std::string Caption;
    bool Enabled;
  };
  const std::vector<TEntry>& Entries() const { return entries_; }
  TPDBandType Chosen() const { return chosen_; }
  // Chooses an enabled entry's type; a disabled one is ignored.
  void Choose(TPDBandType type);

 private:
  std::vector<TEntry> entries_;
  TPDBandType chosen_ = btNone;
};

class TfmPDBandTypes : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDBandTypes(QWidget* parent = nullptr);
  void Bind(TBandTypesModel* model);
  // The chosen type after "Ok"; btNone when cancelled or nothing was allowed.
  static TPDBandType ChooseBandType(TUserDialogs& dialogs, const TPDContainer* container);

  std::vector<QRadioButton*> Buttons() const { return buttons_; }

 protected:
  // A double-click on a type chooses it and presses "Ok".
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TBandTypesModel* model_ = nullptr;
  QWidget* panel1_;
  std::vector<QRadioButton*> buttons_;
};
bool ShowBandTypes(TBandTypesModel& model);

// The sort-key dialog over a band: "Selected fields" (list 0) and
// "Available fields" (list 1).
class TSortKeysModel {
 public:
  // Translates the band's SortKeys to the names shown and stores them back
  // (also when the dialog is then cancelled); drops keys of unknown fields.
  explicit TSortKeysModel(TPDBand& band);
  bool HasDataSet() const { return dataSet_ != nullptr; }
  TFieldListPair Lists;
  // Whether the selected key sorts descending.
  bool Descent() const;
  // Adds or strips a trailing " desc" of the selected key.
  void SetDescent(bool descending);
  std::string Caption() const;
  // The selected keys into the band's SortKeys.
  void Store();

 private:
  TPDBand* band_;
  TPDDataSet* dataSet_ = nullptr;
};

class TfmPDSort : public TToolForm {
  Q_OBJECT

 public:
  explicit TfmPDSort(QWidget* parent = nullptr);
  void Bind(TSortKeysModel* model);
  // True when confirmed and the band's SortKeys rewritten; a band without a
  // dataset shows nothing.
  static bool EditSortKeys(TUserDialogs& dialogs, TPDBand& band);

  TFieldListsPanel* Lists() const { return lists_; }
  QCheckBox* DescentBox() const { return chkDescent_; }

 private:
  void Refresh();
  TSortKeysModel* model_ = nullptr;
  TFieldListsPanel* lists_;
  QCheckBox* chkDescent_;
};
bool ShowSortKeys(TSortKeysModel& model);

// The key without a trailing " desc" (any case), and whether it had one.
std::string StripDescSuffix(const std::string& key, bool* had = nullptr);

}  // namespace vq

// The referring-items window: the items that refer to one target, one row
// each (type and name), captioned "Items that refers to %s '%s'"; deleting
// a row deletes the referring item itself. The "Referring Items" item
// command opens it for the one selected item. Headless model TReferLinksModel
// with a thin Qt view TfmReferLinks. GUI thread only.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "rtl/hook.h"

class QTreeWidget;

namespace vq {

class TReferentItem;

class TReferLinksModel {
 public:
  static constexpr int kImageIndex = 55;

  // Fills the rows for target; false when nothing refers to it.
  bool ShowReferrers(TReferentItem* target);
  TReferentItem* Target() const { return target_; }
  const std::vector<TReferentItem*>& Rows() const { return rows_; }
  std::string Caption() const;
  // The row's type caption and name.
  std::string RowType(int row) const;
  std::string RowName(int row) const;
  // Deletes the referring item of the row (marked deleted when it has a
  // Status, else removed from its collection), then the row. Raises what
  // the deletion raises; the row stays then.
  void DeleteRow(int row);

 private:
  TReferentItem* target_ = nullptr;
  std::vector<TReferentItem*> rows_;
};

class TfmReferLinks : public QWidget {
  Q_OBJECT
 public:
  explicit TfmReferLinks(QWidget* parent = nullptr);
  TReferLinksModel& Model() { return model_; }
  QTreeWidget* List() const { return list_; }
  // ShowReferrers on the model, then the rows and the caption again.
  bool ShowReferrers(TReferentItem* target);
  void Reload();

 private:
  TReferLinksModel model_;
  QTreeWidget* list_;
};

// Opens (or brings up) the referring-items window for an item; the default
// makes a top-level window of its own.
void DefaultOpenReferLinks(TReferentItem* target);

// Registers the "Referring Items" item command (for every reference item;
// enabled when CanHaveReferLinks holds), once.
void RegisterReferringItemsAction();

}  // namespace vq

// The item model and the delegate behind tvqObjectInspector.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include <functional>
#include <set>
#include <vector>

#include "inspector/base/objinspector.h"

namespace vq {

// Shows the shown rows of the row model; writes go through its commits.
class TvqInspectorItemModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TvqInspectorItemModel(TvqInspectorModel& model);
  ~TvqInspectorItemModel() override;
  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex&) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Copy: a value drag; move: a row moved among its siblings.
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  static TvqInspectorRow* RowOf(const QModelIndex& index) {
    return static_cast<TvqInspectorRow*>(index.internalPointer());
  }
  QModelIndex IndexOf(TvqInspectorRow* row, int column) const;
  // Called after every refresh of the row model.
  void RowsChanged();
  TvqInspectorModel& Model() { return model_; }
  // Rows the owner disables (none without a query).
  std::function<bool(const TvqInspectorRow*)> RowDisabled;

 private:
  std::vector<TvqInspectorRow*> Shown(const std::vector<TvqInspectorRow*>& rows) const;
  TvqInspectorModel& model_;
  std::vector<TvqInspectorRow*> shown_;  // what the view was last told
};

class TvqInspectorDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TvqInspectorDelegate(TvqInspectorItemModel& items, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Whether editor is one this delegate made and the view has not let go.
  bool Holds(const QWidget* editor) const { return open_.count(editor) != 0; }

 private:
  QWidget* NewEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  TvqInspectorItemModel& items_;
  mutable std::set<const QWidget*> open_;
};

}  // namespace vq

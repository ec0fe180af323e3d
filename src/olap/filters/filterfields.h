// "Report filters": choosing which dimensions of a report's structure are
// filtered. One node per visible dimension that has a filter item class,
// in structure order, marked when its field name is among the report's
// filter fields; a click on the mark, a double click on the caption or the
// Space key toggles a node; OK writes the marked field names back in tree
// order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/object.h"

class QWidget;

namespace vq {

class TStringList;
class tdCubeDim;
class tdCubeStruct;

struct TFilterFieldNode {
  std::string Caption, FieldName;
  int Image = 0;  // 1: filtered
};

// Where a mouse-down hit a node.
enum class TNodeHit { Nowhere, Icon, Label };

class TFilterFieldsModel {
 public:
  static constexpr int kWidth = 271, kHeight = 321, kMinWidth = 265, kMinHeight = 295;

  // itemClassFor: the report's filter item class of a dimension, null for
  // a dimension it does not filter.
  TFilterFieldsModel(tdCubeStruct& structure, TStringList& filterFields,
                     std::function<TClass(tdCubeDim*)> itemClassFor);

  std::string Caption() const;
  const std::vector<TFilterFieldNode>& Nodes() const { return nodes_; }
  void Toggle(int node);
  void MouseDown(int node, TNodeHit hit);
  void DoubleClick();
  void KeyPress(int key, int selected);
  // The report's filter fields become the marked nodes' field names.
  void Accept();

 private:
  TStringList& filterFields_;
  std::vector<TFilterFieldNode> nodes_;
  int downNode_ = -1;
  TNodeHit downHit_ = TNodeHit::Nowhere;
};

// The form (a QDialog): OK accepts the model, Cancel leaves the fields.
std::unique_ptr<QWidget> MakeFilterFieldsView(TFilterFieldsModel& model, QWidget* parent = nullptr);

}  // namespace vq

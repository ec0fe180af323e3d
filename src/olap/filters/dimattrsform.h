// "Attributes": the tree in which the user ticks the attribute paths of
// dimension members to show ("EMPLOYEE.Role.Name"). Attributes that link
// further get their children when opened; a node's image says how much of
// it is chosen. The model is headless; MakeOLAPDimAttrsView shows it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "olap/cube/cubemodel.h"
#include "olap/filters/filterfields.h"

class QWidget;

namespace vq {

class TStringList;
class TUserDialogs;

struct TDimAttrNode {
  std::string Text;
  IPtr<IDimAttr> Attr;  // null for a dimension node and a placeholder
  int Image = 0;        // 0 group, 1 attribute, 2 partly, 3 fully chosen group, 4 chosen attribute
  bool Expanded = false;
  TDimAttrNode* Parent = nullptr;
  std::vector<std::unique_ptr<TDimAttrNode>> Children;

  bool IsPlaceholder() const { return !Attr && Parent != nullptr; }
  bool HasOnlyPlaceholder() const { return Children.size() == 1 && Children[0]->IsPlaceholder(); }
  int Level() const { return Parent ? Parent->Level() + 1 : 0; }
};

class TOLAPDimAttrsModel {
 public:
  enum TImage { imGroup = 0, imAttr = 1, imPartly = 2, imFull = 3, imChosen = 4 };

  // Builds the tree: with several dimensions one upper-case node per
  // dimension above its attributes. chosen is read now and replaced by
  // Accept.
  TOLAPDimAttrsModel(std::vector<IPtr<ICubeDim>> dims, TStringList& chosen);

  std::string Caption() const;
  const std::vector<std::unique_ptr<TDimAttrNode>>& Roots() const { return roots_; }
  // The node at a path of texts below the top ("Role.Name"), or null.
  TDimAttrNode* Find(const std::string& path) const;

  // Opening a node whose only child is the placeholder gives it one child
  // per attribute of the linked class.
  void Expand(TDimAttrNode* node);
  int NodeState(const TDimAttrNode* node) const;
  // A leaf flips between chosen and not; its ancestors follow.
  void ToggleNode(TDimAttrNode* node);
  void MouseDown(TDimAttrNode* node, TNodeHit hit);
  // Toggles the pressed node only when its label was hit.
  void DoubleClick();
  void KeyDown(int key, TDimAttrNode* selected);
  // OK: chosen becomes the chosen leaves' paths, in tree order.
  void Accept();

 private:
  TDimAttrNode* AddAttributeNode(TDimAttrNode* parent, IPtr<IDimAttr> attr, int depth);
  void AddChildren(TDimAttrNode* node, int depth);
  std::string FullPath(const TDimAttrNode* node) const;
  void Collect(const std::string& path, const TDimAttrNode* node);

  std::vector<IPtr<ICubeDim>> dims_;
  TStringList& chosen_;
  std::vector<std::unique_ptr<TDimAttrNode>> roots_;
  TDimAttrNode* downNode_ = nullptr;
  TNodeHit downHit_ = TNodeHit::Nowhere;
};

// The dialog (a QDialog): OK accepts the model, Cancel leaves chosen.
std::unique_ptr<QWidget> MakeOLAPDimAttrsView(TOLAPDimAttrsModel& model, QWidget* parent = nullptr);
// Shows the model's dialog modally; true for OK.
bool ShowOLAPDimAttrs(TOLAPDimAttrsModel* model);
// The attributes of dims to show, chosen by the user through dialogs: on OK
// (true) chosen holds the ticked paths, on Cancel it stays.
bool ExecuteOLAPDimAttrs(std::vector<IPtr<ICubeDim>> dims, TStringList& chosen, TUserDialogs& dialogs);

}  // namespace vq

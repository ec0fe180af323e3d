// The selection dialog of a dictionary filter: one checkable node per
// member, "Select all", "Clear all" and "Invert", keys that toggle and jump
// to a member by its first letter. The model is headless;
// MakeOLAPDictFilterView shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "olap/filters/filterfields.h"

class QWidget;

namespace vq {

class TStringList;

struct TDictFilterNode {
  std::string Text;
  int32_t Ident = 0;
  int Image = 1;  // 1 unchecked, 4 checked
  int SelectedImage = 1;
};

class TOLAPDictFilterModel {
 public:
  static constexpr int kUnchecked = 1, kChecked = 4;
  enum TCheckMode { cmCheck = 0, cmUncheck = 1, cmInvert = 2 };

  explicit TOLAPDictFilterModel(std::string caption = "Filter") : caption_(std::move(caption)) {}

  const std::string& Caption() const { return caption_; }
  // One node per entry of items (text and ident), checked when selected
  // (when given) holds its text.
  void Load(const TStringList& items, const TStringList* selected);
  const std::vector<TDictFilterNode>& Nodes() const { return nodes_; }
  int Selected() const { return selected_; }
  void Select(int node) { selected_ = node; }

  // Mode on one node, or on every node for node < 0.
  void SetCheck(int node, TCheckMode mode);
  void PlusClick() { SetCheck(-1, cmCheck); }
  void MinusClick() { SetCheck(-1, cmUncheck); }
  void AsteriskClick() { SetCheck(-1, cmInvert); }
  // "*", "+" and "-" as the buttons.
  void KeyPress(char key);
  // A press on the icon toggles the node; the hit is kept for DoubleClick.
  void MouseDown(int node, TNodeHit hit);
  // Toggles the pressed node only when its label was hit.
  void DoubleClick();
  // Space inverts the selected node; a key code 65-90 (A-Z) or 192-223
  // (code page 1251 capitals) selects the first node beginning with it.
  void KeyDown(int key);
  // The checked nodes' texts and idents, in tree order.
  void CheckedItems(TStringList& list) const;

 private:
  std::string caption_;
  std::vector<TDictFilterNode> nodes_;
  int selected_ = -1;
  int downNode_ = -1;
  TNodeHit downHit_ = TNodeHit::Nowhere;
};

// The dialog (a QDialog); OK accepts it, Cancel rejects it.
std::unique_ptr<QWidget> MakeOLAPDictFilterView(TOLAPDictFilterModel& model, QWidget* parent = nullptr);

}  // namespace vq

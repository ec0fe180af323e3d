#include "refedit/window/panelwidths.h"

#include <algorithm>

namespace vq {

void TPanelWidths::Fit(int clientWidth, int splitters, int& tree, int& right) const {
  const int room = clientWidth - splitters;
  right = std::max(kMin, std::min(Right, room - 2 * kMin));
  tree = std::max(kMin, std::min(Tree, room - right - kMin));
}

bool TPanelWidths::CanResizeTree(int newTree, int clientWidth, int rightSplitter) {
  return newTree >= kMin && clientWidth - newTree >= 2 * kMin + rightSplitter;
}

bool TPanelWidths::CanResizeRight(int newRight, int tabsWidth) {
  return newRight >= kMin && tabsWidth - newRight >= kMin;
}

}  // namespace vq

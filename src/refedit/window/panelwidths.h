// The widths of the editor window's tree panel, list area and right panel:
// remembered after creation, showing and splitter moves, fitted into the
// window on resize, each at least 95 pixels.
#pragma once

namespace vq {

struct TPanelWidths {
  static constexpr int kMin = 95;
  int Tree = kMin;
  int List = kMin;
  int Right = kMin;

  // Fits the remembered widths into clientWidth less both splitters: the
  // right panel keeps its width where it leaves the others their minimum,
  // the tree its width between kMin and what leaves room for the rest.
  // The results are the window's TreePanelWidth and PropPanelWidth.
  void Fit(int clientWidth, int splitters, int& tree, int& right) const;
  // The left splitter: a tree of at least kMin that leaves two minimum panels and the right splitter.
  static bool CanResizeTree(int newTree, int clientWidth, int rightSplitter);
  // The right splitter: a right panel of at least kMin that leaves kMin of the tabs.
  static bool CanResizeRight(int newRight, int tabsWidth);
};

}  // namespace vq

// A button panel in a window of its own: the panel fills the widget, its
// grid follows the widget's size (cells of at least 100 x 50 pixels), and a
// level with more objects than cells pages with the page-up and page-down
// service buttons. The objects and their faces come from the caller. The
// header stays free of the button classes so that views with their own
// layout types can include it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cashscreen/screenhost.h"

namespace vq {

class TButtonPanel;
class TGCustomButton;

// What a button shows of an object (kShowItemNoColor: no colour of its own).
struct TButtonPanelFace {
  std::string Caption;
  std::int32_t BackColor = 0x1FFFFFFF;
  std::int32_t TextColor = 0x1FFFFFFF;
};

class TButtonPanelWidget : public TScreenHostWidget {
 public:
  explicit TButtonPanelWidget(QWidget* parent = nullptr);
  ~TButtonPanelWidget() override;

  TButtonPanel* Panel() const;
  // The most columns and rows the grid may take (0: as many as fit).
  void SetGridLimit(int columns, int rows);
  // Reads the objects again and shows the first page.
  void Rebuild();
  TObject* FocusedObject() const;
  // Shows the page of the object and focuses its button; false when it is not listed.
  bool FocusObject(TObject* object);
  void RepaintObject(TObject* object);
  // The grid as it is now.
  int Columns() const;
  int Rows() const;
  // What the cells show now, in cell order ("-" for a hidden cell).
  std::vector<std::string> Captions() const;
  // Presses the cell's button as a click would.
  void PressCell(int index);
  // The object of the shown button at that point of the widget; null for a
  // service button, an empty cell or no button.
  TObject* ObjectAt(int x, int y) const;
  // The level's first object on this page, and the level's size.
  int PageStart() const;
  int LevelCount() const;

  std::function<std::vector<TObject*>()> OnGetObjects;
  // False for an object without a face (its button stays empty).
  std::function<bool(TObject* object, TButtonPanelFace& face)> OnGetFace;
  std::function<void(TObject* object)> OnSelect;
  std::function<bool()> OnCanChangeSelection;
  std::function<void(TObject* object)> OnPressed;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TBridge;
  void FitGrid();
  TBridge* bridge_;
  int maxColumns_ = 0, maxRows_ = 0;
};

}  // namespace vq

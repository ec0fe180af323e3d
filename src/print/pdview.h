// The headless geometry of the layout page view: which hit zone of the
// selected object a pointer is in, what dragging a zone to a cell does to the
// object, and the colour rules the view draws with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "print/pdmain.h"

namespace vq {

// Hit zones: 0 none; 1-3 the top edge (left corner, middle, right corner),
// 4-6 the middle band (left edge, inside, right edge), 7-9 the bottom edge;
// 10 the header's end line and 11 the footer's start line of a data band.
int PDHitZone(const TPDRect& pixels, int32_t x, int32_t y);
// The zone of `selected` drawn at `pixels` with rows of `rowHeight` pixels;
// the page (`shown`) itself has none.
int PDHitZoneOf(const TPDObject* selected, const TPDObject* shown, const TPDRect& pixels, int32_t x, int32_t y,
                int32_t rowHeight);
// One drag step of `zone` to cell (cx, cy): the object's rectangle, its
// height (zone 8) or its band's header or footer size (zones 10, 11).
void PDDragZone(TPDObject& object, int zone, int32_t cx, int32_t cy);

// Colour rules on 0x00RRGGBB values.
uint32_t PDLighten(uint32_t rgb);
uint32_t PDDarken(uint32_t rgb);
// White on dark colours, black on light ones.
uint32_t PDContrast(uint32_t rgb);

// The drawing font's size in points at a zoom in percent.
int PDFontPoints(int scale);

// The palette of the page view and of new bands (0x00RRGGBB): 0 the page
// background, 1 the grid dots and page text, 2-13 band colours. All black
// until the designer sets the defaults.
inline constexpr int kPDPaletteSize = 14;
uint32_t PDPaletteColor(int index);
void SetPDPaletteColor(int index, uint32_t rgb);
void SetDefaultPDPalette();
// The next band colour: 3, 4, ... 13, then 2 again.
uint32_t PDNextBandColor();

// The pointer shapes of the page view.
enum class TPDCursor { Default, SizeNWSE, SizeNS, SizeNESW, SizeWE, HandPoint, VSplit, User };
TPDCursor PDZoneCursor(int zone);

// What the page view draws, in pixels and 0x00RRGGBB colours: the widget
// draws it with a painter, tests record it.
class TPDCanvas {
 public:
  virtual ~TPDCanvas() = default;
  virtual void FillRect(const TPDRect& r, uint32_t rgb) = 0;
  // An outline of penWidth pixels inside r.
  virtual void FrameRect(const TPDRect& r, uint32_t rgb, int32_t penWidth) = 0;
  virtual void Rectangle(const TPDRect& r, uint32_t outline, uint32_t fill) = 0;
  // Transparent text whose top-left is at (x, y).
  virtual void Text(int32_t x, int32_t y, const std::string& text, uint32_t rgb) = 0;
  virtual void Dot(int32_t x, int32_t y, uint32_t rgb) = 0;
  virtual void FocusRect(const TPDRect& r) = 0;
  // A button face with a raised frame.
  virtual void ButtonFace(const TPDRect& r) = 0;
  // A memo's shown lines: drawn on a bitmap of r's size filled with
  // background, line i at y = i × rowHeight − 1, in the memo's charset; the
  // bitmap goes into r with background as the transparent colour.
  virtual void MemoLines(const TPDRect& r, const std::vector<std::string>& lines, uint32_t rgb, uint32_t background,
                         int32_t charset, int32_t rowHeight) = 0;
};

// What the pointer's hint says of a layout object: its name, " : " and the
// translated kind a user knows it by ("Memo", "Band", "Page").
std::string PDObjectHint(const TPDObject& object);

// A content line as a memo shows it: cut to width, or aligned in it.
std::string PDShownLine(const std::string& line, int32_t width, TAlignment alignment);

// The page view's state and mouse and key handling, without a widget: the
// widget measures its font (SetMetrics), forwards pixel positions and keys,
// and draws what this model holds.
class TPDListModel {
 public:
  enum TMode { mmIdle = 0, mmRubberBand = 1, mmMoving = 2, mmSizing = 3, mmArmed = 4, mmCreating = 5 };
  struct TCell {
    int32_t X = 0, Y = 0;
    friend bool operator==(const TCell&, const TCell&) = default;
  };

  std::function<void(TPDObject*)> OnObjectChange, OnBeginDragSize, OnDeleteObj;
  // Rectangles in cells from the drag's start cell to its end cell.
  std::function<void(const TPDRect&, bool& accept)> OnPlaceControl;
  std::function<void(const TPDRect&)> OnGetSelection;
  std::function<void()> OnDragSize;
  // The pointer's cell while no button is down.
  std::function<void(int32_t column, int32_t row)> OnMouseMove;
  // Published for the owner, which raises it when it turns the page; the
  // view itself never does.
  std::function<void()> OnPageChanged;
  // Non-zero: the owner's cursor, shown in idle mode instead of the zones'.
  int32_t UserCursor = 0;
  // The pointer's shape and hint (PDObjectHint) after the last move.
  TPDCursor Cursor() const { return cursor_; }
  const std::string& Hint() const { return hint_; }

  void SetMetrics(int32_t cellWidth, int32_t rowHeight);
  int32_t CellWidth() const { return cellWidth_; }
  int32_t RowHeight() const { return rowHeight_; }
  // Shows a container, which also becomes the selected object.
  void SetContainer(TPDContainer* container);
  TPDContainer* Container() const { return container_; }
  void SetSelectedObject(TPDObject* object);
  TPDObject* SelectedObject() const { return selected_; }
  void SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    stale_ = true;
  }
  // The view placed on a form being designed shows a button face only.
  void SetDesignTime(bool designTime) {
    designTime_ = designTime;
    stale_ = true;
  }
  bool DesignTime() const { return designTime_; }
  // Every change of selection, mode or geometry makes the drawing stale;
  // painting makes it fresh. RedrawAll forces the next paint.
  bool Stale() const { return stale_; }
  void RedrawAll() { stale_ = true; }
  // Draws the view of width × height pixels.
  void Paint(TPDCanvas& canvas, int32_t width, int32_t height);
  // Setting arms object creation, clearing ends an arming not yet dragged;
  // reading answers whether the mode is not idle.
  void SetPointCreate(bool arm);
  bool PointCreate() const { return mode_ != mmIdle; }
  TMode Mode() const { return mode_; }
  TCell StartCell() const { return start_; }
  TCell EndCell() const { return end_; }
  // The selected object's rectangle in pixels.
  TPDRect SelectionPixels() const;
  // The hit zone of the selected object at a pixel.
  int ZoneAt(int32_t x, int32_t y) const;

  void LeftDown(int32_t x, int32_t y);
  void MouseMove(int32_t x, int32_t y);
  void LeftUp(int32_t x, int32_t y);
  void RightDown(int32_t x, int32_t y);
  // An arrow key on the selected band or memo (not the shown container,
  // not read-only): one cell of move, or with size one cell more or less
  // width (dx) or height (dy). Refused like a drag to that place; a step
  // that changed the object is reported through OnDragSize.
  void ArrowKey(int32_t dx, int32_t dy, bool size);
  void Escape();
  void Delete();
  // On a left or right edge: fits the memo there to its longest content line,
  // a left edge moving left so the right edge stays.
  void DoubleClick(int32_t x, int32_t y);

 private:
  // Starts moving (zone 5, the object under the pointer) or sizing by the
  // zone taken at the press; nothing in read-only mode.
  void Grab(int32_t x, int32_t y);
  TCell RoundedCell(int32_t x, int32_t y) const;
  TPDObject* ObjectAt(int32_t x, int32_t y) const;
  static TPDRect CellRect(TCell a, TCell b) { return {a.X, a.Y, b.X, b.Y}; }
  TPDRect Pixels(const TPDObject& object) const;
  void PaintGrid(TPDCanvas& canvas, const TPDObject& area, uint32_t rgb) const;
  void PaintBand(TPDCanvas& canvas, TPDBand& band) const;
  void PaintMemo(TPDCanvas& canvas, TPDMemo& memo, uint32_t bandColor) const;

  TPDContainer* container_ = nullptr;
  TPDObject* selected_ = nullptr;
  int32_t cellWidth_ = 8, rowHeight_ = 16;
  bool readOnly_ = false;
  bool designTime_ = false;
  bool stale_ = true;
  TMode mode_ = mmIdle;
  TCell start_, end_, last_, grab_;
  int zone_ = 0;
  TPDCursor cursor_ = TPDCursor::Default;
  std::string hint_;
};

}  // namespace vq

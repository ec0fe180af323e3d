// The bitmap editor's state without its window: the picture and its working
// copy, the drawing tools with their points, the floating selection, undo and
// redo, magnification, resizing and the save questions. The window is a thin
// view over it; tests drive it directly. Questions go through the program's
// dialogs, the spray's dots through its random source. GUI thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "designers/bitmaps/indexedraster.h"

namespace vq {

class TRandomSource;
class TUserDialogs;

enum class TBitmapTool {
  None = 0,
  Pencil,
  Eraser,
  Flood,
  Spray,
  Brush,
  Text,
  Dropper,
  Line,
  Curve,
  Rectangle,
  RoundRect,
  Ellipse,
  Arc,
  Pie,
  Chord,
  Select
};
enum class TPenMode { Copy, Not, Xor };
enum class TFillStyle { Clear, Horizontal, Vertical, CrossHV, Solid, DiagBT, DiagTB, CrossDiag };

enum class TTextAlign { Left, Center, Right };
// The text tool's font: a family, a height in negative pixels, the text's colour.
struct TTextFont {
  std::string Family = "MS Sans Serif";
  int32_t Height = -11;
  TRgb Colour = 0x000000;
  bool Bold = false, Italic = false;
};

struct TBitmapToolInfo {
  const char* Hint;
  double Points;  // input points; 1 draws freehand, the text tool's 1.5 places it with one press
  bool FillBar, SprayBar, WidthBar;
};
const TBitmapToolInfo& BitmapToolInfo(TBitmapTool tool);

// The answer to "The image was modified. Save changes?"; Cancel first, so an
// unattended program abandons.
enum class TSaveAnswer { Cancel, Yes, No };
// Asks the question with Yes, No and Cancel (shown through RunModal).
TSaveAnswer AskSaveChanges(const std::string& question);

inline constexpr int32_t kMaxUndoSnapshots = 11;
inline constexpr int32_t kDragSizeLimit = 200;
inline constexpr TRgb kTransparentColour = 0xFF00FF;

class TBitmapEditModel {
 public:
  // A new picture: white, 32 x 32 at 8 bits per pixel, "Noname.bmp", Scale 2, the pencil.
  // dialogs ask to save, for the file and before the picture shrinks; the
  // spray draws its dots from random.
  TBitmapEditModel(TUserDialogs& dialogs, TRandomSource& random);
  TUserDialogs& Dialogs() const { return dialogs_; }

  const TIndexedRaster& Picture() const { return picture_; }
  // The working copy while a shape is entered or a selection floats, else the picture.
  const TIndexedRaster& Shown() const;
  // Modal use: takes a copy of the picture, refreshed not as new.
  void SetPicture(const TIndexedRaster& picture);

  // After New, Open, properties and resizing: for a new picture the history is
  // cleared, the name is "Noname.bmp" and the picture white; every snapshot
  // becomes the picture; modified is the opposite of newPicture.
  void Refresh(bool newPicture, const std::string& fileName = {});
  // "V-Adavo <name WxH>", with the dragged size while an edge is dragged.
  std::string Caption() const;
  const std::string& FileName() const { return fileName_; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // New picture of that size and depth, after the save question. False when abandoned.
  bool New(int32_t width, int32_t height, int32_t bitsPerPixel);
  // Reads the file (raising EInvalidGraphic, the picture unchanged) after the save question.
  bool Open(const std::string& fileName);
  // The reading part of Open, without the question.
  void Load(const std::string& fileName);
  // Save to the file name, or Save As for a new picture. False when cancelled.
  bool Save();
  bool SaveAs();
  // The save question when modified; false abandons the asking action. Yes
  // with a cancelled save dialog abandons it too and the picture stays modified.
  bool AskToSave();

  // Undo history of at most kMaxUndoSnapshots pictures, newest first.
  void TakeSnapshot();
  void Undo();
  void Redo();
  bool CanUndo() const { return undoPosition_ != 0; }
  bool CanRedo() const { return int32_t(history_.size()) > undoPosition_; }
  int32_t HistoryLength() const { return int32_t(history_.size()); }

  int32_t Scale() const { return scale_; }
  void SetScale(int32_t scale);
  bool Grid() const { return grid_; }
  void SetGrid(bool on) { grid_ = on; }
  // The grid is drawn only above 3.
  bool GridDrawn() const { return grid_ && scale_ > 3; }

  // Resizing by the edge: the size a drag asks for, limited to the larger of
  // kDragSizeLimit and the picture's side. ResizeTo asks the loss question when
  // a side shrinks; false when the user says No.
  QSize DragSize(QSize wanted) const;
  bool ResizeTo(QSize size);
  // The drag of an edge of the 1:1 view, in content points of its scroll
  // box (the view at 0, 0, view its size). EdgeAt names the edge within 5
  // pixels of a point: 1 right, 2 bottom, 3 the corner, 0 none. A press
  // there starts the drag; each move gives the view's new size (the point
  // less the press's offset, through DragSize, only the edge's sides); the
  // release resizes the picture, and answers false with the size back when
  // the user refuses the loss (a size unchanged resizes nothing).
  static int32_t EdgeAt(QPoint content, QSize view);
  bool StartEdgeDrag(QPoint content, QSize view);
  QSize EdgeDragTo(QPoint content);
  bool EndEdgeDrag();
  // The edge being dragged, 0 while none; the view's size the drag asks for.
  int32_t DragEdge() const { return dragEdge_; }
  QSize DraggedSize() const { return dragSize_; }

  // Tools and the mouse, in picture pixels.
  TBitmapTool Tool() const { return tool_; }
  void ChooseTool(TBitmapTool tool);
  // corner (1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left) is the
  // selection's corner under the mouse: a press inside the selection then
  // stretches it by that corner instead of moving it.
  void Press(QPoint point, bool left, int32_t corner = 0);
  void Move(QPoint point, bool shift);
  void Release(bool left);
  void EndOperation();
  int32_t EnteredPoints() const { return entered_; }
  QPoint Point(int32_t i) const { return points_[size_t(i)]; }
  QPoint Current() const { return current_; }

  TRgb Pen() const { return pen_; }
  TRgb Brush() const { return brush_; }
  void SetPen(TRgb colour) { pen_ = colour & 0xFFFFFF; }
  void SetBrush(TRgb colour) { brush_ = colour & 0xFFFFFF; }
  void SetPenMode(TPenMode mode) { penMode_ = mode; }
  void SetFill(TFillStyle fill) { fill_ = fill; }
  void SetWidth(int32_t width) { width_ = width; }
  void SetSpraySize(int32_t size) { spraySize_ = size; }

  // The floating selection.
  bool SelectionExists() const { return selection_; }
  // The corner whose frame corner on a view of scale lies within 5 pixels of
  // the view point in both directions, tested top-left, bottom-right,
  // top-right, bottom-left; 0 for none or without a selection.
  int32_t SelectionCorner(QPoint viewPoint, int32_t scale) const;
  bool Resizing() const { return resizing_ != 0; }
  // The floating selection follows the mouse.
  bool MovingSelection() const { return moving_; }
  QRect SelectionRect() const { return selectionRect_.normalized(); }
  const TIndexedRaster& Floating() const { return floating_; }
  void SelectAll();
  void Paste(const TIndexedRaster& piece);
  void Cut();

  // The text tool: a press outside the floating text commits it and starts
  // a new, empty text there; the text window's changes lay the text out as
  // the floating piece at P1 (the first change of a text takes an undo
  // snapshot). The picture takes the text on commit.
  bool TextStarted() const { return textStarted_; }
  const std::vector<std::string>& TextLines() const { return textLines_; }
  void SetText(std::vector<std::string> lines, const TTextFont& font, TTextAlign align);

  // "[x; y]" with the pixel's colour or " : (Trasparent)"; "[---, ---]" off the views.
  std::string PointStatus(bool overView) const;
  // The input points of the tool, "(...)"; empty for a tool with no points.
  std::string PointsStatus() const;
  // The palette strip: up to 245 entries, achromatic first.
  std::vector<TRgb> PaletteStrip() const;

 private:
  void Draw(bool commit);
  void DrawShape(TIndexedRaster& target);
  void DrawText(TIndexedRaster& target);
  void LayoutText();
  void CommitSelection();
  void Lift();
  int32_t PointCount() const;

  TUserDialogs& dialogs_;
  TRandomSource& random_;
  TIndexedRaster picture_, working_, floating_;
  QRect selectionRect_;
  bool selection_ = false;
  std::deque<TIndexedRaster> history_;  // newest first
  int32_t undoPosition_ = 0;
  TIndexedRaster redoTop_;
  std::string fileName_;
  bool modified_ = false;
  int32_t scale_ = 2;
  bool grid_ = false;
  TBitmapTool tool_ = TBitmapTool::Pencil;
  std::array<QPoint, 4> points_{};
  QPoint current_;
  int32_t entered_ = 0;
  bool held_ = false, leftHeld_ = false, moving_ = false;
  int32_t resizing_ = 0;  // the corner being dragged
  int32_t dragEdge_ = 0;
  QPoint dragOffset_;
  QSize dragSize_;
  bool textStarted_ = false;
  std::vector<std::string> textLines_;
  TTextFont textFont_;
  TTextAlign textAlign_ = TTextAlign::Left;
  TRgb pen_ = 0x000000, brush_ = 0xFFFFFF;
  TPenMode penMode_ = TPenMode::Copy;
  TFillStyle fill_ = TFillStyle::Clear;
  int32_t width_ = 1, spraySize_ = 6;
};

}  // namespace vq

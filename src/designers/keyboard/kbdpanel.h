// The picture of a station's programmable keyboard, headless: keys with
// rectangles in 0.1 mm (254 per inch) shown at a zoom factor, their shared
// character cells and part rectangles, the content size, scrolling, the
// selection moved by the arrow keys and the start of a drag. It knows nothing
// of layouts; its owner fills and refreshes the keys. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/canvas.h"

namespace vq {

class TvqKbdPanel;
class TKbdCanvas;

// The fit font (see ui/textfit.h) of the keys' captions.
inline constexpr int kKeyCaptionFont = 9;

enum TvqKbdItemMode { kbdimCaption, kbdimImage };

// A rectangle in layout units, right and bottom exclusive.
using TKbdRect = TScreenRect;

// The parts of a key in layout units, computed for the panel's cells.
struct TKbdKeyParts {
  TKbdRect Caption;
  TKbdRect Chars;  // empty without characters
  TKbdRect Image;
  int32_t CharHeight = 0;
  // The caption wrapped into its rectangle at the largest height that fits
  // (font kind 9); no lines when nothing fits.
  std::vector<std::string> CaptionLines;
  int32_t CaptionHeight = 0;
};

class TvqKbdItem {
 public:
  explicit TvqKbdItem(TvqKbdPanel* panel, int32_t keyObject) : panel_(panel), keyObject_(keyObject) {}

  int32_t KeyObject() const { return keyObject_; }
  const TKbdRect& Rect() const { return rect_; }
  int32_t Left() const { return rect_.Left; }
  int32_t Top() const { return rect_.Top; }
  int32_t Width() const { return rect_.Width(); }
  int32_t Height() const { return rect_.Height(); }
  // One setter for all four; negative sizes are stored as their absolute
  // values. A change makes the panel recount its character cells.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetLeft(int32_t v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int32_t v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int32_t v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int32_t v) { SetBounds(Left(), Top(), Width(), v); }

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& value);
  TvqKbdItemMode Mode() const { return mode_; }
  void SetMode(TvqKbdItemMode value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor value);
  // One character each; '\0' means none.
  char MainChar() const { return mainChar_; }
  void SetMainChar(char value);
  char AltChar() const { return altChar_; }
  void SetAltChar(char value);
  // The picture shown in image mode (a copy); null for none.
  const QImage& Image() const { return image_; }
  void SetImage(const QImage& image);
  bool HasImage() const { return !image_.isNull(); }

  // Caption empty, caption mode, white, black border and text, no
  // characters, no image.
  void Reset();
  // The key's parts for the panel's cells (cached until the key changes).
  const TKbdKeyParts& Parts() const;

 private:
  friend class TvqKbdPanel;
  void Changed(bool layout);

  TvqKbdPanel* panel_;
  int32_t keyObject_;
  TKbdRect rect_;
  std::string caption_;
  TvqKbdItemMode mode_ = kbdimCaption;
  TColor color_ = clWhite;
  TColor borderColor_ = 0;
  TColor textColor_ = 0;
  char mainChar_ = 0;
  char altChar_ = 0;
  QImage image_;
  mutable bool partsValid_ = false;
  mutable TKbdKeyParts parts_;
};

// The colours of the characters; clNone backgrounds are transparent.
struct TvqKbdColors {
  TColor SelBorder = 0;
  TColor MainCharColor = 0xFF0000;
  TColor AltCharColor = 0x0000FF;
  TColor MainCharBack = clNone;
  TColor AltCharBack = clNone;
};

// The character cell of a key side s (layout units): 0 below 12, else the
// larger of s div 3 and 7.
int32_t KbdCharCell(int32_t side);
// round(value * ppi / 254): layout units to printer pixels.
int32_t KbdToPrinter(int32_t value, int32_t ppi);

class TvqKbdPanel {
 public:
  enum class TArrow { Left, Up, Right, Down };

  TvqKbdPanel();
  ~TvqKbdPanel();
  TvqKbdPanel(const TvqKbdPanel&) = delete;
  TvqKbdPanel& operator=(const TvqKbdPanel&) = delete;

  // Told when the picture needs painting again (a key or everything);
  // silent while updating.
  std::function<void()> OnInvalidate;
  // The selection changed (null: none).
  std::function<void(TvqKbdItem*)> OnSelectItem;
  // Whether the selected key may be dragged; unset allows every key.
  std::function<bool(TvqKbdItem*)> OnCanDrag;

  // The key with that key object, added when missing.
  TvqKbdItem* ItemFor(int32_t keyObject);
  TvqKbdItem* FindItem(int32_t keyObject) const;
  // The first key whose display rectangle holds the point (display
  // coordinates: client coordinates less the frame, plus the scroll offsets).
  TvqKbdItem* ItemAt(int32_t x, int32_t y) const;
  int32_t Count() const { return int32_t(items_.size()); }
  TvqKbdItem* Item(int32_t index) const;
  void Clear();

  // Nested; the last end recounts sizes and cells and repaints.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  bool Updating() const { return updating_ > 0; }

  TvqKbdItem* Selected() const { return Item(selected_); }
  // Tells OnSelectItem and scrolls the key into view.
  void SelectItem(TvqKbdItem* item);
  // Without telling OnSelectItem.
  void SetSelectedQuietly(TvqKbdItem* item);
  // The nearest key in that direction from the selected key's centre, or the
  // first key without a selection; null when there is none.
  TvqKbdItem* NearestItem(TArrow direction) const;
  // Selects the nearest key in that direction; none there keeps the selection.
  void MoveSelection(TArrow direction);
  // A drag may start with a selected key that OnCanDrag allows.
  bool CanStartDrag() const;

  // Values of 0 or less become 1; keeps the selected key visible.
  int32_t Factor() const { return factor_; }
  void SetFactor(int32_t value);
  int32_t FrameWidth() const { return frameWidth_; }
  void SetFrameWidth(int32_t value);
  const TvqKbdColors& Colors() const { return colors_; }
  // Copies the character colours, not SelBorder.
  void AssignCharColors(const TvqKbdColors& value);
  void SetSelBorder(TColor value);

  // The smallest non-zero cells over all keys (layout units).
  int32_t CellWidth() const { return cellWidth_; }
  int32_t CellHeight() const { return cellHeight_; }

  // The background outside the keys (resolved RGB).
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  // Whether the control has the focus: the selected key shows a focus frame.
  bool Focused() const { return focused_; }
  void SetFocused(bool value);

  // Paints the keys. Mode kPaintPrint maps layout units at the canvas's
  // pixels per inch and paints every key with a black frame around the
  // content; any other mode paints the screen at the factor, frame and
  // scrolling, only keys meeting the canvas's clip box, and the background
  // around them. Nothing while updating (screen only).
  static constexpr int kPaintPrint = 2;
  void PaintTo(TKbdCanvas& canvas, int32_t x, int32_t y, int mode);
  // The size of the content when printed at ppi.
  TScreenSize PrintContentSize(int32_t ppi) const;

  // A key's rectangle on screen at the factor, before frame and scrolling.
  TKbdRect DisplayRect(const TvqKbdItem& item) const;
  TScreenSize ContentSize() const;

  // The visible client size; scroll positions stay within content less page.
  void SetClientSize(int32_t width, int32_t height, int32_t scrollBarWidth, int32_t scrollBarHeight);
  int32_t ScrollX() const { return scrollX_; }
  int32_t ScrollY() const { return scrollY_; }
  void ScrollTo(int32_t x, int32_t y);
  // Scrolls so that the key is visible.
  void MakeVisible(const TvqKbdItem* item);
  // Where a key is painted in the client area.
  TKbdRect ClientRect(const TvqKbdItem& item) const;

 private:
  friend class TvqKbdItem;
  void ItemChanged(bool cells);
  void Recount();
  void Invalidate();
  int32_t IndexOf(const TvqKbdItem* item) const;

  std::vector<std::unique_ptr<TvqKbdItem>> items_;
  int updating_ = 0;
  int32_t selected_ = -1;
  int32_t cellWidth_ = 0;
  int32_t cellHeight_ = 0;
  int32_t factor_ = 1;
  int32_t frameWidth_ = 2;
  TvqKbdColors colors_;
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  int32_t scrollBarWidth_ = 0;
  int32_t scrollBarHeight_ = 0;
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  TColor color_ = clWhite;
  bool focused_ = false;
};

}  // namespace vq

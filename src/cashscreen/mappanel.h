// The hall-plan map: the tables of a hall plan as items on a picture. Each
// item sits at a point with its image centred there, a round touch zone and
// a caption beside the zone; the panel hit-tests, selects by mouse and arrow
// keys, moves items by arrow keys with a modifier or by dragging, and keeps
// each item in step with the table it stands for through its events. The
// drag runs inside the panel as its own state (no nested event loop): the
// panel draws the moved item's image and drops it at the centre of the moved
// bounds. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/savingpanel.h"
#include "cashscreen/vkeys.h"
#include "domain/meta/stationenums.h"

namespace vq {

class TMapItem;
class TMapPanel;

VQ_ENUM(TDragMode, dmManual, dmAutomatic);
VQ_EVENT(TMapGetImageEvent, void(TObject* Sender, std::int32_t ImageIndex, TBMP* Image));
VQ_EVENT(TMapGetItemTextEvent, void(TObject* Sender, std::int32_t Ident, std::string& AText));
VQ_EVENT(TMapItemEvent, void(TObject* Sender, TMapItem* Item));
VQ_EVENT(TMapItemPropEvent, void(TObject* Sender, TMapItem* Item, const std::string& PropName, bool& Synchronizing));

// How an item is drawn.
enum class TMapItemState { Normal, Hover, Selected };

class TMapItem : public TCollectionItem {
  VQ_OBJECT(TMapItem, TCollectionItem)

 public:
  explicit TMapItem(TCollection* collection = nullptr);
  ~TMapItem() override;

  std::int32_t Ident() const { return ident_; }
  void SetIdent(std::int32_t value) { ident_ = value; }
  std::int32_t Left() const { return x_; }
  std::int32_t Top() const { return y_; }
  void SetLeft(std::int32_t value) { SetPosition(value, y_); }
  void SetTop(std::int32_t value) { SetPosition(x_, value); }
  // Nothing when unchanged; otherwise the old bounds are repainted, the point
  // stored, OnItemMoved told, and the layout recomputed.
  void SetPosition(std::int32_t x, std::int32_t y);
  std::int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(std::int32_t value);
  const std::string& Text() const { return text_; }
  // Also pulls the item inside the panel (KeepInside).
  void SetText(const std::string& value);
  TMapItemTextAlign TextAlign() const { return textAlign_; }
  void SetTextAlign(TMapItemTextAlign value);
  screen::TColor FontColor() const { return screen::TColor(fontColor_); }
  void SetFontColor(screen::TColor value);
  TFontType FontType() const { return fontType_; }
  // The automatic types are ignored.
  void SetFontType(TFontType value);
  std::int32_t TouchRange() const { return touchRange_; }
  // Kept within 10..150.
  void SetTouchRange(std::int32_t value);
  screen::TColor TouchZoneColor() const { return screen::TColor(touchZoneColor_); }
  void SetTouchZoneColor(screen::TColor value);
  // True only with a panel that has OnSynchronize and the own flag on.
  bool Synchronized() const;
  // True runs OnSynchronize inside an update and sets the flag again; false clears it.
  void SetSynchronized(bool value);
  TBMP* Image() const { return image_.get(); }
  // Copies the bitmap; always recomputes the layout.
  void SetImage(TBMP* value);

  // Marks the layout dirty (clearing the synchronised flag when the panel
  // says propName is one synchronisation owns) and recomputes it unless the
  // panel is inside an update.
  void Changed(const std::string& propName);
  // Recomputes the layout as if it were dirty.
  void Recalc();
  // Pulls the image and caption inside the panel's border (the touch zone may overhang).
  void KeepInside();
  // Whether the panel's OnIsSynchronizing counts propName as synchronised.
  bool IsSynchronizing(const std::string& propName) const;

  TMapPanel* Panel() const;
  // The layout in panel client coordinates.
  const TScreenRect& ImageRect() const { return imageRect_; }
  const TScreenRect& TextRect() const { return textRect_; }
  const TScreenRect& TouchRect() const { return touchRect_; }
  const TScreenRect& Bounds() const { return bounds_; }
  const std::string& DisplayText() const { return displayText_; }
  bool Dirty() const { return dirty_; }
  // The key colour of the touch-zone bitmap: 0xFFFFFE for a white zone, else white.
  TColor ZoneKeyColor() const;
  // The touch-zone bitmap: the key colour with the filled circle (null without a zone).
  const QImage& ZoneBitmap() const { return zoneBitmap_; }

  // Draws the item shifted by (dx, dy) on the panel's canvas.
  void Draw(std::int32_t dx, std::int32_t dy, bool frame, bool zone, bool blend, TMapItemState state);
  void Assign(TPersistent* source) override;

  // Streaming: Text and Image only without the panel's handlers.
  bool TextStored() const;
  bool ImageStored() const;

 private:
  void RecalcLayout();
  void BuildZonePictures();

  std::int32_t ident_ = 0;
  std::int32_t x_ = 0, y_ = 0;
  std::int32_t imageIndex_ = 0;
  std::string text_;
  TMapItemTextAlign textAlign_ = mtaCenter;
  std::int32_t fontColor_ = 0;
  TFontType fontType_ = ftFixed13;
  std::int32_t touchRange_ = 25;
  std::int32_t touchZoneColor_ = 0x0000FF;
  std::unique_ptr<TBMP> image_;
  bool dirty_ = true;
  bool synchronized_ = true;
  std::string displayText_;
  QImage zoneBitmap_;
  // Pictures drawn through the canvas: the image with its key colour left
  // out, the zone blended at 150 of 255, the zone plain, and its outline.
  IPtr<TReusableBitmap> shownImage_, zoneBlended_, zonePlain_, zoneOutline_;
  TScreenRect imageRect_, textRect_, touchRect_, bounds_;
};

class TMapItems : public TCollection {
  VQ_OBJECT(TMapItems, TCollection)

 public:
  explicit TMapItems(TMapPanel* panel = nullptr);
  TMapItem* Items(int index) const { return static_cast<TMapItem*>(TCollection::Items(index)); }
  TMapPanel* Panel() const { return panel_; }
  TPersistent* GetOwner() const override;

 private:
  TMapPanel* panel_;
};

class TMapPanel : public TSavingPanel {
  VQ_OBJECT(TMapPanel, TSavingPanel)

 public:
  explicit TMapPanel(TComponent* owner = nullptr);
  ~TMapPanel() override;

  // A new item for ident, put first.
  TMapItem* AddItem(std::int32_t ident);
  // Null outside 0..count - 1.
  TMapItem* GetItem(int index) const;
  int GetItemCount() const { return items_->Count(); }
  // Frees every item, last first, inside one update.
  void ClearItems();
  TMapItems* MapItems() const { return items_.get(); }
  void SetMapItems(TMapItems* value) { items_->Assign(value); }

  // The panel's and the map's own update; the end recomputes the dirty items once.
  void BeginUpdate();
  void EndUpdate() override;
  int MapUpdateCount() const { return mapUpdateCount_; }
  // With allItems every item is marked changed; then, outside an update, the
  // dirty items are recomputed and the panel repainted.
  void InvalidateLayout(bool allItems);

  bool ShowFrames() const { return showFrames_; }
  void SetShowFrames(bool value);
  bool ShowTouch() const { return showTouch_; }
  void SetShowTouch(bool value);
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode value) { dragMode_ = value; }
  void SetColor(std::int32_t value) override;
  void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override;

  TMapItem* Selected() const { return selected_; }
  TMapItem* HoverItem() const { return hover_; }
  TMapItem* DraggedItem() const { return dragged_; }
  // Answers whether the selection changed (OnSelectItem told then).
  bool SelectItem(TMapItem* item);
  // The first item in index order whose bounds hold the point.
  TMapItem* ItemAtPoint(std::int32_t x, std::int32_t y) const;
  static bool InTouchRange(const TMapItem* item, std::int32_t x, std::int32_t y);
  // Of the items whose circle holds the point: the nearest point, then the
  // largest range, then the lowest index; null for none.
  TMapItem* TouchedItemAt(std::int32_t x, std::int32_t y) const;
  // The item an arrow key selects from (x, y): key is kVKLeft .. kVKDown.
  TMapItem* NearestItemInDirection(int key, std::int32_t x, std::int32_t y) const;

  // The drag of an item inside the panel, pressed at (pressX, pressY).
  // Moves beyond the host's start-drag distance begin it by themselves.
  void StartItemDrag(TMapItem* item, std::int32_t pressX, std::int32_t pressY);
  void DragMoveTo(std::int32_t x, std::int32_t y);
  // Puts the item first, its point at the centre of its bounds moved by (x, y) - press.
  void DropDraggedItem(std::int32_t x, std::int32_t y);
  void CancelDrag();

  // Key handling: Escape and the arrows, Shift or Ctrl moving by a pixel.
  bool HandleKey(std::int32_t& key, bool altHeld) override;
  // Mouse: press selects and remembers the click candidate; release inside the
  // candidate's circle clicks it; moves track the hover item and the drag.
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseMove(std::int32_t x, std::int32_t y) override;
  void DoMouseUp(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;
  void PaintContent() override;

  // For the items: invalidation of a rectangle and the item-removal bookkeeping.
  void InvalidateItemRect(const TScreenRect& r);
  void ItemRemoved(TMapItem* item);
  TMapItem* MovingItem() const { return moving_; }
  void SetMovingItem(TMapItem* item) { moving_ = item; }
  bool Destroying() const { return destroying_; }
  // Asks a scroller parent to bring the selected item into view.
  void ScrollSelectionIntoView();

  TMapGetImageEvent OnGetImage;
  TMapGetItemTextEvent OnGetItemText;
  TMapItemEvent OnSelectItem, OnItemMoved, OnClickItem, OnSynchronize;
  TMapItemPropEvent OnIsSynchronizing;
  // Replacing a handler with another recomputes every item.
  void SetOnGetImage(TMapGetImageEvent value);
  void SetOnGetItemText(TMapGetItemTextEvent value);

 protected:
  void WndProc(TScreenMessage& message) override;

 private:
  void RecalcDirtyItems();
  void InvalidateItem(TMapItem* item);

  std::unique_ptr<TMapItems> items_;
  int mapUpdateCount_ = 0;
  bool showFrames_ = false;
  bool showTouch_ = false;
  bool destroying_ = false;
  TDragMode dragMode_ = dmManual;
  std::uint32_t keyShift_ = 0;
  TMapItem* selected_ = nullptr;
  TMapItem* hover_ = nullptr;
  TMapItem* dragged_ = nullptr;
  TMapItem* moving_ = nullptr;
  TMapItem* clickCandidate_ = nullptr;
  TMapItem* dragCandidate_ = nullptr;
  std::int32_t pressX_ = 0, pressY_ = 0;
  std::int32_t dragX_ = 0, dragY_ = 0;
};

// The panel the hall-plan editor places: 400 x 300 at the origin.
class THallPlanMapPanel : public TMapPanel {
  VQ_OBJECT(THallPlanMapPanel, TMapPanel)

 public:
  explicit THallPlanMapPanel(TComponent* owner = nullptr);
};

// The scroll box the hall-plan editor puts a map panel in: the panel sits at
// minus the scroll positions, and selecting an item scrolls it into view.
class TMapPanelScroller : public TBasePanel {
  VQ_OBJECT(TMapPanelScroller, TBasePanel)

 public:
  explicit TMapPanelScroller(TComponent* owner = nullptr);
  std::int32_t HorzPosition() const { return horz_; }
  std::int32_t VertPosition() const { return vert_; }
  // Kept within 0 .. the child's size less the client size; the child moves.
  void SetScrollPositions(std::int32_t horz, std::int32_t vert);
  // The margins kept around a rectangle scrolled into view (the scroll bars' margins).
  std::int32_t HorzMargin = 0;
  std::int32_t VertMargin = 0;
  // For a map panel: its selected item's bounds, widened by the margins,
  // come into the client area (nothing while either is loading).
  void AutoScrollInView(TVisualComponent* control);

 private:
  std::int32_t horz_ = 0, vert_ = 0;
};

// The distance a press must travel before a drag starts (the host's setting).
std::int32_t StartDragDistance();

// Registers the map classes for streaming (part of RegisterCashScreenClasses).
void RegisterMapPanelClasses();

}  // namespace vq

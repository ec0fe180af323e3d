// The multi-line text panel of the cash screens: lines of a fixed height,
// optional word wrap, a thin scroll bar of its own when the text is taller
// than the panel, and scrolling by keys, by dragging the text and by tapping
// or dragging the bar. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bpanels.h"
#include "rtl/stringlist.h"

namespace vq {

// A string list whose element assignment first appends empty strings until
// the index exists, all inside one update.
class tAutoIncrementStringList : public TStringList {
  VQ_OBJECT(tAutoIncrementStringList, TStringList)

 public:
  void Put(int index, const std::string& s) override;
};

class TGStaticText : public TGFontPanel {
  VQ_OBJECT(TGStaticText, TGFontPanel)

 public:
  explicit TGStaticText(TComponent* owner = nullptr);
  ~TGStaticText() override;

  tAutoIncrementStringList* Lines() const { return lines_.get(); }
  // Copies the strings.
  void SetLines(tAutoIncrementStringList* value);
  std::int32_t LineHeight() const { return lineHeight_; }
  void SetLineHeight(std::int32_t value);
  std::int32_t ScrollBarWidth() const { return scrollBarWidth_; }
  void SetScrollBarWidth(std::int32_t value) { scrollBarWidth_ = value; }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // The index of the first shown line.
  std::int32_t TopLine() const { return topLine_; }
  // Lines that fit (Height div LineHeight).
  std::int32_t VisibleLines() const;
  // The largest top line.
  std::int32_t MaxTopLine() const;
  bool ScrollBarShown() const;
  // Moves the top line by delta within 0..MaxTopLine; repaints and fires OnScroll when it moved.
  void ScrollBy(std::int32_t delta);

  void ScaleBounds(int divY, int mulY, int divX, int mulX) override;
  TVisualComponent* PressAt(std::int32_t x, std::int32_t y, std::int32_t flags) override;
  bool HandleKey(std::int32_t& key, bool altHeld) override;
  void PaintContent() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseMove(std::int32_t x, std::int32_t y) override;
  void DoMouseUp(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;

  TNotifyEvent OnScroll, OnScrollScript;

 private:
  void LinesChanged();
  void DragScroll(std::int32_t x, std::int32_t y);
  // Cuts every line into pieces no wider than width (at least one character each).
  void Wrap(std::int32_t width);

  std::unique_ptr<tAutoIncrementStringList> lines_;
  std::int32_t lineHeight_ = 20;
  bool wordWrap_ = false;
  std::int32_t scrollBarWidth_ = 12;
  std::int32_t topLine_ = 0;
  bool pressed_ = false;
  std::int32_t pressedX_ = 0, pressedY_ = 0, pressedOffset_ = 0;
};

}  // namespace vq

// The saving panel: a container whose content is a design document (a hall
// plan, a receipt format, a selector page) kept as one text. It writes itself
// and its children as a component stream and reads such a text back in place
// of its children; at design time it draws an alignment grid and switches
// the design mode of everything on it. Also the show item that keeps its own
// look. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cashscreen/bbuttons.h"
#include "ui/shitem.h"

namespace vq {

class TSavingPanel : public TGBMPPanel {
  VQ_OBJECT(TSavingPanel, TGBMPPanel)

 public:
  explicit TSavingPanel(TComponent* owner = nullptr);

  // The panel and its children in the text form of the component stream.
  void SaveToString(std::string& text);
  std::string SaveToString() {
    std::string text;
    SaveToString(text);
    return text;
  }
  // Frees every child, then reads text (binary or text component stream, else
  // the program's object stream) into the panel. Only cash-screen classes are
  // created; reading errors pass on, the children freed before stay gone.
  void LoadFromString(const std::string& text);
  // Frees every child control, last first.
  void ClearChildren();

  // Nothing when unchanged; otherwise the panel colour, then OnColorChange.
  void SetColor(std::int32_t value) override;
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool value);
  std::int32_t GridStep() const { return gridStep_; }
  void SetGridStep(std::int32_t value);

  // Design mode of the panel and of every visual component of its owner that
  // lies inside it (through a chain of visual components), in the owner's order.
  void SetDesigningTree(bool designing, bool setChildren);
  // Who owns components read while designing: the panel's owner then, else the panel.
  TComponent* GetChildOwner();
  // At design time the owner's visual components whose parent is the panel.
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  // A name another component of the owner carries becomes its base (trailing
  // digits dropped) plus the first free number.
  void SetName(const std::string& name) override;

  void PaintFrame() override;

  // Told after the colour changed (the selector designer's).
  std::function<void(TSavingPanel*)> OnColorChange;

 private:
  bool showGrid_ = false;
  std::int32_t gridStep_ = 0;
};

// The dot positions of the alignment grid along a side of size pixels:
// step - 1, 2 x step - 1, ... below size + step - 1 (none for a step below 1).
std::vector<std::int32_t> GridDotPositions(std::int32_t size, std::int32_t step);

// A show item that stores its own text, colours, picture and style.
class TCShowItem : public TShowItem {
  VQ_OBJECT(TCShowItem, TShowItem)

 public:
  std::string Text;
  std::int32_t Color = 0;
  IPtr<tNewReusableBitmap> Picture;
  std::int32_t FontColor = 0;
  TButtonStyle ButtonStyle = bsPictureTop;

  std::string DoGetCaption() const override { return Text; }
  std::int32_t DoGetBackColor() const override { return Color; }
  IPtr<tNewReusableBitmap> DoGetPicture() const override { return Picture; }
  std::int32_t DoGetTextColor() const override { return FontColor; }
  std::uint8_t DoGetFlags() const override { return static_cast<std::uint8_t>(ButtonStyle); }
  void SetCaption(const std::string& value) override { Text = value; }
  void SetBackColor(std::int32_t value) override { Color = value; }
  void SetPicture(IPtr<tNewReusableBitmap> value) override { Picture = std::move(value); }
  void SetTextColor(std::int32_t value) override { FontColor = value; }
  void SetFlags(std::uint8_t value) override { ButtonStyle = static_cast<TButtonStyle>(value); }
};

// Registers the container classes for streaming (part of RegisterCashScreenClasses).
void RegisterCashScreenContainers();

}  // namespace vq

// The panel that holds a check-view format: its line formats, the five colour
// schemes that colour items by their state, the line table built after each
// load, the designer's hit test, and the shared list of formats (one per
// format key) that view items without a view draw with. The stored format is
// the component stream of a TDfmFormat; reading it creates only the format
// classes. GUI thread only: the shared list is not guarded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "checkview/checkfmt.h"
#include "checkview/savingbase.h"

namespace vq {

class TDrawItem;
class TCheckView;

class TColorScheme : public TPersistent {
  VQ_OBJECT(TColorScheme, TPersistent)

 public:
  TColorScheme() = default;
  TColorScheme(std::int32_t color, std::int32_t fontColor, std::int32_t selColor, std::int32_t selFontColor)
      : Color(color), FontColor(fontColor), SelColor(selColor), SelFontColor(selFontColor) {}
  screen::TColor Color{0}, FontColor{0}, SelColor{0}, SelFontColor{0};
  // Copies the four colours; anything else fails as TPersistent's Assign does.
  void Assign(TPersistent* source) override;
};

class TFormatPanel : public TFormatPanelBase {
  VQ_OBJECT(TFormatPanel, TFormatPanelBase)

 public:
  explicit TFormatPanel(TComponent* owner = nullptr);
  ~TFormatPanel() override;

  TColorScheme* ColorScheme() const { return schemes_[0].get(); }
  TColorScheme* PrintedScheme() const { return schemes_[1].get(); }
  TColorScheme* FixedScheme() const { return schemes_[2].get(); }
  TColorScheme* ClosedScheme() const { return schemes_[3].get(); }
  TColorScheme* DeletedScheme() const { return schemes_[4].get(); }
  void SetColorScheme(TColorScheme* v) { schemes_[0]->Assign(v); }
  void SetPrintedScheme(TColorScheme* v) { schemes_[1]->Assign(v); }
  void SetFixedScheme(TColorScheme* v) { schemes_[2]->Assign(v); }
  void SetClosedScheme(TColorScheme* v) { schemes_[3]->Assign(v); }
  void SetDeletedScheme(TColorScheme* v) { schemes_[4]->Assign(v); }

  // The width of the first line format (its own without one); writing sets both.
  std::int32_t FormatWidth() const;
  void SetFormatWidth(std::int32_t value);

 private:
  std::array<std::unique_ptr<TColorScheme>, 5> schemes_;
};

class TDfmFormat : public TFormatPanel {
  VQ_OBJECT(TDfmFormat, TFormatPanel)

 public:
  explicit TDfmFormat(TComponent* owner = nullptr);

  std::int32_t FormatKey = 0;
  TLineFormat* GetLine(int No) const { return No >= 0 && No < 256 ? lines_[static_cast<size_t>(No)] : nullptr; }
  TLineFormat* FirstLine() const { return firstLine_; }
  std::int32_t GetFirstLineWidth() const;
  // Key 7 or 40 and line 10 exists, visible and enabled.
  bool HasPostLine() const;
  // The element (or container) under Point in the painted preview of Item, or null.
  TxFormat* FindFormatAt(TDrawItem* Item, std::int32_t X, std::int32_t Y, TCheckView* View);
  // Rebuilds the line table.
  void Loaded() override;
  // Forgets a line format that goes.
  void Notification(TComponent* component, TOperation operation) override;

  // The stored form: the text of the panel's component stream; reading frees
  // the line formats first and creates only the format classes. A text that
  // is no component stream nor object stream fails with "Unknown DFM format".
  std::string SaveToString();
  void LoadFromString(const std::string& text);

 private:
  void BuildLineTable();
  std::array<TLineFormat*, 256> lines_{};
  TLineFormat* firstLine_ = nullptr;
};

// The shared formats, one per format key; owns its panels.
class TDfmFormats {
 public:
  ~TDfmFormats();
  TDfmFormat* FindByKey(std::int32_t Key) const;
  // The panel of that key, a new empty one when there is none.
  TDfmFormat* GetByKey(std::int32_t Key);
  int Count() const { return static_cast<int>(panels_.size()); }

 private:
  std::vector<std::unique_ptr<TDfmFormat>> panels_;
};
TDfmFormats& SharedFormats();
void FreeSharedFormats();

// Registers TDfmFormat and the format classes for streaming.
void RegisterFormatPanelClasses();

}  // namespace vq

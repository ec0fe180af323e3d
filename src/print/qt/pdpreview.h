// The print preview: the pages a report produced, drawn as pictures, with
// paging, zoom steps, saving the pages as text, the XML export and printing
// the page shown. TPreviewModel holds the rules and is driven by tests;
// TPreview is its modal window. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/hook.h"

class QImage;
class QPagedPaintDevice;
class QPrinter;

namespace vq {

class TPDReport;
class TWinPrinter;
class TUserDialogs;

// The zoom steps of the scale box, in percent.
inline constexpr int32_t kPreviewScales[] = {50, 75, 100, 125, 150, 200, 300, 450};
inline constexpr int32_t kPreviewStartScaleIndex = 3;
inline constexpr int32_t kPreviewScaleDelayMs = 150;

// The single-shot timer that gathers quick scale changes (a QTimer in the
// window; tests fire it by hand).
class TPreviewTimer {
 public:
  virtual ~TPreviewTimer() = default;
  virtual void Start(int32_t ms) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

enum class TPreviewButton { Left, Right, Other };

class TPreviewModel {
 public:
  // report: the report whose output pages are shown (prepared by the caller);
  // it must outlive the model.
  TPreviewModel(TPDReport& report, TPreviewTimer& timer, TUserDialogs& dialogs);
  ~TPreviewModel();

  // The window shows: page 0 at 125 %, drawn.
  void Show();
  int32_t PageCount() const;
  int32_t PageIndex() const { return pageIndex_; }
  int32_t ScalePercent() const { return scalePercent_; }
  int32_t ScaleIndex() const { return scaleIndex_; }
  bool CanGoNext() const { return pageIndex_ < PageCount() - 1; }
  bool CanGoPrevious() const { return pageIndex_ > 0; }
  void NextPage();
  void PreviousPage();
  // The scale box changed: the timer starts unless it runs.
  void SelectScale(int32_t index);
  // The timer ran out: the scale of the selected step, drawn.
  void TimerElapsed();
  // A mouse button released over the picture: left one step smaller, right
  // one step larger; nothing outside the steps.
  void MouseReleased(TPreviewButton button);

  // The page shown; null before the first drawing or without pages.
  const QImage* Picture() const;
  // How often a page was drawn.
  int32_t DrawCount() const { return drawCount_; }
  // Called after each drawing (the window takes the new size).
  std::function<void()> OnDrawn;

  // Asks for a file and writes every line of every page into it; false
  // when the user cancelled. File errors raise.
  bool Save();
  // Asks for a file, writes the report's XML export into it and prepares the
  // pages again; false when cancelled. File errors raise.
  bool ExportToXml();
  // Prints the page shown on the printer the user chose. Errors abort the
  // job and pass on.
  void Print(QPrinter& printer);

  // The scale the page is printed at: (page length div (picture width x 3))
  // x scale; where that is 0, scale x length div (3 x width), at least 1.
  static int32_t PrintScale(int32_t pageLength, int32_t pictureWidth, int32_t scalePercent);

 private:
  void Draw();
  TPDReport& report_;
  TPreviewTimer& timer_;
  TUserDialogs& dialogs_;
  std::unique_ptr<TWinPrinter> printer_;
  std::unique_ptr<QImage> picture_;
  int32_t pageIndex_ = 0;
  int32_t scalePercent_ = kPreviewScales[kPreviewStartScaleIndex];
  int32_t scaleIndex_ = kPreviewStartScaleIndex;
  int32_t drawCount_ = 0;
};

// The printer font face of previewed reports (system parameter 158); the
// manager installs the look-up. Empty by default: the printer's own face.
inline Hook<std::string()> PreviewFontFaceHook{[] { return std::string(); }};

// The modal window over a prepared report (what PreviewReport and
// PreviewText run through the program's dialogs, so tests can script it).
void ShowPreviewWindow(TPDReport* report);
// Builds a new report from the given one's layout and data source, prepares
// it and shows its pages in the modal preview window.
void PreviewReport(TPDReport& report);
// Shows a text already laid out (100 columns, a row per line) in the preview.
void PreviewText(TPDReport& report, const std::string& text);

}  // namespace vq

// What the text printer would print, on the cash screen: the printer panel
// draws the lines of a printer's output buffer with their control codes for
// size, character set, colour, bold and end of paper interpreted, and
// scrolls when dragged or by keys; the report panel binds it to a report
// document whose changes it signals to the task serving it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/bpanels.h"
#include "refs/items/linktypes.h"

namespace vq {

class TOutBuffer;
class TPDPrinter;

// Operations the printer panel's keys post to itself (11035).
inline constexpr std::int32_t kPrinterPageUp = 107;
inline constexpr std::int32_t kPrinterPageDown = 108;
inline constexpr std::int32_t kPrinterLineUp = 103;
inline constexpr std::int32_t kPrinterLineDown = 104;

class TPrinterPanel : public TGFontPanel {
  VQ_OBJECT(TPrinterPanel, TGFontPanel)

 public:
  explicit TPrinterPanel(TComponent* owner = nullptr);
  ~TPrinterPanel() override;

  // Both are the user's; the panel draws only while both are set.
  TPDPrinter* Printer() const { return printer_; }
  void SetPrinter(TPDPrinter* printer);
  TOutBuffer* Buffer() const { return buffer_; }
  void SetBuffer(TOutBuffer* buffer);
  std::int32_t FirstLine() const { return firstLine_; }
  // The line height of the last painting or measuring (0 before).
  std::int32_t LineHeight() const { return lineHeight_; }
  // Scrolls so that the content offset (first line x line height) follows
  // the pointer's travel from the press.
  void ScrollTo(std::int32_t y);

  void PaintFrame() override;
  void PaintContent() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;
  void DoMouseMove(std::int32_t x, std::int32_t y) override;
  void DoMouseUp(std::int32_t x, std::int32_t y) override;
  void DoMouseLeave(std::int32_t x, std::int32_t y) override;
  bool HandleKey(std::int32_t& key, bool altHeld) override;

  // Told when the first visible line changes.
  std::function<void(TPrinterPanel*)> OnFirstLineChanged;

  // What the last painting drew: each run of text, decoded, with its place and look.
  struct TRun {
    std::string Text;
    std::int32_t X = 0, Y = 0;
    bool Bold = false;
    std::int32_t Color = 0;
  };
  const std::vector<TRun>& PaintedRuns() const { return runs_; }

 private:
  void Measure();
  // Draws a run in the character set at (x, y); x advances by its length.
  void DrawRun(std::string& run, int charset, std::int32_t& x, std::int32_t y, bool bold, TGFont& font);

  TPDPrinter* printer_ = nullptr;
  TOutBuffer* buffer_ = nullptr;
  std::int32_t firstLine_ = 0;
  std::int32_t charWidth_ = 0;
  std::int32_t lineHeight_ = 0;
  std::int32_t pressY_ = 0;  // 0: no drag
  std::int32_t pressOffset_ = 0;
  int widthMode_ = 1, heightMode_ = 1;
  std::vector<TRun> runs_;
};

class TReportPanel : public TPrinterPanel {
  VQ_OBJECT(TReportPanel, TPrinterPanel)

 public:
  // The signal a change sends to the serving task.
  static constexpr std::int32_t kChangedSignal = 3;

  explicit TReportPanel(TComponent* owner = nullptr);
  // Terminates the serving task, when there is one.
  ~TReportPanel() override;

  bool PanelEnabled() const { return Enabled(); }
  void SetPanelEnabled(bool value);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t value);
  TLinkToDocument DocID() const { return docId_; }
  void SetDocID(TLinkToDocument value);
  const std::string& MaketParams() const { return maketParams_; }
  void SetMaketParams(const std::string& value);
  const std::string& CubeParams() const { return cubeParams_; }
  void SetCubeParams(const std::string& value);
  // The task-kernel task serving the panel; 0 (none) signals nothing.
  int ServingTask() const { return task_; }
  void SetServingTask(int task) { task_ = task; }

  TNotifyEvent OnChange;

 private:
  void Changed();
  std::uint32_t interval_ = 1000;
  TLinkToDocument docId_;
  std::string maketParams_, cubeParams_;
  int task_ = 0;
};

// Registers the progress bar, the report panel and the QR-code panel for streaming.
void RegisterReportPanelClasses();

}  // namespace vq

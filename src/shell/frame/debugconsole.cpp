#include "shell/frame/debugconsole.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <ctime>

#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Format("%.2d:%.2d:%.2d", {TVarRec(local.tm_hour), TVarRec(local.tm_min), TVarRec(local.tm_sec)});
}
}  // namespace

TDebugConsoleLog::TDebugConsoleLog(std::function<std::string()> timeText)
    : timeText_(timeText ? std::move(timeText) : LocalTimeText) {}

void TDebugConsoleLog::AddLine(const std::string& text) {
  lines_.push_back("[" + timeText_() + "] " + text);
  if (OnLine) OnLine(lines_.back());
}

void TDebugConsoleLog::logDebug(std::string_view format, std::initializer_list<TVarRec> args) {
  AddLine(Format(format, args));
}

void TDebugConsoleLog::logDebugInit(std::string_view format, std::initializer_list<TVarRec> args) {
  if (OpenBlocks() > kMaxBlocks - 1)
    throw EAssertionFailed(
        "TfmViewDebugConsole.logDebugInit: unable to process more than " + std::to_string(kMaxBlocks) + " call",
        __FILE__, __LINE__);
  const std::string text = Format(format, args);
  AddLine(std::string(blocks_.size(), ' ') + "-> " + text);
  blocks_.push_back({GetTickCount(), text});
}

void TDebugConsoleLog::logDebugDone() {
  if (blocks_.empty()) return;
  const Block block = blocks_.back();
  blocks_.pop_back();
  const double seconds = TickCountDiff(block.StartTick, GetTickCount()) / 1000.0;
  AddLine(std::string(blocks_.size(), ' ') + Format("<- %s (%F s)", {TVarRec(block.Text), TVarRec(seconds)}));
}

TfmViewDebugConsole::TfmViewDebugConsole(QWidget* parent, std::function<std::string()> timeText)
    : TvqUnicodeForm(parent), log_(std::move(timeText)), memoLog_(new QPlainTextEdit(this)) {
  setObjectName("fmViewDebugConsole");
  memoLog_->setObjectName("memoLog");
  memoLog_->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memoLog_);
  SetCaption("Debug console");
  log_.OnLine = [this](const std::string& line) { memoLog_->appendPlainText(QString::fromStdString(line)); };
  SetDebugConsole(&log_);
}

TfmViewDebugConsole::~TfmViewDebugConsole() {
  if (&DebugConsole() == &log_) SetDebugConsole(nullptr);
}

}  // namespace vq

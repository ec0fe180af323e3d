#include "ui_fixture.h"

#include <QDir>
#include <QPixmap>

#include "kernel/taskpool.h"
#include "ui/threadstatus.h"

namespace vq::uitest {

bool SaveScreenshot(QWidget& widget, const std::string& name) {
  QDir().mkpath("screenshots");
  if (!widget.isVisible()) widget.adjustSize();
  return widget.grab().save(QString::fromStdString("screenshots/" + name + ".png"));
}

namespace {

// Its OnTestEnd runs before the result printer's (end events go to the
// listeners in reverse order), so the failure shows as the case's own.
class TTasksLeftBehind : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    const int workers = PoolTaskCount();
    TTaskInfo task0;
    const bool task0Left = GetTaskInfo(0, task0);
    if (workers != 0 || task0Left)
      ADD_FAILURE() << "the case left " << workers << " pool task(s)" << (task0Left ? " and its task 0" : "")
                    << " running: give it a task 0 scope, whose end shuts the task kernel down";
    // Its status thread keeps asking the server until the window is deleted.
    if (TfmThreadStatus::Current())
      ADD_FAILURE() << "the case left the server status window alive: close it and deliver its deferred deletion";
  }
};

}  // namespace

void FailCasesThatLeaveTasks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new TTasksLeftBehind);
}

}  // namespace vq::uitest

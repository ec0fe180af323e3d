// The agent's loop: the commands read from standard input, each one's
// attempts run from queued calls (so an attempt that blocks in a modal
// window's loop still lets the agent's timer run), and a 10 ms timer that
// decides when a command has its answer.
#include "agent.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <exception>
#include <iostream>
#include <memory>
#include <vector>

#include "widgets.h"

namespace vq::scenario {

TAgentCall::TAgentCall(std::string line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::getline(in, rest_);
  const auto first = rest_.find_first_not_of(' ');
  rest_ = first == std::string::npos ? std::string() : rest_.substr(first, rest_.find_last_not_of(' ') - first + 1);
  words_.str(rest_);
}

std::string TAgentCall::NotYet(std::string reason) {
  notYet_ = std::move(reason);
  return {};
}

std::string TAgentCall::Then(TUntil until) {
  until_ = std::move(until);
  return {};
}

namespace {

using TClock = std::chrono::steady_clock;

// The modal windows open now.
std::vector<QPointer<QWidget>> OpenModals() {
  std::vector<QPointer<QWidget>> open;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->isModal() || w->windowModality() != Qt::NonModal)) open.emplace_back(w);
  return open;
}

bool IsOpen(const QPointer<QWidget>& w) { return !w.isNull() && w->isVisible(); }

// An agent call that has not returned yet, and the modal window whose loop it is blocked in.
struct TInFlight {
  QPointer<QWidget> BlockedIn;
};

struct TCommand {
  std::string Line;
  TClock::time_point Started = TClock::now();
  TClock::time_point Deadline = Started + std::chrono::seconds(TAgentCall::kDefaultSeconds);
  // The modal windows open when the last attempt started: a modal window
  // beyond them is one the command opened.
  std::vector<QPointer<QWidget>> Baseline;
  // An attempt is queued or running; Flight while it runs.
  bool Attempting = false;
  TInFlight* Flight = nullptr;
  // The last attempt was NotYet: why, and when to try again.
  std::string Missing;
  TClock::time_point RetryAt;
  // The command acted: its answer once Until (if any) answers.
  bool Acted = false;
  TAgentCall::TUntil Until;
  std::string Answer;
};

class TAgent : public QObject {
 public:
  TAgent() : QObject(QCoreApplication::instance()) {
    qApp->installEventFilter(this);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    input_ = new QSocketNotifier(0, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, [this] { Read(); });
    poll_ = new QTimer(this);
    poll_->setInterval(10);
    connect(poll_, &QTimer::timeout, this, [this] { Poll(); });
    Say("READY");
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->isWindow()) NoteWindowShown(widget);
      if (widget->isWindow() && (widget->isModal() || widget->windowModality() != Qt::NonModal)) NoteModalShown();
    }
    return false;
  }

 private:
  // What the agent's log lines on standard error begin with: the manager's
  // folder tells the managers of one run apart, the seconds since the agent
  // started time the steps.
  static std::string Prefix() {
    static const std::string folder = QDir::current().dirName().toStdString();
    static const TClock::time_point start = TClock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
    return "scenario " + folder + " " + std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + ": ";
  }

  // One line on standard output in one write, so no other output splits it.
  static void Say(std::string line) {
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(1, line.data() + done, line.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  void Read() {
    char chunk[4096];
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      // The test went: the manager ends as on "quit".
      input_->setEnabled(false);
      lines_.push_back("quit");
    } else if (n > 0) {
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines_.push_back(std::move(line));
    }
    Next();
  }

  void Next() {
    if (current_ != nullptr || lines_.empty()) return;
    const std::string line = lines_.front();
    lines_.pop_front();
    std::cerr << Prefix() << "> " << line << std::endl;
    if (line == "quit") {
      Say("OK");
      Quit();
      return;
    }
    current_ = std::make_shared<TCommand>();
    current_->Line = line;
    Attempt();
    poll_->start();
  }

  // Leaves every event loop, modal ones included (a loop begun after this
  // returns at once), so the program goes through its own shutdown without
  // asking anything: the end of a scenario, not a step of one.
  void Quit() {
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

  void Attempt() {
    std::shared_ptr<TCommand> command = current_;
    command->Attempting = true;
    QMetaObject::invokeMethod(
        this,
        [this, command] {
          if (current_ != command) return;
          command->Baseline = OpenModals();
          TInFlight flight;
          inFlight_.push_back(&flight);
          command->Flight = &flight;
          TAgentCall call(command->Line);
          std::string answer;
          try {
            answer = AgentCommands().Dispatch(command->Line, call);
          } catch (const std::exception& e) {
            answer = std::string("ERR ") + e.what();
          }
          inFlight_.pop_back();
          command->Flight = nullptr;
          command->Attempting = false;
          command->Deadline = command->Started + call.Seconds();
          if (current_ != command) {
            // Answered while it was blocked in a dialog.
            std::cerr << Prefix() << command->Line << " returned: " << (answer.empty() ? "OK" : answer) << std::endl;
            return;
          }
          if (call.IsNotYet()) {
            command->Missing = call.Reason();
            command->RetryAt = TClock::now() + std::chrono::milliseconds(50);
            return;
          }
          command->Acted = true;
          command->Until = call.TakeUntil();
          command->Answer = answer;
          Poll();
        },
        Qt::QueuedConnection);
  }

  // The active modal window when it is not one of the command's baseline.
  static QWidget* NewModal(const TCommand& command) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return nullptr;
    for (const QPointer<QWidget>& w : command.Baseline)
      if (w == modal) return nullptr;
    return modal;
  }

  static std::string OpenDialogNote() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal == nullptr ? std::string() : " (open: " + DialogText(modal).toStdString() + ")";
  }

  void Poll() {
    std::shared_ptr<TCommand> command = current_;
    if (command == nullptr) return;
    const TClock::time_point now = TClock::now();
    if (command->Attempting) {
      // Running (not only queued) and blocked in a window it opened.
      if (command->Flight != nullptr)
        if (QWidget* modal = NewModal(*command)) {
          command->Flight->BlockedIn = modal;
          Answer("OK dialog " + DialogText(modal).toStdString());
        }
      return;
    }
    if (!command->Acted) {
      if (now >= command->Deadline) {
        Answer("ERR " + command->Missing + OpenDialogNote());
      } else if (now >= command->RetryAt) {
        Attempt();
      }
      return;
    }
    if (QWidget* modal = NewModal(*command)) {
      // Opened by a call that was blocked in a dialog this command closed.
      for (auto it = inFlight_.rbegin(); it != inFlight_.rend(); ++it)
        if (!IsOpen((*it)->BlockedIn)) {
          (*it)->BlockedIn = modal;
          break;
        }
      Answer("OK dialog " + DialogText(modal).toStdString());
      return;
    }
    if (command->Until) {
      std::string missing;
      std::optional<std::string> answer = command->Until(missing);
      if (!answer) {
        if (now >= command->Deadline) Answer("ERR " + missing + OpenDialogNote());
        return;
      }
      command->Answer = *answer;
      command->Until = nullptr;
    }
    // Settled once every call still blocked waits in a dialog that is open:
    // a call whose dialog this command closed goes on and may open another.
    for (TInFlight* flight : inFlight_)
      if (!IsOpen(flight->BlockedIn)) {
        if (now >= command->Deadline) Answer("ERR still busy after " + command->Line);
        return;
      }
    Answer(command->Answer.empty() ? "OK" : command->Answer);
  }

  void Answer(const std::string& answer) {
    std::cerr << Prefix() << "< " << answer << std::endl;
    Say(answer);
    current_.reset();
    poll_->stop();
    QMetaObject::invokeMethod(
        this, [this] { Next(); }, Qt::QueuedConnection);
  }

  QSocketNotifier* input_;
  QTimer* poll_;
  std::string buffer_;
  std::deque<std::string> lines_;
  std::shared_ptr<TCommand> current_;
  // The agent's calls that have not returned, innermost last.
  std::vector<TInFlight*> inFlight_;
};

// Called while the application object is made, before its event loop can
// serve a timer or a notifier: the agent starts with the first loop.
void InstallAgent() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { new TAgent; }, Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(InstallAgent)

}  // namespace

}  // namespace vq::scenario

// The program's application object. Every event that the GUI loop delivers
// passes through notify, where the task-kernel bridge makes sure the GUI
// thread holds the baton first (see guibridge.h), and where whatever a
// command raises ends: it is logged and shown, and the loop goes on. Only
// main programs and test mains include this header.
#pragma once

#include <QApplication>
#include <exception>

namespace vq {

class TvqApplication : public QApplication {
  Q_OBJECT
 public:
  TvqApplication(int& argc, char** argv);
  ~TvqApplication() override;

  // Delivers the event; an exception out of its handling goes to
  // HandleApplicationException and the event counts as handled.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The program's exception handler: logs the error and shows it in the error
// box (EAbort silently); never raises.
void HandleApplicationException(std::exception_ptr error);

// The process's TvqApplication, made on first use with the program name
// "vq7" and no arguments (tests and tools that need widgets). Never null.
TvqApplication& EnsureApplication();

}  // namespace vq

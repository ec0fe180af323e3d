// The program's application object. Every event that the GUI loop delivers
// passes through notify, where the task-kernel bridge makes sure the GUI
// thread holds the baton first (see guibridge.h). Only main programs and
// test mains include this header.
#pragma once

#include <QApplication>

namespace vq {

class TvqApplication : public QApplication {
  Q_OBJECT
 public:
  TvqApplication(int& argc, char** argv);
  ~TvqApplication() override;

  bool notify(QObject* receiver, QEvent* event) override;
};

// The process's TvqApplication, made on first use with the program name
// "vq7" and no arguments (tests and tools that need widgets). Never null.
TvqApplication& EnsureApplication();

}  // namespace vq

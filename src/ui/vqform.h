// The base form of every window. The program keeps its texts in UTF-8;
// Caption and WideCaption are the same title seen as program text and as the
// window's own string.
#pragma once

#include <QDialog>
#include <string>

namespace vq {

class TvqUnicodeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TvqUnicodeForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // The title as program text (UTF-8) and as the window's string.
  std::string Caption() const;
  void SetCaption(const std::string& caption);
  QString WideCaption() const { return windowTitle(); }
  void SetWideCaption(const QString& caption) { setWindowTitle(caption); }
};

}  // namespace vq

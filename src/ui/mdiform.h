// The base of every editor window the main frame opens as an MDI child: the
// frame merges the window's own tool bar into its bar manager, and the merged
// bar keeps the window's caption.
#pragma once

#include "ui/vqform.h"

class QToolBar;
class QWidget;

namespace vq {

class IMdiToolBarForm {
 public:
  virtual ~IMdiToolBarForm() = default;
  virtual QToolBar* GetMergedBar() const = 0;
  virtual void SetMergedBar(QToolBar* bar) = 0;
  virtual bool IsStandAlone() const = 0;
  virtual QToolBar* GetOwnToolBar() const = 0;
};

class TMdiForm : public TvqUnicodeForm, public IMdiToolBarForm {
  Q_OBJECT
 public:
  explicit TMdiForm(QWidget* parent = nullptr);

  QToolBar* GetMergedBar() const override { return mergedBar_; }
  // Stores a different bar and tells MergedBarChanged; the same bar again
  // does nothing.
  void SetMergedBar(QToolBar* bar) override;
  // True for a form that is neither an MDI child nor shown modally and has
  // no own tool bar: the frame merges bars only for the others.
  bool IsStandAlone() const override;
  // The bar this form wants merged; none here.
  QToolBar* GetOwnToolBar() const override { return nullptr; }

  // Handed out by the main frame per form class; 0 until set.
  int WindowNumber = 0;

 protected:
  virtual void MergedBarChanged() {}
  void changeEvent(QEvent* event) override;

 private:
  QToolBar* mergedBar_ = nullptr;
};

// Shows form as a child of the visible main window's MDI area, or on its own
// when there is none (tests, tools); either way it is freed when closed.
void ShowAsMdiChild(QWidget* form);

}  // namespace vq

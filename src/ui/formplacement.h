// The store-facing side of a Qt window: a component that stands for the
// window among the components of a form (so stores can list it and find its
// placement) and maps the window's geometry and state to a placement record.
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "ui/propstore.h"

namespace vq {

// A widget among a form's components, with its geometry published so a
// store can list "Width" of a panel. Never owns the widget.
class TvqWidgetComponent : public TComponent {
  VQ_OBJECT(TvqWidgetComponent, TComponent)

 public:
  explicit TvqWidgetComponent(TComponent* owner = nullptr, QWidget* window = nullptr);
  QWidget* Window() const { return window_; }
  void SetWindow(QWidget* window) { window_ = window; }
  std::int32_t GetLeft() const;
  void SetLeft(std::int32_t v);
  std::int32_t GetTop() const;
  void SetTop(std::int32_t v);
  std::int32_t GetWidth() const;
  void SetWidth(std::int32_t v);
  std::int32_t GetHeight() const;
  void SetHeight(std::int32_t v);

 protected:
  QPointer<QWidget> window_;
};

// A top-level window seen as a form by its stores.
class TvqFormComponent : public TvqWidgetComponent, public IFormPlacement {
  VQ_OBJECT(TvqFormComponent, TvqWidgetComponent)

 public:
  explicit TvqFormComponent(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TvqFormComponent() override;
  // Every form component alive, in creation order (the shutdown saves their stores).
  static std::vector<TvqFormComponent*> AllForms();
  // The application's main form (the first form created); none at first.
  static TvqFormComponent* MainForm();
  static void SetMainForm(TvqFormComponent* form);
  // Marks the window as an MDI frame or child, and as centred on the screen.
  bool MdiFrame = false;
  bool MdiChild = false;
  bool Centered = false;
  bool Sizeable = true;

  bool HasWindowHandle() const override { return window_ != nullptr; }
  bool IsMainForm() const override;
  bool IsMdiChild() const override { return MdiChild; }
  bool IsMdiFrame() const override { return MdiFrame; }
  bool IsVisible() const override { return window_ && window_->isVisible(); }
  bool IsSizeable() const override { return Sizeable; }
  bool HasDefaultPosition() const override { return window_ && !window_->testAttribute(Qt::WA_Moved); }
  bool IsCentered() const override { return Centered; }
  void SetDesignedPosition() override { Centered = false; }
  TFormWindowState WindowState() const override;
  void SetWindowState(TFormWindowState state) override;
  TWindowPlacementRec GetPlacement() const override;
  void SetPlacement(const TWindowPlacementRec& placement) override;
  int ScreenPixelsPerInch() const override;
  int ScreenWidth() const override;
  int ScreenHeight() const override;
  bool ApplicationMinimized() const override;
  void MinimizeApplication() override;
  void UpdateNow() override;
};

}  // namespace vq

// The buttons view: each row a cash-screen-like button drawn from its
// item's button face, laid out width / 100 columns of 50-pixel rows. The
// panel is the IButtonPanel interface; TQtButtonPanel is its plain Qt
// implementation (push buttons on a widget). GUI thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "refedit/views/itemviews.h"
#include "rtl/hook.h"

class QPushButton;

namespace vq {

// What a button shows of an item: caption and colours (clNoColor: none).
struct TButtonFace {
  std::string Caption;
  int32_t BackColor = 0x1FFFFFFF;
  int32_t TextColor = 0x1FFFFFFF;
};
// False for an item that offers no button face.
bool ButtonFaceOf(TReferentItem* item, TButtonFace& face);
// AllowedViewMode(vmButtons): every shown item has a face.
bool ButtonsViewAllowed(const std::vector<TViewRow>& rows);

class TQtButtonPanel : public QWidget, public IButtonPanel {
  Q_OBJECT
 public:
  explicit TQtButtonPanel(QWidget* parent = nullptr);
  ~TQtButtonPanel() override;

  QWidget* Widget() override { return this; }
  void SetGrid(int columns, int rows) override;
  void SetHeight(int pixels) override;
  void BeginUpdate() override { ++updating_; }
  void EndUpdate() override;
  void Rebuild() override;
  TReferentItem* FocusedItem() const override { return focused_; }
  bool FocusItem(TReferentItem* item) override;
  void RepaintItem(TReferentItem* item) override;

  // Lays the buttons out for the panel's width (the view runs it on resize).
  void LayoutForWidth(int width);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  QPushButton* ButtonOf(TReferentItem* item) const;

 private:
  void Place();
  void Paint(QPushButton* button, TReferentItem* item);
  std::vector<std::pair<TReferentItem*, QPushButton*>> buttons_;
  TReferentItem* focused_ = nullptr;
  int columns_ = 1;
  int rows_ = 0;
  int updating_ = 0;
};

// Makes the buttons view's panel, owned by parent; the manager installs the
// cash-screen panel at start-up, the plain one serves until then.
inline Hook<IButtonPanel*(QWidget* parent)> MakeButtonPanelHook{
    [](QWidget* parent) -> IButtonPanel* { return new TQtButtonPanel(parent); }};

}  // namespace vq

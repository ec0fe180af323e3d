#include "refedit/views/buttonsview.h"

#include <QPushButton>

#include "domain/halls/visualitems.h"
#include "domain/model/basetypes.h"
#include "refs/items/referent.h"

namespace vq {

namespace {
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 50;

// A colour stored as 00BBGGRR.
QString CssColour(int32_t colour) {
  const auto c = static_cast<uint32_t>(colour);
  return QStringLiteral("#%1%2%3")
      .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
      .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}
}  // namespace

bool ButtonFaceOf(TReferentItem* item, TButtonFace& face) {
  auto* visual = ObjectAs<TCustomVisualNamedClassifierItem>(item);
  if (visual == nullptr) return false;
  face.Caption = visual->GetVisualText();
  face.BackColor = static_cast<int32_t>(visual->GetBColor());
  face.TextColor = static_cast<int32_t>(visual->GetTextColor());
  return true;
}

bool ButtonsViewAllowed(const std::vector<TViewRow>& rows) {
  TButtonFace face;
  for (const TViewRow& row : rows)
    if (!ButtonFaceOf(row.first, face)) return false;
  return true;
}

TQtButtonPanel::TQtButtonPanel(QWidget* parent) : QWidget(parent) {}
TQtButtonPanel::~TQtButtonPanel() = default;

void TQtButtonPanel::SetGrid(int columns, int rows) {
  columns_ = std::max(1, columns);
  rows_ = std::max(0, rows);
  if (updating_ == 0) Place();
}

void TQtButtonPanel::SetHeight(int pixels) { setFixedHeight(pixels); }

void TQtButtonPanel::EndUpdate() {
  if (updating_ > 0 && --updating_ == 0) Place();
}

void TQtButtonPanel::Paint(QPushButton* button, TReferentItem* item) {
  TButtonFace face;
  if (OnConnectObject && !OnConnectObject(item)) return;
  if (!ButtonFaceOf(item, face)) return;
  button->setText(QString::fromStdString(face.Caption));
  QString style;
  if (face.BackColor != clNoColor) style += "background-color:" + CssColour(face.BackColor) + ";";
  if (face.TextColor != clNoColor) style += "color:" + CssColour(face.TextColor) + ";";
  if (item == focused_) style += "border:2px solid #202020;";
  button->setStyleSheet(style.isEmpty() ? QString() : "QPushButton{" + style + "}");
}

void TQtButtonPanel::Rebuild() {
  for (auto& [item, button] : buttons_) delete button;
  buttons_.clear();
  const std::vector<TReferentItem*> items = OnGetChilds ? OnGetChilds() : std::vector<TReferentItem*>{};
  for (TReferentItem* item : items) {
    auto* button = new QPushButton(this);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, [this, item] {
      if (OnCanChangeSelection && !OnCanChangeSelection()) return;
      FocusItem(item);
      if (OnSelectItem) OnSelectItem(item);
      if (OnButtonPressed) OnButtonPressed(item);
    });
    buttons_.emplace_back(item, button);
    Paint(button, item);
    button->show();
  }
  if (updating_ == 0) Place();
}

void TQtButtonPanel::Place() {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    const int column = static_cast<int>(i) % columns_;
    const int row = static_cast<int>(i) / columns_;
    buttons_[i].second->move(column * kButtonWidth, row * kButtonHeight);
  }
}

void TQtButtonPanel::LayoutForWidth(int width) {
  const TButtonGrid layout = LayoutButtons(width, ButtonCount());
  BeginUpdate();
  SetGrid(layout.Columns, layout.Rows);
  SetHeight(layout.Height);
  EndUpdate();
}

QPushButton* TQtButtonPanel::ButtonOf(TReferentItem* item) const {
  for (const auto& [at, button] : buttons_)
    if (at == item) return button;
  return nullptr;
}

bool TQtButtonPanel::FocusItem(TReferentItem* item) {
  QPushButton* button = ButtonOf(item);
  if (button == nullptr) return false;
  TReferentItem* previous = focused_;
  focused_ = item;
  if (QPushButton* old = ButtonOf(previous)) Paint(old, previous);
  Paint(button, item);
  button->setFocus();
  return true;
}

void TQtButtonPanel::RepaintItem(TReferentItem* item) {
  if (QPushButton* button = ButtonOf(item)) Paint(button, item);
}

}  // namespace vq

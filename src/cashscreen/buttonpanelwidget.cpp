#include "cashscreen/buttonpanelwidget.h"

#include <QResizeEvent>
#include <algorithm>

#include "cashscreen/buttonpanel.h"
#include "core/data/showitem.h"

namespace vq {

namespace {
constexpr int kCellWidth = 100;
constexpr int kCellHeight = 50;
}  // namespace

// Receives the panel's events (they are method pointers) and hands them to the widget's callbacks.
class TButtonPanelWidget::TBridge : public TObject {
 public:
  explicit TBridge(TButtonPanelWidget& owner) : owner_(owner) {}
  TList* GetChilds(TObject* parent) {
    list_.Clear();
    if (!parent && owner_.OnGetObjects)
      for (TObject* o : owner_.OnGetObjects()) list_.Add(o);
    return &list_;
  }
  // The face decides what the button shows, whatever else the object offers.
  bool Connect(TObject* object, TGCustomButton* button) {
    TCustomButtonPanel* panel = owner_.Panel();
    button->SetBorderWidth(panel->ButtonBorderWidth());
    button->SetShadowWidth(panel->ButtonShadowWidth());
    TButtonPanelFace face;
    if (!owner_.OnGetFace || !owner_.OnGetFace(object, face)) return true;
    button->SetText(face.Caption);
    if (face.BackColor != kShowItemNoColor) button->SetColor(face.BackColor);
    if (face.TextColor != kShowItemNoColor) button->SetFontColor(screen::TColor(face.TextColor));
    return true;
  }
  void Select(TGCustomButton* button) {
    auto* b = ObjectAs<TBPButton>(button);
    if (owner_.OnSelect && b && b->Data()) owner_.OnSelect(b->Data());
  }
  void CanChange(TCustomButtonPanel*, bool& allow) {
    if (owner_.OnCanChangeSelection) allow = owner_.OnCanChangeSelection();
  }
  void Pressed(TGCustomButton* button) {
    auto* b = ObjectAs<TBPButton>(button);
    if (owner_.OnPressed && b && b->Data()) owner_.OnPressed(b->Data());
  }

 private:
  TButtonPanelWidget& owner_;
  TList list_;
};

TButtonPanelWidget::TButtonPanelWidget(QWidget* parent)
    : TScreenHostWidget(std::make_unique<TButtonPanel>(), parent), bridge_(new TBridge(*this)) {
  TButtonPanel* p = Panel();
  p->SetName("bpButtons");
  p->SetShowServiceButtons({sbPgUp, sbPgDn});
  p->SetShowSpecLabels({slPgUp, slPgDn});
  p->SetInterval(2);
  p->OnGetChilds = MethodOf<&TBridge::GetChilds>(bridge_);
  p->OnConnectObject = MethodOf<&TBridge::Connect>(bridge_);
  p->OnSelectItem = MethodOf<&TBridge::Select>(bridge_);
  p->OnCanChangeSelection = MethodOf<&TBridge::CanChange>(bridge_);
  p->OnButtonPressed = MethodOf<&TBridge::Pressed>(bridge_);
  setMinimumSize(kCellWidth, kCellHeight);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  SetActiveControl(p);
}

TButtonPanelWidget::~TButtonPanelWidget() {
  // The panel goes first: its buttons still point at the bridge until then.
  Panel()->OnGetChilds.Clear();
  delete bridge_;
}

TButtonPanel* TButtonPanelWidget::Panel() const { return static_cast<TButtonPanel*>(Root()); }

void TButtonPanelWidget::SetGridLimit(int columns, int rows) {
  maxColumns_ = std::max(0, columns);
  maxRows_ = std::max(0, rows);
  FitGrid();
}

void TButtonPanelWidget::FitGrid() {
  TButtonPanel* p = Panel();
  int cols = std::max(1, width() / kCellWidth), rows = std::max(1, height() / kCellHeight);
  if (maxColumns_ > 0) cols = std::min(cols, maxColumns_);
  if (maxRows_ > 0) rows = std::min(rows, maxRows_);
  p->BeginButtonsUpdate();
  p->SetBounds(0, 0, width(), height());
  p->SetMinRowCount(1);
  p->SetMinColCount(1);
  p->SetRowCount(rows);
  p->SetColCount(cols);
  p->SetMinRowCount(rows);
  p->SetMinColCount(cols);
  if (p->ButtonCount() == 0) p->BuildGrid();
  p->EndButtonsUpdate();
  p->LayoutGrid();
  update();
}

void TButtonPanelWidget::Rebuild() {
  if (Panel()->ButtonCount() == 0) FitGrid();
  Panel()->ResetPath(false);
  Panel()->RedrawLevel();
  update();
}

TObject* TButtonPanelWidget::FocusedObject() const { return Panel()->GetFocusedData(); }

bool TButtonPanelWidget::FocusObject(TObject* object) {
  Panel()->FocusItemByData(object);
  update();
  return object && Panel()->GetFocusedData() == object;
}

void TButtonPanelWidget::RepaintObject(TObject* object) {
  TScreenMessage m{.Msg = BPM_RELINK, .WParam = 1, .Object = object};
  Panel()->Perform(m);
  update();
}

int TButtonPanelWidget::Columns() const { return Panel()->EffectiveColCount(); }
int TButtonPanelWidget::Rows() const { return Panel()->EffectiveRowCount(); }

std::vector<std::string> TButtonPanelWidget::Captions() const {
  std::vector<std::string> out;
  for (int i = 0; i < Panel()->ButtonCount(); ++i)
    out.push_back(Panel()->Buttons(i)->Visible() ? Panel()->Buttons(i)->Text() : "-");
  return out;
}

void TButtonPanelWidget::PressCell(int index) {
  if (index < 0 || index >= Panel()->ButtonCount()) return;
  TBPButton* b = Panel()->Buttons(index);
  Panel()->FocusButton(b);
  b->PressButton();
  update();
}

TObject* TButtonPanelWidget::ObjectAt(int x, int y) const {
  for (TVisualComponent* c = ComponentAt(Root(), x, y); c != nullptr; c = c->Parent())
    if (auto* button = ObjectAs<TBPButton>(c)) return button->Visible() ? button->Data() : nullptr;
  return nullptr;
}

int TButtonPanelWidget::PageStart() const { return Panel()->PageStart(); }
int TButtonPanelWidget::LevelCount() const { return Panel()->LevelObjectCount(); }

void TButtonPanelWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitGrid();
}

}  // namespace vq

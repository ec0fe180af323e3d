#include "designers/receiptformat/receiptpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "cashscreen/screenhost.h"
#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "checkview/chvtypes.h"
#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/schemecolors.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr int kMaxHeight = 380;

// The form type whose format key is the receipt kind; other kinds are set on the format itself.
TVQ7FormType FormTypeOfKind(std::int32_t kind) {
  switch (kind) {
    case 54:
      return ftDishRestFormat;
    case 74:
      return ftInventoryFormat;
    case 101:
      return ftReserveChartFormat;
    default:
      return ftCheckFormat;
  }
}

}  // namespace

TfmChkFmtPreview::TfmChkFmtPreview(std::int32_t receiptKind, QWidget* parent)
    : TvqUnicodeForm(parent), kind_(receiptKind) {
  setObjectName("TfmChkFmtPreview");
  SetCaption(Translate("Preview"));
  auto* layout = new QVBoxLayout(this);
  auto view = std::make_unique<TCheckView>();
  view_ = view.get();
  view_->SetFormType(FormTypeOfKind(kind_));
  view_->SetScrollBarWidth(kind_ == 7 || kind_ == 40 ? 4 : 0);
  host_ = new TScreenHostWidget(std::move(view), this);
  host_->setObjectName("pnlCheckView");
  host_->installEventFilter(this);
  layout->addWidget(host_, 0, Qt::AlignHCenter);
  auto* group = new QGroupBox(QString::fromStdString(Translate(" Color Scheme ")), this);
  group->setObjectName("pnlScheme");
  auto* groupLayout = new QVBoxLayout(group);
  scheme_ = new QComboBox(group);
  scheme_->setObjectName("cbScheme");
  groupLayout->addWidget(scheme_);
  group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout->addWidget(group);
  FillSchemes();
  connect(scheme_, &QComboBox::activated, this, [this](int index) {
    SetCurrentColorScheme(scheme_->itemData(index).toInt());
    view_->Repaint();
    host_->update();
    FillSchemes();
  });
}

TfmChkFmtPreview::~TfmChkFmtPreview() = default;

void TfmChkFmtPreview::FillSchemes() {
  const QSignalBlocker quiet(scheme_);
  scheme_->clear();
  const std::int32_t current = CurrentColorScheme() ? CurrentColorScheme()->GetIdent() : 1;
  if (TReferentCollection* schemes = CollectionByRefNo(kColorSchemesRefNo))
    for (int i = 0; i < schemes->GetCount(); ++i)
      if (TReferentItem* item = schemes->Item(i))
        scheme_->addItem(QString::fromStdString(item->GetCaption(false)), item->GetIdent());
  scheme_->setCurrentIndex(std::max(0, scheme_->findData(current)));
}

void TfmChkFmtPreview::Show(const std::string& formatText, TCheckItemList& samples) {
  auto* shown = new TCheckItemList();
  TCaptionLine* caption = nullptr;
  for (std::int32_t i = 0; i < samples.Count(); ++i) {
    TDrawItem* item = samples.Items(i);
    if (auto* line = ObjectAs<TCaptionLine>(item)) {
      caption = line;
      continue;
    }
    if (item != nullptr && ObjectAs<TEmptyLine>(item) == nullptr) shown->Add(item);
  }
  view_->SetFormat(formatText);
  if (view_->FormatPanel()->FormatKey != kind_) {
    view_->FormatPanel()->FormatKey = kind_;
    FillLineKinds(kind_);
    view_->FormatPanel()->LoadFromString(formatText);
  }
  view_->SetItems(shown);
  if (caption != nullptr) {
    view_->SetShowCaption(true);
    view_->SetCaption(caption->Caption);
  }
  const int panelWidth = view_->FormatPanel()->Width();
  if (view_->FormatPanel()->FirstLine() != nullptr) {
    setMinimumWidth(panelWidth + 20);
    setMaximumWidth(panelWidth + 20);
  }
  // The view is as wide as the format with its scroll bar; the rows set its height, up to the window's limit.
  const int viewWidth = panelWidth + view_->ScrollBarWidth();
  view_->SetBounds(0, 0, viewWidth, kMaxHeight);
  view_->CalcItemPositions();
  int rows = kMaxHeight;
  if (!view_->Positions().empty()) {
    const TItemPosition& last = view_->Positions().back();
    rows = last.Top + last.Height + view_->CaptionHeight();
  }
  const int height = std::max(40, std::min(rows, kMaxHeight - scheme_->parentWidget()->sizeHint().height() - 10));
  view_->SetBounds(0, 0, viewWidth, height);
  host_->setFixedSize(viewWidth, height);
  view_->CalcItemPositions();
  view_->SetItemIndex(-1);
  view_->Repaint();
}

void TfmChkFmtPreview::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  host_->setFocus();
}

void TfmChkFmtPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  TvqUnicodeForm::keyPressEvent(event);
}

void TfmChkFmtPreview::DoubleClickAt(int x, int y) {
  clicked_.clear();
  const std::int32_t index = view_->ItemAtY(y);
  TCheckItemList* items = view_->Items();
  if (items != nullptr && index >= 0 && index < items->Count())
    if (TxFormat* element = view_->FormatPanel()->FindFormatAt(items->Items(index), x, y, view_))
      clicked_ = element->Name();
  accept();
}

bool TfmChkFmtPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::MouseButtonDblClick) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    DoubleClickAt(at.x(), at.y());
    return true;
  }
  if (watched == host_ && event->type() == QEvent::Resize) view_->SetBounds(0, 0, host_->width(), host_->height());
  return TvqUnicodeForm::eventFilter(watched, event);
}

void ShowReceiptPreview(const std::string& formatText, std::int32_t receiptKind, std::string& clickedName,
                        TCheckItemList& samples) {
  const bool dataMode = DataMode();
  SetDataMode(true);
  ScopeExit restore([dataMode] { SetDataMode(dataMode); });
  TfmChkFmtPreview preview(receiptKind, QApplication::activeWindow());
  preview.Show(formatText, samples);
  preview.exec();
  clickedName = preview.ClickedName();
}

}  // namespace vq

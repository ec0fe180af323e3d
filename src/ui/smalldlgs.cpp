#include "ui/smalldlgs.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"
#include "rtl/variant.h"
#include "ui/dialogs.h"
#include "ui/messageform.h"

namespace vq {

namespace {

std::string& LastChosen() {
  static std::string value;
  return value;
}

std::string Upper(std::string s) {
  QString q = QString::fromStdString(s).toUpper();
  return q.toStdString();
}

// A published property's value as text; false for kinds without one.
bool PropText(const TObject* object, const TPropInfo* prop, std::string& text) {
  switch (prop->Family) {
    case TValueFamily::String:
      text = GetStrProp(object, prop);
      return true;
    case TValueFamily::Ordinal:
      text = std::to_string(GetInt64Prop(object, prop));
      return true;
    case TValueFamily::Float:
      text = QString::number(GetFloatProp(object, prop)).toStdString();
      return true;
    default:
      return false;
  }
}

std::string PropString(const TObject* item, const char* name) {
  const TPropInfo* prop = item->ClassType()->FindProperty(name);
  std::string text;
  if (prop && PropText(item, prop, text)) return text;
  return {};
}

}  // namespace

TfmSelStr::TfmSelStr(QWidget* parent) : TvqUnicodeForm(parent) {
  setObjectName("fmSelStr");
  group_ = new QGroupBox(QString::fromStdString(Translate("Available Values")), this);
  group_->setObjectName("rgValues");
  groupLayout_ = new QVBoxLayout(group_);
  buttons_ = new QButtonGroup(this);
  buttons_->setExclusive(true);
  auto* bottom = new QWidget(this);
  bottom->setObjectName("pnlBottom");
  auto* bottomLayout = new QHBoxLayout(bottom);
  ok_ = new QPushButton(QString::fromStdString(Translate("OK")), bottom);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), bottom);
  cancel->setObjectName("btnCancel");
  bottomLayout->addStretch();
  bottomLayout->addWidget(ok_);
  bottomLayout->addWidget(cancel);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group_);
  layout->addWidget(bottom);
}

void TfmSelStr::AddValue(const std::string& caption, const std::string& value) {
  auto* radio = new QRadioButton(QString::fromStdString(Translate(caption)), group_);
  const int index = static_cast<int>(values_.size());
  buttons_->addButton(radio, index);
  groupLayout_->addWidget(radio);
  values_.push_back(value);
  radio->installEventFilter(this);
  if (values_.size() == 1 || value == LastChosen()) radio->setChecked(true);
  FitHeight();
}

void TfmSelStr::Select(int index) {
  if (auto* b = buttons_->button(index)) b->setChecked(true);
}

std::string TfmSelStr::GetSelectedValue() const {
  const int id = buttons_->checkedId();
  return id >= 0 && id < Count() ? values_[id] : std::string();
}

int TfmSelStr::Execute(const std::string& caption) {
  if (values_.empty()) {
    MessageDlgW(TranslateToWide("There is no items available for choose."), mtInformation, MsgButtons({mbOK}));
    return mrNone;
  }
  if (values_.size() == 1) {
    Select(0);
    LastChosen() = values_[0];
    return mrOk;
  }
  SetCaption(caption);
  FitHeight();
  const int result = ExecModal(*this, false) == QDialog::Accepted ? mrOk : mrCancel;
  if (result == mrOk) LastChosen() = GetSelectedValue();
  return result;
}

std::string TfmSelStr::LastValue() { return LastChosen(); }
void TfmSelStr::ResetLastValue() { LastChosen().clear(); }

void TfmSelStr::FitHeight() {
  // The form is exactly as high as its items need: no scrolling, no gaps.
  // Only once the form is polished do its items report their true heights.
  if (!isVisible()) return;
  layout()->activate();
  setFixedHeight(sizeHint().height());
}

void TfmSelStr::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  FitHeight();
}

bool TfmSelStr::eventFilter(QObject* watched, QEvent* event) {
  // A double click on a choice presses OK.
  if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QRadioButton*>(watched) && ok_->isEnabled()) {
    static_cast<QRadioButton*>(watched)->setChecked(true);
    ok_->click();
    return true;
  }
  return TvqUnicodeForm::eventFilter(watched, event);
}

void TfmSelStr::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  TvqUnicodeForm::keyPressEvent(event);
}

int SelectStringFromList(const std::string& caption, const std::vector<std::string>& strings) {
  TfmSelStr form;
  for (size_t i = 0; i < strings.size(); ++i) form.AddValue(strings[i], std::to_string(i));
  if (form.Execute(caption) != mrOk) return -1;
  const std::string value = form.GetSelectedValue();
  return value.empty() ? -1 : std::stoi(value);
}

QString GetItemWideCaption(const TObject* item) {
  if (!item) return {};
  if (IsAltLanguageActive()) {
    const std::string alt = PropString(item, "AltName");
    if (!alt.empty()) return DataStrToWide(alt);
  }
  return DataStrToWide(PropString(item, "Name"));
}

const std::vector<std::string>& DefaultSearchFields() {
  static const std::vector<std::string> fields{"Name", "AltName", "Code", "ExtCode", "BarCodes", "ItemIdent"};
  return fields;
}

bool ItemMatchesText(const TObject* object, const std::string& text, const std::vector<std::string>& fields) {
  if (text.empty()) return true;
  if (!object) return false;
  const std::string wanted = Upper(text);
  for (const auto& field : fields) {
    const TPropInfo* prop = object->ClassType()->FindProperty(field);
    std::string value;
    if (!prop || !PropText(object, prop, value)) continue;
    if (Upper(value).find(wanted) != std::string::npos) return true;
  }
  return false;
}

bool ItemMatchesSearchText(const TObject* object, const std::string& text) {
  return ItemMatchesText(object, text, DefaultSearchFields());
}

TvqDropFilesListView::TvqDropFilesListView(QWidget* parent) : QListWidget(parent) { SetAcceptDropFiles(true); }

void TvqDropFilesListView::SetAcceptDropFiles(bool accept) {
  acceptDropFiles_ = accept;
  setAcceptDrops(accept);
  viewport()->setAcceptDrops(accept);
}

void TvqDropFilesListView::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptDropFiles_ && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TvqDropFilesListView::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptDropFiles_ && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TvqDropFilesListView::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  DropData(*event->mimeData());
}

void TvqDropFilesListView::DropData(const QMimeData& data) {
  if (!acceptDropFiles_ || !OnDropFiles) return;
  std::vector<std::string> files;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  if (!files.empty()) OnDropFiles(this, files);
}

TvqPanel::TvqPanel(QWidget* parent) : QFrame(parent) { setAutoFillBackground(false); }

void TvqPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  auto bevel = [&](TBevel kind) {
    if (kind == bvNone) return;
    const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
    const QColor topLeft = kind == bvLowered ? dark : light, bottomRight = kind == bvLowered ? light : dark;
    for (int i = 0; i < BevelWidth; ++i) {
      p.setPen(topLeft);
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(bottomRight);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
      r.adjust(1, 1, -1, -1);
    }
  };
  bevel(BevelOuter);
  r.adjust(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
  bevel(BevelInner);
  if (!Caption.isEmpty()) {
    p.setFont(parentWidget() ? parentWidget()->font() : font());
    p.drawText(r, Alignment | Qt::AlignVCenter | Qt::TextExpandTabs, Caption);
  }
}

}  // namespace vq

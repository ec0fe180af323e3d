#include "inspector/editors/smalleditprops.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

#include <array>
#include <map>

#include "domain/menu/tradegroups.h"
#include "domain/meta/enumcaptions.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/propreg.h"
#include "inspector/editors/colourcombo.h"
#include "inspector/editors/largeimages.h"
#include "inspector/editors/linkcombo.h"
#include "inspector/editors/strselect.h"
#include "inspector/editors/valueeditors.h"
#include "inspector/prices/tradeaffil.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

constexpr std::array<const char*, 11> kAffiliationNames = {
    "EC_AFFILIATION_NONE",         "EC_AFFILIATION_INH",       "EC_AFFILIATION_ADDED",       "EC_AFFILIATION_JOINTLY",
    "EC_AFFILIATION_REMOVED",      "EC_AFFILIATION_ADDEDINH",  "EC_AFFILIATION_REMOVEDINH",  "EC_AFFILIATION_PARENTADD",
    "EC_AFFILIATION_PARENTADDINH", "EC_AFFILIATION_PARENTREM", "EC_AFFILIATION_PARENTREMINH"};
constexpr int kChoices[] = {gatInherited, gatAdded, gatRemoved};

// The picture of a value: a green plus for an addition, a red minus for a
// removal, a grey arrow for what comes from above; lighter when inherited,
// a bracket when it comes from the parent group, doubled when joint.
QPixmap DrawAffiliation(int value) {
  QPixmap pixmap(24, 13);
  pixmap.fill(Qt::transparent);
  if (value == gatNone) return pixmap;
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  const bool added = value == gatAdded || value == gatAddedJointly || value == gatAddedInh || value == gatParentAdded ||
                     value == gatParentAddedInh;
  const bool removed =
      value == gatRemoved || value == gatRemovedInh || value == gatParentRemoved || value == gatParentRemovedInh;
  const bool inherited = value == gatInherited || value == gatAddedInh || value == gatRemovedInh ||
                         value == gatParentAddedInh || value == gatParentRemovedInh;
  const bool parent = value >= gatParentAdded;
  QColor colour = added ? QColor(0, 140, 0) : removed ? QColor(200, 0, 0) : QColor(110, 110, 110);
  if (inherited && (added || removed)) colour = colour.lighter(160);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  auto plus = [&](int x) {
    p.drawRect(x, 5, 9, 3);
    p.drawRect(x + 3, 2, 3, 9);
  };
  if (added) plus(value == gatAddedJointly ? 2 : 7);
  if (value == gatAddedJointly) plus(13);
  if (removed) p.drawRect(7, 5, 9, 3);
  if (value == gatInherited) {
    // An arrow down: the value comes from above.
    p.drawRect(10, 1, 3, 6);
    p.drawPolygon(QPolygon({QPoint(7, 7), QPoint(16, 7), QPoint(11, 12)}));
  }
  if (parent) {
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(1, 1, 1, 11);
    p.drawLine(1, 1, 3, 1);
    p.drawLine(1, 11, 3, 11);
    p.drawLine(22, 1, 22, 11);
    p.drawLine(20, 1, 22, 1);
    p.drawLine(20, 11, 22, 11);
  }
  return pixmap;
}

std::string AffiliationCaption(int value) { return GetEnumCaption(TypeInfoOf<TAffiliationType>(), value); }

// 10 by 10, 16 colours: a red cross on a light ground.
const char* const kClearGlyph[] = {"10 10 3 1",  "  c None",   ". c #C00000", "+ c #FFC0C0", "..      ..",
                                   "+..    ..+", " +..  ..+ ", "  +....+  ",  "   +..+   ",  "   +..+   ",
                                   "  +....+  ", " +..  ..+ ", "+..    ..+",  "..      .."};

QWidget* MakeAffiliationCombo(QWidget* parent, TvqPropertyEditor*, const std::function<void(int)>&) {
  return new TTradeAffiliationComboBox(parent);
}

QWidget* MakeImagePathEdit(QWidget* parent, TvqPropertyEditor* editor, const std::function<void(int)>& buttonClick) {
  auto* edit = new TvqLargeImagePathEdit(parent);
  edit->setReadOnly(editor != nullptr && editor->GetAttribute(paReadOnly));
  if (buttonClick) QObject::connect(edit, &TvqLargeImagePathEdit::ButtonClicked, edit, buttonClick);
  return edit;
}

// The selection row: its text (the captions of the selection) is read-only;
// "+" selects every offered value, "-" none.
QWidget* MakeStringValuesSelectEdit(QWidget* parent, TvqPropertyEditor*, const std::function<void(int)>& buttonClick) {
  auto* line = new QLineEdit(parent);
  line->setReadOnly(true);
  auto* layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch();
  const std::pair<const char*, int> buttons[] = {{"+", TStringValuesSelectProperty::kSelectAllButton},
                                                 {"-", TStringValuesSelectProperty::kSelectNoneButton}};
  for (const auto& [text, index] : buttons) {
    auto* button = new QToolButton(line);
    button->setText(QString::fromLatin1(text));
    button->setObjectName(index == TStringValuesSelectProperty::kSelectAllButton ? "btnSelectAll" : "btnSelectNone");
    button->setCursor(Qt::ArrowCursor);
    layout->addWidget(button);
    const int at = index;
    if (buttonClick) QObject::connect(button, &QToolButton::clicked, line, [buttonClick, at] { buttonClick(at); });
  }
  return line;
}

QVariant AffiliationDecoration(const std::string& text) {
  const int value = AffiliationOfCaption(text);
  return value < 0 ? QVariant() : QVariant(AffiliationImage(value));
}

}  // namespace

const TvqEditPropertiesRec* TTradeAffiliationProperties() {
  static const TvqEditPropertiesRec rec{"TTradeAffiliationProperties", TvqEditKind::Combo};
  return &rec;
}

const TvqEditPropertiesRec* TvqStringValuesSelectProperties() {
  static const TvqEditPropertiesRec rec{"TvqStringValuesSelectProperties", TvqEditKind::Button};
  return &rec;
}

const TvqEditPropertiesRec* TvqLargeImagePathProperties() {
  static const TvqEditPropertiesRec rec{"TvqLargeImagePathProperties", TvqEditKind::Button};
  return &rec;
}

QPixmap AffiliationImage(int value) {
  static std::map<int, QPixmap> images;
  if (value < 0 || value >= int(kAffiliationNames.size())) value = gatNone;
  auto it = images.find(value);
  if (it == images.end()) it = images.emplace(value, DrawAffiliation(value)).first;
  return it->second;
}

const char* AffiliationImageName(int value) {
  return kAffiliationNames[value >= 0 && value < int(kAffiliationNames.size()) ? size_t(value) : 0];
}

int AffiliationOfCaption(const std::string& text) {
  if (text.empty()) return -1;
  for (int v = 0; v < int(kAffiliationNames.size()); ++v)
    if (AffiliationCaption(v) == text) return v;
  return -1;
}

// --- the affiliation combo

TTradeAffiliationComboBox::TTradeAffiliationComboBox(QWidget* parent) : QComboBox(parent) {
  setObjectName("TTradeAffiliationComboBox");
  setEditable(false);
  setIconSize(QSize(24, 13));
  for (int value : kChoices)
    addItem(QIcon(AffiliationImage(value)), QString::fromStdString(AffiliationCaption(value)), value);
}

int TTradeAffiliationComboBox::ShownValue() const {
  if (currentIndex() >= 0) return currentData().toInt();
  return AffiliationOfCaption(ComboEditValue(*this).toStdString());
}

void TTradeAffiliationComboBox::mousePressEvent(QMouseEvent* event) {
  // A fixed list opens wherever it is clicked.
  if (!isEditable() && event->button() == Qt::LeftButton) {
    showPopup();
    event->accept();
    return;
  }
  QComboBox::mousePressEvent(event);
}

void TTradeAffiliationComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const int value = ShownValue();
  option.currentIcon = value >= 0 ? QIcon(AffiliationImage(value)) : QIcon();
  if (currentIndex() < 0) option.currentText = ComboEditValue(*this);
  if (!ShowDescriptions) option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// --- the image path editor

TvqLargeImagePathEdit::TvqLargeImagePathEdit(QWidget* parent) : QLineEdit(parent) {
  setObjectName("TvqLargeImagePathEdit");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch();
  auto* choose = new QToolButton(this);
  choose->setObjectName("btnChoose");
  choose->setText(QStringLiteral("…"));
  choose->setCursor(Qt::ArrowCursor);
  auto* clear = new QToolButton(this);
  clear->setObjectName("btnClear");
  clear->setIcon(QIcon(ClearGlyph()));
  clear->setIconSize(QSize(10, 10));
  clear->setCursor(Qt::ArrowCursor);
  layout->addWidget(choose);
  layout->addWidget(clear);
  connect(choose, &QToolButton::clicked, this, [this] { emit ButtonClicked(0); });
  connect(clear, &QToolButton::clicked, this, [this] { emit ButtonClicked(1); });
}

QPixmap TvqLargeImagePathEdit::ClearGlyph() {
  static const QPixmap glyph(kClearGlyph);
  return glyph;
}

void RegisterSmallEditProperties() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditPropertiesMapper(TTradeAffiliationEdit::StaticEditorClass(), TTradeAffiliationProperties());
  RegisterEditPropertiesMapper(TLargeImageFileNameProperty::StaticEditorClass(), TvqLargeImagePathProperties());
  RegisterEditPropertiesMapper(TvqABSMoneyNonZeroProperty::StaticEditorClass(), TvqFloatEditProperties());
  RegisterInPlaceEditor(TTradeAffiliationProperties(), &MakeAffiliationCombo);
  RegisterInPlaceEditor(TvqLargeImagePathProperties(), &MakeImagePathEdit);
  RegisterEditPropertiesMapper(TStringValuesSelectProperty::StaticEditorClass(), TvqStringValuesSelectProperties());
  RegisterInPlaceEditor(TvqStringValuesSelectProperties(), &MakeStringValuesSelectEdit);
  RegisterValueDecoration(TTradeAffiliationProperties(), &AffiliationDecoration);
  RegisterRefEditorProperties();
  RegisterColourEditProperties();
}

}  // namespace vq

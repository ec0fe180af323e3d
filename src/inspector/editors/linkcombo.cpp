#include "inspector/editors/linkcombo.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

#include "inspector/base/inspectorview.h"
#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"
#include "inspector/prices/taxgroups.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"
#include "ui/iconutils.h"

namespace vq {

QImage RefStatusImage(int index) {
  static const char* const kNames[] = {"EC_REF_IS_ACTIVE", "EC_REF_ACTIVE", "EC_REF_INACTIVE", "EC_REF_FIRST_DRAFT",
                                       "EC_REF_DELETED"};
  if (index < 0 || index > 4) return {};
  QImage loaded = LoadBestResIcon(kNames[index], 9, 32, 13);
  if (!loaded.isNull()) return loaded;
  // Drawn stand-ins: a filled mark for usable, then by status.
  static const QColor kColours[] = {QColor(0, 160, 0), QColor(120, 200, 120), QColor(150, 150, 150),
                                    QColor(230, 170, 0), QColor(200, 0, 0)};
  QImage image(9, 13, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(kColours[index].darker());
  painter.setBrush(kColours[index]);
  if (index == 4) {
    painter.drawLine(1, 3, 7, 9);
    painter.drawLine(7, 3, 1, 9);
  } else {
    painter.drawEllipse(QRectF(0.5, 2.5, 8, 8));
  }
  return image;
}

void FillRefComboBox(QComboBox& combo, const TRefComboItems& items) {
  combo.clear();
  QFont bold = combo.font();
  bold.setBold(true);
  for (const TRefComboEntry& entry : items.Entries) {
    const QString text = QString::fromStdString(entry.Description);
    const QVariant value = QString::fromStdString(entry.Value);
    if (items.UseStatusImages && entry.Image >= 0)
      combo.addItem(QIcon(QPixmap::fromImage(RefStatusImage(entry.Image))), text, value);
    else
      combo.addItem(text, value);
    if ((entry.Tag & 2) != 0) combo.setItemData(combo.count() - 1, bold, Qt::FontRole);
  }
  combo.setIconSize(items.UseStatusImages ? QSize(9, 13) : QSize(0, 0));
}

namespace {

// The class of the items a link row offers: the editor's, else its collection's.
TClass LinkItemClass(TRefProperty& editor) {
  if (TClass cls = editor.GetItemClass()) return cls;
  TReferentCollection* collection = CollectionByRefNo(editor.GetRefName());
  return collection != nullptr ? collection->GetItemClass() : nullptr;
}

QToolButton* AddButton(QHBoxLayout& layout, QWidget* parent, const char* name, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setCursor(Qt::ArrowCursor);
  layout.addWidget(button);
  return button;
}

QWidget* MakeRefEditorCombo(QWidget* parent, TvqPropertyEditor* editor, const std::function<void(int)>& buttonClick,
                            bool groupButton) {
  auto* link = dynamic_cast<TRefProperty*>(editor);
  if (link == nullptr) return nullptr;
  return new TRefEditorComboBox(parent, *link, buttonClick, groupButton);
}

}  // namespace

TRefEditorComboBox::TRefEditorComboBox(QWidget* parent, TRefProperty& editor,
                                       const std::function<void(int button)>& buttonClick, bool groupButton)
    : QComboBox(parent), editor_(&editor) {
  setObjectName("TRefEditorComboBox");
  setEditable(false);
  setProperty(kComboValueData, true);
  RebuildItems();
  if (!buttonClick) return;
  auto* layout = new QHBoxLayout(this);
  // Clear of the drop-down arrow.
  layout->setContentsMargins(0, 0, 20, 0);
  layout->setSpacing(0);
  layout->addStretch();
  QToolButton* select = AddButton(*layout, this, "btnSelect", QStringLiteral("…"));
  select->setEnabled(editor.CanSelectItem());
  connect(select, &QToolButton::clicked, this, [buttonClick] { buttonClick(0); });
  QToolButton* codes = AddButton(*layout, this, "btnCodes", QStringLiteral("12"));
  const TClass itemClass = LinkItemClass(editor);
  codes->setEnabled(itemClass != nullptr && itemClass->FindProperty("Code") != nullptr);
  connect(codes, &QToolButton::clicked, this, [this, buttonClick] {
    const QString value = ComboEditValue(*this);
    buttonClick(1);
    RebuildItems();
    SetComboEditValue(*this, value);
  });
  if (groupButton) {
    QToolButton* group = AddButton(*layout, this, "btnGroup", QStringLiteral("G"));
    connect(group, &QToolButton::clicked, this, [buttonClick] { buttonClick(kTaxGroupButton); });
  }
}

void TRefEditorComboBox::RebuildItems() { FillRefComboBox(*this, RefComboItemsOf(*editor_)); }

void TRefEditorComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  if (currentIndex() < 0) {
    // A link the list does not offer (an item no longer suitable): its
    // caption, with the default status image unless it is the any-value entry.
    const std::string value = ComboEditValue(*this).toStdString();
    const std::string shown = RefShownText(*editor_, value);
    option.currentText = QString::fromStdString(shown);
    const bool any = editor_->NoAnyValueCaption && value == "-1";
    option.currentIcon = any ? QIcon() : QIcon(QPixmap::fromImage(RefStatusImage(4)));
    option.iconSize = QSize(9, 13);
  }
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

const TvqEditPropertiesRec* TRefEditorProperties() {
  static const TvqEditPropertiesRec rec{"TRefEditorProperties", TvqEditKind::MRU};
  return &rec;
}

void RegisterRefEditorProperties() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEditPropertiesMapper(TRefProperty::StaticEditorClass(), TRefEditorProperties());
  RegisterInPlaceEditor(TRefEditorProperties(),
                        [](QWidget* parent, TvqPropertyEditor* editor, const std::function<void(int)>& buttonClick) {
                          return MakeRefEditorCombo(parent, editor, buttonClick, false);
                        });
  RegisterInPlaceEditor(TMenuItemTaxGroupProperties(),
                        [](QWidget* parent, TvqPropertyEditor* editor, const std::function<void(int)>& buttonClick) {
                          return MakeRefEditorCombo(parent, editor, buttonClick, true);
                        });
}

}  // namespace vq

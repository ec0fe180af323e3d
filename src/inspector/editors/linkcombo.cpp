#include "inspector/editors/linkcombo.h"

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

#include "inspector/links/linkprop.h"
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

}  // namespace vq

#include "print/qt/graphpaint.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "print/graph/graphqrcode.h"
#include "print/graph/graphreport.h"
#include "print/qt/qrcanvas.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

constexpr double kUnitsPerInch = 96.0;

QColor Rgb(int32_t color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

void PaintText(QPainter& painter, const TGraphItem& item, double scale) {
  const QRectF rect(item.Left * scale, item.Top * scale, item.Width * scale, item.Height * scale);
  if (item.FillColor >= 0) painter.fillRect(rect, Rgb(item.FillColor));
  QFont font(QString::fromStdString(item.FontName));
  // Points at 72 per inch, layout units at 96: the font follows the scale.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(item.FontSize * kUnitsPerInch / 72.0 * scale))));
  font.setBold(item.FontBold);
  font.setItalic(item.FontItalic);
  font.setUnderline(item.FontUnderline);
  font.setStrikeOut(item.FontStrikeOut);
  painter.setFont(font);
  painter.setPen(Rgb(item.FontColor));
  int flags = Qt::TextWordWrap;
  flags |= item.Align == TGraphAlign::Center  ? Qt::AlignHCenter
           : item.Align == TGraphAlign::Right ? Qt::AlignRight
                                              : Qt::AlignLeft;
  flags |= item.VCenter ? Qt::AlignVCenter : Qt::AlignTop;
  const double pad = 2 * scale;
  painter.drawText(rect.adjusted(pad, 0, -pad, 0), flags, QString::fromStdString(item.Text));
  painter.setPen(Qt::black);
  if (item.FrameTyp & graphframe::kLeft) painter.drawLine(rect.topLeft(), rect.bottomLeft());
  if (item.FrameTyp & graphframe::kRight) painter.drawLine(rect.topRight(), rect.bottomRight());
  if (item.FrameTyp & graphframe::kTop) painter.drawLine(rect.topLeft(), rect.topRight());
  if (item.FrameTyp & graphframe::kBottom) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// The symbol keeps its design size whatever the scale, without a frame; a
// text the encoder refuses shows its message in the object's place rather
// than ending the paint.
void PaintQRCode(QPainter& painter, const TGraphItem& item, double scale) {
  const QPointF at(item.Left * scale, item.Top * scale);
  try {
    const QImage picture = QRCodePicture(item.Text, TfrxVQ7QRcode::kLevel, item.Width, item.Height);
    if (!picture.isNull()) painter.drawImage(at, picture);
  } catch (const EQRCodeException& e) {
    painter.setPen(Qt::black);
    painter.drawText(QRectF(at, QSizeF(item.Width * scale, item.Height * scale)), Qt::TextWordWrap,
                     QString::fromStdString(e.Message()));
  }
}

}  // namespace

void PaintGraphPage(QPainter& painter, const TGraphPreparedPage& page, double scale) {
  painter.save();
  for (const TGraphItem& item : page.Items) {
    if (item.Type == TGraphItem::Kind::Line) {
      painter.setPen(Qt::black);
      painter.drawLine(QPointF(item.Left * scale, item.Top * scale),
                       QPointF((item.Left + item.Width) * scale, (item.Top + item.Height) * scale));
    } else if (item.Type == TGraphItem::Kind::QRCode) {
      PaintQRCode(painter, item, scale);
    } else {
      PaintText(painter, item, scale);
    }
  }
  painter.restore();
}

QImage GraphPageImage(const TGraphPreparedPage& page, int dpi) {
  const double scale = dpi / kUnitsPerInch;
  QImage image(std::max(1, static_cast<int>(std::lround(page.Width * scale))),
               std::max(1, static_cast<int>(std::lround(page.Height * scale))), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  PaintGraphPage(painter, page, scale);
  return image;
}

// Pictures and documents are made in memory, then written, checked and synced whole.
void SaveGraphPagePng(const TGraphPreparedPage& page, const std::string& path, int dpi) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!GraphPageImage(page, dpi).save(&buffer, "PNG")) throw Exception("cannot write " + path);
  WriteFileDurably(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

void SaveGraphPdf(const std::vector<TGraphPreparedPage>& pages, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setCreator(QStringLiteral("vq7-graph"));
    pdf.setResolution(static_cast<int>(kUnitsPerInch));
    auto layoutOf = [](const TGraphPreparedPage& page) {
      return QPageLayout(QPageSize(QSizeF(page.Width * 25.4 / kUnitsPerInch, page.Height * 25.4 / kUnitsPerInch),
                                   QPageSize::Millimeter),
                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    };
    if (!pages.empty()) pdf.setPageLayout(layoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&pdf)) throw Exception("cannot write " + path);
    for (size_t k = 0; k < pages.size(); ++k) {
      if (k) {
        pdf.setPageLayout(layoutOf(pages[k]));
        pdf.newPage();
      }
      PaintGraphPage(painter, pages[k], 1.0);
    }
    painter.end();
  }
  WriteFileDurably(path, std::string_view(bytes.constData(), size_t(bytes.size())));
}

}  // namespace vq

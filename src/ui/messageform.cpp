#include "ui/messageform.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

#include "core/text/localize.h"
#include "kernel/errorkernel.h"
#include "ui/guibridge.h"

namespace vq {

namespace {

// Dialog units of the layout, as multiples of X/4 and Y/8.
constexpr int mcHorzMargin = 8, mcVertMargin = 8, mcHorzSpacing = 10, mcVertSpacing = 10, mcButtonWidth = 50,
              mcButtonHeight = 14, mcButtonSpacing = 4;
constexpr int kIconSize = 32;

int gModalNesting = 0;

}  // namespace

int ModalDialogNesting() { return gModalNesting; }

int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long magnitude = ((product < 0 ? -product : product) + (c < 0 ? -c : c) / 2) / (c < 0 ? -c : c);
  return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

TQueryDlgLayout LayoutQueryDlg(const TQueryDlgMeasures& m) {
  TQueryDlgLayout l;
  const int x = m.CharWidth, y = m.CharHeight;
  l.HorzMargin = MulDiv(mcHorzMargin, x, 4);
  l.VertMargin = MulDiv(mcVertMargin, y, 8);
  l.HorzSpacing = MulDiv(mcHorzSpacing, x, 4);
  l.VertSpacing = MulDiv(mcVertSpacing, y, 8);
  l.ButtonWidth = MulDiv(mcButtonWidth, x, 4);
  l.ButtonHeight = MulDiv(mcButtonHeight, y, 8);
  l.ButtonSpacing = MulDiv(mcButtonSpacing, x, 4);
  for (int w : m.CaptionWidths) l.ButtonWidth = std::max(l.ButtonWidth, w + 8);

  int iconTextWidth = m.TextWidth, iconTextHeight = m.TextHeight;
  l.TextLeft = l.HorzMargin;
  if (m.HasIcon) {
    iconTextWidth += kIconSize + l.HorzSpacing;
    iconTextHeight = std::max(iconTextHeight, kIconSize);
    l.IconLeft = l.HorzMargin;
    l.IconTop = l.VertMargin;
    l.TextLeft += kIconSize + l.HorzSpacing;
  }
  l.TextTop = l.VertMargin;
  l.TextWidth = m.TextWidth;
  l.TextHeight = m.TextHeight;
  const int n = static_cast<int>(m.CaptionWidths.size());
  const int groupWidth = n > 0 ? n * l.ButtonWidth + (n - 1) * l.ButtonSpacing : 0;
  l.ClientWidth = std::max(iconTextWidth, groupWidth) + 2 * l.HorzMargin;
  l.ClientHeight = iconTextHeight + l.VertSpacing + l.ButtonHeight + 2 * l.VertMargin;
  l.ButtonTop = iconTextHeight + l.VertMargin + l.VertSpacing;
  int left = (l.ClientWidth - groupWidth) / 2;
  for (int i = 0; i < n; ++i) {
    l.ButtonLefts.push_back(left);
    left += l.ButtonWidth + l.ButtonSpacing;
  }
  return l;
}

std::string MessageFormText(const std::string& caption, const std::string& message,
                            const std::vector<std::string>& buttonCaptions) {
  const std::string divider = std::string(27, '-') + "\r\n";
  std::string buttons;
  for (const auto& c : buttonCaptions) buttons += c + "   ";
  std::erase(buttons, '&');
  return divider + caption + "\r\n" + divider + message + "\r\n" + divider + buttons + "\r\n" + divider;
}

QString DlgTypeCaption(int dlgType) {
  switch (dlgType) {
    case mtWarning:
      return QString::fromStdString(Translate("Warning"));
    case mtError:
      return QString::fromStdString(Translate("Error"));
    case mtInformation:
      return QString::fromStdString(Translate("Information"));
    case mtConfirmation:
      return QString::fromStdString(Translate("Confirm"));
    default:
      return QGuiApplication::applicationDisplayName();
  }
}

namespace {

QStyle::StandardPixmap IconOf(int dlgType, bool& has) {
  has = true;
  switch (dlgType) {
    case mtWarning:
      return QStyle::SP_MessageBoxWarning;
    case mtError:
      return QStyle::SP_MessageBoxCritical;
    case mtInformation:
      return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
      return QStyle::SP_MessageBoxQuestion;
    default:
      has = false;
      return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

TvqMessageForm::TvqMessageForm(const QString& message, int dlgType, const tWideStringArray& buttons, int defaultIndex,
                               int cancelIndex, QWidget* parent)
    : TvqUnicodeForm(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      defaultIndex_(defaultIndex),
      cancelIndex_(cancelIndex) {
  setObjectName("TvqMessageForm");
  setFont(QApplication::font("QMessageBox"));
  setLayoutDirection(QGuiApplication::layoutDirection());
  QFontMetrics fm(font());
  TQueryDlgMeasures m;
  m.CharWidth = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
  m.CharHeight = fm.height();
  for (const auto& caption : buttons) {
    QString plain = caption;
    plain.remove('&');
    m.CaptionWidths.push_back(fm.horizontalAdvance(plain));
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  QRect text = fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0), Qt::TextWordWrap | Qt::AlignLeft, message);
  m.TextWidth = text.width();
  m.TextHeight = text.height();
  bool hasIcon = false;
  QStyle::StandardPixmap icon = IconOf(dlgType, hasIcon);
  m.HasIcon = hasIcon;
  const TQueryDlgLayout l = LayoutQueryDlg(m);

  SetWideCaption(DlgTypeCaption(dlgType));
  if (hasIcon) {
    auto* image = new QLabel(this);
    image->setObjectName("Image");
    image->setPixmap(style()->standardIcon(icon).pixmap(kIconSize, kIconSize));
    image->setGeometry(l.IconLeft, l.IconTop, kIconSize, kIconSize);
  }
  message_ = new QLabel(message, this);
  message_->setObjectName("Message");
  message_->setWordWrap(true);
  message_->setGeometry(l.TextLeft, l.TextTop, l.TextWidth, l.TextHeight);
  for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
    auto* b = new QPushButton(buttons[i], this);
    b->setObjectName(QString("btnQueryResult%1").arg(i));
    b->setGeometry(l.ButtonLefts[i], l.ButtonTop, l.ButtonWidth, l.ButtonHeight);
    b->setAutoDefault(false);
    b->setDefault(i == defaultIndex);
    connect(b, &QPushButton::clicked, this, [this, i] {
      result_ = i;
      accept();
    });
    buttons_.push_back(b);
  }
  setFixedSize(l.ClientWidth, l.ClientHeight);
  move(screenRect.center() - QPoint(l.ClientWidth / 2, l.ClientHeight / 2));
}

QString TvqMessageForm::MessageText() const { return message_->text(); }

QPushButton* TvqMessageForm::Button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

std::string TvqMessageForm::FormText() const {
  std::vector<std::string> captions;
  for (auto* b : buttons_) captions.push_back(b->text().toStdString());
  return MessageFormText(Caption(), message_->text().toStdString(), captions);
}

void TvqMessageForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Only a button marked as the cancel button answers Escape.
    if (auto* b = Button(cancelIndex_)) b->click();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    QApplication::beep();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A key handler must not throw through the event loop: a missing
    // clipboard is logged instead.
    if (!clipboard) {
      ErrorKernel().OutStringToLog(0, "Cannot open clipboard");
      return;
    }
    clipboard->setText(QString::fromStdString(FormText()));
    event->accept();
    return;
  }
  TvqUnicodeForm::keyPressEvent(event);
}

void TvqMessageForm::showEvent(QShowEvent* event) {
  TvqUnicodeForm::showEvent(event);
  if (auto* b = Button(defaultIndex_)) b->setFocus();
}

int ExecModal(QDialog& dialog, bool counted) {
  if (counted) ++gModalNesting;
  struct Leave {
    bool counted;
    ~Leave() {
      if (counted) --gModalNesting;
      EnsureGuiBaton();
    }
  } leave{counted};
  return dialog.exec();
}

}  // namespace vq

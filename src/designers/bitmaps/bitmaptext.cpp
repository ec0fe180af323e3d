#include "designers/bitmaps/bitmaptext.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "kernel/programcontext.h"
#include "rtl/inifiles.h"
#include "ui/dialogs.h"
#include "ui/propstore.h"

namespace vq {

namespace {
constexpr char kPlacementSection[] = "TfmText";
}  // namespace

TfmText::TfmText(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("TfmText");
  setWindowTitle(TranslateToWide("Text"));
  setMinimumSize(150, 120);
  resize(220, 140);
  auto* bar = new QToolBar;
  bar->setObjectName("tbAlign");
  QAction* fontButton = bar->addAction(TranslateToWide("Font..."));
  fontButton->setObjectName("tbFont");
  connect(fontButton, &QAction::triggered, this, [this] {
    TTextFont chosen = font_;
    if (ProgramDialogs().RunModal(&ChooseTextFont, chosen)) SetFont(chosen), Changed();
  });
  bar->addSeparator();
  auto* group = new QActionGroup(this);
  const struct {
    const char* name;
    const char* caption;
    TTextAlign align;
  } aligns[] = {{"tbLeft", "Left", TTextAlign::Left},
                {"tbCenter", "Center", TTextAlign::Center},
                {"tbRight", "Right", TTextAlign::Right}};
  for (const auto& a : aligns) {
    QAction* action = bar->addAction(TranslateToWide(a.caption));
    action->setObjectName(a.name);
    action->setCheckable(true);
    action->setChecked(a.align == TTextAlign::Left);
    group->addAction(action);
    const TTextAlign align = a.align;
    connect(action, &QAction::triggered, this, [this, align] { SetAlign(align); });
  }
  memo_ = new QPlainTextEdit;
  memo_->setObjectName("mText");
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
    if (!quiet_) Changed();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(memo_, 1);
  SetFont(font_);
  // The placement the window had when it was last hidden.
  const TMemIniFile store(PlacementFile());
  if (store.ReadInteger(kPlacementSection, "Width", 0) > 0)
    setGeometry(store.ReadInteger(kPlacementSection, "Left", x()), store.ReadInteger(kPlacementSection, "Top", y()),
                store.ReadInteger(kPlacementSection, "Width", width()),
                store.ReadInteger(kPlacementSection, "Height", height()));
}

std::string TfmText::PlacementFile() { return StoreBaseFolder() + "/user.ini"; }

void TfmText::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  TMemIniFile store(PlacementFile());
  store.WriteInteger(kPlacementSection, "Left", x());
  store.WriteInteger(kPlacementSection, "Top", y());
  store.WriteInteger(kPlacementSection, "Width", width());
  store.WriteInteger(kPlacementSection, "Height", height());
  store.UpdateFile();
}

QAction* TfmText::Button(const char* name) const { return findChild<QAction*>(name); }

std::vector<std::string> TfmText::Lines() const {
  std::vector<std::string> lines;
  const QString text = memo_->toPlainText();
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  return lines;
}

void TfmText::Clear() {
  quiet_ = true;
  memo_->clear();
  quiet_ = false;
}

void TfmText::SetFont(const TTextFont& font) {
  font_ = font;
  QFont shown(QString::fromStdString(font.Family));
  shown.setPixelSize(std::max(1, -font.Height));
  shown.setBold(font.Bold);
  shown.setItalic(font.Italic);
  quiet_ = true;
  memo_->setFont(shown);
  quiet_ = false;
}

void TfmText::SetAlign(TTextAlign align) {
  align_ = align;
  Changed();
}

void TfmText::Changed() {
  if (OnTextChange) OnTextChange();
}

void TfmText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!memo_->toPlainText().isEmpty()) Changed();
}

bool ChooseTextFont(TTextFont& font) {
  QFont start(QString::fromStdString(font.Family));
  start.setPixelSize(std::max(1, -font.Height));
  start.setBold(font.Bold);
  start.setItalic(font.Italic);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, nullptr, TranslateToWide("Font"));
  if (!ok) return false;
  font.Family = chosen.family().toStdString();
  if (chosen.pixelSize() > 0)
    font.Height = -chosen.pixelSize();
  else
    font.Height = -std::max(1, int(chosen.pointSizeF() * 96 / 72 + 0.5));
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  return true;
}

}  // namespace vq

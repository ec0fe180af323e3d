#include "olap/report/olaprepprm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubeconsts.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/qtext.h"

namespace vq {

const std::vector<std::pair<const char*, int32_t>>& BackgroundColours() {
  static const std::vector<std::pair<const char*, int32_t>> kColours = {
      {"Black", 0x000000},       {"Maroon", 0x000080},   {"Green", 0x008000}, {"Olive", 0x008080},
      {"Navy", 0x800000},        {"Purple", 0x800080},   {"Teal", 0x808000},  {"Gray", 0x808080},
      {"Silver", 0xC0C0C0},      {"Red", 0x0000FF},      {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
      {"Blue", 0xFF0000},        {"Fuchsia", 0xFF00FF},  {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
      {"Money Green", 0xC0DCC0}, {"Sky Blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium Gray", 0xA4A0A0},
      {"None", kNoColour},
  };
  return kColours;
}

TRepParamsModel::TRepParamsModel(TOLAPRepParams& params, const TRepParamsReport* report, int32_t hDrill, int32_t vDrill,
                                 TUserDialogs& dialogs)
    : params_(params), dialogs_(dialogs), report_(report) {
  FontName = params.FFontName;
  FontSize = params.FFontSize;
  FontStyle = params.FFontStyle;
  FontCharset = params.FCharSet;
  FontColor = params.FFontColor;
  ColumnWidthText = std::to_string(params.FColWidth);
  RowHeightText = std::to_string(params.FRowHeight);
  ReportTitle = params.FReportTitle;
  Portrait = params.FPgOr == poPortrait;
  PaperIndex = ReportPaperIndex(params.FPaperSize);
  TotalsColorChecked = params.FTotalsColor == kTotalsGrey;
  AutoTranslate = params.FUseSystemNames;
  if (hDrill == 0) {
    TotalsColorVisible = false;
    TotalsColorChecked = true;
  }
  GroupMax = vDrill > 0 ? vDrill - 1 : vDrill;
  SetGroupCount(params.FGroupCount);
  // From the parameters, not reset to the first entries: an FR4 report must
  // keep its engine. The engine box is disabled and the source decides it,
  // so a source that does not fit the report's engine follows the engine.
  EngineIndex = params.FGenerateReportType == rtFR4 ? 1 : 0;
  SourceIndex = EngineIndex;
}

std::string TRepParamsModel::FontText() const { return Format("%s: %d", {TVarRec(FontName), FontSize}); }

void TRepParamsModel::ChooseFont(const std::string& name, int32_t size, TFontStyles style) {
  FontName = name;
  FontSize = size;
  FontStyle = style;
  RowHeightText = std::to_string(RoundUpTo4(size + 7));
  ColumnWidthText = std::to_string(RoundUpTo4(2 * size + 69));
}

void TRepParamsModel::SetSourceIndex(int index) {
  SourceIndex = index;
  EngineIndex = index;
}

// Never below none: a structure without depth has a maximum of -1.
void TRepParamsModel::SetGroupCount(int32_t count) { GroupCount = std::max(0, std::min(count, GroupMax)); }

std::string TRepParamsModel::ReportFiltersText() const {
  if (report_ == nullptr || report_->FilterFields == nullptr || report_->FilterFields->Count() == 0) return {};
  return std::to_string(report_->FilterFields->Count()) + " " + GetCubeConst(sCubeItems);
}

void TRepParamsModel::EditReportFilters() {
  if (report_ != nullptr && report_->EditFilterFields) report_->EditFilterFields();
}

int TRepParamsModel::ClientHeight() const {
  int height = kClientHeight;
  if (!TotalsColorVisible) height -= kCheckBoxHeight;
  if (report_ == nullptr) height -= kFilterRowHeight;
  return height;
}

bool TRepParamsModel::CanClose() {
  if (PaperIndex < 0 || PaperIndex >= static_cast<int>(ReportPapers().size())) {
    dialogs_.ShowMessage(TMessageKind::Warning,
                         Translate("The size of paper is not selected! Select the size of the paper."));
    return false;
  }
  if (EngineIndex != SourceIndex) throw ERepParamsException(Translate("This type of configuration is not supported"));
  return true;
}

namespace {

int32_t RoundedNumber(const std::string& text, int32_t previous) {
  int32_t value = 0;
  return RoundUpTo4(TryStrToInt(Trim(text), value) ? value : previous);
}

}  // namespace

void TRepParamsModel::Store() {
  params_.FCharSet = FontCharset;
  params_.FFontSize = FontSize;
  params_.FFontName = FontName;
  params_.FFontStyle = FontStyle;
  params_.FFontColor = FontColor;
  params_.FReportTitle = ReportTitle;
  params_.FGroupCount = GroupCount;
  params_.FColWidth = RoundedNumber(ColumnWidthText, params_.FColWidth);
  params_.FRowHeight = RoundedNumber(RowHeightText, params_.FRowHeight);
  params_.FGenerateReportType = EngineIndex == 1 ? rtFR4 : rtFR2;
  params_.FReportSourceType = SourceIndex == 1 ? stSQLDatabase : stCubeData;
  params_.FPgOr = Portrait ? poPortrait : poLandscape;
  params_.FPaperSize = static_cast<int16_t>(ReportPapers().at(PaperIndex).Code);
  params_.FTotalsColor = TotalsColorChecked ? kTotalsGrey : kNoColour;
  params_.FUseSystemNames = AutoTranslate;
  params_.FSBackgound = wintypes::TColor{Background};
}

// --- the window

namespace {

// A sheet of paper with text lines, upright or on its side.
QPixmap PagePicture(bool portrait) {
  const int w = portrait ? 24 : 32, h = portrait ? 32 : 24;
  QPixmap pixmap(w + 2, h + 2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(1, 1, w - 1, h - 1);
  painter.setPen(Qt::darkGray);
  for (int y = 6; y < h - 3; y += 4) painter.drawLine(5, y, w - 4, y);
  return pixmap;
}

QColor ScreenColour(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

class TRepParamsDialog final : public QDialog {
 public:
  TRepParamsDialog(TRepParamsModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(Tr("Params"));
    setFixedSize(360, model.ClientHeight());
    int top = 8;
    Label("Font", top);
    fontName_ = new QLineEdit(this);
    fontName_->setReadOnly(true);
    fontName_->setGeometry(128, top, 192, 21);
    auto* fontButton = new QPushButton("...", this);
    fontButton->setGeometry(324, top, 24, 21);
    connect(fontButton, &QPushButton::clicked, this, [this] { ChooseFont(); });
    top += 28;
    Label("Column width", top);
    columnWidth_ = Edit(top, model.ColumnWidthText);
    top += 28;
    Label("Row height", top);
    rowHeight_ = Edit(top, model.RowHeightText);
    top += 28;
    Label("Report title", top);
    title_ = new QPlainTextEdit(QString::fromStdString(model.ReportTitle), this);
    title_->setGeometry(128, top, 220, 44);
    top += 52;
    groupLabel_ = Label("Group bands", top);
    groupCount_ = new QSpinBox(this);
    groupCount_->setGeometry(128, top, 60, 21);
    groupCount_->setRange(0, std::max(model.GroupMax, 0));
    groupCount_->setValue(model.GroupCount);
    groupCount_->setEnabled(model.GroupEnabled());
    groupLabel_->setEnabled(model.GroupEnabled());
    top += 28;
    Label("Paper size", top);
    paper_ = new QComboBox(this);
    paper_->setGeometry(128, top, 220, 21);
    for (const TReportPaper& paper : ReportPapers()) paper_->addItem(QString::fromUtf8(paper.Name));
    paper_->setCurrentIndex(model.PaperIndex);
    top += 28;
    auto* orientation = new QGroupBox(Tr("Orientation"), this);
    orientation->setGeometry(8, top, 340, 52);
    portrait_ = new QRadioButton(Tr("Portrait"), orientation);
    portrait_->setGeometry(10, 20, 100, 20);
    landscape_ = new QRadioButton(Tr("Landscape"), orientation);
    landscape_->setGeometry(120, 20, 110, 20);
    portraitPicture_ = new QLabel(orientation);
    portraitPicture_->setPixmap(PagePicture(true));
    portraitPicture_->setGeometry(290, 14, 36, 36);
    landscapePicture_ = new QLabel(orientation);
    landscapePicture_->setPixmap(PagePicture(false));
    landscapePicture_->setGeometry(290, 14, 36, 36);
    (model.Portrait ? portrait_ : landscape_)->setChecked(true);
    ShowOrientation();
    connect(portrait_, &QRadioButton::toggled, this, [this] { ShowOrientation(); });
    top += 60;
    if (model.ReportFiltersVisible()) {
      Label("Report filters", top);
      filters_ = new QLineEdit(QString::fromStdString(model.ReportFiltersText()), this);
      filters_->setReadOnly(true);
      filters_->setGeometry(128, top, 192, 21);
      auto* filtersButton = new QPushButton("...", this);
      filtersButton->setGeometry(324, top, 24, 21);
      connect(filtersButton, &QPushButton::clicked, this, [this] {
        model_.EditReportFilters();
        filters_->setText(QString::fromStdString(model_.ReportFiltersText()));
      });
      top += TRepParamsModel::kFilterRowHeight;
    }
    totals_ = new QCheckBox(Tr("Fill the totals with gray paint"), this);
    totals_->setGeometry(8, top, 340, 17);
    totals_->setChecked(model.TotalsColorChecked);
    totals_->setVisible(model.TotalsColorVisible);
    if (model.TotalsColorVisible) top += TRepParamsModel::kCheckBoxHeight;
    autoTranslate_ = new QCheckBox(Tr("Auto translate (use system names)"), this);
    autoTranslate_->setGeometry(8, top, 340, 17);
    autoTranslate_->setChecked(model.AutoTranslate);
    top += 28;
    Label("Report Engine", top);
    engine_ = new QComboBox(this);
    engine_->addItems({"Fast Report v. 2", "Fast Report v. 4"});
    engine_->setGeometry(128, top, 220, 21);
    engine_->setEnabled(false);
    top += 28;
    Label("Report Source", top);
    source_ = new QComboBox(this);
    source_->addItems({Tr("Cube data"), Tr("SQL Query")});
    source_->setGeometry(128, top, 220, 21);
    top += 28;
    Label("Striped background", top);
    background_ = new QComboBox(this);
    background_->setGeometry(128, top, 220, 21);
    for (const auto& [name, colour] : BackgroundColours()) {
      QPixmap swatch(12, 12);
      swatch.fill(colour == kNoColour ? QColor(Qt::transparent) : ScreenColour(colour));
      background_->addItem(QIcon(swatch), Tr(name), colour);
    }
    background_->addItem(Tr("Custom..."), -1);
    background_->setCurrentIndex(background_->findData(model.Background));
    connect(background_, &QComboBox::activated, this, [this](int index) { ChooseBackground(index); });
    engine_->setCurrentIndex(model.EngineIndex);
    source_->setCurrentIndex(model.SourceIndex);
    background_->setEnabled(model.BackgroundEnabled());
    connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) {
      model_.SetSourceIndex(index);
      engine_->setCurrentIndex(model_.EngineIndex);
      background_->setEnabled(model_.BackgroundEnabled());
    });
    auto* ok = new QPushButton(Tr("OK"), this);
    ok->setGeometry(190, model.ClientHeight() - 30, 75, 23);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { TryAccept(); });
    auto* cancel = new QPushButton(Tr("Cancel"), this);
    cancel->setGeometry(273, model.ClientHeight() - 30, 75, 23);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowFont();
    fontName_->setFocus();
  }

 private:
  QLabel* Label(const char* text, int top) {
    auto* label = new QLabel(Tr(text), this);
    label->setGeometry(8, top + 2, 118, 17);
    return label;
  }
  QLineEdit* Edit(int top, const std::string& text) {
    auto* edit = new QLineEdit(QString::fromStdString(text), this);
    edit->setGeometry(128, top, 60, 21);
    return edit;
  }
  void ShowFont() {
    fontName_->setText(QString::fromStdString(model_.FontText()));
    QFont font(QString::fromStdString(model_.FontName));
    font.setPointSize(std::clamp(model_.FontSize, 6, 12));
    font.setBold(model_.FontStyle.Contains(fsBold));
    font.setItalic(model_.FontStyle.Contains(fsItalic));
    fontName_->setFont(font);
  }
  void ChooseFont() {
    std::string name = model_.FontName;
    int32_t size = model_.FontSize;
    TFontStyles style = model_.FontStyle;
    if (!model_.Dialogs().RunModal(&ChooseRepParamsFont, name, size, style, this)) return;
    model_.ChooseFont(name, size, style);
    ShowFont();
    rowHeight_->setText(QString::fromStdString(model_.RowHeightText));
    columnWidth_->setText(QString::fromStdString(model_.ColumnWidthText));
  }
  void ChooseBackground(int index) {
    if (background_->itemData(index).toInt() != -1) return;
    int32_t bgr = model_.Background;
    if (!model_.Dialogs().RunModal(&ChooseRepParamsColour, bgr, this)) return;
    background_->setItemData(index, bgr);
  }
  void ShowOrientation() {
    portraitPicture_->setVisible(portrait_->isChecked());
    landscapePicture_->setVisible(!portrait_->isChecked());
  }
  void ReadControls() {
    model_.ColumnWidthText = columnWidth_->text().toStdString();
    model_.RowHeightText = rowHeight_->text().toStdString();
    model_.ReportTitle = title_->toPlainText().toStdString();
    model_.SetGroupCount(groupCount_->value());
    model_.PaperIndex = paper_->currentIndex();
    model_.Portrait = portrait_->isChecked();
    model_.TotalsColorChecked = totals_->isChecked();
    model_.AutoTranslate = autoTranslate_->isChecked();
    const int32_t colour = background_->currentData().toInt();
    if (colour != -1) model_.Background = colour;
  }
  void TryAccept() {
    ReadControls();
    try {
      if (!model_.CanClose()) {
        paper_->setFocus();
        return;
      }
    } catch (const ERepParamsException& e) {
      model_.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
      return;
    }
    accept();
  }

  TRepParamsModel& model_;
  QLineEdit *fontName_, *columnWidth_, *rowHeight_, *filters_ = nullptr;
  QPlainTextEdit* title_;
  QLabel *groupLabel_, *portraitPicture_, *landscapePicture_;
  QSpinBox* groupCount_;
  QComboBox *paper_, *engine_, *source_, *background_;
  QRadioButton *portrait_, *landscape_;
  QCheckBox *totals_, *autoTranslate_;
};

}  // namespace

bool ChooseRepParamsFont(std::string& name, int32_t& size, TFontStyles& style, QWidget* parent) {
  bool ok = false;
  const QFont initial(QString::fromStdString(name), size > 0 ? size : 10);
  const QFont font = QFontDialog::getFont(&ok, initial, parent);
  if (!ok) return false;
  name = font.family().toStdString();
  size = font.pointSize();
  style = {};
  if (font.bold()) style.Include(fsBold);
  if (font.italic()) style.Include(fsItalic);
  if (font.underline()) style.Include(fsUnderline);
  if (font.strikeOut()) style.Include(fsStrikeOut);
  return true;
}

bool ChooseRepParamsColour(int32_t& bgr, QWidget* parent) {
  const QColor picked = QColorDialog::getColor(ScreenColour(bgr), parent);
  if (!picked.isValid()) return false;
  bgr = picked.red() | picked.green() << 8 | picked.blue() << 16;
  return true;
}

std::unique_ptr<QWidget> MakeRepParamsView(TRepParamsModel& model, QWidget* parent) {
  return std::make_unique<TRepParamsDialog>(model, parent);
}

bool ShowRepParamsDialog(TRepParamsModel& model) {
  TRepParamsDialog dialog(model, nullptr);
  return dialog.exec() == QDialog::Accepted;
}

bool ExecuteRepParams(const TRepParamsReport* report, int32_t hDrill, int32_t vDrill, TUserDialogs& dialogs) {
  TRepParamsModel model(OLAPRepParams(), report, hDrill, vDrill, dialogs);
  if (!dialogs.RunModal(&ShowRepParamsDialog, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq

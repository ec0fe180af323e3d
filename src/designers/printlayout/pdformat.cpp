#include "designers/printlayout/pdformat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "print/pdvalues.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

const std::vector<std::string>& NumberFormats() {
  static const std::vector<std::string> formats{"0", "0.0", "0.00", "###,###", "###,###.0", "###,###.00"};
  return formats;
}
constexpr double kNumberSample = 1234.5;

// The format a layout name stands for; other text is a format itself.
std::string ResolveFormatName(const std::string& format) {
  const TFormatSettings& settings = FormatSettings();
  if (SameText(format, "Date") || SameText(format, "ShortDate")) return settings.ShortDateFormat;
  if (SameText(format, "Time") || SameText(format, "ShortTime")) return settings.ShortTimeFormat;
  if (SameText(format, "LongDate")) return settings.LongDateFormat;
  if (SameText(format, "LongTime")) return settings.LongTimeFormat;
  if (SameText(format, "Unsigned")) return "0.00;0.00";
  return format;
}

}  // namespace

TFormatModel::TFormatModel(const std::string& format, TDateTime now) : now_(now) {
  const std::string resolved = ResolveFormatName(format);
  for (int category : {fcNumber, fcDate, fcTime}) {
    const std::vector<std::string> formats = Formats(category);
    const auto found = std::find(formats.begin(), formats.end(), resolved);
    if (found != formats.end()) {
      category_ = category;
      Sample = static_cast<int>(found - formats.begin());
      return;
    }
  }
  if (!resolved.empty()) {
    Typed = resolved;
    category_ = fcOther;
  }
}

std::vector<std::string> TFormatModel::Formats(int category) const {
  const TFormatSettings& settings = FormatSettings();
  switch (category) {
    case fcNumber:
      return NumberFormats();
    case fcDate:
      return {settings.ShortDateFormat, settings.LongDateFormat};
    case fcTime:
      return {settings.ShortTimeFormat, settings.LongTimeFormat};
    default:
      return {};
  }
}

std::vector<std::string> TFormatModel::Samples() const {
  std::vector<std::string> samples;
  for (const std::string& format : Formats(category_))
    samples.push_back(category_ == fcNumber ? PDFormatFloat(format, kNumberSample)
                                            : FormatDateTime(format, now_, FormatSettings()));
  return samples;
}

std::string TFormatModel::ValueText() const {
  const TFormatSettings& settings = FormatSettings();
  switch (category_) {
    case fcNumber:
      return "1234.5";
    case fcDate:
      return FormatDateTime(settings.ShortDateFormat, now_, settings);
    case fcTime:
      return FormatDateTime(settings.LongTimeFormat, now_, settings);
    default:
      return {};
  }
}

void TFormatModel::SetCategory(int category) {
  category_ = category;
  Sample = -1;
}

std::string TFormatModel::Result() const {
  const std::vector<std::string> formats = Formats(category_);
  if (category_ != fcOther && Sample >= 0 && Sample < static_cast<int>(formats.size())) {
    const std::string& format = formats[static_cast<size_t>(Sample)];
    const TFormatSettings& settings = FormatSettings();
    if (format == settings.ShortTimeFormat) return "Time";
    if (format == settings.ShortDateFormat) return "Date";
    if (format == settings.LongTimeFormat) return "LongTime";
    if (format == settings.LongDateFormat) return "LongDate";
    return format;
  }
  return Typed;
}

TfmFormatEd::TfmFormatEd(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfmFormatEd"));
  setWindowTitle(QString::fromStdString(Translate("Variable formating")));
  setFixedSize(250, 249);
  listBox1_ = new QListWidget(this);
  for (const char* category : {"Number", "Date", "Time", "Other"})
    listBox1_->addItem(QString::fromStdString(Translate(category)));
  listBox2_ = new QListWidget(this);
  lblValue_ = new QLabel(this);
  lblFormat_ = new QLabel(QString::fromStdString(Translate("Format")), this);
  edtFormat_ = new QLineEdit(this);
  auto* ok = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* grid = new QGridLayout(this);
  grid->addWidget(listBox1_, 0, 0, 2, 1);
  grid->addWidget(lblValue_, 0, 1);
  grid->addWidget(listBox2_, 1, 1);
  grid->addWidget(lblFormat_, 2, 0);
  grid->addWidget(edtFormat_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  connect(listBox1_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!model_) return;
    model_->SetCategory(row);
    ShowSamples();
  });
  connect(listBox2_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (model_) model_->Sample = row;
  });
  connect(listBox2_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(edtFormat_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_) model_->Typed = text.toStdString();
  });
}

void TfmFormatEd::Bind(TFormatModel* model) {
  model_ = nullptr;
  listBox1_->setCurrentRow(model->Category());
  edtFormat_->setText(QString::fromStdString(model->Typed));
  model_ = model;
  ShowSamples();
}

void TfmFormatEd::ShowSamples() {
  TFormatModel* model = model_;
  model_ = nullptr;
  listBox2_->clear();
  for (const std::string& sample : model->Samples()) listBox2_->addItem(QString::fromStdString(sample));
  listBox2_->setCurrentRow(model->Sample);
  lblValue_->setText(QString::fromStdString(model->ValueText()));
  lblFormat_->setEnabled(model->TypedEnabled());
  edtFormat_->setEnabled(model->TypedEnabled());
  model_ = model;
}

bool ShowFormatEd(TFormatModel& model) {
  TfmFormatEd form;
  form.Bind(&model);
  return form.exec() == QDialog::Accepted;
}

void EditMemoFormat(TUserDialogs& dialogs, TPDMemo& memo) {
  TFormatModel model(memo.Format, ProgramNow());
  if (dialogs.RunModal(&ShowFormatEd, model)) memo.Format = model.Result();
}

}  // namespace vq

#include "inspector/editors/graphicprop.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <fstream>
#include <sstream>

#include "core/text/localize.h"
#include "inspector/editors/editordialogs.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {
QImage DecodeGraphicBytes(const std::string& data) {
  QImage image;
  if (!data.empty()) image.loadFromData(reinterpret_cast<const uchar*>(data.data()), int(data.size()));
  return image;
}
}  // namespace

// --- graphics ----------------------------------------------------------------------

void TGraphic::Assign(TPersistent* source) {
  if (!source) return Clear();
  if (auto* graphic = ObjectAs<TGraphic>(source)) {
    Data = graphic->Data;
    return;
  }
  TPersistent::Assign(source);
}

void TGraphic::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string data = bytes.str();
  // Only what an image reader decodes is kept: a broken file leaves the graphic as it was.
  if (!in || DecodeGraphicBytes(data).isNull())
    throw EvqPropertyError(Format(Translate("Cannot read a picture from '%s'"), {path}));
  Data = std::move(data);
}

int TGraphic::Width() const { return DecodeGraphicBytes(Data).width(); }
int TGraphic::Height() const { return DecodeGraphicBytes(Data).height(); }

void TPicture::SetGraphic(const TGraphic* graphic) {
  if (!graphic || graphic->Empty()) {
    graphic_.reset();
    return;
  }
  if (!graphic_ || graphic_->ClassType() != graphic->ClassType()) {
    if (ObjectAs<TBitmap>(const_cast<TGraphic*>(graphic)))
      graphic_ = std::make_unique<TBitmap>();
    else
      graphic_ = std::make_unique<TGraphic>();
  }
  graphic_->Data = graphic->Data;
}

void TPicture::Assign(TPersistent* source) {
  if (!source) return SetGraphic(nullptr);
  if (auto* picture = ObjectAs<TPicture>(source)) return SetGraphic(picture->Graphic());
  if (auto* graphic = ObjectAs<TGraphic>(source)) return SetGraphic(graphic);
  TPersistent::Assign(source);
}

// --- the editors -------------------------------------------------------------------

bool TvqGraphicProperty::GetAttribute(int attribute) {
  if (PropCount == 0) return false;
  if (attribute == paDialog) return true;
  if (attribute == paSubProperties) return false;
  return TvqClassProperty::GetAttribute(attribute);
}

TGraphic* TvqGraphicProperty::GetGraphic(int index) {
  return index < PropCount && Entry(index).Instance
             ? ObjectAs<TGraphic>(GetObjectProp(Entry(index).Instance, Entry(index).PropInfo))
             : nullptr;
}

void TvqGraphicProperty::SetGraphic(const TGraphic* graphic) {
  for (int i = 0; i < PropCount; ++i)
    if (TGraphic* own = GetGraphic(i)) {
      if (graphic)
        own->Data = graphic->Data;
      else
        own->Clear();
    }
}

TGraphic* TvqPictureProperty::GetGraphic(int index) {
  if (index >= PropCount || !Entry(index).Instance) return nullptr;
  auto* picture = ObjectAs<TPicture>(GetObjectProp(Entry(index).Instance, Entry(index).PropInfo));
  return picture ? picture->Graphic() : nullptr;
}

void TvqPictureProperty::SetGraphic(const TGraphic* graphic) {
  for (int i = 0; i < PropCount; ++i)
    if (auto* picture = ObjectAs<TPicture>(GetObjectProp(Entry(i).Instance, Entry(i).PropInfo)))
      picture->SetGraphic(graphic);
}

void TvqGraphicProperty::GetValueText(std::string& text) {
  TGraphic* graphic = GetGraphic();
  text = graphic && !graphic->Empty() ? "(" + graphic->ClassName() + ")" : "(None)";
}

void TvqGraphicProperty::internalSetValue(const std::string& value) {
  if (value.empty()) SetGraphic(nullptr);
}

std::string TvqGraphicProperty::GetClipboardFormat() {
  TGraphic* graphic = GetGraphic();
  return graphic && ObjectAs<TBitmap>(graphic) ? "bitmap" : "picture";
}

std::string TvqGraphicProperty::GetFilter() {
  TGraphic* graphic = GetGraphic();
  if (graphic && ObjectAs<TBitmap>(graphic)) return "Bitmaps|*.bmp";
  return "Pictures|*.png;*.bmp;*.jpg;*.jpeg;*.gif";
}

void TvqGraphicProperty::Edit(bool /*readOnly*/) {
  TvqPictureDialogData data;
  data.Caption = Entry(0).Instance ? Entry(0).Instance->ClassName() + "." + Name() : Name();
  if (auto* persistent = ObjectAs<TPersistent>(Entry(0).Instance))
    data.Caption = persistent->GetNamePath() + "." + Name();
  data.ClipboardFormat = GetClipboardFormat();
  data.Filter = GetFilter();
  if (TGraphic* graphic = GetGraphic()) data.Graphic.Data = graphic->Data;
  if (!Dialogs().RunModal(&ExecPictureDialog, data, Dialogs())) RaisePropertyUnchanged();
  SetGraphic(data.Graphic.Empty() ? nullptr : &data.Graphic);
}

// --- the dialog --------------------------------------------------------------------

namespace {

class TvqPictureDialog : public QDialog {
 public:
  TvqPictureDialog(TvqPictureDialogData& data, TUserDialogs& dialogs, QWidget* parent)
      : QDialog(parent), data_(data), dialogs_(dialogs) {
    setObjectName("TvqPictureDialog");
    setWindowTitle(QString::fromStdString(data.Caption));
    preview_ = new QLabel;
    preview_->setObjectName("Preview");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(240, 160);
    preview_->setFrameShape(QFrame::StyledPanel);
    auto* load = new QPushButton(QString::fromStdString(Translate("Load...")));
    load->setObjectName("Load");
    auto* clear = new QPushButton(QString::fromStdString(Translate("Clear")));
    clear->setObjectName("Clear");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* side = new QVBoxLayout;
    side->addWidget(load);
    side->addWidget(clear);
    side->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(preview_, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] {
      data_.Graphic.Clear();
      Show();
    });
    connect(load, &QPushButton::clicked, this, [this] {
      TFileChoice choice;
      choice.Filter = data_.Filter;
      const std::string file = dialogs_.ChooseFile(choice);
      if (file.empty()) return;
      try {
        data_.Graphic.LoadFromFile(file);
      } catch (const Exception& e) {
        preview_->setText(QString::fromStdString(e.what()));
        return;
      }
      Show();
    });
    Show();
  }
  // The preview: the picture scaled into the frame, or "(None)".
  void Show() {
    const QImage image = DecodeGraphicBytes(data_.Graphic.Data);
    if (image.isNull()) {
      preview_->setPixmap({});
      preview_->setText(QString::fromStdString(Translate("(None)")));
      return;
    }
    QPixmap picture = QPixmap::fromImage(image);
    if (picture.width() > preview_->minimumWidth() || picture.height() > preview_->minimumHeight())
      picture = picture.scaled(preview_->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview_->setPixmap(picture);
  }

 private:
  TvqPictureDialogData& data_;
  TUserDialogs& dialogs_;
  QLabel* preview_;
};

}  // namespace

QWidget* CreatePictureDialog(TvqPictureDialogData& data, TUserDialogs& dialogs, QWidget* parent) {
  return new TvqPictureDialog(data, dialogs, parent);
}

VQ_BEGIN_CLASS(TGraphic)
VQ_END_CLASS
VQ_BEGIN_CLASS(TBitmap)
VQ_END_CLASS
VQ_BEGIN_CLASS(TPicture)
VQ_END_CLASS

}  // namespace vq

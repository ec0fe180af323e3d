#include "designers/bitmaps/pictureeditor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>

#include "core/data/bmppng.h"
#include "core/text/localize.h"
#include "designers/bitmaps/bitmapeditview.h"
#include "designers/bitmaps/bmpcodec.h"
#include "designers/bitmaps/imagesform.h"
#include "inspector/editors/bitmapprop.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"
#include "rtl/workfiles.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

bool IsBitmapFile(const std::string& bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

QImage DecodePicture(const std::string& bytes) {
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
}

std::string EncodeBitmap(const QImage& image) {
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
  return encoded.toStdString();
}

std::string ReadWholeFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInvalidGraphic("Bitmap image is not valid");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Quits the loop when the watched window hides (it closed).
class THideWatcher : public QObject {
 public:
  explicit THideWatcher(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

TIndexedRaster RasterOfPictureBytes(const std::string& bytes) {
  if (IsBitmapFile(bytes)) return ReadBitmap(bytes);
  const QImage image = DecodePicture(bytes);
  if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  return ReadBitmap(EncodeBitmap(image));
}

std::string BitmapBytesOfPicture(const std::string& bytes) {
  if (bytes.empty() || IsBitmapFile(bytes)) return bytes;
  const QImage image = DecodePicture(bytes);
  if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  return EncodeBitmap(image);
}

bool SysEditPicture(std::string& picture, const std::string& command, const std::string& folder) {
  // Exclusively created, readable by the owner only: no other user can swap the file.
  QTemporaryFile file(QString::fromStdString(folder) + "/vq7picXXXXXX.bmp");
  if (!file.open()) throw EFCreateError(Format("Cannot create file \"%s\"", {folder}));
  const std::string bytes = BitmapBytesOfPicture(picture);
  file.write(bytes.data(), qint64(bytes.size()));
  file.close();
  QStringList arguments = QProcess::splitCommand(QString::fromStdString(command));
  if (arguments.isEmpty()) return false;
  QProcess editor;
  editor.setProgram(arguments.takeFirst());
  editor.setArguments(arguments << file.fileName());
  editor.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop loop;
  QObject::connect(&editor, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&editor, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  editor.start();
  // The window takes no input while the editor runs; other events still run.
  if (editor.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (editor.error() == QProcess::FailedToStart) return false;
  const std::string edited = ReadWholeFile(file.fileName().toStdString());
  RasterOfPictureBytes(edited);
  picture = edited;
  return true;
}

// --- the window

TfmBitmapEd::TfmBitmapEd(TUserDialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
  setObjectName("TfmBitmapEd");
  setWindowTitle(TranslateToWide("Picture Editor"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
  setMinimumSize(225, 255);
  resize(360, 300);
  image_ = new QLabel;
  image_->setObjectName("Image");
  image_->setAlignment(Qt::AlignCenter);
  image_->setFrameShape(QFrame::StyledPanel);
  image_->setMinimumSize(120, 120);
  auto* right = new QVBoxLayout;
  auto add = [this, right](const char* name, const char* caption, void (TfmBitmapEd::*click)()) {
    auto* button = new QPushButton(TranslateToWide(caption));
    button->setObjectName(name);
    right->addWidget(button);
    if (click != nullptr)
      connect(button, &QPushButton::clicked, this, [this, click] { Guarded([&] { (this->*click)(); }); });
    return button;
  };
  add("btnLoad", "&Load...", &TfmBitmapEd::btnLoadClick);
  add("btnSave", "&Save...", &TfmBitmapEd::btnSaveClick);
  add("btnCopy", "&Copy", &TfmBitmapEd::btnCopyClick);
  add("btnPaste", "&Paste", &TfmBitmapEd::btnPasteClick);
  add("btnClear", "C&lear", &TfmBitmapEd::btnClearClick);
  auto* bevel = new QFrame;
  bevel->setFrameShape(QFrame::HLine);
  right->addWidget(bevel);
  add("btnSysEdit", "S&ys Edit...", &TfmBitmapEd::btnSysEditClick);
  add("btnEdit", "&Edit...", &TfmBitmapEd::btnEditClick);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(image_, 1);
  top->addLayout(right);
  auto* ok = new QPushButton(TranslateToWide("OK"));
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(TranslateToWide("Cancel"));
  cancel->setObjectName("btnCancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  // The clipboard's changes keep "&Paste" current while the window is open.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (!loading_) UpdateButtons();
  });
  ShowPicture();
  loading_ = false;
  UpdateButtons();
}

TfmBitmapEd::~TfmBitmapEd() = default;

QPushButton* TfmBitmapEd::Button(const char* name) const { return findChild<QPushButton*>(name); }

template <class F>
void TfmBitmapEd::Guarded(F action) {
  try {
    action();
  } catch (const Exception& e) {
    dialogs_.ShowMessage(TMessageKind::Error, e.Message());
  }
  UpdateButtons();
}

void TfmBitmapEd::SetPicture(const std::string& bytes) {
  picture_ = bytes;
  ShowPicture();
  UpdateButtons();
}

void TfmBitmapEd::ShowPicture() {
  const QImage image = DecodePicture(picture_);
  if (image.isNull()) {
    image_->setPixmap(QPixmap());
    return;
  }
  image_->setPixmap(QPixmap::fromImage(image));
}

void TfmBitmapEd::UpdateButtons() {
  const bool picture = !picture_.empty();
  for (const char* name : {"btnSave", "btnCopy", "btnClear"}) Button(name)->setEnabled(picture);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  Button("btnPaste")->setEnabled(clip != nullptr && clip->hasImage());
}

void TfmBitmapEd::btnLoadClick() {
  TFileChoice choice;
  choice.Caption = Translate("Open");
  choice.Filter = "Bitmaps (*.bmp)|*.bmp|All pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files (*.*)|*";
  choice.DefaultExt = "bmp";
  const std::string fileName = dialogs_.ChooseFile(choice);
  if (fileName.empty()) return;
  const std::string bytes = ReadWholeFile(fileName);
  if (!IsBitmapFile(bytes) && DecodePicture(bytes).isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  if (IsBitmapFile(bytes)) ReadBitmap(bytes);
  SetPicture(bytes);
}

void TfmBitmapEd::btnSaveClick() {
  TFileChoice choice;
  choice.Save = true;
  choice.Caption = Translate("Save As");
  choice.Filter = "Bitmaps (*.bmp)|*.bmp";
  choice.DefaultExt = "bmp";
  const std::string fileName = dialogs_.ChooseFile(choice);
  if (fileName.empty()) return;
  WriteFileDurably(fileName, BitmapBytesOfPicture(picture_));
}

void TfmBitmapEd::btnCopyClick() {
  const QImage image = DecodePicture(picture_);
  if (!image.isNull()) QApplication::clipboard()->setImage(image);
}

void TfmBitmapEd::btnPasteClick() {
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  if (clip == nullptr || !clip->hasImage()) return;
  const QImage image = qvariant_cast<QImage>(clip->imageData());
  if (!image.isNull()) SetPicture(EncodeBitmap(image));
}

void TfmBitmapEd::btnClearClick() { SetPicture({}); }

void TfmBitmapEd::btnSysEditClick() {
  std::string picture = picture_;
  const std::string command = ProgramSettings().Value(kSysPictureEditorSetting);
  if (SysEditPicture(picture, command, QDir::tempPath().toStdString())) SetPicture(picture);
}

void TfmBitmapEd::btnEditClick() {
  TMForm editor(dialogs_, ProgramRandom(), this);
  editor.SetPastePicture([this](TIndexedRaster& floating) { return PastePictureFromLibrary(dialogs_, floating); });
  editor.SetPicture(picture_.empty() ? editor.Model().Picture() : RasterOfPictureBytes(picture_));
  if (dialogs_.RunModal(&ShowBitmapEditorModal, editor)) SetPicture(WriteBitmap(editor.GetPicture()));
}

bool ShowBitmapEd(TfmBitmapEd& form) {
  if (QScreen* screen = QApplication::primaryScreen())
    form.move(screen->availableGeometry().center() - form.rect().center());
  return form.exec() == QDialog::Accepted;
}

bool ShowBitmapEditorModal(TMForm& form) {
  QEventLoop loop;
  THideWatcher watcher(loop);
  form.setWindowModality(Qt::ApplicationModal);
  form.installEventFilter(&watcher);
  form.show();
  loop.exec();
  form.removeEventFilter(&watcher);
  return form.Result() == mrOk;
}

bool EditPictureInWindow(TUserDialogs& dialogs, TBitmap& picture) {
  TfmBitmapEd form(dialogs, QApplication::activeWindow());
  form.SetPicture(picture.Data);
  if (!dialogs.RunModal(&ShowBitmapEd, form)) return false;
  picture.Data = form.Picture();
  return true;
}

void InstallPictureEditor() { BitmapEditorHook.Set(&EditPictureInWindow); }

}  // namespace vq

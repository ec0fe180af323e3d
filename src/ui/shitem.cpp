#include "ui/shitem.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Resources of a static library are registered by name from the global
// namespace.
static void InitResBitmapResources() { Q_INIT_RESOURCE(resbitmaps); }

namespace vq {

VQ_BEGIN_CLASS(TShowItem)
VQ_IMPLEMENTS(IShowItem);
VQ_END_CLASS

namespace {

constexpr const char* kResNames[kResBitmapCount + 1] = {
    nullptr,       "ENTERBMP",        "BSBMP",           "LTBMP",
    "RTBMP",       "UPBMP",           "DnBMP",           "PRECHECKBMP",
    "PRECHECKBMP", "TARIFBMP",        "EDITCHECK",       "IDI_EXCLAMATION_4",
    "IDI_HAND_4",  "IDI_ASTERISK_4",  "IDI_QUESTION_4",  "IDI_EXCLAMATION_24",
    "IDI_HAND_24", "IDI_ASTERISK_24", "IDI_QUESTION_24",
};

std::vector<IPtr<tNewReusableBitmap>>& Pictures() {
  static std::vector<IPtr<tNewReusableBitmap>> pictures;
  return pictures;
}

QImage LoadTransparent(const char* name) {
  QFile file(QString(":/bitmaps/%1.bmp").arg(name));
  if (!file.open(QIODevice::ReadOnly)) throw Exception(std::string("Resource ") + name + " not found");
  QImage image = QImage::fromData(file.readAll(), "BMP").convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) throw Exception(std::string("Resource ") + name + " is not a bitmap");
  const QRgb key = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == key) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return image;
}

}  // namespace

int32_t TResBitmap::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == tNewReusableBitmap::IID || iid == IInterface::IID) {
    *obj = static_cast<tNewReusableBitmap*>(this);
    _AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

int32_t TResBitmap::_Release() {
  const int n = --refs_;
  if (n == 0) delete this;
  return n;
}

void InitResBitmaps() {
  auto& pictures = Pictures();
  if (!pictures.empty()) return;
  InitResBitmapResources();
  try {
    std::vector<IPtr<tNewReusableBitmap>> loaded(1);
    for (int n = 1; n <= kResBitmapCount; ++n) {
      // Entry 8 is the same resource as entry 7: the same picture.
      if (n > 1 && kResNames[n] == kResNames[n - 1]) {
        loaded.push_back(loaded.back());
        continue;
      }
      loaded.push_back(IPtr<tNewReusableBitmap>(new TResBitmap(LoadTransparent(kResNames[n]))));
    }
    pictures = std::move(loaded);
  } catch (const std::exception& e) {
    std::printf("%s\n", e.what());
    std::fflush(stdout);
    std::exit(1);
  }
}

void GetResBitmap(bool flag, int number, IPtr<tNewReusableBitmap>& picture) {
  picture.Reset();
  if (flag || number > 0 || -number > kResBitmapCount) return;
  InitResBitmaps();
  picture = Pictures()[-number];
}

int32_t TShowItem::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IShowItem::IID || iid == IInterface::IID) {
    *obj = static_cast<IShowItem*>(this);
    return S_OK;
  }
  return E_NOINTERFACE;
}

bool GetShowItemIntf(TObject* object, IPtr<IShowItem>& intf) {
  intf.Reset();
  if (!object) return false;
  if (auto* own = dynamic_cast<IShowItem*>(object)) {
    intf = IPtr<IShowItem>(own);
    return true;
  }
  return Supports(object, intf);
}

}  // namespace vq

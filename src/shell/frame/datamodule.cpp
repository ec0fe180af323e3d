#include "shell/frame/datamodule.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cstdlib>

#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "rtl/object.h"
#include "rtl/sysutils.h"
#include "shell/frame/loginform.h"
#include "ui/iconutils.h"
#include "ui/messageform.h"

namespace vq {

namespace {

TvqStyle Style(const char* name, std::int32_t tag, std::int32_t color, std::int32_t text, bool font) {
  TvqStyle s;
  s.Name = name;
  s.Tag = tag;
  s.Color = color;
  s.TextColor = text;
  s.HasFont = font;
  return s;
}

constexpr std::int32_t kWhite = 0xFFFFFF, kBlack = 0, kGray = 0x808080, kRed = 0x0000FF, kNavy = 0x800000;

}  // namespace

bool TImageNameList::Add(const std::string& name, int index) { return names_.emplace(UpperCase(name), index).second; }

int TImageNameList::Find(const std::string& name) const {
  auto it = names_.find(UpperCase(name));
  return it == names_.end() ? -1 : it->second;
}

TdmCommon::TdmCommon(int pixelsPerInch) {
  Styles = {
      Style("stBackground", 0, kWhite, -1, false),
      Style("stCategory", 104, 10911061, kWhite, true),
      Style("stContent", 100, 16119285, kBlack, true),
      Style("stHeader", 105, 13750737, kBlack, true),
      Style("stInactive", 0, 11579568, kWhite, true),
      Style("stReadOnlyHeader", 107, 13750737, kGray, true),
      Style("stFooter", 0, 14811135, kBlack, false),
      Style("stGroup", 0, 14872561, -1, false),
      Style("stGroupBox", 0, 11792127, kBlack, false),
      Style("stIncSearch", 0, 4707838, kBlack, false),
      Style("stIndicator", 0, 15451300, -1, false),
      Style("stPreview", 0, 14811135, kNavy, true),
      Style("stInvalidValueHeader", 109, 13750737, kRed, true),
      Style("stSelection", 0, 13613216, kWhite, true),
      Style("stReadOnlyContent", 110, 16119285, kBlack, true),
      Style("stMainFormMainMenu", 0, -1, -1, true),
      Style("stRefEditMain", 0, -1, -1, true),
      Style("stRefEditList", 0, -1, -1, false),
      Style("stRefEditTree", 0, -1, -1, false),
      Style("stMDIWindowsList", 0, -1, -1, false),
      Style("stInactiveContent", 110, 16119285, kBlack, true),
  };
  for (TvqStyle& s : Styles)
    if (s.HasFont) s.FontHeight = MulDiv(s.FontHeight, pixelsPerInch, 96);
  Images16.Images.reserve(640);
  Images32.Images.reserve(640);
}

void TdmCommon::LoadImageLists(const std::function<void(int)>& progress) {
  TNameIndexList names;
  Images16.Images.clear();
  ItemNames.Clear();
  AddStyledImages(&Images16, "US_", 127, &names, progress);
  for (const auto& [name, index] : names) ItemNames.Add(name, index);
  Images32.Images.clear();
  AddStyledImages(&Images32, "US_", 127, nullptr, progress);
  TabNames.Clear();
  TabImages.Images.clear();
  names.clear();
  AddStyledImages(&TabImages, "TAB_", 1, &names, progress);
  AddStyledImages(&TabImages, "US_", 1, &names, progress);
  for (const auto& [name, index] : names) TabNames.Add(name, index);
  ToolNames.Clear();
  for (const char* prefix : {"US_", "TBR_"}) {
    names.clear();
    AddStyledImages(&ToolsA, prefix, 1, &names, progress);
    for (const auto& [name, index] : names) ToolNames.Add(name, index);
    AddStyledImages(&ToolsD, prefix, 4, nullptr, progress);
  }
  FreeCopyBitmaps();
}

int TdmCommon::GetImageIndex(const std::string& name, int variant, TClass cls) const {
  const std::string suffix = std::to_string(variant);
  int index = ItemNames.Find("US_" + UpperCase(name) + suffix);
  for (TClass c = cls; index < 0 && c; c = c->ClassParent())
    index = ItemNames.Find("US_" + UpperCase(c->ClassName()) + suffix);
  if (index < 0) index = ItemNames.Find("US_COMMON_DEFAULT" + suffix);
  return index;
}

int TdmCommon::GetTabImageIndex(const std::string& name) const {
  const int index = TabNames.Find(UpperCase(name) + "0");
  return index >= 0 ? index : TabNames.Find("US_COMMON_DEFAULT0");
}

int TdmCommon::GetToolImageIndex(const std::string& name) const {
  int index = ToolNames.Find("US_" + name + "0");
  if (index < 0) index = ToolNames.Find("TBR_" + name + "0");
  return index >= 0 ? index : ToolNames.Find("US_COMMON_DEFAULT0");
}

QImage TdmCommon::Fitted(const QImage& picture, const TvqImageList& list, int style) const {
  QImage out(list.Width, list.Height, QImage::Format_ARGB32);
  out.fill(picture.isNull() ? QColor(Qt::white) : picture.pixelColor(0, 0));
  QPainter painter(&out);
  painter.drawImage((list.Width - picture.width()) / 2, (list.Height - picture.height()) / 2, picture);
  painter.end();
  ApplyImageStyle(out, style);
  return out;
}

int TdmCommon::SetImage(const std::string& name, const QImage& small, const QImage& large, int style) {
  if (small.isNull() || large.isNull())
    throw EAssertionFailed("TdmCommon.SetImage: both pictures are needed", __FILE__, __LINE__);
  const int index = ItemNames.Find(name);
  if (index >= 0) {
    Images16.Images.at(static_cast<std::size_t>(index)) = Fitted(small, Images16, style);
    Images32.Images.at(static_cast<std::size_t>(index)) = Fitted(large, Images32, style);
    return index;
  }
  const int added = Images16.Add(Fitted(small, Images16, style));
  Images32.Add(Fitted(large, Images32, style));
  ItemNames.Add(name, added);
  return added;
}

TvqStyle& TdmCommon::GetStyle(int kind, std::int32_t charset) {
  const std::int32_t tag = 100 + kind;
  const TvqStyle* first = nullptr;
  for (TvqStyle& s : Styles) {
    if (s.Tag != tag) continue;
    if (s.Charset == charset) return s;
    if (!first) first = &s;
  }
  if (!first)
    throw EAssertionFailed("TdmCommon.GetStyle: no style of kind " + std::to_string(kind), __FILE__, __LINE__);
  TvqStyle copy = *first;
  copy.Charset = charset;
  Styles.push_back(copy);
  return Styles.back();
}

namespace {
// Message 1025 to the login form: the image lists are ready.
constexpr auto kImagesLoadedEvent = static_cast<QEvent::Type>(QEvent::User + 1025);
// How long the loading task keeps the baton before it lets others run (ms).
constexpr int64_t kImageLoadSlice = 60;
}  // namespace

TdmCommon& CommonData() {
  static TdmCommon module;
  return module;
}

void StartImageListLoading(TfmEnter& form) {
  form.Controller().SetReady(false);
  QPointer<TfmEnter> target(&form);
  NewTask(
      [target] {
        try {
          // Other tasks (the GUI among them) keep running while the icons load.
          CommonData().LoadImageLists([](int) {
            if (GetTimeFromSwitch() > kImageLoadSlice) TaskSleep(0);
          });
        } catch (...) {
          // A login without pictures beats no login.
        }
        QMetaObject::invokeMethod(
            qApp,
            [target] {
              QEvent loaded(kImagesLoadedEvent);
              if (target) QCoreApplication::sendEvent(target.data(), &loaded);
            },
            Qt::QueuedConnection);
      },
      32764, nullptr, "LoadImageListData");
}

}  // namespace vq

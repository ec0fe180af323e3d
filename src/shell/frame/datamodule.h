// The common data module: the image lists every window shares (items in 16
// and 32 pixels, tabs, tool buttons in a normal and a disabled look), found by
// resource name and style, and the repository of grid and inspector styles
// with per-character-set copies. Created once at start; the image lists are
// filled by a kernel task during the login. GUI thread except LoadImageLists.
#pragma once

#include <QImage>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/loadicons.h"

namespace vq {

class TClassInfo;
class TfmEnter;
using TClass = const TClassInfo*;

// A style of the repository: tag 100 + kind marks the kind it serves
// (0 content, 4 band header, 5 column header, 7 read-only header, 9 invalid
// value header, 10 read-only content). Colours are 0x00BBGGRR.
struct TvqStyle {
  std::string Name;
  std::int32_t Tag = 0;
  std::int32_t Color = -1;      // background; -1 none
  std::int32_t TextColor = -1;  // -1 none
  bool HasFont = false;
  std::string FontName = "MS Sans Serif";
  std::int32_t FontHeight = -11;
  std::int32_t Charset = 1;     // the default character set
  std::int32_t FontColor = -1;  // -1 the window text's
  std::uint8_t FontPitch = 0;   // 0 default, 1 variable, 2 fixed
  std::uint8_t FontStyle = 0;   // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
};

// Names to image indexes, without regard to case, duplicates refused.
class TImageNameList {
 public:
  // False when the name is listed already.
  bool Add(const std::string& name, int index);
  // The index, or -1.
  int Find(const std::string& name) const;
  void Clear() { names_.clear(); }
  int Count() const { return static_cast<int>(names_.size()); }

 private:
  std::map<std::string, int> names_;  // upper-case keys
};

class TdmCommon {
 public:
  // Scales the style fonts to pixelsPerInch (height x ppi / 96, rounded half away from zero).
  explicit TdmCommon(int pixelsPerInch = 96);

  TvqImageList Images16{16, 16, {}};
  TvqImageList Images32{32, 32, {}};
  TvqImageList ToolsA{16, 16, {}};
  TvqImageList ToolsD{16, 16, {}};
  TvqImageList TabImages{16, 16, {}};
  TImageNameList ItemNames, TabNames, ToolNames;
  std::deque<TvqStyle> Styles;  // a deque: GetStyle hands out references

  // Fills every list from the icon resources ("US_", "TAB_", "TBR_"),
  // telling progress (when given) after each name handled.
  void LoadImageLists(const std::function<void(int)>& progress = {});
  // "US_" + name + variant, then the class and its ancestors, then the default.
  int GetImageIndex(const std::string& name, int variant, TClass cls = nullptr) const;
  // The index registered under exactly that name, or -1.
  int FindImage(const std::string& name) const { return ItemNames.Find(name); }
  // Replaces both sizes of a registered name, or adds them; both pictures
  // must be given (EAssertionFailed otherwise).
  int SetImage(const std::string& name, const QImage& small, const QImage& large, int style);
  int GetTabImageIndex(const std::string& name) const;
  int GetToolImageIndex(const std::string& name) const;
  // The first style of tag 100 + kind with that character set; otherwise a
  // copy of the first style of the tag is added for it. A kind without any
  // style raises EAssertionFailed.
  TvqStyle& GetStyle(int kind, std::int32_t charset);

 private:
  // Copies picture onto a list-sized bitmap filled with its corner colour
  // (centred), then applies the style.
  QImage Fitted(const QImage& picture, const TvqImageList& list, int style) const;
};

// The program's one common data module, made on first use.
TdmCommon& CommonData();
// Fills CommonData's image lists on the kernel task "LoadImageListData",
// yielding to other tasks as it goes, then tells form (message 1025) unless
// the form is gone by then. The form is not ready for a login until then.
void StartImageListLoading(TfmEnter& form);

}  // namespace vq

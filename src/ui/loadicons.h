// Styled image lists: every icon whose name begins with a prefix is added
// once per requested style (normal, draft, inactive, sub-inactive, preset,
// cut, deleted), each style a tint plus an optional small overlay icon.
// GUI thread only.
#pragma once

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vq {

struct TImageStyle {
  int TintMode;  // 1 none, 2 grey, 3 faded
  int TintLevel;
  const char* Overlay;  // icon name, or null
};
inline constexpr int kImageStyleCount = 7;
// Indexed by style: 0 normal, 1 draft, 2 inactive, 3 sub-inactive, 4 preset,
// 5 cut, 6 deleted.
extern const TImageStyle kImageStyles[kImageStyleCount];

// A set of style indexes, bit n for style n (127: all seven).
using TImageStyleSet = std::uint8_t;

// A list of square images of one size.
struct TvqImageList {
  int Width = 16;
  int Height = 16;
  std::vector<QImage> Images;
  int Add(const QImage& image);
};

// Resource name + style number and the image's index in the list.
using TNameIndexList = std::vector<std::pair<std::string, int>>;

// Adds the styled images of every icon of the icon source whose name begins
// with prefix (empty: all), in name order, telling progress (when given) the
// position of each handled name in the sorted name list. False for a missing
// list, one that is not square or neither 16 nor 32 wide, or when no names
// could be listed.
bool AddStyledImages(TvqImageList* list, const std::string& prefix, TImageStyleSet styles,
                     TNameIndexList* nameToIndex = nullptr, const std::function<void(int)>& progress = {});

// Gives a bitmap the tint and overlay of a style. The pixel at (0, 0) is its
// transparent key: key pixels stay. Grey: (round(mean(R, G, B)) + 192) div 2;
// faded: c + round((255 - c) level / 255).
void ApplyImageStyle(QImage& bitmap, int style);

}  // namespace vq

// How objects look as buttons: the show-item interface through which a
// button panel, hall plan or selector asks any object (a domain item, a
// visit, a payment, a screen button) for its caption, colours, picture,
// flags and ident, and the picture interface it hands out. Declared here,
// low in the graph, because domain items implement it and the windows
// above read it.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/intf.h"

namespace vq {

// The colour value that means "no colour".
inline constexpr std::int32_t kShowItemNoColor = 0x1FFFFFFF;

// A picture that buttons share; the windows' layer implements it.
class tNewReusableBitmap : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{E01BF9D4-EA20-4904-95D5-49909875F58F}");
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
};

class IShowItem : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{4B61FCAC-8E5B-489E-83E2-EC53AD4F4E87}");
  virtual void GetCaption(std::string& caption) = 0;
  virtual std::int32_t GetBackColor() = 0;
  virtual void GetPicture(IPtr<tNewReusableBitmap>& picture) = 0;
  virtual std::int32_t GetTextColor() = 0;
  virtual std::uint8_t GetFlags() = 0;
  virtual std::int32_t GetIdent() = 0;
};

}  // namespace vq

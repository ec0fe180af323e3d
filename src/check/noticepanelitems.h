// A waiter message as an entry of a cash station's notice panel: the
// message with the image of each of its first five buttons as a field a
// format can show. Used by the thread that owns it.
#pragma once

#include <cstdint>

#include "check/midserver.h"

namespace vq {

class TNoticeItem : public TWaiterMessage {
  VQ_OBJECT(TNoticeItem, TWaiterMessage)

 public:
  TNoticeItem() = default;
  // A copy of source's contents through their net-stream form; an empty
  // message without source.
  explicit TNoticeItem(TWaiterMessage* source);

  // The ImageIndex of button n (1-based); 0 when there are fewer buttons.
  int32_t ButtonImageIndex(int32_t n) const;
  int32_t GetButton1ImageIndex() const { return ButtonImageIndex(1); }
  int32_t GetButton2ImageIndex() const { return ButtonImageIndex(2); }
  int32_t GetButton3ImageIndex() const { return ButtonImageIndex(3); }
  int32_t GetButton4ImageIndex() const { return ButtonImageIndex(4); }
  int32_t GetButton5ImageIndex() const { return ButtonImageIndex(5); }
};

}  // namespace vq

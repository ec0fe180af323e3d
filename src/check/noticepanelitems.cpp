#include "check/noticepanelitems.h"

#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"

namespace vq {

TNoticeItem::TNoticeItem(TWaiterMessage* source) {
  if (source) NetStringToObject(*this, ObjectToNetString(source));
}

int32_t TNoticeItem::ButtonImageIndex(int32_t n) const {
  TWaiterMessageButtons* buttons = GetButtons();
  if (n < 1 || n > buttons->Count()) return 0;
  auto* button = ObjectAs<TWaiterMessageButton>(buttons->Items(n - 1));
  return button ? button->ImageIndex : 0;
}

VQ_BEGIN_CLASS(TNoticeItem)
VQ_PROP(Button1ImageIndex, &Self::GetButton1ImageIndex, nullptr);
VQ_PROP(Button2ImageIndex, &Self::GetButton2ImageIndex, nullptr);
VQ_PROP(Button3ImageIndex, &Self::GetButton3ImageIndex, nullptr);
VQ_PROP(Button4ImageIndex, &Self::GetButton4ImageIndex, nullptr);
VQ_PROP(Button5ImageIndex, &Self::GetButton5ImageIndex, nullptr);
VQ_END_CLASS

}  // namespace vq

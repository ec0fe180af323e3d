// A window message posted to a form as a Qt event whose type is the message
// number, with its two parameters.
#pragma once

#include <QEvent>
#include <cstdint>

namespace vq {

class TFormMessageEvent : public QEvent {
 public:
  TFormMessageEvent(int message, int32_t wParam, int32_t lParam)
      : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam) {}
  int32_t WParam;
  int32_t LParam;
};

}  // namespace vq

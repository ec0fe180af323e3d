// The QR-code panel: a bitmap panel showing the QR code of its text, encoded
// afresh at every painting at the panel's smaller side. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cashscreen/bbuttons.h"

namespace vq {

class TQRCodePanel : public TGCustomBMPPanel {
  VQ_OBJECT(TQRCodePanel, TGCustomBMPPanel)

 public:
  explicit TQRCodePanel(TComponent* owner = nullptr);

  const std::string& QRCodeData() const { return data_; }
  void SetQRCodeData(const std::string& value);
  std::int32_t QRCorrectLvl() const { return level_; }
  // Keeps 1..3; anything else is stored as 0.
  void SetQRCorrectLvl(std::int32_t value);
  // Renders the text into the panel's own picture (empty when it cannot be encoded).
  void UpdateQRPicture();
  void PaintContent() override;

 private:
  std::string data_ = "This is a sampe QR Code text";
  std::int32_t level_ = 0;
};

}  // namespace vq

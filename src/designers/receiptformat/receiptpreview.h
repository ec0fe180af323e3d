// The preview of a receipt format: a check view drawing the sample items of
// its receipt kind with the format, in Data Mode, with a colour-scheme
// choice. A double click on a row names the element under the mouse and
// closes, so the designer can select it. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/vqform.h"

class QComboBox;

namespace vq {

class TCheckItemList;
class TCheckView;
class TScreenHostWidget;

class TfmChkFmtPreview : public TvqUnicodeForm {
  Q_OBJECT
 public:
  TfmChkFmtPreview(std::int32_t receiptKind, QWidget* parent = nullptr);
  ~TfmChkFmtPreview() override;

  TCheckView* CheckView() const { return view_; }
  TScreenHostWidget* Host() const { return host_; }
  QComboBox* SchemeCombo() const { return scheme_; }
  // The items of samples but caption and empty lines, shown with the format
  // text; a caption line's text becomes the view's caption.
  void Show(const std::string& formatText, TCheckItemList& samples);
  // The name of the element at (x, y) of the view (empty when none) and closes.
  void DoubleClickAt(int x, int y);
  const std::string& ClickedName() const { return clicked_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillSchemes();
  std::int32_t kind_;
  TCheckView* view_ = nullptr;
  TScreenHostWidget* host_ = nullptr;
  QComboBox* scheme_ = nullptr;
  std::string clicked_;
};

// Shows the preview modally with Data Mode on (restored afterwards, also on
// failure); clickedName receives the double-clicked element's name. The
// caller keeps and frees samples.
void ShowReceiptPreview(const std::string& formatText, std::int32_t receiptKind, std::string& clickedName,
                        TCheckItemList& samples);

}  // namespace vq

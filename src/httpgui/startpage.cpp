#include "httpgui/startpage.h"

#include <QBrush>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>

#include "cashscreen/screenhost.h"
#include "core/text/localize.h"
#include "http/browserbackend.h"
#include "httpgui/chromiumengine.h"
#include "shell/frame/mainframe.h"
#include "ui/languageevent.h"

namespace vq {

TStartPage::TStartPage(TfmMain& frame, std::string program, std::string profile)
    : QObject(&frame),
      frame_(frame),
      engine_(std::make_unique<TChromiumEngine>(std::move(program), std::move(profile))),
      backend_(std::make_unique<TBrowserBackend>(*engine_)),
      values_(std::make_unique<TIdentificationValues>()) {
  engine_->Headers = [this](const std::string& address) {
    return RequestHeaders(address, backend_->LanguageTag(), hasValues_ ? values_.get() : nullptr);
  };
  engine_->OnLoadEnd = [this](const std::string& address, int status) {
    backend_->LoadEnd(address, status);
    engine_->Render();
  };
  engine_->OnLoadError = [this](const std::string& address) {
    backend_->LoadError(address);
    engine_->Render();
  };
  connect(engine_.get(), &TChromiumEngine::Painted, this, [this](const QImage& image) {
    if (image.isNull()) return;
    frame_.MdiArea()->setBackground(QBrush(image));
    ++shown_;
  });
  frame_.installEventFilter(this);
  frame_.MdiArea()->installEventFilter(this);
  frame_.MdiArea()->viewport()->installEventFilter(this);
  // A click on the background gives the area the focus, so keys follow it.
  if (frame_.MdiArea()->focusPolicy() == Qt::NoFocus) frame_.MdiArea()->setFocusPolicy(Qt::ClickFocus);
}

bool TStartPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &frame_) {
    if (event->type() == kLanguageChangedEvent && started_) Show(InterfaceLanguageTag(), employee_);
    return false;
  }
  // Only what falls on the page itself: windows over it take their own input.
  if (shown_ == 0 || frame_.MdiArea()->activeSubWindow() != nullptr) return false;
  if (event->type() == QEvent::MouseButtonRelease && watched == frame_.MdiArea()->viewport()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    engine_->Click(mouse->position().toPoint().x(), mouse->position().toPoint().y());
    return false;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::string text = key->text().toStdString();
    const bool typed = !text.empty() && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f;
    const int virtualKey = VirtualKeyOf(key->key(), false);
    if (!typed && virtualKey == 0) return false;
    engine_->TypeKey(virtualKey, typed ? text : std::string());
    return true;
  }
  return false;
}

TStartPage::~TStartPage() = default;

bool TStartPage::Show(const std::string& languageTag, int32_t employeeIdent) {
  const std::string& redirector = BrowserSettings().RedirectorAddress;
  if (redirector.empty() || !engine_->Start()) return false;
  started_ = true;
  employee_ = employeeIdent;
  hasValues_ = MakeIdentificationValues(employeeIdent, *values_);
  backend_->Navigate(redirector, languageTag);
  return true;
}

std::string InterfaceLanguageTag() {
  TDictList& list = DictList();
  const int active = list.GetActiveDictIndex();
  if (active < 0) return "en-US";
  return LcidToLanguageTag(list.GetDictKbdName(active));
}

}  // namespace vq

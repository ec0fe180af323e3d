#include "httpgui/startpage.h"

#include <QBrush>
#include <QImage>
#include <QMdiArea>

#include "core/localize.h"
#include "http/browserbackend.h"
#include "httpgui/chromiumengine.h"
#include "shell/mainframe.h"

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
}

TStartPage::~TStartPage() = default;

bool TStartPage::Show(const std::string& languageTag, int32_t employeeIdent) {
  const std::string& redirector = BrowserSettings().RedirectorAddress;
  if (redirector.empty() || !engine_->Start()) return false;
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

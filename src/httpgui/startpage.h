// The main frame's start page: the portal's page (or the default page) as
// the background of the MDI area, loaded by the browser back end in a
// headless Chromium. The page is live: clicks on the area's background and
// keys typed while no window is active reach it, and it loads again in the
// new language when the interface language changes. Nothing starts while no
// portal is configured or the browser cannot be started; then the frame
// simply has no start page. GUI thread only.
#pragma once

#include <QObject>

#include <memory>
#include <string>

namespace vq {

class TfmMain;
class TChromiumEngine;
class TBrowserBackend;
struct TIdentificationValues;

class TStartPage : public QObject {
  Q_OBJECT
 public:
  // Owned by frame; program: the Chromium executable; profile: its data folder.
  TStartPage(TfmMain& frame, std::string program, std::string profile);
  ~TStartPage() override;

  // Loads the portal's redirector for the language tag (e.g. "ru-RU") as
  // employeeIdent; false when there is no portal or no browser.
  bool Show(const std::string& languageTag, int32_t employeeIdent);
  // Pages shown so far (each rendering set as the area's background).
  int Shown() const { return shown_; }
  TChromiumEngine* Engine() const { return engine_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfmMain& frame_;
  std::unique_ptr<TChromiumEngine> engine_;
  std::unique_ptr<TBrowserBackend> backend_;
  std::unique_ptr<TIdentificationValues> values_;
  bool hasValues_ = false;
  int shown_ = 0;
  // Set by the first Show that started the browser.
  bool started_ = false;
  int32_t employee_ = 0;
};

// The language tag of the active interface dictionary ("en-US" without one).
std::string InterfaceLanguageTag();

}  // namespace vq

// The web window of the cash screens: a web page rendered off screen by a
// browser plug-in (a shared library with three C entry points and a
// callback) and shown as the panel's picture. The panel sends clicks, keys,
// its size, addresses and card-reader results to the plug-in as one-line
// XML messages. The plug-in may call back on a thread of its own: frames are
// loaded into the panel's off-screen image under the panel's lock, and the
// GUI thread takes them over through a queued call that carries the panel's
// handle, never a pointer. Without the plug-in every call answers -1 and the
// panel stays blank. Panels live on the GUI thread.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cashscreen/bbuttons.h"
#include "domain/meta/stationenums.h"
#include "rtl/hook.h"

namespace vq {

// Messages of the component protocol the web window answers.
inline constexpr std::uint32_t BCM_KEYUP = 11053;

// The plug-in's C interface.
extern "C" {
// (handle, buffer, length): a frame ("BM..."), or an XML query ("<?...") whose
// answer may be written back into the buffer.
typedef int (*TBMPLibCallback)(int handle, char* buffer, int length);
typedef int (*TBMPInitBitmap)(TBMPLibCallback callback);
typedef int (*TBMPBitmapActn)(int handle, const char* message);
typedef int (*TBMPBitmapDone)(int handle);
}

// The messages, byte for byte.
std::string MouseClickMessage(std::int32_t x, std::int32_t y);
std::string WindowSizeMessage(std::int32_t width, std::int32_t height);
// The address XML-escaped, line breaks included.
std::string LoadURLMessage(const std::string& address);
std::string KeyPressMessage(const std::string& keyType, std::int32_t key, std::int32_t modifiers);
// The card text escaped as a JavaScript string, then as XML element text.
std::string MCRCallbackMessage(std::int32_t objType, const std::string& text);
std::string DestroyMessage();

// The folder the browser plug-ins are loaded from (by default "plugins"
// beside the program file); it must also be one of the library manager's folders.
std::string& BrowserPluginFolder();
// The short value of system parameter 351 (the browser kind); 0 without one.
inline Hook<std::int32_t()> BrowserKindParameterHook{[] { return std::int32_t(0); }};
// The plug-in file of a kind: bkCef4 "wbrowser4/libbmplibcef4.so", bkCef3 the
// same file under "wbrowser3/", bkAuto by parameter 351, else bkCef4; empty
// for any other kind.
std::string ResolveBrowserLibraryPath(TBrowserKind kind);

// One card-reader result line: the object type of the algorithm that read it and its text.
struct TMCRResultLine {
  std::int32_t ObjType = 0;
  std::string Text;
};

class TCustomLibDrawBitmapPnl : public TGCustomBMPPanel {
  VQ_OBJECT(TCustomLibDrawBitmapPnl, TGCustomBMPPanel)

 public:
  explicit TCustomLibDrawBitmapPnl(TComponent* owner = nullptr);
  ~TCustomLibDrawBitmapPnl() override;

  // Binds the panel to the plug-in of its kind (the end of loading; code
  // that makes a panel calls it once it is set up).
  void Loaded() override;
  // The plug-in's handle; negative while there is none.
  int Handle() const { return handle_; }
  const std::string& LibraryPath() const { return libraryPath_; }

  // Each sends its message; -1 without a plug-in.
  int SendMessage(const std::string& message);
  void LoadURL(const std::string& address);
  void SendKey(const std::string& keyType, std::int32_t key);
  // Sends WindowSize when the last frame's size differs from the panel's.
  void SendWindowSize();
  // One JavaScript call per line; answers 0.
  int ProcessMCRResult(const std::vector<TMCRResultLine>& lines);

  void PaintFrame() override;
  void DoMouseDown(std::int32_t x, std::int32_t y) override;

  // Loads a frame into the off-screen image under the panel's lock (the plug-in's thread).
  bool LoadFrame(const char* bytes, int length);
  // Takes the off-screen image over as the picture (GUI thread); false when it is empty.
  bool TakeFrame();
  QImage OffscreenImage() const;

 protected:
  virtual TBrowserKind Kind() const { return bkAuto; }
  void WndProc(TScreenMessage& message) override;

 private:
  std::string libraryPath_;
  int handle_ = -1;
  mutable std::mutex frameLock_;
  QImage offscreen_;
};

class TCustomWebBrowserWindow : public TCustomLibDrawBitmapPnl {
  VQ_OBJECT(TCustomWebBrowserWindow, TCustomLibDrawBitmapPnl)

 public:
  explicit TCustomWebBrowserWindow(TComponent* owner = nullptr) : TCustomLibDrawBitmapPnl(owner) {}
  TBrowserKind BrowserKind() const { return browserKind_; }
  void SetBrowserKind(TBrowserKind value) { browserKind_ = value; }

 protected:
  TBrowserKind Kind() const override { return browserKind_; }

 private:
  TBrowserKind browserKind_ = bkAuto;
};

class TWebBrowserWindow : public TCustomWebBrowserWindow {
  VQ_OBJECT(TWebBrowserWindow, TCustomWebBrowserWindow)

 public:
  explicit TWebBrowserWindow(TComponent* owner = nullptr) : TCustomWebBrowserWindow(owner) {}
};

// How many plug-in files have been loaded in this process (each path once).
int LoadedBrowserLibraryCount();

// Registers the web window for streaming (part of RegisterCashScreenClasses).
void RegisterWebBrowserClasses();

}  // namespace vq

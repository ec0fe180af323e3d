#include "cashscreen/webbrowser.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>

#include "cashscreen/vkeys.h"
#include "core/system/errors.h"
#include "core/text/utf8.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "rtl/unicode.h"
#include "rtl/xmltext.h"

namespace vq {

namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr std::int32_t kWebKeyLogCode = 50;
// The system's own 8-bit character set.
constexpr int kDefaultCharset = 1;

// A JavaScript string body: quotes, backslashes, control characters and "</" escaped.
std::string JavaScriptEscaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '\\' || ch == '"' || ch == '\'') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch == '/' && i > 0 && text[i - 1] == '<') {
      out += "\\/";
    } else if (ch < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// One loaded plug-in; kept for the life of the program.
struct TLibDrawBMP {
  void* Module = nullptr;
  TBMPInitBitmap Init = nullptr;
  TBMPBitmapActn Actn = nullptr;
  TBMPBitmapDone Done = nullptr;
};

std::mutex& LibrariesLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, std::unique_ptr<TLibDrawBMP>>& Libraries() {
  static std::map<std::string, std::unique_ptr<TLibDrawBMP>> libraries;
  return libraries;
}

TLibDrawBMP* LibraryOf(const std::string& path) {
  std::lock_guard<std::mutex> lock(LibrariesLock());
  auto& slot = Libraries()[path];
  if (!slot) {
    slot = std::make_unique<TLibDrawBMP>();
    if (!path.empty()) slot->Module = LoadLibraryFromFolders(path);
    if (slot->Module) {
      slot->Init = reinterpret_cast<TBMPInitBitmap>(dlsym(slot->Module, "BMPInitBitmap"));
      slot->Actn = reinterpret_cast<TBMPBitmapActn>(dlsym(slot->Module, "BMPBitmapActn"));
      slot->Done = reinterpret_cast<TBMPBitmapDone>(dlsym(slot->Module, "BMPBitmapDone"));
    }
  }
  return slot.get();
}

// The panels by plug-in handle; the callback thread reads it under the lock.
std::mutex& HandlesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<TCustomLibDrawBitmapPnl*>& Handles() {
  static std::vector<TCustomLibDrawBitmapPnl*> handles;
  return handles;
}

// The GUI thread's side of a frame: the panel of the handle, if it still exists, shows it.
void ShowFrame(int handle) {
  TCustomLibDrawBitmapPnl* panel = nullptr;
  {
    std::lock_guard<std::mutex> lock(HandlesLock());
    if (handle >= 0 && handle < static_cast<int>(Handles().size())) panel = Handles()[handle];
  }
  if (panel && panel->TakeFrame()) panel->Repaint();
}

int LibraryCallback(int handle, char* buffer, int length) {
  if (buffer == nullptr || length < 2) return 0;
  if (buffer[0] == 'B' && buffer[1] == 'M') {
    {
      std::lock_guard<std::mutex> lock(HandlesLock());
      if (handle < 0 || handle >= static_cast<int>(Handles().size()) || Handles()[handle] == nullptr) return 0;
      // Held while loading: the panel cannot leave the table (and be destroyed) meanwhile.
      Handles()[handle]->LoadFrame(buffer, length);
    }
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [handle] { ShowFrame(handle); }, Qt::QueuedConnection);
    return 0;
  }
  // An XML query: this station runs no XML executor, so the answer is empty and the buffer untouched.
  return 0;
}

// The XML head, then the parts: appended rather than concatenated, which
// GCC 12 takes for a write past the head's string.
std::string XmlMessage(std::initializer_list<std::string_view> parts) {
  std::string text(kXmlHead);
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace

std::string MouseClickMessage(std::int32_t x, std::int32_t y) {
  return XmlMessage(
      {"<MouseClick><MouseX>", std::to_string(x), "</MouseX><MouseY>", std::to_string(y), "</MouseY></MouseClick>"});
}

std::string WindowSizeMessage(std::int32_t width, std::int32_t height) {
  return XmlMessage({"<WindowSize><WndSzX>", std::to_string(width), "</WndSzX><WndSzY>", std::to_string(height),
                     "</WndSzY></WindowSize>"});
}

std::string LoadURLMessage(const std::string& address) {
  return XmlMessage({"<LoadWEBURL><WEBURL>", Escaped(address, TEscapeMode::XmlAttribute), "</WEBURL></LoadWEBURL>"});
}

std::string KeyPressMessage(const std::string& keyType, std::int32_t key, std::int32_t modifiers) {
  return XmlMessage({"<KeyPress keyType=\"", keyType, "\" sysChar=\"FALSE\" imeChar=\"FALSE\" key=\"",
                     std::to_string(key), "\" modifiers=\"", std::to_string(modifiers), "\"/>"});
}

std::string MCRCallbackMessage(std::int32_t objType, const std::string& text) {
  return XmlMessage({"<JavaScript>",
                     Escaped("VQ7MCRCallback(\"" + std::to_string(objType) + "\",\"" + JavaScriptEscaped(text) + "\")",
                             TEscapeMode::XmlAttribute),
                     "</JavaScript>"});
}

std::string DestroyMessage() { return XmlMessage({"<Destroy />"}); }

std::string& BrowserPluginFolder() {
  static std::string folder = [] {
    std::error_code ec;
    return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "plugins").string();
  }();
  return folder;
}

std::string ResolveBrowserLibraryPath(TBrowserKind kind) {
  if (kind == bkAuto) {
    const std::int32_t parameter = BrowserKindParameterHook();
    kind = parameter == 1 ? bkCef3 : bkCef4;
    if (parameter != 0 && parameter != 1 && parameter != 2) return {};
  }
  const char* sub = kind == bkCef3 ? "wbrowser3" : kind == bkCef4 ? "wbrowser4" : nullptr;
  if (sub == nullptr) return {};
  return (std::filesystem::path(BrowserPluginFolder()) / sub / "libbmplibcef4.so").string();
}

int LoadedBrowserLibraryCount() {
  std::lock_guard<std::mutex> lock(LibrariesLock());
  int count = 0;
  for (const auto& [path, library] : Libraries()) count += library->Module != nullptr;
  return count;
}

// --- TCustomLibDrawBitmapPnl

TCustomLibDrawBitmapPnl::TCustomLibDrawBitmapPnl(TComponent* owner) : TGCustomBMPPanel(owner) { SetTransparent(false); }

TCustomLibDrawBitmapPnl::~TCustomLibDrawBitmapPnl() {
  SendMessage(DestroyMessage());
  if (handle_ < 0) return;
  {
    std::lock_guard<std::mutex> lock(HandlesLock());
    if (handle_ < static_cast<int>(Handles().size()) && Handles()[handle_] == this) Handles()[handle_] = nullptr;
  }
  if (TLibDrawBMP* library = LibraryOf(libraryPath_); library->Done) handle_ = library->Done(handle_);
}

void TCustomLibDrawBitmapPnl::Loaded() {
  TGCustomBMPPanel::Loaded();
  if (handle_ >= 0) return;
  libraryPath_ = ResolveBrowserLibraryPath(Kind());
  TLibDrawBMP* library = LibraryOf(libraryPath_);
  const int handle = library->Init ? library->Init(&LibraryCallback) : -1;
  if (handle < 0) return;
  handle_ = handle;
  std::lock_guard<std::mutex> lock(HandlesLock());
  if (static_cast<int>(Handles().size()) <= handle) Handles().resize(static_cast<std::size_t>(handle) + 1, nullptr);
  Handles()[handle] = this;
}

int TCustomLibDrawBitmapPnl::SendMessage(const std::string& message) {
  TLibDrawBMP* library = LibraryOf(libraryPath_);
  if (!library->Actn || handle_ < 0) return -1;
  return library->Actn(handle_, message.c_str());
}

void TCustomLibDrawBitmapPnl::LoadURL(const std::string& address) { SendMessage(LoadURLMessage(address)); }

void TCustomLibDrawBitmapPnl::SendKey(const std::string& keyType, std::int32_t key) {
  // Shift and Ctrl as held when the message goes, for every kind of key message.
  const std::uint32_t held = Host() != nullptr ? Host()->HeldModifiers() : 0u;
  const std::int32_t modifiers = ((held & kKeyDataShift) ? 2 : 0) + ((held & kKeyDataCtrl) ? 4 : 0);
  // Printable keys stay out of the log: they may be a card number or a password.
  const bool hidden = keyType == "KT_CHAR" || (key >= 0x20 && key <= 0x7E && keyType != "KT_KEYDOWN") ||
                      (keyType == "KT_KEYDOWN" && ((key >= '0' && key <= 'Z') || (key >= 96 && key <= 111)));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(key));
  ProcessErrorFmt(
      kWebKeyLogCode, "compWebBrowser.SendKey: %s %s (%s)",
      {keyType, hidden ? std::string("*") : std::string(hex), hidden ? std::string("*") : std::to_string(key)});
  SendMessage(KeyPressMessage(keyType, key, modifiers));
}

void TCustomLibDrawBitmapPnl::SendWindowSize() {
  const QImage frame = OffscreenImage();
  if (frame.width() != Width() || frame.height() != Height()) SendMessage(WindowSizeMessage(Width(), Height()));
}

int TCustomLibDrawBitmapPnl::ProcessMCRResult(const std::vector<TMCRResultLine>& lines) {
  for (const TMCRResultLine& line : lines) SendMessage(MCRCallbackMessage(line.ObjType, line.Text));
  return 0;
}

void TCustomLibDrawBitmapPnl::PaintFrame() {
  SendWindowSize();
  TGCustomBMPPanel::PaintFrame();
}

void TCustomLibDrawBitmapPnl::DoMouseDown(std::int32_t x, std::int32_t y) {
  TGCustomBMPPanel::DoMouseDown(x, y);
  SendMessage(MouseClickMessage(x, y));
}

bool TCustomLibDrawBitmapPnl::LoadFrame(const char* bytes, int length) {
  QImage frame;
  if (!frame.loadFromData(reinterpret_cast<const uchar*>(bytes), length, "BMP")) return false;
  std::lock_guard<std::mutex> lock(frameLock_);
  offscreen_ = std::move(frame);
  return true;
}

bool TCustomLibDrawBitmapPnl::TakeFrame() {
  QImage frame;
  {
    std::lock_guard<std::mutex> lock(frameLock_);
    if (offscreen_.width() <= 0 || offscreen_.height() <= 0) return false;
    frame = offscreen_;
  }
  TBMP bitmap;
  bitmap.SetImage(frame);
  SetPicture(&bitmap);
  return true;
}

QImage TCustomLibDrawBitmapPnl::OffscreenImage() const {
  std::lock_guard<std::mutex> lock(frameLock_);
  return offscreen_;
}

void TCustomLibDrawBitmapPnl::WndProc(TScreenMessage& m) {
  switch (m.Msg) {
    case CN_KEYDOWN:
      SendKey("KT_KEYDOWN", static_cast<std::int32_t>(m.WParam));
      if (m.WParam == kVKReturn) SendKey("KT_CHAR", kVKReturn);
      m.Result += 1;
      return;
    case BCM_KEYUP:
      SendKey("KT_KEYUP", static_cast<std::int32_t>(m.WParam));
      m.Result += 1;
      return;
    case BCM_CHAR: {
      // A character without a key code comes as an 8-bit character of the system code page.
      std::int32_t ch = static_cast<std::int32_t>(m.WParam);
      if (ch == 0) {
        const std::u16string wide =
            Utf8ToWide(AnsiCharsetToUtf8(std::string(1, static_cast<char>(m.LParam)), kDefaultCharset));
        ch = wide.empty() ? 0 : wide[0];
      }
      SendKey("KT_CHAR", ch);
      m.Result += 1;
      return;
    }
    case BCM_APPENDNUMBER:
      SendKey("KT_CHAR", std::to_string(m.LParam)[0]);
      m.Result += 1;
      return;
    case BCM_FOCUSCHANGED:
      TGCustomBMPPanel::WndProc(m);
      RedrawBorder();
      return;
    default:
      TGCustomBMPPanel::WndProc(m);
  }
}

VQ_BEGIN_CLASS(TCustomLibDrawBitmapPnl)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomWebBrowserWindow)
VQ_END_CLASS

VQ_BEGIN_CLASS(TWebBrowserWindow)
VQ_PROP(BrowserKind, &Self::BrowserKind, &Self::SetBrowserKind).Default(bkAuto);
VQ_END_CLASS

void RegisterWebBrowserClasses() { RegisterClass(TWebBrowserWindow::StaticClass()); }

}  // namespace vq

// libFuzzer target: random bytes as a cash station's screen stream, pushed in
// two blocks into a decoder drawing on a small screen, with a stored image for
// the image command. A refusal (the runtime's exceptions) is correct; a crash,
// a hang, a sanitizer report or a file outside the received-files folder is a finding.
#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "designers/remoteview/spystream.h"
#include "support/tempfolder.h"

namespace {

// The fonts of the text commands need the application object.
QGuiApplication& Application() {
  static int argc = 1;
  static char name[] = "fuzz_spystream";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // never destroyed, as Qt expects
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Application();
  static vq::test::TTempFolder folder("fuzz-spystream");
  static const QImage stored = [] {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(0xFF336699u);
    image.setPixel(0, 15, 0xFF000000u);
    return image;
  }();
  const std::string received = folder.Path() + "/SpyRecvd";
  vq::TSpyReader reader(received);
  QImage view;
  reader.SetCanvas(&view, 96, 64);
  reader.OnRequestImage = [](uint8_t kind, int32_t) { return vq::TSpyImage{kind % 2 ? stored : QImage(), kind > 1}; };
  const size_t half = size / 2;
  for (auto [at, count] : {std::pair{size_t{0}, half}, std::pair{half, size - half}}) {
    try {
      reader.Write(data + at, count);
    } catch (const vq::Exception&) {
    }
  }
  // Received files are checked and removed; the folders stay for the next input.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path())) {
    const auto inside = std::filesystem::relative(entry.path(), received);
    if (inside.empty() || *inside.begin() == "..") std::abort();
    if (!entry.is_directory()) std::filesystem::remove(entry.path());
  }
  return 0;
}

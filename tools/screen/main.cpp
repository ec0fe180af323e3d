// vq7-screen [--resave OUT.txt] [--png OUT.png] FORM: reads a stored screen
// (binary or text component stream rooted in a cash-screen class, a stored
// cash-station form or a check-view format), writes it back as text and
// renders it at its size.
// Bad input: a message on the standard error, status 1 and no file.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cashscreen/bcomps.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/screenio.h"
#include "checkview/checkfmt.h"
#include "checkview/checkview.h"
#include "core/data/componentio.h"
#include "designers/forms/formedit.h"
#include "rtl/sysutils.h"
#include "rtl/workfiles.h"

namespace {

int Usage() {
  std::cerr << "usage: vq7-screen [--resave OUT.txt] [--png OUT.png] FORM\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string resave, png, form;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--resave" || arg == "--png") && i + 1 < argc)
      (arg == "--resave" ? resave : png) = argv[++i];
    else if (!arg.empty() && arg[0] != '-' && form.empty())
      form = arg;
    else
      return Usage();
  }
  if (form.empty()) return Usage();
  QGuiApplication app(argc, argv);
  try {
    std::ifstream in(form, std::ios::binary);
    if (!in) throw vq::Exception("Cannot open " + form);
    std::stringstream bytes;
    bytes << in.rdbuf();
    vq::RegisterCashScreenClasses();
    // Cash-station forms keep their event storage beside the screen components.
    vq::RegisterStoredFormClasses();
    // Stored check-view formats too; their line names are those of receipts.
    vq::RegisterCheckViewClasses();
    vq::FillLineKinds(7);
    vq::tEventList events;
    std::unique_ptr<vq::TVisualComponent> root;
    std::string text;
    if (vq::IsStoredFormStream(bytes.str())) {
      std::unique_ptr<vq::TvqStoredForm> stored = vq::CreateStoredForm(bytes.str(), &events);
      text = vq::SaveStoredForm(stored.get(), &events);
      root = std::move(stored);
    } else {
      root = vq::CreateScreen(bytes.str(), &events);
      text = vq::SaveScreenText(root.get(), &events);
    }
    // Everything is made before any file is written, so a failure leaves none.
    const QImage image = png.empty() ? QImage() : vq::PaintScreenImage(root.get());
    if (!resave.empty()) vq::WriteFileDurably(resave, text);
    if (!png.empty()) {
      // Encoded in memory first: the file is written, checked and synced whole.
      QByteArray encoded;
      QBuffer buffer(&encoded);
      buffer.open(QIODevice::WriteOnly);
      if (!image.save(&buffer, "PNG")) throw vq::Exception("Cannot write " + png);
      vq::WriteFileDurably(png, std::string_view(encoded.constData(), size_t(encoded.size())));
    }
    if (resave.empty() && png.empty()) std::cout << text;
  } catch (const std::exception& e) {
    std::cerr << "vq7-screen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

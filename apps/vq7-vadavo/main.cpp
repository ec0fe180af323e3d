// The bitmap editor as a program of its own: opens the file given as the only
// argument, else a new picture, and ends when its window closes. Its
// "Language" menu offers the language files installed beside the manager.
#include <QCoreApplication>

#include "core/text/localize.h"
#include "designers/bitmaps/bitmapeditview.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "ui/guibridge.h"
#include "ui/qtdialogs.h"
#include "ui/vqapplication.h"

int main(int argc, char** argv) {
  vq::TvqApplication app(argc, argv);
  vq::TTask0Scope task0;
  vq::TQtDialogs dialogs;
  vq::TSystemRandom random;
  vq::TMemorySettings settings;
  vq::TProgramContext context(&dialogs, &random, &settings);
  vq::InstallGuiBridge();
  vq::DictList().LoadFilesMask(QCoreApplication::applicationDirPath().toStdString() + "/localize/manager7.*.xlf");
  int code = 0;
  {
    vq::TMForm form;
    if (argc > 1) form.OpenFile(argv[1]);
    form.show();
    code = app.exec();
  }
  vq::RemoveGuiBridge();
  return code;
}

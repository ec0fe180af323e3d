// The editor cursors from the images bundled with the library.
#include <QCursor>
#include <QPixmap>
#include <map>

#include "refedit/transfer/drops.h"

// Resources of a static library are registered by hand, outside any namespace.
static void LoadEditorCursorImages() { Q_INIT_RESOURCE(cursors); }

namespace vq {

const QCursor& EditorCursor(int id) {
  static std::map<int, QCursor> made;
  static const QCursor arrow(Qt::ArrowCursor);
  static const bool loaded = (LoadEditorCursorImages(), true);
  (void)loaded;
  const std::string name = EditorCursorName(id);
  if (name.empty()) return arrow;
  auto found = made.find(id);
  if (found == made.end()) {
    const QPixmap image(QString::fromStdString(":/cursors/" + name + ".png"));
    found = made.emplace(id, image.isNull() ? QCursor(Qt::ForbiddenCursor) : QCursor(image, 0, 0)).first;
  }
  return found->second;
}

}  // namespace vq

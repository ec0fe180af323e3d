// The small windows that list the items of a visual component's collection
// for the screen-form designer: the menu items of a panel (each by its
// "Text") and the image entries of an image-list format (each by its
// "FieldName", with the picture of its image node). Add and Remove change
// the collection; picking an item posts the designer the one-object list to
// select (message 2036). A window opened from a designer chains its own
// change handler in front of the designer's, so the list follows every
// change the designer reports.
#pragma once

#include <QEvent>
#include <QWidget>
#include <functional>
#include <vector>

#include "rtl/hook.h"

class QImage;
class QPushButton;
class QTreeWidget;

namespace vq {

class TCollection;
class TObject;

// Message 2036: make these objects the designer's selection.
class TSelectObjectsEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(2036);
  explicit TSelectObjectsEvent(std::vector<TObject*> objects) : QEvent(kType), Objects(std::move(objects)) {}
  std::vector<TObject*> Objects;
};

// The kinds of change a designer reports with the object concerned (null
// for the form as a whole): a property set in its inspector, a component
// inserted, one about to be deleted, one moved or sized, and any other change
// of the form (undo, reordering, alignment, a text or file loaded).
enum TDesignChange : int { dcProperty = 0, dcInserted = 1, dcDeleting = 2, dcMoved = 3, dcForm = 4 };

// What a screen-form designer offers these windows: its change handler
// (object, change kind), which a window replaces by its own and calls on.
// The designer calls it on every change it makes.
class TItemListDesigner {
 public:
  virtual ~TItemListDesigner() = default;
  std::function<void(TObject* object, int change)> OnChange;
};

class TfmItemListBase : public QWidget {
  Q_OBJECT
 public:
  // owner: the window the selection goes to; a designer's change handler is chained.
  TfmItemListBase(QWidget* owner, TCollection& items, const char* objectName, const std::string& caption);
  ~TfmItemListBase() override;
  QTreeWidget* Tree() const { return tree_; }
  TCollection& Items() const { return items_; }
  virtual void Refresh() = 0;
  void AddItem();
  void RemoveSelected();
  // The component that holds the items went: the window stops touching them
  // (the designer's later changes no longer refresh it) and closes.
  void Orphan();
  bool Orphaned() const { return orphaned_; }

 protected:
  virtual void AfterChange() {}
  QTreeWidget* tree_;
  TCollection& items_;

 private:
  void SendSelection();
  QWidget* owner_;
  bool orphaned_ = false;
  TItemListDesigner* designer_ = nullptr;
  std::function<void(TObject*, int)> chained_;
};

// A menu panel's items; rebuild is the panel's own rebuild of its items.
class TfmMenuItems : public TfmItemListBase {
  Q_OBJECT
 public:
  TfmMenuItems(QWidget* owner, TCollection& items, std::function<void()> rebuild);
  void Refresh() override;

 protected:
  void AfterChange() override;

 private:
  std::function<void()> rebuild_;
};

// The picture of image node ident (collection 43, not waited for), null
// when there is none or its bytes are no picture.
QImage DefaultImageNodeBitmap(int ident);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<QImage(int ident)> ImageNodeBitmapHook{&DefaultImageNodeBitmap};

class TfmImageListItems : public TfmItemListBase {
  Q_OBJECT
 public:
  TfmImageListItems(QWidget* owner, TCollection& entries);
  void Refresh() override;
  // The image index each node shows (-1: none).
  std::vector<int> NodeImages() const;
};

}  // namespace vq

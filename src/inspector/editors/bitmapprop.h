// The inspector's editor of picture-valued rows: a bitmap property of an
// object, or a picture item whose picture is edited through the item itself
// (TImageBitmapEdit). Its dialog button opens the picture editor window,
// which the program's start-up supplies through BitmapEditorHook (the window
// lives above this library); on OK every inspected object takes the picture.
#pragma once

#include <string>

#include "inspector/editors/graphicprop.h"
#include "rtl/hook.h"

namespace vq {

// Opens the picture editor over picture through dialogs; true on OK, picture
// then holding the result. The default is the plain picture dialog; the
// manager sets "Picture Editor".
bool DefaultBitmapEditor(TUserDialogs& dialogs, TBitmap& picture);
inline Hook<bool(TUserDialogs& dialogs, TBitmap& picture)> BitmapEditorHook{&DefaultBitmapEditor};

class TBitmapProperty : public TvqGraphicProperty {
  VQ_PROPERTY_EDITOR(TBitmapProperty, TvqGraphicProperty);
  // True for fewer than two objects, else when every object's string value
  // equals the first one's.
  bool AllEqual() override;
  // The editor window over LoadGraphic's picture; OK stores it with
  // StorvAdavoic, Cancel leaves the property unchanged.
  void Edit(bool readOnly) override;
  // The dialog attribute and no other.
  bool GetAttribute(int attribute) override;
  // An object-typed property: "(Picture)" for a non-empty graphic, else
  // "(None)"; another property: "(None)" for an empty value, else empty.
  void GetValueText(std::string& text) override;
  // Fills graphic from the property: the property's object for an object
  // type, else the first inspected object itself (a picture item renders its
  // picture); nothing without property information.
  virtual void LoadGraphic(TGraphic& graphic);
  // Writes graphic into the property of every inspected object, or into every
  // inspected object itself for a property that is no object.
  virtual void StorvAdavoic(const TGraphic& graphic);

 protected:
  bool IsObjectProperty();
  // The value AllEqual compares: an object's picture bytes, another property's string.
  std::string ValueAt(int index);
};

}  // namespace vq

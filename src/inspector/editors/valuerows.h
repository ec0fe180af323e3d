// Rows that show another object's state through a value of their own: a
// device's driver module among its station's configured modules, the filter
// of a cube field (with its date sub-rows), the build status of a cube on a
// report server and the data status of a cash group.
#pragma once

#include <string>

#include "inspector/editors/bitmapprop.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/stdeditors.h"

namespace vq {

class TVQ7Device;

// "Name #n": the descriptor's display name and the configuration's number + 1.
class TDeviceWModEdit : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TDeviceWModEdit, TvqPropertyEditor);
  bool GetAttribute(int attribute) override { return attribute == paValueList || attribute == paSortList; }
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  TVQ7Device* Device();
};

// A cube field's filter (the row's index is the field's ident); sub-rows
// for its kind, dates and relative window.
class TOLAPCubeFilteredFieldProperty : public TvqOtherItemProperty {
  VQ_PROPERTY_EDITOR_CLASS(TOLAPCubeFilteredFieldProperty, TvqOtherItemProperty);
  TOLAPCubeFilteredFieldProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  TObject* GetOtherItem(TObject* bound) override;
};
// FltMinDate and FltMaxDate: only for a filter between two dates.
class TOLAPCubeFilteredFieldDateValueProperty : public TvqDateProperty {
  VQ_PROPERTY_EDITOR(TOLAPCubeFilteredFieldDateValueProperty, TvqDateProperty);
  bool GetAttribute(int attribute) override;
};
// FltDateValue: only for a window relative to today.
class TOLAPCubeFilteredFieldDateParamProperty : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TOLAPCubeFilteredFieldDateParamProperty, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
};
// FltDateMode: only for a filtered field.
class TOLAPCubeFilteredFieldDateModeProperty : public TvqEnumProperty {
  VQ_PROPERTY_EDITOR(TOLAPCubeFilteredFieldDateModeProperty, TvqEnumProperty);
  bool GetAttribute(int attribute) override;
};

// The build status of the inspected cube on the report server the row's
// index names; read-only.
class TOlapCubeStatusProperty : public TvqOtherItemProperty {
  VQ_PROPERTY_EDITOR_CLASS(TOlapCubeStatusProperty, TvqOtherItemProperty);
  TOlapCubeStatusProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  TObject* GetOtherItem(TObject* bound) override;
};

// The data status (collection 170) of a cash group on a report server.
class TCashServDataStatusProperty : public TvqOtherItemProperty {
  VQ_PROPERTY_EDITOR_CLASS(TCashServDataStatusProperty, TvqOtherItemProperty);
  TCashServDataStatusProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  TObject* GetOtherItem(TObject* bound) override;
};

// The type one fiscal device registers an item as (the row's index is the
// device's parameters item, collection 142): tax rates within the device's
// tax types, currencies and their types within its payment types,
// enumeration values only where their enumeration says so. Hidden for a
// device no station uses.
class TFiscalDeviceTypeEdit : public TvqIntegerProperty {
  VQ_PROPERTY_EDITOR(TFiscalDeviceTypeEdit, TvqIntegerProperty);
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValueText(std::string& text) override;
  void GetRange(std::int64_t& min, std::int64_t& max) override;
};

// An image node's picture, held as the bytes of its string property: "(None)"
// or "(Bitmap)"; edited through the picture editor like any bitmap row.
class TImageBitmapEdit : public TBitmapProperty {
  VQ_PROPERTY_EDITOR(TImageBitmapEdit, TBitmapProperty);
  void GetValueText(std::string& text) override;
  TGraphic* GetGraphic(int index = 0) override;
  void SetGraphic(const TGraphic* graphic) override;
  void LoadGraphic(TGraphic& graphic) override;
  void StorvAdavoic(const TGraphic& graphic) override;

 private:
  TBitmap shown_;
};

void RegisterValueRowEditors();

}  // namespace vq

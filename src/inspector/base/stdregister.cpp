// The registrations of the standard and scalar editors.
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "inspector/base/nativeconv.h"
#include "inspector/base/propreg.h"
#include "inspector/base/propsgroupview.h"
#include "inspector/domainrows/fixedlists.h"
#include "inspector/domainrows/opshours.h"
#include "inspector/domainrows/printerassign.h"
#include "inspector/domainrows/schedules.h"
#include "inspector/editors/bitmapprop.h"
#include "inspector/editors/graphicprop.h"
#include "inspector/editors/scalareditors.h"
#include "inspector/xsd/devdriverconf.h"
#include "inspector/xsd/linkedsysconf.h"
#include "inspector/xsd/xsdcolour.h"
#include "inspector/xsd/xsdcube.h"
#include "inspector/xsd/xsdeditors.h"
#include "inspector/xsd/xsdlinks.h"
#include "rtl/stringlist.h"

namespace vq {

void RegisterStandardPropertyEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  auto reg = [](const TTypeInfo* type, TvqPropertyEditorClass editor, TvqEditPropertiesClass settings) {
    RegisterPropertyEditor(type, nullptr, "", editor);
    if (settings) RegisterEditPropertiesMapper(editor, settings);
  };
  reg(wintypes::TypeInfo_TColor(), TvqColorProperty::StaticEditorClass(), TvqColorComboBoxProperties());
  reg(VQ_TYPEINFO(TCaption), TvqCaptionProperty::StaticEditorClass(), TvqTextEditProperties());
  reg(VQ_TYPEINFO(TPasswordString), TPasswordProperty::StaticEditorClass(), TvqTextEditProperties());
  reg(TypeInfo_TDate(), TvqDateProperty::StaticEditorClass(), TvqDateEditProperties());
  reg(TypeInfo_TTime(), TvqTimeProperty::StaticEditorClass(), TvqTimeEditProperties());
  reg(TypeInfo_TDateTime(), TvqDateTimeProperty::StaticEditorClass(), tvqDateTimeEditProperties());
  reg(TypeInfoOf<bool>(), TvqBoolProperty::StaticEditorClass(), TvqCheckBoxProperties());
  reg(TStrings::StaticClass()->ClassTypeInfo(), TvqStringsProperty::StaticEditorClass(), TvqBlobEditProperties());
  reg(TPicture::StaticClass()->ClassTypeInfo(), TvqPictureProperty::StaticEditorClass(), TvqButtonEditProperties());
  reg(TBitmap::StaticClass()->ClassTypeInfo(), TBitmapProperty::StaticEditorClass(), TvqButtonEditProperties());
  RegisterEditPropertiesMapper(TvqIntegerProperty::StaticEditorClass(), TvqSpinEditProperties());
  RegisterEditPropertiesMapper(TvqInt64Property::StaticEditorClass(), TvqSpinEditProperties());
  RegisterEditPropertiesMapper(TvqFloatProperty::StaticEditorClass(), TvqFloatEditProperties());
  RegisterEditPropertiesMapper(TvqSetElementProperty::StaticEditorClass(), TvqCheckBoxProperties());
  RegisterEditPropertiesMapper(TMultiStringsSelectProperty::StaticEditorClass(), TvqMultiStringsSelectProperties());
  RegisterEditPropertiesMapper(TvqMaskEditProperty::StaticEditorClass(), TvqMaskEditProperties());
  RegisterEditPropertiesMapper(THexProperty::StaticEditorClass(), TvqHexEditProperties());

  reg(VQ_TYPEINFO(TFontCharset), TvqCharsetProperty::StaticEditorClass(), TvqComboBoxProperties());
  reg(VQ_TYPEINFO(TRate), TRateProperty::StaticEditorClass(), TvqFloatEditProperties());
  reg(VQ_TYPEINFO(TMoney), TAbsMoneyProperty::StaticEditorClass(), TvqSysMoneyProperties());
  reg(VQ_TYPEINFO(TPercent), TPercentProperty::StaticEditorClass(), TvqFloatEditProperties());
  reg(VQ_TYPEINFO(TWeight), TWeightProperty::StaticEditorClass(), TvqFloatEditProperties());
  RegisterPropertyEditor(VQ_TYPEINFO(TSmallWeight), nullptr, "", TWeightProperty::StaticEditorClass());
  reg(VQ_TYPEINFO(TQuantity), TQuantityProperty::StaticEditorClass(), TvqFloatEditProperties());
  reg(VQ_TYPEINFO(String100), TLongStringProperty::StaticEditorClass(), TvqBlobEditProperties());
  RegisterPropertyEditor(VQ_TYPEINFO(String255), nullptr, "", TLongStringProperty::StaticEditorClass());
  reg(VQ_TYPEINFO(tIntTime), TIntTimeProperty::StaticEditorClass(), TvqIntTimeEditProperties());
  RegisterStandardNativeConverters();
  RegisterXsdPropertyEditors();
  RegisterXsdNamedEditors();
  RegisterXsdLinkEditors();
  RegisterXsdCubeEditor();
  RegisterPropsGroupViewEditor();
  RegisterLinkedSystemConfEditors();
  RegisterDeviceDriverConfigEditor();
  RegisterFixedListEditors();
  RegisterOperationalHoursEditors();
  RegisterAvailabilityScheduleEditors();
  RegisterPrinterAssignmentEditor();
}

}  // namespace vq

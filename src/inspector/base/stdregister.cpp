// The registrations of the standard and scalar editors.
#include "core/stdtypes.h"
#include "core/vqclass.h"
#include "inspector/bitmapprop.h"
#include "inspector/devdriverconf.h"
#include "inspector/fixedlists.h"
#include "inspector/graphicprop.h"
#include "inspector/linkedsysconf.h"
#include "inspector/nativeconv.h"
#include "inspector/opshours.h"
#include "inspector/printerassign.h"
#include "inspector/propreg.h"
#include "inspector/propsgroupview.h"
#include "inspector/scalareditors.h"
#include "inspector/schedules.h"
#include "inspector/xsdcolour.h"
#include "inspector/xsdcube.h"
#include "inspector/xsdeditors.h"
#include "inspector/xsdlinks.h"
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
  reg(VQ_TYPEINFO(TColor), TvqColorProperty::StaticEditorClass(), TvqColorComboBoxProperties());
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

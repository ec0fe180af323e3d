#include "designers/forms/formeditoropen.h"

#include "cashscreen/gfonts.h"
#include "domain/halls/screenforms.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/fixedlists.h"

namespace vq {

void RegisterScreenColourRows() { RegisterNamedColourType(screen::TypeInfo_TColor()); }

void InstallFormDesigner() {
  RegisterScreenColourRows();
  EditFormDetailLayoutHook.Set([](TLayoutDesigner designer, TVQ7FormDetail* detail, std::string& text, bool readOnly) {
    return EditFormInstance(detail, text, readOnly, designer == TLayoutDesigner::Notes ? kNotesDesignOptions : 0);
  });
  StoreFormDetailLayoutHook.Set([](TVQ7FormDetail* detail, const std::string& text) {
    if (detail) detail->SetBlobString("Form", text);
  });
  CheckFormCharsetsHook.Set([](TReferentItem* item, bool replace) {
    auto* detail = ObjectAs<TVQ7FormDetail>(item);
    return detail != nullptr && FormHasForeignCharsets(detail, replace);
  });
}

}  // namespace vq

#include "inspector/base/inspectorstartup.h"

#include <string>

#include "core/text/localize.h"
#include "inspector/base/propaliases.h"
#include "inspector/base/propreg.h"

namespace vq {

void InstallPropertyEditing() {
  RegisterStandardPropertyEditors();
  // Aliases are looked up in the language of the active dictionary: its
  // file extension without the dot (".ENG" -> "ENG").
  AliasLanguageHook.Set([] {
    TDictList& dictionaries = DictList();
    const int active = dictionaries.GetActiveDictIndex();
    const std::string ext = active >= 0 ? dictionaries.GetDictExt(active) : std::string();
    return ext.empty() ? ext : ext.substr(1);
  });
}

}  // namespace vq

#include "refs/loadif.h"

#include "refs/referent.h"
#include "rtl/format.h"

namespace vq {

VQ_BEGIN_CLASS(TLoadIf)
VQ_END_CLASS

TLoadIf::TLoadIf(std::span<const std::string> names, std::span<const TVarRec> values) {
  if (names.size() != values.size()) AssertFailed("TLoadIf.Create", __FILE__, __LINE__);
  for (size_t i = 0; i < names.size(); ++i) {
    const TVarRec& v = values[i];
    switch (v.VType) {
      case vtString:
      case vtPChar:
      case vtAnsiString: AddCondition(names[i], v.VString()); break;
      case vtInteger: AddCondition(names[i], std::to_string(v.VInteger())); break;
      case vtInt64: AddCondition(names[i], std::to_string(v.VInt64())); break;
      default:
        throw EReferentError(Format("TLoadIf.Create: unable to read data (data type: %d)", {int(v.VType)}));
    }
  }
}

void TLoadIf::AddCondition(std::string_view name, std::string_view value) {
  Conditions.Add(std::string(name) + "=" + std::string(value));
}

void TLoadIf::SetTranslator(std::string_view name, IPtr<ILoadIfTranslator> translator) {
  TranslatorName = std::string(name);
  Translator = std::move(translator);
}

bool TLoadIf::Apply(ILoadIfLoader& loader) {
  loader.SetConditions(Conditions);
  if (Translator && !TranslatorName.empty()) loader.AddExtraCondition(Translator->GetConditionText(TranslatorName));
  return loader.Finish();
}

}  // namespace vq

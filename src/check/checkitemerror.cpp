#include "check/checkitemerror.h"

#include "rtl/streams.h"

namespace vq {

// ---- TVarRecsProp

void TVarRecsProp::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TVarRecsProp>(source)) {
    FStorage.Assign(other->FStorage);
    return;
  }
  TPersistent::Assign(source);
}

void TVarRecsProp::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty("VarArray", MethodOf<&TVarRecsProp::ReadValues>(this),
                             MethodOf<&TVarRecsProp::WriteValues>(this), !FStorage.Values().empty());
}

void TVarRecsProp::ReadValues(TStream& stream) { FStorage.ReadValues(stream); }

void TVarRecsProp::WriteValues(TStream& stream) { FStorage.WriteValues(stream); }

// ---- TCheckItemError

TCheckItemError::TCheckItemError() : FText(std::make_unique<TVarRecsProp>()) {}

TCheckItemError::~TCheckItemError() = default;

int32_t TCheckItemError::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

VQ_BEGIN_CLASS(TVarRecsProp)
VQ_PROP(Mes, &Self::GetMes, &Self::SetMes);
VQ_PROP(ErrorStack, &Self::GetErrorStack, nullptr);
VQ_PROP(ExcMessage, &Self::GetExcMessage, &Self::SetExcMessage);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckItemError)
VQ_PROP(UNI, &Self::UNI, &Self::UNI);
VQ_PROP(RefID, &Self::RefID, &Self::RefID);
VQ_PROP(Sifr, &Self::Sifr, &Self::Sifr);
VQ_PROP(Text, &Self::GetText, nullptr);
VQ_IMPLEMENTS(IErrorStackText);
VQ_END_CLASS

}  // namespace vq

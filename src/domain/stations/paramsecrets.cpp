#include "domain/stations/paramsecrets.h"

#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/workmodules.h"
#include "refs/items/referent.h"
#include "refs/sync/netsecrets.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Calls f(value) for each configured value of a "#PS#" parameter in the
// configuration list of a station or cash group.
template <typename F>
void ForEachPasswordParam(TCashConfList* list, F&& f) {
  if (list == nullptr) return;
  TWModDescList* modules = GetWorkModDescList(false);
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TCashConfig* entry = list->Config(i);
    TWModDescript* module = modules->FindModule(entry->FFileName, entry->FModIdent);
    if (module == nullptr) continue;
    TCashParamList* params = entry->GetParams();
    for (int32_t p = 0; p < params->GetCount(); ++p) {
      auto* value = static_cast<TCashParamValue*>(params->GetItem(p));
      TWModParameter* described = module->GetParams()->FindParam(value->GetIdent());
      if (described != nullptr && described->IsPassword()) f(*entry, *value);
    }
  }
}

TParameter* PasswordParameter(TReferentItem* item) {
  auto* parameter = ObjectAs<TParameter>(item);
  return parameter != nullptr && parameter->FFlags.Contains(pfPassword) ? parameter : nullptr;
}

// Keyed by the configuration's file and number and the parameter's ident.
struct TStoredParamSecret {
  std::string FileName;
  int32_t Number = 0;
  int32_t Ident = 0;
  std::string Value;
};

}  // namespace

void ParamSecrets(TReferentItem* item, std::vector<std::string>& secrets) {
  ForEachPasswordParam(ConfigListOf(item), [&](TCashConfig&, TCashParamValue& value) {
    if (!value.FValStr.empty()) secrets.push_back(value.FValStr);
  });
  if (TParameter* parameter = PasswordParameter(item)) {
    secrets.push_back(parameter->FStringValue.Value());
    secrets.push_back(parameter->FAltStringValue.Value());
  }
}

std::function<void(TReferentItem*)> KeepParamSecrets(TReferentItem* item) {
  std::vector<TStoredParamSecret> stored;
  ForEachPasswordParam(ConfigListOf(item), [&](TCashConfig& entry, TCashParamValue& value) {
    stored.push_back({entry.FFileName, entry.FNumber, value.GetIdent(), value.FValStr});
  });
  std::string text, alt;
  const bool parameter = PasswordParameter(item) != nullptr;
  if (parameter) {
    text = PasswordParameter(item)->FStringValue.Value();
    alt = PasswordParameter(item)->FAltStringValue.Value();
  }
  if (stored.empty() && !parameter) return nullptr;
  return [stored = std::move(stored), text, alt](TReferentItem* read) {
    ForEachPasswordParam(ConfigListOf(read), [&](TCashConfig& entry, TCashParamValue& value) {
      if (value.FValStr != kNetSecretMask) return;
      for (const TStoredParamSecret& s : stored)
        if (s.Ident == value.GetIdent() && s.Number == entry.FNumber && SameText(s.FileName, entry.FFileName))
          value.FValStr = s.Value;
    });
    if (TParameter* p = PasswordParameter(read)) {
      if (p->FStringValue.Value() == kNetSecretMask) p->FStringValue = dynstr255(text);
      if (p->FAltStringValue.Value() == kNetSecretMask) p->FAltStringValue = dynstr255(alt);
    }
  };
}

void InstallParamSecrets() { SetItemSecretsHooks(ParamSecrets, KeepParamSecrets); }

}  // namespace vq

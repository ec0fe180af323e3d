// Which values of a reference item are secrets: the passwords among a cash
// station's or cash group's configured work-module parameters ("#PS#"), and
// the texts of a system parameter marked as a password. Every program that
// starts the domain model installs this, so secrets are masked to stations
// and sealed at rest wherever items are written.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vq {

class TReferentItem;

// The item's secret values (empty ones included; the reference layer drops them).
void ParamSecrets(TReferentItem* item, std::vector<std::string>& secrets);
// The step that, after a station's data was read into item, puts back each
// stored secret that came back as the mask; null when item holds none.
std::function<void(TReferentItem*)> KeepParamSecrets(TReferentItem* item);

// Installs the two above as the reference layer's item-secrets rule.
void InstallParamSecrets();

}  // namespace vq

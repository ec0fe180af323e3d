// The named server operations the manager runs on one item through
// "RPCRefSetCustProp" (collection, ident, operation, value) and the item
// functions of "RPCRefItemFunction" (collection, ident, function, text). The
// price copy, the cash groups' synchronisation flags and the cubes'
// "VerifyDataOkay" are served here; the others refuse with 5112 naming the
// operation.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TVarRec;

// Copies every price of the price type `from` into the price type `into`:
// a price of the same object and species is changed, a missing one is made.
// Prices of `into` without a counterpart stay. The session user needs the
// right to change prices; both types must exist and differ.
void CopyPriceValuesFromInto(std::int32_t from, std::int32_t into);

// True when the cube has built data, without error, on the report server of
// that network name (a status of collection 153); 7112 otherwise, 5113 for
// a cube that does not exist.
bool VerifyCubeDataOkay(std::int32_t cube, const std::string& serverName);

// The "setSyncFlagValue" command of a manager's synchronisation menu: the
// lines "flag" (the flag's index), "data" ("True" or "False") and "list" (the
// cash groups' idents, comma text). Each listed group gets the flag, its
// paired flag following; the changed ones are stored and announced. The
// session user needs the right to change cash groups; a command that can not be read is 5114
// and a missing group refuses the whole command.
void SetCashGroupsSyncFlag(const std::string& command);

void RegisterCustPropFunctions();

}  // namespace vq

// The privileges and documents that the rules of which properties apply and
// which items show name by number.
#pragma once

#include <cstdint>

namespace vq {

// The privilege that guards preset changes (the dealer's privilege).
inline constexpr std::int32_t kPresetPrivilege = 1;

// The document that also has a layout for non-fiscal output.
inline constexpr std::int32_t kNonFiscalOutputDocument = 1;
// The document printed in place of a fiscal one.
inline constexpr std::int32_t kFiscalLikeDocument = 2;
// Kitchen documents hang under this one (their Document link names it).
inline constexpr std::int32_t kKitchenBaseDocument = 31;
// The documents whose lines may be packed before printing.
inline constexpr std::int32_t kPackableDocuments[] = {1, 2, 9, 20, 27};

}  // namespace vq

// The error descriptors of the check model, declared once.
#pragma once

#include "core/errors.h"

namespace vq {

inline tErrorDescr eNoSessionForUNI{2206, 1, 0, 0, 1, 0, "Can not set new UNI. No session assigned."};
inline tErrorDescr eNoSessionsForUNI{2207, 1, 0, 0, 1, 0, "Can not set new UNI. No Session.fSessions assigned."};
inline tErrorDescr eSessionLoadedForeign{2027, 1, 0, 0, 1, 0, "Exception \"%s\" in SessionLoaded for item %s (%d)."};
inline tErrorDescr eSessionLoadedReported{2028, 0, 0, 0, 1, 0, "Exception in SessionLoaded for item \"%s\" (%d)."};
inline tErrorDescr eIllegalOrderIdent{2204, 1, 0, 0, 1, 0, "Illegal order ident %d (too many orders in visit)."};
inline tErrorDescr eDiscountPartClosed{
    2211, 1, 0, 0, 1, 0, "Can not delete discount \"%s\"(UNI %d). It is partially closed."};
inline tErrorDescr eNoPrintCheckUNI{
    2212, 1, 0, 0, 1, 0, "Order %d.%d (SaveOrder): No PrintCheckUNI for receipt pay (UNI=%d)"};
inline tErrorDescr eNoComboBasePrice{2213, 1, 0, 0, 1, 0, "Price \"%s\" not specified for linked menu item of \"%s\""};
inline tErrorDescr eItemNotActive{2303, 1, 0, 0, 1, 1, "Item \"%s\" (%s) is not active (collection name: %s, id=%d)"};
inline tErrorDescr eNotInTradeGroup{3147, 0, 0, 0, 1, 1, "Item \"%s\" is not included in trade group \"%s\"."};
inline tErrorDescr eSalePeriodViolated{3148, 0, 0, 0, 1, 1, "Period of sale for item \"%s\" are violated."};
inline tErrorDescr eNoRightsForItem{3149, 0, 0, 0, 1, 1, "There are no rights for item \"%s\" (%s)"};
inline tErrorDescr eCurrencyRestrictedToReceipt{3192, 0, 0, 0, 1, 0, "Currency \"%s\" restrict to recept."};
inline tErrorDescr eModifierNotSuitable{2304, 1, 0, 0, 1, 1, "Modifier \"%s\" is not suitable for dish \"%s\"."};
inline tErrorDescr eModifiersTooHeavy{
    2305, 1, 0, 0, 1, 1, "Modifiers total weight exceeded limit (%d) for dish \"%s\"."};
inline tErrorDescr eTooManyModifiers{
    2306, 1, 0, 0, 1, 1, "Too much modifiers are choosed for dish \"%s\": group \"%s\" %d/%d."};
inline tErrorDescr eTooFewModifiers{
    2307, 1, 0, 0, 1, 1, "Select at least %d modifiers from group \"%s\" for the dish \"%s\"."};
inline tErrorDescr eModifierTooOften{3044, 1, 0, 0, 1, 1, "Modifier '%s' can not be selected more than %d times."};
inline tErrorDescr eBindingSeatConflict{
    2208,
    1,
    0,
    0,
    1,
    0,
    "Order %s. Different seats for binding (UNI=%d,seat=%d) and receipt currency (UNI=%d,seat=%d)."};
inline tErrorDescr eChargeWithoutMenuItem{
    3446, 1, 0, 0, 1, 0, "Discount \"%s\"(%d) used as charge, but have no link to menu item"};
inline tErrorDescr eTooManySessions{3031, 1, 0, 0, 1, 0, "Can not add block. Max count %d."};
inline tErrorDescr eLineIndexOutOfRange{3018, 1, 0, 0, 1, 0, "Item index %d out of range"};

}  // namespace vq

// The error descriptors of the check model, declared once.
#pragma once

#include "core/system/errors.h"

namespace vq {

inline tErrorDescr eNoSessionForUNI{
    .Code = 2206, .Raise = 1, .NoLastError = 1, .Format = "Can not set new UNI. No session assigned."};
inline tErrorDescr eNoSessionsForUNI{
    .Code = 2207, .Raise = 1, .NoLastError = 1, .Format = "Can not set new UNI. No Session.fSessions assigned."};
inline tErrorDescr eSessionLoadedForeign{
    .Code = 2027, .Raise = 1, .NoLastError = 1, .Format = "Exception \"%s\" in SessionLoaded for item %s (%d)."};
inline tErrorDescr eSessionLoadedReported{
    .Code = 2028, .NoLastError = 1, .Format = "Exception in SessionLoaded for item \"%s\" (%d)."};
inline tErrorDescr eIllegalOrderIdent{
    .Code = 2204, .Raise = 1, .NoLastError = 1, .Format = "Illegal order ident %d (too many orders in visit)."};
inline tErrorDescr eDiscountPartClosed{.Code = 2211,
                                       .Raise = 1,
                                       .NoLastError = 1,
                                       .Format = "Can not delete discount \"%s\"(UNI %d). It is partially closed."};
inline tErrorDescr eNoPrintCheckUNI{.Code = 2212,
                                    .Raise = 1,
                                    .NoLastError = 1,
                                    .Format = "Order %d.%d (SaveOrder): No PrintCheckUNI for receipt pay (UNI=%d)"};
inline tErrorDescr eNoComboBasePrice{
    .Code = 2213, .Raise = 1, .NoLastError = 1, .Format = "Price \"%s\" not specified for linked menu item of \"%s\""};
inline tErrorDescr eItemNotActive{.Code = 2303,
                                  .Raise = 1,
                                  .NoLastError = 1,
                                  .Repeat = 1,
                                  .Format = "Item \"%s\" (%s) is not active (collection name: %s, id=%d)"};
inline tErrorDescr eNotInTradeGroup{
    .Code = 3147, .NoLastError = 1, .Repeat = 1, .Format = "Item \"%s\" is not included in trade group \"%s\"."};
inline tErrorDescr eSalePeriodViolated{
    .Code = 3148, .NoLastError = 1, .Repeat = 1, .Format = "Period of sale for item \"%s\" are violated."};
inline tErrorDescr eNoRightsForItem{
    .Code = 3149, .NoLastError = 1, .Repeat = 1, .Format = "There are no rights for item \"%s\" (%s)"};
inline tErrorDescr eCurrencyRestrictedToReceipt{
    .Code = 3192, .NoLastError = 1, .Format = "Currency \"%s\" restrict to recept."};
inline tErrorDescr eModifierNotSuitable{.Code = 2304,
                                        .Raise = 1,
                                        .NoLastError = 1,
                                        .Repeat = 1,
                                        .Format = "Modifier \"%s\" is not suitable for dish \"%s\"."};
inline tErrorDescr eModifiersTooHeavy{.Code = 2305,
                                      .Raise = 1,
                                      .NoLastError = 1,
                                      .Repeat = 1,
                                      .Format = "Modifiers total weight exceeded limit (%d) for dish \"%s\"."};
inline tErrorDescr eTooManyModifiers{.Code = 2306,
                                     .Raise = 1,
                                     .NoLastError = 1,
                                     .Repeat = 1,
                                     .Format = "Too much modifiers are choosed for dish \"%s\": group \"%s\" %d/%d."};
inline tErrorDescr eTooFewModifiers{.Code = 2307,
                                    .Raise = 1,
                                    .NoLastError = 1,
                                    .Repeat = 1,
                                    .Format = "Select at least %d modifiers from group \"%s\" for the dish \"%s\"."};
inline tErrorDescr eModifierTooOften{.Code = 3044,
                                     .Raise = 1,
                                     .NoLastError = 1,
                                     .Repeat = 1,
                                     .Format = "Modifier '%s' can not be selected more than %d times."};
inline tErrorDescr eBindingSeatConflict{
    .Code = 2208,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Order %s. Different seats for binding (UNI=%d,seat=%d) and receipt currency (UNI=%d,seat=%d)."};
inline tErrorDescr eChargeWithoutMenuItem{
    .Code = 3446,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Discount \"%s\"(%d) used as charge, but have no link to menu item"};
inline tErrorDescr eTooManySessions{
    .Code = 3031, .Raise = 1, .NoLastError = 1, .Format = "Can not add block. Max count %d."};
inline tErrorDescr eLineIndexOutOfRange{
    .Code = 3018, .Raise = 1, .NoLastError = 1, .Format = "Item index %d out of range"};

}  // namespace vq

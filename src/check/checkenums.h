// Enumerations and sets of visits, orders and order sessions; their
// ordinals are what stored checks hold.
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TReservState, rsNone, rsReserv, rsExpired, rsCancelled);
VQ_ENUM(TReservFlag, rfChanged, rfReserved1, rfReserved2, rfReserved3);
VQ_SET(TReservFlags, TReservFlag);
VQ_ENUM(TVisitFinished, vfNone, vfFinished, vfReservation);
VQ_ENUM(tFiscOrderState, fosNo, fosCreated, fosBill, fosReceipt);

VQ_ENUM(tOrderFlag, ofLock, ofEmpty, ofTariff, ofPaid, ofUnprintedExists, ofUnsavedExists, ofPartClosed, ofCalcBySeats,
        ofUnclosedPrepays, ofCalcVisit, ofBillExists, ofUnclosedReceipts, ofDontCheckRests, ofKDSReadyExists,
        ofWaitingReady, ofWeightNeeded, ofQuickCheck, ofExistsClosedSeats, ofUnprintedPrepays, ofDessert, ofDosing,
        ofTerminalAuth, ofDelivery, ofPurchaseExists, ofDraftExists, ofInverted, ofInvisible, ofAddMcrPays,
        ofDeletedReceipts, ofDummy);
VQ_SET(TOrderFlags, tOrderFlag);
VQ_ENUM(TPrintFlag, pfNo, pfNow, pfLater, pfPrinted, pfError);
VQ_ENUM(TSessionFlag, sfServLine, sfEmpty, sfVoidSession, sfLockServPrint, sfCheckSession, sfDishExists, sfNoticed,
        sfNoticedRemind, sfKursChanged, sfOpenedExists, sfIsDraft, sfIsNewSession, sfKDSReadyMessage, sfReserved14);
VQ_SET(TSessionFlags, TSessionFlag);
VQ_ENUM(TBanquetState, bsNoBanquet, bsFutureBanquet, bsActiveBanquet, bsTodayBanquet);

VQ_ENUM(TPayLineFlag, plfTransmitSpent, plfDontPrint, plfNewReturnPay);
VQ_SET(TPayLineFlags, TPayLineFlag);

}  // namespace vq

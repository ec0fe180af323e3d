// Enumerations that the references show by caption although no reference
// item of the manager publishes them: the states and sources of check data,
// station and kitchen-display settings, hall-plan map items and report
// queries. Their values are those the stations and the report server use.
#pragma once

#include "core/text/textalign.h"
#include "rtl/typinfo.h"

namespace vq {

// Which price a price-type formula refers to.
VQ_ENUM(TFormulaRef, frNone, frPrice, frConsumation, frBonus, frConstant, frCost, frLoLimit);
// The state of a check item.
VQ_ENUM(TDrawItemState, disNone, disOpened, disLocked, disFixed, disPrinted, disPartClosed, disClosed, disDeleted);
// What a discount applies to, and where it came from.
VQ_ENUM(TChargeLocalization, chlNone, chlOrder, chlOrderSeat, chlDish, chlVisitSeat, chlVisit);
VQ_ENUM(TChargeSource, chsHuman, chsReserved, chsPay, chsAuto, chsChangeTip, chsInterface, chsMCR, chsFiscDeposit,
        chsComboDisc, chsScript, chsMinAmount, chsXML, chsRoundCurr, chsCoupon, chsDelPrepay, chsPayAsDiscount,
        chsBankCard);
VQ_ENUM(TSessionType, stAuto, stManual, stTransferIn, stTransferShift, stTransferUnion, stXML, stTransferReturn);
// How a payment was entered.
VQ_ENUM(TInputType, itManual, itMagCard, itDallas, itCheckCalc, itProxyCard, itBarCode, itKbdInterface, itXML);
// A dish on the kitchen display.
VQ_ENUM(TKDSDishState, kdsNone, kdsSent, kdsStarted, kdsReady, kdsOut, kdsCollect, kdsCollected, kdsStartPark,
        kdsEndPark);
VQ_ENUM(TEntranceCardMode, ecmNone, ecmOptional, ecmCompulsory);
VQ_ENUM(TBrowserKind, bkAuto, bkCef3, bkCef4);
// Text placement on screen buttons and hall-plan map items.
VQ_ENUM(TMapItemTextAlign, mtaCenter, mtaLeft, mtaRight, mtaTop, mtaBottom);
VQ_ENUM(TSortType, stUnsorted, stByCode, stByName, stCustom);
// How stock costs are taken (the captions name them).
VQ_ENUM(TCB4CostType, ctLIFO, ctFIFO, ctAVG);
// Which report queries are logged.
VQ_ENUM(TQueryLoggingType, ltNone, ltAll, ltErroneous);

}  // namespace vq

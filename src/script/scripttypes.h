// The small classes that the VQ7 and VQCHECK namespaces declare to scripts:
// the card data of a card interface, the station's user, the load of the
// halls, and access to the system parameters. Their published properties and
// methods are what scripts see.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "rtl/hook.h"

namespace vq {
class TVQ7Device;
}

namespace vq::script {

VQ_ENUM(tInterfaceEventOption, ioDishByGroup, ioModifierByGroup, ioConsumatorByGroup, ioDiscountByGroup, ioBonusByGroup,
        ioCurrencyByGroup, ioOrderTypeByGroup, ioChooseReserved1, ioChooseReserved2, ioChooseReserved3,
        ioChooseReserved4, ioChooseReserved5, ioChooseReserved6, ioDontShowCardInfo, ioReserved2, ioReserved3,
        ioReserved4, ioReserved5, ioReserved6, ioReserved7, ioReserved8, ioReserved9, ioReserved10, ioReserved11,
        ioReserved12);
VQ_SET(tInterfaceEventOptions, tInterfaceEventOption);

// The card data of a loyalty or payment card interface.
class TVQCardInfo : public TPersistent {
  VQ_OBJECT(TVQCardInfo, TPersistent)
 public:
  std::string FCardCode;
  TVQ7Device* FVQInterface = nullptr;
  int32_t FInterfaceType = 0, FProtocolVersion = 0, FDish = 0, FModifier = 0, FDiscount = 0, FBonus = 0, FCurrency = 0,
          FEmployee = 0, FConsumator = 0, FFunctionKey = 0, FObjectGroup = 0;
  std::string FHolder;
  int32_t FServerError = 0;
  std::string FServerErrorText;
  uint8_t FNeedMan = 0;
  int64_t FMaxSum = 0, FAmount = 0, FMaxDisc = 0, FMaxReserved1 = 0, FMaxReserved2 = 0;
  uint8_t FSex = 0;
  int32_t FExpDate = 0;
  int64_t FAccountIdent = 0;
  int32_t FTransactionID = 0;
  tInterfaceEventOptions FOptions;
  std::string FCardAddInfo;
  int32_t FUnpayCode = 0;
  int64_t FMaxSum2 = 0, FMaxSum3 = 0, FMaxSum4 = 0, FMaxSum5 = 0, FMaxSum6 = 0, FMaxSum7 = 0, FMaxSum8 = 0;
};

// Whether the logged-in user's employee may run an operation; the shell sets
// it. Without an employee every answer is false.
inline Hook<bool(int32_t operation)> CashUserCanRunOperationHook{[](int32_t) { return false; }};

// The station's user: in the manager station ident 0 and no name; its rights
// are those of the logged-in user's employee.
class TCashUser : public TPersistent {
  VQ_OBJECT(TCashUser, TPersistent)
 public:
  int32_t FIdent = 0;
  std::string FName;
  bool CanDoOperation(int32_t operationID) { return CashUserCanRunOperationHook(operationID); }
  bool ConfirmOperation(int32_t operationID) { return CanDoOperation(operationID); }
  bool CanUseObject(TObject*) { return false; }
};

// The load of one hall.
class TVQ7HallInfo : public TCollectionItem {
  VQ_OBJECT(TVQ7HallInfo, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int32_t FIdent = 0;
  int32_t FOrderCount = 0, FGuestCount = 0, FMaxGuests = 0;
  // The hall plan's display name (collection 56).
  std::string GetName() const;
  // GuestCount x 10000 / MaxGuests (10000: full), or GuestCount x 10000
  // without seats; raises EIntOverflow past 32 bits.
  int32_t GetLoadPercent() const;
};

class TVQ7HallInfos : public TCollection {
  VQ_OBJECT(TVQ7HallInfos, TCollection)
 public:
  TVQ7HallInfos() : TCollection(TVQ7HallInfo::StaticClass()) {}
};

// The system parameters; a missing parameter gives the default.
class TVQ7Parameters : public TPersistent {
  VQ_OBJECT(TVQ7Parameters, TPersistent)
 public:
  std::string StringValue(int32_t parameterIdent);
  bool BooleanValue(int32_t parameterIdent);
  int32_t IntegerValue(int32_t parameterIdent);
};

}  // namespace vq::script

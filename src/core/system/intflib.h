// The contract with interface libraries, which connect the system to external
// services (bank terminals, card systems): its enumerations, its two
// interfaces and tInterfaceCommon, the base from which a library derives its
// main object, with the base answers of every operation. The meaning of the
// unnamed operations belongs to the cash-station side of the contract.
// The module-wide instance table is guarded; instances are not shared.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "rtl/intf.h"

namespace vq {

VQ_ENUM(tInterfaceEventOption, ioDishByGroup, ioModifierByGroup, ioConsumatorByGroup, ioDiscountByGroup, ioBonusByGroup,
        ioCurrencyByGroup, ioOrderTypeByGroup, ioChooseReserved1, ioChooseReserved2, ioChooseReserved3,
        ioChooseReserved4, ioChooseReserved5, ioChooseReserved6, ioDontShowCardInfo, ioReserved2, ioReserved3,
        ioReserved4, ioReserved5, ioReserved6, ioReserved7, ioReserved8, ioReserved9, ioReserved10, ioReserved11,
        ioReserved12);
VQ_SET(tInterfaceEventOptions, tInterfaceEventOption);
VQ_ENUM(TAuType, atError, atAuto, atVoice, atTerminal, atErrorVoicePossible);
VQ_ENUM(tTransactionStatus, tsNoTransaction, tsCanceled, tsCreated, tsAuthorizing, tsAuthorized, tsConfirmed, tsVoided,
        tsDayClosed);
VQ_ENUM(tBankTransactionType, bttUnknown, bttPay, bttEncashment, bttTip, bttReserved, bttDiscount);

// The version record the first operation fills.
struct tInterfaceVersion {
  int32_t Version = 0;
  int16_t Number = 0;
};

// Memory for texts handed to the host, supplied by the host.
class iInterfaceAllocator {
 public:
  virtual ~iInterfaceAllocator() = default;
  virtual char* Allocate(int32_t size) = 0;
};

// The interface a library's main object implements, in the order of its operations.
class iVQ7CommonInterface : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{5933B90E-9456-4043-B2A9-AF8A99304CBA}");
  virtual void ErrorText(int32_t code, char* buffer, int32_t size) = 0;
  virtual const char* Text(int index) = 0;  // the five texts, 0..4, zero-terminated
  virtual int32_t Number4() = 0;
  virtual void Action() = 0;
  virtual int32_t Call3(int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t Call4(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual int32_t Call4b(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual int32_t Call2(int32_t a, int32_t b) = 0;
  virtual void Call1(int32_t a) = 0;
  virtual void GetInfo(int32_t kind, char*& buffer) = 0;
  virtual int32_t Call2b(int32_t a, int32_t b) = 0;

 protected:
  ~iVQ7CommonInterface() = default;
};

// The interface through which a library calls back into the station; its
// operations are the station's side of the contract.
// Texts go out through the caller's buffer: the text and its zero when they
// fit in size characters, otherwise the first size characters without one;
// length gets the text's full length so the caller can ask again. caller is
// the calling side, which a station may ignore.
class iVQ7InterfaceCallBack : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{15B5B24D-2866-485B-AB5F-DE22F6EDCAB8}");
  virtual bool GetIntParameter(IInterface* caller, int32_t unused, const char* name, int32_t& value) = 0;
  virtual bool GetStrParameter(IInterface* caller, int32_t unused, const char* name, char* buffer, int32_t size,
                               int32_t& length) = 0;
  virtual bool Reserved3(IInterface* caller, int32_t a) = 0;
  virtual bool Reserved4(IInterface* caller, int32_t a, int32_t b) = 0;
  virtual bool GetOrdProperty(IInterface* caller, TObject* object, const char* name, int32_t& value) = 0;
  virtual bool GetInt64Property(IInterface* caller, TObject* object, const char* name, int64_t& value) = 0;
  virtual bool GetStrProperty(IInterface* caller, TObject* object, const char* name, char* buffer, int32_t size,
                              int32_t& length) = 0;
  virtual bool GetObjectInterface(IInterface* caller, TObject* object, const TGUID& iid, void** out) = 0;
  virtual int32_t Reserved9(IInterface* caller, int32_t a) = 0;
  virtual int32_t GetRefItemCount(IInterface* caller, int32_t refNo) = 0;
  virtual TObject* GetRefItem(IInterface* caller, int32_t refNo, int32_t index) = 0;
  virtual int32_t Reserved12(IInterface* caller, int32_t a) = 0;
  virtual int32_t Reserved13(IInterface* caller, int32_t a) = 0;
  virtual int32_t GetCheckItemCount(IInterface* caller) = 0;
  virtual int32_t GetCheckItemByNumber(IInterface* caller, int32_t number) = 0;
  virtual int32_t Reserved16(IInterface* caller) = 0;
  virtual TObject* GetCurrentOrder(IInterface* caller) = 0;
  virtual bool Reserved18(IInterface* caller, int32_t a, int32_t b, int32_t c) = 0;
  virtual void SetStringLength(std::string& text, int32_t length) = 0;
  virtual int32_t StringLength(const std::string& text) = 0;

 protected:
  ~iVQ7InterfaceCallBack() = default;
};

class tInterfaceCommon : public TInterfacedObject, public iVQ7CommonInterface {
  VQ_OBJECT(tInterfaceCommon, TInterfacedObject)

 public:
  explicit tInterfaceCommon(int32_t data = 0);
  ~tInterfaceCommon() override;

  // The base answers, in slot order.
  virtual void VersionRecord(tInterfaceVersion& version);
  virtual int32_t Number1() { return 22; }
  virtual int32_t Number2() { return 1; }
  virtual bool Flag() { return false; }
  virtual std::string Text1() { return {}; }
  virtual int32_t Number3() { return 0; }
  // Code 5: "Exception \"%s\"" with at most size characters; other codes: empty.
  void ErrorText(int32_t code, char* buffer, int32_t size) override;
  int32_t Number4() override { return 0; }
  void Action() override {}
  int32_t Call3(int32_t, int32_t, int32_t) override { return 2; }
  int32_t Call4(int32_t, int32_t, int32_t, int32_t) override { return 2; }
  int32_t Call4b(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int32_t Call2(int32_t, int32_t) override { return 0; }
  virtual int32_t Call1a(int32_t) { return 2; }
  virtual int32_t Call1b(int32_t) { return 2; }
  virtual std::string Text2() { return {}; }
  virtual std::string Text3() { return {}; }

  const char* Text(int index) override;
  void Call1(int32_t) override {}
  // -7 Data, -6 Text3, -5 Flag as 0/1, -4 the module's file name, -3 Number1,
  // -2 Text2, -1 Number2; a non-empty text goes into memory from the
  // allocator (no terminator); other kinds leave buffer alone.
  void GetInfo(int32_t kind, char*& buffer) override;
  int32_t Call2b(int32_t, int32_t) override { return 2; }

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }

  int32_t Data;
  std::string Texts[5];

  // The module-wide table of live instances (a free place is reused; it grows by four).
  static int InstanceSlots();
  static int InstanceCount();
};

// Module-wide settings of the contract; neither is set in this program.
void SetInterfaceAllocator(iInterfaceAllocator* allocator);
void SetLastInstanceGoneProc(void (*proc)());

// Copies text with its terminating zero when it is shorter than size, else
// exactly size characters without one; an empty text writes one zero when size > 0.
void StrToBuffer(const std::string& text, char* buffer, int32_t size);
// The module (shared object or program) that contains this code.
void* GetOwnModuleHandle();
// Its file name without folder.
std::string GetOwnModuleName();

}  // namespace vq

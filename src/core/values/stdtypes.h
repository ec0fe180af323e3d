// Base vocabulary shared by every layer: named string and integer types of
// settings items (with the XML Schema type names), the exception base that
// other modules read through an interface, and the stream wrappers that let
// code on TStream use a stream another module owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "rtl/intf.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_TYPE(TGUIDString, std::string);
// An interval in days; its record is the runtime's TypeInfo_TDTInterval().
struct TDTInterval final : TNamedValue<TDTInterval, double> {
  using TNamedValue::TNamedValue;
};
inline const TTypeInfo* TypeInfoFor(TDTInterval*) { return TypeInfo_TDTInterval(); }

// Values held as text whose declared type is the XML Schema type of the name.
VQ_TYPE(TxsString, std::string);
VQ_TYPE(TxsNormStr, std::string);
VQ_TYPE(TxsDecimal, std::string);
VQ_TYPE(TxsInteger, std::string);
VQ_TYPE(TxsBoolean, std::string);
VQ_TYPE(TxsDateTime, std::string);
VQ_TYPE(TxsTime, std::string);
VQ_TYPE(TxsDate, std::string);
VQ_TYPE(TxsList, std::string);
VQ_TYPE(TxsSQLList, std::string);
VQ_TYPE(TxsEnum, std::string);
VQ_TYPE(TxsUnknown, std::string);
VQ_TYPE(TxsComplex, std::string);

// Texts whose declared type carries their maximum length.
VQ_TYPE(dynstr020, std::string);
VQ_TYPE(dynstr025, std::string);
VQ_TYPE(dynstr032, std::string);
VQ_TYPE(dynstr035, std::string);
VQ_TYPE(dynstr040, std::string);
VQ_TYPE(dynstr050, std::string);
VQ_TYPE(dynstr100, std::string);
VQ_TYPE(dynstr255, std::string);

VQ_TYPE(TIntsEnum, std::int32_t);
VQ_TYPE(TStrsEnum, std::string);
VQ_TYPE(tDynIntegerArray, std::vector<std::int32_t>);
VQ_TYPE(THTTPPort, std::int32_t);
VQ_TYPE(TFTPPort, std::int32_t);
VQ_TYPE(tIntTime, std::int32_t);

// The type of an XML Schema name, ignoring case ("xs:string" -> TxsString);
// false and no type for any other name.
bool XsTypeByName(std::string_view name, const TTypeInfo*& type);

// ---- exceptions readable across modules ----

// What another module can read of an exception it did not define. Counting
// references does nothing: the exception's life belongs to its handling.
class IExceptionInfo : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{F025C56B-0463-4AD7-B631-449866C8E34B}");
  virtual std::int32_t GetErrorCode() = 0;
  // The message, valid as long as the exception.
  virtual const char* GetMessageText() = 0;
  virtual const char* GetExceptionClassName() = 0;

 protected:
  ~IExceptionInfo() = default;
};

// An Exception that implements IExceptionInfo; GetErrorCode is -1 unless a
// descendant carries a code.
class tInterfacedException : public Exception, public IExceptionInfo {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "tInterfacedException"; }

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return 1; }
  std::int32_t _Release() override { return 1; }
  std::int32_t GetErrorCode() override { return -1; }
  const char* GetMessageText() override { return what(); }
  const char* GetExceptionClassName() override { return ClassName(); }
};

// A persistent object created from its class record alone.
using tAutoCreatePersistent = TAutoCreatePersistent;

// ---- streams reachable through interfaces ----

class ITransportStream : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{0BB9C771-AC48-4546-B497-4A975A577A24}");
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // origin 0 start, 1 current, 2 end; answers the new position.
  virtual std::int32_t Seek(std::int32_t offset, std::uint16_t origin) = 0;
  virtual void SetSize(std::int32_t newSize) = 0;

 protected:
  ~ITransportStream() = default;
};

// A TStream that forwards to an ITransportStream it holds one reference to.
class TTransportStream : public TStream {
 public:
  explicit TTransportStream(IPtr<ITransportStream> stream) : stream_(std::move(stream)) {}
  // Counts above 32 bits are cut to the interface's 32-bit range.
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // Offsets beyond 32 bits raise ERangeError.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;

 private:
  IPtr<ITransportStream> stream_;
};

class ITempStream : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{C6928FDE-E474-4140-8E4C-FF193BDDDA6C}");
  virtual TStream* GetStream() = 0;
  // The same stream, rewound to position 0.
  virtual TStream* GetStreamAtStart() = 0;
  // The memory of a streamut::TMemoryStream; raises Exception
  // "TTempStream.RAWPTR: unable to load RAWPTR" for any other stream.
  virtual void* RawPointer() = 0;

 protected:
  ~ITempStream() = default;
};

// Owns one stream and frees it with the last reference.
class TTempStream : public TInterfacedObject, public ITempStream {
  VQ_OBJECT(TTempStream, TInterfacedObject)

 public:
  // A size other than -1 is applied to the stream.
  TTempStream(std::unique_ptr<TStream> stream, std::int64_t size);
  TStream* GetStream() override { return stream_.get(); }
  TStream* GetStreamAtStart() override;
  void* RawPointer() override;

 private:
  std::unique_ptr<TStream> stream_;
};

namespace streamut {

// A memory stream that grows faster: once it holds data, a larger capacity
// is asked for with half of the request added.
class TMemoryStream : public vq::TMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override { Clear(); }

 protected:
  void* Realloc(std::int64_t& newCapacity) override;
};

}  // namespace streamut

// Writes the whole stream from position 0 into a new (or truncated) file and
// restores the stream's position, also when the copy fails.
void SaveStreamToFile(TStream& stream, const std::string& fileName);

// Names an operating-system thread for debuggers and tools; never raises.
void NameThreadForDebugger(std::uint32_t threadId, std::string_view name);

}  // namespace vq

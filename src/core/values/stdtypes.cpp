#include "core/values/stdtypes.h"

#include <fstream>

#include "rtl/checkedint.h"

namespace vq {

bool XsTypeByName(std::string_view name, const TTypeInfo*& type) {
  struct Entry {
    const char* name;
    const TTypeInfo* (*type)();
  };
  static const Entry kTypes[] = {
      {"xs:string", &TypeInfo_TxsString},   {"xs:normalizedString", &TypeInfo_TxsNormStr},
      {"xs:decimal", &TypeInfo_TxsDecimal}, {"xs:integer", &TypeInfo_TxsInteger},
      {"xs:boolean", &TypeInfo_TxsBoolean}, {"xs:time", &TypeInfo_TxsTime},
      {"xs:date", &TypeInfo_TxsDate},       {"xs:complexType", &TypeInfo_TxsComplex},
      {"vq:enum", &TypeInfo_TxsEnum},
  };
  for (const Entry& e : kTypes) {
    if (SameText(name, e.name)) {
      type = e.type();
      return true;
    }
  }
  type = nullptr;
  return false;
}

std::int32_t tInterfacedException::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IExceptionInfo::IID || iid == IInterface::IID) {
    *obj = static_cast<IExceptionInfo*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int64_t TTransportStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  return stream_->Read(buffer, std::int32_t(std::min<std::int64_t>(count, INT32_MAX)));
}

std::int64_t TTransportStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  return stream_->Write(buffer, std::int32_t(std::min<std::int64_t>(count, INT32_MAX)));
}

std::int64_t TTransportStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  return stream_->Seek(RangeCheckInt32(offset), std::uint16_t(origin));
}

void TTransportStream::SetSize(std::int64_t newSize) { stream_->SetSize(RangeCheckInt32(newSize)); }

VQ_BEGIN_CLASS(TTempStream)
VQ_IMPLEMENTS(ITempStream);
VQ_END_CLASS

TTempStream::TTempStream(std::unique_ptr<TStream> stream, std::int64_t size) : stream_(std::move(stream)) {
  if (stream_ && size != -1) stream_->SetSize(size);
}

TStream* TTempStream::GetStreamAtStart() {
  if (stream_) stream_->SetPosition(0);
  return stream_.get();
}

void* TTempStream::RawPointer() {
  auto* memory = dynamic_cast<streamut::TMemoryStream*>(stream_.get());
  if (memory == nullptr) throw Exception("TTempStream.RAWPTR: unable to load RAWPTR");
  return memory->Memory();
}

void* streamut::TMemoryStream::Realloc(std::int64_t& newCapacity) {
  if (Size() > 0 && newCapacity > Capacity()) newCapacity = CheckedAdd(newCapacity, newCapacity / 2);
  return vq::TMemoryStream::Realloc(newCapacity);
}

namespace {

// Puts a stream back where it was when the scope ends.
class PositionKeeper {
 public:
  explicit PositionKeeper(TStream& s) : s_(s), position_(s.Position()) {}
  ~PositionKeeper() {
    try {
      s_.SetPosition(position_);
    } catch (...) {
      // The copy's own failure is the one to report.
    }
  }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  TStream& s_;
  std::int64_t position_;
};

}  // namespace

void SaveStreamToFile(TStream& stream, const std::string& fileName) {
  PositionKeeper keep(stream);
  TFileStream file(fileName, fmCreate);
  stream.SetPosition(0);
  if (stream.Size() > 0) file.CopyFrom(stream, stream.Size());
}

void NameThreadForDebugger(std::uint32_t threadId, std::string_view name) {
  try {
    // The kernel keeps at most 15 bytes of a thread's name.
    std::ofstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    if (comm) comm << name.substr(0, 15);
  } catch (...) {
    // Naming is a courtesy to debuggers; it never fails the caller.
  }
}

}  // namespace vq

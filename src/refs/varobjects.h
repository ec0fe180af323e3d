// Object elements (kind 7) of the "VarArray" argument format that error
// storages and remote calls use: each object travels as one single-stream net
// object written with mask "*". The argument storage below this library calls
// these through the hook it declares; they are the object half of that format.
#pragma once

#include <memory>
#include <string>

#include "refs/netformat.h"
#include "rtl/forward.h"

namespace vq {

// Appends obj (nil as four zero bytes) in the single-stream form.
void WriteVarArrayObject(std::string& out, TObject* obj);
// Reads one object element at the reader's position and moves past it. A
// class is created only when registered and descending from expected (error
// 335 otherwise); malformed bytes raise ENetStreamError. Null for nil.
std::unique_ptr<TObject> ReadVarArrayObject(TNetByteReader& in, TClass expected);

}  // namespace vq

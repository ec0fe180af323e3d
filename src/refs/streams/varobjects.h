// Object elements (kind 7) of the "VarArray" argument format that error
// storages and remote calls use: each object travels as one single-stream net
// object written with mask "*". The "VarArray" reader and writer below this
// library call these through the hook it declares; InitObjectStreams installs
// them.
#pragma once

#include <memory>
#include <string>

#include "refs/streams/netformat.h"
#include "rtl/forward.h"

namespace vq {

// Appends obj (nil as four zero bytes) in the single-stream form.
void WriteVarArrayObject(std::string& out, TObject* obj);
// Reads one object element at the reader's position and moves past it. A
// class is created only when registered and descending from expected (error
// 335 otherwise); malformed bytes raise ENetStreamError. Null for nil.
std::unique_ptr<TObject> ReadVarArrayObject(TNetByteReader& in, TClass expected);

// Installs the object streaming of "VarArray" values (SetErrorObjectStreaming),
// which error storages and remote-call arguments and results share: objects
// as net objects of the class the reader expects, whole error storages as
// "tVarRecsStorage" objects (Mes, ErrorStack, ExcMessage and the values as the
// binary property "VarArray"), which is how a remote error's arguments travel.
// Call once at start-up; calling it again does no harm.
void InitObjectStreams();

}  // namespace vq

// The reading commands of the XML query interface: GetFunctions (the
// registered commands), GetRefList (the collections offered as XML),
// GetRefData (one collection, written by the loader's export) and the blob
// readers GetItemBlob and GetRefItemBlob. Only collections whose XMLExport is
// on are offered. They run in the request's task and report by raising.
#pragma once

#include <string>

namespace vq {

// Registers the five commands in the order GetFunctions, GetRefList,
// GetRefData, GetRefItemBlob, GetItemBlob; once per process (later calls do
// nothing). A program calls it at start-up before its first request.
void RegisterXMLReadingCommands();

// Base64 (RFC 4648, "=" padding) with CR LF after every 68 characters; a
// last, shorter line has none.
std::string Base64Lines68(const std::string& bytes);

}  // namespace vq

// The server function that answers a collection's schema: a request document
// names the collection and the options, the answer wraps the schema in
// "response"/"itemSchemaInfo" beside an empty "collectionInfo".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/coll2xsd.h"

namespace vq {

inline constexpr const char* kRPCGetReferenceScheme = "RPCGetReferenceScheme";

// The caption lookup for one call over the collection's item classes (the
// caller merges their captions); empty: no annotations.
using TSchemaCaptionsFor = std::function<decltype(TSchemaOptions::CaptionOf)(const std::vector<TClass>& classes)>;

// The answer's XML text for a request text; raises for a request that is not
// XML, a flag that is no boolean and a collection that does not exist.
std::string GetReferenceScheme(const std::string& request, const TSchemaCaptionsFor& captions);
// Registers the server function (after login, once the references are loaded).
void RegisterReferenceSchemeFunction(TSchemaCaptionsFor captions);

}  // namespace vq

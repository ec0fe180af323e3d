// "refXMLExchangeOP": the server side of the XML exchange. "save" answers
// the linked items in the references' XML form; "load" reads such a text
// into the calling connection's own "xml" collections (one per working
// collection, outside the registry) and answers links into them; "read"
// answers those collections for the manager's exchange collections; "copy"
// imports the linked items of that set in one transaction under the user's
// rights and answers one status per link. A set lasts until the connection
// loads another or closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vq {

class TXMLExchangeClassifier;
struct tErrorDescr;

// 5185 a text too large, not XML, with a document type, or of another root;
// 5186 an item of a class its collection does not make; 5187 no loaded set
// of that handle for this connection.
extern tErrorDescr eXMLExchangeText;
extern tErrorDescr eXMLExchangeClass;
extern tErrorDescr eXMLExchangeSet;
// 5188 a status: the ident is taken by an item of another GUID.
extern tErrorDescr eXMLExchangeGUID;

// The largest text "load" reads.
inline constexpr std::size_t kMaxXMLExchangeText = 64u << 20;

// The basket's linked items (both collections) in the references' XML form:
// one element per collection, in registry order, holding only the linked
// items, each with its class name; secrets left out.
std::string SaveLinkedItemsXML(TXMLExchangeClassifier& basket);

void RegisterXMLExchangeFunctions();
// Forgets every loaded set (a test's clean-up, the server's stop).
void ClearXMLExchangeSets();
// Frees the sets of connections that have closed, logging each.
void DropClosedXMLExchangeSets();
// How many sets the server holds.
std::size_t LoadedXMLExchangeSetCount();

}  // namespace vq

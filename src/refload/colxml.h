// The XML export of reference collections: GetRefData, the reading command of
// the XML query interface that writes one collection (with the data of its
// blobs) into a CommandResult element, and SaveColToXML, which writes a
// collection and its leaf collections to "col_xml/col_<name>.xml" below the
// current folder. Used by the loader after loading when the program runs with
// the switch SaveCollectionsToXML. Runs on the task that owns the collections.
#pragma once

#include <string>
#include <vector>

#include "core/system/errors.h"

namespace pugi {
class xml_node;
}

namespace vq {

class TReferentCollection;

// Reads RefName, PropMask (default "*", used when the collection's XMLMask is
// "*" or empty), RefItemIdent or RefItemGUID (one item), OnlyActive,
// WithMacroProp, MacroPropTags, WithoutTagNames, IgnoreEnums, IgnoreDefaults
// (properties holding their default left out), WithBlobsData ("1"/"true"),
// WithChildItems (child items under classifier items: 0 none, 1 of the same
// collection, 2 of other collections, other values all; the collection
// itself gets its classifier root's children unless 2) and the PROPFILTERS child from command and adds to result one
// VQ7Reference element: BlobNames (when the collection has blob fields),
// DataVersion, then the collection (or the item) in the XML object form, each
// item with a BlobData child holding its non-empty blobs in base64 when
// asked. Properties an item declares protected are left out. The collection
// is held exclusive while it is written. Raises 405 for an unknown collection
// or one whose XMLExport is off, 406 for an unknown ident, XMLException for
// an unknown GUID and the property filter's errors.
void GetRefData(const pugi::xml_node& command, pugi::xml_node& result);

// The file a collection is exported to, relative to the current folder.
std::string ColXMLFileName(const std::string& collectionName);

// Turns XMLExport on with XMLMask "*", writes the leaf collections' files
// first, then the collection's own; a failure is logged and leaves the file
// with what was written so far. Never raises.
void SaveColToXML(TReferentCollection* collection);

// The export run over the load order (names): each collection is found
// (waiting for its load) and saved; a failure is logged and the run goes on.
void ExportCollectionsToXML(const std::vector<std::string>& names);

}  // namespace vq

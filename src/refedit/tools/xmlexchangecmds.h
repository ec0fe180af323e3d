// The XML exchange through the reference server: a basket's links saved as
// an XML file's text, a file's text loaded as the links of its content, and
// that content imported, all through "refXMLExchangeOP"; and the item
// commands that drive them from any editor and from the exchange window.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/hook.h"

namespace vq {

class TObject;
class TXMLExchangeClassifier;
class TfmRefsEditXMLExchange;
class TfmRefsEditXMLItemsImportStatus;
class TUserDialogs;

inline constexpr const char* kRefXMLExchangeOP = "refXMLExchangeOP";
inline constexpr int32_t kXMLExchangeTimeout = 36000000;
inline constexpr const char* kXMLImportQuestion =
    "Any XML data modifications can potentially break your configuration! Please, make sure to create backup "
    "before executing XML data import. Proceed?";

// "save": the file's text; an answer of another size than one value fails
// the assertion "srvRefXMLExchangeSaveEm: illegal answer received from server".
std::string XMLExchangeSave(TXMLExchangeClassifier& basket);
// "load": the basket's links become the file's content and LoadedSetId the
// server's handle of it; the exchange collections are made afresh first.
// An answer of another size than three values fails its assertion and
// leaves the basket unchanged.
void XMLExchangeLoad(TObject* classifier, const std::string& fileText);
// "copy": the import statuses' net-object text (the first value).
std::string XMLExchangeCommit(TObject* classifier);

// The file to write (save) or read, chosen through dialogs; empty when
// cancelled.
std::string AskXMLExchangeFile(TUserDialogs& dialogs, bool save);
// The backup question before an import, asked through the program's
// dialogs; true for "&Yes" alone.
bool ConfirmXMLImport();
// Remakes the exchange collections (the loaded ones emptied and
// unregistered, then created, loaded with the items the server holds for
// this connection's last load ("read"), and marked externally sourced).
void RecreateXMLCollections();
// What a load runs for it; tests that have no loader running count the calls.
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void()> RecreateXMLCollectionsHook{&RecreateXMLCollections};

// The first open exchange window, else a new one made with dialogs; the
// import status window likewise.
TfmRefsEditXMLExchange* OpenXMLExchangeWindow(TUserDialogs& dialogs);
TfmRefsEditXMLItemsImportStatus* OpenXMLImportStatusWindow(TUserDialogs& dialogs);

// Registers the five commands once: "Save item(-s) to XML file..." and
// "Save item(-s) with childs to XML file..." on any item, "Save XML File",
// "Load XML File" and "Add items" on the exchange window.
void RegisterXMLExchangeActions();

}  // namespace vq

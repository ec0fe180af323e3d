// Stored screens: registering the cash-screen classes for streaming, and
// reading a binary or text component stream into live components (creating
// only cash-screen classes, placed inside the component whose block holds
// them) and writing them back.
#pragma once

#include <memory>
#include <string>

#include "rtl/forward.h"

namespace vq {

class TStringList;
class TVisualComponent;
class tEventList;

// Registers every cash-screen class by name and its caption, keeps the status
// bar's texts out of translation and the debug scope writer's code out of the log; repeated
// calls do nothing more.
void RegisterCashScreenClasses();
// The registered screen classes that are no controls (the timer): a stored
// screen holds them directly under its root.
bool IsNonVisualScreenClass(TClass cls);

// A stored screen or form as binary object stream (text is converted);
// anything else raises "Invalid stream format".
std::string ScreenStreamBinary(const std::string& stream);
// The handler numbers a reader gave become names in events; the components'
// event properties stay empty.
void KeepHandlerNames(TComponent* root, const TStringList& names, tEventList& events);

// Reads the stream (binary or text form) into root. Children of a class that
// is not a cash-screen component are skipped like unknown ones. Handler names
// go to events when given. Raises EComponentStreamError for a malformed stream.
void LoadScreen(TVisualComponent* root, const std::string& stream, tEventList* events = nullptr);
// Makes the root component the stream names and reads the stream into it;
// raises Exception when the root's class is not a registered cash-screen class.
std::unique_ptr<TVisualComponent> CreateScreen(const std::string& stream, tEventList* events = nullptr);
// The text form of the tree under root.
std::string SaveScreenText(TVisualComponent* root, tEventList* events = nullptr);

}  // namespace vq

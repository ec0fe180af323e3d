// The interface language of the running program: switching it makes another
// dictionary active, asks for that language's keyboard layout and tells
// every open window, which then translates its captions again. GUI thread
// only.
#pragma once

#include <QEvent>

namespace vq {

// Sent to every widget after the interface language changed.
inline constexpr QEvent::Type kLanguageChangedEvent = static_cast<QEvent::Type>(9779);
// Sent to the designers' windows after the alternative data language was switched.
inline constexpr int kMsgAltLanguageSwitched = 9780;
// The properties that keep the untranslated caption and hint of an action or
// widget, so that a language change can translate them again.
inline constexpr const char* kCaptionKey = "vqCaption";
inline constexpr const char* kHintKey = "vqHint";

// Makes dictionary index active (open forms translated again), activates the
// dictionary's keyboard layout when it names one and sends
// kLanguageChangedEvent to every widget. An index out of range or already
// active changes nothing.
void ChangeInterfaceLanguage(int index);

// Sends kLanguageChangedEvent to every widget of the program.
void SendLanguageChanged();

}  // namespace vq

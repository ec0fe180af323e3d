// What the reference editor windows tell the rest of the manager: a save
// (message 1435: the main frame updates its menu state), a failed send
// (message 1433 to every form: drags in progress are cancelled) and the
// request to close the program after an undo failed. Window messages are Qt
// events whose type is the message number. GUI thread only.
#pragma once

#include <cstdint>

namespace vq {

// The message the work modules post to every form with their two parameters.
inline constexpr int kMsgAllForms = 1075;

// Posts a message (a TFormMessageEvent) to every top-level window and every
// MDI child form.
void PostToEveryForm(int message, int32_t wParam = 0, int32_t lParam = 0);
// Posts a message to the main frame; nothing without one.
void PostToMainFrame(int message);
// With queryOnly, or once a close was requested, answers whether one was;
// otherwise marks the program closing, asks the main frame to close (once)
// and answers true.
bool CloseMainOnce(bool queryOnly);
// Forgets a close request (tests).
void ResetCloseRequest();
// Fills the editor's save, all-forms and close hooks and the work modules'
// all-forms hook with the above.
void InstallRefEditMessages();

}  // namespace vq

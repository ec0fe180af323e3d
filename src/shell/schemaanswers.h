// The manager's answers to the schema-described settings' editors: their
// item lists in the any-items form, their system colours as the program
// shows them. Part of the manager's start-up.
#pragma once

namespace vq {

void InstallSchemaSettingAnswers();

}  // namespace vq

// The manager's answers to the schema-described settings' editors: their
// item lists in the any-items form, their system colours as the program
// shows them, and the values of a warehouse cube from the reference
// server's cube data. Part of the manager's start-up.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

struct TCubeValuesTable;

void InstallSchemaSettingAnswers();

// The cube's values as the reference server gives them (RPCLoadCube2MemTbl,
// mode 2, the connection text): the table's field names and its rows as
// texts by upper-case field name. A server that cannot serve them raises
// with the cube's ident and the server's own message.
TCubeValuesTable LoadCubeValuesFromServer(int32_t cubeIdent, const std::string& connection);

}  // namespace vq

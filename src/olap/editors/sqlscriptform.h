// The SQL editors of a cube ("SQL Script Editor"): the query editor, which
// can take the server's generated query and, when a changed query is kept,
// adds the fields the server says the query yields (after the user agrees);
// and the script editor, which only stores its text. The models are
// headless; ShowSQLScript is their window. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/varrec.h"

namespace vq {

class TServerCalls;
class TUserDialogs;
class Tvq7OlapCube;

// What the query editor asks the reference server ("RefCubeSQLQuery").
class ICubeSQLServer {
 public:
  virtual ~ICubeSQLServer() = default;
  // The generated query of the cube.
  virtual std::string GeneratedQuery(int32_t cube) = 0;
  // The fields the query adds: items joined by ",", each a character whose
  // code is the field type number, then the name. A failed call raises.
  virtual std::string AddedFields(int32_t cube, const std::string& query) = 0;
};
// The reference server through calls (300,000 ms).
class TRefServerCubeSQL final : public ICubeSQLServer {
 public:
  explicit TRefServerCubeSQL(TServerCalls& calls) : calls_(calls) {}
  std::string GeneratedQuery(int32_t cube) override;
  std::string AddedFields(int32_t cube, const std::string& query) override;

 private:
  std::string Call(const TArrayOfConst& args);
  TServerCalls& calls_;
};

// One field definition of a query: its upper-cased name, its field type
// number, and for a dictionary reference "dictionary:field".
struct TSQLFieldDefine {
  std::string Name;
  int Type = 0;
  std::string Reference;
};
// The definitions of a query ("DEFINE:" comment blocks of plain SQL, or the
// "define" elements of the dialect document) and the text without its
// comment blocks.
void ReadSQLFieldDefines(const std::string& text, std::vector<TSQLFieldDefine>& defines, std::string& stripped);
// The caption of a field type number in the confirmation ("Integer Field").
std::string FieldTypeCaption(int type);

// The editor's text is UTF-8; a kept query or script is in the system's
// 8-bit code page, except a query document declared UTF-8, which is kept as
// it is: the text is converted from the kept form when the editor opens and
// back to it when OK keeps a change.
class TSQLScriptModel {
 public:
  // query: the cube's query (true) or its script (false); dialogs ask
  // before fields are added and show why a query was not kept.
  TSQLScriptModel(Tvq7OlapCube* cube, bool query, ICubeSQLServer& server, TUserDialogs& dialogs);

  bool IsQuery() const { return query_; }
  Tvq7OlapCube* Cube() const { return cube_; }
  TUserDialogs& Dialogs() const { return dialogs_; }
  // The editor's text.
  std::string Text;
  // OK is off for a cube protected as a preset against the user.
  bool OkEnabled() const { return okEnabled_; }
  // "Generate": the server's generated query.
  void Generate();
  // Closing: Cancel always closes; OK with an unchanged text closes as
  // Cancel; otherwise the text is kept, and an error is shown and keeps the
  // window open (false).
  bool CloseQuery(bool ok);
  // Whether OK kept a changed text.
  bool Changed() const { return changed_; }
  // Adds the fields the server names (after the user agrees) and stores the query.
  void SaveCubeSQLQuery();

 private:
  Tvq7OlapCube* cube_;
  bool query_;
  ICubeSQLServer& server_;
  TUserDialogs& dialogs_;
  std::string shown_;
  bool okEnabled_ = true;
  bool changed_ = false;
};

// The window: true when it closed with OK.
bool ShowSQLScript(TSQLScriptModel& model);
// The cube's editors: true when OK kept a changed text. They ask through
// dialogs, those of the row or window that opens them.
bool EditCubeSQLQuery(Tvq7OlapCube* cube, TUserDialogs& dialogs);
bool EditCubeSQLScript(Tvq7OlapCube* cube, TUserDialogs& dialogs);
// Puts both into the inspector's SQL rows (the manager's start-up).
void InstallCubeSQLEditors();

}  // namespace vq

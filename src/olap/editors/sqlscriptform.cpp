#include "olap/editors/sqlscriptform.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <pugixml.hpp>

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "core/text/utf8.h"
#include "domain/model/itemedit.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "inspector/domainrows/dialogeditors.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubefieldsstruct.h"
#include "olap/cube/cubesql.h"
#include "olap/cube/fieldinfos.h"
#include "olap/sql/sqlmacro.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script_qt/codeeditor.h"
#include "ui/formplacement.h"
#include "ui/propstore.h"

namespace vq {

namespace {

constexpr const char* kRefCubeSQLQuery = "RefCubeSQLQuery";
constexpr int32_t kCubeSQLTimeout = 300000;

constexpr std::array<const char*, 38> kFieldTypeCaptions = {
    "ftUnknown",    "String Field",   "Smallint Field", "Integer Field", "ftWord",      "Boolean Field",
    "Float Field",  "Currency Field", "ftBCD",          "Date Field",    "Time Field",  "DateTime Field",
    "ftBytes",      "ftVarBytes",     "ftAutoInc",      "ftBlob",        "ftMemo",      "ftGraphic",
    "ftFmtMemo",    "ftParadoxOle",   "ftDBaseOle",     "ftTypedBinary", "ftCursor",    "ftFixedChar",
    "ftWideString", "ftLargeint",     "ftADT",          "ftArray",       "ftReference", "ftDataSet",
    "ftOraBlob",    "ftOraClob",      "ftVariant",      "ftInterface",   "ftIDispatch", "ftGuid",
    "ftTimeStamp",  "ftFMTBcd"};
// Field types that make a fact: smallint, integer, word, float, currency, BCD, large integer.
bool IsFactType(int type) {
  return type == 2 || type == 3 || type == 4 || type == 6 || type == 7 || type == 8 || type == 25;
}

// Adds one "name=type;" line of a definition block.
void AddDefine(std::string line, std::vector<TSQLFieldDefine>& defines) {
  line = Trim(line);
  if (!line.empty() && line.back() == ';') line.pop_back();
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  TSQLFieldDefine define;
  define.Name = UpperCase(Trim(line.substr(0, equals)));
  const std::string type = Trim(line.substr(equals + 1));
  if (type.find(':') != std::string::npos) {
    define.Reference = type;
  } else {
    define.Type = FieldDataTypeByName(type);
    // Neither a type nor a reference: the line says nothing.
    if (define.Type < 0) return;
  }
  if (!define.Name.empty()) defines.push_back(define);
}

// The Windows character set that stands for the system's 8-bit code page.
constexpr int kDefaultCharset = 1;

// A query document whose declaration names UTF-8 is kept in UTF-8; every
// other stored query and script is kept in the system's 8-bit code page.
bool KeptAsUtf8(const std::string& text) {
  if (!IsXMLSQLText(text)) return false;
  const size_t start = text.find("<?xml");
  const size_t end = start == std::string::npos ? std::string::npos : text.find("?>", start);
  if (end == std::string::npos) return false;
  // The declaration's encoding="..." (or '...').
  const std::string declaration = text.substr(start, end - start);
  size_t at = declaration.find("encoding");
  if (at == std::string::npos) return false;
  at = declaration.find_first_not_of(" \t\r\n", at + 8);
  if (at == std::string::npos || declaration[at] != '=') return false;
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos || (declaration[at] != '"' && declaration[at] != '\'')) return false;
  const size_t close = declaration.find(declaration[at], at + 1);
  return close != std::string::npos && SameText(declaration.substr(at + 1, close - at - 1), "UTF-8");
}

// The editor's text of a kept one, and back.
std::string FromKept(const std::string& kept) {
  return KeptAsUtf8(kept) ? kept : AnsiCharsetToUtf8(kept, kDefaultCharset);
}
std::string ToKept(const std::string& text) {
  if (KeptAsUtf8(text)) return text;
  std::string kept = Utf8ToAnsiCharset(text, kDefaultCharset);
  // The code page would put "?" for what it lacks: refused, not lost.
  if (AnsiCharsetToUtf8(kept, kDefaultCharset) != text)
    throw Exception(Format("The text holds characters that the code page %d can not keep", {SystemCodePage()}));
  return kept;
}

}  // namespace

std::string TRefServerCubeSQL::GeneratedQuery(int32_t cube) { return Call({TVarRec(cube)}); }

std::string TRefServerCubeSQL::AddedFields(int32_t cube, const std::string& query) {
  return Call({TVarRec(cube), TVarRec("|" + query)});
}

std::string TRefServerCubeSQL::Call(const TArrayOfConst& args) {
  TRPCResults results;
  if (!calls_.Call(RefServerName, kRefCubeSQLQuery, args, results, kCubeSQLTimeout))
    throw EReferentException(RefServerName);
  return results.empty() ? std::string() : results[0].VString();
}

std::string FieldTypeCaption(int type) {
  return type >= 0 && size_t(type) < kFieldTypeCaptions.size() ? Translate(kFieldTypeCaptions[size_t(type)])
                                                               : std::to_string(type);
}

void ReadSQLFieldDefines(const std::string& text, std::vector<TSQLFieldDefine>& defines, std::string& stripped) {
  const bool xml = IsXMLSQLText(text);
  if (xml) {
    pugi::xml_document document;
    if (document.load_string(text.c_str()))
      for (pugi::xml_node define : document.child("query").children("define"))
        AddDefine(std::string(define.attribute("name").value()) + "=" + define.attribute("type").value(), defines);
  }
  stripped.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find("/*", at);
    if (open == std::string::npos) {
      stripped += text.substr(at);
      break;
    }
    stripped += text.substr(at, open - at);
    const size_t close = text.find("*/", open + 2);
    // An unclosed block runs to the end of the text.
    const std::string block = text.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
    at = close == std::string::npos ? text.size() : close + 2;
    if (xml) continue;
    const size_t lineEnd = block.find('\n');
    if (!SameText(Trim(block.substr(0, lineEnd)), "DEFINE:") || lineEnd == std::string::npos) continue;
    size_t start = lineEnd + 1;
    while (start < block.size()) {
      const size_t end = block.find('\n', start);
      AddDefine(block.substr(start, end == std::string::npos ? std::string::npos : end - start), defines);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
}

TSQLScriptModel::TSQLScriptModel(Tvq7OlapCube* cube, bool query, ICubeSQLServer& server, TUserDialogs& dialogs)
    : cube_(cube), query_(query), server_(server), dialogs_(dialogs) {
  // The server's query is the editor's text as it comes.
  if (query_) {
    Text = FromKept(LoadSQLQuery(cube_, 0));
    if (Text.empty()) Text = server_.GeneratedQuery(cube_->GetIdent());
  } else {
    Text = FromKept(cube_->GetSQLScript());
  }
  shown_ = Text;
  okEnabled_ = IsPresetProtected(cube_) == 0;
}

void TSQLScriptModel::Generate() { Text = server_.GeneratedQuery(cube_->GetIdent()); }

bool TSQLScriptModel::CloseQuery(bool ok) {
  changed_ = false;
  if (!ok || Text == shown_) return true;
  try {
    if (query_)
      SaveCubeSQLQuery();
    else
      cube_->SetSQLScript(ToKept(Text));
  } catch (const Exception& e) {
    dialogs_.ShowMessage(TMessageKind::Error, e.Message());
    return false;
  }
  changed_ = true;
  return true;
}

void TSQLScriptModel::SaveCubeSQLQuery() {
  std::string text = Text;
  tSQLDefines macros;
  PreprocessSQL(text, &macros);
  std::vector<TSQLFieldDefine> defines;
  std::string stripped;
  ReadSQLFieldDefines(text, defines, stripped);
  const std::string answer = server_.AddedFields(cube_->GetIdent(), stripped);
  if (!answer.empty()) {
    struct TAdded {
      std::string Name;
      int Type;
    };
    std::vector<TAdded> added;
    std::string lines;
    size_t start = 0;
    while (start <= answer.size()) {
      const size_t comma = answer.find(',', start);
      const std::string item = answer.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) {
        TAdded field{item.substr(1), static_cast<unsigned char>(item[0])};
        for (const TSQLFieldDefine& d : defines)
          if (d.Name == UpperCase(field.Name) && d.Reference.empty()) field.Type = d.Type;
        added.push_back(field);
        lines += "\r\n" + Format("%s\t\t%s", {field.Name, FieldTypeCaption(field.Type)});
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    const std::string question = Format(
        "%s\r\n%s\r\n\r\n%s",
        {Translate("Following fields will be added to cube structure:"), lines, Translate("Do you want to continue?")});
    // No keeps everything as it was; the window still closes with OK.
    if (!dialogs_.AskYesNo(question)) return;
    EditAndPost(cube_, [&] {
      Tvq7OlapCubeFields* fields = cube_->GetFields();
      for (const TAdded& a : added) {
        Tvq7OlapCubeField* field = fields->FindByName(a.Name, false);
        if (field == nullptr) {
          field = static_cast<Tvq7OlapCubeField*>(fields->CreateItem(fields->NextIdent()));
          field->SetFieldName(a.Name);
          field->SetSysFieldName(String40(a.Name.substr(0, 40)));
        }
        field->SetCalculationType(fcmExtSource);
        const int type = a.Type >= 0 && size_t(a.Type) < kFieldTypeNames.size() ? a.Type : 0;
        field->FOtherSourceType = std::string(kFieldTypeNames[size_t(type)]);
        field->SetAxis(IsFactType(type) ? daFact : daOutDim);
        for (const TSQLFieldDefine& d : defines)
          if (!d.Reference.empty() && SameText(d.Name, a.Name)) {
            const size_t colon = d.Reference.find(':');
            field->FDimDictionary = d.Reference.substr(0, colon);
            field->FDimDictField = d.Reference.substr(colon + 1);
          }
      }
    });
    StoreCubeFieldsStructure(*cube_);
  }
  cube_->SaveSQLQuery(ToKept(Text));
}

bool ShowSQLScript(TSQLScriptModel& model) {
  QDialog dialog;
  // The window's placement is kept in "user.ini" under the prefix the
  // program's code editors share.
  TvqFormComponent form(nullptr, &dialog);
  form.SetName(model.IsQuery() ? "fmSQLScript" : "fmSQLScriptNotReturnDate");
  auto* store = new TvqPropertiesStore(&form);
  store->SetName("Store");
  store->SetActive(false);
  store->SetStorageName(".\\user.ini");
  store->NamePrefix = "TfmMcrScript";
  dialog.setWindowTitle(QString::fromStdString(Translate("SQL Script Editor")));
  dialog.resize(640, 480);
  auto* editor = new QsciScintilla(&dialog);
  SetUpCodeEditor(editor);
  auto* lexer = new QsciLexerSQL(editor);
  editor->setLexer(lexer);
  editor->setMarginLineNumbers(0, true);
  editor->setMarginWidth(0, "00000");
  editor->setIndentationsUseTabs(true);
  editor->setTabIndents(false);
  AttachSynEditPopup(editor);
  editor->setText(QString::fromStdString(model.Text));
  auto* generate = new QPushButton(QString::fromStdString(Translate("Generate")), &dialog);
  generate->setVisible(model.IsQuery());
  auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), &dialog);
  ok->setEnabled(model.OkEnabled());
  auto* close = new QPushButton(QString::fromStdString(Translate("Close")), &dialog);
  QObject::connect(generate, &QPushButton::clicked, &dialog, [&] {
    try {
      model.Generate();
      editor->setText(QString::fromStdString(model.Text));
    } catch (const Exception& e) {
      model.Dialogs().ShowMessage(TMessageKind::Error, e.Message());
    }
  });
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    model.Text = editor->text().toStdString();
    if (model.CloseQuery(true)) dialog.accept();
  });
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(generate);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(editor, 1);
  layout->addLayout(buttons);
  store->SetActive(true);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  store->Store();
  return accepted;
}

bool EditCubeSQLQuery(Tvq7OlapCube* cube, TUserDialogs& dialogs) {
  if (cube == nullptr) return false;
  TRefServerCubeSQL server(ProgramServerCalls());
  TSQLScriptModel model(cube, true, server, dialogs);
  return dialogs.RunModal(&ShowSQLScript, model) && model.Changed();
}

bool EditCubeSQLScript(Tvq7OlapCube* cube, TUserDialogs& dialogs) {
  if (cube == nullptr) return false;
  TRefServerCubeSQL server(ProgramServerCalls());
  TSQLScriptModel model(cube, false, server, dialogs);
  return dialogs.RunModal(&ShowSQLScript, model) && model.Changed();
}

void InstallCubeSQLEditors() {
  EditCubeSQLQueryHook.Set(&EditCubeSQLQuery);
  EditCubeSQLScriptHook.Set(&EditCubeSQLScript);
}

}  // namespace vq

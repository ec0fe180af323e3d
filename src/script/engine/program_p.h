// The compiled form of a script program: types, procedures and the tree of
// statement and expression nodes that the runtime walks. Private to the engine.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/engine/engine.h"

namespace vq::script {

enum class TTypeKind : uint8_t {
  tkVoid,
  tkInt,
  tkBool,
  tkChar,
  tkEnum,
  tkFixed,
  tkFloat,
  tkStr,
  tkSet,
  tkRecord,
  tkArray,
  tkDynArray,
  tkNil,
  tkClass
};

struct TType {
  TTypeKind Kind = TTypeKind::tkVoid;
  std::string Name;
  int Bits = 64;  // integers: storage width, for wrapping on store
  bool Signed = true;
  int64_t Lo = 0, Hi = 0;                                    // enumeration range; static array bounds
  const TType* Elem = nullptr;                               // set and array element
  std::vector<std::pair<std::string, const TType*>> Fields;  // record fields
  std::vector<std::string> EnumNames;
  // Classes: the parent in Elem, and the members declared on this class.
  struct TMember {
    std::string Name;
    bool Method = false;
    bool Constructor = false;
    int Mode = 0;
    struct TProc* Reader = nullptr;  // property read and write routines; a method's routine in Reader
    struct TProc* Writer = nullptr;
  };
  std::vector<TMember> Members;
  const TMember* FindMember(const std::string& upper) const;
  bool DescendsFrom(const TType* ancestor) const {
    for (const TType* t = this; t; t = t->Elem)
      if (t == ancestor) return true;
    return false;
  }
  bool IsOrdinal() const {
    return Kind == TTypeKind::tkInt || Kind == TTypeKind::tkBool || Kind == TTypeKind::tkChar ||
           Kind == TTypeKind::tkEnum;
  }
  bool IsNumeric() const {
    return Kind == TTypeKind::tkInt || Kind == TTypeKind::tkFixed || Kind == TTypeKind::tkFloat;
  }
  bool CopiesOnAssign() const { return Kind == TTypeKind::tkRecord || Kind == TTypeKind::tkArray; }
};

// A fresh value of the type (zero, empty, records and static arrays filled).
TValue DefaultValue(const TType* type);
// A deep copy of records and static arrays; other values as they are.
TValue CopyValue(const TType* type, const TValue& value);
// Wraps an integer to the width of its type.
inline int64_t FitInt(const TType* type, int64_t v) {
  if (type->Kind != TTypeKind::tkInt) return v;
  switch (type->Bits) {
    case 8:
      return type->Signed ? int64_t(int8_t(v)) : int64_t(uint8_t(v));
    case 16:
      return type->Signed ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
    case 32:
      return type->Signed ? int64_t(int32_t(v)) : int64_t(uint32_t(v));
    default:
      return v;
  }
}

// Thrown by the runtime: a script exception (caught by try/except) ...
struct EScriptRaise {
  int Code;
  std::string Param;
  std::string Text;
  std::string ClassName = "Exception";  // the exception class an `on` handler tests
};
// ... and the end of a run (limits, aborts, missing imports): never caught by
// the script.
struct EScriptAbort {
  int Code;
  std::string Param;
  std::string Text;
};

struct TFrame {
  TValue* Slots;
  TFrame* Up;  // the frame of the enclosing procedure (static link)
};

struct TProc;

// The state of one run.
struct TCtx {
  TScriptEngine* Engine = nullptr;
  TProgram* Program = nullptr;
  TFrame* Globals = nullptr;
  TFrame* Frame = nullptr;
  int64_t Steps = 0;
  int64_t MaxSteps = 0;
  int Depth = 0;
  int MaxDepth = 0;
  int64_t Deadline = 0;  // 0: none
  // Set when a waiting native was told to stop (KeepWaiting): the run ends
  // with this code as soon as the native returns.
  int StopCode = 0;
  // Statements (and units of long string work) until the next look at the
  // clock and the line hook.
  int64_t PollCredit = 1;
  bool LineHook = false;  // the engine has OnLine
  int CurProc = -1;
  int CurPos = 0, CurRow = 0, CurCol = 0;
  const std::string* GotoLabel = nullptr;
  // Where the exception now unwinding was thrown, for the run's error.
  bool ErrCaptured = false;
  int ErrProc = -1, ErrPos = 0, ErrRow = 0, ErrCol = 0;
  void CaptureError() {
    if (ErrCaptured) return;
    ErrCaptured = true;
    ErrProc = CurProc;
    ErrPos = CurPos;
    ErrRow = CurRow;
    ErrCol = CurCol;
  }
  std::vector<EScriptRaise> Handling;  // exceptions whose except blocks run
  void Step(int pos, int row, int col);
  // Long work inside one statement (a search through a long string, a native
  // call over one) brings the next poll closer, so a run ends near its time
  // bound however slow its single statements are.
  void Work(size_t bytes);
  // Raises a script exception; an empty class name takes the class that
  // fits the code (ERangeError for erRange ...).
  [[noreturn]] void Raise(int code, std::string param, std::string text, std::string className = "");
};

enum class TFlow : uint8_t { fNormal, fBreak, fContinue, fExit, fGoto };

// The nodes of a compiled program count against the memory limit: a huge
// program fails to compile instead of exhausting the process.
// Out of line: inlined into a constructor's unwinding, the pair reads to the
// compiler as a class allocation freed by the global delete.
struct TMeteredNode {
  static void* operator new(std::size_t n);
  static void operator delete(void* p, std::size_t n);
};

struct TExpr;
struct TStmt;
// The closures the runtime calls: each node is bound, on its first run, to
// the function for its exact operation and operand kinds (see bind.cpp).
using TIntFn = int64_t (*)(TExpr&, TCtx&);
using TRunFn = TFlow (*)(TStmt&, TCtx&);
int64_t BindInt(TExpr& e, TCtx& ctx);
TFlow BindRun(TStmt& s, TCtx& ctx);

struct TExpr : TMeteredNode {
  const TType* Type = nullptr;
  int Pos = 0;
  bool Const = false;   // folded at compile time
  bool LValue = false;  // Ref answers storage
  bool UsesVar = false;
  TIntFn IntFn = &BindInt;
  virtual ~TExpr() = default;
  // The boxed value, for every type.
  virtual TValue Eval(TCtx& ctx) = 0;
  virtual TValue* Ref(TCtx&) { return nullptr; }
  // The value of an expression whose value lives in I (ordinals, fixed
  // point, objects), without boxing.
  int64_t EvalInt(TCtx& ctx) { return IntFn(*this, ctx); }
};
using TExprPtr = std::unique_ptr<TExpr>;

struct TStmt : TMeteredNode {
  int Pos = 0, Row = 0, Col = 0;
  std::string Label;  // set on a statement a label marks
  TRunFn RunFn = &BindRun;
  virtual ~TStmt() = default;
  // The general form of the statement; Run is what the runtime calls.
  virtual TFlow Exec(TCtx& ctx) = 0;
  TFlow Run(TCtx& ctx) { return RunFn(*this, ctx); }
};
using TStmtPtr = std::unique_ptr<TStmt>;

struct TParam {
  std::string Name;
  const TType* Type = nullptr;
  bool Var = false;
  bool Const = false;
};

struct TProc {
  std::string Name;
  bool SelfCheck = false;   // a member routine: parameter 0 must be a live object
  bool Write = false;       // a property writer, for the after-call hook
  bool Constructs = false;  // a constructor: the script owns what it returns
  int Number = 0;
  int Level = 1;  // 0 is the main block
  bool Native = false;
  bool External = false;
  bool Forward = false;  // declared, body not yet seen
  bool Exported = false;
  const TType* Result = nullptr;  // null for procedures
  std::vector<TParam> Params;
  std::vector<const TType*> Slots;  // params, then Result, then locals
  int ResultSlot = -1;
  // Frames of finished calls, kept for the next: a call allocates nothing.
  std::vector<std::unique_ptr<TValue[]>> FreeFrames;
  bool ScalarSlots = false;  // every slot holds an ordinal, fixed or IEEE value: nothing to free
  bool FramesChecked = false;
  TStmtPtr Body;
  TNativeProc Native_;
  std::string Declaration;
  int Pos = 0, Row = 0, Col = 0;
};

struct TProgram {
  std::vector<std::unique_ptr<TType>> Types;
  std::vector<std::unique_ptr<TProc>> Procs;  // numbered; main block last
  // The routines of the imported classes' members the program names (unnumbered).
  std::vector<std::unique_ptr<TProc>> MemberProcs;
  std::vector<std::unique_ptr<TExpr>> ConstExprs;
  std::vector<TValue> GlobalValues;
  std::vector<const TType*> GlobalTypes;
  std::map<std::string, int> GlobalIndex;  // upper-case name -> slot
  TFrame GlobalFrame{nullptr, nullptr};
  int MainProc = -1;
  // The exception classes scripts can name, by upper-case name; a raised
  // class the program does not know counts as ExceptionBase.
  std::map<std::string, const TType*> ExceptionTypes;
  const TType* ExceptionBase = nullptr;
  const TType* ExceptionType(const std::string& className) const;
};

// What is registered into an engine from outside and kept across compilations.
struct TScriptEngine::TImports {
  struct TNative {
    std::string Declaration;
    TNativeProc Proc;
  };
  struct TTypeDecl {
    std::string Name, Declaration;
  };
  struct TConstDecl {
    std::string Name, TypeName;
    TValue Value;
  };
  struct TGlobalDecl {
    std::string Name, TypeName;
  };
  struct TClassDecl {
    std::string Name, Parent;
    struct TPropDecl {
      std::string Name, TypeName;
      int Mode;
      TNativeProc Reader, Writer;
    };
    struct TMethodDecl {
      std::string Declaration;
      TNativeProc Proc;
    };
    std::vector<TPropDecl> Props;
    std::vector<TMethodDecl> Methods;
  };
  std::vector<TNative> Natives;
  std::vector<TClassDecl> Classes;
  // Handles of the objects the engine's scripts constructed and still own.
  std::vector<int32_t> Owned;
  std::vector<TTypeDecl> TypeDecls;
  std::vector<TConstDecl> Consts;
  std::vector<TGlobalDecl> Globals;
};

// Compiles text into program; appends messages; true without errors.
bool CompileProgram(TScriptEngine& engine, std::string_view text, TProgram& program,
                    std::vector<TCompilerMessage>& messages);

std::string UpperCase(std::string_view s);

// The object an `on E: X do` handler sees as E: the exception's class name and
// message, readable through the Message and ClassName properties. Answers its
// handle; the handler frees it when it ends.
int64_t NewExceptionObject(const EScriptRaise& e);
void FreeExceptionObject(int64_t handle);
void ReadExceptionMessage(TNativeCall& call);
void ReadExceptionClassName(TNativeCall& call);
// Whether the object behind a handle is of the class or a descendant; nil is not.
bool ObjectIsA(const TProgram& program, int64_t handle, const TType* cls);

}  // namespace vq::script

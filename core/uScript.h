#pragma once
// The script language of calculation blocks: assignments, "if ... end"
// sections and counted "for ... end" loops over numbers. TScript checks the
// source lines, compiles them into evaluator lines with jump marks and runs
// them. It works on its own variables; callers bind them to project
// variables by name after Compile and copy the bound ones back after Execute.
//
// Compiled form: each line of Code is either the jump mark "@" or a
// normalised expression in which every variable is written "$" and its index
// in three digits ($001). Slots[i] holds, for a statement, the index of its
// target variable (0 = none) and, for a jump line, the line to jump to.
//
// The memo of the display operations is plain text lines; the window that
// shows it passes its lines in and out.
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TTimeBudget;

struct TScriptVar {
    std::string Name;     // as first written, at most 30 characters
    double Value = 0;
    int32_t VarIndex = -1; // bound project variable, -1 when not bound
};

// Upper bounds that keep every script finite and its compiled form readable.
constexpr int32_t MaxScriptVars = 999;       // indices are written with three digits
constexpr size_t MaxScriptNameLength = 30;
constexpr int32_t MaxLoopDepth = 4;
constexpr int64_t DefaultLineLimit = 10'000'000; // executed lines per Execute
constexpr std::chrono::milliseconds DefaultTimeLimit{2000}; // per Execute

class TScript {
public:
    std::vector<std::string> Lines; // the source
    std::vector<std::string> Code;  // the compiled lines
    bool Ok = false;                // the last compile found no error
    bool Compiled = false;          // the last compile succeeded
    std::string Message;            // the report of the last compile
    // The errors of the last compile, one "Строка N: text" each (lines
    // counted from 0, as in Message).
    std::vector<std::string> Errors;
    std::vector<std::string> *Memo = nullptr;
    bool ShowInMemo = false;
    std::vector<TScriptVar> Vars; // used from index 1
    int32_t VarCount = 0;
    std::vector<int32_t> Slots; // one more than SlotCount: the slot of the next line
    int32_t SlotCount = 0;
    std::vector<int32_t> BlockKind; // open blocks from index 1: 1 "if", 2 "for"
    std::vector<int32_t> BlockRef;  // "if": its jump line; "for": its first body line
    int32_t BlockTop = 0;
    int32_t IfVar = 0; // index of "_if", 0 while it does not exist
    std::array<double, MaxLoopDepth + 1> ForStep{};   // levels 1..4
    std::array<double, MaxLoopDepth + 1> ForLimit{};  // levels 1..4
    std::array<std::string, MaxLoopDepth + 1> ForVar; // levels 1..4
    int32_t ForTop = 0;
    std::vector<std::string> VarList; // the listing of ListVars
    // Execute stops with an error after this many executed lines or once it
    // has run this long, whichever comes first, so that neither a loop that
    // never ends nor lines that take long to evaluate hold the program.
    int64_t LineLimit = DefaultLineLimit;
    std::chrono::milliseconds TimeLimit = DefaultTimeLimit;

    TScript();

    void Reset();
    void NewVar();
    void LoadFromStrings(const std::vector<std::string> &Source);
    // An empty memo leaves Lines as they were.
    void LoadFromMemo(const std::vector<std::string> &MemoLines);
    void Compile();
    // Runs Code; compiles first when the last compile did not succeed. Throws
    // EMathError when a result is not finite and std::runtime_error when the
    // line or time limit is reached; a line that does not evaluate changes nothing.
    void Execute();
    // Index of the variable of that name (the case of its letters ignored;
    // the last of several); a new variable when none matches.
    int32_t FindOrAddVar(const std::string &Name);

    void SetMemo(std::vector<std::string> *NewMemo);
    void ShowSource();
    void ReadSourceFromMemo();
    void ListVars();
    void LoadFromFile(const std::string &FileName);
    void SaveToFile(const std::string &FileName) const;

private:
    std::vector<int32_t> BlockLine; // source line that opened each block
    std::string LineError;          // first error of the statement being compiled

    void AddCode(const std::string &Line, int32_t Slot);
    void AddError(size_t LineNo, const std::string &Text);
    void CompileLine(size_t LineNo, const std::string &Source);
    void CompileStatement(size_t LineNo, const std::string &Source);
    void CompileIf(size_t LineNo, const std::string &Condition);
    bool CompileFor(size_t LineNo, const std::string &Source);
    void CompileEnd(size_t LineNo);
    void PushBlock(int32_t Kind, int32_t Ref, size_t LineNo);
    int32_t StatementVar(const std::string &Name);
    int32_t SlotOf(size_t Line) const;
    // Runs the first Count lines of Code under the line limit and the budget.
    void RunLines(size_t Count, TTimeBudget &Budget);
    void ExecuteLine(int32_t Index, TTimeBudget &Budget);
};

// 7 gives "007", 42 "042", 123 "123".
std::string IntToStr3(int32_t N);
// The number written by three digit characters.
int32_t Digits3ToInt(char C1, char C2, char C3);

void CopyLines(const std::vector<std::string> &Source, std::vector<std::string> &Memo);
// The whole text of a list of lines, each line followed by a line break.
std::string StringsText(const std::vector<std::string> &Source);
// The file name after the last "/" or "\" up to its first ".".
std::string ExtractBaseName(const std::string &Path);
// The text after the last "." (the whole text when it has none).
std::string ExtractExtension(const std::string &Path);

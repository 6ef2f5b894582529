/*
 * Compiles the script lines in Lines into the evaluator lines of Code and runs them over the
 * script's own variables. Compile resets all state and passes each source line to CompileLine,
 * which hands it to CompileIf, CompileFor, CompileEnd or CompileStatement. Statements become
 * normalised expressions in which every name is written "$" plus a three-digit index, and the
 * variable that takes each result is kept in Slots. Open "if" and "for" blocks wait on the block
 * stack until their "end", which fills in the "if" jump target or emits the loop's step, test and
 * backward jump. Execute compiles when needed; RunLines then walks Code and follows jump marks by
 * the value of "_if", and ExecuteLine puts current values in place of the references and evaluates
 * each line, all under a line count and a time budget.
 */
#include "uScript.h"

#include "uExpression.h"
#include "uTextHelpers.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

// A compiled line holding this mark is a conditional jump: RunLines takes its target from the
// line's slot. An "if" emits one, and so does every loop "end". A statement line can never begin
// with it, because CompileStatement drops "@".
const std::string JumpMark = "@";

// Names are written in the users' language: a letter of any script starts
// or continues one, as "_" does.
bool IsNameLetter(char32_t Code) { return Code == U'_' || IsUnicodeLetter(Code); }

bool IsDigitCode(char32_t Code) { return Code >= U'0' && Code <= U'9'; }

char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

std::string UpperAscii(std::string S)
{
    for (char &C : S)
        C = UpperAscii(C);
    return S;
}

// A name is one name whatever the case of its letters, in every script; a
// folded letter may differ in its number of bytes ("ſ" and "s").
bool SameName(std::string_view A, std::string_view B)
{
    // Both texts are walked one decoded character at a time; a malformed byte decodes as U+FFFD.
    // The names match only if every folded pair is equal and both texts end together, so "ab" and
    // "abc" differ.
    size_t I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        const TUtf8Char CA = Utf8CharAt(A, I), CB = Utf8CharAt(B, J);
        if (FoldLetterCase(CA.Code) != FoldLetterCase(CB.Code))
            return false;
        I += CA.Length;
        J += CB.Length;
    }
    return I == A.size() && J == B.size();
}

// Identifiers that stay evaluator words instead of becoming script variables.
bool IsEvaluatorWord(const std::string &Identifier)
{
    static const char *const Words[] = {"SIN", "COS", "EXP", "SQR", "SQRT", "ABS",
                                        "LN",  "LOG", "AND", "OR",  "NOT",  "XOR"};
    // ASCII upper-casing is enough because every word in the list is ASCII, so "sin", "Sin" and
    // "SIN" all match.
    std::string Upper = UpperAscii(Identifier);
    for (const char *W : Words)
        if (Upper == W)
            return true;
    return false;
}

// Only a text with a point has zeros after it to drop: "2.500" gives "2.5" and "3.000" gives "3",
// while "300" stays as it is.
std::string StripTrailingZeros(std::string S)
{
    if (S.find('.') == std::string::npos)
        return S;
    while (S.back() == '0')
        S.pop_back();
    if (S.back() == '.')
        S.pop_back();
    return S;
}

// A value written into a compiled line: the evaluator takes "-" for a
// subtraction, so a negative value goes in parentheses and a small one is
// written without a negative exponent ("0.000001", never "1E-6").
std::string ValueText(double V)
{
    // IsZero writes any magnitude below 1e-8 as 0, so the fixed-notation branch below only meets
    // exponents down to -8.
    if (IsZero(V))
        return "0";
    char Buf[400];
    // This gives 15 significant digits in fixed or exponent form, e.g. "0.25", "1e-06" or
    // "1.5e+20".
    auto End = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::general, 15).ptr;
    std::string S(Buf, End);
    size_t E = S.find('e');
    // A positive exponent stays in exponent form with a capital E and no sign or leading zero:
    // "1.5e+20" becomes "1.5E20".
    if (E != std::string::npos) {
        int Exponent = std::stoi(S.substr(E + 1));
        if (Exponent < 0) {
            // 14 - Exponent decimals keep the 15 significant digits. For 1e-6 that is 20 decimals,
            // "0.00000100000000000000", which is then stripped to "0.000001".
            End = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::fixed, 14 - Exponent).ptr;
            S = StripTrailingZeros(std::string(Buf, End));
        } else
            S = S.substr(0, E) + "E" + std::to_string(Exponent);
    }
    return V < 0 ? "(" + S + ")" : S;
}

// A step or limit of a loop as FloatToText writes it (4 significant digits),
// but in fixed notation where FloatToText would use a negative exponent.
std::string MagnitudeText(double X)
{
    std::string S = FloatToText(std::fabs(X));
    size_t E = S.find('E');
    if (E == std::string::npos || S[E + 1] != '-')
        return S;
    // Example: FloatToText writes 0.0000012 as "1.2E-6". Its digits "12", placed after "0", the
    // separator and Exponent - 1 = 5 zeros, give "0.0000012".
    int Exponent = std::stoi(S.substr(E + 2));
    std::string Digits;
    for (size_t I = 0; I < E; ++I)
        if (IsDigitChar(S[I]))
            Digits += S[I];
    return "0" + std::string(1, DecimalSep) + std::string(Exponent - 1, '0') + Digits;
}

std::string SignedCodeNumber(double X)
{
    std::string S = MagnitudeText(X);
    // A negative limit goes in parentheses, as ValueText does, so that it can follow ">": -2.5
    // gives "(-2.5)".
    return X < 0 && S != "0" ? "(-" + S + ")" : S;
}

// A loop variable must begin with a letter or "_" and hold only letters, digits, "_" and ".". It
// may have at most MaxScriptNameLength characters and must not be an evaluator word, since such a
// word never becomes a variable.
bool IsLoopVarName(const std::string &Name)
{
    if (Name.empty() || !IsNameLetter(Utf8CharAt(Name, 0).Code) || IsEvaluatorWord(Name) ||
        Utf8Length(Name) > MaxScriptNameLength)
        return false;
    for (size_t Pos = 0; Pos < Name.size();) {
        const TUtf8Char C = Utf8CharAt(Name, Pos);
        if (!IsNameLetter(C.Code) && !IsDigitCode(C.Code) && C.Code != U'.')
            return false;
        Pos += C.Length;
    }
    return true;
}

// Source line kinds, told apart by how the collapsed line begins.
bool StartsWith(const std::string &S, const char *Prefix) { return S.rfind(Prefix, 0) == 0; }

} // namespace

TScript::TScript()
{
    Reset();
    // This sets the separator that CompileStatement writes into numbers and that MagnitudeText
    // uses.
    InitDecimalSep();
}

// Index 0 of Vars and of the block vectors is a placeholder, so real entries start at 1 and 0
// means none. Slots begins with the one spare entry that AddCode fills next. Lines and Code are
// not touched.
void TScript::Reset()
{
    Ok = false;
    Compiled = false;
    Message.clear();
    Errors.clear();
    IfVar = 0;
    VarCount = 0;
    SlotCount = 0;
    BlockTop = 0;
    ForTop = 0;
    Vars.assign(1, TScriptVar{});
    BlockKind.assign(1, 0);
    BlockRef.assign(1, 0);
    BlockLine.assign(1, 0);
    Slots.assign(1, 0);
    // Every loop level starts with step 1 and limit 10; CompileFor overwrites the level it opens.
    for (int32_t L = 1; L <= MaxLoopDepth; ++L) {
        ForVar[L].clear();
        ForStep[L] = 1.0;
        ForLimit[L] = 10.0;
    }
}

void TScript::NewVar()
{
    Vars.push_back(TScriptVar{});
    ++VarCount;
}

void TScript::LoadFromStrings(const std::vector<std::string> &Source) { Lines = Source; }

void TScript::LoadFromMemo(const std::vector<std::string> &MemoLines)
{
    if (!MemoLines.empty())
        Lines = MemoLines;
}

int32_t TScript::FindOrAddVar(const std::string &Name)
{
    // Searching from the newest entry lets a later duplicate win. The variable count is not
    // checked here; StatementVar checks it before calling.
    for (int32_t I = VarCount; I >= 1; --I)
        if (SameName(Vars[I].Name, Name))
            return I;
    NewVar();
    Vars[VarCount].Name = Utf8Head(Name, MaxScriptNameLength);
    // Only the exact text "_if" is recorded; RunLines tests that variable at each jump mark.
    if (Vars[VarCount].Name == "_if")
        IfVar = VarCount;
    return VarCount;
}

void TScript::AddCode(const std::string &Line, int32_t Slot)
{
    // Slots stays one entry longer than Code: the slot goes into the spare entry and a new spare
    // is appended, so Slots[i] always belongs to Code[i].
    Code.push_back(Line);
    Slots[SlotCount] = Slot;
    ++SlotCount;
    Slots.push_back(0);
}

void TScript::AddError(size_t LineNo, const std::string &Text)
{
    Errors.push_back("Строка " + std::to_string(LineNo) + ": " + Text);
    Message += " " + Errors.back() + " |";
    // Clearing Ok keeps Compile from setting Compiled, so Execute never runs code from a compile
    // that had errors.
    Ok = false;
}

void TScript::Compile()
{
    // Reset drops the variables, blocks and slots, and Code is cleared next. Ok starts true so
    // that only AddError can make it false.
    Reset();
    size_t N = Lines.size();
    Code.clear();
    Ok = true;
    Compiled = false;
    if (N == 0) {
        Message = "Нет текста для проверки";
        Ok = false;
        return;
    }
    Message.clear();
    for (size_t I = 0; I < N; ++I)
        CompileLine(I, Lines[I]);
    // An unclosed block would leave a jump to line 0 or a loop without its test.
    for (int32_t B = 1; B <= BlockTop; ++B)
        AddError(BlockLine[B], BlockKind[B] == 1 ? "Нет end для if" : "Нет end для for");
    Message += "Проверено " + std::to_string(N) + " строк. ";
    Message += Ok ? "Успешно!" : "Есть ошибки!";
    Compiled = Ok;
}

void TScript::CompileLine(size_t LineNo, const std::string &Source)
{
    // CollapseBlanks drops leading and trailing blanks and squeezes inner runs, so "  if   x"
    // becomes "if x" and each prefix below sees a single blank.
    std::string S = CollapseBlanks(Source);
    // Lines of at most two characters, and lines that begin with "/" or "%", compile to nothing.
    if (Utf8Length(S) <= 2 || S[0] == '/' || S[0] == '%')
        return;
    // A "for" line for which CompileFor returns false falls through to the last branch and
    // compiles as a statement.
    if (StartsWith(S, "if "))
        CompileIf(LineNo, S.substr(3));
    else if (StartsWith(S, "for ") && CompileFor(LineNo, S))
        return;
    else if (StartsWith(S, "end"))
        CompileEnd(LineNo);
    else
        CompileStatement(LineNo, S);
}

// The variable of a name met in a statement; 0 (and the line's error) when
// the name is too long or no index is left for a new variable.
int32_t TScript::StatementVar(const std::string &Name)
{
    if (Utf8Length(Name) > MaxScriptNameLength) {
        if (LineError.empty())
            LineError = "Имя длиннее " + std::to_string(MaxScriptNameLength) + " символов: " + Name;
        return 0;
    }
    for (int32_t I = VarCount; I >= 1; --I)
        if (SameName(Vars[I].Name, Name))
            return I;
    // Existing names are found before the limit check, so a script that has reached the limit can
    // still use the names it already has.
    if (VarCount >= MaxScriptVars) {
        if (LineError.empty())
            LineError = "Больше " + std::to_string(MaxScriptVars) + " переменных";
        return 0;
    }
    return FindOrAddVar(Name);
}

// Gathers names and numbers in Pending and writes them out through Emit, each name as "$" plus its
// index. The first "=" empties the output and makes the name before it the target. Example: in "x
// = a+2,5" with x and a new, x gets index 1 and a index 2, the target is 1, and the output before
// normalising is " $002+2.5", with DecimalSep as the mark.
void TScript::CompileStatement(size_t LineNo, const std::string &Source)
{
    enum class Token { None, Identifier, Number } Kind = Token::None;
    std::string Pending, Output, LastIdentifier;
    bool NumberHasMark = false, SeenAssign = false;
    int32_t Target = 0;
    LineError.clear();

    auto Emit = [&] {
        if (Kind == Token::Identifier) {
            // An evaluator word is passed on as written. Any other name becomes "$" plus its
            // index, or "$000" when StatementVar fails and records the line error.
            Output += IsEvaluatorWord(Pending) ? Pending : "$" + IntToStr3(StatementVar(Pending));
            LastIdentifier = Pending;
        } else if (Kind == Token::Number) {
            Output += Pending;
            LastIdentifier.clear();
        }
        Kind = Token::None;
        Pending.clear();
    };

    for (size_t Pos = 0; Pos < Source.size();) {
        const TUtf8Char Char = Utf8CharAt(Source, Pos);
        const std::string_view Written(Source.data() + Pos, Char.Length);
        Pos += Char.Length;
        // A digit continues a name ("x2"), and a letter continues a number, so "2x" stays one
        // Number token.
        if (IsNameLetter(Char.Code) || IsDigitCode(Char.Code)) {
            if (Kind == Token::None) {
                Kind = IsDigitCode(Char.Code) ? Token::Number : Token::Identifier;
                NumberHasMark = false;
            }
            Pending += Written;
            continue;
        }
        // Outside ASCII only letters count: every other character is dropped.
        if (Char.Code >= 0x80)
            continue;
        const char C = static_cast<char>(Char.Code);
        // Inside a number the first "." or "," becomes DecimalSep and later marks are dropped.
        // Inside a name a "." is kept and a "," is dropped without ending the name.
        if (C == '.' || C == ',') {
            if (Kind == Token::Number && !NumberHasMark) {
                Pending += DecimalSep;
                NumberHasMark = true;
            } else if (Kind == Token::Identifier && C == '.')
                Pending += C;
        } else if (C == '=' && !SeenAssign) {
            // Only the first "=" assigns; later ones pass through as operators. A blank before "="
            // has already emitted the name, but blanks leave LastIdentifier alone, so "x = 1"
            // targets x just like "x=1".
            SeenAssign = true;
            std::string Name = Kind == Token::Identifier ? Pending
                               : Kind == Token::None     ? LastIdentifier
                                                         : std::string();
            Kind = Token::None;
            Pending.clear();
            Output.clear();
            LastIdentifier.clear();
            // With no name before "=", as in "=5" or "2=3", Target stays 0 and ExecuteLine
            // discards the result.
            if (!Name.empty())
                Target = StatementVar(Name);
        } else if (std::string_view(" !&()*+-/;<>^|=").find(C) != std::string_view::npos) {
            Emit();
            Output += C;
            if (C != ' ')
                LastIdentifier.clear();
        }
    }
    // The last token has no following operator to emit it.
    Emit();
    if (!Output.empty() && Output[0] == '(')
        Output = "1*" + Output;
    std::string Normalized = NormalizeExpression(Output);
    if (LineError.empty() && Normalized.empty())
        LineError = "Нет выражения";
    // A line with no "=" stores its value in "_result".
    if (LineError.empty() && !SeenAssign)
        Target = StatementVar("_result");
    // Only the first error of a line is reported, and the line adds no code.
    if (!LineError.empty()) {
        AddError(LineNo, LineError);
        return;
    }
    AddCode(Normalized, Target);
}

void TScript::PushBlock(int32_t Kind, int32_t Ref, size_t LineNo)
{
    // BlockTop stays equal to the last index of the three block vectors, whose entry 0 Reset set
    // aside.
    BlockKind.push_back(Kind);
    BlockRef.push_back(Ref);
    BlockLine.push_back(static_cast<int32_t>(LineNo));
    ++BlockTop;
}

void TScript::CompileIf(size_t LineNo, const std::string &Condition)
{
    // The condition is stored in "_if". The jump mark that follows keeps slot 0 until CompileEnd
    // fills in its target, and Ref is that jump line's index.
    CompileStatement(LineNo, "_if=" + Condition);
    AddCode(JumpMark, 0);
    PushBlock(1, SlotCount - 1, LineNo);
}

// False when the line has fewer than four parts and is a statement after all.
bool TScript::CompileFor(size_t LineNo, const std::string &Source)
{
    StrVector Parts;
    int32_t Count = 0;
    SplitByChars(Source, " =:", Parts, Count);
    // Splitting at blanks, "=" and ":" turns "for i=1:2:10" into for, i, 1, 2, 10 (step 2, limit
    // 10), and "for i=1:10" into four parts with step 1.
    if (Count < 4)
        return false;
    const std::string &Var = Parts[1];
    // Errors still return true so the line is not compiled again as a statement; no loop level or
    // block is opened then.
    if (ForTop >= MaxLoopDepth) {
        AddError(LineNo, "Больше " + std::to_string(MaxLoopDepth) + " вложенных циклов");
        return true;
    }
    if (!IsLoopVarName(Var)) {
        AddError(LineNo, "Неверная переменная цикла: " + Var);
        return true;
    }
    double Step = 1, Limit = 0;
    try {
        if (Count >= 5)
            Step = TextToFloat(Parts[3]);
        Limit = TextToFloat(Parts[Count >= 5 ? 4 : 3]);
    } catch (const EConvertError &E) {
        AddError(LineNo, E.what());
        return true;
    }
    ++ForTop;
    ForVar[ForTop] = Var;
    ForStep[ForTop] = Step;
    ForLimit[ForTop] = Limit;
    // The start assignment is compiled before the block is pushed, so Ref = SlotCount is the first
    // line of the body and the start runs only once.
    CompileStatement(LineNo, Var + "=" + Parts[2]);
    PushBlock(2, SlotCount, LineNo);
    return true;
}

void TScript::CompileEnd(size_t LineNo)
{
    // Every "end" first compiles a "_null=0" line, which gives a false "if" a real line to jump
    // to: the if's slot gets this line's index. An "end" with no open block adds only this line.
    CompileStatement(LineNo, "_null=0");
    if (BlockTop == 0)
        return;
    int32_t Kind = BlockKind.back(), Ref = BlockRef.back();
    BlockKind.pop_back();
    BlockRef.pop_back();
    BlockLine.pop_back();
    --BlockTop;
    if (Kind == 1) {
        Slots[Ref] = SlotCount - 1;
        return;
    }
    // Blocks nest, so a popped loop block always belongs to the innermost loop level, ForTop.
    const std::string &Var = ForVar[ForTop];
    double Step = ForStep[ForTop];
    std::string StepText = (Step < 0 ? "-" : "+") + MagnitudeText(Step);
    // For "for i=1:2:10" this emits "i=i+2", then "_if=i>10", then a jump back to the body taken
    // while "_if" is 0. The body runs for i = 1, 3, 5, 7 and 9, and the first pass comes before
    // any test.
    CompileStatement(LineNo, Var + "=" + Var + StepText);
    CompileStatement(LineNo, "_if=" + Var + ">" + SignedCodeNumber(ForLimit[ForTop]));
    AddCode(JumpMark, Ref);
    --ForTop;
}

void TScript::Execute()
{
    // M is the size of Code before any compile done here; RunLines runs no more lines than the
    // smaller of M and the size after.
    size_t M = Code.size();
    if (!Compiled)
        Compile();
    if (!Ok || M == 0)
        return;
    // One budget covers the whole run and is shared by RunLines and every evaluation.
    TTimeBudget Budget(TimeLimit);
    try {
        RunLines(std::min(M, Code.size()), Budget);
    } catch (const ETimeBudgetSpent &) {
        // The limit is shown in seconds: 2000 ms reads as "2".
        throw std::runtime_error("Ошибка: скрипт остановлен после " + FloatToText(TimeLimit.count() / 1000.0) +
                                 " с выполнения (бесконечный цикл?)");
    }
}

void TScript::RunLines(size_t Count, TTimeBudget &Budget)
{
    int64_t Executed = 0;
    for (size_t Line = 0; Line < Count;) {
        // Jump lines count toward LineLimit too.
        if (++Executed > LineLimit)
            throw std::runtime_error("Ошибка: скрипт остановлен после " + std::to_string(LineLimit) +
                                     " выполненных строк (бесконечный цикл?)");
        // Rebuilding and evaluating a line costs about its length.
        Budget.Spend(Code[Line].size() + 1);
        if (Code[Line].starts_with(JumpMark)) {
            // The jump is taken only when "_if" exists and holds exactly 0, that is, when the last
            // condition was false; otherwise execution goes on to the next line.
            bool Jump = IfVar > 0 && IfVar <= VarCount && Vars[IfVar].Value == 0;
            Line = Jump ? static_cast<size_t>(SlotOf(Line)) : Line + 1;
            continue;
        }
        ExecuteLine(static_cast<int32_t>(Line), Budget);
        ++Line;
    }
}

// Code and Slots are open to callers; a slot missing after an edit of Code
// reads as "no target" rather than outside the array.
int32_t TScript::SlotOf(size_t Line) const { return Line < Slots.size() ? Slots[Line] : 0; }

// Rebuilds the line as plain evaluator text, with each "$NNN" replaced by the variable's current
// value, then stores the result in the variable named by the line's slot. A malformed or unknown
// reference, a failed evaluation or a target outside 1..VarCount leaves every variable unchanged.
void TScript::ExecuteLine(int32_t Index, TTimeBudget &Budget)
{
    const std::string &Line = Code[Index];
    std::string Text;
    Text.reserve(Line.size() + 16);
    // Commas, which compiled numbers carry when DecimalSep is one, are turned into points for the
    // evaluator.
    for (size_t I = 0; I < Line.size(); ++I) {
        char C = Line[I];
        if (C == '$') {
            if (I + 3 >= Line.size() || !IsDigitChar(Line[I + 1]) || !IsDigitChar(Line[I + 2]) || !IsDigitChar(Line[I + 3]))
                return;
            int32_t Var = Digits3ToInt(Line[I + 1], Line[I + 2], Line[I + 3]);
            if (Var < 1 || Var > VarCount)
                return;
            Text += ValueText(Vars[Var].Value);
            I += 3;
        } else
            Text += C == ',' ? '.' : C;
    }
    long double Result = 0;
    if (!EvaluateExpression(Text, Result, &Budget))
        return;
    int32_t Target = SlotOf(Index);
    if (Target < 1 || Target > VarCount)
        return;
    // Only a result that rounds beyond the double range overflows the store.
    double Stored = static_cast<double>(Result);
    if (std::isinf(Stored))
        throw EMathError("Floating point overflow");
    Vars[Target].Value = Stored;
}

void TScript::SetMemo(std::vector<std::string> *NewMemo)
{
    // The memo is held by pointer and not owned; it must stay alive while ShowSource and
    // ReadSourceFromMemo use it.
    Memo = NewMemo;
    ShowInMemo = true;
}

void TScript::ShowSource()
{
    if (!ShowInMemo || !Memo)
        return;
    // The memo is emptied first because CopyLines appends.
    Memo->clear();
    CopyLines(Lines, *Memo);
}

void TScript::ReadSourceFromMemo()
{
    if (ShowInMemo && Memo)
        Lines = *Memo;
}

void TScript::ListVars()
{
    if (!ShowInMemo)
        return;
    VarList.clear();
    // The compiler's internal names are left out of the listing, whatever the case of their
    // letters.
    static const char *const Hidden[] = {"_end", "_if", "_for", "_tf", "_null"};
    for (int32_t I = 1; I <= VarCount; ++I) {
        const TScriptVar &V = Vars[I];
        bool IsHidden = false;
        for (const char *H : Hidden)
            IsHidden = IsHidden || SameName(V.Name, H);
        // A variable bound to a project variable is listed with a leading "_".
        if (!IsHidden)
            VarList.push_back((V.VarIndex != -1 ? "_" : "") + V.Name + " = " + FloatToText(V.Value));
    }
}

void TScript::LoadFromFile(const std::string &FileName)
{
    // Binary mode together with the cut of "\r" below reads files with either line ending the same
    // way.
    std::ifstream In(FileName, std::ios::binary);
    if (!In)
        throw std::runtime_error("Unable to open file \"" + FileName + "\"");
    Lines.clear();
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(Line);
    }
}

void TScript::SaveToFile(const std::string &FileName) const
{
    std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
    if (!Out)
        throw std::runtime_error("Unable to create file \"" + FileName + "\"");
    // Every line ends in "\n". Flushing here lets a failed write throw instead of going unnoticed
    // when the stream is destroyed.
    Out << StringsText(Lines);
    if (!Out.flush())
        throw std::runtime_error("Unable to write file \"" + FileName + "\"");
}

std::string IntToStr3(int32_t N)
{
    std::string S = std::to_string(N);
    return S.size() < 3 ? std::string(3 - S.size(), '0') + S : S;
}

// Nothing is checked here; ExecuteLine makes sure the three characters are digits first.
int32_t Digits3ToInt(char C1, char C2, char C3) { return (C1 - '0') * 100 + (C2 - '0') * 10 + (C3 - '0'); }

void CopyLines(const std::vector<std::string> &Source, std::vector<std::string> &Memo)
{
    // Appends without clearing Memo.
    Memo.insert(Memo.end(), Source.begin(), Source.end());
}

std::string StringsText(const std::vector<std::string> &Source)
{
    std::string Text;
    for (const std::string &Line : Source)
        Text += Line + "\n";
    return Text;
}

std::string ExtractBaseName(const std::string &Path)
{
    size_t Slash = Path.find_last_of("/\\");
    std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    // The cut is at the first "." after the last separator: "dir/a.tar.gz" gives "a".
    return Name.substr(0, Name.find('.'));
}

std::string ExtractExtension(const std::string &Path)
{
    size_t Dot = Path.rfind('.');
    // "archive.tar.gz" gives "gz".
    return Dot == std::string::npos ? Path : Path.substr(Dot + 1);
}

#include "uOperatorBlocks.h"

#include "uBDiag.h"
#include "uCoreUI.h"
#include "uKDSCore.h"
#include "uRunEngine.h"
#include "uScript.h"
#include "uTextHelpers.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TBDiagObject &CurrentBlock() { return *CurDiagram->Object(CurDiagram->SelObject); }

// The first thing every executor does: its trace word, then the way out by connector 1.
TBDiagObject &Enter(const char *Trace)
{
    AddTraceLine(Trace);
    PassToExit1();
    return CurrentBlock();
}

// The run waits for this window; it resumes the run when the operator is done.
void WaitFor(TRunWindow Window)
{
    ContinueFlag = false;
    if (CoreUI)
        CoreUI->ShowRunWindow(Window);
}

void Beep()
{
    if (CoreUI)
        CoreUI->Beep();
}

// Script variables take the values of the project variables of exactly their
// names; with two of one name the later wins.
void BindScriptVars(TScript &S)
{
    for (int32_t J = 1; J <= S.VarCount && std::size_t(J) < S.Vars.size(); ++J)
        S.Vars[J].VarIndex = -1;
    for (int32_t I = 0; InList(I, VarCount, Vars.size()); ++I)
        for (int32_t J = 1; J <= S.VarCount && std::size_t(J) < S.Vars.size(); ++J)
            if (S.Vars[J].Name == Vars[I]->Name) {
                S.Vars[J].VarIndex = I;
                S.Vars[J].Value = Vars[I]->Value;
            }
}

void CopyBackScriptVars(const TScript &S)
{
    for (int32_t J = 1; J <= S.VarCount && std::size_t(J) < S.Vars.size(); ++J) {
        const int32_t I = S.Vars[J].VarIndex;
        if (InList(I, VarCount, Vars.size()))
            Vars[I]->Value = S.Vars[J].Value;
    }
}

// The block as the engineer sees it on the diagram: its drawn lines, else its caption.
std::string ShownName(const TBDiagObject &Block)
{
    std::string Name;
    for (const std::string &Line : Block.VisStr.empty() ? std::vector<std::string>{Block.Text} : Block.VisStr)
        if (!Line.empty())
            Name += (Name.empty() ? "" : " ") + Line;
    return Name.empty() ? IntToText(CurDiagram->SelObject) : "\"" + Name + "\"";
}

// A script that does not compile fails its step, like one that runs too long:
// running only the lines that did compile would act on stale values.
std::string CompileFailure(const TBDiagObject &Block, const TScript &S)
{
    std::string Text = "Блок " + ShownName(Block) + " не выполнен: в скрипте ошибки.";
    for (const std::string &Error : S.Errors)
        Text += "\n" + Error;
    return Text;
}

} // namespace

void ExecAction()
{
    // Without variables there is nothing to compute: the block is not even
    // left by its exit, so the run normally ends at the next step.
    if (VarCount == 0)
        return;
    const TBDiagObject &Block = Enter("Action");
    if (Block.IntStr.empty() || !Script)
        return;
    Script->LoadFromStrings(Block.IntStr);
    Script->Compile();
    if (!Script->Ok)
        throw std::runtime_error(CompileFailure(Block, *Script));
    BindScriptVars(*Script);
    Script->Execute();
    CopyBackScriptVars(*Script);
}

void ExecInput()
{
    const TBDiagObject &Block = Enter("Input");
    if (Block.IntStr.empty())
        return;
    std::vector<TInputRow> Rows;
    for (const std::string &Line : Block.IntStr)
        if (VariableExists(Line))
            Rows.push_back({Line, GetVariableText(Line), "No Comment"});
    if (CoreUI)
        CoreUI->FillInputWindow(Rows);
    if (!Rows.empty())
        WaitFor(rwInput);
}

void ExecOutput()
{
    const TBDiagObject &Block = Enter("Output");
    if (Block.IntStr.empty())
        return;
    std::vector<std::string> Lines;
    for (const std::string &Line : Block.IntStr)
        if (VariableExists(Line))
            Lines.push_back(Line + " = " + GetVariableText(Line));
    if (CoreUI)
        CoreUI->FillOutputWindow(Lines);
    if (!Lines.empty())
        WaitFor(rwOutput);
}

void ExecMessage()
{
    const TBDiagObject &Block = Enter("Message");
    if (Block.IntStr.empty())
        return;
    const bool Alarm = Block.Typ2 == 1;
    if (CoreUI)
        CoreUI->PrepareMessageWindow(Alarm ? miAlarm : miSystem, Alarm ? "Аварийное сообщение" : "Системное сообщение",
                                     Block.IntStr);
    if (Block.UseSound)
        Beep();
    if (Block.UseDelay && Block.Delay > 0 && CoreUI)
        CoreUI->StartMessageCountdown(Block.Delay);
    WaitFor(rwMessage);
}

void ExecTimer()
{
    const TBDiagObject &Block = Enter("Timer");
    if (CoreUI)
        CoreUI->SetTimerLabel("Осталось: 0 сек.");
    if (Block.UseSound)
        Beep();
    if (Block.Delay > 0 && CoreUI)
        CoreUI->StartTimerCountdown(Block.Delay);
    // Shown even without a countdown: the window has no button, so the run
    // then waits until the operator stops it.
    WaitFor(rwTimer);
}

void ExecAlarm()
{
    TBDiagObject &Block = Enter("Alarm");
    for (int32_t C : {2, 3})
        if (TBDiagConnector *Connector = Block.Connector(C))
            Connector->State = 0;
}

void UpdateLight(int32_t Index)
{
    TBDiagObject *Block = CurDiagram ? CurDiagram->Object(Index) : nullptr;
    if (!Block || Block->IntStr.size() < 10)
        return;
    const std::vector<std::string> &L = Block->IntStr;
    // The value as the operator sees it, rounded through its text.
    const double V = TextToFloat(GetVariableText(L[0]));
    // Levels in falling order: the first one below the value picks the colour above it.
    std::size_t ColourLine = 9;
    for (std::size_t Level : {2u, 4u, 6u, 8u})
        if (TextToFloat(L[Level]) < V) {
            ColourLine = Level - 1;
            break;
        }
    Block->Color = TextToInt(L[ColourLine]);
    Block->Draw();
}

void UpdateIndicator(int32_t Index)
{
    TBDiagObject *Block = CurDiagram ? CurDiagram->Object(Index) : nullptr;
    if (!Block || Block->IntStr.empty())
        return;
    Block->Text = GetVariableText(Block->IntStr[0]);
    Block->Draw();
}

/*
 * Saves and loads a project as JSON through the shared ProjectDoc. SaveProject sets up a
 * TDocScope, lets BuildProjectJSON write the root settings, counts and arrays through the Put
 * helpers, then writes the file. LoadProject parses the file inside a TDocScope and checks its
 * "Program" key. The Get helpers then fill a TProjectRead held apart from the open project, and
 * ReplaceProject moves it into the globals once the whole file has been read. Each array has a
 * count key beside it; on reading, that count only decides whether the array is looked at, and the
 * items made are those the array holds.
 */
#include "uProjectFile.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

#include "uBDiag.h"
#include "uConst.h"
#include "uCoreUI.h"
#include "uKDSCore.h"
#include "uRunEngine.h"
#include "uTextHelpers.h"

// Null outside a save or load; every Put and Get helper dereferences it, so they need it set, as a
// TDocScope does.
TPJSONDoc ProjectDoc = nullptr;
// Set to the ".json" name after a successful save and to the name as given after a successful
// load; failures leave it as it was.
std::string LastProjectFile;
// Written as "Program" and compared on load: a file naming another program is refused, while a
// file with no "Program" key is accepted.
const char *const ProductName = "Vorn KDS";

namespace {

// ProjectDoc for the span of one save or load, released however it ends.
class TDocScope {
public:
    TDocScope()
    {
        ProjectDoc = new TJSONDoc;
        ProjectDoc->Init();
    }
    ~TDocScope() { Release(); }
    TDocScope(const TDocScope &) = delete;
    TDocScope &operator=(const TDocScope &) = delete;

    // A second call finds ProjectDoc null and returns, so an explicit Release followed by the
    // destructor frees the document once.
    void Release()
    {
        if (!ProjectDoc)
            return;
        ProjectDoc->Done();
        delete ProjectDoc;
        ProjectDoc = nullptr;
    }
};

// "Line0", "Line1", ...: the key of a line item (short enough to need no heap).
std::string LineKey(int32_t N) { return "Line" + std::to_string(N); }

// The keys of a link's route points, in the order they are written.
constexpr std::string_view PointKeys[12] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4", "X5", "Y5", "X6", "Y6"};

// Without a user interface the notice is dropped; saving and loading still report through their
// return value.
void ShowNotice(const std::string &Text)
{
    if (CoreUI)
        CoreUI->ShowMessage(Text);
}

// ---- Writing ----

void PutText(std::string_view Key, std::string_view Value) { ProjectDoc->AddPair(Key, Value); }

// The text of IntToText, without a string made for it.
void PutInt(std::string_view Key, int32_t Value)
{
    // Twelve characters hold the longest int32 text, "-2147483648", which is eleven.
    char Digits[12];
    const char *End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
    ProjectDoc->AddPair(Key, std::string_view(Digits, size_t(End - Digits)));
}

void PutBool(std::string_view Key, bool Value) { ProjectDoc->AddPair(Key, BoolToText(Value)); }
// The exact text: what is stored must come back as it was, as a setpoint.
void PutFloat(std::string_view Key, double Value) { ProjectDoc->AddPair(Key, FloatToExactText(Value)); }

// An array of Count items, each written by PutItem(i); nothing when Count is 0.
template <class F>
void PutArray(std::string_view Key, int32_t Count, F &&PutItem)
{
    // A zero or negative count writes no key at all, so the reader's EnterArray finds nothing. The
    // array is opened first, each item is started with NewItem, and the key is given only when
    // EndArray closes it.
    if (Count <= 0)
        return;
    ProjectDoc->BeginArray();
    for (int32_t I = 0; I < Count; ++I) {
        ProjectDoc->NewItem();
        PutItem(I);
    }
    ProjectDoc->EndArray(Key);
}

void PutLines(std::string_view Key, const std::vector<std::string> &Lines)
{
    PutArray(Key, static_cast<int32_t>(Lines.size()),
             [&](int32_t I) { PutText(LineKey(I), Lines[size_t(I)]); });
}

// Items are written up to the hand-kept count, never past the list.
template <class T>
int32_t ItemsInUse(int32_t Count, const std::vector<T> &List)
{
    // Clamps to the list size and never goes below zero: with a count of 5 and 3 items, 3 are
    // written; with a count of -2, none.
    return std::max(0, std::min(Count, static_cast<int32_t>(List.size())));
}

void PutConnector(const TBDiagConnector &C)
{
    PutText("Text", C.Text);
    PutInt("State", C.State);
    PutInt("X", C.X);
    PutInt("Y", C.Y);
    PutInt("DX", C.DX);
    PutInt("DY", C.DY);
    PutInt("VerticalAnchor", C.VerticalAnchor);
    PutInt("HorizontalAnchor", C.HorizontalAnchor);
}

void PutBlock(const TBDiagObject &B)
{
    PutInt("Type", B.Kind);
    PutInt("Active", B.Active);
    PutInt("X", B.X);
    PutInt("Y", B.Y);
    PutInt("Width", B.Width);
    PutInt("Height", B.Height);
    PutText("Text", B.Text);
    PutInt("Color", B.Color);
    PutInt("ConnectorN", B.ConnectorCount);
    // These two counts come from the list sizes, while ConnectorN below is the hand-kept count,
    // which may be larger than the Connectors array that ItemsInUse caps.
    PutInt("IntStrN", static_cast<int32_t>(B.IntStr.size()));
    PutInt("VisStrN", static_cast<int32_t>(B.VisStr.size()));
    PutInt("Delay", B.Delay);
    PutBool("UseDelay", B.UseDelay);
    PutBool("UseSound", B.UseSound);
    PutInt("Typ2", B.Typ2);
    PutInt("SpecialInt", B.SpecialInt);
    PutText("URLpath", B.URLpath);
    PutText("URLext", B.URLext);
    PutArray("Connectors", ItemsInUse(B.ConnectorCount, B.Connectors),
             [&](int32_t I) { PutConnector(B.Connectors[size_t(I)]); });
    PutLines("IntStr", B.IntStr);
    PutLines("VisStr", B.VisStr);
}

void PutDiagramLink(const TBDiagLink &L)
{
    const TElectricLine &R = L.Line;
    PutText("Text", L.Text);
    PutInt("State", L.State);
    PutInt("ObjectStart", L.ObjectStart);
    PutInt("ObjectEnd", L.ObjectEnd);
    PutInt("ConnectorStart", L.ConnectorStart);
    PutInt("ConnectorEnd", L.ConnectorEnd);
    // The order must match PointKeys, since index P pairs each value with its key.
    const int32_t Points[] = {R.X1, R.Y1, R.X2, R.Y2, R.X3, R.Y3, R.X4, R.Y4, R.X5, R.Y5, R.X6, R.Y6};
    for (int32_t P = 0; P < 12; ++P)
        PutInt(PointKeys[P], Points[P]);
    PutInt("orientation1", R.orientation1);
    PutInt("orientation2", R.orientation2);
}

void PutDiagram(const TBDiag &D)
{
    PutText("Name", D.Name);
    PutText("Comment", D.Comment);
    PutInt("Order", D.Order);
    PutInt("ObjN", D.ObjectCount);
    PutInt("LinkN", D.LinkCount);
    PutArray("Objects", D.ObjectsInUse(), [&](int32_t I) { PutBlock(*D.Objects[size_t(I)]); });
    PutArray("Links", D.LinksInUse(), [&](int32_t I) { PutDiagramLink(*D.Links[size_t(I)]); });
}

// ---- Reading ----

// A project read from a file, whole and checked, before it replaces the open
// one: a file that fails part way leaves the open project as it was. Its
// settings start as the open project's, since a key the file lacks keeps them.
struct TProjectRead {
    // Each setting starts as the open project's value, so a key missing from the file leaves that
    // setting unchanged; the lists start empty.
    int32_t Version = ProjectVersion;
    std::string Name = ProjectName;
    std::string Comment = ProjectComment;
    std::string Author = ProjectAuthor;
    std::string ActsLog = ActsLogName;
    std::string EventsLog = EventsLogName;
    std::string ActsExt = ActsLogExt;
    std::string EventsExt = EventsLogExt;
    bool ActsOn = ActsLogOn;
    bool EventsOn = EventsLogOn;
    int32_t AddDate = AddDateToLogName;
    TColor Fon = ColorFon;
    int32_t Delay = BlockDelay;
    int32_t Counter = DiagCounter;
    std::vector<std::unique_ptr<TVar>> Vars;
    std::vector<std::unique_ptr<TServerProp>> Servers;
    std::vector<std::unique_ptr<TLink>> Links;
    std::vector<std::unique_ptr<TBDiag>> Diagrams;
};

// Reports whether the key was found and leaves Field alone when it was not; GetServers uses the
// result to convert Protocol only when it is present.
bool GetText(std::string_view Key, std::string &Field)
{
    std::string_view Found;
    if (!ProjectDoc->FindValue(Key, Found))
        return false;
    Field.assign(Found);
    return true;
}

// Narrowed to T by static_cast, so for a small field such as the uint8_t Dir a larger number wraps
// instead of failing.
template <class T>
void GetInt(std::string_view Key, T &Field)
{
    std::string_view Found;
    if (ProjectDoc->FindValue(Key, Found))
        Field = static_cast<T>(TextToInt(std::string(Found)));
}

void GetBool(std::string_view Key, bool &Field)
{
    std::string_view Found;
    if (ProjectDoc->FindValue(Key, Found))
        Field = TextToBool(std::string(Found));
}

void GetFloat(std::string_view Key, double &Field)
{
    std::string_view Found;
    if (ProjectDoc->FindValue(Key, Found))
        Field = ExactTextToFloat(std::string(Found));
}

// Calls GetItem(i) with item i selected, for every element of the array Key.
template <class F>
void GetArray(std::string_view Key, F &&GetItem)
{
    // A missing array reads nothing. The count is taken once on entry, each item is selected
    // before GetItem reads its keys, and LeaveArray comes after the last item so the caller's
    // later keys are looked up where they were before.
    if (!ProjectDoc->EnterArray(Key))
        return;
    const int32_t Count = ProjectDoc->Count;
    for (int32_t I = 0; I < Count; ++I) {
        ProjectDoc->SelectItem(I);
        GetItem(I);
    }
    ProjectDoc->LeaveArray();
}

// Reads an array only when its count key says it holds something; the items
// made are those of the array, whatever the count said.
template <class F>
void GetCountedArray(int32_t CountInFile, std::string_view Key, F &&GetItem)
{
    // With a count of 0 and an array of 3 items nothing is read; with a count of 1 and the same
    // array, all 3 items are read.
    if (CountInFile > 0)
        GetArray(Key, GetItem);
}

void GetVariables(TProjectRead &P, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Variables", [&](int32_t) {
        auto V = std::make_unique<TVar>();
        GetText("Name", V->Name);
        GetText("Comment", V->Comment);
        GetInt("Type", V->VarType);
        GetFloat("Value", V->Value);
        P.Vars.push_back(std::move(V));
    });
}

void GetServers(TProjectRead &P, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Servers", [&](int32_t) {
        auto S = std::make_unique<TServerProp>();
        GetText("Name", S->Name);
        std::string Protocol;
        if (GetText("Protocol", Protocol))
            S->Protocol = static_cast<TProtocolOPC>(StrToProtocol(Protocol));
        GetText("URL", S->URL);
        GetText("IP", S->IP);
        GetInt("Port", S->Port);
        GetInt("Period", S->Period);
        P.Servers.push_back(std::move(S));
    });
}

void GetLinks(TProjectRead &P, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Links", [&](int32_t) {
        auto L = std::make_unique<TLink>();
        GetText("ServerName", L->ServerName);
        GetText("VarName", L->VarName);
        GetText("Tag", L->Tag);
        GetText("Value", L->Value);
        // Starts from the link's own default, so a missing "Dir" keeps it.
        uint8_t Dir = L->Dir;
        GetInt("Dir", Dir);
        L->Dir = static_cast<TLinkDir>(Dir);
        P.Links.push_back(std::move(L));
    });
}

void GetConnectors(TBDiagObject &B, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Connectors", [&](int32_t) {
        TBDiagConnector C;
        // Each connector is tied to its block, and to the diagram's canvas when the block has a
        // diagram.
        C.Init(&B, B.Diag ? B.Diag->Canvas : nullptr);
        GetText("Text", C.Text);
        GetInt("State", C.State);
        GetInt("X", C.X);
        GetInt("Y", C.Y);
        GetInt("DX", C.DX);
        GetInt("DY", C.DY);
        GetInt("VerticalAnchor", C.VerticalAnchor);
        GetInt("HorizontalAnchor", C.HorizontalAnchor);
        B.Connectors.push_back(std::move(C));
        // Kept equal to the list size after each item, so the file's ConnectorN never becomes the
        // block's count.
        B.ConnectorCount = static_cast<int32_t>(B.Connectors.size());
    });
}

// A block read from a file starts without lines (kind 0), so the lines are
// exactly those of the array.
void GetLines(std::string_view Key, int32_t CountInFile, std::vector<std::string> &Lines)
{
    GetCountedArray(CountInFile, Key, [&](int32_t I) {
        std::string_view Line;
        // An item without its "LineN" key is skipped, so the lines after it move up by one.
        if (ProjectDoc->FindValue(LineKey(I), Line))
            Lines.emplace_back(Line);
    });
}

void GetBlocks(TBDiag &D, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Objects", [&](int32_t) {
        // Kind 0 first: the block takes no kind's defaults, only the file's fields.
        // A picture block still gets its picture control; the file holds no
        // picture, so it shows none until it is given one.
        auto B = std::make_unique<TBDiagObject>(&D, -1, -1, 0);
        GetInt("Type", B->Kind);
        // Tested after "Type" is read, because the block was made with kind 0.
        if (B->Kind == bkPicture)
            B->AttachPicture();
        GetInt("Active", B->Active);
        GetInt("X", B->X);
        GetInt("Y", B->Y);
        GetInt("Width", B->Width);
        GetInt("Height", B->Height);
        GetText("Text", B->Text);
        GetInt("Color", B->Color);
        int32_t ConnectorN = 0, IntStrN = 0, VisStrN = 0;
        GetInt("ConnectorN", ConnectorN);
        GetInt("IntStrN", IntStrN);
        GetInt("VisStrN", VisStrN);
        GetInt("Delay", B->Delay);
        GetBool("UseDelay", B->UseDelay);
        GetBool("UseSound", B->UseSound);
        GetInt("Typ2", B->Typ2);
        GetInt("SpecialInt", B->SpecialInt);
        GetText("URLpath", B->URLpath);
        GetText("URLext", B->URLext);
        // Lines and connectors come after the scalar fields but depend only on the counts read
        // just above.
        GetConnectors(*B, ConnectorN);
        GetLines("IntStr", IntStrN, B->IntStr);
        GetLines("VisStr", VisStrN, B->VisStr);
        D.AppendObject(std::move(B));
    });
}

void CheckBlockIndex(const TBDiag &D, int32_t LinkIndex, int32_t Block)
{
    // Valid block indices run from -1, an unattached end, to ObjectCount - 1. With 4 blocks read,
    // index 4 throws, and so does -2.
    if (Block >= -1 && Block < D.ObjectCount)
        return;
    std::string Text = "Ошибка в файле проекта: связь ";
    Text += IntToText(LinkIndex) + " диаграммы \"" + D.Name + "\" ведёт к блоку " + IntToText(Block) + ", которого нет";
    throw std::runtime_error(Text);
}

void GetDiagramLinks(TBDiag &D, int32_t CountInFile)
{
    GetCountedArray(CountInFile, "Links", [&](int32_t J) {
        auto L = std::make_unique<TBDiagLink>(&D);
        TElectricLine &R = L->Line;
        GetText("Text", L->Text);
        GetInt("State", L->State);
        GetInt("ObjectStart", L->ObjectStart);
        GetInt("ObjectEnd", L->ObjectEnd);
        GetInt("ConnectorStart", L->ConnectorStart);
        GetInt("ConnectorEnd", L->ConnectorEnd);
        // Connector indices may name exits a case block no longer has: the
        // diagram treats such an end as unattached. A block that is not
        // there at all only comes from a damaged file.
        CheckBlockIndex(D, J, L->ObjectStart);
        CheckBlockIndex(D, J, L->ObjectEnd);
        int32_t *Points[] = {&R.X1, &R.Y1, &R.X2, &R.Y2, &R.X3, &R.Y3, &R.X4, &R.Y4, &R.X5, &R.Y5, &R.X6, &R.Y6};
        for (int32_t P = 0; P < 12; ++P)
            GetInt(PointKeys[P], *Points[P]);
        GetInt("orientation1", R.orientation1);
        GetInt("orientation2", R.orientation2);
        D.Links.push_back(std::move(L));
        D.LinkCount = static_cast<int32_t>(D.Links.size());
    });
}

void GetDiagram(TBDiag &D)
{
    GetText("Name", D.Name);
    GetText("Comment", D.Comment);
    GetInt("Order", D.Order);
    int32_t ObjN = 0, LinkN = 0;
    GetInt("ObjN", ObjN);
    GetInt("LinkN", LinkN);
    // Blocks are read before links, so CheckBlockIndex compares against the blocks already
    // appended to this diagram.
    GetBlocks(D, ObjN);
    GetDiagramLinks(D, LinkN);
}

// Diagrams numbered on from "OrderN": as many as the array has items, or one
// when the file names diagrams but holds none.
void GetDiagrams(TProjectRead &P, int32_t DiagN)
{
    // With DiagN 2 and an array of 3 items, 3 diagrams are made and read; with DiagN 2 and no
    // array, a single empty one is made. Every diagram is created before any item is read.
    if (DiagN <= 0)
        return;
    if (!ProjectDoc->EnterArray("Diagrams")) {
        P.Diagrams.push_back(NewDiagram(P.Counter));
        return;
    }
    const int32_t Count = ProjectDoc->Count;
    for (int32_t I = 0; I < Count; ++I)
        P.Diagrams.push_back(NewDiagram(P.Counter));
    for (int32_t I = 0; I < Count; ++I) {
        ProjectDoc->SelectItem(I);
        GetDiagram(*P.Diagrams[size_t(I)]);
    }
    ProjectDoc->LeaveArray();
}

void GetRootValues(TProjectRead &P, int32_t &DiagN, int32_t &VarN, int32_t &ServerN, int32_t &LinkN)
{
    // Taken from the file as a number, while saving always writes the text "1".
    GetInt("Version", P.Version);
    GetText("Name", P.Name);
    GetText("Comment", P.Comment);
    GetText("Author", P.Author);
    GetText("ActionsLog", P.ActsLog);
    GetText("EventsLog", P.EventsLog);
    GetText("ActionsExt", P.ActsExt);
    GetText("EventsExt", P.EventsExt);
    GetBool("ActionsLogOn", P.ActsOn);
    GetBool("EventsLogOn", P.EventsOn);
    GetInt("AddDateToLogName", P.AddDate);
    GetInt("Fon", P.Fon);
    GetInt("DiagN", DiagN);
    GetInt("PVN", VarN);
    GetInt("ServerN", ServerN);
    GetInt("LinkN", LinkN);
    GetInt("Delay", P.Delay);
    GetInt("OrderN", P.Counter);
}

// Everything below the root whose "Program" was accepted.
void GetProject(TProjectRead &P)
{
    // The root counts are read first, because each array below is read only when its count is
    // positive.
    int32_t DiagN = 0, VarN = 0, ServerN = 0, LinkN = 0;
    GetRootValues(P, DiagN, VarN, ServerN, LinkN);
    GetVariables(P, VarN);
    GetServers(P, ServerN);
    GetLinks(P, LinkN);
    GetDiagrams(P, DiagN);
}

// The open project gives way to the one read, whose first diagram becomes
// the current one; the lists' counts are those of the lists read.
void ReplaceProject(TProjectRead &P)
{
    // An empty project still gets one diagram, so Diagrams[0] exists for CurDiagram below.
    if (P.Diagrams.empty())
        P.Diagrams.push_back(NewDiagram(P.Counter));
    // The run is stopped and the canvas cleared while CurDiagram still points at the old project's
    // diagram, before ClearProject.
    AbandonRun();
    if (CurDiagram)
        CurDiagram->ClearCanvas();
    ClearProject();
    ProjectVersion = P.Version;
    ProjectName = std::move(P.Name);
    ProjectComment = std::move(P.Comment);
    ProjectAuthor = std::move(P.Author);
    ActsLogName = std::move(P.ActsLog);
    EventsLogName = std::move(P.EventsLog);
    ActsLogExt = std::move(P.ActsExt);
    EventsLogExt = std::move(P.EventsExt);
    ActsLogOn = P.ActsOn;
    EventsLogOn = P.EventsOn;
    AddDateToLogName = P.AddDate;
    ColorFon = P.Fon;
    BlockDelay = P.Delay;
    DiagCounter = P.Counter;
    // Each count is reset to its list's size, so the hand-kept counters match what was actually
    // read.
    Vars = std::move(P.Vars);
    VarCount = static_cast<int32_t>(Vars.size());
    Servers = std::move(P.Servers);
    ServerCount = static_cast<int32_t>(Servers.size());
    Links = std::move(P.Links);
    LinkCount = static_cast<int32_t>(Links.size());
    Diagrams = std::move(P.Diagrams);
    DiagCount = static_cast<int32_t>(Diagrams.size());
    CurDiagram = Diagrams[0].get();
}

bool IsExistingFile(const std::string &FileName)
{
    // Returns false when stat fails and also for a folder, which LoadFromFile could not read.
    struct stat St {};
    return ::stat(FileName.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

} // namespace

void BuildProjectJSON()
{
    PutText("Program", ProductName);
    // Always written as "1", whatever ProjectVersion holds.
    PutText("Version", "1");
    PutText("Name", ProjectName);
    PutText("Comment", ProjectComment);
    PutText("Author", ProjectAuthor);
    PutText("ActionsLog", ActsLogName);
    PutText("EventsLog", EventsLogName);
    PutText("ActionsExt", ActsLogExt);
    PutText("EventsExt", EventsLogExt);
    PutBool("ActionsLogOn", ActsLogOn);
    PutBool("EventsLogOn", EventsLogOn);
    PutInt("AddDateToLogName", AddDateToLogName);
    PutInt("Fon", ColorFon);
    // The counts are written from the hand-kept counters, while the arrays below are capped to the
    // list sizes by ItemsInUse.
    PutInt("DiagN", DiagCount);
    PutInt("PVN", VarCount);
    PutInt("ServerN", ServerCount);
    PutInt("LinkN", LinkCount);
    PutInt("Delay", BlockDelay);
    PutInt("OrderN", DiagCounter);
    PutArray("Variables", ItemsInUse(VarCount, Vars), [](int32_t I) {
        const TVar &V = *Vars[size_t(I)];
        PutText("Name", V.Name);
        PutText("Comment", V.Comment);
        PutInt("Type", V.VarType);
        PutFloat("Value", V.Value);
    });
    PutArray("Servers", ItemsInUse(ServerCount, Servers), [](int32_t I) {
        const TServerProp &S = *Servers[size_t(I)];
        PutText("Name", S.Name);
        PutText("URL", S.URL);
        PutText("IP", S.IP);
        PutInt("Port", S.Port);
        PutText("Protocol", ProtocolToStr(S.Protocol));
        PutInt("Period", S.Period);
    });
    PutArray("Links", ItemsInUse(LinkCount, Links), [](int32_t I) {
        const TLink &L = *Links[size_t(I)];
        PutText("ServerName", L.ServerName);
        PutText("VarName", L.VarName);
        PutText("Tag", L.Tag);
        PutText("Value", L.Value);
        PutInt("Dir", L.Dir);
    });
    PutArray("Diagrams", ItemsInUse(DiagCount, Diagrams), [](int32_t I) { PutDiagram(*Diagrams[size_t(I)]); });
}

std::string ProjectSaveName(const std::string &FileName)
{
    // When there is no separator, find_last_of gives npos and npos + 1 wraps to 0. For example,
    // "p" becomes "p.json", "a/b.txt" becomes "a/b.json", "d.x/n" becomes "d.x/n.json" because
    // that dot lies in the folder, and "p.json" stays as it is.
    const size_t NameStart = FileName.find_last_of("/\\") + 1; // 0 when there is no folder
    const size_t Dot = FileName.find_last_of('.');
    if (Dot == std::string::npos || Dot < NameStart)
        return FileName + ".json";
    if (FileName.compare(Dot, std::string::npos, ".json") == 0)
        return FileName;
    return FileName.substr(0, Dot) + ".json";
}

bool SaveProject(const std::string &FileName)
{
    const std::string Target = ProjectSaveName(FileName);
    bool Saved = false;
    {
        // Any exception from building or writing becomes a false result, and the scope ends before
        // the notice is shown, so the document is already released.
        TDocScope Scope;
        try {
            BuildProjectJSON();
            ProjectDoc->SaveToFile(Target);
            Saved = true;
        } catch (...) {
            Saved = false;
        }
    }
    if (!Saved) {
        ShowNotice("Ошибка при сохранении проекта!");
        return false;
    }
    // Only a completed save records the name, and it records the name with ".json".
    LastProjectFile = Target;
    ShowNotice("Проект " + LastProjectFile + " сохранен");
    return true;
}

bool LoadProject(const std::string &FileName)
{
    // A missing file or a folder is refused before the open project is touched.
    if (!IsExistingFile(FileName)) {
        ShowNotice("Файл не найден!");
        return false;
    }
    TProjectRead Read;
    std::string Program;
    bool Foreign = false;
    {
        // Errors of the file leave from here, the open project untouched.
        TDocScope Scope;
        if (ProjectDoc->LoadFromFile(FileName)) {
            // A file without "Program" counts as this program's own; only a different name is
            // refused.
            Foreign = GetText("Program", Program) && Program != ProductName;
            if (!Foreign)
                GetProject(Read);
        }
    }
    if (Foreign) {
        ShowNotice("Этот файл не для " + std::string(ProductName) + ", а для " + Program + "!");
        return false;
    }
    // Reached only when no error left the block above, so the open project is replaced by a file
    // read in full.
    ReplaceProject(Read);
    CurDiagram->Redraw();
    // The name is stored exactly as given, unlike a save, which adds ".json".
    ProjectFile = FileName;
    LastProjectFile = FileName;
    return true;
}

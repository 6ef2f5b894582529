/*
 * Checks that a project saved as JSON loads back to the same state and, once saved again, gives
 * the same bytes. Files are written to a temporary folder per test, under the process id and the
 * test name. StateText serialises every stored field so two project states can be compared as
 * text; PlaceText adds what a load could change beyond the stored fields, object addresses
 * included. FillSampleProject, FillLargeProject and FillGeneratedProject build the projects that
 * are saved. Other tests write damaged or unusual files by hand and check what loading them keeps,
 * changes or refuses.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "FakeCoreUI.h"
#include "FakePicture.h"
#include "FileSizeLimit.h"
#include "RecordingCanvas.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uProjectFile.h"
#include "uTextHelpers.h"

namespace fs = std::filesystem;

namespace {

// The UTF-8 byte order mark that every saved project file begins with.
const std::string Bom = "\xEF\xBB\xBF";
// Found beside this source file, so the golden file is read wherever the tests run from.
const fs::path DataDir = fs::path(__FILE__).parent_path() / "data";

// Read in binary mode, so the bytes are compared exactly, with no line-end translation.
std::string ReadBytes(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next load reads it.
void WriteBytes(const fs::path &Path, const std::string &Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// Equal texts, or where they first differ (the texts are too long to print).
::testing::AssertionResult SameText(const std::string &A, const std::string &B)
{
    // Equal texts pass at once; otherwise At becomes the length of the common prefix, and 80 bytes
    // of each text from there are printed.
    if (A == B)
        return ::testing::AssertionSuccess();
    size_t At = 0;
    while (At < A.size() && At < B.size() && A[At] == B[At])
        ++At;
    return ::testing::AssertionFailure() << "differ at byte " << At << ": ..." << A.substr(At, 80) << "... vs ..."
                                         << B.substr(At, 80) << "...";
}

// Every stored field of the project, one per line, to compare two states.
std::string StateText()
{
    std::ostringstream S;
    // Every counter is printed next to the size of its list, so a load whose count and list
    // disagree shows up as a difference.
    S << ProjectName << '|' << ProjectComment << '|' << ProjectAuthor << '|' << ActsLogName << '|' << EventsLogName
      << '|' << ActsLogExt << '|' << EventsLogExt << '|' << ActsLogOn << EventsLogOn << '|' << AddDateToLogName
      << '|' << ColorFon << '|' << BlockDelay << '\n';
    S << "vars " << VarCount << '/' << Vars.size() << '\n';
    for (const auto &V : Vars)
        S << V->Name << '|' << V->Comment << '|' << V->VarType << '|' << V->Value << '\n';
    S << "servers " << ServerCount << '/' << Servers.size() << '\n';
    for (const auto &Sv : Servers)
        S << Sv->Name << '|' << int(Sv->Protocol) << '|' << Sv->URL << '|' << Sv->IP << '|' << Sv->Port << '|'
          << Sv->Period << '\n';
    S << "links " << LinkCount << '/' << Links.size() << '\n';
    for (const auto &L : Links)
        S << L->ServerName << '|' << L->VarName << '|' << L->Tag << '|' << L->Value << '|' << int(L->Dir) << '\n';
    // Whether the first diagram is current is printed as a flag, not an address, so states from
    // two different loads can still compare equal.
    S << "diagrams " << DiagCount << '/' << Diagrams.size() << " current " << (CurDiagram == Diagrams[0].get())
      << '\n';
    for (const auto &D : Diagrams) {
        S << D->Name << '|' << D->Comment << '|' << D->Order << '|' << D->ObjectCount << '/' << D->Objects.size()
          << '|' << D->LinkCount << '/' << D->Links.size() << '\n';
        for (const auto &B : D->Objects) {
            S << " block " << B->Kind << '|' << B->Active << '|' << B->X << ',' << B->Y << ',' << B->Width << ','
              << B->Height << '|' << B->Text << '|' << B->Color << '|' << B->Delay << B->UseDelay << B->UseSound
              << '|' << B->Typ2 << '|' << B->SpecialInt << '|' << B->URLpath << '|' << B->URLext << '|'
              << (B->Diag == D.get()) << '\n';
            S << "  connectors " << B->ConnectorCount << '/' << B->Connectors.size() << ':';
            for (const auto &C : B->Connectors)
                S << ' ' << C.Text << '|' << C.State << '|' << C.X << ',' << C.Y << ',' << C.DX << ',' << C.DY << '|'
                  << int(C.VerticalAnchor) << int(C.HorizontalAnchor) << (C.Owner == B.get());
            S << "\n  intstr:";
            for (const auto &Line : B->IntStr)
                S << " [" << Line << ']';
            S << "\n  visstr:";
            for (const auto &Line : B->VisStr)
                S << " [" << Line << ']';
            S << '\n';
        }
        for (const auto &L : D->Links) {
            const TElectricLine &R = L->Line;
            S << " link " << L->Text << '|' << L->State << '|' << L->ObjectStart << ',' << L->ConnectorStart << "->"
              << L->ObjectEnd << ',' << L->ConnectorEnd << '|' << R.X1 << ',' << R.Y1 << ',' << R.X2 << ',' << R.Y2
              << ',' << R.X3 << ',' << R.Y3 << ',' << R.X4 << ',' << R.Y4 << ',' << R.X5 << ',' << R.Y5 << ','
              << R.X6 << ',' << R.Y6 << '|' << R.orientation1 << ',' << R.orientation2 << '\n';
        }
    }
    return S.str();
}

// One variable, one OPC UA server entry, one link, and a diagram with one
// block of each kind joined by two links.
void FillSampleProject()
{
    ProjectName = "Насос \"Н-1\"";
    ProjectComment = "Пуск и останов";
    ProjectAuthor = "Иванов И.И.";
    ActsLogName = "\\acts";
    ActsLogOn = true;
    AddDateToLogName = 1;
    ColorFon = 0xF0E0D0;
    BlockDelay = 250;
    AddVariable("Level", 0, "Уровень, м", 2.5);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    AddLink("PLC", "Level", "ns=2;s=Tank.Level", ld_ToVar);
    Links[0]->Value = "(2.5)";

    TBDiag &D = *CurDiagram;
    D.Name = "Главная";
    // Twenty-two kinds, one block each, stacked in one column 110 apart from Y=10. Index 5 is kind
    // 31 and index 20 is kind 72.
    const int32_t Kinds[] = {11, 12, 13, 21, 22, 31, 32, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55, 61, 62, 71, 72, 73};
    int32_t Y = 10;
    for (int32_t Kind : Kinds) {
        D.AddObject(20, Y, Kind, FindBlockKind(Kind)->Caption);
        Y += 110;
    }
    TBDiagObject &Calc = *D.Objects[5];
    // A quote and backslashes inside the lines test the escaping of strings in the file.
    Calc.IntStr = {"x := Level * 2", "msg := \"C:\\tmp\""};
    Calc.VisStr = {"x = 2L"};
    Calc.Active = 2;
    Calc.UseDelay = true;
    Calc.URLpath = "\\docs\\pump";
    Calc.URLext = "pdf";
    Calc.Connectors[1].State = 6;
    Calc.Connectors[1].Text = "out";
    D.Objects[20]->SpecialInt = 3;

    // The first link is built by hand, from block 0's exit 1 to block 5's connector 0, with a
    // fixed route. Any change here means the golden file must be written again.
    D.AddLink(0, 1);
    TBDiagLink &L = *D.Links[0];
    L.ObjectEnd = 5;
    L.ConnectorEnd = 0;
    L.Line.X1 = 70, L.Line.Y1 = 40, L.Line.X2 = 70, L.Line.Y2 = 560;
    L.Line.X3 = 70, L.Line.Y3 = 50, L.Line.X4 = 70, L.Line.Y4 = 300;
    L.Line.X5 = 70, L.Line.Y5 = 300, L.Line.X6 = 70, L.Line.Y6 = 550;
    L.Line.orientation1 = 14;
    L.Line.orientation2 = 13;
    D.AddLink(5, 1); // a link still being drawn: no end yet
    // Connector positions and routes as a diagram on the screen has them.
    for (auto &B : D.Objects)
        B->UpdateGeometry();
    D.Redraw();
}

// Texts that need every kind of quoting: quotes, backslashes, line breaks,
// tabs, other control characters, Cyrillic letters, the slash.
std::string AwkwardText(int32_t N)
{
    // Nine pieces. N picks one before and one after the number, for example N=4 gives piece 4,
    // then "4", then piece 1 (since 4/3 is 1).
    static const char *const Pieces[] = {"Блок \"", "\\", "\n", "\t", "\x01", "/", "€", "", "x := y * 2"};
    return Pieces[size_t(N) % std::size(Pieces)] + std::to_string(N) + Pieces[size_t(N / 3) % std::size(Pieces)];
}

// Three diagrams of 400 blocks of every kind with as many links (some of them
// not attached), connectors and lines of awkward texts, variables, servers
// and links; routes placed as a diagram on the screen has them.
void FillLargeProject()
{
    ProjectName = AwkwardText(1);
    // Sixty variables with types 0 to 4 and values I*0.25-3, from -3 to 11.75.
    for (int32_t I = 0; I < 60; ++I)
        AddVariable("v" + std::to_string(I), I % 5, AwkwardText(I), I * 0.25 - 3);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    for (int32_t I = 0; I < 30; ++I) {
        AddLink("PLC", "v" + std::to_string(I), "ns=2;s=" + AwkwardText(I), TLinkDir(I % 3));
        Links.back()->Value = AwkwardText(I + 1);
    }
    const int32_t Kinds[] = {11, 12, 13, 21, 22, 31, 32, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55, 61, 62, 71, 72, 73};
    // Two more diagrams next to the one the project starts with, three in all.
    AddDiagrams(2);
    for (int32_t N = 0; N < 3; ++N) {
        TBDiag &D = *Diagrams[size_t(N)];
        D.Name = AwkwardText(N);
        D.Comment = AwkwardText(N + 7);
        for (int32_t B = 0; B < 400; ++B) {
            const int32_t Kind = Kinds[size_t(B) % std::size(Kinds)];
            // A grid of 20 blocks a row, 150 apart across and 120 down; kinds cycle through all
            // 22.
            D.AddObject(10 + (B % 20) * 150, 10 + (B / 20) * 120, Kind, AwkwardText(B));
            TBDiagObject &Obj = *D.Objects.back();
            Obj.Active = B % 4;
            Obj.Color = TColor(B * 7919);
            Obj.Delay = B;
            Obj.UseDelay = B % 2 == 0;
            Obj.UseSound = B % 3 == 0;
            Obj.Typ2 = B % 5;
            Obj.SpecialInt = B - 200;
            Obj.URLpath = AwkwardText(B + 1);
            Obj.URLext = B % 2 ? "pdf" : "";
            Obj.IntStr.assign(size_t(B % 4), AwkwardText(B + 2));
            Obj.VisStr.assign(size_t(B % 3), AwkwardText(B + 3));
            for (size_t C = 0; C < Obj.Connectors.size(); ++C) {
                Obj.Connectors[C].Text = AwkwardText(B + int32_t(C));
                // Connector states alternate 0 and 6 by index.
                Obj.Connectors[C].State = int32_t(C) % 2 * 6;
            }
            Obj.UpdateGeometry();
        }
        for (int32_t L = 0; L < 400; ++L) {
            D.AddLink(L, 1);
            TBDiagLink &Link = *D.Links.back();
            Link.Text = AwkwardText(L);
            // Every tenth link (L = 9, 19, ...) stays unattached at -1; the others end at (L*37+1)
            // mod 400, so L=1 ends at block 38.
            Link.ObjectEnd = L % 10 == 9 ? -1 : (L * 37 + 1) % 400;
            Link.ConnectorEnd = 0;
        }
        D.Redraw();
    }
}

// Each test gets a fresh project and its own temporary folder. ColorFon is saved before
// InitProject and put back after FreeProject, so a test that changes it leaves it as found.
class ProjectFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A point as decimal separator keeps the number texts in saved files fixed unless a test
        // changes it.
        DecimalSep = '.';
        SavedFon = ColorFon;
        InitProject();
        // Process id and test name make the folder unique; it is removed before use and again in
        // TearDown.
        Dir = fs::temp_directory_path() /
              ("uprojectfile-" + std::to_string(getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override
    {
        FreeProject();
        ColorFon = SavedFon;
        fs::remove_all(Dir);
    }
    std::string Path(const std::string &Name) const { return (Dir / Name).string(); }

    TFakeCoreUI UI;
    TFakePictureMaker Pictures; // the picture blocks' controls, when UI.MakePicture is it
    fs::path Dir;
    TColor SavedFon = 0;
};

} // namespace

// The sample project must save to exactly the golden file's bytes, load back to the same state,
// and save again with only the diagram counter moved on.
TEST_F(ProjectFiles, SavesTheGoldenFileAndLoadsItBack)
{
    FillSampleProject();
    const std::string Before = StateText();
    ASSERT_TRUE(SaveProject(Path("sample")));
    EXPECT_EQ(UI.Messages.back(), "Проект " + Path("sample.json") + " сохранен");
    EXPECT_EQ(LastProjectFile, Path("sample.json"));
    const std::string Golden = ReadBytes(DataDir / "project_golden.json");
    ASSERT_FALSE(Golden.empty());
    EXPECT_TRUE(SameText(ReadBytes(Path("sample.json")), Golden));

    NewProject();
    // A colour other than the stored one, so a load that skipped "Fon" would not match by chance.
    ColorFon = 0xFFFFFF;
    ASSERT_TRUE(LoadProject((DataDir / "project_golden.json").string()));
    EXPECT_TRUE(SameText(StateText(), Before));
    EXPECT_EQ(ProjectFile, (DataDir / "project_golden.json").string());
    // The diagrams read are numbered on from the stored counter.
    EXPECT_EQ(DiagCounter, 2);

    ASSERT_TRUE(SaveProject(Path("again.json")));
    std::string Again = ReadBytes(Path("again.json"));
    // The load moved the counter from the golden file's 1 to 2. Putting 1 back must give the
    // golden bytes.
    const std::string Order2 = "\"OrderN\" : \"2\"";
    ASSERT_NE(Again.find(Order2), std::string::npos);
    Again.replace(Again.find(Order2), Order2.size(), "\"OrderN\" : \"1\"");
    EXPECT_TRUE(SameText(Again, Golden));
}

// Every key of the golden file in upper case must load to the same state, so key matching ignores
// case.
TEST_F(ProjectFiles, KeysInCapitalsLoadTheSame)
{
    const std::string Golden = ReadBytes(DataDir / "project_golden.json");
    ASSERT_TRUE(LoadProject((DataDir / "project_golden.json").string()));
    const std::string Expected = StateText();

    std::string Upper;
    // Matches a quoted key of letters and digits followed by " : ", so values (which are followed
    // by other text) are left as they are.
    std::regex Key("\"([A-Za-z0-9]+)\" : ");
    auto Begin = std::sregex_iterator(Golden.begin(), Golden.end(), Key);
    size_t Last = 0;
    for (auto It = Begin; It != std::sregex_iterator(); ++It) {
        // The text between matches is copied unchanged and only each matched key is upper-cased.
        Upper += Golden.substr(Last, size_t(It->position()) - Last);
        std::string K = It->str();
        for (char &C : K)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        Upper += K;
        Last = size_t(It->position() + It->length());
    }
    Upper += Golden.substr(Last);
    ASSERT_NE(Upper.find("\"OBJECTS\" : "), std::string::npos);
    // The value of the Program key keeps its case, showing that values were not touched.
    ASSERT_NE(Upper.find("\"Vorn KDS\""), std::string::npos);
    WriteBytes(Dir / "upper.json", Upper);

    NewProject();
    ASSERT_TRUE(LoadProject(Path("upper.json")));
    // Diagram order numbers go on from the file's "OrderN" at every load.
    EXPECT_TRUE(SameText(StateText(), Expected));
}

TEST_F(ProjectFiles, EmptyProjectWritesCountsButNoArrays)
{
    ProjectName = "P";
    AddVariable("third", 1, "", 1.0 / 3);
    ASSERT_TRUE(SaveProject(Path("p.json")));
    const std::string Text = ReadBytes(Path("p.json"));
    // The file opens with the BOM and then Program, Version and Name; the whole project is written
    // on one line.
    EXPECT_EQ(Text.rfind(Bom + "{ \"Program\" : \"Vorn KDS\", \"Version\" : \"1\", \"Name\" : \"P\", ", 0), 0u);
    // Counts are written even when zero, while empty lists (servers, links, objects) are left out
    // altogether; 1000 is the new project's delay.
    EXPECT_NE(Text.find("\"PVN\" : \"1\", \"ServerN\" : \"0\", \"LinkN\" : \"0\", \"Delay\" : \"1000\""),
              std::string::npos);
    // A third is written with 16 significant digits, and loading it gives back exactly 1.0/3.
    EXPECT_NE(Text.find("\"Variables\" : [{ \"Name\" : \"third\", \"Comment\" : \"\", \"Type\" : \"1\", "
                        "\"Value\" : \"0.3333333333333333\" }]"),
              std::string::npos);
    EXPECT_EQ(Text.find("\"Servers\""), std::string::npos);
    EXPECT_EQ(Text.find("\"Links\""), std::string::npos);
    EXPECT_NE(Text.find("\"ObjN\" : \"0\", \"LinkN\" : \"0\" }]"), std::string::npos);
    EXPECT_EQ(Text.find("\"Objects\""), std::string::npos);
    EXPECT_EQ(Text.back(), '\n');
    // The only line break is the one that ends the file.
    EXPECT_EQ(Text.find('\n'), Text.size() - 1);

    ASSERT_TRUE(LoadProject(Path("p.json")));
    ASSERT_EQ(VarCount, 1);
    EXPECT_EQ(Vars[0]->Value, 1.0 / 3);
}

TEST_F(ProjectFiles, SaveNameGetsTheJsonExtension)
{
    // The last extension of the file name, in any case, is replaced by .json; dots in folder names
    // do not count, and a trailing dot is replaced too.
    const std::pair<std::string, std::string> Cases[] = {
        {"plan", "plan.json"},           {"plan.json", "plan.json"},         {"plan.txt", "plan.json"},
        {"plan.JSON", "plan.json"},      {"my.plan.txt", "my.plan.json"},    {"/a.b/plan", "/a.b/plan.json"},
        {"/a.b/plan.x", "/a.b/plan.json"}, {"plan.", "plan.json"},
    };
    for (const auto &[Given, Saved] : Cases)
        EXPECT_EQ(ProjectSaveName(Given), Saved) << Given;

    // Saving under .txt writes only the .json file.
    ASSERT_TRUE(SaveProject(Path("plan.txt")));
    EXPECT_TRUE(fs::exists(Dir / "plan.json"));
    EXPECT_FALSE(fs::exists(Dir / "plan.txt"));
}

TEST_F(ProjectFiles, FailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(SaveProject(Path("first.json")));
    WriteBytes(Path("full.json"), "old project");
    UI.Messages.clear();
    {
        // While DiskFull is in scope the save cannot complete.
        TFileSizeLimit DiskFull(4);
        EXPECT_FALSE(SaveProject(Path("full.json")));
    }
    // The old file's contents survive the failed save, and LastProjectFile still names the last
    // good save.
    EXPECT_EQ(ReadBytes(Path("full.json")), "old project");
    EXPECT_EQ(UI.Messages, std::vector<std::string>{"Ошибка при сохранении проекта!"});
    EXPECT_EQ(LastProjectFile, Path("first.json"));
    EXPECT_EQ(ProjectDoc, nullptr);

    // A folder that does not exist fails the same way and adds a second message.
    EXPECT_FALSE(SaveProject(Path("no/such/folder/p.json")));
    EXPECT_EQ(UI.Messages.size(), 2u);
}

// The plant's copy is kept in one place and opened through a link: Save
// writes that copy, tells the name the user gave, and leaves the link.
TEST_F(ProjectFiles, SaveThroughALinkWritesTheFileItNames)
{
    fs::create_directories(Dir / "real");
    fs::create_directories(Dir / "work");
    WriteBytes(Dir / "real" / "p.json", "old project");
    fs::create_symlink("../real/p.json", Dir / "work" / "p.json");
    FillSampleProject();
    const std::string Before = StateText();
    ASSERT_TRUE(SaveProject(Path("work/p.json")));
    EXPECT_EQ(UI.Messages.back(), "Проект " + Path("work/p.json") + " сохранен");
    EXPECT_EQ(LastProjectFile, Path("work/p.json"));
    // After the save the path is still the same relative link, and the real file behind it holds
    // the project.
    ASSERT_TRUE(fs::is_symlink(Dir / "work" / "p.json"));
    EXPECT_EQ(fs::read_symlink(Dir / "work" / "p.json"), "../real/p.json");

    NewProject();
    ASSERT_TRUE(LoadProject(Path("real/p.json")));
    EXPECT_TRUE(SameText(StateText(), Before));
}

TEST_F(ProjectFiles, MissingFileChangesNothing)
{
    FillSampleProject();
    ProjectFile = Path("open.json");
    const std::string Before = StateText();
    EXPECT_FALSE(LoadProject(Path("missing.json")));
    // A folder path is refused with the same "not found" message as a missing file.
    EXPECT_FALSE(LoadProject(Dir.string()));
    EXPECT_EQ(UI.Messages, (std::vector<std::string>{"Файл не найден!", "Файл не найден!"}));
    EXPECT_TRUE(SameText(StateText(), Before));
    // ProjectFile still names the open project.
    EXPECT_EQ(ProjectFile, Path("open.json"));
}

namespace {

// What a load could change that StateText leaves out: the diagram counter,
// the version, the project's file, the current diagram, a run in progress,
// the caption, and the very objects (a diagram or block made anew is not the
// work that was on screen).
std::string PlaceText(const TFakeCoreUI &UI)
{
    // Object addresses are printed, so a load that rebuilt a diagram, block or link, even one with
    // equal fields, shows up as changed.
    std::ostringstream S;
    S << DiagCounter << '|' << ProjectVersion << '|' << ProjectFile << '|' << ProjectDir << '|' << ProjectFileName
      << '|' << LastProjectFile << '|' << UI.Caption << '|' << CurDiagram << '|' << NextBlock << ',' << NextPort
      << '\n';
    for (const auto &D : Diagrams) {
        S << D.get() << ' ' << D->EditState << ':';
        for (const auto &B : D->Objects)
            S << ' ' << B.get() << '/' << B->State;
        for (const auto &L : D->Links)
            S << ' ' << L.get();
        S << '\n';
    }
    return S.str();
}

} // namespace

// A file that cannot be opened as a project, whatever its fault, leaves the
// open project as it was, its unsaved work and a run in progress included;
// the user is told why: a refused product by a message, anything else by its
// error. Nothing of the screen is touched.
TEST_F(ProjectFiles, FileThatCannotBeOpenedLeavesTheProjectAsItWas)
{
    const std::string Golden = ReadBytes(DataDir / "project_golden.json");
    // The smallest head for a project file; each case adds its own members before Tail closes the
    // object.
    const std::string Head = Bom + "{ \"Program\" : \"Vorn KDS\", \"Name\" : \"X\", \"DiagN\" : \"1\", ";
    const std::string Tail = " }\n";
    // A one-block, one-link diagram whose link ends are given as text, to try indices at and past
    // the edges of the block list.
    auto WithLink = [&](const std::string &Start, const std::string &End) {
        return Head +
               "\"Diagrams\" : [{ \"ObjN\" : \"1\", \"LinkN\" : \"1\", \"Objects\" : [{ \"Type\" : \"11\" }], "
               "\"Links\" : [{ \"ObjectStart\" : \"" +
               Start + "\", \"ObjectEnd\" : \"" + End + "\" }] }]" + Tail;
    };
    // A file that names another program; the refusal quotes that name as written.
    auto OtherProduct = [](const std::string &Program) {
        return Bom + "{ \"Program\" : \"" + Program +
               "\", \"Name\" : \"X\", \"PVN\" : \"1\", \"Variables\" : [{ \"Name\" : \"v\" }] }\n";
    };
    struct Case {
        const char *What;
        std::string Text;
        std::string Message; // the refusal shown; none when the load raises its error
    } Cases[] = {
        {"not JSON", "Vorn KDS project\n", ""},
        {"cut short", Golden.substr(0, Golden.size() / 2), ""},
        {"another product", OtherProduct("Other"), "Этот файл не для Vorn KDS, а для Other!"},
        {"product named in other case", OtherProduct("vorn kds"), "Этот файл не для Vorn KDS, а для vorn kds!"},
        {"product without a name", OtherProduct(""), "Этот файл не для Vorn KDS, а для !"},
        {"root is an array", "[{ \"Program\" : \"Vorn KDS\" }]", ""},
        {"delay that is no number", Bom + "{ \"Name\" : \"X\", \"Fon\" : \"0\", \"Delay\" : \"E5\" }\n", ""},
        {"value that is no number after one was read",
         Bom + "{ \"Name\" : \"X\", \"PVN\" : \"2\", \"Variables\" : [{ \"Name\" : \"a\", \"Value\" : \"1.5\" }, "
               "{ \"Name\" : \"b\", \"Value\" : \"e5\" }], \"DiagN\" : \"1\" }\n",
         ""},
        {"item is no object", Head + "\"Diagrams\" : [\"first\"]" + Tail, ""},
        {"second diagram faulty",
         Bom + "{ \"OrderN\" : \"40\", \"DiagN\" : \"2\", \"Diagrams\" : [{ \"ObjN\" : \"1\", \"Objects\" : "
               "[{ \"Type\" : \"11\" }] }, { \"Order\" : \"E5\" }] }\n",
         ""},
        {"block beyond the list", WithLink("0", "1"), ""},
        {"block below -1", WithLink("-2", "0"), ""},
        {"arrays too deep", Head + "\"X\" : " + std::string(40, '[') + std::string(40, ']') + Tail, ""},
    };
    TRecordingCanvas Canvas;
    UI.Canvas = &Canvas;
    NewProject();
    FillSampleProject();
    ProjectFile = Path("open.json");
    ProjectDir = Dir.string();
    ProjectFileName = "open";
    LastProjectFile = ProjectFile;
    UpdateMainCaption();
    // The project is set up mid-run and unsaved, so the checks show that a failed load disturbs
    // neither the run nor the work.
    CurDiagram->EditState = 30; // a run at its fourth block
    CurDiagram->Objects[3]->State = 6;
    NextBlock = 4;
    const std::string State = StateText(), Place = PlaceText(UI);
    for (const auto &C : Cases) {
        WriteBytes(Dir / "bad.json", C.Text);
        UI.Messages.clear();
        Canvas.ClearCalls();
        // A refusal returns false and shows its message; any other fault must raise an error and
        // show no message.
        if (C.Message.empty())
            EXPECT_ANY_THROW(LoadProject(Path("bad.json"))) << C.What;
        else
            EXPECT_FALSE(LoadProject(Path("bad.json"))) << C.What;
        EXPECT_EQ(UI.Messages, C.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Message})
            << C.What;
        EXPECT_TRUE(SameText(StateText(), State)) << C.What;
        EXPECT_EQ(PlaceText(UI), Place) << C.What;
        // A failed load draws nothing on the canvas.
        EXPECT_TRUE(Canvas.Calls.empty()) << C.What;
        EXPECT_EQ(ProjectDoc, nullptr) << C.What;
    }

    // Indices of -1 (a link not attached yet) are kept.
    WriteBytes(Dir / "ok.json", WithLink("0", "-1"));
    // An ObjectEnd of -1 is accepted and kept as an unattached end.
    ASSERT_TRUE(LoadProject(Path("ok.json")));
    ASSERT_EQ(CurDiagram->LinkCount, 1);
    EXPECT_EQ(CurDiagram->Links[0]->ObjectEnd, -1);
    // The canvas is a local object, so the UI must not point at it after the test.
    UI.Canvas = nullptr;
}

TEST_F(ProjectFiles, FilesWithoutValuesGiveOneEmptyDiagram)
{
    // Empty files, a BOM alone, blank or empty objects, numbers not given as text, and a DiagN of
    // 2 with no Diagrams array all load as one empty diagram.
    const std::string Texts[] = {"", Bom, Bom + "  \n", Bom + "{}\n", Bom + "{ \"DiagN\" : \"0\" }\n",
                                 Bom + "{ \"DiagN\" : 1, \"PVN\" : 2 }\n", Bom + "{ \"DiagN\" : \"2\" }\n"};
    for (const auto &Text : Texts) {
        // Fills the project anew before each load, so every load must replace variables, servers
        // and links with none.
        FillSampleProject();
        WriteBytes(Dir / "e.json", Text);
        ASSERT_TRUE(LoadProject(Path("e.json"))) << Text;
        EXPECT_EQ(DiagCount, 1) << Text;
        EXPECT_EQ(CurDiagram, Diagrams[0].get());
        EXPECT_EQ(CurDiagram->ObjectCount, 0);
        EXPECT_EQ(VarCount + ServerCount + LinkCount, 0);
        EXPECT_EQ(ProjectName, "Насос \"Н-1\"") << "absent keys keep their values";
        EXPECT_EQ(ProjectFile, Path("e.json"));
    }
}

// A count of zero means no list whatever the array holds; any other count gives the array's
// length. So PVN 7 over 2 items gives 2 variables, ServerN 0 gives no server, and ObjN 0 gives no
// block.
TEST_F(ProjectFiles, ListsFollowTheArraysNotTheCounts)
{
    WriteBytes(Dir / "c.json",
               Bom + "{ \"DiagN\" : \"1\", \"OrderN\" : \"5\", \"PVN\" : \"7\", \"ServerN\" : \"0\", "
                     "\"Variables\" : [{ \"Name\" : \"a\" }, { \"Name\" : \"b\" }], "
                     "\"Servers\" : [{ \"Name\" : \"S\" }], "
                     "\"Diagrams\" : [{ \"Order\" : \"9\", \"ObjN\" : \"1\", \"Objects\" : "
                     "[{ \"Type\" : \"31\", \"ConnectorN\" : \"1\", \"IntStrN\" : \"5\", "
                     "\"Connectors\" : [{ \"X\" : \"1\" }, { \"X\" : \"2\" }, { \"X\" : \"3\" }], "
                     "\"IntStr\" : [{ \"Line0\" : \"a\" }, { \"Other\" : \"b\" }, { \"Line2\" : \"c\" }], "
                     "\"VisStr\" : [{ \"Line0\" : \"v\" }] }, { \"Type\" : \"51\" }] }, "
                     "{ \"Name\" : \"second\", \"ObjN\" : \"0\", \"Objects\" : [{ \"Type\" : \"11\" }] }] }\n");
    ASSERT_TRUE(LoadProject(Path("c.json")));
    EXPECT_EQ(VarCount, 2);
    EXPECT_EQ(Vars[1]->Name, "b");
    EXPECT_EQ(ServerCount, 0);
    ASSERT_EQ(DiagCount, 2);
    // OrderN 5 moves on by one per diagram read, to 6 and then 7; the second diagram has no Order
    // of its own and takes 7.
    EXPECT_EQ(DiagCounter, 7);
    EXPECT_EQ(Diagrams[0]->Order, 9);
    EXPECT_EQ(Diagrams[1]->Order, 7);
    EXPECT_EQ(Diagrams[1]->Name, "second");
    EXPECT_EQ(Diagrams[1]->ObjectCount, 0);
    const TBDiag &D = *Diagrams[0];
    ASSERT_EQ(D.ObjectCount, 2);
    const TBDiagObject &B = *D.Objects[0];
    EXPECT_EQ(B.Kind, 31);
    ASSERT_EQ(B.ConnectorCount, 3);
    EXPECT_EQ(B.Connectors.size(), 3u);
    EXPECT_EQ(B.Connectors[2].X, 3);
    // The second item has no Line key and is skipped, so IntStrN 5 over three items gives just "a"
    // and "c".
    EXPECT_EQ(B.IntStr, (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(B.VisStr.empty()); // no "VisStrN"
    EXPECT_EQ(B.Width, 20);        // the reader's kind-0 block, as the file has no size
    EXPECT_EQ(D.Objects[1]->Kind, 51);
}

TEST_F(ProjectFiles, NewProjectIsWrittenWithZeroCountsAndNoLists)
{
    // A brand-new project saved whole. The background colour is written as integer text, and the
    // default diagram's name and comment come from the diagram itself.
    ASSERT_TRUE(SaveProject(Path("new")));
    const TBDiag &D = *CurDiagram;
    EXPECT_TRUE(SameText(
        ReadBytes(Path("new.json")),
        Bom + "{ \"Program\" : \"Vorn KDS\", \"Version\" : \"1\", \"Name\" : \"Проект\", \"Comment\" : \"Пример проекта\", "
              "\"Author\" : \"Н/д\", \"ActionsLog\" : \"acts\", \"EventsLog\" : \"events\", \"ActionsExt\" : \"log\", "
              "\"EventsExt\" : \"log\", \"ActionsLogOn\" : \"false\", \"EventsLogOn\" : \"false\", "
              "\"AddDateToLogName\" : \"0\", \"Fon\" : \"" +
            IntToText(ColorFon) +
            "\", \"DiagN\" : \"1\", \"PVN\" : \"0\", \"ServerN\" : \"0\", \"LinkN\" : \"0\", \"Delay\" : \"1000\", "
            "\"OrderN\" : \"1\", \"Diagrams\" : [{ \"Name\" : \"" +
            D.Name + "\", \"Comment\" : \"" + D.Comment +
            "\", \"Order\" : \"1\", \"ObjN\" : \"0\", \"LinkN\" : \"0\" }] }\n"));
}

TEST_F(ProjectFiles, DiagramsKeepTheirOrderAndNumberingGoesOnFromTheFile)
{
    WriteBytes(Dir / "two.json", Bom + "{ \"DiagN\" : \"2\", \"OrderN\" : \"5\", \"Diagrams\" : "
                                       "[{ \"Name\" : \"A\", \"Order\" : \"4\" }, { \"Name\" : \"B\", \"Order\" : \"2\" }] }\n");
    // Diagrams keep their stored order numbers (4, then 2) and are not renumbered; the counter
    // goes from 5 to 7 for the two diagrams read.
    ASSERT_TRUE(LoadProject(Path("two.json")));
    EXPECT_EQ(DiagCounter, 7);
    ASSERT_EQ(DiagCount, 2);
    EXPECT_EQ(Diagrams[0]->Order, 4);
    EXPECT_EQ(Diagrams[1]->Order, 2);
    EXPECT_EQ(Diagrams[1]->Name, "B");
    EXPECT_EQ(CurDiagram, Diagrams[0].get());
}

// The file holds no picture: the block comes back with a control of its own
// that shows none until the block is given one.
TEST_F(ProjectFiles, PictureBlockComesBackWithoutItsPicture)
{
    // Picture controls are made by the fake maker, so the test can count them and read their
    // state.
    UI.MakePicture = std::ref(Pictures);
    CurDiagram->AddObject(40, 50, bkPicture, "Схема");
    TBDiagObject &Saved = *CurDiagram->Objects[0];
    ASSERT_NE(Saved.Image, nullptr);
    Saved.Image->LoadFromFile("scheme.png"); // shown before the save
    Saved.Width = 200;
    Saved.Height = 150;
    Saved.URLpath = "\\docs\\scheme";
    Saved.URLext = "png";
    const std::vector<int32_t> Place = {Saved.X, Saved.Y, Saved.Width, Saved.Height};
    ASSERT_TRUE(SaveProject(Path("picture.json")));

    TRecordingCanvas Canvas;
    UI.Canvas = &Canvas;
    ASSERT_TRUE(LoadProject(Path("picture.json")));
    UI.Canvas = nullptr;
    // The load freed the first control along with the project it belonged to.
    EXPECT_EQ(Pictures.Freed, 1); // the saved block's, with its project
    ASSERT_EQ(CurDiagram->ObjectCount, 1);
    const TBDiagObject &Loaded = *CurDiagram->Objects[0];
    EXPECT_EQ(Loaded.Kind, bkPicture);
    EXPECT_EQ((std::vector<int32_t>{Loaded.X, Loaded.Y, Loaded.Width, Loaded.Height}), Place);
    EXPECT_EQ(Loaded.Text, "Схема");
    EXPECT_EQ(Loaded.URLpath, "\\docs\\scheme");
    EXPECT_EQ(Loaded.URLext, "png");
    // The second control made is the loaded block's own. It has loaded no file, and its bounds are
    // the block's position and size.
    ASSERT_EQ(Pictures.Made.size(), 2u);
    const TFakePicture &Control = *Pictures.Made[1];
    EXPECT_EQ(Loaded.Image.get(), &Control);
    // 3 is the fitting value the control is checked to have after the load.
    EXPECT_EQ(Control.Fitting, 3);
    EXPECT_TRUE(Control.Loaded.empty());
    EXPECT_EQ((std::vector<int32_t>{Control.Left, Control.Top, Control.Width, Control.Height}), Place);
}

// A case block rebuilt with fewer exits leaves links to exits it no longer
// has: such a file loads, and the link is drawn as not attached there.
TEST_F(ProjectFiles, LinkToAnExitTheBlockLacksLoadsAndDraws)
{
    // Connector indices 7, -3 and the largest int32 refer to exits the blocks do not have.
    WriteBytes(Dir / "exits.json",
               Bom + "{ \"DiagN\" : \"1\", \"Diagrams\" : [{ \"ObjN\" : \"2\", \"LinkN\" : \"2\", \"Objects\" : "
                     "[{ \"Type\" : \"11\", \"X\" : \"20\", \"Y\" : \"10\", \"Width\" : \"100\", \"Height\" : \"30\" }, "
                     "{ \"Type\" : \"12\", \"X\" : \"20\", \"Y\" : \"120\", \"Width\" : \"100\", \"Height\" : \"30\", "
                     "\"ConnectorN\" : \"1\", \"Connectors\" : [{ \"X\" : \"70\", \"Y\" : \"120\" }] }], \"Links\" : "
                     "[{ \"ObjectStart\" : \"0\", \"ConnectorStart\" : \"7\", \"ObjectEnd\" : \"1\", \"ConnectorEnd\" : \"-3\" }, "
                     "{ \"ObjectStart\" : \"1\", \"ConnectorStart\" : \"0\", \"ObjectEnd\" : \"0\", \"ConnectorEnd\" : \"2147483647\" }] }] }\n");
    TRecordingCanvas Canvas;
    UI.Canvas = &Canvas;
    ASSERT_TRUE(LoadProject(Path("exits.json")));
    ASSERT_EQ(CurDiagram->LinkCount, 2);
    // Such indices are kept as written, and drawing the diagram afterwards still produces calls.
    EXPECT_EQ(CurDiagram->Links[0]->ConnectorStart, 7);
    EXPECT_EQ(CurDiagram->Links[1]->ConnectorEnd, 2147483647);
    for (auto &B : CurDiagram->Objects)
        B->UpdateGeometry();
    CurDiagram->Redraw();
    EXPECT_FALSE(Canvas.Calls.empty());
    UI.Canvas = nullptr;
}

TEST_F(ProjectFiles, LargeProjectComesBackAsItWasSavedAndIsWrittenAgainByteForByte)
{
    FillLargeProject();
    const std::string Before = StateText();
    ASSERT_TRUE(SaveProject(Path("large.json")));
    const std::string Saved = ReadBytes(Path("large.json"));
    // Over a megabyte, so the reader and writer are tried on a large file.
    ASSERT_GT(Saved.size(), 1000000u);

    NewProject();
    ASSERT_TRUE(LoadProject(Path("large.json")));
    EXPECT_TRUE(SameText(StateText(), Before));

    // Loading numbers the diagrams on from the stored counter: that alone differs.
    ASSERT_TRUE(SaveProject(Path("again.json")));
    std::string Again = ReadBytes(Path("again.json"));
    const std::string Order = "\"OrderN\" : \"" + IntToText(DiagCounter) + "\"";
    ASSERT_NE(Again.find(Order), std::string::npos);
    // The save wrote the counter the load moved on; putting back 3, the three diagrams' counter at
    // the first save, must give the first file's bytes.
    Again.replace(Again.find(Order), Order.size(), "\"OrderN\" : \"3\"");
    EXPECT_TRUE(SameText(Again, Saved));
}

// A damaged file whose root holds 200,000 members besides the project's own
// keys, some of them repeated in other cases: the last of each is read.
TEST_F(ProjectFiles, FileOfManyMembersIsReadCorrectly)
{
    std::string Text = Bom + "{ \"Program\" : \"Vorn KDS\", \"Name\" : \"first\", \"PVN\" : \"1\", "
                             "\"Variables\" : [{ \"Name\" : \"a\", \"Value\" : \"1.5\" }]";
    for (int32_t I = 0; I < 200000; ++I)
        Text += ", \"key" + std::to_string(I) + "\" : \"" + std::to_string(I % 10) + "\"";
    // Upper-case NAME, given after Name, wins; DIAGRAMS in capitals is read as the diagram list.
    Text += ", \"NAME\" : \"last\", \"DiagN\" : \"1\", \"Delay\" : \"250\", \"DIAGRAMS\" : [{ \"Name\" : \"D\", "
            "\"ObjN\" : \"1\", \"Objects\" : [{ \"Type\" : \"11\", \"Text\" : \"Начало\" }] }] }\n";
    WriteBytes(Dir / "many.json", Text);

    ASSERT_TRUE(LoadProject(Path("many.json")));
    EXPECT_EQ(ProjectName, "last");
    EXPECT_EQ(BlockDelay, 250);
    ASSERT_EQ(VarCount, 1);
    EXPECT_EQ(Vars[0]->Value, 1.5);
    ASSERT_EQ(DiagCount, 1);
    EXPECT_EQ(CurDiagram->Name, "D");
    ASSERT_EQ(CurDiagram->ObjectCount, 1);
    EXPECT_EQ(CurDiagram->Objects[0]->Text, "Начало");
}

// Integers are read in place when plain; every text must still come out as
// TextToInt gives it.
TEST_F(ProjectFiles, IntegersReadAsTextToIntReadsThem)
{
    // Plain, signed, padded, fractional, empty and out-of-range texts, to compare the load's
    // integer reading with TextToInt.
    const char *const Texts[] = {"0",   "-0",  "007",        "-12",         "2147483647", "-2147483648", "2147483648",
                                 "-2147483649", "99999999999", " 12", "1.9", "-1.9", "12abc", "", "-", "+5", "1e3", "--4"};
    for (const char *Delay : Texts) {
        // Reset before each load, so a load that left the delay alone would show as 777.
        BlockDelay = 777;
        WriteBytes(Dir / "int.json", Bom + "{ \"Delay\" : \"" + Delay + "\" }\n");
        int32_t Expected = 0;
        try {
            Expected = TextToInt(Delay);
        } catch (const EConvertError &) {
            // Where TextToInt throws, the load must throw the same EConvertError, not substitute a
            // value.
            EXPECT_THROW(LoadProject(Path("int.json")), EConvertError) << Delay;
            continue;
        }
        ASSERT_TRUE(LoadProject(Path("int.json"))) << Delay;
        EXPECT_EQ(BlockDelay, Expected) << Delay;
    }
}

namespace {

// Compares the bits, so -0.0 differs from 0.0, while any NaN matches any other NaN.
bool SameDouble(double A, double B) { return std::isnan(A) ? std::isnan(B) : std::memcmp(&A, &B, sizeof A) == 0; }

// The file of a load saved again, with the counter the load moved on put back.
std::string WithOrderN(std::string Text, const std::string &OrderN)
{
    const size_t At = Text.find("\"OrderN\" : \"");
    if (At == std::string::npos)
        return Text;
    // 12 is the length of the key with its opening quote, so the digits up to the next quote are
    // replaced.
    const size_t From = At + 12;
    return Text.replace(From, Text.find('"', From) - From, OrderN);
}

} // namespace

// A setpoint must reach the plant as it was typed, however often the project
// is saved and opened: every double, the largest, the smallest and those that
// are no numbers included.
TEST_F(ProjectFiles, VariableValuesComeBackAsTheSameDoubles)
{
    const double Max = std::numeric_limits<double>::max();
    const double Inf = std::numeric_limits<double>::infinity();
    const double Values[] = {123456, 222.65, 1.0 / 3, 2.5,  -0.0, Max, -Max, std::numeric_limits<double>::denorm_min(),
                             1e-7,   Inf,    -Inf,    std::numeric_limits<double>::quiet_NaN()};
    for (size_t I = 0; I < std::size(Values); ++I)
        AddVariable("v" + std::to_string(I), 0, "", Values[I]);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    AddLink("PLC", "v0", "ns=2;s=SP", ld_ToOPC);
    CurDiagram->Name = "Главная";
    // Saved and loaded once with each decimal separator; the separator appears in the file's
    // numbers.
    for (char Sep : {'.', ','}) {
        DecimalSep = Sep;
        ASSERT_TRUE(SaveProject(Path("values.json")));
        const std::string Saved = ReadBytes(Path("values.json"));
        // A whole number is written without a fraction, and 2.5 uses the current separator.
        EXPECT_NE(Saved.find("\"Value\" : \"123456\""), std::string::npos);
        EXPECT_NE(Saved.find(std::string("\"Value\" : \"2") + Sep + "5\""), std::string::npos);

        ASSERT_TRUE(LoadProject(Path("values.json"))) << Sep;
        ASSERT_EQ(VarCount, int32_t(std::size(Values)));
        for (size_t I = 0; I < std::size(Values); ++I)
            EXPECT_TRUE(SameDouble(Vars[I]->Value, Values[I])) << Sep << ' ' << Vars[I]->Value;
        EXPECT_EQ(ServerCount, 1);
        EXPECT_EQ(LinkCount, 1);
        EXPECT_EQ(CurDiagram->Name, "Главная");
        EXPECT_EQ(ProjectFile, Path("values.json"));
        ASSERT_TRUE(SaveProject(Path("again.json")));
        // Saving again gives the same bytes once the counter the load moved on is put back.
        EXPECT_TRUE(SameText(ReadBytes(Path("again.json")), WithOrderN(Saved, IntToText(DiagCounter))));
    }
}

// Files written before values were stored exactly: the 4-digit text of the
// largest doubles lies past the range, the values that are no numbers were
// written as words. The whole file opens.
TEST_F(ProjectFiles, OlderFilesWithValuesPastTheRangeOpenWhole)
{
    WriteBytes(Dir / "old.json",
               Bom + "{ \"PVN\" : \"5\", \"ServerN\" : \"1\", \"LinkN\" : \"1\", \"DiagN\" : \"1\", \"Variables\" : "
                     "[{ \"Name\" : \"big\", \"Value\" : \"1.798E308\" }, { \"Name\" : \"low\", \"Value\" : \"-1.798E308\" }, "
                     "{ \"Name\" : \"inf\", \"Value\" : \"-INF\" }, { \"Name\" : \"nan\", \"Value\" : \"NAN\" }, "
                     "{ \"Name\" : \"ru\", \"Value\" : \"2,346E5\" }], \"Servers\" : [{ \"Name\" : \"PLC\" }], "
                     "\"Links\" : [{ \"VarName\" : \"big\" }], \"Diagrams\" : [{ \"Name\" : \"Main\" }] }\n");
    ASSERT_TRUE(LoadProject(Path("old.json")));
    ASSERT_EQ(VarCount, 5);
    // The over-range 1.798E308 loads as the largest double and its negative as the lowest; words
    // give infinity and NaN.
    EXPECT_EQ(Vars[0]->Value, std::numeric_limits<double>::max());
    EXPECT_EQ(Vars[1]->Value, -std::numeric_limits<double>::max());
    EXPECT_EQ(Vars[2]->Value, -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(Vars[3]->Value));
    // A decimal comma is accepted: 2,346E5 gives 234600.
    EXPECT_EQ(Vars[4]->Value, 234600);
    EXPECT_EQ(ServerCount, 1);
    EXPECT_EQ(LinkCount, 1);
    ASSERT_EQ(DiagCount, 1);
    EXPECT_EQ(CurDiagram->Name, "Main");
    EXPECT_EQ(ProjectFile, Path("old.json"));
}

// A server may send a string tag in another code page; the texts of a
// project may hold any bytes. The file is always UTF-8 that opens again.
TEST_F(ProjectFiles, BytesThatAreNoUtf8AreSavedAsReplacementCharacters)
{
    const std::string Cp1251 = "\xCD\xE0\xF1\xEE\xF1"; // "Насос"
    // The UTF-8 form of the replacement character U+FFFD.
    const std::string R = "\xEF\xBF\xBD";
    AddVariable("p\xFF", 0, "", 1);
    AddServerUA("PLC", "opc.tcp://127.0.0.1:4840", 500);
    AddLink("PLC", "p\xFF", "ns=2;s=Name", ld_ToVar);
    Links[0]->Value = Cp1251;
    CurDiagram->Name = "Sub\xC0";
    ASSERT_TRUE(SaveProject(Path("bytes.json")));
    const std::string Saved = ReadBytes(Path("bytes.json"));
    EXPECT_TRUE(IsValidUtf8(Saved));

    ASSERT_TRUE(LoadProject(Path("bytes.json")));
    ASSERT_EQ(LinkCount, 1);
    // Each of the five bytes that is no UTF-8 becomes one replacement character, as does 0xFF in
    // the variable's name and 0xC0 in the diagram's name.
    EXPECT_EQ(Links[0]->Value, R + R + R + R + R);
    EXPECT_EQ(Links[0]->VarName, "p" + R);
    EXPECT_EQ(Vars[0]->Name, "p" + R);
    EXPECT_EQ(CurDiagram->Name, "Sub" + R);
    ASSERT_TRUE(SaveProject(Path("again.json")));
    // Once replaced, the text is valid UTF-8 and saves again unchanged.
    EXPECT_TRUE(SameText(ReadBytes(Path("again.json")), WithOrderN(Saved, IntToText(DiagCounter))));
}

// The counter of diagrams read at its top: loading and New after it keep it
// there instead of wrapping round to negative numbers.
TEST_F(ProjectFiles, DiagramCounterAtItsTopStaysThere)
{
    const int32_t Top = std::numeric_limits<int32_t>::max();
    WriteBytes(Dir / "top.json", Bom + "{ \"DiagN\" : \"1\", \"OrderN\" : \"2147483647\", \"Diagrams\" : "
                                       "[{ \"Name\" : \"A\", \"Order\" : \"9\" }] }\n");
    // The stored counter is already at the top; reading one diagram leaves it there, and the
    // diagram keeps its own Order 9.
    ASSERT_TRUE(LoadProject(Path("top.json")));
    EXPECT_EQ(DiagCounter, Top);
    ASSERT_EQ(DiagCount, 1);
    EXPECT_EQ(Diagrams[0]->Order, 9);

    NewProject();
    EXPECT_EQ(DiagCounter, Top);
    ASSERT_EQ(DiagCount, 1);
    // New diagrams after that take the top value as their order.
    EXPECT_EQ(Diagrams[0]->Order, Top);
    AddDiagrams(2);
    EXPECT_EQ(Diagrams[2]->Order, Top);

    ASSERT_TRUE(SaveProject(Path("again.json")));
    ASSERT_TRUE(LoadProject(Path("again.json")));
    EXPECT_EQ(DiagCounter, Top);
    EXPECT_EQ(DiagCount, 3);
    EXPECT_EQ(Diagrams[0]->Order, Top);
}

namespace {

// Awkward texts and numbers of every kind for generated projects.
class TGenerator {
public:
    // A fixed seed makes every run generate the same projects, so a failing round can be
    // reproduced by its number.
    explicit TGenerator(uint64_t Seed) : Rng(Seed) {}

    // Both bounds are inclusive.
    int32_t Int(int32_t Low, int32_t High) { return std::uniform_int_distribution<int32_t>(Low, High)(Rng); }
    int32_t AnyInt() { return Int(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()); }
    bool Bool() { return Int(0, 1) == 1; }

    // Quotes, backslashes, controls, Cyrillic, characters outside the basic
    // plane, and bytes that are no UTF-8.
    std::string Text()
    {
        static const char *const Pieces[] = {"\"", "\\", "\n", "\t", "\x01", "/", "Насос", "€", "\xF0\x9F\x98\x80",
                                             "\xCD\xE0", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xFF", "x := 1,5",
                                             "\\u0041", "{ }", "[", ":", " "};
        std::string Out;
        // Up to six pieces; one time in five a piece is a single random byte from 0 to 255, NUL
        // included.
        for (int32_t N = Int(0, 6); N > 0; --N) {
            if (Int(0, 4) == 0)
                Out += std::string(1, char(Int(0, 255)));
            else
                Out += Pieces[size_t(Int(0, int32_t(std::size(Pieces)) - 1))];
        }
        return Out;
    }

    // Any bit pattern: subnormals, infinities, NaNs with payloads among them.
    double Number()
    {
        static const double Special[] = {0.0, -0.0, 123456, 222.65, 1.0 / 3, 1e-7, 9999.9};
        // One time in four a listed value; otherwise 64 random bits taken as a double.
        if (Int(0, 3) == 0)
            return Special[size_t(Int(0, int32_t(std::size(Special)) - 1))];
        uint64_t Bits = std::uniform_int_distribution<uint64_t>()(Rng);
        double X;
        std::memcpy(&X, &Bits, sizeof X);
        return X;
    }

private:
    std::mt19937_64 Rng;
};

// Fills every stored field with generated texts and numbers; delays, ports, colours and other int
// fields range over all of int32.
void FillGeneratedProject(TGenerator &G)
{
    ProjectName = G.Text();
    ProjectComment = G.Text();
    ProjectAuthor = G.Text();
    ActsLogName = G.Text();
    EventsLogName = G.Text();
    ActsLogExt = G.Text();
    EventsLogExt = G.Text();
    ActsLogOn = G.Bool();
    EventsLogOn = G.Bool();
    AddDateToLogName = G.Int(0, 1);
    ColorFon = TColor(G.AnyInt());
    BlockDelay = G.AnyInt();
    for (int32_t I = G.Int(0, 6); I > 0; --I)
        AddVariable(G.Text(), G.Int(0, 4), G.Text(), G.Number());
    for (int32_t I = G.Int(0, 2); I > 0; --I) {
        AddServerUA(G.Text(), G.Text(), G.AnyInt());
        TServerProp &S = *Servers.back();
        S.IP = G.Text();
        S.Port = G.AnyInt();
        // "Internal" is written but by design never read back.
        const TProtocolOPC Protocols[] = {ptOPCDA, ptOPCUA, ptMQTT, ptOPCPI, ptNone};
        S.Protocol = Protocols[size_t(G.Int(0, 4))];
    }
    for (int32_t I = G.Int(0, 4); I > 0; --I) {
        AddLink(G.Text(), G.Text(), G.Text(), TLinkDir(G.Int(0, 2)));
        Links.back()->Value = G.Text();
    }
    const int32_t Kinds[] = {11, 12, 13, 21, 22, 31, 32, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55, 61, 62, 71, 72, 73};
    // Zero to two diagrams added to the first, each with up to five blocks.
    AddDiagrams(G.Int(0, 2));
    for (auto &D : Diagrams) {
        D->Name = G.Text();
        D->Comment = G.Text();
        const int32_t Blocks = G.Int(0, 5);
        for (int32_t B = 0; B < Blocks; ++B) {
            D->AddObject(10 + B * 150, 10 + G.Int(0, 500), Kinds[size_t(G.Int(0, int32_t(std::size(Kinds)) - 1))],
                         G.Text());
            TBDiagObject &Obj = *D->Objects.back();
            Obj.Active = G.Int(0, 3);
            Obj.Color = TColor(G.AnyInt());
            Obj.Delay = G.AnyInt();
            Obj.UseDelay = G.Bool();
            Obj.UseSound = G.Bool();
            Obj.Typ2 = G.AnyInt();
            Obj.SpecialInt = G.AnyInt();
            Obj.URLpath = G.Text();
            Obj.URLext = G.Text();
            for (int32_t L = G.Int(0, 3); L > 0; --L)
                Obj.IntStr.push_back(G.Text());
            for (int32_t L = G.Int(0, 3); L > 0; --L)
                Obj.VisStr.push_back(G.Text());
            for (auto &C : Obj.Connectors)
                C.Text = G.Text();
            Obj.UpdateGeometry();
        }
        // Links are added only when the diagram has blocks, since the start is one of them; the
        // end may be -1, unattached.
        for (int32_t L = Blocks > 0 ? G.Int(0, 4) : 0; L > 0; --L) {
            D->AddLink(G.Int(0, Blocks - 1), 1);
            TBDiagLink &Link = *D->Links.back();
            Link.Text = G.Text();
            Link.ObjectEnd = G.Int(-1, Blocks - 1);
            Link.ConnectorEnd = 0;
        }
        D->Redraw();
    }
}

} // namespace

// Projects generated with every stored field filled with awkward texts and
// numbers: each is saved, opened and saved again to the same bytes (but for
// the diagram counter, which a load moves on), and opened again to the same
// project; the values are the doubles saved.
TEST_F(ProjectFiles, GeneratedProjectsSaveOpenAndSaveAgainToTheSameBytes)
{
    TGenerator G(20251213);
    // 300 rounds, alternating the decimal separator, and the first fault in a round stops the
    // test.
    for (int32_t Round = 0; Round < 300; ++Round) {
        NewProject();
        DecimalSep = Round % 2 ? ',' : '.';
        FillGeneratedProject(G);
        // The values are taken before the save, to compare them bit for bit after the load.
        std::vector<double> Values;
        for (const auto &V : Vars)
            Values.push_back(V->Value);
        ASSERT_TRUE(SaveProject(Path("first.json"))) << Round;
        const std::string First = ReadBytes(Path("first.json"));
        ASSERT_TRUE(IsValidUtf8(First)) << Round;

        NewProject();
        ASSERT_TRUE(LoadProject(Path("first.json"))) << Round;
        ASSERT_EQ(Vars.size(), Values.size()) << Round;
        for (size_t I = 0; I < Values.size(); ++I)
            EXPECT_TRUE(SameDouble(Vars[I]->Value, Values[I])) << Round << ": " << Values[I] << " " << Vars[I]->Value;
        const std::string Loaded = StateText();
        ASSERT_TRUE(SaveProject(Path("second.json"))) << Round;
        const std::string Second = ReadBytes(Path("second.json"));
        // The first file with the moved counter put back must equal the second.
        ASSERT_TRUE(SameText(Second, WithOrderN(First, IntToText(DiagCounter)))) << Round;

        NewProject();
        ASSERT_TRUE(LoadProject(Path("second.json"))) << Round;
        // Loading the second file must give the state the first load gave.
        ASSERT_TRUE(SameText(StateText(), Loaded)) << Round;
    }
}

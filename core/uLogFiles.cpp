#include "uLogFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "uBDiag.h"
#include "uCoreUI.h"
#include "uKDSCore.h"
#include "uTextHelpers.h"

const char *const IniFileName = "devavez.ini";

TStartDetached StartDetached = StartDetachedProcess;

namespace {

bool IsSeparator(char C) { return C == '\\' || C == '/'; }

// Whether Path lies inside Folder: Folder (Latin letters in any case) is its
// leading part and a separator follows it.
bool InFolder(const std::string &Path, const std::string &Folder)
{
    if (Folder.empty() || Path.size() <= Folder.size())
        return false;
    for (size_t I = 0; I < Folder.size(); ++I)
        if (LowerAsciiChar(Path[I]) != LowerAsciiChar(Folder[I]))
            return false;
    return IsSeparator(Folder.back()) || IsSeparator(Path[Folder.size()]);
}

std::string WithExtension(const std::string &Path, const std::string &Ext)
{
    // A file without an extension keeps its name; "name." would be another file.
    return Ext.empty() ? Path : Path + "." + Ext;
}

// One of the two logs: its settings and its writer, and whether its failure
// was already shown in this run.
struct TLog {
    const bool &On;
    const std::string &Name;
    const std::string &Ext;
    TxtFile &File;
    const char *Separator; // between the time stamp and the message
    bool Reported = false;
    bool LastCut = false; // the last write failed, perhaps midway through its line
};

TLog ActsLog{ActsLogOn, ActsLogName, ActsLogExt, ActsLogFile, " "};
TLog EventsLog{EventsLogOn, EventsLogName, EventsLogExt, EventsLogFile, ": "};

void ReportLog(TLog &Log, const std::string &Text)
{
    if (Log.Reported)
        return;
    Log.Reported = true;
    if (CoreUI)
        CoreUI->ShowError(Text);
}

enum class TFileEnd { LineEnd, InsideALine, Unknown };

// How the file being written ends. Only a file on disk can end inside a line;
// the writer may be unable to read it, so it is read through a descriptor of
// its own, which reaches the same file even after a rename.
TFileEnd FileEnd(std::FILE *File)
{
    const int Fd = ::fileno(File);
    struct stat St {};
    if (::fstat(Fd, &St) != 0)
        return TFileEnd::Unknown;
    if (!S_ISREG(St.st_mode) || St.st_size == 0)
        return TFileEnd::LineEnd;
    const std::string Self = "/proc/self/fd/" + std::to_string(Fd);
    const int Reader = ::open(Self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (Reader < 0)
        return TFileEnd::Unknown;
    char Last = 0;
    const bool Read = ::pread(Reader, &Last, 1, St.st_size - 1) == 1;
    ::close(Reader);
    return !Read ? TFileEnd::Unknown : Last == '\n' ? TFileEnd::LineEnd : TFileEnd::InsideALine;
}

// An entry is a whole line or none. A write the disk cut short leaves part of
// its line; the next entry then starts on a line of its own, whichever copy
// of the program cut it (several may append to one log). The part stays where
// it is: cutting the file back could take lines other copies wrote since.
bool NeedsLineBreak(const TLog &Log)
{
    switch (FileEnd(Log.File.FileVar)) {
    case TFileEnd::LineEnd: return false;
    case TFileEnd::InsideALine: return true;
    case TFileEnd::Unknown: break;
    }
    return Log.LastCut;
}

void WriteLog(TLog &Log, const std::string &Message)
{
    if (!Log.On)
        return;
    // A failed open is not final: the file may be reachable again by now.
    if (Log.File.Mode == 255)
        Log.File.Init();
    if (Log.File.Mode != 1) {
        const std::string FileName = LogFileName(Log.Name, Log.Ext);
        Log.File.OpenWrite(FileName);
        if (Log.File.Mode != 1) {
            ReportLog(Log, "Не удалось открыть файл журнала \"" + FileName + "\": " + std::strerror(errno));
            return;
        }
    }
    try {
        const char *Start = NeedsLineBreak(Log) ? "\n" : "";
        Log.File.WriteLine(Start + DateTimeStamp() + Log.Separator + Message);
        Log.LastCut = false;
    } catch (const std::exception &E) {
        Log.LastCut = true;
        ReportLog(Log, "Не удалось записать в файл журнала \"" + Log.File.FileName + "\": " + E.what());
    }
}

std::string CloseLog(TLog &Log)
{
    if (Log.File.Mode == 255) {
        Log.File.Init();
        return "";
    }
    try {
        Log.File.Close();
    } catch (const std::exception &E) {
        return "Не удалось закрыть файл журнала \"" + Log.File.FileName + "\": " + E.what();
    }
    return "";
}

} // namespace

std::string ProjectPath(const std::string &Name)
{
    if (Name.empty() || Name[0] != '\\')
        return Name;
    const std::string Rest = Name.substr(1);
    if (ProjectDir.empty())
        return Rest;
    return IsSeparator(ProjectDir.back()) ? ProjectDir + Rest : ProjectDir + "/" + Rest;
}

std::string LogFileName(const std::string &Name, const std::string &Ext)
{
    std::string FileName = ProjectPath(Name);
    if (AddDateToLogName == 1)
        FileName += DateCode(-1, 0, 0);
    return WithExtension(FileName, Ext);
}

void LogAction(const std::string &Message) { WriteLog(ActsLog, Message); }

void LogEvent(const std::string &Message) { WriteLog(EventsLog, Message); }

std::string CloseLogs()
{
    const std::string Acts = CloseLog(ActsLog);
    const std::string Events = CloseLog(EventsLog);
    if (Acts.empty() || Events.empty())
        return Acts + Events;
    return Acts + "\n" + Events;
}

void ResetLogReports()
{
    ActsLog.Reported = false;
    EventsLog.Reported = false;
}

void ReadIniFile(const std::string &FileName)
{
    std::ifstream In(FileName);
    if (!In)
        return;
    std::string Line;
    while (std::getline(In, Line)) {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        StrVector Tokens;
        int32_t Count = 0;
        SplitByChars(Line, "=", Tokens, Count);
        // A key without a value changes nothing.
        if (Count < 2)
            continue;
        if (Tokens[0] == "ColorFon")
            ColorFon = TextToInt(Tokens[1]);
        else if (Tokens[0] == "ColorMarked")
            ColorMarked = TextToInt(Tokens[1]);
    }
    IniFound = 1;
}

void MakeRelativeLink(const std::string &Path, std::string &LinkPath, std::string &LinkExt)
{
    std::string Rest = Path;
    if (InFolder(Path, ProjectDir))
        Rest = "\\" + Path.substr(IsSeparator(ProjectDir.back()) ? ProjectDir.size() : ProjectDir.size() + 1);
    // The extension is looked for in the file's own name only, never in a folder.
    const size_t Slash = Rest.find_last_of("\\/");
    const size_t NameStart = Slash == std::string::npos ? 0 : Slash + 1;
    const size_t Dot = Rest.rfind('.');
    const bool HasExt = Dot != std::string::npos && Dot >= NameStart;
    const std::string Name = Rest.substr(NameStart, HasExt ? Dot - NameStart : std::string::npos);
    LinkExt = HasExt ? Rest.substr(Dot + 1) : "";
    // A bare file name lies in the project folder.
    LinkPath = (Slash == std::string::npos ? std::string("\\") : Rest.substr(0, NameStart)) + Name;
}

std::string MakeAbsoluteLink(const std::string &LinkPath, const std::string &LinkExt)
{
    return WithExtension(ProjectPath(LinkPath), LinkExt);
}

void OpenDocumentLink(const std::string &LinkPath, const std::string &LinkExt)
{
    if (LinkPath.empty())
        return;
    std::string FileName = MakeAbsoluteLink(LinkPath, LinkExt);
    // Otherwise the opener would take the name for one of its options.
    if (FileName[0] == '-')
        FileName = "./" + FileName;
    if (StartDetached)
        StartDetached({"xdg-open", FileName});
}

void OpenBlockDocument(int32_t Index)
{
    if (const TBDiagObject *Block = CurDiagram ? CurDiagram->Object(Index) : nullptr)
        OpenDocumentLink(Block->URLpath, Block->URLext);
}

void OpenCurrentBlockDocument()
{
    if (CurDiagram)
        OpenBlockDocument(CurDiagram->SelObject);
}

void StartDetachedProcess(const std::vector<std::string> &Args)
{
    if (Args.empty())
        return;
    std::vector<char *> Argv;
    for (const std::string &Arg : Args)
        Argv.push_back(const_cast<char *>(Arg.c_str()));
    Argv.push_back(nullptr);
    // The started program is handed to init through an intermediate child
    // that ends at once, so it never stays behind as a zombie of ours.
    const pid_t Child = fork();
    if (Child < 0)
        return;
    if (Child == 0) {
        if (fork() == 0) {
            setsid();
            execvp(Argv[0], Argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
}

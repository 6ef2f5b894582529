#include "uJSON.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "uTextHelpers.h"

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

bool IsBlankJSON(std::string_view Text)
{
    size_t Start = Text.substr(0, 3) == Utf8Bom ? 3 : 0;
    return Text.find_first_not_of(" \t\r\n", Start) == std::string_view::npos;
}

// The bytes JSON escapes inside strings: the quote, the backslash and the controls.
constexpr std::array<bool, 256> EscapedBytes = [] {
    std::array<bool, 256> Table{};
    for (int C = 0; C < 0x20; ++C)
        Table[size_t(C)] = true;
    Table['"'] = Table['\\'] = true;
    return Table;
}();

bool NeedsEscape(char C) { return EscapedBytes[static_cast<unsigned char>(C)]; }

// The text quoted with JSON's escapes; runs without escapes go in one piece.
// Bytes that are no UTF-8 would make the whole file unreadable: they go in as
// U+FFFD.
void AppendQuoted(std::string &Out, std::string_view Text)
{
    if (!IsValidUtf8(Text)) {
        AppendQuoted(Out, ValidUtf8(Text));
        return;
    }
    static const char Hex[] = "0123456789abcdef";
    Out += '"';
    size_t Run = 0;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        if (!NeedsEscape(C))
            continue;
        Out.append(Text, Run, I - Run);
        Run = I + 1;
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\b': Out += "\\b"; break;
        case '\t': Out += "\\t"; break;
        case '\n': Out += "\\n"; break;
        case '\f': Out += "\\f"; break;
        case '\r': Out += "\\r"; break;
        default:
            Out += "\\u00";
            Out += Hex[(C >> 4) & 0xF];
            Out += Hex[C & 0xF];
        }
    }
    Out.append(Text, Run);
    Out += '"';
}

std::string ErrnoText() { return std::strerror(errno); }

// The whole file, read straight into the text it is returned as.
std::string ReadWholeFile(const std::string &FileName)
{
    int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw EInOutError("Unable to open file \"" + FileName + "\": " + ErrnoText());
    struct stat St {};
    size_t Expected = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) ? static_cast<size_t>(St.st_size) : 0;
    std::string Content(Expected + 1, '\0'); // one byte more shows the end without a second pass
    size_t Done = 0;
    for (;;) {
        if (Done == Content.size())
            Content.resize(Content.size() * 2 + 65536);
        ssize_t N = ::read(Fd, Content.data() + Done, Content.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            std::string Why = ErrnoText();
            ::close(Fd);
            throw EInOutError("Unable to read file \"" + FileName + "\": " + Why);
        }
        if (N == 0)
            break;
        Done += static_cast<size_t>(N);
    }
    ::close(Fd);
    Content.resize(Done);
    return Content;
}

EJSONParser ArraysTooDeep()
{
    return EJSONParser("Ошибка: массивы JSON вложены глубже " + std::to_string(JSONMaxArrayNesting) + " уровней");
}

// Builds a document from the parser's events. The children of the objects
// and arrays still open wait on Pending; when a container closes its children
// move, once, to the end of the node list, side by side. A member's name is
// kept until its value arrives, and later duplicates stay in the list: the
// lookup takes the last one, as the library's own tree would have it.
class TNodeBuilder {
public:
    using TJson = nlohmann::ordered_json;

    TNodeBuilder(std::vector<TJSONNode> &ANodes, std::string &AChars, bool ALowerKeys)
        : Nodes(ANodes), Chars(AChars), LowerKeys(ALowerKeys)
    {
    }

    bool null() { return Scalar(); }
    bool boolean(bool) { return Scalar(); }
    bool number_integer(TJson::number_integer_t) { return Scalar(); }
    bool number_unsigned(TJson::number_unsigned_t) { return Scalar(); }
    bool number_float(TJson::number_float_t, const TJson::string_t &) { return Scalar(); }
    bool binary(TJson::binary_t &) { return Scalar(); }

    bool string(TJson::string_t &Text)
    {
        TJSONNode &Node = Add(TJSONNode::jkString);
        Node.At = Size32(Chars.size());
        Node.Size = Size32(Text.size());
        Chars += Text;
        return true;
    }

    bool key(TJson::string_t &Name)
    {
        KeyAt = Size32(Chars.size());
        KeyLength = Size32(Name.size());
        Chars += Name;
        if (LowerKeys)
            for (size_t I = KeyAt; I < Chars.size(); ++I)
                Chars[I] = LowerAsciiChar(Chars[I]);
        return true;
    }

    bool start_object(std::size_t) { return Open(TJSONNode::jkObject); }
    bool start_array(std::size_t) { return Open(TJSONNode::jkArray); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &Error)
    {
        throw EJSONParser(Error.what());
    }

    // The one value the text held.
    TJSONNode Result() const { return Pending.empty() ? TJSONNode{} : Pending.front(); }

private:
    static uint32_t Size32(size_t N) { return static_cast<uint32_t>(N); }

    bool Scalar()
    {
        Add(TJSONNode::jkOther);
        return true;
    }

    TJSONNode &Add(TJSONNode::TKind Kind)
    {
        TJSONNode &Node = Pending.emplace_back();
        Node.Kind = Kind;
        Node.KeyAt = KeyAt;
        Node.KeyLength = KeyLength;
        KeyAt = KeyLength = 0;
        return Node;
    }

    bool Open(TJSONNode::TKind Kind)
    {
        if (Starts.size() + 1 > size_t(JSONMaxNesting))
            throw EJSONParser("Ошибка: вложенность JSON глубже " + std::to_string(JSONMaxNesting) + " уровней");
        // Reading a file keeps the array limit of its key recognition.
        if (Kind == TJSONNode::jkArray && LowerKeys && ++Arrays > JSONMaxArrayNesting)
            throw ArraysTooDeep();
        Add(Kind);
        Starts.push_back(Pending.size());
        return true;
    }

    bool Close()
    {
        const size_t First = Starts.back();
        Starts.pop_back();
        TJSONNode &Container = Pending[First - 1];
        if (Container.Kind == TJSONNode::jkArray && LowerKeys)
            --Arrays;
        Container.At = Size32(Nodes.size());
        Container.Size = Size32(Pending.size() - First);
        Nodes.insert(Nodes.end(), Pending.begin() + std::ptrdiff_t(First), Pending.end());
        Pending.resize(First);
        return true;
    }

    std::vector<TJSONNode> &Nodes;
    std::string &Chars;
    const bool LowerKeys;
    std::vector<TJSONNode> Pending;
    std::vector<size_t> Starts; // where the children of each open container begin on Pending
    int32_t Arrays = 0;
    uint32_t KeyAt = 0;
    uint32_t KeyLength = 0;
};

// The node every EnterArray of a member that is no array holds.
const TJSONNode EmptyArray{0, 0, 0, 0, TJSONNode::jkArray};

[[noreturn]] void FailToCreate(const std::string &FileName, const std::string &Why)
{
    throw EInOutError("Unable to create file \"" + FileName + "\": " + Why);
}

// The file a save replaces. A symbolic link stays as the user made it: the
// file it names (through a chain of links) is replaced, in its own folder. A
// link that names no file yet is replaced like any name; one whose file
// cannot be reached is left alone, as a direct write would leave it.
std::string FileToReplace(const std::string &FileName)
{
    struct stat Link {};
    if (::lstat(FileName.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode))
        return FileName;
    char *Resolved = ::realpath(FileName.c_str(), nullptr);
    if (!Resolved) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileName;
        FailToCreate(FileName, ErrnoText());
    }
    std::string Target = Resolved;
    std::free(Resolved);
    return Target;
}

// Gives the new file the old one's owner and group where this process may:
// only root may give a file away, but anyone may keep a group he belongs to.
// Returns the mode the new file takes: the old one's, except that a group
// that could not be kept gains no right by the change: its bits become the
// others', without the set-group bit. (The system itself drops the
// set-user bit when a saver who is not the owner writes the file.)
mode_t KeepOwnership(int Fd, const struct stat &Old)
{
    if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0)
        ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid);
    mode_t Mode = Old.st_mode & 07777;
    struct stat New {};
    if (::fstat(Fd, &New) != 0 || New.st_gid != Old.st_gid)
        Mode = (Mode & ~mode_t(S_ISGID | S_IRWXG)) | ((Mode & S_IRWXO) << 3);
    return Mode;
}

} // namespace

void WriteFileReplacing(const std::string &FileName, const std::string &Bytes)
{
    auto Fail = [&](const std::string &Why) { FailToCreate(FileName, Why); };
    const std::string Target = FileToReplace(FileName);
    struct stat Old {};
    bool Exists = ::stat(Target.c_str(), &Old) == 0;
    // A file the user may not write stays as it is, as a direct write would.
    if (Exists && ::access(Target.c_str(), W_OK) != 0)
        Fail(ErrnoText());

    // The temporary name is short whatever the target's name: a target whose
    // name is as long as the file system allows must still be writable. It
    // stays private until it has the target's owner and mode.
    const std::string Folder = FolderOf(Target);
    std::string TempName;
    int Fd = -1;
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        TempName = Folder + ".devavez-" + std::to_string(::getpid()) + "-" + std::to_string(Try) + ".tmp";
        Fd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Exists ? 0600 : 0666);
        if (Fd < 0 && errno != EEXIST)
            break;
    }
    if (Fd < 0)
        Fail(ErrnoText());

    auto Abandon = [&](const std::string &Why) {
        ::close(Fd);
        ::unlink(TempName.c_str());
        Fail(Why);
    };
    if (Exists && ::fchmod(Fd, KeepOwnership(Fd, Old)) != 0)
        Abandon(ErrnoText());
    size_t Done = 0;
    while (Done < Bytes.size()) {
        ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            Abandon(ErrnoText());
        Done += static_cast<size_t>(N);
    }
    if (::fsync(Fd) != 0)
        Abandon(ErrnoText());
    if (::close(Fd) != 0) {
        ::unlink(TempName.c_str());
        Fail(ErrnoText());
    }
    if (::rename(TempName.c_str(), Target.c_str()) != 0) {
        std::string Why = ErrnoText();
        ::unlink(TempName.c_str());
        Fail(Why);
    }
    // The new name itself reaches the disk with its folder; the file is
    // complete either way, so a failure here changes nothing.
    int DirFd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DirFd >= 0) {
        ::fsync(DirFd);
        ::close(DirFd);
    }
}

void TJSONDoc::ClearCursor()
{
    Objs.fill(nullptr);
    Arrs.fill(nullptr);
}

// ---- Writing ----

void TJSONDoc::Init()
{
    ClearCursor();
    Root = TJSONNode{};
    Root.Kind = TJSONNode::jkObject;
    Objs[1] = &Root;
    Writing = {};
    Writing[1].ItemOpen = true;
    Out.assign(1, '{');
    ArrayNames.clear();
    NameTexts.clear();
    Level = 1;
    MaxLevel = 1;
    Value.clear();
    Count = 0;
}

void TJSONDoc::Done()
{
    ClearCursor();
    Writing = {};
    std::string().swap(Out);
    std::vector<TArrayName>().swap(ArrayNames);
    std::string().swap(NameTexts);
    Root = TJSONNode{};
    std::vector<TJSONNode>().swap(Nodes);
    std::string().swap(Chars);
    Level = 0;
    MaxLevel = 0;
}

void TJSONDoc::AddPair(std::string_view Name, std::string_view PairValue)
{
    if (MaxLevel == 0 || Level < 1 || !Writing[Level].ItemOpen)
        return;
    TWriteLevel &Object = Writing[Level];
    // Straight onto the text: a name given twice is written twice.
    Out += Object.HasMembers ? ", " : " ";
    Object.HasMembers = true;
    AppendQuoted(Out, Name);
    Out += " : ";
    AppendQuoted(Out, PairValue);
}

void TJSONDoc::BeginArray()
{
    if (MaxLevel == 0 || MaxLevel >= JSONMaxLevel)
        return;
    TWriteLevel &Array = Writing[++Level];
    Array = {};
    Array.ArrayAt = Out.size();
    Array.NameSlot = ArrayNames.size();
    ArrayNames.push_back({Out.size(), 0, 0});
    Out += '[';
    MaxLevel = std::max(MaxLevel, Level);
}

void TJSONDoc::NewItem()
{
    if (MaxLevel == 0 || Level < 2)
        return;
    TWriteLevel &Array = Writing[Level];
    if (Array.ItemOpen)
        Out += Array.HasMembers ? " }" : "}";
    Out += Array.HasItems ? ", {" : "{";
    Array.ItemOpen = true;
    Array.HasMembers = false;
    Array.HasItems = true;
}

void TJSONDoc::EndArray(std::string_view Name)
{
    if (MaxLevel == 0 || Level < 2)
        return;
    TWriteLevel &Array = Writing[Level--];
    TWriteLevel &Parent = Writing[Level];
    if (!Parent.ItemOpen) {
        // An array opened between the items of another belongs to nothing.
        Out.resize(Array.ArrayAt);
        ArrayNames.resize(Array.NameSlot);
        return;
    }
    if (Array.ItemOpen)
        Out += Array.HasMembers ? " }" : "}";
    Out += ']';
    TArrayName &Slot = ArrayNames[Array.NameSlot];
    Slot.TextAt = NameTexts.size();
    NameTexts += Parent.HasMembers ? ", " : " ";
    AppendQuoted(NameTexts, Name);
    NameTexts += " : ";
    Slot.TextLength = NameTexts.size() - Slot.TextAt;
    Parent.HasMembers = true;
}

// The text of the root, the names of the arrays put in place; arrays still
// open are not part of it yet.
void TJSONDoc::AppendText(std::string &Into) const
{
    if (MaxLevel == 0)
        return;
    const size_t End = Level >= 2 ? Writing[2].ArrayAt : Out.size();
    size_t From = 0;
    for (const TArrayName &Slot : ArrayNames) {
        if (Slot.At >= End)
            break;
        Into.append(Out, From, Slot.At - From);
        Into.append(NameTexts, Slot.TextAt, Slot.TextLength);
        From = Slot.At;
    }
    Into.append(Out, From, End - From);
    Into += Writing[1].HasMembers ? " }" : "}";
}

std::string TJSONDoc::Text() const
{
    std::string Result;
    Result.reserve(Out.size() + NameTexts.size() + 2);
    AppendText(Result);
    return Result;
}

void TJSONDoc::SaveToFile(const std::string &FileName)
{
    std::string Bytes;
    Bytes.reserve(Out.size() + NameTexts.size() + 6);
    Bytes += Utf8Bom;
    AppendText(Bytes);
    Bytes += '\n';
    WriteFileReplacing(FileName, Bytes);
}

// ---- Reading ----

bool TJSONDoc::LoadFromFile(const std::string &FileName)
{
    const std::string Content = ReadWholeFile(FileName);
    std::string_view Text = Content;
    if (Text.substr(0, 3) == Utf8Bom)
        Text.remove_prefix(3);
    // Names are stored lower-cased: the file's keys match whatever their case.
    return Parse(Text, true);
}

bool TJSONDoc::ParseText(std::string_view Text) { return Parse(Text, false); }

bool TJSONDoc::Parse(std::string_view Text, bool LowerKeys)
{
    ClearCursor();
    Root = TJSONNode{};
    Nodes.clear();
    Chars.clear();
    Level = 0;
    if (IsBlankJSON(Text))
        return false;
    // Positions in the document are 32-bit: no part of it can outgrow its text.
    if (Text.size() > UINT32_MAX)
        throw EJSONParser("Ошибка: текст JSON длиннее " + std::to_string(UINT32_MAX) + " байт");
    Chars.reserve(Text.size());
    TNodeBuilder Builder(Nodes, Chars, LowerKeys);
    try {
        nlohmann::ordered_json::sax_parse(Text.data(), Text.data() + Text.size(), &Builder);
    } catch (...) {
        Nodes.clear();
        Chars.clear();
        throw;
    }
    const TJSONNode Parsed = Builder.Result();
    if (Parsed.Kind != TJSONNode::jkObject) {
        Nodes.clear();
        Chars.clear();
        throw EInvalidCast();
    }
    Root = Parsed;
    Objs[1] = &Root;
    Level = 1;
    return true;
}

std::string TJSONDoc::LowercaseKeys(const std::string &Text)
{
    std::string Result = Text;
    bool InString = false;
    bool KeyMode = true;
    int32_t D = 0;
    std::array<bool, JSONMaxArrayNesting> InArray{};
    std::array<bool, JSONMaxArrayNesting> ItemObject{};
    for (size_t I = 0; I < Text.size(); ++I) {
        char C = Text[I];
        if (InString && C == '\\') {
            ++I; // the escaped byte goes through untouched
            continue;
        }
        if (C == '"')
            InString = !InString;
        if (InString) {
            if (KeyMode)
                Result[I] = LowerAsciiChar(C);
            continue;
        }
        switch (C) {
        case ':':
            KeyMode = false;
            break;
        case '[':
            if (InArray[D]) {
                if (D + 1 >= JSONMaxArrayNesting)
                    throw ArraysTooDeep();
                ++D;
            }
            InArray[D] = true;
            break;
        case ']':
            InArray[D] = false;
            if (D > 0)
                --D;
            break;
        case '{':
            KeyMode = true;
            ItemObject[D] = InArray[D];
            break;
        case '}':
            KeyMode = false;
            if (InArray[D])
                ItemObject[D] = false;
            break;
        case ',':
            KeyMode = InArray[D] ? ItemObject[D] : true;
            break;
        default:
            break;
        }
    }
    return Result;
}

// The last member of that name: a later duplicate wins. Name is compared as
// lower-cased without making a lower-cased copy of it.
const TJSONNode *TJSONDoc::Member(std::string_view Name) const
{
    if (Level < 1 || Level > JSONMaxLevel)
        return nullptr;
    const TJSONNode *Obj = Objs[Level];
    if (!Obj || Obj->Kind != TJSONNode::jkObject)
        return nullptr;
    const TJSONNode *First = Nodes.data() + Obj->At;
    for (const TJSONNode *It = First + Obj->Size; It != First;) {
        --It;
        if (It->KeyLength != Name.size())
            continue;
        const char *Key = Chars.data() + It->KeyAt;
        size_t I = 0;
        while (I < Name.size() && Key[I] == LowerAsciiChar(Name[I]))
            ++I;
        if (I == Name.size())
            return It;
    }
    return nullptr;
}

bool TJSONDoc::EnterArray(std::string_view Name)
{
    if (Level >= JSONMaxLevel)
        return false;
    const TJSONNode *Found = Member(Name);
    if (!Found)
        return false;
    Arrs[Level + 1] = Found->Kind == TJSONNode::jkArray ? Found : &EmptyArray;
    Count = static_cast<int32_t>(Arrs[Level + 1]->Size);
    ++Level;
    Objs[Level] = nullptr;
    return true;
}

void TJSONDoc::SelectItem(int32_t Index)
{
    const TJSONNode *Array = Level >= 2 ? Arrs[Level] : nullptr;
    if (!Array || Index < 0 || static_cast<uint32_t>(Index) >= Array->Size)
        throw std::out_of_range("List index (" + std::to_string(Index) + ") out of bounds");
    const TJSONNode &Element = Nodes[Array->At + static_cast<uint32_t>(Index)];
    if (Element.Kind != TJSONNode::jkObject)
        throw EInvalidCast();
    Objs[Level] = &Element;
}

bool TJSONDoc::LeaveArray()
{
    if (Level <= 1)
        return false;
    --Level;
    return true;
}

bool TJSONDoc::FindValue(std::string_view Name, std::string_view &Found) const
{
    const TJSONNode *Node = Member(Name);
    if (!Node || Node->Kind != TJSONNode::jkString)
        return false;
    Found = std::string_view(Chars.data() + Node->At, Node->Size);
    return true;
}

bool TJSONDoc::ReadValue(std::string_view Name)
{
    Value.clear();
    try {
        std::string_view Found;
        if (!FindValue(Name, Found))
            return false;
        Value.assign(Found);
        return true;
    } catch (...) {
        Value.clear();
        return false;
    }
}

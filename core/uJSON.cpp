#include "uJSON.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "uTextHelpers.h"

namespace {

const char Utf8Bom[] = "\xEF\xBB\xBF";

bool IsBlankJSON(const std::string &Text)
{
    size_t Start = Text.compare(0, 3, Utf8Bom) == 0 ? 3 : 0;
    return Text.find_first_not_of(" \t\r\n", Start) == std::string::npos;
}

// The deepest nesting of objects and arrays outside strings.
int32_t NestingDepth(const std::string &Text)
{
    int32_t Depth = 0, Deepest = 0;
    bool InString = false;
    for (size_t I = 0; I < Text.size(); ++I) {
        char C = Text[I];
        if (InString) {
            if (C == '\\')
                ++I;
            else if (C == '"')
                InString = false;
        } else if (C == '"') {
            InString = true;
        } else if (C == '{' || C == '[') {
            Deepest = std::max(Deepest, ++Depth);
        } else if (C == '}' || C == ']') {
            --Depth;
        }
    }
    return Deepest;
}

void AppendQuoted(std::string &Out, const std::string &Text)
{
    static const char Hex[] = "0123456789abcdef";
    Out += '"';
    for (char C : Text) {
        switch (C) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '\b': Out += "\\b"; break;
        case '\t': Out += "\\t"; break;
        case '\n': Out += "\\n"; break;
        case '\f': Out += "\\f"; break;
        case '\r': Out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(C) < 0x20) {
                Out += "\\u00";
                Out += Hex[(C >> 4) & 0xF];
                Out += Hex[C & 0xF];
            } else {
                Out += C;
            }
        }
    }
    Out += '"';
}

void AppendValue(std::string &Out, const TJSONValue &Value)
{
    if (Value.is_object()) {
        if (Value.empty()) {
            Out += "{}";
            return;
        }
        Out += "{ ";
        bool First = true;
        for (const auto &[Name, Member] : Value.get_ref<const TJSONValue::object_t &>()) {
            if (!First)
                Out += ", ";
            First = false;
            AppendQuoted(Out, Name);
            Out += " : ";
            AppendValue(Out, Member);
        }
        Out += " }";
    } else if (Value.is_array()) {
        Out += '[';
        bool First = true;
        for (const auto &Element : Value) {
            if (!First)
                Out += ", ";
            First = false;
            AppendValue(Out, Element);
        }
        Out += ']';
    } else if (Value.is_string()) {
        AppendQuoted(Out, Value.get_ref<const std::string &>());
    } else {
        Out += Value.dump();
    }
}

std::string ErrnoText() { return std::strerror(errno); }

std::string ReadWholeFile(const std::string &FileName)
{
    int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw EInOutError("Unable to open file \"" + FileName + "\": " + ErrnoText());
    std::string Content;
    char Chunk[65536];
    for (;;) {
        ssize_t N = ::read(Fd, Chunk, sizeof Chunk);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0) {
            std::string Why = ErrnoText();
            ::close(Fd);
            throw EInOutError("Unable to read file \"" + FileName + "\": " + Why);
        }
        if (N == 0)
            break;
        Content.append(Chunk, static_cast<size_t>(N));
    }
    ::close(Fd);
    return Content;
}

} // namespace

std::string JSONText(const TJSONValue &Value)
{
    std::string Out;
    AppendValue(Out, Value);
    return Out;
}

void WriteFileReplacing(const std::string &FileName, const std::string &Bytes)
{
    auto Fail = [&](const std::string &Why) {
        throw EInOutError("Unable to create file \"" + FileName + "\": " + Why);
    };
    struct stat Old {};
    bool Exists = ::stat(FileName.c_str(), &Old) == 0;
    // A file the user may not write stays as it is, as a direct write would.
    if (Exists && ::access(FileName.c_str(), W_OK) != 0)
        Fail(ErrnoText());

    // The temporary name is short whatever the target's name: a target whose
    // name is as long as the file system allows must still be writable.
    const std::string Folder = FolderOf(FileName);
    std::string TempName;
    int Fd = -1;
    for (int Try = 0; Try < 100 && Fd < 0; ++Try) {
        TempName = Folder + ".devavez-" + std::to_string(::getpid()) + "-" + std::to_string(Try) + ".tmp";
        Fd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (Exists && ::fchmod(Fd, Old.st_mode & 07777) != 0)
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
    if (::rename(TempName.c_str(), FileName.c_str()) != 0) {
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
    for (auto &Array : Building)
        Array = nullptr;
}

void TJSONDoc::Init()
{
    ClearCursor();
    Root = TJSONValue::object();
    Objs[1] = &Root;
    Level = 1;
    MaxLevel = 1;
    Value.clear();
    Count = 0;
}

void TJSONDoc::Done()
{
    ClearCursor();
    Root = nullptr;
    Level = 0;
    MaxLevel = 0;
}

void TJSONDoc::AddPair(const std::string &Name, const std::string &PairValue)
{
    if (Level < 1 || !Objs[Level] || !Objs[Level]->is_object())
        return;
    // Straight onto the member list: a name given twice is written twice.
    Objs[Level]->get_ref<TJSONValue::object_t &>().emplace_back(Name, PairValue);
}

void TJSONDoc::BeginArray()
{
    if (MaxLevel == 0 || MaxLevel >= JSONMaxLevel)
        return;
    Building[Level + 1] = TJSONValue::array();
    Arrs[Level + 1] = &Building[Level + 1];
    ++Level;
    Objs[Level] = nullptr;
    MaxLevel = std::max(MaxLevel, Level);
}

void TJSONDoc::NewItem()
{
    if (Level < 2 || Arrs[Level] != &Building[Level])
        return;
    Arrs[Level]->push_back(TJSONValue::object());
    Objs[Level] = &Arrs[Level]->back();
}

void TJSONDoc::EndArray(const std::string &Name)
{
    if (Level < 2 || Arrs[Level] != &Building[Level])
        return;
    int32_t Left = Level--;
    if (Objs[Level] && Objs[Level]->is_object())
        Objs[Level]->get_ref<TJSONValue::object_t &>().emplace_back(Name, std::move(Building[Left]));
    Building[Left] = nullptr;
    Arrs[Left] = nullptr;
    Objs[Left] = nullptr;
}

std::string TJSONDoc::Text() const { return JSONText(Root); }

void TJSONDoc::SaveToFile(const std::string &FileName)
{
    std::string Bytes = Utf8Bom;
    AppendValue(Bytes, Root);
    Bytes += '\n';
    WriteFileReplacing(FileName, Bytes);
}

bool TJSONDoc::LoadFromFile(const std::string &FileName)
{
    std::string Content = ReadWholeFile(FileName);
    if (Content.compare(0, 3, Utf8Bom) == 0)
        Content.erase(0, 3);
    return ParseText(LowercaseKeys(Content));
}

bool TJSONDoc::ParseText(const std::string &Text)
{
    ClearCursor();
    Root = nullptr;
    Level = 0;
    if (IsBlankJSON(Text))
        return false;
    if (NestingDepth(Text) > JSONMaxNesting)
        throw EJSONParser("Ошибка: вложенность JSON глубже " + std::to_string(JSONMaxNesting) + " уровней");
    try {
        Root = TJSONValue::parse(Text);
    } catch (const nlohmann::json::parse_error &E) {
        Root = nullptr;
        throw EJSONParser(E.what());
    }
    if (!Root.is_object()) {
        Root = nullptr;
        throw EInvalidCast();
    }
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
            if (KeyMode && C >= 'A' && C <= 'Z')
                Result[I] = static_cast<char>(C - 'A' + 'a');
            continue;
        }
        switch (C) {
        case ':':
            KeyMode = false;
            break;
        case '[':
            if (InArray[D]) {
                if (D + 1 >= JSONMaxArrayNesting)
                    throw EJSONParser("Ошибка: массивы JSON вложены глубже " +
                                      std::to_string(JSONMaxArrayNesting) + " уровней");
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

TJSONValue *TJSONDoc::Member(const std::string &Name)
{
    if (Level < 1 || Level > JSONMaxLevel)
        return nullptr;
    TJSONValue *Obj = Objs[Level];
    if (!Obj || !Obj->is_object())
        return nullptr;
    auto It = Obj->find(LowerAscii(Name));
    return It == Obj->end() ? nullptr : &*It;
}

bool TJSONDoc::EnterArray(const std::string &Name)
{
    if (Level >= JSONMaxLevel)
        return false;
    TJSONValue *Found = Member(Name);
    if (!Found)
        return false;
    Arrs[Level + 1] = Found->is_array() ? Found : &EmptyArray;
    Count = static_cast<int32_t>(Arrs[Level + 1]->size());
    ++Level;
    Objs[Level] = nullptr;
    return true;
}

void TJSONDoc::SelectItem(int32_t Index)
{
    TJSONValue *Array = Level >= 2 ? Arrs[Level] : nullptr;
    if (!Array || Index < 0 || static_cast<size_t>(Index) >= Array->size())
        throw std::out_of_range("List index (" + std::to_string(Index) + ") out of bounds");
    TJSONValue &Element = (*Array)[static_cast<size_t>(Index)];
    if (!Element.is_object())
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

bool TJSONDoc::ReadValue(const std::string &Name)
{
    Value.clear();
    try {
        const TJSONValue *Found = Member(Name);
        if (!Found || !Found->is_string())
            return false;
        Value = Found->get_ref<const std::string &>();
        return true;
    } catch (...) {
        Value.clear();
        return false;
    }
}

#pragma once
// The one place that touches JSON: a cursor over a JSON document, used to
// write a whole project as one line of text and to read it back with keys
// matched without regard to case.
//
// Positions are levels: level 1 is the root object, every array opened or
// entered adds one level holding that array and its current item. Levels are
// numbered from 1 so that Objs[Level] and Arrs[Level] read as they are used.
//
// Writing goes straight to text: nothing is built only to be written. Reading
// parses into a compact tree of our own that keeps the members in file order;
// finding a member never depends on how many members came before it, so a
// file of any shape loads in time linear in its size.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Malformed JSON text (carries the parser's message), or nesting too deep.
class EJSONParser : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of another kind than the one asked for: a root that is no object,
// an array element that is no object.
class EInvalidCast : public std::runtime_error {
public:
    EInvalidCast() : std::runtime_error("Invalid type cast") {}
};

constexpr int32_t JSONMaxLevel = 10;
// Arrays nested deeper than this are refused when a file is read.
constexpr int32_t JSONMaxArrayNesting = 11;
// Objects and arrays together: every array level may hold objects that hold
// the next array, plus the root object.
constexpr int32_t JSONMaxNesting = 2 * JSONMaxArrayNesting + 1;

// One value of a parsed document. The members of an object and the elements
// of an array lie side by side in the document's node list, so that an item
// is found by its index and the members of an object are scanned in place.
struct TJSONNode {
    enum TKind : uint8_t { jkString, jkObject, jkArray, jkOther }; // other: a number, a Boolean, null
    uint32_t KeyAt = 0;     // the member's name in the document's character store
    uint32_t KeyLength = 0;
    uint32_t At = 0;        // a string: its first character in the store; an object or array: its first child node
    uint32_t Size = 0;      // a string: its length in bytes; an object or array: its number of children
    TKind Kind = jkOther;
};

struct TJSONDoc {
    // While reading: the current object of each level (1..10, [1] is the
    // root) and the array held by each level above the root (2..10).
    std::array<const TJSONNode *, JSONMaxLevel + 1> Objs{};
    std::array<const TJSONNode *, JSONMaxLevel + 1> Arrs{};
    int32_t Level = 0;
    int32_t MaxLevel = 0;
    std::string Value;
    int32_t Count = 0;

    TJSONDoc() = default;
    // The cursor points into the document itself: it cannot be copied.
    TJSONDoc(const TJSONDoc &) = delete;
    TJSONDoc &operator=(const TJSONDoc &) = delete;

    // Writing.
    void Init();
    void Done();
    void AddPair(std::string_view Name, std::string_view Value);
    void BeginArray();
    void NewItem();
    void EndArray(std::string_view Name);
    void SaveToFile(const std::string &FileName);
    std::string Text() const; // the one-line form that SaveToFile writes

    // Reading.
    bool LoadFromFile(const std::string &FileName);
    bool ParseText(std::string_view Text);
    static std::string LowercaseKeys(const std::string &Text);
    bool EnterArray(std::string_view Name);
    void SelectItem(int32_t Index);
    bool LeaveArray();
    bool ReadValue(std::string_view Name);
    // As ReadValue, but the string is seen where it lies in the document
    // instead of being copied to Value; the view lasts until the document is
    // parsed again or closed.
    bool FindValue(std::string_view Name, std::string_view &Found) const;

private:
    // An open level of the text being written.
    struct TWriteLevel {
        bool ItemOpen = false;   // an object is open on this level (always on level 1)
        bool HasMembers = false; // the open object has members already
        bool HasItems = false;   // the array of this level has items already
        size_t ArrayAt = 0;      // where the array of this level begins in Out
        size_t NameSlot = 0;     // its entry in ArrayNames
    };
    // The name of an array is known only when it is closed: it goes into the
    // text at At when the text is put together.
    struct TArrayName {
        size_t At = 0;
        size_t TextAt = 0;
        size_t TextLength = 0;
    };

    void ClearCursor();
    bool Parse(std::string_view Text, bool LowerKeys);
    const TJSONNode *Member(std::string_view Name) const;
    void AppendText(std::string &Into) const;

    std::array<TWriteLevel, JSONMaxLevel + 1> Writing{};
    std::string Out;
    std::vector<TArrayName> ArrayNames;
    std::string NameTexts;

    TJSONNode Root;
    std::vector<TJSONNode> Nodes;
    std::string Chars; // the names and string values of the parsed text
};

using TPJSONDoc = TJSONDoc *;

// Writes Bytes to FileName through a temporary file in the same folder that
// replaces the target only once it is complete on disk, so that a failed
// write leaves the previous file as it was. A symbolic link stays a link: the
// file it names is replaced. The new file keeps the old one's mode, group and
// owner as far as the process may set them. Raises EInOutError on failure.
void WriteFileReplacing(const std::string &FileName, const std::string &Bytes);

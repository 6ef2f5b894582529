#pragma once
// The one place that touches JSON: a cursor over a JSON tree, used to write a
// whole project as one line of text and to read it back with keys matched
// without regard to case.
//
// Positions are levels: level 1 is the root object, every array opened or
// entered adds one level holding that array and its current item. Levels are
// numbered from 1 so that Objs[Level] and Arrs[Level] read as they are used.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

using TJSONValue = nlohmann::ordered_json;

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
// Arrays nested deeper than this are refused when keys are lower-cased.
constexpr int32_t JSONMaxArrayNesting = 11;
// Objects and arrays together: every array level may hold objects that hold
// the next array, plus the root object.
constexpr int32_t JSONMaxNesting = 2 * JSONMaxArrayNesting + 1;

struct TJSONDoc {
    std::array<TJSONValue *, JSONMaxLevel + 1> Objs{}; // 1..10; [1] is the root
    std::array<TJSONValue *, JSONMaxLevel + 1> Arrs{}; // 2..10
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
    void AddPair(const std::string &Name, const std::string &Value);
    void BeginArray();
    void NewItem();
    void EndArray(const std::string &Name);
    void SaveToFile(const std::string &FileName);
    std::string Text() const; // the one-line form that SaveToFile writes

    // Reading.
    bool LoadFromFile(const std::string &FileName);
    bool ParseText(const std::string &Text);
    static std::string LowercaseKeys(const std::string &Text);
    bool EnterArray(const std::string &Name);
    void SelectItem(int32_t Index);
    bool LeaveArray();
    bool ReadValue(const std::string &Name);

private:
    void ClearCursor();
    TJSONValue *Member(const std::string &Name);

    TJSONValue Root;
    // Arrays being written, by level, until EndArray hands them to their parent.
    std::array<TJSONValue, JSONMaxLevel + 1> Building;
    // What EnterArray holds when the named member is not an array.
    TJSONValue EmptyArray = TJSONValue::array();
};

using TPJSONDoc = TJSONDoc *;

// The one-line text of a value: "{ "a" : "b", "c" : [{ ... }] }".
std::string JSONText(const TJSONValue &Value);

// Writes Bytes to FileName through a temporary file in the same folder that
// replaces the target only once it is complete on disk, so that a failed
// write leaves the previous file as it was. Raises EInOutError on failure.
void WriteFileReplacing(const std::string &FileName, const std::string &Bytes);

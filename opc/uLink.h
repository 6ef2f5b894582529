#pragma once
// Variable-tag links: a project variable bound to one tag of a named server
// in one direction, held in the project's list Links (uKDSCore).
//
// Value is text: "-" for no value, the value itself, or "(" value ")" for a
// value that is no longer live. State: 255 no transfer, 0 done, 2 failed,
// 3 not writable, 4 not readable, 5 no answer from the server in time.
#include <charconv>
#include <cstdint>
#include <string>

#include "uConst.h"

class TLink {
public:
    std::string ServerName = "server";
    std::string VarName;
    std::string Tag;                  // "ns=%d;i=%d" or "ns=%d;s=%s"
    std::string Value = "-";
    TLinkDir Dir = ld_ToVar;
    uint8_t State = 255;              // not saved with the project
};

void AddLink(const std::string &ServerName, const std::string &VarName, const std::string &Tag, TLinkDir Dir);
// Ignores an index outside the list.
void DeleteLink(int32_t Index);
// Index of the last link of exactly this variable name and direction, -1 when none.
int32_t FindLink(const std::string &VarName, TLinkDir Dir);

// Empties the items of an OPC group, last first, and hands their links back:
// a value read or written stays shown, in parentheses as no longer live, and
// the link is marked as without transfer. Each item holds its Link.
template <class TItems> void ReleaseGroupLinks(TItems &Items)
{
    while (!Items.empty()) {
        TLink *Link = Items.back()->Link;
        if (Link->Value != "-") Link->Value = "(" + Link->Value + ")";
        Link->State = 255;
        Items.pop_back();
    }
}

// Tag addresses. The values of an address that does not parse: namespace -1,
// identifier type 255, numeric identifier -1, empty text identifier.
constexpr uint8_t NodeIdNumeric = 0;
constexpr uint8_t NodeIdString = 3;

// An optional sign and decimal digits, nothing else, within the range of T;
// a text of no number leaves Value as it was.
template <class T>
bool TryTextToInteger(const std::string &Text, T &Value)
{
    const char *First = Text.data();
    const char *Last = First + Text.size();
    if (First != Last && *First == '+') ++First;
    // One sign only: "+-5" is no number.
    if (First == Last || *First == '+' || (First != Text.data() && *First == '-')) return false;
    T Result{};
    const auto [End, Ec] = std::from_chars(First, Last, Result);
    if (Ec != std::errc() || End != Last) return false;
    Value = Result;
    return true;
}

// Parses Link->Tag, "ns=<n>;i=<n>" or "ns=<n>;s=<text>", ignoring every blank;
// letter case counts. False, with the not-parsed values, for anything else.
bool ParseTag(const TLink *Link, int32_t &Namespace, uint8_t &IdType, int32_t &NumericId, std::string &TextId);
// The address of the parsed values; "Не задан NodeIDType" for an unknown type.
std::string NodeIdText(int32_t Namespace, uint8_t IdType, int32_t NumericId, const std::string &TextId);
// Characters First to Last (from 1) of Text, at most 255 bytes and never a
// partial UTF-8 character; empty when Text is empty or Last < First.
std::string CopyRange(const std::string &Text, int32_t First, int32_t Last);

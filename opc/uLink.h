#pragma once
// Variable-tag links: a project variable bound to one tag of a named server
// in one direction, held in the project's list Links (uKDSCore).
//
// Value is text: "-" for no value, the value itself, or "(" value ")" for a
// value that is no longer live. State: 255 no transfer, 0 done, 2 failed,
// 3 not writable, 4 not readable.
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

#pragma once
// Enumerations shared by the project model and the OPC layer, the text forms
// of a server's protocol, and loading of shared libraries at run time.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "uTextHelpers.h"

// Protocol of a server entry; stored in one byte, so any byte value may
// arrive from a project file.
enum TProtocolOPC : uint8_t {
    ptOPCDA = 1,
    ptOPCUA = 2,
    ptMQTT = 3,
    ptInternal = 4,
    ptOPCPI = 5,
    ptNone = 255,
};

// Direction of a variable-tag link.
enum TLinkDir : uint8_t {
    ld_ToOPC = 0,    // the variable's value is written to the tag
    ld_ToVar = 1,    // the tag's value is read into the variable
    ld_Internal = 2, // no transfer by the OPC blocks
};

// State of a server connection.
enum TServerStatus : uint8_t {
    ssNOSTATUS,
    ssRUNNING,
    ssFAILED,
    ssNOCONFIG,
    ssSUSPENDED,
    ssTEST,
    ssCOMM_FAULT,
    ssNOCONNECT,
    ssNORESPONCE,
    ssNoAccess,
    ssReadOnly,
    ssPiLibNotLoaded,
    ssWindowsOnly,
};

std::string ProtocolToStr(uint8_t Protocol);
uint8_t StrToProtocol(const std::string &Text);

// A library that has no entry point of the requested name.
class EProcNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The index error of a list addressed outside its items.
class EArgumentOutOfRange : public std::out_of_range {
public:
    EArgumentOutOfRange() : std::out_of_range("Argument out of range") {}
};

using TLibHandle = void *;

// The folder of the running program, with its trailing "/".
std::string ProgramDir();

// Loads Name from the program's folder when a file of that name lies there,
// otherwise through the system's library search path. Never returns an empty
// handle: raises EInOutError naming the library instead.
TLibHandle LoadLib(const std::string &Name);
// The same with another folder in place of the program's (Dir ends in "/").
TLibHandle LoadLibFrom(const std::string &Dir, const std::string &Name);
// Never returns an empty address: raises EProcNotFound naming the entry point.
void *GetProc(TLibHandle Lib, const std::string &Name);
void FreeLib(TLibHandle Lib);

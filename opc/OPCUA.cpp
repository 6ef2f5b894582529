/*
 * Binds the open62541 library at run time. The shared library is opened and each listed entry
 * point is resolved into a pointer variable of the library's own declared type. The type table's
 * address is kept, and the attribute default records are copied into the program. Loading is
 * counted, so only the first LoadOpen62541 opens the file and only the last matching
 * UnloadOpen62541 closes it. Every pointer, UA_TYPES and the helpers at the end (connect and
 * string comparison) may be used only after a successful load.
 */
#include "OPCUA.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace OPCUA {

// Empty means the program's own folder (see OpenLibrary); any other value must end in "/", because
// the file name is appended to it directly.
std::string Open62541Dir;
std::string Open62541File = "libopen62541.so";
// Tried before the plain name whenever the plain file does not lie in the folder.
std::string Open62541Release = "libopen62541.so.1.4";

TLibHandle Open62541Handle = nullptr;
// Zero means the library is not loaded; it is never left negative.
int32_t Open62541RefCount = 0;

// Appended as the last line of every message LoadOpen62541 raises.
const char *const OPCUANotAvailable = "Подключение по протоколу OPC UA не доступно.";

// Null until BindAll runs; callers index it as UA_TYPES[UA_TYPES_STRING].
const UA_DataType *UA_TYPES = nullptr;
// These six stay zeroed until a load copies the library's records over them.
UA_VariableAttributes UA_VariableAttributes_default{};
UA_MethodAttributes UA_MethodAttributes_default{};
UA_ObjectAttributes UA_ObjectAttributes_default{};
UA_ObjectTypeAttributes UA_ObjectTypeAttributes_default{};
UA_ReferenceTypeAttributes UA_ReferenceTypeAttributes_default{};
UA_DataTypeAttributes UA_DataTypeAttributes_default{};

// Each entry point with its name, in the order they are looked up.
#define OPCUA_ENTRIES(X)                                                                           \
    X(UA_Client_new) X(UA_Client_newWithConfig) X(UA_Client_getState) X(UA_Client_getConfig)       \
    X(UA_ClientConfig_setDefault) X(UA_CertificateVerification_AcceptAll) X(UA_Client_delete)      \
    X(UA_StatusCode_name) X(__UA_Client_connect) X(UA_Client_disconnect)                           \
    X(UA_Client_disconnectAsync) X(__UA_Client_Service) X(UA_Client_run_iterate)                   \
    X(UA_Log_Stdout_new)                                                                           \
    X(UA_String_fromChars) X(UA_order) X(UA_NodeId_isNull) X(UA_NodeId_print)                      \
    X(UA_NumericRange_parse) X(UA_Variant_setScalar) X(UA_Variant_setScalarCopy)                   \
    X(UA_Variant_setArray) X(UA_Variant_setArrayCopy) X(UA_DateTime_toStruct)                      \
    X(UA_DateTime_fromStruct) X(UA_findDataType) X(UA_new) X(UA_copy) X(UA_clear) X(UA_delete)     \
    X(UA_Array_delete)                                                                             \
    X(__UA_Client_readAttribute) X(UA_Client_readArrayDimensionsAttribute)                         \
    X(__UA_Client_writeAttribute) X(UA_Client_writeArrayDimensionsAttribute) X(UA_Client_call)     \
    X(UA_Client_Subscriptions_create) X(UA_Client_Subscriptions_delete)                            \
    X(UA_Client_Subscriptions_deleteSingle) X(UA_Client_MonitoredItems_createDataChange)           \
    X(UA_Client_MonitoredItems_deleteSingle)                                                       \
    X(UA_Server_new) X(UA_ServerConfig_setMinimalCustomBuffer) X(UA_Server_delete)                 \
    X(UA_Server_getConfig) X(UA_Server_run) X(UA_Server_run_startup) X(UA_Server_run_iterate)      \
    X(UA_Server_run_shutdown) X(__UA_Server_addNode) X(UA_Server_addReference)                     \
    X(UA_Server_deleteReference) X(__UA_Server_write) X(UA_Server_addNamespace)                    \
    X(UA_Server_addMethodNodeEx)

// Each variable has exactly the type of the header's declaration, so every call through it is
// checked against the real signature.
#define OPCUA_DEFINE(Sym) decltype(&::Sym) Sym = nullptr;
OPCUA_ENTRIES(OPCUA_DEFINE)
#undef OPCUA_DEFINE

namespace {

template <class F>
void BindEntry(F &Slot, const char *Name)
{
    // Function pointers are copied bytewise from the address dlsym gives, which needs the two
    // sizes to match.
    static_assert(sizeof(F) == sizeof(void *));
    // GetProc raises EProcNotFound for a missing name, so one absent entry point fails the whole
    // load.
    void *Proc = GetProc(Open62541Handle, Name);
    std::memcpy(&Slot, &Proc, sizeof Proc);
}

// The records stay the library's; the program keeps copies of its own.
template <class R>
void CopyRecord(R &Slot, const char *Name)
{
    // Copies sizeof(R) bytes from the library's exported object, so the header's layout must match
    // the loaded release. The program then reads and changes only its own copy.
    std::memcpy(static_cast<void *>(&Slot), GetProc(Open62541Handle, Name), sizeof(R));
}

// The order is the type table, then the six records, then the entry points in list order. The
// first missing symbol raises and stops the rest.
void BindAll()
{
    UA_TYPES = static_cast<const UA_DataType *>(GetProc(Open62541Handle, "UA_TYPES"));
    CopyRecord(UA_VariableAttributes_default, "UA_VariableAttributes_default");
    CopyRecord(UA_MethodAttributes_default, "UA_MethodAttributes_default");
    CopyRecord(UA_ObjectAttributes_default, "UA_ObjectAttributes_default");
    CopyRecord(UA_ObjectTypeAttributes_default, "UA_ObjectTypeAttributes_default");
    CopyRecord(UA_ReferenceTypeAttributes_default, "UA_ReferenceTypeAttributes_default");
    CopyRecord(UA_DataTypeAttributes_default, "UA_DataTypeAttributes_default");
#define OPCUA_BIND(Sym) BindEntry(Sym, #Sym);
    OPCUA_ENTRIES(OPCUA_BIND)
#undef OPCUA_BIND
}

// The file beside the program wins; otherwise the release this binding is
// built for, then any release under the plain name.
TLibHandle OpenLibrary()
{
    // If Open62541Dir is set to "/opt/x/", the first path checked is "/opt/x/libopen62541.so".
    const std::string Dir = Open62541Dir.empty() ? ProgramDir() : Open62541Dir;
    std::error_code Ec;
    // Any error from this load passes straight to LoadOpen62541, and no release name is tried.
    if (std::filesystem::exists(Dir + Open62541File, Ec)) return LoadLibFrom(Dir, Open62541File);
    std::string ReleaseError;
    try {
        return LoadLibFrom(Dir, Open62541Release);
    } catch (const EInOutError &E) {
        // Kept so that the final message reports both attempts.
        ReleaseError = E.what();
    }
    try {
        return LoadLibFrom(Dir, Open62541File);
    } catch (const EInOutError &E) {
        // The plain-name error comes first, then the release-name error.
        throw EInOutError(std::string(E.what()) + "\n" + ReleaseError);
    }
}

} // namespace

bool LoadOpen62541()
{
    // Counting 0 to 1 loads the file; counting 1 to 2 returns true at once without touching the
    // library.
    if (++Open62541RefCount != 1) return true;
    try {
        Open62541Handle = OpenLibrary();
    } catch (const std::exception &E) {
        // Resetting the count lets the next call try the load again.
        Open62541RefCount = 0;
        throw EInOutError(std::string(E.what()) + "\n" + OPCUANotAvailable);
    }
    try {
        BindAll();
    } catch (const std::exception &E) {
        // The file is closed again when a symbol is missing, so a failed load leaves no handle
        // behind.
        FreeLib(Open62541Handle);
        Open62541Handle = nullptr;
        Open62541RefCount = 0;
        throw EInOutError(std::string(E.what()) + "\n" + OPCUANotAvailable);
    }
    return true;
}

bool UnloadOpen62541()
{
    // A call with nothing loaded returns false and keeps the count at zero.
    if (Open62541RefCount <= 0) return false;
    // Counting 2 to 1 returns false; only 1 to 0 closes the file.
    if (--Open62541RefCount != 0) return false;
    FreeLib(Open62541Handle);
    Open62541Handle = nullptr;
    return true;
}

std::string StatusCodeText(uint32_t Code)
{
    char Hex[16];
    // Code 255 gives "ff", so the result reads "ff:" followed by the name.
    std::snprintf(Hex, sizeof Hex, "%x", Code);
    // The name part is empty when the library was never bound or when the library returns null.
    const char *Name = UA_StatusCode_name ? UA_StatusCode_name(Code) : "";
    return std::string(Hex) + ":" + (Name ? Name : "");
}

namespace {

UA_StatusCode ConnectTo(UA_Client *Client, const char *EndpointUrl, bool Async)
{
    UA_ClientConfig *Config = UA_Client_getConfig(Client);
    // The client connects with a session.
    Config->noSession = false;
    // The previous URL is freed before being replaced; the config owns the new string built by the
    // library.
    UA_clear(&Config->endpointUrl, &UA_TYPES[UA_TYPES_STRING]);
    Config->endpointUrl = UA_String_fromChars(EndpointUrl);
    return __UA_Client_connect(Client, Async);
}

} // namespace

UA_StatusCode UA_Client_connect(UA_Client *Client, const char *EndpointUrl)
{
    return ConnectTo(Client, EndpointUrl, false);
}

UA_StatusCode UA_Client_connectAsync(UA_Client *Client, const char *EndpointUrl)
{
    return ConnectTo(Client, EndpointUrl, true);
}

UA_Boolean UA_String_equal(const UA_String *S1, const UA_String *S2)
{
    // The strings are equal only when the library's ordering reports UA_ORDER_EQ.
    return UA_order(S1, S2, &UA_TYPES[UA_TYPES_STRING]) == UA_ORDER_EQ;
}

} // namespace OPCUA

#pragma once
// Run-time binding of the open62541 client library (release 1.4).
//
// The program never links open62541: it takes the record layouts from the
// library's headers and every entry point from the loaded file, through one
// variable per symbol in namespace OPCUA, named as the symbol. Call the library
// only through these variables (OPCUA::UA_Client_new, ...); the headers' own
// inline helpers would tie the program to the library at link time.
//
// Loading is counted: each user calls LoadOpen62541 once and UnloadOpen62541
// once, and the file stays mapped while at least one user is left.
#include <cstdint>
#include <string>

#include <open62541/client.h>
#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/client_subscriptions.h>
#include <open62541/plugin/log_stdout.h>
#include <open62541/plugin/pki_default.h>
#include <open62541/server.h>
#include <open62541/server_config_default.h>

#include "uConst.h"

namespace OPCUA {

// The library file: Open62541File in Open62541Dir (empty: the program's folder)
// when it lies there, otherwise Open62541Release and then Open62541File through
// the library search path. Tests point these elsewhere.
extern std::string Open62541Dir;
extern std::string Open62541File;
extern std::string Open62541Release;

extern TLibHandle Open62541Handle;
extern int32_t Open62541RefCount;

// Every load failure ends its message with this line.
extern const char *const OPCUANotAvailable;

// True on success; raises EInOutError on failure, leaving the count at 0.
bool LoadOpen62541();
// True when this call closed the library.
bool UnloadOpen62541();
// "%x:%s" of the code and its name; needs the library loaded.
std::string StatusCodeText(uint32_t Code);

// Data: the address of the type table, and copies of the attribute defaults.
extern const UA_DataType *UA_TYPES;
extern UA_VariableAttributes UA_VariableAttributes_default;
extern UA_MethodAttributes UA_MethodAttributes_default;
extern UA_ObjectAttributes UA_ObjectAttributes_default;
extern UA_ObjectTypeAttributes UA_ObjectTypeAttributes_default;
extern UA_ReferenceTypeAttributes UA_ReferenceTypeAttributes_default;
extern UA_DataTypeAttributes UA_DataTypeAttributes_default;

#define OPCUA_ENTRY(Sym) extern decltype(&::Sym) Sym;
// Client life cycle.
OPCUA_ENTRY(UA_Client_new)
OPCUA_ENTRY(UA_Client_newWithConfig)
OPCUA_ENTRY(UA_Client_getState)
OPCUA_ENTRY(UA_Client_getConfig)
OPCUA_ENTRY(UA_ClientConfig_setDefault)
OPCUA_ENTRY(UA_CertificateVerification_AcceptAll)
OPCUA_ENTRY(UA_Client_delete)
OPCUA_ENTRY(UA_StatusCode_name)
OPCUA_ENTRY(__UA_Client_connect)
OPCUA_ENTRY(UA_Client_disconnect)
OPCUA_ENTRY(UA_Client_disconnectAsync)
OPCUA_ENTRY(__UA_Client_Service)
OPCUA_ENTRY(UA_Client_run_iterate)
OPCUA_ENTRY(UA_Log_Stdout_new)
// Strings, node identifiers, variants, date-time and generic type handling.
OPCUA_ENTRY(UA_String_fromChars)
OPCUA_ENTRY(UA_order)
OPCUA_ENTRY(UA_NodeId_isNull)
OPCUA_ENTRY(UA_NodeId_print)
OPCUA_ENTRY(UA_NumericRange_parse)
OPCUA_ENTRY(UA_Variant_setScalar)
OPCUA_ENTRY(UA_Variant_setScalarCopy)
OPCUA_ENTRY(UA_Variant_setArray)
OPCUA_ENTRY(UA_Variant_setArrayCopy)
OPCUA_ENTRY(UA_DateTime_toStruct)
OPCUA_ENTRY(UA_DateTime_fromStruct)
OPCUA_ENTRY(UA_findDataType)
OPCUA_ENTRY(UA_new)
OPCUA_ENTRY(UA_copy)
OPCUA_ENTRY(UA_clear)
OPCUA_ENTRY(UA_delete)
OPCUA_ENTRY(UA_Array_delete)
// Attribute services and method calls.
OPCUA_ENTRY(__UA_Client_readAttribute)
OPCUA_ENTRY(UA_Client_readArrayDimensionsAttribute)
OPCUA_ENTRY(__UA_Client_writeAttribute)
OPCUA_ENTRY(UA_Client_writeArrayDimensionsAttribute)
OPCUA_ENTRY(UA_Client_call)
// Subscriptions.
OPCUA_ENTRY(UA_Client_Subscriptions_create)
OPCUA_ENTRY(UA_Client_Subscriptions_delete)
OPCUA_ENTRY(UA_Client_Subscriptions_deleteSingle)
OPCUA_ENTRY(UA_Client_MonitoredItems_createDataChange)
OPCUA_ENTRY(UA_Client_MonitoredItems_deleteSingle)
// Server side.
OPCUA_ENTRY(UA_Server_new)
OPCUA_ENTRY(UA_ServerConfig_setMinimalCustomBuffer)
OPCUA_ENTRY(UA_Server_delete)
OPCUA_ENTRY(UA_Server_getConfig)
OPCUA_ENTRY(UA_Server_run)
OPCUA_ENTRY(UA_Server_run_startup)
OPCUA_ENTRY(UA_Server_run_iterate)
OPCUA_ENTRY(UA_Server_run_shutdown)
OPCUA_ENTRY(__UA_Server_addNode)
OPCUA_ENTRY(UA_Server_addReference)
OPCUA_ENTRY(UA_Server_deleteReference)
OPCUA_ENTRY(__UA_Server_write)
OPCUA_ENTRY(UA_Server_addNamespace)
OPCUA_ENTRY(UA_Server_addMethodNodeEx)
#undef OPCUA_ENTRY

// In 1.4 these are inline functions of the headers, not exported symbols;
// they are rebuilt here, as the headers define them, on the variables above.
UA_StatusCode UA_Client_connect(UA_Client *Client, const char *EndpointUrl);
UA_StatusCode UA_Client_connectAsync(UA_Client *Client, const char *EndpointUrl);
UA_Boolean UA_String_equal(const UA_String *S1, const UA_String *S2);

} // namespace OPCUA

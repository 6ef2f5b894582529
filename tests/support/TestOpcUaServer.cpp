/*
 * Runs an open62541 server inside the test process on a loopback port, with variables of each
 * handled type, special nodes for access rights, arrays and slow answers, and session counters
 * wrapped around the access control's session callbacks. The constructor picks a free port and
 * calls Start, which configures the server, adds the nodes and starts it; a thread then iterates
 * the server until the destructor sets Stop. THeldPort reserves a loopback socket, and
 * TCuttableProxy forwards client connections to a port on a thread of its own until Cut closes
 * them all. Reset, Read, Write, Set and Get act on the server directly, not through a client.
 */
#include "TestOpcUaServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <open62541/plugin/log_stdout.h>
#include <open62541/server_config_default.h>

// AddNodes and Reset visit the types in this order; each entry is an index into UA_TYPES, and
// NumericId is derived from it.
const int TestOpcUaServer::TypeIndices[13] = {
    UA_TYPES_BOOLEAN, UA_TYPES_SBYTE,  UA_TYPES_BYTE,   UA_TYPES_INT16, UA_TYPES_UINT16,
    UA_TYPES_INT32,   UA_TYPES_UINT32, UA_TYPES_INT64,  UA_TYPES_UINT64, UA_TYPES_FLOAT,
    UA_TYPES_DOUBLE,  UA_TYPES_STRING, UA_TYPES_DATETIME,
};

namespace {

sockaddr_in Loopback(UA_UInt16 Port)
{
    sockaddr_in Addr{};
    Addr.sin_family = AF_INET;
    Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Addr.sin_port = htons(Port);
    return Addr;
}

// Hands on what From has for To; false when either end is gone.
bool Pass(int From, int To)
{
    // One recv of up to 64 KiB per call, where 0 means the peer closed; what was received is then
    // sent in full, looping because send may take only part of it.
    char Buffer[65536];
    const ssize_t Got = recv(From, Buffer, sizeof Buffer, 0);
    if (Got <= 0) return false;
    for (ssize_t Sent = 0; Sent < Got;) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the test process.
        const ssize_t Now = send(To, Buffer + Sent, static_cast<size_t>(Got - Sent), MSG_NOSIGNAL);
        if (Now <= 0) return false;
        Sent += Now;
    }
    return true;
}

} // namespace

THeldPort::THeldPort(bool Listening)
{
    // Binding to port 0 and reading the port back with getsockname gives the number the kernel
    // chose. The socket stays open, so the port stays taken until the destructor. The Fd check
    // comes first, so bind is never tried on a failed socket, and any failing step closes the
    // socket before throwing.
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Addr = Loopback(0);
    socklen_t Len = sizeof Addr;
    if (Fd < 0 || bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) != 0 ||
        getsockname(Fd, reinterpret_cast<sockaddr *>(&Addr), &Len) != 0 || (Listening && listen(Fd, 4) != 0)) {
        if (Fd >= 0) close(Fd);
        throw std::runtime_error("no loopback port");
    }
    Port = ntohs(Addr.sin_port);
    Url = "opc.tcp://127.0.0.1:" + std::to_string(Port);
}

THeldPort::~THeldPort() { close(Fd); }

TCuttableProxy::TCuttableProxy(UA_UInt16 TargetPort)
    : Target(TargetPort), Listener(std::make_unique<THeldPort>(true)), ListenUrl(Listener->Url)
{
    Loop = std::thread([this] { Run(); });
}

// Destruction cuts too, so the thread is joined before the members it uses go away.
TCuttableProxy::~TCuttableProxy() { Cut(); }

void TCuttableProxy::Cut()
{
    // The thread is joined before the pairs are closed, because Pairs belongs to it while it runs;
    // resetting Listener closes the listening socket, so new connections are refused. A second
    // Cut, such as the one in the destructor, finds the thread joined, Pairs empty and Listener
    // null, and changes nothing.
    Stop = true;
    if (Loop.joinable()) Loop.join();
    for (const TPair &P : Pairs) {
        close(P.Near);
        close(P.Far);
    }
    Pairs.clear();
    Listener.reset();
}

void TCuttableProxy::Run()
{
    // The poll's timeout bounds how late Cut is noticed.
    constexpr int WaitMs = 20;
    while (!Stop.load()) {
        // The watch list is rebuilt on every pass because Forward and Accept change Pairs; its
        // layout is the one Forward indexes by.
        std::vector<pollfd> Watched{{Listener->Socket(), POLLIN, 0}};
        for (const TPair &P : Pairs) {
            Watched.push_back({P.Near, POLLIN, 0});
            Watched.push_back({P.Far, POLLIN, 0});
        }
        // A timeout or a poll error goes straight back to checking Stop.
        if (poll(Watched.data(), Watched.size(), WaitMs) <= 0) continue;
        // Forward runs before Accept, so the indices in Watched still match Pairs; a pair accepted
        // now is watched from the next pass on.
        Forward(Watched);
        if (Watched[0].revents & POLLIN) Accept();
    }
}

void TCuttableProxy::Forward(const std::vector<pollfd> &Watched)
{
    std::vector<TPair> Open;
    for (size_t I = 0; I < Pairs.size(); ++I) {
        const TPair &P = Pairs[I];
        // Entry 1 + 2I is pair I's near end and 2 + 2I its far end. Any revents, hang-up or error
        // included, leads to a Pass. A failing Pass in either direction closes both ends and drops
        // the pair, and because of the || the far side is not tried once the near side has ended.
        const bool Ended = (Watched[1 + 2 * I].revents && !Pass(P.Near, P.Far)) ||
                           (Watched[2 + 2 * I].revents && !Pass(P.Far, P.Near));
        if (Ended) {
            close(P.Near);
            close(P.Far);
        } else {
            Open.push_back(P);
        }
    }
    Pairs = std::move(Open);
}

void TCuttableProxy::Accept()
{
    // Each accepted client gets a new connection to Target on loopback, and the blocking connect
    // holds this thread until it succeeds or fails. When the target refuses, the client's
    // connection is closed at once.
    const int Near = accept(Listener->Socket(), nullptr, nullptr);
    if (Near < 0) return;
    const int Far = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in To = Loopback(Target);
    if (Far < 0 || connect(Far, reinterpret_cast<const sockaddr *>(&To), sizeof To) != 0) {
        close(Near);
        if (Far >= 0) close(Far);
        return;
    }
    Pairs.push_back({Near, Far});
}

namespace {

// A port nobody listens on right now: the kernel's choice for a socket bound to port 0.
UA_UInt16 FreePort()
{
    // The held port is released when the temporary is destroyed, so the number is free only until
    // something else binds it; when Start then fails, the constructor tries another port. 0 stands
    // for no port.
    try {
        return THeldPort(false).Port;
    } catch (const std::runtime_error &) {
        return 0;
    }
}

// The first value of the node of each type, held while a variant points at it.
struct FirstValues {
    UA_Boolean Boolean = true;
    UA_SByte SByte = -5;
    UA_Byte Byte = 200;
    UA_Int16 Int16 = -300;
    UA_UInt16 UInt16 = 65535;
    UA_Int32 Int32 = -70000;
    UA_UInt32 UInt32 = 4000000000u;
    UA_Int64 Int64 = -5000000000;
    UA_UInt64 UInt64 = 18446744073709551615u;
    UA_Float Float = 1.5f;
    UA_Double Double = 3.25;
    UA_String String = UA_STRING_STATIC("Привет");
    UA_DateTime DateTime = 0;

    // DateTime's initializer of 0 is replaced here by a value computed from calendar fields
    // through UA_DateTime_fromStruct.
    FirstValues()
    {
        UA_DateTimeStruct Fields{};
        Fields.year = 2024;
        Fields.month = 5;
        Fields.day = 17;
        Fields.hour = 10;
        Fields.min = 20;
        Fields.sec = 30;
        DateTime = UA_DateTime_fromStruct(Fields);
    }

    // Returns the field for a type index, and any index not matched gets the DateTime field. The
    // pointers lead into this object, so it must outlive every variant set on them.
    void *Of(int TypeIndex)
    {
        switch (TypeIndex) {
        case UA_TYPES_BOOLEAN: return &Boolean;
        case UA_TYPES_SBYTE: return &SByte;
        case UA_TYPES_BYTE: return &Byte;
        case UA_TYPES_INT16: return &Int16;
        case UA_TYPES_UINT16: return &UInt16;
        case UA_TYPES_INT32: return &Int32;
        case UA_TYPES_UINT32: return &UInt32;
        case UA_TYPES_INT64: return &Int64;
        case UA_TYPES_UINT64: return &UInt64;
        case UA_TYPES_FLOAT: return &Float;
        case UA_TYPES_DOUBLE: return &Double;
        case UA_TYPES_STRING: return &String;
        default: return &DateTime;
        }
    }
};

void AddVariable(UA_Server *Server, const UA_NodeId &Id, const char *Name, const UA_Variant &Value,
                          const UA_DataType *Type, UA_Byte Access, UA_Int32 ValueRank = UA_VALUERANK_SCALAR)
{
    // Adds a variable under the Objects folder, organized by it, with its browse name in namespace
    // Ns and the given value, type and rights for both access level and user access level. A
    // one-dimensional value rank declares a single array dimension of 0, which leaves the length
    // open. Any status but good throws, naming the node and the status.
    UA_VariableAttributes Attr = UA_VariableAttributes_default;
    Attr.displayName = UA_LOCALIZEDTEXT(const_cast<char *>("en-US"), const_cast<char *>(Name));
    Attr.dataType = Type->typeId;
    Attr.accessLevel = Access;
    Attr.userAccessLevel = Access;
    Attr.valueRank = ValueRank;
    Attr.value = Value;
    UA_UInt32 AnyLength = 0;
    if (ValueRank == UA_VALUERANK_ONE_DIMENSION) {
        Attr.arrayDimensions = &AnyLength;
        Attr.arrayDimensionsSize = 1;
    }
    const UA_StatusCode Code = UA_Server_addVariableNode(Server, Id, UA_NODEID_NUMERIC(0, UA_NS0ID_OBJECTSFOLDER),
                                     UA_NODEID_NUMERIC(0, UA_NS0ID_ORGANIZES),
                                     UA_QUALIFIEDNAME(TestOpcUaServer::Ns, const_cast<char *>(Name)),
                                     UA_NODEID_NUMERIC(0, UA_NS0ID_BASEDATAVARIABLETYPE), Attr, nullptr, nullptr);
    if (Code != UA_STATUSCODE_GOOD)
        throw std::runtime_error(std::string("test OPC UA server: node ") + Name + ": " + UA_StatusCode_name(Code));
}

// Read and write bits together, used for every ordinary node.
constexpr UA_Byte ReadWrite = UA_ACCESSLEVELMASK_READ | UA_ACCESSLEVELMASK_WRITE;

std::string SessionKey(const UA_NodeId *SessionId)
{
    // Prints the session's node identifier as text to key the set; the printed buffer comes from
    // the library and is freed here once it has been copied.
    UA_String Printed = UA_STRING_NULL;
    UA_NodeId_print(SessionId, &Printed);
    std::string Key(reinterpret_cast<const char *>(Printed.data), Printed.length);
    UA_String_clear(&Printed);
    return Key;
}

TestOpcUaServer &Owner(UA_Server *Server)
{
    // CountSessions stores this in the server config's context, so any callback that gets the
    // server can reach its TestOpcUaServer.
    return *static_cast<TestOpcUaServer *>(UA_Server_getConfig(Server)->context);
}

} // namespace

std::string TestOpcUaServer::TypeName(int TypeIndex)
{
    // The type table's own name, such as Int32 for UA_TYPES_INT32, serves as both the node's text
    // identifier and its display name.
    return UA_TYPES[TypeIndex].typeName;
}

TestOpcUaServer::TestOpcUaServer(TOpcUaLimits Limits) : Limits(Limits)
{
    // Up to five tries, each on a new free port, because the port may be taken between FreePort
    // and Start. Server stays null unless some Start succeeded, and the loop thread starts only
    // after that.
    for (int Attempt = 0; Attempt < 5; ++Attempt) {
        const UA_UInt16 Port = FreePort();
        if (Port && Start(Port)) break;
    }
    if (!Server) throw std::runtime_error("test OPC UA server did not start");
    Loop = std::thread([this] {
        while (!Stop.load()) UA_Server_run_iterate(Server, true);
    });
}

TestOpcUaServer::~TestOpcUaServer()
{
    // Stop is noticed once the current iteration returns; the thread is joined before shutdown and
    // delete, so no iteration runs on a deleted server.
    Stop = true;
    if (Loop.joinable()) Loop.join();
    UA_Server_run_shutdown(Server);
    UA_Server_delete(Server);
}

bool TestOpcUaServer::Start(UA_UInt16 Port)
{
    UA_ServerConfig Config;
    // Config starts zeroed and is filled by UA_ServerConfig_setMinimal for Port; on failure it is
    // cleaned, and false lets the constructor try another port.
    std::memset(&Config, 0, sizeof Config);
    Config.logging = UA_Log_Stdout_new(UA_LOGLEVEL_FATAL);
    if (UA_ServerConfig_setMinimal(&Config, Port, nullptr) != UA_STATUSCODE_GOOD) {
        UA_ServerConfig_clean(&Config);
        return false;
    }
    // Loopback only: nothing outside this machine may reach a test server.
    const std::string Url = "opc.tcp://127.0.0.1:" + std::to_string(Port);
    // The configured server URLs are replaced by the single loopback URL.
    UA_Array_delete(Config.serverUrls, Config.serverUrlsSize, &UA_TYPES[UA_TYPES_STRING]);
    Config.serverUrls = UA_String_new();
    *Config.serverUrls = UA_String_fromChars(Url.c_str());
    Config.serverUrlsSize = 1;
    // The session callbacks are wrapped before the server is made from Config, so the server is
    // created with the counting ones.
    CountSessions(Config);
    // NodesPerRequest is copied as given, while Sessions and SessionLifetime replace the
    // configured values only when positive.
    Config.maxNodesPerRead = Limits.NodesPerRequest;
    Config.maxNodesPerWrite = Limits.NodesPerRequest;
    if (Limits.Sessions) Config.maxSessions = Limits.Sessions;
    if (Limits.SessionLifetime > 0) Config.maxSessionTimeout = Limits.SessionLifetime;
    Server = UA_Server_newWithConfig(&Config);
    if (!Server) return false;
    // The first namespace added is expected at index Ns; at any other index, Node would address
    // identifiers where no node was added, so this throws instead of retrying.
    if (UA_Server_addNamespace(Server, "urn:devavez:test") != Ns) {
        UA_Server_delete(Server);
        Server = nullptr;
        throw std::runtime_error("test OPC UA server: unexpected namespace index");
    }
    AddNodes();
    // A failed startup shuts down and deletes the server and returns false, so the constructor
    // tries again on another port.
    if (UA_Server_run_startup(Server) != UA_STATUSCODE_GOOD) {
        UA_Server_run_shutdown(Server);
        UA_Server_delete(Server);
        Server = nullptr;
        return false;
    }
    // Port and URL are recorded only after a successful start.
    PortNumber = Port;
    EndpointUrl = Url;
    return true;
}

void TestOpcUaServer::CountSessions(UA_ServerConfig &Config)
{
    Config.context = this;
    // The configured access control's callbacks are saved before being replaced, so the counting
    // ones can pass every call on to them.
    ActivateSession = Config.accessControl.activateSession;
    CloseSession = Config.accessControl.closeSession;
    Config.accessControl.activateSession = OnActivateSession;
    Config.accessControl.closeSession = OnCloseSession;
}

UA_StatusCode TestOpcUaServer::OnActivateSession(UA_Server *Server, UA_AccessControl *Ac,
                                                 const UA_EndpointDescription *Endpoint,
                                                 const UA_ByteString *Certificate, const UA_NodeId *SessionId,
                                                 const UA_ExtensionObject *Token, void **SessionContext)
{
    TestOpcUaServer &Self = Owner(Server);
    const UA_StatusCode Code =
        Self.ActivateSession(Server, Ac, Endpoint, Certificate, SessionId, Token, SessionContext);
    // Only a session the access control accepts is counted. Activated rises once per distinct
    // session identifier, so a session activated again counts once in both numbers.
    if (Code == UA_STATUSCODE_GOOD) {
        std::lock_guard<std::mutex> Lock(Self.SessionsLock);
        if (Self.Sessions.insert(SessionKey(SessionId)).second) ++Self.Activated;
    }
    return Code;
}

void TestOpcUaServer::OnCloseSession(UA_Server *Server, UA_AccessControl *Ac, const UA_NodeId *SessionId,
                                     void *SessionContext)
{
    TestOpcUaServer &Self = Owner(Server);
    {
        std::lock_guard<std::mutex> Lock(Self.SessionsLock);
        // Erasing an identifier that was never counted does nothing, and Activated never goes
        // down.
        Self.Sessions.erase(SessionKey(SessionId));
    }
    Self.CloseSession(Server, Ac, SessionId, SessionContext);
}

size_t TestOpcUaServer::OpenSessions() const
{
    // Read under SessionsLock because the session callbacks change these on the server's thread.
    std::lock_guard<std::mutex> Lock(SessionsLock);
    return Sessions.size();
}

size_t TestOpcUaServer::ActivatedSessions() const
{
    std::lock_guard<std::mutex> Lock(SessionsLock);
    return Activated;
}

std::vector<UA_Double> TestOpcUaServer::SessionLifetimes()
{
    const UA_NodeId Diagnostics =
        UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SESSIONSDIAGNOSTICSSUMMARY_SESSIONDIAGNOSTICSARRAY);
    UA_Variant V;
    UA_Variant_init(&V);
    std::vector<UA_Double> Lifetimes;
    // Reads the standard session diagnostics array from namespace 0. If the read fails or the
    // value is not of SessionDiagnosticsDataType, the result is empty; otherwise each entry's
    // actualSessionTimeout is taken in order.
    if (Read(Diagnostics, V) == UA_STATUSCODE_GOOD && V.type == &UA_TYPES[UA_TYPES_SESSIONDIAGNOSTICSDATATYPE]) {
        const auto *Sessions = static_cast<const UA_SessionDiagnosticsDataType *>(V.data);
        for (size_t I = 0; I < V.arrayLength; ++I) Lifetimes.push_back(Sessions[I].actualSessionTimeout);
    }
    UA_Variant_clear(&V);
    return Lifetimes;
}

void TestOpcUaServer::AddNodes()
{
    FirstValues First;
    // Each handled type gets two nodes with the same first value: one under its type name and one
    // under NumericId, whose display name is the type name followed by #.
    for (int Index : TypeIndices) {
        UA_Variant V;
        // setScalar points V at First's field without copying it; First lives until the end of
        // this method.
        UA_Variant_setScalar(&V, First.Of(Index), &UA_TYPES[Index]);
        const std::string Name = TypeName(Index);
        AddVariable(Server, Node(Name.c_str()), Name.c_str(), V, &UA_TYPES[Index], ReadWrite);
        AddVariable(Server, Node(NumericId(Index)), (Name + "#").c_str(), V, &UA_TYPES[Index],
                    ReadWrite);
    }
    UA_Variant V;
    UA_Double Half = 2.5;
    UA_Variant_setScalar(&V, &Half, &UA_TYPES[UA_TYPES_DOUBLE]);
    AddVariable(Server, Node(ReadOnly), ReadOnly, V, &UA_TYPES[UA_TYPES_DOUBLE], UA_ACCESSLEVELMASK_READ);
    UA_Int32 Seven = 7;
    UA_Variant_setScalar(&V, &Seven, &UA_TYPES[UA_TYPES_INT32]);
    AddVariable(Server, Node(WriteOnly), WriteOnly, V, &UA_TYPES[UA_TYPES_INT32], UA_ACCESSLEVELMASK_WRITE);
    UA_Int32 Zero = 0;
    UA_Variant_setScalar(&V, &Zero, &UA_TYPES[UA_TYPES_INT32]);
    AddVariable(Server, Node(DefaultNodeId), "Default", V, &UA_TYPES[UA_TYPES_INT32], ReadWrite);
    UA_ByteString Raw = UA_BYTESTRING(const_cast<char *>("raw"));
    UA_Variant_setScalar(&V, &Raw, &UA_TYPES[UA_TYPES_BYTESTRING]);
    AddVariable(Server, Node(Bytes), Bytes, V, &UA_TYPES[UA_TYPES_BYTESTRING], ReadWrite);
    UA_Int32 Elements[3] = {7, 8, 9};
    UA_Variant_setArray(&V, Elements, 3, &UA_TYPES[UA_TYPES_INT32]);
    AddVariable(Server, Node(Int32Array), Int32Array, V, &UA_TYPES[UA_TYPES_INT32], ReadWrite,
                UA_VALUERANK_ONE_DIMENSION);
    // UA_EMPTY_ARRAY_SENTINEL with length 0 gives an array with no elements, which is not the same
    // as a null array.
    UA_Variant_setArray(&V, UA_EMPTY_ARRAY_SENTINEL, 0, &UA_TYPES[UA_TYPES_INT32]);
    AddVariable(Server, Node(EmptyArray), EmptyArray, V, &UA_TYPES[UA_TYPES_INT32], ReadWrite,
                UA_VALUERANK_ONE_DIMENSION);
    AddLateNode();
}

// The server's one loop thread sleeps in these: every request behind the
// late one waits too, as on a server that is busy.
void TestOpcUaServer::AddLateNode()
{
    // Unlike the other nodes, its value lives in LateHeld and is reached through ReadLate and
    // WriteLate, with this as the node context.
    UA_VariableAttributes Attr = UA_VariableAttributes_default;
    Attr.displayName = UA_LOCALIZEDTEXT(const_cast<char *>("en-US"), const_cast<char *>(Late));
    Attr.dataType = UA_TYPES[UA_TYPES_INT32].typeId;
    Attr.accessLevel = ReadWrite;
    Attr.userAccessLevel = ReadWrite;
    Attr.valueRank = UA_VALUERANK_SCALAR;
    UA_DataSource Source{ReadLate, WriteLate};
    const UA_StatusCode Code = UA_Server_addDataSourceVariableNode(
        Server, Node(Late), UA_NODEID_NUMERIC(0, UA_NS0ID_OBJECTSFOLDER), UA_NODEID_NUMERIC(0, UA_NS0ID_ORGANIZES),
        UA_QUALIFIEDNAME(Ns, const_cast<char *>(Late)), UA_NODEID_NUMERIC(0, UA_NS0ID_BASEDATAVARIABLETYPE), Attr,
        Source, this, nullptr);
    if (Code != UA_STATUSCODE_GOOD)
        throw std::runtime_error(std::string("test OPC UA server: node Late: ") + UA_StatusCode_name(Code));
}

UA_StatusCode TestOpcUaServer::ReadLate(UA_Server *, const UA_NodeId *, void *, const UA_NodeId *, void *NodeContext,
                                        UA_Boolean, const UA_NumericRange *, UA_DataValue *Value)
{
    // Sleeps for LateReadMs on the server's thread, then copies LateHeld into the answer; because
    // the fields are atomic, AnswerLate and LateValue can run on the test thread meanwhile.
    auto &Self = *static_cast<TestOpcUaServer *>(NodeContext);
    std::this_thread::sleep_for(std::chrono::milliseconds(Self.LateReadMs.load()));
    const UA_Int32 Held = Self.LateHeld.load();
    Value->hasValue = true;
    return UA_Variant_setScalarCopy(&Value->value, &Held, &UA_TYPES[UA_TYPES_INT32]);
}

UA_StatusCode TestOpcUaServer::WriteLate(UA_Server *, const UA_NodeId *, void *, const UA_NodeId *, void *NodeContext,
                                         const UA_NumericRange *, const UA_DataValue *Value)
{
    auto &Self = *static_cast<TestOpcUaServer *>(NodeContext);
    // Sleeps first, so even a write that is then refused takes the whole delay; only an Int32
    // scalar is stored, and anything else gets BadTypeMismatch.
    std::this_thread::sleep_for(std::chrono::milliseconds(Self.LateWriteMs.load()));
    if (!Value->hasValue || !UA_Variant_hasScalarType(&Value->value, &UA_TYPES[UA_TYPES_INT32]))
        return UA_STATUSCODE_BADTYPEMISMATCH;
    Self.LateHeld = *static_cast<const UA_Int32 *>(Value->value.data);
    return UA_STATUSCODE_GOOD;
}

void TestOpcUaServer::AnswerLate(int WriteMs, int ReadMs)
{
    // Takes effect from the next read or write of the late node that the server handles.
    LateWriteMs = WriteMs;
    LateReadMs = ReadMs;
}

void TestOpcUaServer::Reset()
{
    // Writes through the server rather than through a client, restoring both typed nodes of each
    // type from a fresh FirstValues and the special scalars to their first values.
    FirstValues First;
    for (int Index : TypeIndices) {
        UA_Variant V;
        UA_Variant_setScalar(&V, First.Of(Index), &UA_TYPES[Index]);
        const std::string Name = TypeName(Index);
        Write(Node(Name.c_str()), V);
        Write(Node(NumericId(Index)), V);
    }
    Set<UA_Double>(ReadOnly, 2.5, UA_TYPES_DOUBLE);
    Set<UA_Int32>(WriteOnly, 7, UA_TYPES_INT32);
    Set<UA_Int32>(DefaultNodeId, 0, UA_TYPES_INT32);
    AnswerLate(0, 0);
    LateHeld = 0;
}

UA_StatusCode TestOpcUaServer::Read(const UA_NodeId &Id, UA_Variant &Value)
{
    // Reads in the server directly, without a session; the caller owns what is placed in Value.
    return UA_Server_readValue(Server, Id, &Value);
}

UA_StatusCode TestOpcUaServer::Write(const UA_NodeId &Id, const UA_Variant &Value)
{
    return UA_Server_writeValue(Server, Id, Value);
}

std::string TestOpcUaServer::GetText(const char *TextId)
{
    UA_Variant V;
    UA_Variant_init(&V);
    std::string Text;
    // Empty when the read fails or the node does not hold a String scalar; the bytes are copied
    // before V is cleared.
    if (Read(Node(TextId), V) == UA_STATUSCODE_GOOD && UA_Variant_hasScalarType(&V, &UA_TYPES[UA_TYPES_STRING])) {
        const auto *S = static_cast<const UA_String *>(V.data);
        Text.assign(reinterpret_cast<const char *>(S->data), S->length);
    }
    UA_Variant_clear(&V);
    return Text;
}

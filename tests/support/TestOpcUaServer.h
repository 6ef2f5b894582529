#pragma once
// A real OPC UA server for tests, in the test's own process: open62541's
// server on 127.0.0.1 and a free port, run by a thread of its own from the
// constructor to the destructor. Every wait is bounded, so a test cannot hang
// on it.
//
// Namespace 2 holds one read-write variable of each handled type twice, by
// text identifier (ns=2;s=<type name>) and by number (ns=2;i=1000 + type
// index + 1, e.g. ns=2;i=1006 for Int32), plus the special nodes named below.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <open62541/server.h>

// A loopback port held by a socket of its own, which nothing else can take
// meanwhile: bound only, the port refuses connections; listening but never
// accepting, it takes them and answers nothing. Raises std::runtime_error
// when no port can be had.
class THeldPort {
public:
    explicit THeldPort(bool Listening);
    ~THeldPort();
    THeldPort(const THeldPort &) = delete;
    THeldPort &operator=(const THeldPort &) = delete;

    UA_UInt16 Port = 0;
    std::string Url; // "opc.tcp://127.0.0.1:<Port>"
    int Socket() const { return Fd; }

private:
    int Fd = -1;
};

// A loopback forwarder to a port, run by a thread of its own: a client talks
// through it as to the port itself until Cut, which ends every forwarded
// connection and refuses new ones, as a broken network would, so that nothing
// the client sends afterwards arrives. Raises std::runtime_error when no port
// can be had.
class TCuttableProxy {
public:
    explicit TCuttableProxy(UA_UInt16 TargetPort);
    ~TCuttableProxy();
    TCuttableProxy(const TCuttableProxy &) = delete;
    TCuttableProxy &operator=(const TCuttableProxy &) = delete;

    const std::string &Url() const { return ListenUrl; }
    void Cut();

private:
    struct TPair {
        int Near; // the client's connection
        int Far;  // to the target port
    };
    UA_UInt16 Target;
    std::unique_ptr<THeldPort> Listener;
    std::string ListenUrl;
    std::vector<TPair> Pairs; // the thread's alone until it has stopped
    std::atomic<bool> Stop{false};
    std::thread Loop;

    void Run();
    // Watched: the listener, then the two ends of each pair in turn.
    void Forward(const std::vector<pollfd> &Watched);
    void Accept();
};

// What a test server allows; 0 leaves the library's default.
struct TOpcUaLimits {
    UA_UInt32 NodesPerRequest = 0; // more operations in a Read or Write request are refused
    UA_UInt16 Sessions = 0;        // sessions at once
    UA_Double SessionLifetime = 0; // the longest lifetime granted, ms
};

class TestOpcUaServer {
public:
    static constexpr UA_UInt16 Ns = 2;
    // Text identifiers of the special nodes.
    static constexpr const char *ReadOnly = "ReadOnly";     // Double 2.5, readable only
    static constexpr const char *WriteOnly = "WriteOnly";   // Int32 7, writable only: reads are refused
    static constexpr const char *Bytes = "ByteString";      // a type without a text conversion
    static constexpr const char *Int32Array = "Int32Array"; // {7, 8, 9}
    static constexpr const char *EmptyArray = "EmptyArray"; // Int32, no element
    // Int32 0, read and written by the server after the delays of AnswerLate,
    // as a busy plant answers: a late write is taken all the same.
    static constexpr const char *Late = "Late";
    // ns=2;i=1, Int32 0: where a careless client might send what it cannot address.
    static constexpr UA_UInt32 DefaultNodeId = 1;

    // The handled types by index in the type table, and their node names.
    static const int TypeIndices[13];
    static std::string TypeName(int TypeIndex);
    static UA_UInt32 NumericId(int TypeIndex) { return 1000 + static_cast<UA_UInt32>(TypeIndex) + 1; }

    // Raises std::runtime_error when no server could be started.
    explicit TestOpcUaServer(TOpcUaLimits Limits = {});
    ~TestOpcUaServer();
    TestOpcUaServer(const TestOpcUaServer &) = delete;
    TestOpcUaServer &operator=(const TestOpcUaServer &) = delete;

    const std::string &Url() const { return EndpointUrl; }
    UA_UInt16 Port() const { return PortNumber; }

    static UA_NodeId Node(const char *TextId) { return UA_NODEID_STRING(Ns, const_cast<char *>(TextId)); }
    static UA_NodeId Node(UA_UInt32 Id) { return UA_NODEID_NUMERIC(Ns, Id); }

    // The value of a node as the server holds it (release with UA_Variant_clear).
    UA_StatusCode Read(const UA_NodeId &Id, UA_Variant &Value);
    UA_StatusCode Write(const UA_NodeId &Id, const UA_Variant &Value);
    // A scalar of the node's type straight into and out of the server.
    template <class T, class N>
    UA_StatusCode Set(N Id, T Scalar, int TypeIndex)
    {
        UA_Variant V;
        UA_Variant_setScalar(&V, &Scalar, &UA_TYPES[TypeIndex]);
        return Write(Node(Id), V);
    }
    template <class T, class N>
    T Get(N Id)
    {
        UA_Variant V;
        UA_Variant_init(&V);
        T Result{};
        if (Read(Node(Id), V) == UA_STATUSCODE_GOOD && UA_Variant_isScalar(&V)) Result = *static_cast<T *>(V.data);
        UA_Variant_clear(&V);
        return Result;
    }
    // The text of a String node.
    std::string GetText(const char *TextId);
    // Puts every node back to its first value, and the late node to answering at once.
    void Reset();
    // How long the server takes before it answers a write or a read of the
    // late node (its data type, read with its value, included), in ms.
    void AnswerLate(int WriteMs, int ReadMs);
    // The value the late node holds, without waiting for its delay.
    UA_Int32 LateValue() const { return LateHeld.load(); }

    // Sessions activated and not closed yet, and all sessions ever activated.
    // A session is counted as closed before the client gets the answer to its
    // CloseSession; one left open by a client that only dropped its channel
    // stays counted until the server's session timeout.
    size_t OpenSessions() const;
    size_t ActivatedSessions() const;
    // The lifetime the server granted each session it holds, in ms.
    std::vector<UA_Double> SessionLifetimes();

private:
    UA_Server *Server = nullptr;
    UA_UInt16 PortNumber = 0;
    std::string EndpointUrl;
    std::atomic<bool> Stop{false};
    std::thread Loop;

    mutable std::mutex SessionsLock;
    std::set<std::string> Sessions; // by printed session identifier
    size_t Activated = 0;
    // The access control's own session callbacks, which the counting ones call.
    decltype(UA_AccessControl::activateSession) ActivateSession = nullptr;
    decltype(UA_AccessControl::closeSession) CloseSession = nullptr;

    TOpcUaLimits Limits;

    std::atomic<int> LateWriteMs{0};
    std::atomic<int> LateReadMs{0};
    std::atomic<UA_Int32> LateHeld{0};
    void AddLateNode();
    static UA_StatusCode ReadLate(UA_Server *Server, const UA_NodeId *SessionId, void *SessionContext,
                                  const UA_NodeId *NodeId, void *NodeContext, UA_Boolean SourceTimestamp,
                                  const UA_NumericRange *Range, UA_DataValue *Value);
    static UA_StatusCode WriteLate(UA_Server *Server, const UA_NodeId *SessionId, void *SessionContext,
                                   const UA_NodeId *NodeId, void *NodeContext, const UA_NumericRange *Range,
                                   const UA_DataValue *Value);

    bool Start(UA_UInt16 Port);
    void AddNodes();
    void CountSessions(UA_ServerConfig &Config);
    static UA_StatusCode OnActivateSession(UA_Server *Server, UA_AccessControl *Ac,
                                           const UA_EndpointDescription *Endpoint, const UA_ByteString *Certificate,
                                           const UA_NodeId *SessionId, const UA_ExtensionObject *Token,
                                           void **SessionContext);
    static void OnCloseSession(UA_Server *Server, UA_AccessControl *Ac, const UA_NodeId *SessionId,
                               void *SessionContext);
};

#pragma once
// The OPC DA connection. OPC DA needs the Windows component model, so on this
// platform the connection is always refused with the status ssWindowsOnly and
// takes no item: the first transfer raises the list's index error.
#include <string>

#include "uOPC_DA.h"
#include "uServer.h"

class TServerDA : public TServerOPC {
public:
    TOPCDAGroup ReadGroup{"OPCGroupRead", true};
    TOPCDAGroup WriteGroup{"OPCGroupWrite", false};

    TServerDA();
    TServerDA(const std::string &AName, const std::string &ServerName, const std::string &Host, int32_t APeriod);
    ~TServerDA() override;

    bool DoConnect() override;
    bool DoDisconnect() override;
    bool BindGroups() override;
    bool ClearGroups() override;
    TServerStatus GetServerStatus() override;
    bool AddVar(TLink *Link) override;
    std::string ReadVar(int32_t Index) override;
    void WriteVar(int32_t Index, const std::string &Value) override;

    bool BindGroup(TOPCDAGroup &Group);
    bool ClearGroup(TOPCDAGroup &Group);
};

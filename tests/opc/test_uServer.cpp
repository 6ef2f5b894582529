/*
 * Tests the shared connection logic of TServerOPC through TScriptedServer, which overrides the
 * protocol hooks to record each call and return scripted results. Connect and Disconnect call the
 * hooks in a fixed order, and they set Connected and take Status from GetServerStatus.
 * SetProtocol, SetName, GetCaption, ShortString and ServerStatusText are checked for accepted
 * ranges and for truncation at a whole character.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "uConn.h"
#include "uServer.h"

namespace {

// A variant whose protocol operations are scripted and recorded.
class TScriptedServer : public TServerOPC {
public:
    // Succeed makes DoConnect return true, Fail makes it return false, and Raise makes it throw.
    enum TOutcome { Succeed, Fail, Raise };
    TOutcome ConnectOutcome = Succeed;
    bool ClearRaises = false;
    TServerStatus Reported = ssRUNNING;
    // Hook names are recorded in call order, for comparison with the expected sequences.
    std::vector<std::string> Calls;

    bool DoConnect() override
    {
        Calls.push_back("DoConnect");
        if (ConnectOutcome == Raise) throw std::runtime_error("no route");
        return ConnectOutcome == Succeed;
    }
    bool DoDisconnect() override
    {
        Calls.push_back("DoDisconnect");
        return true;
    }
    bool BindGroups() override
    {
        Calls.push_back("BindGroups");
        return true;
    }
    bool ClearGroups() override
    {
        Calls.push_back("ClearGroups");
        if (ClearRaises) throw std::runtime_error("clear failed");
        return true;
    }
    TServerStatus GetServerStatus() override
    {
        Calls.push_back("GetServerStatus");
        return Reported;
    }
    bool AddVar(TLink *) override { return false; }
    std::string ReadVar(int32_t) override { return "-"; }
    void WriteVar(int32_t, const std::string &) override {}
};

using Calls = std::vector<std::string>;

} // namespace

TEST(ServerConnection, NewObjectHasTheDefaults)
{
    TScriptedServer S;
    EXPECT_EQ(S.Name, "Server");
    EXPECT_EQ(S.Protocol, ptNone);
    EXPECT_EQ(S.Period, 500);
    EXPECT_EQ(S.Port, 0);
    EXPECT_FALSE(S.Connected);
    EXPECT_EQ(S.Status, ssNOSTATUS);
    EXPECT_EQ(S.GetStatusText(), "Статус не определен");
}

TEST(ServerConnection, ConnectBindsOnceAndRefreshesTheStatus)
{
    TScriptedServer S;
    EXPECT_TRUE(S.Connect());
    EXPECT_TRUE(S.Connected);
    EXPECT_EQ(S.Status, ssRUNNING);
    // A successful connect calls DoConnect, BindGroups and GetServerStatus in that order, and
    // Status takes the reported value.
    EXPECT_EQ(S.Calls, (Calls{"DoConnect", "BindGroups", "GetServerStatus"}));
    S.Calls.clear();
    // While already connected, Connect returns true without calling any hook.
    EXPECT_TRUE(S.Connect());
    EXPECT_TRUE(S.Calls.empty());
}

TEST(ServerConnection, FailedOrRaisingConnectDisconnects)
{
    // A false result and an exception are handled alike. Connect returns false instead of
    // propagating, then clears the groups, disconnects and reads the status.
    for (auto Outcome : {TScriptedServer::Fail, TScriptedServer::Raise}) {
        TScriptedServer S;
        S.ConnectOutcome = Outcome;
        S.Reported = ssNOCONNECT;
        EXPECT_FALSE(S.Connect());
        EXPECT_FALSE(S.Connected);
        EXPECT_EQ(S.Status, ssNOCONNECT);
        EXPECT_EQ(S.Calls, (Calls{"DoConnect", "ClearGroups", "DoDisconnect", "GetServerStatus"}));
    }
}

TEST(ServerConnection, DisconnectClosesEvenWhenClearingRaises)
{
    TScriptedServer S;
    ASSERT_TRUE(S.Connect());
    S.Calls.clear();
    S.ClearRaises = true;
    // DoDisconnect still runs after ClearGroups throws, and the exception then reaches the caller.
    EXPECT_THROW(S.Disconnect(), std::runtime_error);
    EXPECT_EQ(S.Calls, (Calls{"ClearGroups", "DoDisconnect"}));
    // The sequence stopped at the error: the flag and the status are as before.
    EXPECT_TRUE(S.Connected);

    S.Calls.clear();
    S.ClearRaises = false;
    S.Reported = ssNOCONNECT;
    // A normal Disconnect returns true, clears Connected and takes Status from GetServerStatus.
    EXPECT_TRUE(S.Disconnect());
    EXPECT_FALSE(S.Connected);
    EXPECT_EQ(S.Status, ssNOCONNECT);
}

TEST(ServerConnection, SetProtocolTakesOnlyKnownProtocols)
{
    // Codes 1 to 5 are accepted. Every other code leaves a fresh object at ptNone.
    const struct { int Code; int Expected; } Cases[] = {
        {255, ptNone}, {0, ptNone}, {6, ptNone}, {1, ptOPCDA}, {2, ptOPCUA}, {3, ptMQTT}, {4, ptInternal}, {5, ptOPCPI},
    };
    for (const auto &C : Cases) {
        TScriptedServer S;
        S.SetProtocol(static_cast<uint8_t>(C.Code));
        EXPECT_EQ(S.Protocol, C.Expected) << C.Code;
    }
    TScriptedServer S;
    S.SetProtocol(ptOPCUA);
    // ptNone is not among the accepted codes, so it is ignored and the earlier ptOPCUA stays.
    S.SetProtocol(ptNone);
    EXPECT_EQ(S.Protocol, ptOPCUA);
}

TEST(ServerConnection, NamesAreShortTextsCutAtAWholeCharacter)
{
    TScriptedServer S;
    S.SetName(std::string(300, 'a'));
    EXPECT_EQ(S.Name, std::string(255, 'a'));
    // 200 two-byte letters: 127 fit in 255 bytes.
    std::string Cyrillic;
    for (int I = 0; I < 200; ++I) Cyrillic += "ж";
    S.SetName(Cyrillic);
    // 127 letters take 254 bytes. The 128th would need bytes 255 and 256, so the cut drops it.
    EXPECT_EQ(S.Name.size(), 254u);
    EXPECT_EQ(S.Name, Cyrillic.substr(0, 254));
    EXPECT_EQ(ShortString("Насос 1"), "Насос 1");
}

TEST(ServerConnection, CaptionNamesTheProtocol)
{
    TScriptedServer S;
    S.SetName("Насос");
    EXPECT_EQ(S.GetCaption(), "Насос (-)");
    S.SetProtocol(ptOPCUA);
    EXPECT_EQ(S.GetCaption(), "Насос (UA)");
    S.SetName(std::string(254, 'x'));
    // The caption is the name followed by the protocol in parentheses, cut to 255 bytes. 254 "x"
    // plus a space fills all 255, so the protocol text is lost.
    EXPECT_EQ(S.GetCaption(), std::string(254, 'x') + " ");
}

TEST(ServerStatusText, EveryStatusHasItsText)
{
    const char *Texts[] = {
        "Статус не определен", "Работает", "Вышел из строя", "Не сконфигурирован", "Приостановлен",
        "Тестирование", "Ошибка COM", "Нет соединения", "Сервер не отвечает", "Нет прав доступа",
        "Только чтение", "Не загружена библиотека PI", "Доступно только в ОС Windows",
    };
    // Texts is indexed by each status value, so the statuses must run contiguously from 0 in the
    // array's order.
    for (int I = ssNOSTATUS; I <= ssWindowsOnly; ++I)
        EXPECT_EQ(ServerStatusText(static_cast<TServerStatus>(I)), Texts[I]) << I;
}

/*
 * Builds small diagrams through TBDiag's own AddObject and AddLink, then drives runs by calling
 * ProjectTick a fixed number of times or until the diagram's EditState reaches esStopped.
 */
#include "TestDiagram.h"

#include "uKDSCore.h"
#include "uRunEngine.h"

TBDiagObject &AddTestBlock(TBDiag &D, int32_t Kind, const std::vector<std::string> &IntStr)
{
    D.AddObject(1, 1, Kind, "");
    // The block just added is the last one, so its index is ObjectCount - 1.
    TBDiagObject &B = *D.Object(D.ObjectCount - 1);
    if (!IntStr.empty())
        B.IntStr = IntStr;
    return B;
}

TBDiagLink &AddTestLink(TBDiag &D, int32_t From, int32_t FromConnector, int32_t To, int32_t ToConnector)
{
    D.AddLink(From, FromConnector);
    // AddLink is given only the start block and connector; the end is written onto the new link
    // afterwards.
    TBDiagLink &L = *D.Link(D.LinkCount - 1);
    L.ObjectEnd = To;
    L.ConnectorEnd = ToConnector;
    return L;
}

TBDiagObject &AddTestChain(TBDiag &D, int32_t Kind, const std::vector<std::string> &IntStr)
{
    AddTestBlock(D, bkStart);
    TBDiagObject &Middle = AddTestBlock(D, Kind, IntStr);
    AddTestBlock(D, bkEnd);
    AddTestLink(D, 0, 1, 1);
    AddTestLink(D, 1, 1, 2);
    return Middle;
}

void RunTicks(int N)
{
    for (int I = 0; I < N; ++I)
        ProjectTick();
}

void TickUntilStopped(const TBDiag &D, int Limit)
{
    // A run that never stops costs Limit ticks and returns without any error.
    for (int I = 0; I < Limit && D.EditState != esStopped; ++I)
        ProjectTick();
}

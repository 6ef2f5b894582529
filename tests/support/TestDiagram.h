#pragma once
// Small diagrams for run tests: blocks of a kind with their parameter lines,
// links between connectors, and the chain start -> block -> end.
#include <cstdint>
#include <string>
#include <vector>

#include "uBDiag.h"

// A new block at (1, 1); IntStr replaces the kind's default lines unless empty.
TBDiagObject &AddTestBlock(TBDiag &D, int32_t Kind, const std::vector<std::string> &IntStr = {});
TBDiagLink &AddTestLink(TBDiag &D, int32_t From, int32_t FromConnector, int32_t To, int32_t ToConnector = 0);
// Blocks 0 start, 1 Kind, 2 end, linked 0:1 -> 1:0 and 1:1 -> 2:0; gives block 1.
TBDiagObject &AddTestChain(TBDiag &D, int32_t Kind, const std::vector<std::string> &IntStr = {});

// Runs the step scheduler's tick N times; one step per tick with BlockDelay 100.
void RunTicks(int N);
// Ticks until the run of D has stopped, at most Limit times.
void TickUntilStopped(const TBDiag &D, int Limit = 100);

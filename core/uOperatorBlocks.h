#pragma once
// Executors of the blocks that compute, talk to the operator or show values:
// the calculation block runs its script on the project variables; the input,
// output, message and delay blocks fill one of the run-time windows and show
// it; the alarm clock only marks its exit; lamps and indicators follow their
// variables after every step. No executor waits: a block that shows a window
// clears ContinueFlag, and the window resumes the run when the operator is done.
#include <cstdint>

void ExecAction();
void ExecInput();
void ExecOutput();
void ExecMessage();
void ExecTimer();
void ExecAlarm();
// Lamp or indicator block Index of the current diagram.
void UpdateLight(int32_t Index);
void UpdateIndicator(int32_t Index);

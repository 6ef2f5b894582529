#pragma once
// Executors of the blocks that exchange values with OPC servers. The OPC
// input and output blocks move their linked variables from or to the tags,
// one connection per server; the valve blocks write a command to a tag and,
// with feedback, make the operator wait in the message window until the
// feedback tag shows the expected value. Every transfer completes inside the
// step; no connection outlives it.
#include <string>

// OPC input (tag to variable) or output (variable to tag), by the block's kind.
// A value that cannot be read or written fails the step, as a server that
// cannot be reached does; every error names, on a line of its own, the server
// entry, its address, the tag and the variable. A value the server did not
// answer for in time is told as such: it may have been written.
void ExecOpc();
// A valve's command that the server refuses, or does not answer in time,
// fails the step as an OPC block's write does, and no feedback wait begins;
// a valve's errors name, on a line of their own, the server entry, its
// address and the tag.
void ExecShutoff();
void ExecValve();
void ExecValveNoFeedback();
// The text of a valve's feedback tag (ReadTag), with the place added to an error.
std::string ReadValveFeedback(const std::string &Server, const std::string &Tag);

// The text written to a tag for a value: the shortest one that reads back to
// the same number, with the locale's decimal separator; whole numbers never
// take an exponent, so an integer tag accepts them.
std::string FloatToTagText(double X);

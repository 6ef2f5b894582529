#pragma once
// The current calculation set-up (plant, controller, time grid, relay and
// digital controller settings) and its ".tdt" file: one 544-byte little-endian
// record, without header, byte for byte the memory image of `TASRdata`.
//
// The record keeps its padding as explicit bytes so that a file loaded and saved
// again is unchanged, whatever the padding held.
#include "uACSComplex.h"

#include <array>
#include <cstdint>
#include <string>

// Gain * Num(s) * e^(-Delay*s) / Den(s), coefficients by ascending power of s.
struct TransferFunction {
    PFVector Den{};
    PFVector Num{};
    uint8_t DenOrder = 0;
    uint8_t NumOrder = 0;
    std::array<uint8_t, 6> Pad{};
    double Gain = 0;
    double Delay = 0;
};

struct TASRdata {
    std::array<uint8_t, 61> Name{}; // Windows-1251 bytes, padded with 0
    std::array<uint8_t, 3> Pad1{};
    TransferFunction Plant;
    double IntegralGain = 0;
    double PropGain = 0;
    double DerivGain = 0;
    double AuxReal1 = 0;
    uint8_t ControllerKind = 0; // 1 PI, 3 two-position relay, 4 three-position relay, 5 digital
    std::array<uint8_t, 7> Pad2{};
    double AuxReal2 = 0;
    uint8_t AuxByte = 0;
    std::array<uint8_t, 7> Pad3{};
    double AuxReal3 = 0;
    double AuxReal4 = 0;
    double StartTime = 0;
    double Period = 0;
    double SetPoint = 0;
    double AuxReal5 = 0;
    PFVector InitState{};
    int32_t AuxInt1 = 0;
    int32_t Points = 0;
    int32_t AuxInt2 = 0;
    std::array<uint8_t, 4> Pad4{};
    double SwitchLow = 0;
    double DeadLow = 0;
    double DeadHigh = 0;
    double SwitchHigh = 0;
    double OutLow = 0;
    double OutHigh = 0;
    double Q0 = 0;
    double Q1 = 0;
    double Q2 = 0;
};

constexpr std::size_t ASRRecordSize = 544;

extern TASRdata ASRData;

void SetASRDefaults();
// Raise EInOutError (core/uTextHelpers.h) on any input/output failure.
void SaveASRData(const std::string &FileName);
void LoadASRData(const std::string &FileName);

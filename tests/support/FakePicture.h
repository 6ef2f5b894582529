#pragma once
// The main window's picture control as the tests see it: it records what the
// picture blocks ask of it and shows nothing.
#include <functional>
#include <string>
#include <vector>

#include "uCanvas.h"

struct TFakePicture : TPictureControl {
    int32_t Fitting = 0;         // automatic sizing + stretching + proportional scaling switched on
    int32_t Left = -1, Top = -1; // where it was placed last
    int32_t Placed = 0;          // how often it was placed
    std::vector<std::string> Loaded; // the files it was asked to show
    // Whether a file is a picture it can show; without it, none is.
    std::function<bool(const std::string &)> Reads;

    void SetFitting(bool AutoSize, bool Stretch, bool Proportional) override
    {
        Fitting = AutoSize + Stretch + Proportional;
    }
    void SetPosition(int32_t ALeft, int32_t ATop) override
    {
        Left = ALeft;
        Top = ATop;
        ++Placed;
    }
    bool LoadFromFile(const std::string &FileName) override
    {
        Loaded.push_back(FileName);
        return Reads && Reads(FileName);
    }
};

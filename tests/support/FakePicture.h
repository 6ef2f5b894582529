#pragma once
// A picture block's picture control as the tests see it: it records what the
// block asks of it and shows nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uCanvas.h"

struct TFakePicture : TPictureControl {
    int32_t Fitting = 0;         // automatic sizing + stretching + proportional scaling switched on
    int32_t Left = -1, Top = -1, Width = -1, Height = -1; // where it was placed last
    int32_t Placed = 0;          // how often it was placed
    std::vector<std::string> Loaded; // the files it was asked to show
    // Whether a file is a picture it can show; without it, none is.
    std::function<bool(const std::string &)> Reads;
    // Counted up when the control is freed.
    int32_t *Freed = nullptr;

    ~TFakePicture() override
    {
        if (Freed)
            ++*Freed;
    }
    void SetFitting(bool AutoSize, bool Stretch, bool Proportional) override
    {
        Fitting = AutoSize + Stretch + Proportional;
    }
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override
    {
        Left = ALeft;
        Top = ATop;
        Width = AWidth;
        Height = AHeight;
        ++Placed;
    }
    bool LoadFromFile(const std::string &FileName) override
    {
        Loaded.push_back(FileName);
        return Reads && Reads(FileName);
    }
};

// Hands out picture controls, as the user interface does, and counts those
// freed since; it outlives them.
struct TFakePictureMaker {
    std::vector<TFakePicture *> Made;
    int32_t Freed = 0;

    std::unique_ptr<TPictureControl> operator()()
    {
        auto picture = std::make_unique<TFakePicture>();
        picture->Freed = &Freed;
        Made.push_back(picture.get());
        return picture;
    }
};

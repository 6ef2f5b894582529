#pragma once
// A canvas that draws nothing and remembers every call with the pen, brush and
// font in force at that moment. Text metrics are fixed: CharWidth per
// character, LineHeight per line.
#include <string>
#include <vector>

#include "uCanvas.h"

struct TCanvasCall {
    std::string Op;
    std::vector<int32_t> Args;
    std::string Text;
    TPen Pen;
    TBrush Brush;
    TFont Font;

    // "Op(a,b,...)" or "Op(a,b,"text")": the form the tests compare.
    std::string Str() const;
};

class TRecordingCanvas : public TCanvas {
public:
    std::vector<TCanvasCall> Calls;
    int32_t Width = 800, Height = 600;
    int32_t CharWidth = 8, LineHeight = 15;
    int32_t Cursor = 0;
    std::vector<int32_t> CursorHistory;

    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
    void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
    void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RX, int32_t RY) override;
    void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) override;
    void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t SX, int32_t SY, int32_t EX, int32_t EY) override;
    void MoveTo(int32_t X, int32_t Y) override;
    void LineTo(int32_t X, int32_t Y) override;
    void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle Style, const TRect &Limit) override;
    void TextOut(int32_t X, int32_t Y, const std::string &Text) override;
    int32_t TextWidth(const std::string &Text) override;
    int32_t TextHeight(const std::string &Text) override;
    int32_t ImageWidth() const override { return Width; }
    int32_t ImageHeight() const override { return Height; }
    void SetCursor(int32_t ACursor) override;

    // The calls as Str() texts, optionally only those of one operation.
    std::vector<std::string> Ops(const std::string &Only = "") const;
    void ClearCalls() { Calls.clear(); }

private:
    void Record(const std::string &Op, std::vector<int32_t> Args, const std::string &Text = "");
};

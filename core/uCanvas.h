#pragma once
// The drawing surface of the diagram image, as the diagram sees it: a pen, a
// brush and a font kept as plain state, and the few drawing operations the
// painters need. The editor window fills it over a real image; tests record
// the calls. The model never draws when it has no canvas.
#include <cstdint>
#include <string>

// Colours are 0x00BBGGRR; values with bit 31 set are system colour codes and
// 0x20000000 is the toolkit's "default" colour.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Cursor codes of the image control.
enum TCursorCode : int32_t {
    crArrow = -2,
    crDrag = -12,
    crHandPoint = -21,
    crSizeAll = -22,
    crSizeNWSE = -23,
    crSizeNESW = -25,
    crSizeWE = -27,
    crSizeNS = -29,
};

enum TBrushStyle { bsSolid, bsClear };

// fsSurface fills the connected area that has the given colour.
enum TFillStyle { fsSurface };

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
};

struct TFont {
    std::string Name = "default";
    int32_t Size = 0;
    TColor Color = clDefault;
};

// Corners included: Left..Right and Top..Bottom.
struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;

    virtual ~TCanvas() = default;

    // Figures take the bounding box (X1, Y1)-(X2, Y2), far edges excluded;
    // filled figures use the brush, outlines the pen.
    virtual void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
    virtual void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
    virtual void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RX, int32_t RY) = 0;
    virtual void Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;
    // The arc of the ellipse in the box, counter-clockwise from the ray
    // towards (SX, SY) to the ray towards (EX, EY).
    virtual void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t SX, int32_t SY, int32_t EX,
                     int32_t EY) = 0;
    virtual void MoveTo(int32_t X, int32_t Y) = 0;
    virtual void LineTo(int32_t X, int32_t Y) = 0;
    // Fills with the brush from (X, Y); never beyond Limit.
    virtual void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle Style, const TRect &Limit) = 0;
    virtual void TextOut(int32_t X, int32_t Y, const std::string &Text) = 0;
    virtual int32_t TextWidth(const std::string &Text) = 0;
    virtual int32_t TextHeight(const std::string &Text) = 0;

    // The image under the canvas.
    virtual int32_t ImageWidth() const = 0;
    virtual int32_t ImageHeight() const = 0;
    virtual void SetCursor(int32_t Cursor) = 0;
};

// A picture block's own picture control, standing over the block on the
// image; it goes when the block goes.
class TPictureControl {
public:
    virtual ~TPictureControl() = default;
    virtual void SetFitting(bool AutoSize, bool Stretch, bool Proportional) = 0;
    // Places the control over the block's rectangle; the picture is drawn
    // within it as the fitting says.
    virtual void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) = 0;
    // Shows the picture of a file; false when the file is no picture the
    // control can read (one that reads none shows nothing).
    virtual bool LoadFromFile(const std::string &) { return false; }
};

// System colours (bit 31 set) come from the toolkit; without one they are grey.
extern TColor (*SystemColorToRGB)(int32_t Index);

// Plain 0x00BBGGRR of any colour code.
TColor ColorToRGB(TColor Color);

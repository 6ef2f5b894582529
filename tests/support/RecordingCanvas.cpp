/*
 * Turns each drawing call into a TCanvasCall that holds its arguments together with the pen, brush
 * and font in force at that moment, so tests can check both geometry and styling. Text metrics
 * come from CharWidth and LineHeight instead of a font, which makes them independent of the
 * installed fonts. Ops renders the recorded calls as Str() texts for comparison.
 */
#include "RecordingCanvas.h"

std::string TCanvasCall::Str() const
{
    std::string s = Op + "(";
    for (size_t i = 0; i < Args.size(); ++i)
        s += (i ? "," : "") + std::to_string(Args[i]);
    // A TextOut always gets its quoted text, even when empty: TextOut(5,7,"") gives
    // TextOut(5,7,""), while other calls show text only if they have some.
    if (!Text.empty() || Op == "TextOut")
        s += (Args.empty() ? "\"" : ",\"") + Text + "\"";
    return s + ")";
}

void TRecordingCanvas::Record(const std::string &Op, std::vector<int32_t> Args, const std::string &Text)
{
    // Pen, Brush and Font are stored by value, so later changes to them do not alter calls already
    // recorded.
    Calls.push_back({Op, std::move(Args), Text, Pen, Brush, Font});
}

void TRecordingCanvas::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Record("FillRect", {X1, Y1, X2, Y2}); }
void TRecordingCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Record("Rectangle", {X1, Y1, X2, Y2}); }
void TRecordingCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RX, int32_t RY)
{
    Record("RoundRect", {X1, Y1, X2, Y2, RX, RY});
}
void TRecordingCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) { Record("Ellipse", {X1, Y1, X2, Y2}); }
void TRecordingCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t SX, int32_t SY, int32_t EX,
                           int32_t EY)
{
    Record("Arc", {X1, Y1, X2, Y2, SX, SY, EX, EY});
}
void TRecordingCanvas::MoveTo(int32_t X, int32_t Y) { Record("MoveTo", {X, Y}); }
void TRecordingCanvas::LineTo(int32_t X, int32_t Y) { Record("LineTo", {X, Y}); }
void TRecordingCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle Style, const TRect &Limit)
{
    // Colour and style go into Args beside the limit rectangle, so Str shows all eight as numbers.
    Record("FloodFill", {X, Y, Color, Style, Limit.Left, Limit.Top, Limit.Right, Limit.Bottom});
}
void TRecordingCanvas::TextOut(int32_t X, int32_t Y, const std::string &Text) { Record("TextOut", {X, Y}, Text); }

int32_t TRecordingCanvas::TextWidth(const std::string &Text)
{
    // Every byte not of the form 10xxxxxx starts a character: "Да" is four bytes with two leads,
    // so 2 × 8 = 16 at the default CharWidth.
    int32_t chars = 0;
    for (unsigned char c : Text)
        chars += (c & 0xC0) != 0x80; // count characters, not UTF-8 bytes
    return chars * CharWidth;
}

// The text is ignored, so even a text with line breaks is one LineHeight tall.
int32_t TRecordingCanvas::TextHeight(const std::string &) { return LineHeight; }

void TRecordingCanvas::SetCursor(int32_t ACursor)
{
    Cursor = ACursor;
    // CursorHistory keeps every change, repeats included; Cursor keeps only the last.
    CursorHistory.push_back(ACursor);
}

std::vector<std::string> TRecordingCanvas::Ops(const std::string &Only) const
{
    std::vector<std::string> out;
    for (const TCanvasCall &c : Calls)
        if (Only.empty() || c.Op == Only)
            out.push_back(c.Str());
    return out;
}

#pragma once
// The diagram image: a persistent QImage that the diagram paints through the
// core's canvas interface. Antialiasing is off so that outlines are closed
// pixel chains and the flood fill finds exactly the areas the painters mean.
// Figures exclude their far edge: Rectangle(0, 0, 10, 10) covers pixels 0..9.
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "uCanvas.h"

QColor ColorToQColor(TColor Color);
// A text colour: clDefault is the toolkit's own text colour.
QColor TextQColor(TColor Color);
Qt::CursorShape CursorToShape(int32_t Cursor);

class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(int Width = 1, int Height = 1);
    ~TQtCanvas() override;

    // The picture as drawn so far; finishes pending painting first.
    const QImage &Image();
    // A new size; the old picture is kept in the top-left corner.
    void SetSize(int Width, int Height);
    // The widget that shows the picture: its mouse cursor follows the editor,
    // and it repaints whenever something is drawn.
    void SetCursorWidget(QWidget *Widget) { CursorWidget = Widget; }
    int32_t Cursor() const { return CursorCode; }
    // Ends the painter kept open between drawing calls.
    void End();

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
    int32_t ImageWidth() const override { return Img.width(); }
    int32_t ImageHeight() const override { return Img.height(); }
    void SetCursor(int32_t Cursor) override;

private:
    QImage Img;
    QPainter Painter;
    QPointer<QWidget> CursorWidget;
    int32_t CursorCode = crArrow;
    int32_t PenX = 0, PenY = 0;

    // What the open painter was last given, so that a figure changes its
    // pen, brush or font only when the canvas's own have changed.
    static constexpr int64_t Unknown = -1, NoBrush = -2;
    struct TPainterState {
        int64_t LinePen = Unknown; // the cosmetic pen of lines and outlines, by colour
        int64_t TextPen = Unknown; // or the pen of text, by its RGBA
        int64_t Brush = Unknown;
        int FontGeneration = -1;
    } Given;

    // The QFont and metrics of the canvas font, and the texts measured and
    // shaped in it, kept until the font changes.
    struct TShapedText {
        int Width = 0;
        bool Shaped = false;
        bool AsGlyphs = false; // one line of text that its glyphs draw alike
        qreal Ascent = 0;
        QList<QGlyphRun> Glyphs;
    };
    QFont CachedFont;
    std::optional<QFontMetrics> Metrics;
    TFont CachedFor;
    bool FontCached = false;
    int FontGeneration = 0;
    std::unordered_map<std::string, TShapedText> Texts;

    // The pixels of Ellipse's outline in a box of that size, for arcs.
    QSize OutlineSize;
    std::vector<QPoint> Outline;
    // The outline pixels an arc takes, by its geometry relative to its box:
    // the terminals of a diagram share a few.
    std::map<std::array<int64_t, 8>, std::vector<QPoint>> ArcPixels;

    QPainter &Begin();
    const std::vector<QPoint> &EllipseOutline(const QSize &Size);
    const std::vector<QPoint> &ArcOutline(const QRect &Box, const std::array<int64_t, 8> &Key, double CX,
                                          double CY, double Start, double Span);
    void UsePenAndBrush(QPainter &P, bool Filled);
    void UseFont(QPainter &P);
    const QFont &CurrentFont();
    const QFontMetrics &CurrentMetrics();
    TShapedText &Measured(const std::string &Text);
    void Shape(TShapedText &Entry, const QString &Text);
    QColor TextColor() const;
};

// A picture drawn at the top left of the widget, in the size the fitting
// gives it. The pointer passes through to the widget below.
class TPictureView : public QWidget {
public:
    explicit TPictureView(QWidget *Parent);

    QPixmap Picture;
    bool Stretch = false, Proportional = false;
    QSize DrawnSize() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A picture block's picture control: a view on the diagram image (Parent),
// hidden until it has a picture, gone with the control. Without a parent it
// only reads pictures.
class TQtPictureControl : public TPictureControl {
public:
    explicit TQtPictureControl(QWidget *Parent);
    ~TQtPictureControl() override;
    TQtPictureControl(const TQtPictureControl &) = delete;
    TQtPictureControl &operator=(const TQtPictureControl &) = delete;

    void SetFitting(bool AutoSize, bool Stretch, bool Proportional) override;
    void SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) override;
    bool LoadFromFile(const std::string &FileName) override;

private:
    QPointer<TPictureView> View;
};

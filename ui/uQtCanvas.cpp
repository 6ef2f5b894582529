#include "uQtCanvas.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "uBDiag.h"

QColor ColorToQColor(TColor Color)
{
    const uint32_t c = static_cast<uint32_t>(ColorToRGB(Color));
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor TextQColor(TColor Color)
{
    return Color == clDefault ? QApplication::palette().color(QPalette::WindowText) : ColorToQColor(Color);
}

Qt::CursorShape CursorToShape(int32_t Cursor)
{
    switch (Cursor) {
    case crDrag: return Qt::DragMoveCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

namespace {

// The pixels a figure covers: its far edge excluded, corners in any order.
QRect Box(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    return QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2) - 1, std::max(Y1, Y2) - 1));
}

// QPainter strokes a rectangle one pixel wider and higher than it is given.
QRect Stroke(const QRect &B) { return B.adjusted(0, 0, -1, -1); }

constexpr int MaskedArcLimit = 2048;

// The same pixels as a rectangle through their centres, for Qt's curves.
QRectF Centres(const QRect &B) { return QRectF(B).adjusted(0.5, 0.5, -0.5, -0.5); }

// Degrees, counter-clockwise from three o'clock, of the ray from the centre.
double RayAngle(double CX, double CY, int32_t X, int32_t Y)
{
    return std::atan2(CY - Y, X - CX) * 180.0 / std::numbers::pi;
}

} // namespace

TQtCanvas::TQtCanvas(int Width, int Height) : Img(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB32)
{
    Img.fill(ColorToQColor(ColorFon));
}

TQtCanvas::~TQtCanvas() { End(); }

QPainter &TQtCanvas::Begin()
{
    if (!Painter.isActive()) {
        // Drawing may come from anywhere (palette, timer, dialogs): the view
        // repaints once the event loop runs again.
        if (CursorWidget)
            CursorWidget->update();
        Painter.begin(&Img);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Given = TPainterState();
    }
    return Painter;
}

void TQtCanvas::End()
{
    if (Painter.isActive())
        Painter.end();
}

const QImage &TQtCanvas::Image()
{
    End();
    return Img;
}

void TQtCanvas::SetSize(int Width, int Height)
{
    End();
    QImage next(std::max(Width, 1), std::max(Height, 1), QImage::Format_RGB32);
    next.fill(ColorToQColor(ColorFon));
    QPainter p(&next);
    p.drawImage(0, 0, Img);
    p.end();
    Img = next;
    Metrics.reset(); // measured on the image
    Texts.clear();
}

namespace {

// What names the colour a code gives, cheaper than the colour: the code, or
// for a system colour the RGB value it has now.
int64_t ColourKey(TColor Colour)
{
    const uint32_t code = static_cast<uint32_t>(Colour);
    if (code & 0x80000000u)
        return (int64_t(1) << 32) | static_cast<uint32_t>(ColorToRGB(Colour));
    return code;
}

} // namespace

void TQtCanvas::UsePenAndBrush(QPainter &P, bool Filled)
{
    const int64_t pen = ColourKey(Pen.Color);
    if (Given.LinePen != pen) {
        P.setPen(QPen(ColorToQColor(Pen.Color), 0));
        Given.LinePen = pen;
        Given.TextPen = Unknown;
    }
    const bool solid = Filled && Brush.Style == bsSolid;
    const int64_t brush = solid ? ColourKey(Brush.Color) : NoBrush;
    if (Given.Brush != brush) {
        if (solid)
            P.setBrush(ColorToQColor(Brush.Color));
        else
            P.setBrush(Qt::NoBrush);
        Given.Brush = brush;
    }
}

void TQtCanvas::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const QRect b = Box(X1, Y1, X2, Y2);
    if (b.isEmpty() || Brush.Style != bsSolid)
        return;
    Begin().fillRect(b, ColorToQColor(Brush.Color));
}

void TQtCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const QRect b = Box(X1, Y1, X2, Y2);
    if (b.isEmpty())
        return;
    QPainter &p = Begin();
    if (Brush.Style == bsSolid) {
        const QColor fill = ColorToQColor(Brush.Color);
        p.fillRect(b, fill);
        // The outline lies on the filled pixels: in the fill's colour (a
        // block's wipe) it changes none of them.
        if (ColorToQColor(Pen.Color) == fill)
            return;
    }
    UsePenAndBrush(p, false);
    p.drawRect(Stroke(b));
}

void TQtCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t RX, int32_t RY)
{
    const QRect b = Box(X1, Y1, X2, Y2);
    if (b.isEmpty())
        return;
    QPainter &p = Begin();
    UsePenAndBrush(p, true);
    // Through pixel centres: an integer rectangle here leaves the right edge
    // a column short and the corners lopsided.
    p.drawRoundedRect(Centres(b), RX / 2.0, RY / 2.0, Qt::AbsoluteSize);
}

void TQtCanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const QRect b = Box(X1, Y1, X2, Y2);
    if (b.isEmpty())
        return;
    QPainter &p = Begin();
    UsePenAndBrush(p, true);
    p.drawEllipse(Stroke(b));
}

// The pixels of the ellipse's own outline whose direction from the centre
// lies in the arc: a cap then meets the straight lines drawn beside it and
// reaches the same far edge as Ellipse, which Qt's own arcs stop short of.
void TQtCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t SX, int32_t SY, int32_t EX, int32_t EY)
{
    const QRect b = Box(X1, Y1, X2, Y2);
    if (b.isEmpty())
        return;
    const double cx = (double(X1) + X2) / 2, cy = (double(Y1) + Y2) / 2;
    const double start = RayAngle(cx, cy, SX, SY);
    double span = RayAngle(cx, cy, EX, EY) - start;
    while (span <= 0)
        span += 360;
    QPainter &p = Begin();
    UsePenAndBrush(p, false);
    if (!b.intersects(Img.rect()))
        return;
    if (b.width() > MaskedArcLimit || b.height() > MaskedArcLimit) {
        // Sizes no block has on screen: Qt's arc, a pixel short, costs no mask.
        p.drawArc(Stroke(b), int(std::lround(start * 16)), int(std::lround(span * 16)));
        return;
    }
    // Every coordinate the pixels depend on, taken from the box's corner:
    // exact in doubles, so the same arc anywhere takes the same pixels.
    const int64_t left = b.left(), top = b.top();
    const std::array<int64_t, 8> key = {b.width(),    b.height(),   int64_t(X1) + X2 - 2 * left,
                                        int64_t(Y1) + Y2 - 2 * top, int64_t(SX) - left, int64_t(SY) - top,
                                        int64_t(EX) - left,         int64_t(EY) - top};
    const std::vector<QPoint> &taken = ArcOutline(b, key, cx, cy, start, span);
    QPolygon points(int(taken.size()));
    for (size_t i = 0; i < taken.size(); ++i)
        points[int(i)] = taken[i] + b.topLeft();
    p.drawPoints(points);
}

// The outline pixels whose direction from the centre lies in the arc, from
// the box's corner.
const std::vector<QPoint> &TQtCanvas::ArcOutline(const QRect &B, const std::array<int64_t, 8> &Key, double CX,
                                                 double CY, double Start, double Span)
{
    if (const auto found = ArcPixels.find(Key); found != ArcPixels.end())
        return found->second;
    if (ArcPixels.size() >= 64)
        ArcPixels.clear();
    std::vector<QPoint> &taken = ArcPixels[Key];
    for (const QPoint &at : EllipseOutline(B.size())) {
        const double px = B.left() + at.x() + 0.5, py = B.top() + at.y() + 0.5;
        const double turn = std::fmod(std::atan2(CY - py, px - CX) * 180.0 / std::numbers::pi - Start + 720.0, 360.0);
        if (turn <= Span + 1e-9)
            taken.push_back(at);
    }
    return taken;
}

// Kept for the last size asked: the caps of a diagram's terminals share one.
const std::vector<QPoint> &TQtCanvas::EllipseOutline(const QSize &Size)
{
    if (Size == OutlineSize)
        return Outline;
    QImage mask(Size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter o(&mask);
    o.setRenderHint(QPainter::Antialiasing, false);
    o.setPen(QPen(Qt::white, 0));
    o.drawEllipse(Stroke(QRect(QPoint(0, 0), Size)));
    o.end();
    Outline.clear();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (row[x])
                Outline.emplace_back(x, y);
    }
    OutlineSize = Size;
    return Outline;
}

void TQtCanvas::MoveTo(int32_t X, int32_t Y)
{
    PenX = X;
    PenY = Y;
}

void TQtCanvas::LineTo(int32_t X, int32_t Y)
{
    QPainter &p = Begin();
    UsePenAndBrush(p, false);
    p.drawLine(PenX, PenY, X, Y);
    PenX = X;
    PenY = Y;
}

// A scanline fill, four-connected, of the area of colour Color around the
// seed, kept inside Limit and the image. A seed elsewhere, or a brush of the
// area's own colour, fills nothing: that is what keeps it from running away.
void TQtCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle, const TRect &Limit)
{
    const int left = std::max(Limit.Left, 0), top = std::max(Limit.Top, 0);
    const int right = std::min<int64_t>(Limit.Right, Img.width() - 1);
    const int bottom = std::min<int64_t>(Limit.Bottom, Img.height() - 1);
    if (X < left || X > right || Y < top || Y > bottom || Brush.Style != bsSolid)
        return;
    const QRgb target = ColorToQColor(Color).rgb();
    const QRgb paint = ColorToQColor(Brush.Color).rgb();
    End();
    auto row = [&](int y) { return reinterpret_cast<QRgb *>(Img.scanLine(y)); };
    if (paint == target || row(Y)[X] != target)
        return;
    if (CursorWidget)
        CursorWidget->update();
    std::vector<QPoint> seeds{{X, Y}};
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        QRgb *line = row(s.y());
        if (line[s.x()] != target)
            continue;
        int xl = s.x(), xr = s.x();
        while (xl > left && line[xl - 1] == target)
            --xl;
        while (xr < right && line[xr + 1] == target)
            ++xr;
        std::fill(line + xl, line + xr + 1, paint);
        for (int y : {s.y() - 1, s.y() + 1}) {
            if (y < top || y > bottom)
                continue;
            const QRgb *next = row(y);
            for (int x = xl; x <= xr; ++x)
                if (next[x] == target && (x == xl || next[x - 1] != target))
                    seeds.push_back({x, y});
        }
    }
}

const QFont &TQtCanvas::CurrentFont()
{
    if (FontCached && CachedFor.Name == Font.Name && CachedFor.Size == Font.Size)
        return CachedFont;
    // "default" and size 0 stand for the application's font.
    QFont f = QApplication::font();
    if (!Font.Name.empty() && Font.Name != "default")
        f.setFamily(QString::fromStdString(Font.Name));
    if (Font.Size > 0)
        f.setPointSize(Font.Size);
    else if (Font.Size < 0)
        f.setPixelSize(-Font.Size);
    CachedFont = f;
    CachedFor = Font;
    FontCached = true;
    ++FontGeneration;
    Metrics.reset();
    Texts.clear();
    return CachedFont;
}

const QFontMetrics &TQtCanvas::CurrentMetrics()
{
    const QFont &font = CurrentFont();
    if (!Metrics)
        Metrics.emplace(font, &Img);
    return *Metrics;
}

// A diagram shows the same few texts on every repaint: each is measured,
// and shaped when first drawn, once.
TQtCanvas::TShapedText &TQtCanvas::Measured(const std::string &Text)
{
    const QFontMetrics &fm = CurrentMetrics();
    if (const auto found = Texts.find(Text); found != Texts.end())
        return found->second;
    if (Texts.size() >= 4096)
        Texts.clear();
    TShapedText &entry = Texts[Text];
    entry.Width = fm.horizontalAdvance(QString::fromStdString(Text));
    return entry;
}

// The glyphs of a one-line text, laid out as QPainter::drawText lays them:
// drawn at the same baseline they give the same pixels. A text with control
// characters or line breaks is left to drawText.
void TQtCanvas::Shape(TShapedText &Entry, const QString &Text)
{
    Entry.Shaped = true;
    for (const QChar c : Text) {
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph)
            return;
    }
    QTextLayout layout(Text, CurrentFont(), &Img);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid() || line.textLength() != Text.size())
        return;
    Entry.Ascent = line.ascent();
    Entry.Glyphs = layout.glyphRuns();
    Entry.AsGlyphs = true;
}

void TQtCanvas::UseFont(QPainter &P)
{
    const QFont &font = CurrentFont();
    if (Given.FontGeneration != FontGeneration) {
        P.setFont(font);
        Given.FontGeneration = FontGeneration;
    }
}

QColor TQtCanvas::TextColor() const { return TextQColor(Font.Color); }

void TQtCanvas::TextOut(int32_t X, int32_t Y, const std::string &Text)
{
    TShapedText &text = Measured(Text);
    const QFontMetrics &fm = CurrentMetrics();
    QPainter &p = Begin();
    // The text sits on a cell of the brush colour unless the brush is clear.
    if (Brush.Style == bsSolid)
        p.fillRect(QRect(X, Y, text.Width, fm.height()), ColorToQColor(Brush.Color));
    UseFont(p);
    const QColor colour = TextColor();
    if (Given.TextPen != colour.rgba()) {
        p.setPen(colour);
        Given.TextPen = colour.rgba();
        Given.LinePen = Unknown;
    }
    if (!text.Shaped)
        Shape(text, QString::fromStdString(Text));
    if (!text.AsGlyphs) {
        p.drawText(X, Y + fm.ascent(), QString::fromStdString(Text));
        return;
    }
    const QPointF at(X, Y + fm.ascent() - text.Ascent);
    for (const QGlyphRun &run : text.Glyphs)
        p.drawGlyphRun(at, run);
}

int32_t TQtCanvas::TextWidth(const std::string &Text) { return Measured(Text).Width; }

int32_t TQtCanvas::TextHeight(const std::string &) { return CurrentMetrics().height(); }

void TQtCanvas::SetCursor(int32_t Cursor)
{
    CursorCode = Cursor;
    if (CursorWidget)
        CursorWidget->setCursor(CursorToShape(Cursor));
}

TPictureView::TPictureView(QWidget *Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// Stretching fills the view; proportional scaling fits the whole picture
// into it with its proportions kept, enlarging it only when stretching too.
QSize TPictureView::DrawnSize() const
{
    const QSize natural = Picture.size();
    if (Stretch && !Proportional)
        return size();
    const bool fits = natural.width() <= width() && natural.height() <= height();
    if (Proportional && (Stretch || !fits))
        return natural.scaled(size(), Qt::KeepAspectRatio);
    return natural;
}

void TPictureView::paintEvent(QPaintEvent *)
{
    if (Picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(QPoint(0, 0), DrawnSize()), Picture);
}

TQtPictureControl::TQtPictureControl(QWidget *Parent)
{
    if (Parent)
        View = new TPictureView(Parent);
}

TQtPictureControl::~TQtPictureControl() { delete View.data(); }

// The block sizes the view: automatic sizing follows the block, not the
// picture, so that the whole picture is seen in it.
void TQtPictureControl::SetFitting(bool, bool Stretch, bool Proportional)
{
    if (!View)
        return;
    View->Stretch = Stretch;
    View->Proportional = Proportional;
    View->update();
}

void TQtPictureControl::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    if (View)
        View->setGeometry(Left, Top, std::max(Width, 0), std::max(Height, 0));
}

bool TQtPictureControl::LoadFromFile(const std::string &FileName)
{
    QPixmap picture;
    if (!picture.load(QString::fromStdString(FileName)))
        return false;
    if (View) {
        View->Picture = picture;
        View->show();
        View->update();
    }
    return true;
}

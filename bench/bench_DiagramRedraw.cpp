// Full repaints of diagrams of 100, 1,000 and 10,000 blocks (and as many
// links) on a full-HD image, beside a bare QPainter program that draws the
// same picture with each shape, line and text once; and one block drag as
// the editor does it, up to the widget showing the new picture. The two
// sides of a ratio are timed round by round in one run, so both see the same
// load; each printed figure is the median of the rounds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "uBDiag.h"
#include "uImageWidget.h"
#include "uQtCanvas.h"

namespace {

constexpr int ImageWidth = 1920, ImageHeight = 1080;

QApplication &App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    static QApplication app(argc, argv);
    return app;
}

// Blocks of every drawn kind on a grid of 1,000 cells that fills the image;
// beyond 1,000 they lie in layers a few pixels apart, so that every block
// is drawn whole. Link i runs from block i to block i + 41 (a row down, a
// column on), or from and to the next blocks that have connectors.
std::unique_ptr<TBDiag> Diagram(TCanvas *Canvas, int Blocks)
{
    auto d = std::make_unique<TBDiag>(Canvas);
    std::vector<int32_t> kinds;
    for (const TBlockKind &k : BlockKinds)
        if (k.Kind != bkNone && k.Kind != bkPicture)
            kinds.push_back(k.Kind);
    for (int i = 0; i < Blocks; ++i) {
        const int32_t kind = kinds[size_t(i) % kinds.size()];
        const int cell = i % 1000, layer = i / 1000;
        d->AddObject(10 + (cell % 40) * 47 + layer * 3, 10 + (cell / 40) * 42 + layer * 2, kind,
                     FindBlockKind(kind)->Caption);
        TBDiagObject &o = *d->Objects.back();
        o.Width = std::min(o.Width, 40);
        o.Height = std::min(o.Height, 34);
        o.VisStr = {"x := 1"};
        o.UpdateGeometry();
    }
    auto withConnectors = [&](int i) {
        while (d->Objects[size_t(i % Blocks)]->Connectors.size() < 2)
            ++i;
        return i % Blocks;
    };
    for (int i = 0; i < Blocks; ++i) {
        d->AddLink(withConnectors(i), 1);
        d->Links.back()->ObjectEnd = withConnectors(i + 41);
        d->Links.back()->ConnectorEnd = 0;
    }
    d->Objects[7]->State = 2;
    d->Objects[9]->State = 6;
    d->Links[3]->State = 2;
    d->Redraw(); // places every route, as any diagram on screen has them
    return d;
}

// ---- the bare QPainter program ----

// What a block shows as text, a line under the other.
std::vector<QString> Texts(const TBDiagObject &B)
{
    const bool captionOnly = B.Kind == bkStart || B.Kind == bkEnd || B.Kind == bkGoTo || B.Kind == bkLabel;
    std::vector<QString> out;
    if (B.Kind == bkLamp)
        return out;
    if (!captionOnly && !B.VisStr.empty())
        for (const std::string &s : B.VisStr)
            out.push_back(QString::fromStdString(s));
    else if (!B.Text.empty())
        out.push_back(QString::fromStdString(B.Text));
    return out;
}

void DrawShape(QPainter &P, const TBDiagObject &B)
{
    const QRect r(B.X, B.Y, B.Width, B.Height);
    const int x = B.X, y = B.Y, w = B.Width, h = B.Height, s = h / 4;
    switch (B.Kind) {
    case bkStart:
    case bkEnd:
    case bkGoTo: P.drawRoundedRect(r, h / 2.0, h / 2.0); break;
    case bkCondition:
        P.drawPolygon(QPolygon({QPoint(x + w / 2, y), QPoint(x + w, y + h / 2), QPoint(x + w / 2, y + h),
                                QPoint(x, y + h / 2)}));
        break;
    case bkSubProgram:
        P.drawRect(r);
        P.drawLine(x + 4, y, x + 4, y + h);
        P.drawLine(x + w - 4, y, x + w - 4, y + h);
        break;
    case bkInput:
    case bkOutput:
    case bkOpcInput:
    case bkOpcOutput:
        P.drawPolygon(QPolygon({QPoint(x + s, y), QPoint(x + w, y), QPoint(x + w - s, y + h), QPoint(x, y + h)}));
        if (B.Kind == bkInput || B.Kind == bkOpcInput)
            P.drawLine(x + s + 3, y, x + 3, y + h);
        else
            P.drawLine(x + w - 3, y, x + w - s - 3, y + h);
        break;
    case bkMessage: P.drawRoundedRect(r, 10, 10); break;
    case bkComment: P.drawPolyline(QPolygon({QPoint(x + 20, y), QPoint(x + 10, y), QPoint(x + 10, y + h),
                                             QPoint(x + 20, y + h)}));
        break;
    case bkLabel: break;
    case bkLamp:
    case bkDelay:
    case bkAlarmClock: P.drawEllipse(r); break;
    case bkShutOffValve:
    case bkValveFeedback:
    case bkValveNoFeedback:
        P.drawRect(r);
        P.drawPolyline(QPolygon({QPoint(x + 10, y + 25), QPoint(x + 30, y + 35), QPoint(x + 30, y + 25),
                                 QPoint(x + 10, y + 35), QPoint(x + 10, y + 25)}));
        P.drawEllipse(x + 15, y + 10, 10, 10);
        break;
    default: P.drawRect(r); break;
    }
}

void DrawBlock(QPainter &P, const TBDiagObject &B)
{
    P.setPen(Qt::black);
    P.setBrush(ColorToQColor(B.Kind == bkLamp ? B.Color : B.FillColor()));
    DrawShape(P, B);
    const std::vector<QString> texts = Texts(B);
    const int lineHeight = P.fontMetrics().height();
    const int top = B.Y + (B.Height - int(texts.size()) * lineHeight) / 2;
    for (size_t i = 0; i < texts.size(); ++i)
        P.drawText(QRect(B.X, top + int(i) * lineHeight, B.Width, lineHeight), Qt::AlignCenter, texts[i]);
    if (B.Kind == bkCondition) {
        P.drawText(QRect(B.X, B.Y + B.Height - lineHeight - 5, B.Width, lineHeight), Qt::AlignCenter, "+");
        P.drawText(B.X + B.Width - 15, B.Y + B.Height / 2 + 4, "-");
    }
    if (B.State != 2)
        return;
    P.setBrush(Qt::black);
    for (const TBDiagMarker &m : B.Markers)
        P.fillRect(m.X - 3, m.Y - 3, 6, 6, Qt::black);
    P.setBrush(ColorToQColor(ColorConnector));
    for (const TBDiagConnector &c : B.Connectors)
        P.drawEllipse(QPoint(c.X, c.Y), 6, 6);
}

void DrawLink(QPainter &P, const TBDiagLink &L)
{
    const TElectricLine &r = L.Line;
    P.setPen(L.State == 0 ? Qt::black : Qt::red);
    P.drawPolyline(QPolygon({QPoint(r.X1, r.Y1), QPoint(r.X3, r.Y3), QPoint(r.X4, r.Y4), QPoint(r.X5, r.Y5),
                             QPoint(r.X6, r.Y6), QPoint(r.X2, r.Y2)}));
    P.drawPolyline(QPolygon({QPoint(r.X2 - 6, r.Y2 - 6), QPoint(r.X2, r.Y2), QPoint(r.X2 + 6, r.Y2 - 6)}));
    if (L.State == 2) {
        P.fillRect(r.X4 - 3, r.Y4 - 3, 6, 6, Qt::black);
        P.fillRect(r.X5 - 3, r.Y5 - 3, 6, 6, Qt::black);
    }
}

void BarePicture(QImage &Image, const TBDiag &D)
{
    QPainter p(&Image);
    p.setFont(QApplication::font());
    p.fillRect(Image.rect(), ColorToQColor(ColorFon));
    for (const auto &b : D.Objects)
        DrawBlock(p, *b);
    for (const auto &l : D.Links)
        DrawLink(p, *l);
}

// ---- the benchmarks ----

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point From, Clock::time_point To)
{
    return std::chrono::duration<double, std::milli>(To - From).count();
}

// Time: our full repaint of the image; counters: the bare program's time on
// the same diagram and the ratio of the two, each the median of the rounds.
void BM_Redraw(benchmark::State &State)
{
    App();
    const int blocks = int(State.range(0));
    TQtCanvas canvas(ImageWidth, ImageHeight);
    auto diag = Diagram(&canvas, blocks);
    QImage bare(ImageWidth, ImageHeight, QImage::Format_RGB32);
    std::vector<double> ours, theirs, ratios;
    for (auto _ : State) {
        const auto t0 = Clock::now();
        diag->Redraw();
        benchmark::DoNotOptimize(canvas.Image().constBits());
        const auto t1 = Clock::now();
        BarePicture(bare, *diag);
        benchmark::DoNotOptimize(bare.constBits());
        const auto t2 = Clock::now();
        ours.push_back(Milliseconds(t0, t1));
        theirs.push_back(Milliseconds(t1, t2));
        ratios.push_back(ours.back() / theirs.back());
        State.SetIterationTime(ours.back() / 1000);
    }
    State.counters["bare_ms"] = Median(theirs);
    State.counters["ratio"] = Median(ratios);
    State.counters["us_per_block"] = Median(ours) * 1000 / blocks;
}
BENCHMARK(BM_Redraw)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The model's own share of a repaint: every block and link walked and every
// figure asked for, on a canvas that draws nothing.
class TNoCanvas : public TCanvas {
public:
    void FillRect(int32_t, int32_t, int32_t, int32_t) override {}
    void Rectangle(int32_t, int32_t, int32_t, int32_t) override {}
    void RoundRect(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void Ellipse(int32_t, int32_t, int32_t, int32_t) override {}
    void Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void FloodFill(int32_t, int32_t, TColor, TFillStyle, const TRect &) override {}
    void TextOut(int32_t, int32_t, const std::string &) override {}
    int32_t TextWidth(const std::string &Text) override { return int32_t(Text.size()) * 7; }
    int32_t TextHeight(const std::string &) override { return 15; }
    int32_t ImageWidth() const override { return ::ImageWidth; }
    int32_t ImageHeight() const override { return ::ImageHeight; }
    void SetCursor(int32_t) override {}
};

void BM_RedrawModel(benchmark::State &State)
{
    TNoCanvas canvas;
    const int blocks = int(State.range(0));
    auto diag = Diagram(&canvas, blocks);
    for (auto _ : State)
        diag->Redraw();
    State.counters["per_block"] = // seconds, printed in their unit
        benchmark::Counter(double(blocks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RedrawModel)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One step of dragging a block with the mouse: the pointer moves a grid step,
// the editor moves the block and repaints the diagram, the widget shows the
// new picture. Counters: the whole step, the move with its repaint, and the
// showing, each the median of the rounds.
void BM_BlockDrag(benchmark::State &State)
{
    App();
    TQtCanvas canvas(ImageWidth, ImageHeight);
    auto diag = Diagram(&canvas, int(State.range(0)));
    TImageWidget view;
    view.Source = [&canvas] { return &canvas.Image(); };
    view.resize(ImageWidth, ImageHeight);
    view.show();
    QApplication::processEvents();
    const TBDiagObject &block = *diag->Objects[500 % diag->Objects.size()];
    const int x = block.X + block.Width / 2 + 3, y = block.Y + block.Height / 2 + 2;
    diag->MouseMove(x, y);
    diag->MouseDown(x, y);
    if (diag->EditState != 2)
        State.SkipWithError("the block was not taken");
    std::vector<double> moves, shows, steps;
    int step = 0;
    for (auto _ : State) {
        step = 1 - step;
        const auto t0 = Clock::now();
        diag->MouseMove(x + step * 10, y + step * 10);
        benchmark::DoNotOptimize(canvas.Image().constBits());
        const auto t1 = Clock::now();
        view.repaint();
        const auto t2 = Clock::now();
        moves.push_back(Milliseconds(t0, t1));
        shows.push_back(Milliseconds(t1, t2));
        steps.push_back(Milliseconds(t0, t2));
        State.SetIterationTime(steps.back() / 1000);
    }
    diag->MouseUp(x + step * 10, y + step * 10);
    State.counters["step_ms"] = Median(steps);
    State.counters["move_ms"] = Median(moves);
    State.counters["show_ms"] = Median(shows);
}
BENCHMARK(BM_BlockDrag)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// A full repaint of a large diagram on a full-HD image, against a bare
// QPainter loop that draws the same primitives, so that the cost the model
// adds to painting shows as a ratio of the two per-frame times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <memory>
#include <variant>

#include "uBDiag.h"
#include "uQtCanvas.h"

namespace {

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

// 1,000 blocks of every drawn kind on a grid, 1,000 links between them.
std::unique_ptr<TBDiag> BigDiagram(TCanvas *Canvas)
{
    auto d = std::make_unique<TBDiag>(Canvas);
    std::vector<int32_t> kinds;
    for (const TBlockKind &k : BlockKinds)
        if (k.Kind != bkNone && k.Kind != bkPicture)
            kinds.push_back(k.Kind);
    for (int i = 0; i < 1000; ++i) {
        const int32_t kind = kinds[size_t(i) % kinds.size()];
        d->AddObject(10 + (i % 40) * 47, 10 + (i / 40) * 42, kind, FindBlockKind(kind)->Caption);
        TBDiagObject &o = *d->Objects.back();
        o.Width = std::min(o.Width, 40);
        o.Height = std::min(o.Height, 34);
        o.Id = i;
        o.VisStr = {"x := 1"};
        o.UpdateGeometry();
    }
    for (int i = 0; i < 1000; ++i) {
        const int32_t from = i, to = (i + 41) % 1000;
        TBDiagObject &a = *d->Objects[size_t(from)];
        TBDiagObject &b = *d->Objects[size_t(to)];
        if (a.Connectors.size() < 2 || b.Connectors.empty()) {
            d->AddLink(-1, -1);
            continue;
        }
        d->AddLink(from, 1);
        d->Links.back()->ObjectEnd = to;
        d->Links.back()->ConnectorEnd = 0;
    }
    d->Objects[7]->State = 2;
    d->Objects[9]->State = 6;
    return d;
}

void BM_DiagramRedraw(benchmark::State &State)
{
    App();
    TQtCanvas canvas(1920, 1080);
    auto diag = BigDiagram(&canvas);
    diag->Redraw(); // places every route once
    for (auto _ : State) {
        diag->Redraw();
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
    State.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DiagramRedraw)->Unit(benchmark::kMillisecond);

// The primitives of one repaint, kept with the colours they were drawn in.
struct TPrimitive {
    enum Kind { Fill, Rect, Round, Ellipse, Arc, Line, Text, Flood } Op = Fill;
    int32_t A[8] = {};
    TColor Pen = 0, Brush = 0;
    bool Solid = true;
    std::string Str;
};

class TRecorder : public TCanvas {
public:
    std::vector<TPrimitive> List;
    int32_t PX = 0, PY = 0;
    QImage Probe{1, 1, QImage::Format_RGB32};

    void Add(TPrimitive::Kind K, std::initializer_list<int32_t> Args, const std::string &S = "")
    {
        TPrimitive p;
        p.Op = K;
        std::copy(Args.begin(), Args.end(), p.A);
        p.Pen = Pen.Color;
        p.Brush = Brush.Color;
        p.Solid = Brush.Style == bsSolid;
        p.Str = S;
        List.push_back(p);
    }
    void FillRect(int32_t a, int32_t b, int32_t c, int32_t d) override { Add(TPrimitive::Fill, {a, b, c, d}); }
    void Rectangle(int32_t a, int32_t b, int32_t c, int32_t d) override { Add(TPrimitive::Rect, {a, b, c, d}); }
    void RoundRect(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        Add(TPrimitive::Round, {a, b, c, d, e, f});
    }
    void Ellipse(int32_t a, int32_t b, int32_t c, int32_t d) override { Add(TPrimitive::Ellipse, {a, b, c, d}); }
    void Arc(int32_t a, int32_t b, int32_t c, int32_t d, int32_t, int32_t, int32_t, int32_t) override
    {
        Add(TPrimitive::Arc, {a, b, c, d});
    }
    void MoveTo(int32_t X, int32_t Y) override { PX = X, PY = Y; }
    void LineTo(int32_t X, int32_t Y) override
    {
        Add(TPrimitive::Line, {PX, PY, X, Y});
        PX = X, PY = Y;
    }
    void FloodFill(int32_t, int32_t, TColor, TFillStyle, const TRect &L) override
    {
        Add(TPrimitive::Flood, {L.Left, L.Top, L.Right, L.Bottom});
    }
    void TextOut(int32_t X, int32_t Y, const std::string &T) override { Add(TPrimitive::Text, {X, Y}, T); }
    int32_t TextWidth(const std::string &T) override
    {
        return QFontMetrics(QApplication::font(), &Probe).horizontalAdvance(QString::fromStdString(T));
    }
    int32_t TextHeight(const std::string &) override { return QFontMetrics(QApplication::font(), &Probe).height(); }
    int32_t ImageWidth() const override { return 1920; }
    int32_t ImageHeight() const override { return 1080; }
    void SetCursor(int32_t) override {}
};

// The same primitives straight through one QPainter. Qt has no flood fill:
// the bare loop fills the fill's bounding box instead, the nearest thing.
void BM_BareQPainter(benchmark::State &State)
{
    App();
    TRecorder rec;
    auto diag = BigDiagram(&rec);
    diag->Redraw();
    rec.List.clear();
    diag->Redraw();
    QImage img(1920, 1080, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    for (auto _ : State) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setFont(font);
        for (const TPrimitive &r : rec.List) {
            const QColor pen = ColorToQColor(r.Pen), brush = ColorToQColor(r.Brush);
            const QRect box(QPoint(r.A[0], r.A[1]), QPoint(r.A[2] - 1, r.A[3] - 1));
            p.setPen(pen);
            p.setBrush(r.Solid ? QBrush(brush) : QBrush(Qt::NoBrush));
            switch (r.Op) {
            case TPrimitive::Fill:
            case TPrimitive::Flood: p.fillRect(box, brush); break;
            case TPrimitive::Rect: p.drawRect(box.adjusted(0, 0, -1, -1)); break;
            case TPrimitive::Round: p.drawRoundedRect(box.adjusted(0, 0, -1, -1), r.A[4] / 2.0, r.A[5] / 2.0); break;
            case TPrimitive::Ellipse: p.drawEllipse(box.adjusted(0, 0, -1, -1)); break;
            case TPrimitive::Arc: p.drawArc(box.adjusted(0, 0, -1, -1), 90 * 16, 180 * 16); break;
            case TPrimitive::Line: p.drawLine(r.A[0], r.A[1], r.A[2], r.A[3]); break;
            case TPrimitive::Text: p.drawText(r.A[0], r.A[1] + 12, QString::fromStdString(r.Str)); break;
            }
        }
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    State.counters["primitives"] = double(rec.List.size());
    State.counters["fps"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond);

} // namespace

#include "RedrawScenes.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>

#include "TestDiagram.h"
#include "uQtCanvas.h"

namespace {

// A block, sized when W and H are given, its connectors
// placed as a move would place them.
TBDiagObject &Block(TBDiag &D, int32_t X, int32_t Y, int32_t Kind, const std::string &Text = "", int32_t W = 0,
                    int32_t H = 0)
{
    D.AddObject(X, Y, Kind, Text);
    TBDiagObject &B = *D.Objects.back();
    if (W > 0)
        B.Width = W;
    if (H > 0)
        B.Height = H;
    B.UpdateGeometry();
    return B;
}

// Links from connector [1] of block [0] to connector [3] of block [2].
void Links(TBDiag &D, std::initializer_list<std::array<int32_t, 4>> Ends)
{
    for (const auto &E : Ends)
        AddTestLink(D, E[0], E[1], E[2], E[3]);
}

// A route as a file may hold it: placed, but not where the connectors are.
void StoreRoute(TBDiagLink &L, std::initializer_list<int32_t> Points, int32_t Orientation1, int32_t Orientation2)
{
    int32_t *Fields[] = {&L.Line.X1, &L.Line.Y1, &L.Line.X2, &L.Line.Y2, &L.Line.X3, &L.Line.Y3,
                         &L.Line.X4, &L.Line.Y4, &L.Line.X5, &L.Line.Y5, &L.Line.X6, &L.Line.Y6};
    size_t I = 0;
    for (int32_t P : Points)
        *Fields[I++] = P;
    L.Line.orientation1 = Orientation1;
    L.Line.orientation2 = Orientation2;
}

void Move(TBDiagObject &B, int32_t DX, int32_t DY, bool UpdateConnectors)
{
    B.X += DX;
    B.Y += DY;
    if (UpdateConnectors)
        B.UpdateGeometry();
}

void BuildKinds(TBDiag &D)
{
    int32_t I = 0;
    for (const TBlockKind &K : BlockKinds) {
        const int32_t X = 10 + (I % 5) * 94, Y = 12 + (I / 5) * 66;
        TBDiagObject &B = Block(D, X, Y, K.Kind, K.Caption, std::min(K.Width, 80), std::min(K.Height, 54));
        if (K.Kind == bkCalculation)
            B.VisStr = {"x := 1", "y := x + 2", "z := 3"}; // more lines than fit
        if (K.Kind == bkComment)
            B.VisStr = {"комментарий", "вторая"};
        if (K.Kind == bkIndicator)
            B.IntStr = {"a", "DejaVu Serif", "9", "255", "false"};
        if (K.Kind == bkOpcInput)
            B.VisStr = {"очень длинная строка текста"};
        ++I;
    }
    Block(D, 400, 290, bkStart, "высокий", 30, 60);           // taller than wide: an ellipse
    Block(D, 440, 290, bkCondition, "", 10, 10);              // too small to be filled
    Block(D, 440, 320, bkInput, "", 14, 12);                  // W - H div 4 of 11: filled
    TBDiagObject &Frame = Block(D, 200, 300, bkComment, "рамка", 90, 24);
    Frame.Typ2 = 2;
    TBDiagObject &Bare = Block(D, 300, 300, bkComment, "", 80, 24);
    Bare.Typ2 = 5;
    Bare.VisStr = {"только текст"};
    TBDiagObject &Font = Block(D, 10, 300, bkLabel, "Шрифт", 90, 24);
    Font.IntStr = {"Шрифт", "DejaVu Serif", "12", "255"};
    TBDiagObject &Plain = Block(D, 110, 300, bkIndicator, "12.5", 80, 24);
    Plain.IntStr = {"a"};
    Block(D, 110, 330, 40, "неизвестный"); // a kind the table does not list
    Links(D, {{1, 1, 4, 0}, {4, 1, 6, 0}, {4, 2, 12, 2}, {6, 3, 20, 3}, {21, 1, 2, 0}});
}

void BuildStates(TBDiag &D)
{
    TBDiagObject &A = Block(D, 30, 30, bkCalculation, "обычный");
    TBDiagObject &S = Block(D, 200, 30, bkCondition, "выбран");
    Block(D, 350, 30, bkCalculation, "движется").State = 3;
    Block(D, 30, 150, bkCalculation, "размер").State = 4;
    Block(D, 200, 170, bkMessage, "исполняется").State = 6;
    TBDiagObject &Lamp = Block(D, 370, 160, bkLamp);
    Lamp.Color = 0x00FF00;
    Lamp.State = 2;
    TBDiagObject &Case = Block(D, 30, 280, bkCase, "Case");
    Case.State = 2;
    Case.Connectors[2].State = 6;
    S.State = 2;
    S.Connectors[1].State = 1;
    S.Connectors[2].State = 2;
    S.Connectors[3].State = 6;
    A.Color = 0x80C0FF;
    Links(D, {{0, 3, 1, 3}, {1, 1, 4, 0}, {1, 2, 2, 2}, {3, 1, 6, 0}, {6, 1, 4, 2}, {2, 1, 4, 3}});
}

// Crossing, overlapping and coinciding links in every state, links that
// leave blocks and end nowhere, a link to itself, a route never placed.
void BuildLinks(TBDiag &D)
{
    Block(D, 40, 40, bkCalculation, "A");
    Block(D, 300, 50, bkCalculation, "B");
    Block(D, 160, 170, bkCondition, "C");
    Block(D, 340, 240, bkOutput, "D");
    Block(D, 40, 250, bkStart, "E");
    AddTestLink(D, 0, 1, 2, 0);                    // crossing the next one
    AddTestLink(D, 1, 2, 4, 0);
    AddTestLink(D, 0, 1, 2, 0).State = 2;          // the same route again, red with handles, then
    AddTestLink(D, 0, 1, 2, 0);                    // black over it
    AddTestLink(D, 0, 3, 3, 0).State = 4;          // across block C
    AddTestLink(D, 1, 1, 3, 3).State = 5;
    AddTestLink(D, 4, 1, 3, 2).State = 7;          // a state that draws nothing
    AddTestLink(D, 2, 2, 2, 0);                    // to its own block
    TBDiagLink &Open = AddTestLink(D, 1, 3, -1, -1); // released on empty space
    Open.Line.X2 = 440;
    Open.Line.Y2 = 20;
    TBDiagLink &NoConnector = AddTestLink(D, 4, 0, 1, 9); // an exit the block no longer has
    NoConnector.Line.X2 = 250;
    NoConnector.Line.Y2 = 330;
    NoConnector.Line.orientation2 = orUp;
    AddTestLink(D, 2, 1, 99, 0);                   // a block that is not there
    TBDiagLink &Loose = AddTestLink(D, -1, -1, -1, -1);
    StoreRoute(Loose, {420, 300, 470, 340, 420, 310, 445, 310, 445, 330, 470, 330}, orDown, orLeft);
    AddTestLink(D, -1, -1, -1, -1);                // never placed: every point 0
}

void DragMiddle(TBDiag &D)
{
    D.Links[0]->Line.MoveSegment(4, 100, 150); // the black one under the red
    D.Links[3]->Line.MoveSegment(5, 200, 110);
}

void BuildStale(TBDiag &D)
{
    Block(D, 20, 20, bkStart, "Начало");
    Block(D, 60, 40, bkCalculation, "поверх"); // overlaps the start
    Block(D, 250, 60, bkInput, "ввод");
    Block(D, 240, 200, bkValveFeedback, "клапан");
    Block(D, 30, 220, bkEnd, "Конец");
    // Routes as an old file holds them: placed, but elsewhere.
    StoreRoute(AddTestLink(D, 0, 1, 2, 0), {70, 50, 300, 60, 70, 60, 185, 60, 185, 50, 300, 50}, orDown, orUp);
    StoreRoute(AddTestLink(D, 2, 1, 3, 0), {300, 120, 310, 200, 300, 130, 305, 130, 305, 190, 310, 190}, orDown, orUp);
    StoreRoute(AddTestLink(D, 3, 2, 4, 1), {10, 10, 400, 300, 20, 10, 200, 10, 200, 300, 390, 300}, orLeft, orRight);
    StoreRoute(AddTestLink(D, 1, 3, 3, 3), {160, 65, 380, 225, 170, 65, 270, 65, 270, 225, 390, 225}, orRight, orRight);
    // On the connectors but facing the wrong ways: only the arrowhead moves,
    // its old wing wiped across the start block.
    StoreRoute(AddTestLink(D, 4, 0, 0, 0), {80, 220, 70, 20, 80, 230, 150, 230, 150, 20, 80, 20}, orDown, orLeft);
}

void BuildEdges(TBDiag &D)
{
    Block(D, -40, 30, bkCalculation, "слева");
    Block(D, 420, 100, bkMessage, "справа");
    Block(D, 200, 330, bkDelay, "низ");
    Block(D, 180, -20, bkSubProgram, "верх");
    Block(D, 150, 150, bkIndicator, "1.5"); // takes the background at its creation
    Block(D, 300, 200, bkAlarmClock, "T");
    AddTestLink(D, 0, 3, 1, 2);
    AddTestLink(D, 3, 1, 2, 0);
    AddTestLink(D, 4, 3, 5, 2);
    TBDiagLink &Far = AddTestLink(D, 5, 1, -1, -1);
    Far.Line.X2 = 5000;
    Far.Line.Y2 = -3000;
}

// A fixed pseudo-random crowd: blocks of every drawn kind over each other,
// links between random connectors, some of them to nowhere.
void BuildCrowd(TBDiag &D)
{
    uint32_t Seed = 12345;
    auto Next = [&Seed](uint32_t N) {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 16) % N;
    };
    std::vector<int32_t> Kinds;
    for (const TBlockKind &K : BlockKinds)
        if (K.Kind != bkNone && K.Kind != bkPicture)
            Kinds.push_back(K.Kind);
    for (int32_t I = 0; I < 40; ++I) {
        const int32_t Kind = Kinds[Next(uint32_t(Kinds.size()))];
        TBDiagObject &B = Block(D, int32_t(Next(440)), int32_t(Next(330)), Kind, FindBlockKind(Kind)->Caption,
                                30 + int32_t(Next(80)), 20 + int32_t(Next(50)));
        const int32_t States[] = {0, 0, 0, 2, 3, 4, 6};
        B.State = States[Next(7)];
        if (Next(3) == 0)
            B.VisStr = {"строка " + std::to_string(I), "ещё"};
    }
    for (int32_t J = 0; J < 50; ++J) {
        const int32_t From = int32_t(Next(40)), To = Next(8) == 0 ? -1 : int32_t(Next(40));
        TBDiagLink &L = AddTestLink(D, From, int32_t(Next(4)), To, int32_t(Next(4)));
        L.State = Next(6) == 0 ? 2 : 0;
        L.Line.X2 = int32_t(Next(480));
        L.Line.Y2 = int32_t(Next(360));
    }
}

void ShakeCrowd(TBDiag &D)
{
    for (int32_t I : {3, 17, 29}) {
        TBDiagObject &B = *D.Objects[size_t(I)];
        Move(B, 30, -20, I != 17); // block 17's connectors stay where they were
        B.State = I == 29 ? 2 : B.State;
    }
}

// The editor: hover a block, drag it by its body, let go.
void DragWithMouse(TBDiag &D, int32_t Block, int32_t DX, int32_t DY)
{
    const TBDiagObject &B = *D.Objects[size_t(Block)];
    const int32_t X = B.X + B.Width / 2 + 3, Y = B.Y + B.Height / 2 + 2;
    D.MouseMove(X, Y);
    D.MouseDown(X, Y);
    D.MouseMove(X + DX / 2, Y + DY / 2);
    D.MouseMove(X + DX, Y + DY);
    D.MouseUp(X + DX, Y + DY);
}

} // namespace

const std::vector<TRedrawScene> &RedrawScenes()
{
    static const std::vector<TRedrawScene> Scenes = {
        {"kinds", 0xFFFFFF, BuildKinds, {[](TBDiag &) {}}},
        {"states",
         0xFFFFFF,
         BuildStates,
         {
             [](TBDiag &D) { // a run marks the next block and unmarks the last
                 D.Objects[4]->SetState(0, -1, 0, 0);
                 D.Objects[1]->State = 6;
                 D.Objects[1]->Draw();
             },
             [](TBDiag &D) { D.Links[2]->SetState(2); },
             [](TBDiag &D) { DragWithMouse(D, 0, 40, 60); },
         }},
        {"links",
         0xFFFFFF,
         BuildLinks,
         {
             DragMiddle,
             [](TBDiag &D) { Move(*D.Objects[2], 40, 10, true); },
             [](TBDiag &D) { // moved without its connectors, then selected: painting places them
                 Move(*D.Objects[3], -60, 30, false);
                 D.Objects[3]->State = 2;
             },
             [](TBDiag &D) { DragWithMouse(D, 0, 50, -20); },
             [](TBDiag &D) { D.DeleteObject(1); },
             [](TBDiag &D) {
                 D.AddLink(0, 2);
                 D.Links.back()->ObjectEnd = 3;
                 D.Links.back()->ConnectorEnd = 1;
             },
         }},
        {"stale", 0xFFFFFF, BuildStale, {[](TBDiag &) {}, [](TBDiag &D) { D.Objects[1]->SetState(2, 1, 0, 0); }}},
        {"edges", 0xE0F0F0, BuildEdges, {[](TBDiag &D) { Move(*D.Objects[0], 30, 0, true); }}},
        {"crowd",
         0xFFFFFF,
         BuildCrowd,
         {ShakeCrowd, [](TBDiag &D) { DragWithMouse(D, 5, -30, 40); }, [](TBDiag &D) { D.Objects[9]->Draw(); }}},
    };
    return Scenes;
}

namespace {

std::string RouteText(const TBDiag &D)
{
    std::string S;
    for (const auto &L : D.Links) {
        const TElectricLine &R = L->Line;
        for (int32_t V : {R.X1, R.Y1, R.X2, R.Y2, R.X3, R.Y3, R.X4, R.Y4, R.X5, R.Y5, R.X6, R.Y6, R.orientation1,
                          R.orientation2, L->Marker1.X, L->Marker1.Y, L->Marker2.X, L->Marker2.Y})
            S += std::to_string(V) + ',';
        S += '\n';
    }
    for (const auto &B : D.Objects)
        for (const TBDiagConnector &C : B->Connectors)
            S += std::to_string(C.X) + ':' + std::to_string(C.Y) + ' ';
    return S + "\n--\n";
}

} // namespace

QImage RenderScene(const TRedrawScene &Scene, const std::function<void(TBDiag &)> &Repaint, std::string *Routes)
{
    const TColor SavedFon = ColorFon;
    ColorFon = Scene.Fon;
    TQtCanvas Canvas(RedrawSceneWidth, RedrawSceneHeight);
    TBDiag D(&Canvas);
    Scene.Build(D);
    std::vector<QImage> Frames;
    auto Repainted = [&] {
        Repaint(D);
        Frames.push_back(Canvas.Image().copy());
        if (Routes)
            *Routes += RouteText(D);
    };
    Repainted();
    for (const auto &Change : Scene.Changes) {
        Change(D);
        Frames.push_back(Canvas.Image().copy());
        Repainted();
    }
    ColorFon = SavedFon;
    QImage All(RedrawSceneWidth, RedrawSceneHeight * int(Frames.size()), QImage::Format_RGB32);
    QPainter P(&All);
    for (size_t I = 0; I < Frames.size(); ++I)
        P.drawImage(0, int(I) * RedrawSceneHeight, Frames[I]);
    P.end();
    return All;
}

std::string SceneFontDescription()
{
    const QFont F = QApplication::font();
    const QFontMetrics M(F);
    return QFontInfo(F).family().toStdString() + ' ' + std::to_string(QFontInfo(F).pixelSize()) + ' ' +
           std::to_string(M.height()) + ' ' + std::to_string(M.horizontalAdvance("Вычисления XXXX.X")) + ' ' +
           std::to_string(QFontMetrics(QFont("DejaVu Serif", 12)).horizontalAdvance("Шрифт"));
}

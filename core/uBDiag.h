#pragma once
// One flowchart page: its blocks, the links between their connectors, the
// editor's selection and the editor/run state. Blocks and links refer to each
// other by list index (-1: none). The counts are kept by hand beside the lists
// because the project file stores them; every walk is still bounded by the
// lists' real sizes, and an index that names no block or connector counts as
// "not attached" rather than being trusted.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "uCanvas.h"
#include "uElectricLine.h"

class TBDiag;
class TBDiagObject;
class TBDiagLink;

constexpr int32_t ConnectorRadius = 6;
constexpr int32_t HandleHalf = 3;
constexpr int32_t GridStep = 10;
constexpr int32_t EraseMargin = 6;
constexpr TColor ColorDefault = 0xAAFFFF;
constexpr TColor ColorConnector = 0x008800;
constexpr TColor ColorConnectorActive = 0x00FF00;
constexpr TColor ColorHandle = 0;

// Background and executing-block colours; the settings file and the project
// file change them.
extern TColor ColorFon;
extern TColor ColorMarked;
// Whether the last move, resize or segment drag changed any coordinate.
extern bool Changed;

int32_t SnapToGrid(int32_t V);

// The widest diagram image the window system can show (its coordinates are
// 16-bit): no block wider than this is ever seen, whatever a file says.
constexpr int32_t MaxDiagramWidth = 32767;
// The most exits a case block of this width holds with its exits at least a
// connector's diameter apart. A width beyond any diagram counts as the widest
// one, so the result never exceeds MaxCaseExits.
constexpr int32_t CaseExitLimit(int32_t Width)
{
    // N exits are spread Width / (N + 1) apart, taken to the nearest integer
    // (ties to even): that is at least 2R exactly when Width / (N + 1) is at
    // least 2R - 1/2, that is when N + 1 <= 2 Width / (4R - 1).
    const int64_t w = Width < 0 ? 0 : Width > MaxDiagramWidth ? MaxDiagramWidth : Width;
    const int64_t n = 2 * w / (4 * ConnectorRadius - 1) - 1;
    return n < 0 ? 0 : int32_t(n);
}
// The most exits of any case block a diagram can show.
constexpr int32_t MaxCaseExits = CaseExitLimit(MaxDiagramWidth);

// Block kinds.
constexpr int32_t bkNone = 0;
constexpr int32_t bkStart = 11, bkEnd = 12, bkGoTo = 13;
constexpr int32_t bkCondition = 21, bkCase = 22;
constexpr int32_t bkCalculation = 31, bkSubProgram = 32;
constexpr int32_t bkInput = 41, bkOutput = 42, bkOpcInput = 43, bkOpcOutput = 44, bkMessage = 45;
constexpr int32_t bkPicture = 51, bkComment = 52, bkLabel = 53, bkLamp = 54, bkIndicator = 55;
constexpr int32_t bkDelay = 61, bkAlarmClock = 62;
constexpr int32_t bkShutOffValve = 71, bkValveFeedback = 72, bkValveNoFeedback = 73;

// Where a new block's connectors sit.
enum TConnectorLayout {
    lyNone,
    lyTerminal, // 0 top middle, 1 bottom middle
    lyDecision, // as terminal, then 2 right middle, 3 left middle
    lyRegular,  // as terminal, then 2 left middle, 3 right middle
    lyCase,     // 0 top middle, 1..3 on the bottom edge at 20, 40, 60
};

// One row of the block-kind table: the single reference for the palette, the
// properties dialog, the painters and the executors.
struct TBlockKind {
    int32_t Kind;
    const char *Caption; // the palette's text for a new block
    int32_t Width, Height;
    TConnectorLayout Layout;
    std::vector<std::string> IntStr; // default parameter lines
    std::vector<std::string> VisStr; // default visible lines
};

extern const std::vector<TBlockKind> BlockKinds;
// The row of a kind; none for kinds the table does not list.
const TBlockKind *FindBlockKind(int32_t Kind);

// Anchors: 0 at the offset, 1 middle, 2 left/top edge, 3 right/bottom edge;
// anything else leaves the coordinate alone.
struct TBDiagConnector {
    uint8_t VerticalAnchor = 2;
    uint8_t HorizontalAnchor = 2;
    int32_t X = 0, Y = 0;
    int32_t DX = 0, DY = 0;
    int32_t State = 0; // 0, 1 under the pointer, 2 start of a new link, 6 run
    std::string Text;
    TBDiagObject *Owner = nullptr;
    TCanvas *Canvas = nullptr;

    void Init(TBDiagObject *AOwner, TCanvas *ACanvas);
    void UpdatePosition();
    bool HitTest(int32_t AX, int32_t AY);
    void Draw();
};

// Kinds 1-8 are a block's handles (NW, N, NE, E, SE, S, SW, W) and follow
// Owner; 11 and 12 are a link's handles, placed by the link (Owner none).
struct TBDiagMarker {
    uint8_t Kind = 0;
    int32_t X = 0, Y = 0;
    TBDiagObject *Owner = nullptr;
    TCanvas *Canvas = nullptr;

    void Init(TBDiagObject *AOwner, TCanvas *ACanvas, uint8_t AKind);
    void UpdatePosition();
    bool HitTest(int32_t AX, int32_t AY);
    void Draw();
    void Erase();
};

class TBDiagObject {
public:
    int32_t DragDX = 0, DragDY = 0;
    TBDiag *Diag = nullptr;
    int32_t Id = -1;
    TCanvas *Canvas = nullptr;
    int32_t ResizeMarker = 0;
    int32_t Kind = 0;
    int32_t State = 0; // 0, 2 selected, 3 moving, 4 resizing, 6 executing
    int32_t Active = 0;
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    std::string Text;
    TColor Color = ColorDefault;
    std::vector<TBDiagConnector> Connectors;
    int32_t ConnectorCount = 0;
    std::array<TBDiagMarker, 8> Markers; // handle k is Markers[k - 1]
    std::vector<std::string> IntStr;
    std::vector<std::string> VisStr;
    int32_t Delay = 10;
    bool UseDelay = false;
    bool UseSound = false;
    int32_t Typ2 = 1;
    int32_t SpecialInt = -1;
    std::unique_ptr<TPictureControl> Image; // a picture block's own, from the user interface
    std::string URLpath;
    std::string URLext;

    TBDiagObject(TBDiag *ADiag, int32_t AX, int32_t AY, int32_t AKind);
    TBDiagObject(const TBDiagObject &) = delete;
    TBDiagObject &operator=(const TBDiagObject &) = delete;

    // Connector i, or none when the array has no such entry.
    TBDiagConnector *Connector(int32_t i);
    TBDiagMarker &Marker(int32_t k) { return Markers[k - 1]; }

    bool HitTest(int32_t AX, int32_t AY);
    void SetState(int32_t NewState, int32_t NewId, int32_t AX, int32_t AY);
    void UpdateGeometry();
    void ResetConnectorStates();
    void AddConnectors(int32_t n);
    void ClearConnectors();
    // A case block's connectors for N exits: 0 at the top middle, 1..N spread
    // along the bottom edge. N outside 1..MaxCaseExits changes nothing.
    void SetCaseExits(int32_t N);
    // Gives a picture block a new picture control of its own, with automatic
    // sizing, stretching and proportional scaling switched on.
    void AttachPicture();

    // Painting: Draw is DrawWithoutLinks, then DrawLinks, as one block's
    // repaint always is; a full repaint of the diagram paints the links itself.
    void Draw();
    void DrawWithoutLinks();
    void DrawLinks();
    TColor FillColor() const;
    void DrawText(int32_t LeftInset, int32_t RightInset);
    void PaintTerminal();
    void PaintCondition();
    void PaintCase();
    void PaintCalculation();
    void PaintSubProgram();
    void PaintInput();
    void PaintOutput();
    void PaintOpcInput();
    void PaintOpcOutput();
    void PaintMessage();
    void PaintPicture();
    void PaintComment();
    void PaintLabel();
    void PaintLamp();
    void PaintIndicator();
    void PaintDelay();
    void PaintAlarmClock();
    void PaintValve(int32_t AKind);

    // Editing: moves or resizes the block while it is in state 3 or 4.
    void MouseMove(int32_t AX, int32_t AY);

private:
    void AddLayout(TConnectorLayout Layout);
    void PaintParallelogram(int32_t Extra, bool LeftSide);
    void DrawLines(int32_t LeftInset, int32_t RightInset, bool LeftAligned);
};

class TBDiagLink {
public:
    TElectricLine Line;
    int32_t ObjectStart = -1, ObjectEnd = -1;
    int32_t ConnectorStart = -1, ConnectorEnd = -1;
    TBDiagMarker Marker1, Marker2;
    int32_t DragMarker = -1;
    int32_t State = 0; // 0 black; 2, 3, 4 red with handles; 5 red
    std::string Text;
    TBDiag *Diag = nullptr;
    TCanvas *Canvas = nullptr;

    explicit TBDiagLink(TBDiag *ADiag);

    static int32_t ConnectorOrientation(const TBDiagConnector &Connector);
    bool HitTest(int32_t X, int32_t Y);
    void SetState(int32_t NewState);
    void Draw();
    void Erase();
    void DrawRubber(int32_t X, int32_t Y);
    void DragSegment(int32_t X, int32_t Y);

    // Whether Draw would leave the route as it is now: placed, and every
    // attached end where its connector is and stays through a full repaint
    // (a selected block places its connectors anew when it is painted).
    bool KeepsRoute() const;
    // The route as it stands, in the colour of the state, with the handles
    // of a selected link; a state that shows nothing wipes it. Draw ends so.
    void DrawAsRouted();

private:
    void PlaceMarkers();
    bool DrawInState();
};

class TBDiag {
public:
    TCanvas *Canvas = nullptr; // the diagram image's canvas; none draws nothing
    int32_t BandX1 = -1, BandY1 = -1, BandX2 = -1, BandY2 = -1;
    int32_t LastX = 0, LastY = 0;
    std::string Name = "Диаграмма";
    std::string Comment = "Пример построения блок-схемы для КДС";
    int32_t Order = -1;
    std::vector<std::unique_ptr<TBDiagObject>> Objects;
    std::vector<std::unique_ptr<TBDiagLink>> Links;
    int32_t ObjectCount = 0;
    int32_t LinkCount = 0;
    int32_t SelObject = -1, SelConnector = -1, SelMarker = -1, SelLink = -1, NewLink = -1, HitKind = -1;
    int32_t EditState = 0;

    explicit TBDiag(TCanvas *ACanvas = nullptr);

    // Checked access: none when the index names no item.
    TBDiagObject *Object(int32_t i) const;
    TBDiagLink *Link(int32_t i) const;
    TBDiagConnector *ConnectorOf(int32_t Block, int32_t Connector) const;
    // How many items a walk may visit: the count, but never past the list.
    int32_t ObjectsInUse() const;
    int32_t LinksInUse() const;

    void AddObject(int32_t X, int32_t Y, int32_t Kind, const std::string &Text);
    // Appends a block made for this diagram (a new one, or one read from a
    // file) with its Id set to its index.
    void AppendObject(std::unique_ptr<TBDiagObject> Block);
    void DeleteObject(int32_t i);
    void DeleteLink(int32_t i);
    // Deletes the links that start or end at a connector of Block from
    // index FirstGone on, as the block is about to lose those connectors.
    void DeleteLinksFromConnectors(int32_t Block, int32_t FirstGone);
    void DeleteSelected();
    void AddLink(int32_t Block, int32_t Connector);
    int32_t SelectInRect();
    int32_t FindObjectAt(int32_t X, int32_t Y);
    bool HitTestAll(int32_t X, int32_t Y);
    void ResetConnectorStates();
    void ClearCanvas();
    // The whole picture: as if every block were painted with its links and
    // then every link drawn again, but each link whose route stays is drawn
    // once, after the blocks; the picture is the same pixel for pixel.
    void Redraw();
    void Clear();
    void ReserveObjects(int32_t n);
    void ReserveLinks(int32_t n);

    // The links in use that start or end at a block index, in list order,
    // from an index kept beside the lists. The operations above keep it; code
    // that re-points an existing link's ends itself calls LinksChanged. The
    // span lasts until the links or blocks change.
    std::span<const int32_t> LinksOf(int32_t Block);
    void LinksChanged() { LinkIndex.Valid = false; }

    // The editor.
    void MouseDown(int32_t X, int32_t Y);
    void MouseMove(int32_t X, int32_t Y);
    void MouseUp(int32_t X, int32_t Y);
    // The pointer left the diagram image.
    void MouseLeave();
    void KeyDown(uint16_t Key);
    int32_t CancelEdit();
    // Paints the block or link highlighted under the pointer normal, as the
    // editor stops following it (a run that starts, a block added).
    void ForgetHighlight();

private:
    // Links by the block at either end: block b's links are
    // Entries[First[b]] .. Entries[First[b + 1] - 1], in list order.
    struct TLinkIndex {
        std::vector<int32_t> First;
        std::vector<int32_t> Entries;
        size_t Indexed = 0;          // links in the list when indexed
        std::vector<int32_t> Beyond; // LinksOf a block past the list
        bool Valid = false;
    };
    TLinkIndex LinkIndex;
    std::vector<char> Rerouting; // per link, during Redraw

    bool LinkIndexCurrent() const;
    void RebuildLinkIndex();
    void DrawReroutingLinks(TBDiagObject &Block);

    void SetCursor(int32_t Cursor);
    void SetHitCursor(bool LinkHandles);
    void HoverBlock(int32_t X, int32_t Y);
    void HoverNewLink(int32_t X, int32_t Y);
    void ReleaseNewLink(int32_t X, int32_t Y);
    void CalmNewLinkStart();
    void ReleaseBand(int32_t X, int32_t Y);
    void ForceIdle();
};

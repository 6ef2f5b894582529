#include "uFormKit.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace {

// The frame the window manager put around a shown window.
QMargins FrameOf(const QWidget &Window)
{
    const QRect frame = Window.frameGeometry(), client = Window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The start of a span of Length moved within First..Last where it fits, else at First.
int KeptWithin(int Start, int Length, int First, int Last)
{
    return std::clamp(Start, First, std::max(First, Last + 1 - Length));
}

// The client area is placed, not the frame: until the window manager has
// framed the window its frame is not known, and a position meant for the
// frame would put the window elsewhere at each showing. Frame, one already
// known, stands in for the window's own, so that its title bar stays on the
// screen.
void PlaceCentred(QWidget &Window, QPoint Centre, const QScreen *Screen, QMargins Frame)
{
    QRect client(QPoint(), Window.size());
    client.moveCenter(Centre);
    if (Screen) {
        const QRect area = Screen->availableGeometry().marginsRemoved(Frame);
        client.moveLeft(KeptWithin(client.left(), client.width(), area.left(), area.right()));
        client.moveTop(KeptWithin(client.top(), client.height(), area.top(), area.bottom()));
    }
    Window.setGeometry(client);
}

// Places a window at each showing as the toolkit would, but by its client
// area. A window the program placed itself since it was last hidden keeps
// that place, as with the toolkit. Showings by the window system (a window
// restored from an icon) keep the window where it was.
class TCentreOnShow : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *window = qobject_cast<QWidget *>(Watched);
        if (!window || Event->spontaneous())
            return false;
        if (Event->type() == QEvent::Hide)
            window->setAttribute(Qt::WA_Moved, false);
        else if (Event->type() == QEvent::Show && !window->testAttribute(Qt::WA_Moved))
            Centre(*window);
        return false;
    }

private:
    static void Centre(QWidget &Window)
    {
        if (const QWidget *owner = Window.parentWidget()) {
            CentreOn(Window, *owner->window());
        } else if (const QScreen *screen = Window.screen()) {
            PlaceCentred(Window, screen->availableGeometry().center(), screen, {});
        }
    }
};

} // namespace

void PrepareForm(QDialog *Form, const char *Name, const char *Caption, int Width, int Height, unsigned Style)
{
    Form->setObjectName(Name);
    Form->setWindowTitle(QString::fromUtf8(Caption));
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Style & fsNoBorderIcons)
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Style & fsOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    Form->setWindowFlags(flags);
    Form->setStyleSheet(QStringLiteral("QDialog#%1 { background: white; }").arg(QString::fromUtf8(Name)));
    if (Style & fsFixedSize)
        Form->setFixedSize(Width, Height);
    else
        Form->resize(Width, Height);
    CentreWhenShown(Form);
}

void CentreOn(QWidget &Window, const QWidget &Owner)
{
    PlaceCentred(Window, Owner.frameGeometry().center(), Owner.screen(), FrameOf(Owner));
}

void CentreWhenShown(QDialog *Form) { Form->installEventFilter(new TCentreOnShow(Form)); }

QLabel *PlainLabel(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

TColorPanel::TColorPanel(const char *Caption, int32_t Color, QWidget *Parent)
    : QPushButton(QString::fromUtf8(Caption), Parent)
{
    setFlat(true);
    setAutoFillBackground(true);
    // Large enough for the colour to be seen, not only the caption.
    setMinimumSize(110, 32);
    SetColor(Color);
}

void TColorPanel::SetColor(int32_t Color)
{
    Shown = Color;
    const QColor c(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    // The caption stays readable on a dark colour.
    const char *ink = c.lightness() < 128 ? "white" : "black";
    setStyleSheet(QStringLiteral("TColorPanel { background: %1; color: %2; border: 1px solid gray; }")
                      .arg(c.name(), QString::fromLatin1(ink)));
}

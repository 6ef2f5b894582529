/*
 * Adapts a QLabel to the login control interface. The constructor forces plain text and installs
 * this object as the label's event filter, and the destructor removes it, so the label must
 * outlive this object. A left-button release inside the label runs the click handler through
 * Guarded and swallows the event; every other event passes on.
 */
#include "uLoginLabel.h"

#include <QLabel>
#include <QMouseEvent>

#include "uDialogs.h"

TLoginLabel::TLoginLabel(QLabel *ALabel) : Label(ALabel)
{
    // A login is shown as typed, never as markup.
    Label->setTextFormat(Qt::PlainText);
    Label->installEventFilter(this);
}

TLoginLabel::~TLoginLabel() { Label->removeEventFilter(this); }

void TLoginLabel::SetCaption(const std::string &Caption) { Label->setText(QString::fromStdString(Caption)); }

void TLoginLabel::SetOnClick(std::function<void()> Handler) { OnClick = std::move(Handler); }

void TLoginLabel::ScreenBottomLeft(int &X, int &Y) const
{
    // Local point (0, height) is the bottom-left corner, e.g. (0, 20) for a label 20 pixels high,
    // mapped to screen coordinates.
    const QPoint corner = Label->mapToGlobal(QPoint(0, Label->height()));
    X = corner.x();
    Y = corner.y();
}

bool TLoginLabel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Label && Event->type() == QEvent::MouseButtonRelease && OnClick) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        // A release outside the label's rectangle, after the press was dragged off, runs nothing
        // and passes on.
        if (mouse->button() == Qt::LeftButton && Label->rect().contains(mouse->position().toPoint())) {
            // The handler may run modal windows; a copy survives it being replaced meanwhile.
            const std::function<void()> handler = OnClick;
            Guarded(handler);
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}

/*
 * Paints the image Source yields at the widget's top-left corner, unscaled. It forwards mouse
 * presses, moves, releases, double clicks, enter, leave and resize to whichever callbacks are set.
 * Positions are in widget pixels, which match image pixels because the image sits at the origin.
 * Each forwarded event except enter then schedules a repaint, so the handler's drawing reaches the
 * screen.
 */
#include "uImageWidget.h"

#include <QMouseEvent>
#include <QPainter>

TImageWidget::TImageWidget(QWidget *Parent) : QWidget(Parent)
{
    setMouseTracking(true); // moves without a pressed button hover connectors
}

void TImageWidget::paintEvent(QPaintEvent *)
{
    const QImage *image = Source ? Source() : nullptr;
    if (!image)
        return;
    QPainter p(this);
    p.drawImage(0, 0, *image);
}

namespace {
// An unset handler drops the event; the position is rounded to whole pixels, so 10.6 becomes 11.
void Report(const std::function<void(int, int)> &Handler, QMouseEvent *Event)
{
    if (Handler) {
        const QPoint at = Event->position().toPoint();
        Handler(at.x(), at.y());
    }
}
void Report(const std::function<void()> &Handler)
{
    if (Handler)
        Handler();
}
} // namespace

void TImageWidget::mousePressEvent(QMouseEvent *e) { Report(OnMouseDown, e); update(); }
void TImageWidget::mouseMoveEvent(QMouseEvent *e) { Report(OnMouseMove, e); update(); }
void TImageWidget::mouseReleaseEvent(QMouseEvent *e) { Report(OnMouseUp, e); update(); }
void TImageWidget::mouseDoubleClickEvent(QMouseEvent *) { Report(OnDblClick); update(); }
void TImageWidget::enterEvent(QEnterEvent *) { Report(OnMouseEnter); }
void TImageWidget::leaveEvent(QEvent *) { Report(OnMouseLeave); update(); }
void TImageWidget::resizeEvent(QResizeEvent *) { Report(OnResize); update(); }

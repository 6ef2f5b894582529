#pragma once
// A widget that shows an image pixel for pixel and reports the mouse on it in
// image pixels: the diagram image of the main window.
#include <QImage>
#include <QWidget>

#include <functional>

class TImageWidget : public QWidget {
    Q_OBJECT
public:
    explicit TImageWidget(QWidget *Parent = nullptr);

    // Where the image shown comes from (asked at every repaint, so that the
    // drawer can finish its painting first); nothing is shown while empty.
    std::function<const QImage *()> Source;

    std::function<void(int X, int Y)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnDblClick, OnMouseEnter, OnMouseLeave, OnResize;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void resizeEvent(QResizeEvent *) override;
};

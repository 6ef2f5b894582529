#pragma once
// Where a reused window opens, showing after showing. The offscreen platform
// frames a window as soon as it is made; a window manager frames it only once
// it has appeared. So the first showing here is frameless, the later ones
// framed: a window placed by a frame that is not known yet opens elsewhere
// from its second showing on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>

#include <string>
#include <vector>

inline std::string RectText(const QRect &R)
{
    return std::to_string(R.x()) + "," + std::to_string(R.y()) + " " + std::to_string(R.width()) + "x" +
           std::to_string(R.height());
}

// The client areas of Window at three showings, the first before it has a frame.
inline std::vector<std::string> ClientAreasOverShowings(QDialog &Window)
{
    std::vector<std::string> Shown;
    for (const bool Framed : {false, true, true}) {
        Window.setWindowFlag(Qt::FramelessWindowHint, !Framed);
        Window.show();
        QApplication::processEvents();
        Shown.push_back(RectText(Window.geometry()));
        Window.hide();
    }
    return Shown;
}

// Window opens at one place at every showing, its client area centred on
// Owner's frame; one too large for that keeps its top left corner on the screen.
inline void ExpectOpensAtOnePlaceCentredOn(QDialog &Window, const QWidget &Owner)
{
    const std::string Name = Window.objectName().toStdString();
    const std::vector<std::string> Shown = ClientAreasOverShowings(Window);
    EXPECT_EQ(Shown, std::vector<std::string>(3, Shown[0])) << Name;
    QRect Centred(QPoint(), Window.size());
    Centred.moveCenter(Owner.frameGeometry().center());
    const QRect Screen = Owner.screen()->availableGeometry();
    if (Screen.contains(Centred))
        EXPECT_EQ(Shown[0], RectText(Centred)) << Name;
    else
        EXPECT_TRUE(Screen.contains(Window.geometry().topLeft())) << Name << " " << Shown[0];
}

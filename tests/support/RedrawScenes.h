#pragma once
// Diagrams for comparing whole repaints pixel for pixel: every block kind,
// selected, moving and executing blocks, crossing and overlapping links,
// links whose ends are missing, routes left stale by a move or by a file.
// Each scene is built on an empty diagram, repainted, then changed step by
// step; the pictures after each change and after each repaint are compared.
#include <QImage>

#include <functional>
#include <string>
#include <vector>

#include "uBDiag.h"

struct TRedrawScene {
    std::string Name;
    TColor Fon = 0xFFFFFF; // ColorFon while the scene is built and drawn
    std::function<void(TBDiag &)> Build;
    std::vector<std::function<void(TBDiag &)>> Changes;
};

constexpr int RedrawSceneWidth = 480;
constexpr int RedrawSceneHeight = 360;

const std::vector<TRedrawScene> &RedrawScenes();

// The pictures of a scene on a real image, stacked top to bottom: after the
// first repaint, then after each change and after the repaint that follows
// it. Repaint is the full repaint under test. Routes, when given, receives
// every link's points and handles after each repaint.
QImage RenderScene(const TRedrawScene &Scene, const std::function<void(TBDiag &)> &Repaint,
                   std::string *Routes = nullptr);
// What the text of a picture depends on: the application font and its metrics.
std::string SceneFontDescription();

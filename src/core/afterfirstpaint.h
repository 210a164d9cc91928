#pragma once

#include <QObject>

#include <functional>

// Runs step once watched (a window, or the application for any window) has
// painted for the first time, so the step does not hold that paint up; after
// a while at the latest, since a window started in the tray never paints.
// Dropped when watched goes first.
void RunAfterFirstPaint(QObject* watched, std::function<void()> step);

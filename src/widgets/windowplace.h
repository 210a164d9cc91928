#pragma once

#include <QString>

class QWidget;

// Size and position of the windows the user can resize, kept in the settings
// store under "<key>Left", "<key>Top", "<key>Width" and "<key>Height" of the
// program's section.

// Gives the window its saved size and position when a screen still shows
// enough of it to take hold of; otherwise `share` of the available area of
// its screen (0 keeps the size it has), never below its minimum size nor
// beyond that area, centred on that screen.
void RestoreWindowPlace(QWidget* window, const QString& key, double share = 0);

// Stores the window's size and position as the user left them; a maximized
// window stores the place it returns to.
void SaveWindowPlace(const QWidget* window, const QString& key);

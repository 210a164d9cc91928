#pragma once

#include <QString>

class QWidget;

// Size and position of the windows the user can resize, kept in the settings
// store under "<key>Left", "<key>Top", "<key>Width" and "<key>Height" of the
// program's section.

// Gives the window its saved size and position when a screen still shows
// enough of it to take hold of. Otherwise a main window gets `share` of the
// available area of its screen, centred on it; a dialog (share 0) keeps its
// size and is placed over its owner when shown. Never below the window's
// minimum size nor beyond that area.
void RestoreWindowPlace(QWidget* window, const QString& key, double share = 0);

// Stores the window's size and position as the user left them; a maximized
// window stores the place it returns to.
void SaveWindowPlace(const QWidget* window, const QString& key);

// RestoreWindowPlace now, and SaveWindowPlace each time the window is hidden
// (closed, or put away in the tray) after it was shown.
void KeepWindowPlace(QWidget* window, const QString& key, double share = 0);

#pragma once

#include <QWidget>

// Marks that tell the checks of shown texts (clipping, language) what a
// control shows on purpose.

// The control elides its text where space is short and shows the whole text
// in its tool tip.
inline constexpr char kElidesOnPurpose[] = "veluraElides";
// The control shows what the user or the service gave (a login, a book or zone
// name), not a text of the program.
inline constexpr char kShowsData[] = "veluraData";

inline void MarkElidesOnPurpose(QWidget* widget) {
    widget->setProperty(kElidesOnPurpose, true);
}
inline void MarkShowsData(QWidget* widget) {
    widget->setProperty(kShowsData, true);
}

#pragma once

#include <QColor>
#include <QPalette>

// A field's colour while the user works with it, in an active or inactive
// window; disabled, the field keeps the style's grey like the others.
inline void SetWorkingColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
}

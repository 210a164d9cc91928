#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Presses Tab until the focus is on the control named so (or inside it);
// false when it is not reached within a round of the window.
inline bool TabTo(const QString& name) {
    for (int presses = 0; presses < 60; ++presses) {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->objectName() == name)
                return true;
        if (QApplication::focusWidget() == nullptr)
            return false;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return false;
}

#pragma once

#include <QString>

class QLabel;
class QWidget;

// The large bold line at the top of a view, named lblTitle as every view's is
// (its translation key).
QLabel* ViewTitle(const QString& text, QWidget* parent);

#pragma once

#include <QString>

class QWidget;

// Replaces the texts of every named object the container owns with the
// language's texts, the current text being the default (see veluralng.cpp for
// which widget classes are translated and with which keys). A top-level
// container also gets its window title from the key "WinTitle". Its fields are
// named by their labels for screen readers (NameFieldsByLabels).
//
// A widget class derived from a translated one is left alone unless it names
// the class it stands for:  Q_CLASSINFO("VeluraLangKind", "QLabel")
void TranslateForm(QWidget* container, const QString& section);

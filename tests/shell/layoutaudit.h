#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

// Checks of what a shown window puts in front of the user, each finding one
// line naming the control ("QLabel lblAccount1 'User name:' needs 97 px, gets 80").

// Labels, links, buttons, check boxes, radio buttons, group titles and tabs
// that show less than their whole text: narrower or lower than the text, cut
// by an ancestor, or tabs that scroll. Controls marked with
// MarkElidesOnPurpose (widgetmarks.h) are left out.
QStringList ClippedTexts(QWidget* window);

// Texts shown in a window that is not in English and that are English: a text
// of the English language file that the translation does not use, or a text
// with an English word that no language file gives (a literal left in code).
// Controls marked with MarkShowsData show what the user or the service gave
// and are left out.
struct TLanguageTexts {
    QSet<QString> english;    // every value of English.vlng
    QSet<QString> translated; // every value of the checked language's file
};
TLanguageTexts LoadLanguageTexts(const QString& language);
QStringList UntranslatedTexts(QWidget* window, const TLanguageTexts& texts);

// Controls that take the keyboard focus and have no accessible name, neither
// set nor derived from a label (a buddy, the button's text); the edit of an
// editable combo box and a tab widget count as controls of their own.
QStringList UnnamedControls(QWidget* window);

// Controls a screen reader names wrongly: by their value (a combo box by the
// entry it shows), or by a name another control of the same kind in the
// window has too.
QStringList MisnamedControls(QWidget* window);

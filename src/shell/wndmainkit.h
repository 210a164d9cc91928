#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

// What the parts of the Lite window share: its translation sections, its
// marks and the small helpers of its fields.
namespace wndmain {

inline const QString kSection = QStringLiteral("main");
// Marks an online book in the book drop-down: its id may not be known yet.
inline constexpr int kOnlineRole = Qt::UserRole + 1;
// Entries of a message box's list of numbers; a box must fit on the screen.
inline constexpr int kListedLines = 10;

QString Lang(const char* section, const char* key, const char* def);

bool HasAccount();

QString WinTitle();

void SetTextColor(QWidget* field, bool wrong);

void SetEditKeepingCursor(QLineEdit* edit, const QString& text);

// Puts text at the top of a history drop-down, once: the newest comes first.
void PutFirst(QComboBox* box, const QString& text);

// A message with what a group send left out under it.
QString WithSummary(const QString& text, const QString& summary);

} // namespace wndmain

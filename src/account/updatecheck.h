#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The version text between VELURAVERSIONBEGIN and VELURAVERSIONEND, or "0".
QString ExtractRemoteVersion(const QString& page);
// The version page offers something newer than localNumber ("6.10" → 610);
// an unreadable remote version counts as 500.
bool IsNewerVersion(const QString& page, int localNumber);
// Our own short version as a number, 400 when unreadable.
int LocalVersionNumber();

// Reads the version page and calls onNewer with the download address when it
// offers a newer version. Failures stay silent.
void StartCheckNewVersion(QObject* context, std::function<void(const QString& url)> onNewer);

// At most once per calendar day, when allowed: once window has painted,
// records the check, reads the version page, then asks the user (over window)
// whether to download a newer version.
void CheckNewVersionIfDue(QWidget* window, const QDateTime& now = QDateTime::currentDateTime());

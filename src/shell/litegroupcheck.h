#pragma once

#include "core/handback.h"
#include "messaging/literules.h"
#include "messaging/phonerules.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// One check of the Lite group field's text: its lines cleaned, what the check
// found, and the edit that turns the text into the cleaned one (none when
// nothing changed).
struct TLiteGroupChecked {
    QString text;
    QStringList lines;
    TPhoneListCheck check;
    bool changed = false;
    TTextEdit edit;
};
TLiteGroupChecked CheckLiteGroup(const QString& text);

// The group field's checks, made off the UI thread one at a time: a long group
// typed on while its check runs is checked again, never twice at once. UI thread.
class TLiteGroupCheck : public QObject {
    Q_OBJECT
public:
    explicit TLiteGroupCheck(QObject* parent) : QObject(parent) {}

    // The text was typed on: a check running now is of an older text.
    void MarkStale() { m_latest.Drop(); }
    bool Running() const { return m_running; }
    // Checks text unless a check runs (that one ends in outdated, for the
    // window to start again with the text as it is then).
    void Start(const QString& text);

Q_SIGNALS:
    void checked(std::shared_ptr<const TLiteGroupChecked> result);
    void outdated();

private:
    TLatestOnly m_latest;
    bool m_running = false;
};

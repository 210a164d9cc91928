/*
 * Checks the group field's text: CheckLiteGroup cleans its lines through CheckPhoneList and
 * records the edit that turns the old text into the cleaned one. TLiteGroupCheck::Start runs one
 * such check at a time off the UI thread.
 */
#include "shell/litegroupcheck.h"

TLiteGroupChecked CheckLiteGroup(const QString& text) {
    TLiteGroupChecked result;
    result.text = text;
    QStringList lines = text.split(u'\n');
    result.check = CheckPhoneList(lines, false);
    const QString cleaned = lines.join(u'\n');
    result.lines = std::move(lines);
    result.changed = cleaned != text;
    if (result.changed)
        result.edit = TextDifference(text, cleaned);
    return result;
}

void TLiteGroupCheck::Start(const QString& text) {
    if (m_running)
        return;
    m_running = true;
    // The token is taken before the job starts, so a MarkStale while it runs makes IsLatest false
    // and the result is reported as outdated.
    const TLatestOnly::TToken token = m_latest.Next();
    RunLongJob(
        this, [text] { return std::make_shared<const TLiteGroupChecked>(CheckLiteGroup(text)); },
        [this, token](std::shared_ptr<const TLiteGroupChecked> result) {
            m_running = false;
            if (m_latest.IsLatest(token))
                Q_EMIT checked(result);
            else
                Q_EMIT outdated();
        });
}

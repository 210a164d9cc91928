// The phone book window's phones written the national way: shown with the
// international form they would take, and rewritten on a click as the user's
// own edits would be: a local book's in the grid and then its file, an online
// book's sent one after the other.
#include "addressbooks/phonebook/phonebookwindow.h"

#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QLabel>

void TfPhoneBook::UpdateNumberHints() {
    const TNumberHintsFor hintsFor = NumberHintsNow();
    m_national.clear();
    lblNationalNumbers->hide();
    lblWriteInternational->hide();
    if (!hintsFor.on || !m_writing.empty() || m_unreadable || m_loadPending || m_cols.empty() ||
        m_cols[0].isEmpty()) {
        m_numberHintsRead.Drop();
        return;
    }
    RunLatestLongJob(
        this, m_numberHintsRead,
        [phones = m_cols[0], hintsFor] { return ReadBookNumberHints(phones, hintsFor); },
        [this](TBookNumberHints read) {
            m_national = std::move(read.rewrites);
            lblNationalNumbers->setText(read.national);
            lblWriteInternational->setText(read.writeInternational);
            lblNationalNumbers->setVisible(!read.national.isEmpty());
            lblWriteInternational->setVisible(!read.national.isEmpty());
        });
}

void TfPhoneBook::WriteInternational() {
    if (m_busy || m_unreadable || m_loadPending || m_national.empty())
        return;
    const QList<TPhoneRewrite> rewrites = std::exchange(m_national, {});
    lblNationalNumbers->hide();
    lblWriteInternational->hide();
    if (EditsGoOut()) {
        m_writing.assign(rewrites.begin(), rewrites.end());
        if (!EditNextNational())
            UpdateNumberHints();
        return;
    }
    QStringList& phones = m_cols[0];
    TCheckGridModel* model = vstPhoneBook->gridModel();
    for (const TPhoneRewrite& rewrite : rewrites) {
        // A row changed since the hint was read is left as it is.
        if (rewrite.row < phones.size() && phones.at(rewrite.row) == rewrite.phone) {
            phones[rewrite.row] = rewrite.international;
            model->recordChanged(int(rewrite.row));
        }
    }
    SaveShownLocalBook([this] { UpdateNumberHints(); });
}

bool TfPhoneBook::EditNextNational() {
    while (!m_writing.empty()) {
        const TPhoneRewrite next = m_writing.front();
        m_writing.pop_front();
        if (next.row < m_cols[0].size() && m_cols[0].at(next.row) == next.phone) {
            m_cols[0][next.row] = next.international;
            vstPhoneBook->gridModel()->recordChanged(int(next.row));
            SendRowEdit(int(next.row));
            return true;
        }
    }
    return false;
}

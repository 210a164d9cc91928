// The phone list's phones written the national way: shown with the
// international form they would take, and rewritten on a click, each row
// through the book's own edit (a local book's file written, an online book's
// phone sent) as if the user had changed it.
#include "addressbooks/views/phonelistview.h"

#include "widgets/busybar.h"
#include "widgets/linklabel.h"

#include <QLabel>

void TfrmPhoneList::UpdateNumberHints() {
    const TNumberHintsFor hintsFor = NumberHintsNow();
    if (!hintsFor.on || !m_writing.empty() || !Writable() || lstPhones.Count() == 0) {
        m_numberHintsRead.Drop();
        if (m_writing.empty()) {
            m_national.clear();
            lblNationalNumbers->hide();
            lblWriteInternational->hide();
        }
        return;
    }
    RunLatestLongJob(
        this, m_numberHintsRead,
        [phones = lstPhones.Phones, hintsFor] { return ReadBookNumberHints(phones, hintsFor); },
        [this](TBookNumberHints read) {
            m_national = std::move(read.rewrites);
            lblNationalNumbers->setText(read.national);
            lblWriteInternational->setText(read.writeInternational);
            lblNationalNumbers->setVisible(!read.national.isEmpty());
            lblWriteInternational->setVisible(!read.national.isEmpty());
        });
}

void TfrmPhoneList::WriteInternational() {
    if (busy() || !Writable() || m_national.empty())
        return;
    m_writing.assign(m_national.begin(), m_national.end());
    m_national.clear();
    lblNationalNumbers->hide();
    lblWriteInternational->hide();
    EditNextNational();
}

void TfrmPhoneList::EditNextNational() {
    while (!m_writing.empty()) {
        const TPhoneRewrite next = m_writing.front();
        m_writing.pop_front();
        // A row changed or gone since the hint was read is left as it is.
        if (next.row < lstPhones.Count() && lstPhones.Phones.at(next.row) == next.phone) {
            Edit(int(next.row), next.international, Variables(next.row));
            return;
        }
    }
    UpdateNumberHints();
}

// The phone list's phones written the national way: shown with the
// international form they would take, and rewritten on a click, each row
// through the book's own edit (a local book's file written, an online book's
// phone sent) as if the user had changed it.
#include "addressbooks/views/phonelistview.h"

#include "widgets/busybar.h"
#include "widgets/linklabel.h"

#include <QLabel>
#include <QSet>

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
    struct TRead {
        std::vector<TNationalPhone> national;
        QString text, write;
    };
    RunLatestLongJob(
        this, m_numberHintsRead,
        [phones = lstPhones.Phones, hintsFor] {
            const TNumberHints hints = ReadNumberHints(phones, hintsFor);
            // A rewrite the book already has as another row would be a repeat:
            // left as it is, and not offered.
            QSet<QStringView> known;
            if (!hints.convertible.isEmpty())
                for (const QString& phone : phones)
                    known.insert(QStringView(phone).trimmed());
            TRead read;
            TNumberHints offered;
            for (qsizetype k = 0; k < hints.convertible.size(); ++k) {
                const qsizetype record = hints.convertible.at(k);
                const QString& international = hints.international.at(k);
                if (known.contains(international) ||
                    known.contains(QStringView(international).mid(1)))
                    continue;
                read.national.push_back({int(record), phones.at(record), international});
                offered.convertible.append(record);
                offered.international.append(international);
            }
            read.text = NationalNumbersText(offered, phones);
            read.write = WriteInternationalText(offered);
            return read;
        },
        [this](TRead read) {
            m_national = std::move(read.national);
            lblNationalNumbers->setText(read.text);
            lblWriteInternational->setText(read.write);
            lblNationalNumbers->setVisible(!read.text.isEmpty());
            lblWriteInternational->setVisible(!read.text.isEmpty());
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
        const TNationalPhone next = m_writing.front();
        m_writing.pop_front();
        // A row changed or gone since the hint was read is left as it is.
        if (next.record < lstPhones.Count() && lstPhones.Phones.at(next.record) == next.phone) {
            Edit(next.record, next.international, Variables(next.record));
            return;
        }
    }
    UpdateNumberHints();
}

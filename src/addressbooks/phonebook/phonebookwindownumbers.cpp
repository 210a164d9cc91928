// The phone book window's phones written the national way: shown with the
// international form they would take, and rewritten on a click as the user's
// own edits would be: a local book's in the grid and then its file, an online
// book's through the book source, one edit request each.
#include "addressbooks/phonebook/phonebookwindow.h"

#include "addressbooks/booksource.h"

#include "widgets/checkgrid.h"
#include "widgets/numberhintline.h"

void TfPhoneBook::UpdateNumberHints() {
    const TNumberHintsFor hintsFor = NumberHintsNow();
    m_national.clear();
    pnlNumberHints->Clear();
    if (!hintsFor.on || m_unreadable || m_loadPending || m_cols.empty() || m_cols[0].isEmpty()) {
        m_numberHintsRead.Drop();
        return;
    }
    ++m_hintsHolds;
    m_numberHintsRead.Start(
        this, m_cols[0], hintsFor,
        [this] {
            --m_hintsHolds;
            // A phone checked meanwhile goes into the rows now.
            if (m_hintsHolds == 0 && m_pendingPhone)
                TakePhone(*std::exchange(m_pendingPhone, std::nullopt));
        },
        [this](TBookNumberHints read) {
            m_national = std::move(read.rewrites);
            pnlNumberHints->Show(read.national, read.writeInternational);
        });
}

void TfPhoneBook::WriteInternational() {
    if (m_busy || m_unreadable || m_loadPending || m_national.empty())
        return;
    const QList<TPhoneRewrite> rewrites = std::exchange(m_national, {});
    pnlNumberHints->Clear();
    if (EditsGoOut()) {
        std::vector<TPhoneEdit> edits;
        edits.reserve(size_t(rewrites.size()));
        for (const TPhoneRewrite& rewrite : rewrites) {
            const int row = int(rewrite.row);
            if (row < m_cols[0].size() && !m_ids[row].isEmpty() && m_ids[row] != u'0')
                edits.push_back({row, m_ids[row], rewrite.phone,
                                 QString(rewrite.international).remove(u'+'), RowVariables(row)});
        }
        TPhoneList rows;
        rows.Phones = m_cols[0];
        // The book is loaded again after the last, or after one refused.
        m_reload = TReload::Always;
        ShownBookSource().EditPhones(std::move(edits), rows, {});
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

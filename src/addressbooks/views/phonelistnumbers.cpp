// The phone list's phones written the national way: shown with the
// international form they would take, and rewritten on a click through the
// book source at once (a local book's file written once, an online book's
// phones sent one edit each).
#include "addressbooks/views/phonelistview.h"

#include "widgets/checkgrid.h"
#include "widgets/numberhintline.h"

void TfrmPhoneList::UpdateNumberHints() {
    const TNumberHintsFor hintsFor = NumberHintsNow();
    if (!hintsFor.on || !Writable() || lstPhones.Count() == 0) {
        m_numberHintsRead.Drop();
        m_national.clear();
        pnlNumberHints->Clear();
        return;
    }
    // Busy until the worker copied the phones: a write to them meanwhile
    // would copy every one on the UI thread.
    ++m_hintsHolds;
    SetBusy(true);
    m_numberHintsRead.Start(
        this, lstPhones.Phones, hintsFor,
        [this] {
            --m_hintsHolds;
            if (!busy())
                SetBusy(false);
        },
        [this](TBookNumberHints read) {
            m_national = std::move(read.rewrites);
            pnlNumberHints->Show(read.national, read.writeInternational);
        });
}

void TfrmPhoneList::WriteInternational() {
    if (busy() || !Writable() || m_national.empty())
        return;
    const QList<TPhoneRewrite> rewrites = std::exchange(m_national, {});
    pnlNumberHints->Clear();
    const bool online = m_source->online();
    std::vector<TPhoneEdit> edits;
    edits.reserve(size_t(rewrites.size()));
    for (const TPhoneRewrite& rewrite : rewrites) {
        // The source leaves a row changed since the hint was read.
        if (rewrite.row >= lstPhones.Count())
            continue;
        edits.push_back({int(rewrite.row), lstPhones.IDs.at(rewrite.row), rewrite.phone,
                         rewrite.international, online ? Variables(rewrite.row) : QString()});
    }
    Changing();
    m_source->EditPhones(std::move(edits), lstPhones, m_extra);
}

void TfrmPhoneList::ShowRewritten(const TBookChange& change) {
    if (m_loadDue)
        return;
    // Made on a worker in one pass and swapped in: the model reads the lists in place.
    std::swap(lstPhones, *change.rows);
    TCheckGridModel* model = vstPhones->gridModel();
    for (const int record : change.rewritten)
        model->recordChanged(record);
    ShowOutcome(change);
}

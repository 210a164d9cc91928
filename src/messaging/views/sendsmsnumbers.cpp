// The send view's hints on typed numbers: national ones offered in
// international form, impossible ones flagged. Nothing is changed unless the
// user asks, and the phone rules still decide what may be sent.
#include "messaging/views/sendsms.h"

#include "messaging/views/hintmemo.h"
#include "widgets/linklabel.h"

#include <QHash>
#include <QLabel>
#include <QTextCursor>

namespace {

// Up to this many characters a rewrite goes in at once, one step to undo; a
// longer list goes in piece by piece as a long paste does.
constexpr qsizetype kRewriteAtOnce = 64 * 1024;

} // namespace

void TfrmSendSMS::UpdateNumberHints() {
    const TNumberHintsFor hintsFor = NumberHintsNow();
    if (!hintsFor.on || mmManualInput->isPasting() || mmManualInput->document()->isEmpty()) {
        // A paste under way is read once it is in (pasteFinished).
        m_numberHintsRead.Drop();
        if (!mmManualInput->isPasting())
            ShowNumberHints({});
        return;
    }
    const quint64 of = mmManualInput->textRevision();
    ReadNumberHintsLater(this, m_numberHintsRead, mmManualInput->text(), hintsFor,
                         [this, of](TNumberTextHints read) {
                             m_numberHintsOf = of;
                             ShowNumberHints(read);
                             m_numberHints = std::move(read.hints);
                         });
}

void TfrmSendSMS::ShowNumberHints(const TNumberTextHints& read) {
    lblNationalNumbers->setText(read.national);
    lblWriteInternational->setText(read.writeInternational);
    lblImpossibleNumbers->setText(read.impossible);
    lblNationalNumbers->setVisible(!read.national.isEmpty());
    lblWriteInternational->setVisible(!read.national.isEmpty());
    lblImpossibleNumbers->setVisible(!read.impossible.isEmpty());
    if (read.national.isEmpty())
        m_numberHints = {};
}

void TfrmSendSMS::WriteInternational() {
    if (m_numberHints.convertible.isEmpty() || mmManualInput->isReadOnly() || m_sending)
        return;
    // Typed since the hint was read: the lines it names may have moved, and
    // the hint that follows the change is on its way.
    if (mmManualInput->textRevision() != m_numberHintsOf)
        return;
    RunLongJob(
        this,
        [text = mmManualInput->text(), hints = std::exchange(m_numberHints, {})] {
            return WithInternationalForms(text, hints);
        },
        [this, of = m_numberHintsOf](QString written) {
            if (mmManualInput->isReadOnly() || mmManualInput->textRevision() != of)
                return;
            mmManualInput->selectAll();
            if (written.size() > kRewriteAtOnce) {
                mmManualInput->insertLongText(std::move(written));
                return;
            }
            QTextCursor cursor = mmManualInput->textCursor();
            cursor.beginEditBlock();
            cursor.insertText(written);
            cursor.endEditBlock();
        });
    ShowNumberHints({});
}

/*
 * Runs a send from the Lite window. btSendClick refuses while busy, checks the fields, sets the
 * busy state and fills m_sending; numbers from the single field or the group memo go through
 * SendToNumbers, a book with a service id goes straight to SendPending, and a local book is first
 * read on another thread. SendPending hands m_sending to m_send, asks about a repeated mailing,
 * then asks the price or sends. PriceAnswered, SendDone and StepFailed handle the later steps, and
 * every path that ends the send goes through FinishSend, which clears the busy state.
 */
#include "shell/wndmain.h"

#include "addressbooks/bookstore.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/sendrules.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendquestions.h"
#include "service/money.h"
#include "shell/wndmainkit.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

using namespace wndmain;

// --- Send ---------------------------------------------------------------------------

void TwndMain::SetBusy(bool busy) {
    // Only when busy ends do the links, focus and MessageChanged run; MessageChanged recomputes
    // btSend from the count and IsBusy.
    m_busy->Set(busy);
    if (!busy) {
        UpdateLinks();
        MessageChanged();
        edMsg->setFocus();
    }
}

void TwndMain::btSendClick() {
    // A second Ctrl+Enter or click while a send runs sends nothing more.
    if (IsBusy())
        return;
    if (!EnsureReady())
        return;
    // Per mode, empty means trimmed empty text, or no book chosen.
    const bool recipientEmpty = m_toType == ttOne     ? edTo->currentText().trimmed().isEmpty()
                                : m_toType == ttGroup ? edToGroup->toPlainText().trimmed().isEmpty()
                                                      : cbListBooks->currentIndex() < 0;
    const TLiteFieldProblem problem =
        CheckLiteFields(edFrom->currentText(), recipientEmpty, edMsg->toPlainText());
    if (problem != TLiteFieldProblem::None) {
        QMessageBox::warning(this, GetWinTitle(), LiteFieldProblemText(problem));
        // Focus moves to the field the problem names, if any.
        if (problem == TLiteFieldProblem::NoFrom)
            edFrom->setFocus();
        else if (problem == TLiteFieldProblem::NoMessage)
            edMsg->setFocus();
        return;
    }
    // An online book whose item data holds no id yet cannot be sent; RefreshBooks asks for the
    // list again, and nothing needs undoing because busy is not yet set.
    if (m_toType == ttBook && cbListBooks->currentData(kOnlineRole).toBool() &&
        cbListBooks->currentData().toString().isEmpty()) {
        // Uploaded or renamed in the phone book window: its id is on its way.
        QMessageBox::information(this, GetWinTitle(),
                                 Lang("messages", "LiteBookNotReady",
                                      "The list of address books is being updated. Please send "
                                      "again in a moment."));
        RefreshBooks();
        return;
    }

    // From here on, each early end goes through FinishSend to undo the busy state.
    SetBusy(true);
    m_noticeShown = false;
    pnlStatus->ShowNotice(Lang("messages", "lbResMessSending", "Sending..."),
                          TStatusLine::TTone::Busy);
    // repaint draws the notice at once, before the rest of this work on the UI thread.
    repaint();
    const QString sender = edFrom->currentText().trimmed();
    // m_senderKept keeps the filtered sender, while m_sending.sender takes the trimmed text.
    m_senderKept = FilterSender(sender);
    m_memory->UseSender(sender);
    const QString number = edTo->currentText().trimmed();
    // The single field's number goes to the top of its history in any mode, if it holds text.
    if (!number.isEmpty())
        PutFirst(edTo, number);
    // m_sending is reset so nothing from an earlier send remains.
    m_sending = {};
    m_sending.sender = sender;
    m_sending.message = edMsg->toPlainText();
    m_sending.oneNumber = m_toType == ttOne;

    if (m_toType == ttOne) {
        SendToNumbers({number}, m_listPhoneBook);
        return;
    }
    if (m_toType == ttGroup) {
        SendToNumbers(edToGroup->toPlainText().split(u'\n'), m_listPhoneBook);
        return;
    }
    // A book with an id in its item data is sent by the service, so no numbers are read here.
    const QString bookId = cbListBooks->currentData().toString();
    if (!bookId.isEmpty()) {
        m_sending.bookId = bookId;
        SendPending();
        return;
    }
    // A local book is read off the UI thread: it may be long.
    const QString path = BookFilePath(Settings().sName, cbListBooks->currentText());
    // A missing path or file ends the send through FinishSend.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QMessageBox::information(
            this, GetWinTitle(),
            Lang("messages", "NotOpenLocalList", "Failed to load the local list."));
        FinishSend();
        return;
    }
    struct TRead {
        bool ok = false;
        QStringList rows;
    };
    RunLongJob(
        this,
        [path] {
            TRead read;
            // ReadBookLines reports through read.ok; the UI-thread handler shows the failure.
            read.rows = ReadBookLines(path, &read.ok);
            return read;
        },
        [this](TRead read) {
            if (!read.ok) {
                QMessageBox::information(
                    this, GetWinTitle(),
                    Lang("messages", "NotOpenLocalList", "Failed to load the local list."));
                FinishSend();
                return;
            }
            // The read rows also become m_listPhoneBook, the rows the preview uses later.
            m_listPhoneBook = read.rows;
            SendToNumbers(BookRowPhones(read.rows), read.rows);
        });
}

void TwndMain::SendToNumbers(const QStringList& lines, const QStringList& bookRows) {
    // PrepareLiteRecipients yields the phones, their personal values and what is left out.
    TLiteRecipients recipients = PrepareLiteRecipients(lines, m_sending.message, bookRows);
    if (recipients.phones.isEmpty()) {
        QString text = LiteNoNumbersText();
        // One number is in view already; a list names its first wrong line.
        if (const QString detail = m_toType == ttOne ? QString() : FirstBadLineText(lines);
            !detail.isEmpty())
            text += QStringLiteral("\r\n") + detail;
        QMessageBox::warning(this, GetWinTitle(), text);
        FinishSend();
        return;
    }
    m_sending.left = std::move(recipients.left);
    m_sending.phones = std::move(recipients.phones);
    m_sending.personal = std::move(recipients.personal);
    SendPending();
}

void TwndMain::SendPending() {
    const TSettings& s = Settings();
    // The notice names the book, the single phone, or a counted phrase such as "%d numbers" with
    // the count filled in.
    m_noticeName = m_toType == ttBook ? cbListBooks->currentText()
                   : m_sending.oneNumber
                       ? m_sending.phones.value(0)
                       : LangCount(QStringLiteral("SendSMS"), QStringLiteral("Numbers"),
                                   m_sending.phones.size(), QStringLiteral("%d number"),
                                   QStringLiteral("%d numbers"));
    m_send->SetAccount(s.sName, s.sPassword);
    // std::exchange hands m_sending to Start and leaves it empty, so the next send starts blank.
    m_send->Start(std::exchange(m_sending, {}), s.sName);
    // A mailing matching an earlier one is sent only when the user agrees.
    if (const std::optional<TMailingSent> sent = m_memory->SentBefore(m_send->Print());
        sent && !AskSendAgain(this, *sent)) {
        m_send->Cancel();
        FinishSend();
        return;
    }
    // With bAckBeforeSending the price is asked first and PriceAnswered continues.
    if (s.bAckBeforeSending)
        m_send->Price(PriceLanguage(s.sAppLng));
    else
        m_send->Send();
}

void TwndMain::PriceAnswered(const QString& cost) {
    QMessageBox box(QMessageBox::Information, WinTitle(),
                    WithSummary(FormatLangText(Lang("messages", "strPrice2",
                                                    "Confirm SMS dispatch (worth a total of %s)!"),
                                               QStringList{cost}),
                                m_send->Summary()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("boxPrice"));
    // Any answer but Yes, including closing the box, cancels and refreshes the balance.
    if (box.exec() != QMessageBox::Yes) {
        m_send->Cancel();
        FinishSend();
        RefreshBalance(true, true);
        return;
    }
    m_send->Send();
}

void TwndMain::SendDone(const QString& text) {
    // The busy state ends before the modal box, so the window is ready when it closes.
    FinishSend();
    RefreshBalance(true, true);
    QMessageBox::information(this, GetWinTitle(), text);
    if (Settings().bAutoOpenReport)
        OpenReport();
}

void TwndMain::callDueRecords() {
    // Skipped during a send or without an account: a name plus a password or a keyring entry.
    if (IsBusy() || !HasAccount())
        return;
    m_send->SetAccount(Settings().sName, Settings().sPassword);
    m_send->FetchDueRecords();
}

void TwndMain::StepFailed(TLiteSendStep step, int code, const QString& serviceText,
                          const QString& text) {
    FinishSend();
    ShowCode(code, serviceText);
    // Only a failure at the Records step gets an information box; other steps get a warning.
    if (step == TLiteSendStep::Records) {
        // It went out: the balance has changed.
        RefreshBalance(true, false);
        QMessageBox::information(this, GetWinTitle(), text);
    } else {
        QMessageBox::warning(this, GetWinTitle(), text);
    }
}

void TwndMain::FinishSend() {
    SetBusy(false);
    // A status still in the Busy tone, the "Sending..." notice, is replaced through ShowCode(0);
    // any other notice a step set stays.
    if (pnlStatus->tone() == TStatusLine::TTone::Busy)
        ShowCode(0);
}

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
#include "widgets/busybar.h"
#include "widgets/linklabel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <utility>

using namespace wndmain;

// --- Send ---------------------------------------------------------------------------

void TwndMain::SetBusy(bool busy) {
    m_busy = busy;
    // Every control, links included; only the busy bar moves.
    for (QWidget* control : pnlControls->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control != prbProgress)
            control->setEnabled(!busy);
    prbProgress->setVisible(busy);
    if (!busy) {
        UpdateLinks();
        MessageChanged();
        edMsg->setFocus();
    }
}

void TwndMain::btSendClick() {
    // A second Ctrl+Enter or click while a send runs sends nothing more.
    if (m_busy)
        return;
    if (!EnsureReady())
        return;
    const bool recipientEmpty = m_toType == ttOne     ? edTo->currentText().trimmed().isEmpty()
                                : m_toType == ttGroup ? edToGroup->toPlainText().trimmed().isEmpty()
                                                      : cbListBooks->currentIndex() < 0;
    const TLiteFieldProblem problem =
        CheckLiteFields(edFrom->currentText(), recipientEmpty, edMsg->toPlainText());
    if (problem != TLiteFieldProblem::None) {
        QMessageBox::warning(this, GetWinTitle(), LiteFieldProblemText(problem));
        if (problem == TLiteFieldProblem::NoFrom)
            edFrom->setFocus();
        else if (problem == TLiteFieldProblem::NoMessage)
            edMsg->setFocus();
        return;
    }
    if (m_toType == ttBook && cbListBooks->currentData(kOnlineRole).toBool() &&
        cbListBooks->currentData().toString().isEmpty()) {
        // Uploaded or renamed in the phone book window: its id is on its way.
        QMessageBox::information(this, GetWinTitle(),
                                 Lang("messages", "LiteBookNotReady",
                                      "The list of address books is being updated. Please send "
                                      "again in a moment."));
        callGetAddressBookAPI3();
        return;
    }

    SetBusy(true);
    ShowStatusText(Lang("messages", "lbResMessSending", "Sending..."), rsSending);
    lbWhy->hide();
    repaint();
    const QString sender = edFrom->currentText().trimmed();
    m_senderKept = FilterSender(sender);
    m_memory->UseSender(sender);
    const QString number = edTo->currentText().trimmed();
    if (!number.isEmpty())
        PutFirst(edTo, number);
    m_pending = {};
    m_pending.sender = sender;
    m_pending.message = edMsg->toPlainText();

    if (m_toType == ttOne) {
        SendToNumbers({number}, m_listPhoneBook);
        return;
    }
    if (m_toType == ttGroup) {
        SendToNumbers(edToGroup->toPlainText().split(u'\n'), m_listPhoneBook);
        return;
    }
    const QString bookId = cbListBooks->currentData().toString();
    if (!bookId.isEmpty()) {
        m_pending.bookId = bookId;
        SendPending();
        return;
    }
    // A local book is read off the UI thread: it may be long.
    const QString path = BookFilePath(Settings().sName, cbListBooks->currentText());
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
    RunOnPool(
        this,
        [path] {
            TRead read;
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
            m_listPhoneBook = read.rows;
            SendToNumbers(BookRowPhones(read.rows), read.rows);
        });
}

void TwndMain::SendToNumbers(const QStringList& lines, const QStringList& bookRows) {
    TLiteRecipients recipients = PrepareLiteRecipients(lines, m_pending.message, bookRows);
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
    m_pending.left = std::move(recipients.left);
    m_pending.phones = std::move(recipients.phones);
    m_pending.personal = std::move(recipients.personal);
    SendPending();
}

void TwndMain::SendPending() {
    m_pending.print =
        MailingPrint(Settings().sName, m_pending.sender, m_pending.message, m_pending.phones,
                     m_pending.bookId.isEmpty() ? QStringList() : QStringList{m_pending.bookId});
    if (const std::optional<TMailingSent> sent = m_memory->SentBefore(m_pending.print);
        sent && !AskSendAgain(this, *sent)) {
        m_pending = {};
        FinishSend();
        return;
    }
    if (Settings().bAckBeforeSending) {
        callPrice();
        return;
    }
    // Unpriced, a list still tells what was left out here; the service's own
    // count and warnings come only with the price question.
    if (m_toType != ttOne && m_pending.bookId.isEmpty())
        m_pending.summary =
            LiteGroupSummary(m_pending.phones.size(), &m_pending.left, {}, kListedLines);
    callSend();
}

TMailingMessage TwndMain::PendingMailing() const {
    TMailingMessage mailing;
    mailing.from = m_pending.sender;
    mailing.message = m_pending.message;
    mailing.full = false;
    return mailing;
}

TListForSend TwndMain::PendingList() const {
    TListForSend list;
    if (m_pending.bookId.isEmpty()) {
        list.PhoneList = m_pending.phones;
        list.PersonalList = m_pending.personal;
    } else {
        list.BookList = {m_pending.bookId};
    }
    return list;
}

void TwndMain::callPrice() {
    const TSettings& s = Settings();
    m_run->SetAccount(s.sName, s.sPassword);
    // The detailed price, as the Pro send view asks it: the count and the
    // numbers the service leaves out (invalid, in the exceptions).
    m_run->Price(PendingMailing(), PendingList(), {}, PriceLanguage(s.sAppLng));
}

void TwndMain::PriceAnswered(const TOperatorsList& price) {
    // One number needs no count; what the service says of it is still told.
    m_pending.summary =
        m_toType == ttOne ? LiteServiceWarnings(price.Warnings)
                          : LiteGroupSummary(LitePricedCount(price, m_pending.phones.size()),
                                             m_pending.bookId.isEmpty() ? &m_pending.left : nullptr,
                                             price.Warnings, kListedLines);
    QMessageBox box(
        QMessageBox::Information, WinTitle(),
        WithSummary(FormatLangText(Lang("messages", "strPrice2",
                                        "Confirm SMS dispatch (worth a total of %s)!"),
                                   QStringList{FormatCost(price.Price, price.Currency)}),
                    m_pending.summary),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("boxPrice"));
    if (box.exec() != QMessageBox::Yes) {
        m_pending = {};
        FinishSend();
        callThreadCheckBalanceAndReaction(true, true);
        return;
    }
    callSend();
}

void TwndMain::callSend() {
    const TSettings& s = Settings();
    m_run->SetAccount(s.sName, s.sPassword);
    const TListForSend list = PendingList();
    // The numbers are with the request now; with personal values they stay
    // until the records come, so each entry keeps the text its number got.
    if (m_pending.personal.isEmpty())
        m_pending.phones.clear();
    m_run->Send(PendingMailing(), list, {}, m_pending.print);
}

void TwndMain::SendFinished(const TMailingOutcome& outcome) {
    if (!outcome.complete) {
        StepFailed(TLiteSendStep::Send, outcome.code, outcome.serviceText, !outcome.refused);
        return;
    }
    m_pending.price = outcome.sent.value(0).price;
    m_pending.campaigns = {outcome.sent.value(0).campaignId};
    callRecords();
}

void TwndMain::callRecords() {
    m_run->SetAccount(Settings().sName, Settings().sPassword);
    m_run->FetchRecords(std::exchange(m_pending.campaigns, {}));
}

void TwndMain::RecordsFetched(const QStringList&, const TLstStatistics2& list) {
    AddRecords(list, {{}, m_pending.message, m_pending.phones, m_pending.personal});
    const QString text = WithSummary(LiteCostText(m_pending.price), m_pending.summary);
    m_pending = {};
    FinishSend();
    callThreadCheckBalanceAndReaction(true, true);
    QMessageBox::information(this, GetWinTitle(), text);
    if (Settings().bAutoOpenReport)
        OpenReport();
}

void TwndMain::KeepRecordsDue(const QStringList& ids) {
    for (const QString& id : ids)
        m_sent.RecordsDue().append({id, m_pending.message, m_pending.phones, m_pending.personal});
    m_sent.SaveRecordsDue();
}

void TwndMain::callDueRecords() {
    if (m_fetchingDue || m_busy || m_sent.RecordsDue().isEmpty() || !HasAccount())
        return;
    // One campaign at a time: each keeps its own message.
    m_fetchingDue = true;
    m_dueRecords->SetAccount(Settings().sName, Settings().sPassword);
    m_dueRecords->FetchRecords({m_sent.RecordsDue().first().id});
}

void TwndMain::DueRecordsFetched(const QStringList& ids, const TLstStatistics2& list) {
    m_fetchingDue = false;
    const auto due =
        std::find_if(m_sent.RecordsDue().cbegin(), m_sent.RecordsDue().cend(),
                     [&ids](const TRecordsDue& entry) { return ids == QStringList{entry.id}; });
    if (due == m_sent.RecordsDue().cend())
        return;
    const TRecordsDue sent = *due;
    m_sent.RecordsDue().removeOne(sent);
    AddRecords(list, sent);
    m_sent.SaveRecordsDue();
    callDueRecords();
}

void TwndMain::AddRecords(const TLstStatistics2& list, const TRecordsDue& sent) {
    m_sent.AddRecords(list, sent);
    // Written at once: a crash later must not lose the record of what was sent.
    SentListChanged();
    UpdateLinks();
}

void TwndMain::StepFailed(TLiteSendStep step, int code, const QString& serviceText,
                          bool mayHaveGone) {
    const TPending pending = std::exchange(m_pending, {});
    FinishSend();
    ShowCode(code, serviceText);
    const QString text = LiteSendFailureText(step, code, serviceText, pending.price, mayHaveGone);
    if (step == TLiteSendStep::Records) {
        // It went out: the balance has changed.
        callThreadCheckBalanceAndReaction(true, false);
        QMessageBox::information(this, GetWinTitle(), WithSummary(text, pending.summary));
    } else {
        QMessageBox::warning(this, GetWinTitle(), text);
    }
}

void TwndMain::FinishSend() {
    SetBusy(false);
    if (m_resStyle == rsSending)
        ShowCode(0);
}

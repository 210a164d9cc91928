// The send view's mailing: from Send through the price check to what went out.
#include "messaging/views/sendsms.h"

#include "core/accountstate.h"
#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/phonetext.h"
#include "messaging/mailinglist.h"
#include "messaging/sendrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendquestions.h"
#include "service/money.h"
#include "widgets/busybar.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// Texts looked up through Text(key, English default) in this file come from the SendSMS
// translation section.
const TLangSection Text("SendSMS");

} // namespace

// --- Send ---------------------------------------------------------------------------

void TfrmSendSMS::btnSendClick() {
    // A second Send does nothing while a list is being built or sent (m_sending) or while a price
    // dialog is open.
    if (m_sending || m_priceDialog)
        return;
    // The sender is trimmed and written back into the box, so the box and the mailing hold the
    // same text. A blank sender stops here with the focus on that field.
    const QString from = edtSmsFrom->currentText().trimmed();
    if (from.isEmpty()) {
        QMessageBox::warning(this, GetWinTitle(),
                             LangString(QStringLiteral("messages"), QStringLiteral("noFrom"),
                                        QStringLiteral("The sender field is blank. Please fill "
                                                       "the sender field and try again.")));
        edtSmsFrom->setFocus();
        return;
    }
    edtSmsFrom->setEditText(from);
    lbRes->hide();
    lbWhy->hide();

    TCheckPriceInput composed;
    TMailingMessage& mailing = composed.mailing;
    mailing.from = from;
    // The date and time edits are joined as local time, and the result must lie strictly after
    // now; a time equal to now is refused. The price dialog gets the local time as shown text,
    // while the mailing gets it converted by ScheduleToUtc.
    if (rdbSendAtTime->isChecked()) {
        const QDateTime local(edtSendAtTime->date(), edtSendAtTime2->time());
        if (local <= QDateTime::currentDateTime()) {
            QMessageBox::warning(this, GetWinTitle(),
                                 LangString(QStringLiteral("SendSms"),
                                            QStringLiteral("IncorrectDate"),
                                            QStringLiteral("Incorrect date")));
            edtSendAtTime->setFocus();
            return;
        }
        composed.shownTime = QLocale::system().toString(local, QLocale::ShortFormat);
        mailing.dateTime = ScheduleToUtc(local);
    }
    // Batch size and interval go out as the spin boxes' text, and only when sending by parts is
    // ticked. Otherwise they keep TMailingMessage's defaults.
    if (chbSendByParts->isChecked()) {
        mailing.batch = edtSmsPerTransaction->text();
        mailing.batchInterval = edtInterval->text();
    }
    // A ticked control number with an empty field is ignored rather than refused. A non-empty one
    // must pass IsValidPhone; if it fails, the Advanced Options tab (index 1) is brought forward
    // so the field can be seen.
    if (chbControlNumber->isChecked() && !edtControlNumber->text().isEmpty()) {
        if (!IsValidPhone(edtControlNumber->text())) {
            QMessageBox::warning(this, GetWinTitle(), Text("WrongCN", "Wrong control number"));
            pcOptions->setCurrentIndex(1);
            edtControlNumber->setFocus();
            return;
        }
        mailing.controlNumber = edtControlNumber->text();
    }
    mailing.smsLifetime = LifetimeValue(edtSmsLifetime->currentIndex());
    mailing.message = mmMessage->toPlainText();

    // Takes one bool per address-book record, in grid order, while still on the UI thread. This
    // way the background job never reads the grid model.
    QList<bool> checked;
    TCheckGridModel* model = vstAddressBooks->gridModel();
    checked.reserve(model->recordCount());
    for (int record = 0; record < model->recordCount(); ++record)
        checked.append(model->isChecked(record));

    // Local books are read and a million typed numbers checked off the UI
    // thread; the view waits busy meanwhile.
    TMailingListInput input{lstAdressBooks, checked, mmManualInput->text(),
                            m_strLogin,     from,    mailing.message};
    // Carries the built list and its country summary back from the job as one value.
    struct TBuilt {
        TMailingList list;
        QString countries;
    };
    // The job's inputs are captured by value, so it touches no widget. The second lambda takes its
    // result back on the view.
    RunLatestLongJob(
        this, m_listBuild,
        [input = std::move(input), readBook = LocalBookReader(m_strLogin),
         hintsFor = NumberHintsNow()] {
            // The country summary is only worked out for a list that built without error.
            TBuilt built{BuildMailingList(input, readBook), {}};
            // The price check tells where the numbers go.
            if (built.list.ok)
                built.countries = CountryCountsText(
                    ReadNumberHints(built.list.list.PhoneList, hintsFor), hintsFor);
            return built;
        },
        [this, composed](TBuilt done) mutable {
            // The view is made usable again first, whether or not the build failed. composed is a
            // mutable copy, so its parts can be moved into m_mailing.
            SetSending(false);
            TMailingList& built = done.list;
            if (!built.ok) {
                QMessageBox::warning(this, GetWinTitle(), built.error);
                return;
            }
            composed.countries = std::move(done.countries);
            composed.sendList = std::move(built.list);
            // m_mailing and m_print must be set before AskBeforeSending, which compares m_print
            // with m_restPrint and may replace m_mailing through SendRest.
            m_mailing = std::move(composed);
            m_print = built.print;
            if (AskBeforeSending())
                OpenPriceCheck();
        });
    // Set after the job starts. It disables the inputs and shows the busy bar until the result
    // lambda clears it.
    SetSending(true);
    lblProgress->clear();
}

void TfrmSendSMS::SendRest() {
    // Works only while idle and only when a rest of at least one transaction is pending. m_rest
    // itself stays until PriceConfirmed clears it.
    if (m_sending || m_priceDialog || m_rest.sendList.TransCount <= 0)
        return;
    m_mailing = m_rest;
    // The rest completes the mailing it was left of.
    m_print = m_restPrint;
    OpenPriceCheck();
}

// Returns true when the freshly built mailing should go on to the price check. If a rest is
// pending for a mailing with the same print, the user chooses: Rest sends the rest instead and
// returns false, so no second dialog opens; Everything goes on; Cancel stops. Otherwise, a print
// that memory has seen sent before needs the user to confirm sending again.
bool TfrmSendSMS::AskBeforeSending() {
    if (m_rest.sendList.TransCount > 0 && m_print == m_restPrint) {
        switch (AskRestOrEverything(this)) {
        case TRestOrEverything::Rest:
            SendRest();
            return false;
        case TRestOrEverything::Everything:
            return true;
        case TRestOrEverything::Cancel:
            return false;
        }
    }
    if (const std::optional<TMailingSent> sent = m_memory->SentBefore(m_print))
        return AskSendAgain(this, *sent);
    return true;
}

void TfrmSendSMS::OpenPriceCheck() {
    // The run gets the current session before the dialog uses it. The dialog is application modal
    // and deletes itself on close. open() returns at once, and sending resumes in PriceConfirmed.
    m_run->SetSession(Session());
    m_priceDialog = new TfrmCheckPrice(m_mailing, m_run, m_showErrorHelp, this);
    m_priceDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_priceDialog->setWindowModality(Qt::ApplicationModal);
    connect(m_priceDialog, &TfrmCheckPrice::confirmed, this, &TfrmSendSMS::PriceConfirmed);
    m_priceDialog->open();
}

// The option chosen in the price dialog is passed unchanged to m_run->Send, together with the
// mailing and the print that the dialog checked.
void TfrmSendSMS::PriceConfirmed(const QString& option) {
    MoveSenderToTop(m_mailing.mailing.from);
    Account().Changed(TAccount::TData::Statistics);
    // What goes out now is either the rest itself or a new mailing.
    m_rest = {};
    lbRes->hide();
    lbWhy->hide();
    SetSending(true);
    m_run->SetSession(Session());
    m_run->Send(m_mailing.mailing, m_mailing.sendList, option, m_print);
}

void TfrmSendSMS::ShowProgress(int number, int total) {
    // The counters fill the %d places in order, for example "Sending: request 3 of 10".
    lblProgress->setText(FormatLangText(Text("Progress", "Sending: request %d of %d"),
                                        {QString::number(number), QString::number(total)}));
}

// Parts that went out are reported through campaignsSent even when the mailing as a whole failed.
// A complete mailing shows when it went out, shows a cost box only when the total is non-zero, and
// asks for fresh account info.
void TfrmSendSMS::MailingFinished(const TMailingOutcome& outcome) {
    SetSending(false);
    if (!outcome.sent.isEmpty()) {
        QStringList ids, names;
        for (const TSentPart& part : outcome.sent) {
            ids << part.campaignId;
            names << PartName(part.bookId);
        }
        Q_EMIT campaignsSent(ids, names);
    }
    if (outcome.complete) {
        lbSent->setText(WentOutLine(outcome.at));
        lbSent->show();
        if (outcome.totalCost != 0) {
            const QString total = FormatCost(outcome.totalCost, outcome.currency);
            auto* box = new QMessageBox(
                QMessageBox::Information, GetWinTitle(),
                FormatLangText(LangString(QStringLiteral("messages"),
                                          QStringLiteral("MesHasBeenSent"),
                                          QStringLiteral("Your message has been sent\r\nThe "
                                                         "cost of sending totaled %s.")),
                               {total})
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                QMessageBox::Ok, this);
            box->setObjectName(QStringLiteral("msgSent"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        Q_EMIT NeedAccountInfo();
        return;
    }
    const auto partName = [this](const QString& bookId) { return PartName(bookId); };
    const QStringList lines = MailingFailureLines(outcome, partName);
    // Part of the mailing is out (or may be): the rest is offered on its own.
    const bool partlyOut = !outcome.sent.isEmpty() || !outcome.refused;
    if (partlyOut && outcome.rest.TransCount > 0) {
        // The rest keeps the whole mailing (sender, text, schedule) and swaps only its send list
        // for what remained. m_restPrint ties it to this mailing for AskBeforeSending.
        m_rest = m_mailing;
        m_rest.sendList = outcome.rest;
        m_restPrint = m_print;
    }
    ShowResult(outcome.code, lines.join(u'\n'));
    UpdateRestOffer();
    if (partlyOut)
        Q_EMIT NeedAccountInfo();
}

void TfrmSendSMS::UpdateRestOffer() {
    lblSendRest->setVisible(!m_sending && m_rest.sendList.TransCount > 0);
}

// An empty book id stands for the typed numbers and is named by their count, for example "12
// numbers". Any other id is looked up in StatusList and shown by the BookList entry at the same
// row; an unknown id is shown as it is.
QString TfrmSendSMS::PartName(const QString& bookId) const {
    if (bookId.isEmpty())
        return LangCount(Text.name(), QStringLiteral("Numbers"),
                         m_mailing.sendList.PhoneList.size(), QStringLiteral("%d number"),
                         QStringLiteral("%d numbers"));
    const qsizetype row = lstAdressBooks.StatusList.indexOf(bookId);
    return ManualInputBookLine(row < 0 ? bookId : lstAdressBooks.BookList.at(row));
}

void TfrmSendSMS::SetSending(bool sending) {
    // m_sending is the flag that btnSendClick, SendRest and WriteInternational check before
    // acting. The sent line is hidden only when a send starts.
    m_sending = sending;
    for (QWidget* input : std::initializer_list<QWidget*>{
             edtSmsFrom, mmMessage, edtChooseTemplate, lblAddTemplate, chbTranslit, chbAddLink,
             lbFromFile, lblClear, pcRecipients, pcOptions})
        input->setEnabled(!sending);
    prbProgress->setVisible(sending);
    lblProgress->setVisible(sending);
    if (sending)
        lbSent->hide();
    UpdateSendButton();
    UpdateRestOffer();
}

// --- Result line ------------------------------------------------------------------

void TfrmSendSMS::ShowResult(int code, const QString& text) {
    QFont font = lbRes->font();
    // Unchanged leaves the line as it was. Success stores green text but keeps both labels hidden.
    // Error shows bold red wrapped text, with the Why? link tied to the code.
    switch (ErrorDisplayFor(code)) {
    case TErrorDisplay::Unchanged:
        return;
    case TErrorDisplay::Success:
        lbRes->setStyleSheet(QStringLiteral("color: green;"));
        font.setBold(false);
        font.setItalic(false);
        font.setPointSize(13);
        lbRes->setWordWrap(false);
        lbRes->setFont(font);
        lbRes->setText(text);
        lbRes->hide();
        lbWhy->hide();
        return;
    case TErrorDisplay::Error:
        lbRes->setStyleSheet(QStringLiteral("color: red;"));
        font.setBold(true);
        font.setItalic(false);
        font.setPointSize(8);
        lbRes->setWordWrap(true);
        lbRes->setFont(font);
        lbRes->setText(text);
        lbRes->show();
        AttachErrorCode(lbWhy, code);
        lbWhy->show();
        return;
    }
}

/*
 * Implements the Pro send view: the constructor wires the widgets to their handlers, Start applies
 * what the main window preset and lists the books, and the other methods keep the numbers memo,
 * the book grid, the message counter and the preview in step. Checking a book writes its line into
 * the numbers memo, unchecking removes that line, and leaving the memo unchecks books whose lines
 * were deleted. Recipients and the message preview are built off the UI thread behind two
 * single-shot timers, and their results are applied on return. The presets m_strBooks, m_strNames
 * and m_strPhones are used up once BooksListed has run, so the preset numbers wait for a listing
 * under way.
 */
#include "messaging/views/sendsms.h"

#include "widgets/named.h"

#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "core/accountstate.h"
#include "core/errortexts.h"
#include "core/handback.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "messaging/messagepreview.h"
#include "messaging/sendrules.h"
#include "messaging/templatefiles.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "messaging/views/sendbooks.h"
#include "messaging/views/templates.h"
#include "widgets/checkgrid.h"
#include "widgets/checkgridrecord.h"
#include "widgets/droptarget.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/typedfilter.h"
#include "widgets/workingcolor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <QToolTip>

namespace {

const QString kSection = QStringLiteral("SendSMS");

// Looks the key up in the SendSMS language section and falls back to def; both arguments are
// Latin-1 literals.
QString Text(const char* key, const char* def) {
    return LangString(kSection, QString::fromLatin1(key), QString::fromLatin1(def));
}

// The block holding exactly `line`, or an invalid block.
QTextBlock FindLine(const QTextDocument* document, const QString& line) {
    // The line is escaped so brackets and other signs in a book name match literally, and anchored
    // so only a whole line matches, not part of a longer one.
    const QRegularExpression exact(u'^' + QRegularExpression::escape(line) + u'$');
    const QTextCursor found = document->find(exact);
    // find gives a null cursor when nothing matches; callers test the block with isValid().
    return found.isNull() ? QTextBlock() : found.block();
}

} // namespace

TfrmSendSMS::TfrmSendSMS(QWidget* parent) : TEmbeddedView(parent) {
    setObjectName(QStringLiteral("frmSendSMS"));
    SetupUi(this);
    // Every typed character is checked by ProKeyAllowed against the whole current message.
    mmMessage->keyAllowed = [this](QChar typed) {
        return ProKeyAllowed(mmMessage->toPlainText(), typed);
    };
    // One column shows lstAdressBooks.BookList through a pointer, sorted without case, so that
    // list and the model's record count must change together (AddBookRow, ReloadBooks, ClearList).
    vstAddressBooks->gridModel()->setColumns(
        {{QStringLiteral("Phone"), &lstAdressBooks.BookList, {}, TSortKind::TextNoCase}}, 0);
    // Lets eventFilter see clicks on the time edit, which show the time zone warning.
    edtSendAtTime2->installEventFilter(this);

    // Setting the filtered text emits editTextChanged again, but then the text is already
    // filtered, so the second round ends without another change.
    connect(edtSmsFrom, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const QString filtered = FilterSender(text);
        if (filtered != text)
            edtSmsFrom->setEditText(filtered);
        UpdateSendButton();
    });
    // Typing waits for a pause before the preview follows; a long list of
    // numbers a little longer.
    ttPreview = new QTimer(this);
    ttPreview->setSingleShot(true);
    ttPreview->setInterval(150);
    ttPreviewRecipients = new QTimer(this);
    ttPreviewRecipients->setSingleShot(true);
    ttPreviewRecipients->setInterval(300);
    connect(ttPreview, &QTimer::timeout, this, &TfrmSendSMS::UpdatePreview);
    connect(ttPreviewRecipients, &QTimer::timeout, this, &TfrmSendSMS::UpdatePreviewRecipients);
    // The same 300 ms pause drives the number hints, so both follow the typed numbers together.
    connect(ttPreviewRecipients, &QTimer::timeout, this, &TfrmSendSMS::UpdateNumberHints);
    connect(lblWriteInternational, &TLinkLabel::clicked, this, &TfrmSendSMS::WriteInternational);
    // When a preview arrives its longest text may raise the part count, so the counter runs again.
    connect(pnlPreview, &TPreviewPanel::computed, this, &TfrmSendSMS::UpdateCounter);
    connect(mmMessage, &QPlainTextEdit::textChanged, this, &TfrmSendSMS::UpdateCounter);
    // Each change restarts the single-shot timer, so the preview runs only after 150 ms without
    // typing.
    connect(mmMessage, &QPlainTextEdit::textChanged, ttPreview, qOverload<>(&QTimer::start));
    connect(mmManualInput, &QPlainTextEdit::textChanged, this, &TfrmSendSMS::UpdateSendButton);
    connect(mmManualInput, &QPlainTextEdit::textChanged, ttPreviewRecipients,
            qOverload<>(&QTimer::start));
    // Books whose lines were deleted while editing are unchecked only once the memo loses focus.
    connect(mmManualInput, &TMemo::focusLost, this, &TfrmSendSMS::ManualInputLeft);
    // A letter is refused where it is typed, and the user is told why.
    connect(mmManualInput, &TMemo::keyRefused, this, [this](QChar typed) {
        QApplication::beep();
        QToolTip::showText(
            mmManualInput->viewport()->mapToGlobal(mmManualInput->cursorRect().bottomLeft()),
            FormatLangText(Text("KeyRefused", "\"%s\" cannot be typed here: phone numbers are "
                                              "typed with digits, \"+\", \"-\" and brackets."),
                           {QString(typed)}),
            mmManualInput);
    });
    // Send is held off while a paste runs (isPasting), so the button and the recipients are looked
    // at again when it ends.
    connect(mmManualInput, &TMemo::pasteFinished, this, &TfrmSendSMS::UpdateSendButton);
    connect(mmManualInput, &TMemo::pasteFinished, ttPreviewRecipients, qOverload<>(&QTimer::start));
    connect(vstAddressBooks->gridModel(), &TCheckGridModel::checkToggled, this,
            &TfrmSendSMS::BookToggled);
    // Any change in the checked books also rebuilds the recipients of the preview.
    connect(vstAddressBooks->gridModel(), &TCheckGridModel::countsChanged, ttPreviewRecipients,
            qOverload<>(&QTimer::start));
    connect(edtChooseTemplate, &QComboBox::activated, this, &TfrmSendSMS::TemplateChosen);
    connect(lblAddTemplate, &TLinkLabel::clicked, this, &TfrmSendSMS::SaveTemplate);
    connect(chbTranslit, &TLinkLabel::clicked, this, &TfrmSendSMS::Transliterate);
    connect(chbAddLink, &QCheckBox::clicked, this, &TfrmSendSMS::AddLinkToggled);
    connect(lblClear, &TLinkLabel::clicked, mmManualInput, &QPlainTextEdit::clear);
    connect(lbFromFile, &TLinkLabel::clicked, this, [this] {
        // An empty path means the file dialog was cancelled.
        const TListFileChoice file = AskOpenListFile(this, GetWinTitle());
        if (!file.path.isEmpty())
            AddNumbersFromFile(file.path, file.filterIndex);
    });
    // A list file dropped on the numbers goes the way of "From file"; dropped
    // text is the memo's own paste.
    TDropTarget::Install(mmManualInput,
                         [this](const QString& path) { AddNumbersFromFile(path, 1); }, {});
    connect(rdbImmediately, &QRadioButton::toggled, this, &TfrmSendSMS::ScheduleToggled);
    // Choosing a time starts it at the current date and time and shows the time zone balloon right
    // away.
    connect(rdbSendAtTime, &QRadioButton::clicked, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        edtSendAtTime->setDate(now.date());
        edtSendAtTime2->setTime(now.time());
        CheckTimeZone(true);
    });
    connect(chbSendByParts, &QCheckBox::toggled, this, [this](bool on) {
        edtSmsPerTransaction->setEnabled(on);
        edtInterval->setEnabled(on);
    });
    connect(chbControlNumber, &QCheckBox::toggled, edtControlNumber, &QWidget::setEnabled);
    connect(edtControlNumber, &QLineEdit::textChanged, this, &TfrmSendSMS::ControlNumberChanged);
    connect(btnSend, &QPushButton::clicked, this, &TfrmSendSMS::btnSendClick);
    connect(lblSendRest, &TLinkLabel::clicked, this, &TfrmSendSMS::SendRest);
    m_run = new TMailingRun(this);
    m_books = new TSendBooks(this);
    connect(m_books, &TSendBooks::listed, this, &TfrmSendSMS::BooksListed);
    connect(m_run, &TMailingRun::requestStarting, this, &TfrmSendSMS::ShowProgress);
    connect(m_run, &TMailingRun::finished, this, &TfrmSendSMS::MailingFinished);
    connect(lbWhy, &TLinkLabel::clicked, this, [this] {
        // The error code attached to the link goes to the main window's help; code -1 also asks
        // for the account settings.
        const int code = AttachedErrorCode(lbWhy);
        if (m_showErrorHelp)
            m_showErrorHelp(this, code);
        if (code == -1)
            Q_EMIT NeedAccountSettings();
    });

    // Creation: first pages, first lifetime, the sender history.
    pcRecipients->setCurrentIndex(0);
    pcOptions->setCurrentIndex(0);
    rdbImmediately->setChecked(true);
    edtSendAtTime->setDate(QDate::currentDate());
    edtSendAtTime2->setTime(QTime::currentTime());
    // Called directly so the date and time edits match the radio buttons even if no toggled signal
    // fired.
    ScheduleToggled();
    edtSmsPerTransaction->setEnabled(false);
    edtInterval->setEnabled(false);
    edtControlNumber->setEnabled(false);
    // English items for now; Start refills them in the view's language and keeps the chosen index.
    edtSmsLifetime->addItems({QStringLiteral("Maximum"), QStringLiteral("1 hour"),
                              QStringLiteral("6 hours"), QStringLiteral("12 hours"),
                              QStringLiteral("24 hours")});
    edtSmsLifetime->setCurrentIndex(0);
    {
        // With the box's signals blocked, the newest remembered sender (empty when there is none)
        // fills the field without running the filter, and m_senderKept records it so
        // KeepTypedSender does not hand it back.
        const QSignalBlocker block(edtSmsFrom);
        m_senderKept = m_memory->Senders().value(0);
        edtSmsFrom->setEditText(m_senderKept);
        ShowSenders();
    }
    // The drop-down follows later changes to the remembered senders.
    connect(&*m_memory, &TSendMemory::sendersChanged, this, &TfrmSendSMS::ShowSenders);
    // The first count is of the empty message; it also sets the Send button.
    UpdateCounter();
}

TfrmSendSMS::~TfrmSendSMS() {
    // A sender typed but never sent is still remembered when the view goes.
    KeepTypedSender();
    // A memo with the focus loses it while the widgets go, after this view is
    // gone: its signals must not reach it.
    disconnect(mmManualInput, nullptr, this, nullptr);
    disconnect(mmMessage, nullptr, this, nullptr);
}

// --- Entry points ------------------------------------------------------------

void TfrmSendSMS::PresetBooks(const QStringList& ids, const QStringList& names) {
    // Only stored here; Start decides whether to list books, and BooksListed checks these and then
    // clears them.
    m_strBooks = ids;
    m_strNames = names;
}

void TfrmSendSMS::PresetText(const QString& text) {
    m_strText = text;
}

void TfrmSendSMS::PresetPhones(const QString& phones) {
    // Kept until Start or BooksListed appends them to the memo.
    m_strPhones = SplitTextLines(phones);
}

TfrmSendSMS::TSendDraft TfrmSendSMS::Draft() const {
    TSendDraft draft;
    draft.sender = edtSmsFrom->currentText();
    draft.message = mmMessage->toPlainText();
    draft.addLink = chbAddLink->isChecked();
    // Lines that name a listed book are left out, so numbers holds only loose lines; a typed line
    // equal to a book line is dropped as well.
    QSet<QString> bookLines;
    for (const QString& book : lstAdressBooks.BookList)
        bookLines.insert(ManualInputBookLine(book));
    for (const QString& line : mmManualInput->text().split(u'\n'))
        if (!line.trimmed().isEmpty() && !bookLines.contains(line))
            draft.numbers.append(line);
    // A checked record indexes both parallel lists: StatusList gives the id ("0" for a local
    // book), BookList the display, turned into the name PresetBooks takes.
    for (const int record : vstAddressBooks->gridModel()->checkedRecords()) {
        draft.bookIds.append(lstAdressBooks.StatusList.at(record));
        draft.bookNames.append(BookNameFromDisplay(lstAdressBooks.BookList.at(record)));
    }
    return draft;
}

void TfrmSendSMS::RestoreDraft(const TSendDraft& draft, bool sameAccount) {
    edtSmsFrom->setEditText(draft.sender);
    mmMessage->setPlainText(draft.message);
    {
        // Blocked so AddLinkToggled does not add or remove the unsubscribe line in the restored
        // text, which already reads as it was saved.
        const QSignalBlocker block(chbAddLink);
        chbAddLink->setChecked(draft.addLink);
    }
    // The next Start lists the books anew and then appends the numbers.
    m_strPhones += draft.numbers;
    if (sameAccount) {
        PresetBooks(draft.bookIds, draft.bookNames);
        return;
    }
    // The rest of a failed mailing belongs to the account it was sent from.
    m_rest = {};
    lbSent->hide();
    lbRes->hide();
    lbWhy->hide();
    // No rest is left to offer, so the offer is updated to match.
    UpdateRestOffer();
}

// --- Start and ClearList -----------------------------------------------------------

void TfrmSendSMS::Start() {
    // The chosen lifetime is saved before the combo is refilled and put back after it; max turns
    // -1, from an empty combo, into 0.
    const int lifetime = edtSmsLifetime->currentIndex();
    TranslateForm(this, kSection);
    imgHelp1->setToolTip(Text("imgHelp1", "Max. 11 Latin letters or numbers. Only latin "
                                          "characters please, unicode is not allowed"));
    imgHelp2->setToolTip(
        Text("imgHelp2", "In text message body both Latin and Unicode characters are allowed"));
    imgHelp3->setToolTip(
        Text("imgHelp3", "Recipients phone numbers must be entered in international format"));
    pnlPreview->Retranslate();
    edtSmsLifetime->clear();
    edtSmsLifetime->addItems({Text("Maximum", "Maximum"), Text("1Hour", "1 hour"),
                              Text("6Hours", "6 hours"), Text("12Hours", "12 hours"),
                              Text("24Hours", "24 hours")});
    edtSmsLifetime->setCurrentIndex(std::max(lifetime, 0));

    // The transliteration link shows only when the application language has a transliteration.
    chbTranslit->setVisible(TranslitFor(Settings().sAppLng) != TTranslit::None);
    // In the view's language, for the country the settings name now.
    UpdateNumberHints();
    // A failure report stays while its rest is offered.
    if (!m_sending && m_rest.sendList.TransCount == 0) {
        lbRes->hide();
        lbWhy->hide();
    }
    // Without an account the view is disabled; the presets stay for a later Start.
    if (!Session().HasAccount()) {
        setEnabled(false);
        return;
    }
    if (m_sending)
        return; // the mailing going out keeps the view as it is
    // Take also clears the change mark. Books are listed again after a change, when none are
    // listed, or when names are preset, since local books can be checked only while listing.
    if (m_booksChanged.Take() || lstAdressBooks.BookList.isEmpty() || !m_strNames.isEmpty())
        ReloadBooks();
    setEnabled(true);
    // The schedule, batches, control number and lifetime go back to their defaults on each Start
    // that is not sending.
    rdbImmediately->setChecked(true);
    chbSendByParts->setChecked(false);
    edtSmsPerTransaction->setValue(1);
    edtInterval->setValue(1);
    chbControlNumber->setChecked(false);
    edtSmsLifetime->setCurrentIndex(0);
    // Templates are read again after a change to the account's templates or while the list is
    // empty.
    if (m_templatesChanged.Take() || edtChooseTemplate->count() == 0)
        ReloadTemplates();
    // A preset text replaces the message once, then is cleared.
    if (!m_strText.isEmpty()) {
        mmMessage->setPlainText(m_strText);
        m_strText.clear();
    }
    // A listing under way puts the numbers after the local books it lists.
    if (!m_booksLoading)
        AppendPresetPhones();
    mmMessage->setReadOnly(false);
    chbTranslit->setEnabled(true);
    chbAddLink->setEnabled(true);
    UpdateCounter();

    // The hint comes from the language file, split into lines; when the key is missing or empty,
    // these English lines are used.
    QStringList hint =
        SplitTextLines(LangString(kSection, QStringLiteral("mmManualInput.TextHint"), QString()));
    if (hint.isEmpty())
        hint = QStringList{QStringLiteral("Enter phone numbers using international format, for "
                                          "example"),
                           QStringLiteral("17077098405"), QStringLiteral("442032397742"),
                           QStringLiteral("1 is for North America"),
                           QStringLiteral("44  is the UK international dialling code")};
    mmManualInput->setTextHint(hint);
}

void TfrmSendSMS::ClearList(bool bFull) {
    mmMessage->clear();
    mmManualInput->clear();
    chbAddLink->setChecked(false);
    rdbImmediately->setChecked(true);
    chbSendByParts->setChecked(false);
    edtSmsPerTransaction->setValue(1);
    edtInterval->setValue(1);
    edtControlNumber->clear();
    chbControlNumber->setChecked(false);
    edtSmsLifetime->setCurrentIndex(0);
    // A full clear drops the listing under way so its late result is ignored, and empties the list
    // and the grid together; otherwise the books stay and are only unchecked.
    if (bFull) {
        m_books->Drop();
        m_booksLoading = false;
        lstAdressBooks = {};
        vstAddressBooks->gridModel()->setRecordCount(0);
    } else {
        vstAddressBooks->gridModel()->setAllChecked(false, false);
    }
}

// --- Sender history ---------------------------------------------------------------

void TfrmSendSMS::ShowSenders() {
    // Blocked so refilling the list runs neither the filter nor the Send button; clear() wipes the
    // edit text, so the typed text is put back.
    const QSignalBlocker block(edtSmsFrom);
    const QString typed = edtSmsFrom->currentText();
    edtSmsFrom->clear();
    edtSmsFrom->addItems(m_memory->Senders());
    edtSmsFrom->setEditText(typed);
}

void TfrmSendSMS::KeepTypedSender() {
    // Nothing is stored for an empty name or for the one kept last, so repeated hides do not hand
    // the same name over again.
    const QString typed = FilterSender(edtSmsFrom->currentText().trimmed());
    if (typed.isEmpty() || typed == m_senderKept)
        return;
    m_senderKept = typed;
    m_memory->UseSender(typed);
}

void TfrmSendSMS::hideEvent(QHideEvent* event) {
    // Another window may take over from here: what was typed counts from now.
    KeepTypedSender();
    TEmbeddedView::hideEvent(event);
}

void TfrmSendSMS::MoveSenderToTop(const QString& from) {
    // Recorded as kept so the next hide or the destructor does not pass this name to the memory
    // again.
    m_senderKept = FilterSender(from.trimmed());
    m_memory->UseSender(from);
    const QSignalBlocker block(edtSmsFrom);
    edtSmsFrom->setEditText(from);
}

// --- Address books ---------------------------------------------------------------------

void TfrmSendSMS::ReloadBooks() {
    // What was typed or checked stays: books handed over from another view,
    // or listed anew, are added to it.
    const TSendDraft kept = Draft();
    // Books checked now join the preset books so BooksListed checks them again; numbers typed now
    // go before the preset numbers.
    m_strBooks += kept.bookIds;
    m_strNames += kept.bookNames;
    m_strPhones = kept.numbers + m_strPhones;
    // The list and the grid are emptied together, and the memo too, since book lines and numbers
    // are written again.
    lstAdressBooks = {};
    vstAddressBooks->gridModel()->setRecordCount(0);
    mmManualInput->clear();
    pcRecipients->setCurrentIndex(0);
    // While this is set, Start leaves the preset numbers to BooksListed.
    m_booksLoading = true;
    // Ends in BooksListed through the listed signal.
    m_books->Load(Session(), m_strLogin);
}

void TfrmSendSMS::BooksListed(const TAddressBookList& local, const TAddressBookList& online) {
    m_booksLoading = false;
    for (qsizetype i = 0; i < local.BookList.size(); ++i) {
        const QString name = BookNameFromDisplay(local.BookList.at(i));
        bool preset = false;
        // A local book is preset when any preset has id "0" and the same name at the same index.
        // With ids {"0","57"} and names {"Friends","Work"}, a local book named Friends is checked
        // through j=0, and a local Work is not, since its id is not "0".
        for (qsizetype j = 0; j < m_strBooks.size(); ++j)
            preset =
                preset || (m_strBooks.at(j) == QLatin1String("0") && m_strNames.value(j) == name);
        AddBookRow(local.BookList.at(i), local.StatusList.at(i), preset);
    }
    // The memo then reads: the lines of the checked local books, the preset numbers, then the
    // lines of the checked online books.
    AppendPresetPhones();
    for (qsizetype i = 0; i < online.BookList.size(); ++i)
        AddBookRow(online.BookList.at(i), online.StatusList.at(i),
                   m_strBooks.contains(online.StatusList.at(i)));
    // The presets are used up, so a later Start does not check them again.
    m_strBooks.clear();
    m_strNames.clear();
    edtSmsLifetime->setCurrentIndex(0);
}

void TfrmSendSMS::AppendPresetPhones() {
    // Blank lines are skipped and the others trimmed; the presets are cleared after this.
    for (const QString& line : std::as_const(m_strPhones))
        if (!line.trimmed().isEmpty())
            mmManualInput->appendPlainText(line.trimmed());
    m_strPhones.clear();
}

void TfrmSendSMS::AddBookRow(const QString& display, const QString& id, bool check) {
    lstAdressBooks.BookList.append(display);
    lstAdressBooks.StatusList.append(id);
    TCheckGridModel* model = vstAddressBooks->gridModel();
    // The record count grows only after both lists have the new row, so the model reads an entry
    // that exists.
    model->recordsAppended(1);
    if (!check)
        return;
    // BookToggled is called directly to write the book's line; it appends nothing when the line is
    // already there.
    model->setChecked(model->recordCount() - 1, true);
    BookToggled(model->recordCount() - 1, true);
    // A checked book shows the books page (index 1).
    pcRecipients->setCurrentIndex(1);
}

void TfrmSendSMS::BookToggled(int record, bool checked) {
    const QString line = ManualInputBookLine(lstAdressBooks.BookList.at(record));
    const QTextBlock block = FindLine(mmManualInput->document(), line);
    // Checking appends the line only when it is missing; unchecking removes it only when it is
    // there.
    if (checked && !block.isValid()) {
        mmManualInput->appendPlainText(line);
    } else if (!checked && block.isValid()) {
        QTextCursor cursor(block);
        // BlockUnderCursor also takes the line break before the block, so for a later line the
        // line and that break go together.
        cursor.select(QTextCursor::BlockUnderCursor);
        if (block.blockNumber() == 0) {
            // The first line has no line break before it: take the one after it.
            cursor.movePosition(QTextCursor::StartOfBlock);
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            if (cursor.selectedText().isEmpty())
                cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
}

void TfrmSendSMS::AddNumbersFromFile(const QString& path, int filterIndex) {
    // Taken before the dialog: it gives the import preview the numbers already typed and decides
    // the line break below.
    const QString typed = mmManualInput->text();
    TImportContacts contacts;
    // Numbers already typed are repeats.
    if (!TfrmImportPreview::Run(this, path, ChooseImportKind(path, filterIndex), &contacts,
                                {typed.split(u'\n'), true}))
        return;
    pcRecipients->setCurrentIndex(0);
    mmManualInput->moveCursor(QTextCursor::End);
    // A break is added only after text that lacks one: "123" with rows {"456","789"} becomes
    // "123\n456\n789".
    const bool newLine = !typed.isEmpty() && !typed.endsWith(u'\n');
    mmManualInput->insertLongText((newLine ? QStringLiteral("\n") : QString()) +
                                  contacts.rows.join(u'\n'));
    // Reports how many rows were added, with the import's details.
    QMessageBox::information(this, GetWinTitle(), ImportResultText(contacts.rows.size(), contacts));
}

void TfrmSendSMS::ManualInputLeft() {
    TCheckGridModel* model = vstAddressBooks->gridModel();
    std::vector<int> gone;
    // Checked books whose exact line is no longer in the memo, deleted or edited by hand, are
    // collected first and then unchecked in one call.
    for (const int record : model->checkedRecords()) {
        const QString line = ManualInputBookLine(lstAdressBooks.BookList.at(record));
        if (!FindLine(mmManualInput->document(), line).isValid())
            gone.push_back(record);
    }
    model->setChecked(gone, false);
}

// --- Templates -------------------------------------------------------------------------

void TfrmSendSMS::ReloadTemplates() {
    edtChooseTemplate->clear();
    edtChooseTemplate->addItems(ListTemplateNames(m_strLogin));
    // No template stays selected, so choosing the same one again still emits activated.
    edtChooseTemplate->setCurrentIndex(-1);
}

void TfrmSendSMS::TemplateChosen(int index) {
    if (index < 0)
        return;
    const QString name = edtChooseTemplate->itemText(index);
    const TTemplateText read = ReadTemplate(TemplateFilePath(m_strLogin, name));
    // The file's lines are joined and trimmed into the message; a template that cannot be read is
    // removed from the list.
    if (read.ok)
        mmMessage->setPlainText(read.lines.join(u'\n').trimmed());
    else
        edtChooseTemplate->removeItem(index);
    edtChooseTemplate->setCurrentIndex(-1);
}

void TfrmSendSMS::SaveTemplate() {
    const QString message = mmMessage->toPlainText();
    const QString name = SaveNewTemplate(this, m_strLogin, ProposeTemplateName(message), message);
    // An empty name means saving was cancelled.
    if (name.isEmpty())
        return;
    edtChooseTemplate->addItem(name);
    edtChooseTemplate->setCurrentIndex(-1);
    // Other views learn of the new template; the mark this view holds is cleared right after,
    // since the list here already has it.
    Account().Changed(TAccount::TData::Templates);
    m_templatesChanged.Take(); // listed here already
}

// --- Message --------------------------------------------------------------------

void TfrmSendSMS::UpdateCounter() {
    const QString text = mmMessage->toPlainText();
    QString plain = text;
    // A tab is counted as a space.
    plain.replace(u'\t', u' ');
    TSmsCount count = CalcSmsParts(plain);
    // With personal values the longest text a recipient gets decides, once
    // the preview of this very text is in.
    const TMessagePreview& preview = pnlPreview->Preview();
    // The preview's longest text is used only when the preview is of this exact text, names a
    // longest recipient (longestAt >= 0) and counts more than the plain text.
    if (m_previewMessage == text && preview.longestAt >= 0 && LongerCount(preview.longest, count))
        count = preview.longest;
    lblSmsText->setText(ProCounterCaption(count));
    // bOverflow also keeps Send disabled.
    bOverflow = count.overflow;
    QPalette palette = mmMessage->palette();
    SetWorkingColor(palette, QPalette::Text,
                    bOverflow ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
    mmMessage->setPalette(palette);
    // Read out as the memo's description: only while it is true.
    mmMessage->setToolTip(bOverflow ? TooLongHint() : QString());
    // The balloon appears at the middle of the left edge only while the memo is visible; it is
    // hidden only when the tooltip shown is this hint.
    if (bOverflow && mmMessage->isVisible())
        QToolTip::showText(mmMessage->mapToGlobal(QPoint(0, mmMessage->height() / 2)),
                           TooLongHint(), mmMessage);
    else if (!bOverflow && QToolTip::isVisible() && QToolTip::text() == TooLongHint())
        QToolTip::hideText();
    UpdateSendButton();
}

void TfrmSendSMS::UpdateSendButton() {
    // Enabled only when not sending, with a non-blank sender and message, a memo that is not empty
    // (blank lines count), no paste running and no overflow.
    btnSend->setEnabled(!m_sending && !edtSmsFrom->currentText().trimmed().isEmpty() &&
                        !mmMessage->toPlainText().trimmed().isEmpty() &&
                        !mmManualInput->document()->isEmpty() && !mmManualInput->isPasting() &&
                        !bOverflow);
}

void TfrmSendSMS::UpdatePreviewRecipients() {
    // The checked flags, a copy of the book list, the reader and the typed text are all captured
    // by value, so the job off the UI thread reads no widget.
    QList<bool> checked;
    TCheckGridModel* model = vstAddressBooks->gridModel();
    checked.reserve(model->recordCount());
    for (int record = 0; record < model->recordCount(); ++record)
        checked.append(model->isChecked(record));
    struct TBuilt {
        TListForSend list;
        QStringList rows;
    };
    RunLatestLongJob(
        this, m_previewRecipients,
        [books = lstAdressBooks, checked, readBook = LocalBookReader(m_strLogin),
         typed = mmManualInput->text()] {
            TBuilt built;
            QString error;
            // A book that cannot be read now is told at Send; the preview goes without it.
            const auto readable = [&readBook](const QString& name, QStringList* lines, QString*) {
                readBook(name, lines, nullptr);
                return true;
            };
            BuildProSendList(books, checked, typed.split(u'\n'), readable, built.list, &error,
                             &built.rows);
            return built;
        },
        [this](TBuilt built) {
            // A million numbers are let go on a pool thread.
            FreeOnPool(m_previewPhones);
            FreeOnPool(m_previewRows);
            m_previewPhones = std::move(built.list.PhoneList);
            m_previewRows = std::move(built.rows);
            // New recipients mean a new message preview.
            UpdatePreview();
        });
}

void TfrmSendSMS::UpdatePreview() {
    const QString message = mmMessage->toPlainText();
    // With nothing to preview, m_previewMessage is cleared so the counter goes back to the plain
    // count.
    if (message.trimmed().isEmpty() || m_previewPhones.isEmpty()) {
        m_previewMessage.clear();
        pnlPreview->ShowNothing();
        UpdateCounter();
        return;
    }
    m_previewMessage = message;
    // The job gets its own copies of the message, phones and rows; the finished preview comes back
    // through computed, which runs UpdateCounter.
    pnlPreview->Compute([message, phones = m_previewPhones, rows = m_previewRows] {
        QStringList personal;
        FillListPersonal(phones, personal, message, rows);
        return BuildMessagePreview(message, phones, personal);
    });
}

void TfrmSendSMS::Transliterate() {
    // A read-only memo is left as it is.
    if (mmMessage->isReadOnly())
        return;
    switch (TranslitFor(Settings().sAppLng)) {
    case TTranslit::Russian:
        mmMessage->setPlainText(TranslitRussian(mmMessage->toPlainText()));
        break;
    case TTranslit::Ukrainian:
        mmMessage->setPlainText(TranslitUkrainian(mmMessage->toPlainText()));
        break;
    case TTranslit::None:
        break;
    }
}

void TfrmSendSMS::AddLinkToggled(bool on) {
    // Checking adds the unsubscribe line and unchecking removes it, unless the memo is read-only.
    if (mmMessage->isReadOnly())
        return;
    const QString text = mmMessage->toPlainText();
    mmMessage->setPlainText(on ? AddUnsubscribeLine(text) : RemoveUnsubscribeLine(text));
}

// --- Schedule and options ---------------------------------------------------------------

bool TfrmSendSMS::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtSendAtTime2 && event->type() == QEvent::MouseButtonPress)
        CheckTimeZone(true);
    // The press still goes on to the time edit.
    return TEmbeddedView::eventFilter(watched, event);
}

void TfrmSendSMS::ScheduleToggled() {
    const bool atTime = rdbSendAtTime->isChecked();
    edtSendAtTime->setEnabled(atTime);
    edtSendAtTime2->setEnabled(atTime);
}

void TfrmSendSMS::CheckTimeZone(bool balloon) {
    // The time is bold whenever the zones differ; the balloon shows only when asked for, for 5
    // seconds, with both texts escaped into its HTML.
    const bool differs = ZoneDiffers(QDateTime::currentDateTime(), TimeZones.UserOffset);
    QFont font = edtSendAtTime2->font();
    font.setBold(differs);
    edtSendAtTime2->setFont(font);
    if (!differs || !balloon)
        return;
    const QString hint = LangString(kSection, QStringLiteral("edtSendAtTime2.Hint"),
                                    QStringLiteral("Windows time zone doesn't coincide with the "
                                                   "account time zone settings"));
    QToolTip::showText(
        edtSendAtTime2->mapToGlobal(QPoint(0, edtSendAtTime2->height())),
        QStringLiteral("<b>%1</b><br>%2")
            .arg(Text("edtSendAtTime2.Warning", "Warning").toHtmlEscaped(), hint.toHtmlEscaped()),
        edtSendAtTime2, {}, 5000);
}

void TfrmSendSMS::ControlNumberChanged() {
    const QString text = edtControlNumber->text();
    if (!text.trimmed().isEmpty()) {
        const QString filtered = FilterControlNumber(text);
        // Setting the filtered text emits textChanged again, and that call does the colouring, so
        // this one returns; the cursor goes to the end.
        if (filtered != text) {
            edtControlNumber->setText(filtered);
            edtControlNumber->setCursorPosition(int(filtered.size()));
            return;
        }
    }
    // Red text while the number fails IsValidPhone.
    edtControlNumber->setStyleSheet(IsValidPhone(text) ? QString() : QStringLiteral("color: red;"));
}

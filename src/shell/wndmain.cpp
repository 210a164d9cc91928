#include "shell/wndmain.h"

#include "widgets/named.h"

#include "account/members.h"
#include "account/registrationdialog.h"
#include "account/updatecheck.h"
#include "addressbooks/bookstore.h"
#include "addressbooks/phonebook/phonebookwindow.h"
#include "core/endpoints.h"
#include "core/handback.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "messaging/mailingrun.h"
#include "messaging/messagepreview.h"
#include "messaging/phonerules.h"
#include "messaging/sendrules.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "messaging/views/sendquestions.h"
#include "messaging/views/sendsms.h"
#include "service/actions/api3_checkbalance.h"
#include "service/actions/api3_getaddressbook.h"
#include "service/apikeys.h"
#include "service/decoders.h"
#include "service/errortexts.h"
#include "service/loginlink.h"
#include "service/money.h"
#include "service/records.h"
#include "service/sendtypes.h"
#include "shell/about.h"
#include "shell/errorhelp.h"
#include "shell/maintray.h"
#include "shell/mainwindowfactory.h"
#include "shell/settingsdialog.h"
#include "statistics/reportwindow.h"
#include "widgets/application.h"
#include "widgets/busybar.h"
#include "widgets/checkgridrecord.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"
#include "widgets/typedfilter.h"
#include "widgets/workingcolor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

namespace {

const QString kSection = QStringLiteral("main");
const QString kRecipientSection = QStringLiteral("To");
// Marks an online book in the book drop-down: its id may not be known yet.
constexpr int kOnlineRole = Qt::UserRole + 1;
// Entries of a message box's list of numbers; a box must fit on the screen.
constexpr int kListedLines = 10;

QString Lang(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

bool HasAccount() {
    return !Settings().sName.isEmpty() && !Settings().sPassword.isEmpty();
}

QString WinTitle() {
    return Lang("main", "WinTitle", "Velura SMS");
}

void SetTextColor(QWidget* field, bool wrong) {
    const QColor color =
        wrong ? QColor(Qt::red) : QApplication::palette(field).color(QPalette::Text);
    // A new palette repaints the whole field: not for every keystroke.
    if (field->palette().color(QPalette::Text) == color)
        return;
    QPalette p = field->palette();
    SetWorkingColor(p, QPalette::Text, color);
    field->setPalette(p);
}

void SetEditKeepingCursor(QLineEdit* edit, const QString& text) {
    if (edit->text() == text)
        return;
    const int at = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(std::min(at, int(text.size())));
}

// Puts text at the top of a history drop-down, once: the newest comes first.
void PutFirst(QComboBox* box, const QString& text) {
    const QSignalBlocker block(box);
    const int at = box->findText(text);
    if (at != 0) {
        if (at > 0)
            box->removeItem(at);
        box->insertItem(0, text);
    }
    box->setCurrentIndex(0);
}

// A message with what a group send left out under it.
QString WithSummary(const QString& text, const QString& summary) {
    return summary.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + summary;
}

// Online books of an answer's "id:name" lines: shown text and id.
QList<std::pair<QString, QString>> OnlineBookItems(const QStringList& lines) {
    QList<std::pair<QString, QString>> items;
    for (const QString& line : lines) {
        const QString id = line.section(u':', 0, 0).trimmed();
        const QString name = line.section(u':', 1);
        if (!name.isEmpty() && !id.isEmpty() && id != u"0")
            items.append({OnlineBookText(name), id});
    }
    return items;
}

// The result of one check of the group memo, made off the UI thread.
struct TGroupCheck {
    QString text;
    QStringList lines; // cleaned
    TPhoneListCheck check;
    bool changed = false;
    TTextEdit edit;
};

} // namespace

TwndMain::TwndMain(bool tray, QWidget* parent) : QMainWindow(parent), m_startInTray(tray) {
    setObjectName(QStringLiteral("wndMain"));
    setWindowTitle(WinTitle());
    // The tray decides when the program ends, not the last visible window.
    QApplication::setQuitOnLastWindowClosed(false);
    BuildControls();
    BuildTray();
    m_sent.problemChanged = [this] { UpdateNotice(); };
    m_run = new TMailingRun(this);
    connect(m_run, &TMailingRun::priced, this, &TwndMain::PriceAnswered);
    connect(m_run, &TMailingRun::priceFailed, this, [this](int code, const QString& serviceText) {
        StepFailed(TLiteSendStep::Price, code != 0 ? code : -304, serviceText);
    });
    connect(m_run, &TMailingRun::finished, this, &TwndMain::SendFinished);
    connect(m_run, &TMailingRun::recordsFetched, this, &TwndMain::RecordsFetched);
    connect(m_run, &TMailingRun::recordsFailed, this,
            [this](const QStringList& ids, int code, const QString& serviceText) {
                KeepRecordsDue(ids);
                StepFailed(TLiteSendStep::Records, code, serviceText);
            });
    m_dueRecords = new TMailingRun(this);
    connect(m_dueRecords, &TMailingRun::recordsFetched, this, &TwndMain::DueRecordsFetched);
    connect(m_dueRecords, &TMailingRun::recordsFailed, this, [this] { m_fetchingDue = false; });
    bWaitChekingConfirm = true;
    LoadHistory();
    // Told once the window's event loop runs: nothing waits in the constructor.
    if (const QString unread = m_sent.Load(Settings().sName); !unread.isEmpty())
        QTimer::singleShot(0, this,
                           [this, unread] { QMessageBox::warning(this, GetWinTitle(), unread); });
    UpdateLanguage();
    ChangeTo(ttOne);
    PlaceWindow();
    UpdateLinks();
    callGetAddressBookAPI3();
    callThreadCheckBalanceAndReaction(true, true);
    tmCheck->start(std::max(1, Settings().iPause) * 60000);
    CheckNewVersionIfDue(this);
    if (edFrom->currentText().isEmpty())
        edFrom->setFocus();
    else if (edTo->currentText().isEmpty())
        edTo->setFocus();
    else
        edMsg->setFocus();
}

TwndMain::~TwndMain() {
    tmCheck->stop();
    SaveOnExit();
    Settings().SaveSettings();
}

// --- Controls ----------------------------------------------------------------

void TwndMain::BuildControls() {
    SetupUi(this);
    edMsg->keyAllowed = [this](QChar typed) { return LiteKeyAllowed(edMsg->toPlainText(), typed); };
    lbRes->installEventFilter(this);

    connect(lbOne, &TLinkLabel::clicked, this, [this] { ChangeTo(ttOne); });
    connect(lbGroup, &TLinkLabel::clicked, this, [this] { ChangeTo(ttGroup); });
    connect(lbBook, &TLinkLabel::clicked, this, [this] { ChangeTo(ttBook); });
    connect(edFrom, &QComboBox::editTextChanged, this, &TwndMain::SenderChanged);
    connect(edTo, &QComboBox::editTextChanged, this, &TwndMain::NumberChanged);
    connect(edToGroup, &QPlainTextEdit::textChanged, this, &TwndMain::GroupChanged);
    connect(edToGroup, &TMemo::pasteFinished, this, &TwndMain::GroupChanged);
    connect(edMsg, &QPlainTextEdit::textChanged, this, &TwndMain::MessageChanged);
    connect(pnlPreview, &TPreviewPanel::computed, this, &TwndMain::MessageChanged);
    connect(cbListBooks, &QComboBox::currentIndexChanged, this, &TwndMain::BookChosen);
    connect(btSend, &QPushButton::clicked, this, &TwndMain::btSendClick);
    connect(lbWhy, &TLinkLabel::clicked, this, [this] {
        ShowErrorHelp(this, lbWhy);
        if (AttachedErrorCode(lbWhy) == -1)
            OpenSettings();
    });
    connect(lbReport, &TLinkLabel::clicked, this, &TwndMain::OpenReport);
    connect(lbSettings, &TLinkLabel::clicked, this, &TwndMain::OpenSettings);
    connect(lbPhoneBook, &TLinkLabel::clicked, this, &TwndMain::OpenPhoneBook);
    connect(lbExtraClose, &TLinkLabel::clicked, this, &TwndMain::CloseForReal);
    for (QWidget* w : std::initializer_list<QWidget*>{edFrom, edTo, edToGroup, cbListBooks, edMsg})
        w->installEventFilter(this);

    tmCheck = new QTimer(this);
    tmCheck->setObjectName(QStringLiteral("tmCheck"));
    connect(tmCheck, &QTimer::timeout, this, [this] {
        tmCheck->stop();
        if (m_sent.Unsaved())
            SaveSentList();
        if (!HasAccount()) {
            UpdateLinks();
            return;
        }
        callThreadCheckBalanceAndReaction(true, true);
        callGetAddressBookAPI3();
        callDueRecords();
        tmCheck->start(std::max(1, Settings().iPause) * 60000);
    });
    ttClose = new QTimer(this);
    ttClose->setObjectName(QStringLiteral("ttClose"));
    ttClose->setSingleShot(true);
    ttClose->setInterval(50);
    connect(ttClose, &QTimer::timeout, this, [this] {
        close();
        deleteLater();
    });
    // The low balance blinks by a timer; the window never waits for it.
    ttBlink = new QTimer(this);
    ttBlink->setInterval(1500);
    connect(ttBlink, &QTimer::timeout, this, [this] {
        if (m_resStyle != rsOK)
            return;
        m_blinkBold = !m_blinkBold;
        QFont f = lbRes->font();
        f.setBold(m_blinkBold);
        lbRes->setFont(f);
    });
    // Typing in a long group restarts this; the check itself runs on a worker.
    ttCheckGroup = new QTimer(this);
    ttCheckGroup->setSingleShot(true);
    ttCheckGroup->setInterval(150);
    connect(ttCheckGroup, &QTimer::timeout, this, &TwndMain::StartGroupCheck);
    // The preview follows the message after a pause in typing.
    ttPreview = new QTimer(this);
    ttPreview->setSingleShot(true);
    ttPreview->setInterval(150);
    connect(ttPreview, &QTimer::timeout, this, &TwndMain::UpdatePreview);
    connect(edMsg, &QPlainTextEdit::textChanged, ttPreview, qOverload<>(&QTimer::start));
}

void TwndMain::BuildTray() {
    m_tray = new TMainTray(this, [this] { ShowAbout(); });
    m_tray->ShowProgramIcon();
}

void TwndMain::ShowAtStart() {
    if (!m_startInTray) {
        show();
        return;
    }
    // Without a tray the window waits minimized: it must stay reachable.
    if (!m_tray->isVisible())
        showMinimized();
}

// --- Start and end -------------------------------------------------------------

void TwndMain::LoadHistory() {
    const auto store = OpenSettingsStore(IsPortableMode());
    QStringList recipients = TakeOldHistoryValues(*store, QStringLiteral("To"));
    ReadStringList(*store, kRecipientSection, kRecipientSection, recipients);
    m_widthPhoneCol = int(store->ReadInteger(kMainSection, QStringLiteral("WidthPhoneCol"), -1));
    const QString login = Settings().sName;
    if (!login.isEmpty()) {
        EnsureBookFolder(login);
        // The older versions' single recipient list becomes a book.
        MigrateOldRecipientList(*store, login);
    }
    store->Flush();

    {
        const QSignalBlocker blockFrom(edFrom);
        m_senderKept = m_memory->Senders().value(0);
        edFrom->setEditText(m_senderKept);
        ShowSenders();
    }
    connect(&*m_memory, &TSendMemory::sendersChanged, this, &TwndMain::ShowSenders);
    const QSignalBlocker blockTo(edTo);
    edTo->addItems(RecipientDropDown(recipients));
    edTo->setCurrentIndex(-1);
    edTo->setEditText({});
}

void TwndMain::ShowSenders() {
    const QSignalBlocker block(edFrom);
    const QString typed = edFrom->currentText();
    edFrom->clear();
    edFrom->addItems(m_memory->Senders());
    edFrom->setEditText(typed);
}

void TwndMain::SaveOnExit() {
    const auto store = OpenSettingsStore(IsPortableMode());
    store->WriteInteger(kMainSection, QStringLiteral("Left"), x());
    store->WriteInteger(kMainSection, QStringLiteral("Top"), y());
    store->DeleteKey(kMainSection, QStringLiteral("pwd"));
    // A name typed since the last one used is the newest; the names are
    // written once, when the last window of the run goes.
    if (const QString typed = FilterSender(edFrom->currentText().trimmed());
        !typed.isEmpty() && typed != m_senderKept) {
        m_senderKept = typed;
        m_memory->UseSender(typed);
    }
    if (Settings().bSavePhones) {
        QStringList numbers;
        for (int i = 0; i < edTo->count(); ++i)
            numbers << edTo->itemText(i);
        // Only the first lines matter: the history keeps a few entries.
        QStringList group;
        for (QTextBlock block = edToGroup->document()->firstBlock();
             block.isValid() && group.size() < 64; block = block.next())
            group << block.text();
        WriteStringList(*store, kRecipientSection, kRecipientSection, true,
                        RecipientHistoryToSave(edTo->currentText(), numbers, group));
    } else {
        for (const char* section : {"Velura SMSFrom", "Velura SMSTo", "Velura SMSMesID"})
            store->EraseSection(QString::fromLatin1(section));
    }
    store->EraseSection(QStringLiteral("Phone"));
    store->WriteInteger(kMainSection, QStringLiteral("WidthPhoneCol"), m_widthPhoneCol);
    store->Flush();
    SaveSentList(false);
    m_sent.Clear();
    m_listPhoneBook.clear();
}

bool TwndMain::SaveSentList(bool tell) {
    return SentListTold(m_sent.Save(), tell);
}

bool TwndMain::SentListTold(bool saved, bool tell) {
    if (saved) {
        m_listSaveTold.clear();
        return true;
    }
    // Told once: the saves to come fail alike.
    if (tell && m_sent.Problem() != m_listSaveTold) {
        m_listSaveTold = m_sent.Problem();
        QMessageBox::warning(this, GetWinTitle(), m_sent.Problem());
    }
    return false;
}

void TwndMain::SentListChanged() {
    m_sent.Changed();
    // A list written anew ends the notice that the old file was not read.
    if (SaveSentList() && m_sent.TakeUnread())
        UpdateNotice();
}

TwndReport::TListWrite TwndMain::SentListWrite() {
    const QString login = m_sent.Login();
    QPointer<TwndMain> self(this);
    // The report waits for its worker before it goes, and the list stays
    // with this window while the report is open.
    return [self, login, write = m_sent.Writer()]() -> std::function<void()> {
        const std::optional<TSentListFile> written = write();
        return [self, login, written] {
            if (self && self->m_sent.Login() == login &&
                self->SentListTold(self->m_sent.Saved(written), true) && self->m_sent.TakeUnread())
                self->UpdateNotice();
        };
    };
}

bool TwndMain::SentListSafeToClose() {
    if (!m_sent.Unsaved() || SaveSentList(false))
        return true;
    return QMessageBox::warning(
               this, GetWinTitle(),
               m_sent.Problem() + QStringLiteral("\r\n\r\n") + LiteSentListCloseQuestion(),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TwndMain::PlaceWindow() {
    adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const auto store = OpenSettingsStore(IsPortableMode());
    const auto read = [&](const char* key) -> std::optional<int> {
        if (!store->ValueExists(kMainSection, QString::fromLatin1(key)))
            return std::nullopt;
        return int(store->ReadInteger(kMainSection, QString::fromLatin1(key), -1));
    };
    const std::optional<int> left = read("Left");
    const std::optional<int> top = read("Top");
    // Back on the screen it was left on, while that screen is still there.
    if (const QScreen* saved = left && top ? QApplication::screenAt({*left, *top}) : nullptr)
        screen = saved;
    if (screen == nullptr)
        return;
    move(LiteWindowPosition(screen->availableGeometry(), frameGeometry().size(), left, top));
}

void TwndMain::UpdateLanguage() {
    QString language = Settings().sAppLng;
    SelectLanguage(language);
    Settings().sAppLng = language;
    TranslateForm(this, kSection);
    for (QAction* action : m_tray->contextMenu()->actions())
        if (!action->objectName().isEmpty())
            action->setText(LangString(kSection, action->objectName(), action->text()));
    // Only a text that is too long carries the hint.
    if (!edMsg->toolTip().isEmpty())
        edMsg->setToolTip(TooLongHint());
    m_tray->setToolTip(Lang("messages", "TrayIconHint", "Click here to send SMS message"));
    pnlPreview->Retranslate();
    imgIFrom->setToolTip(Lang("messages", "imgIFromHint",
                              "The field \"From:\" can contain only numbers (max 14)\r\nor roman "
                              "alphabet letters\r\nand symbols: \"space\", \"minus\" and \"_\" "
                              "(max 11).\r\nSome countries require registration\r\nof the name "
                              "of the sender."));
    imgITo->setToolTip(Lang("messages", "imgIToHint",
                            "The phone number of recipient\r\nmust begin with symbol \"+\"\r\nand "
                            "contain from 10 to 13 numbers.\r\nThe phone numbers must be divided "
                            "by key [Enter]"));
    imgIMsg->setToolTip(
        Lang("messages", "imgIMsgHint",
             "Messages that has been typing in roman alphabet has a limitation\r\nin 160 (1 "
             "segment) & 153 (>1 segment) symbols on segment.\r\nIf a message contains symbols "
             "different from latin-characters\r\nthen 70 and 67 accordingly.\r\nLength of message "
             "can't exceed 7 segmentes"));
    const QString title = m_strCredits.isEmpty()
                              ? WinTitle()
                              : WinTitle() + QStringLiteral(" [") + m_strCredits + u']';
    setWindowTitle(title);
}

void TwndMain::ShowAbout() {
    TfAbout about(this);
    about.exec();
}

// --- Recipient modes and field checks -------------------------------------------

void TwndMain::ChangeTo(TToType type) {
    m_toType = type;
    if (type == ttGroup && edToGroup->toPlainText().isEmpty()) {
        const QSignalBlocker block(edToGroup);
        edToGroup->setPlainText(edTo->currentText());
    } else if (type == ttOne) {
        if (edTo->count() == 0)
            edTo->setEditText({});
        else if (edTo->currentText().isEmpty())
            edTo->setCurrentIndex(0);
    } else if (type == ttBook && cbListBooks->currentIndex() < 0 && cbListBooks->count() > 0 &&
               !m_bookMissing) {
        // The first book only when none was chosen: a chosen one that is gone
        // is never replaced by another.
        cbListBooks->setCurrentIndex(0);
    }
    edTo->setVisible(type == ttOne);
    edToGroup->setVisible(type == ttGroup);
    cbListBooks->setVisible(type == ttBook);
    UpdateModeLinks();
    if (m_bookMissing)
        UpdateNotice();
    QWidget* chosen = type == ttOne     ? static_cast<QWidget*>(edTo)
                      : type == ttGroup ? static_cast<QWidget*>(edToGroup)
                                        : static_cast<QWidget*>(cbListBooks);
    // "To:" names whichever recipient field is shown, for screen readers.
    lbTo->setBuddy(chosen);
    if (isVisible())
        chosen->setFocus();
    adjustSize();
    // A taller window still ends above the bottom of the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (frameGeometry().bottom() > area.bottom())
            move(x(), std::max(area.top(), area.bottom() - 50 - frameGeometry().height()));
    }
    CheckAllFields();
    UpdatePreviewRecipients();
}

void TwndMain::UpdateModeLinks() {
    const std::pair<TLinkLabel*, TToType> links[] = {
        {lbOne, ttOne}, {lbGroup, ttGroup}, {lbBook, ttBook}};
    for (const auto& [link, type] : links) {
        QFont f = link->font();
        f.setBold(type == m_toType);
        f.setPixelSize(type == m_toType ? 19 : 14);
        link->setFont(f);
    }
}

void TwndMain::CheckAllFields() {
    SenderChanged();
    if (m_toType == ttOne)
        NumberChanged();
    else if (m_toType == ttGroup && CheckSender(edFrom->currentText()))
        GroupChanged();
    MessageChanged();
}

void TwndMain::SenderChanged() {
    const QString text = edFrom->currentText();
    const QString filtered = FilterSender(text);
    if (filtered != text) {
        const QSignalBlocker block(edFrom);
        SetEditKeepingCursor(edFrom->lineEdit(), filtered);
    }
    SetTextColor(edFrom, !filtered.isEmpty() && !CheckSender(filtered));
}

void TwndMain::NumberChanged() {
    if (!m_bUpdateMemoTo)
        return;
    QStringList list{edTo->currentText()};
    const TPhoneListCheck check = CheckPhoneList(list, true);
    SetTextColor(edTo, !list.isEmpty() && !check.ok);
    Flash(edTo);
    const QSignalBlocker block(edTo);
    SetEditKeepingCursor(edTo->lineEdit(), list.value(0));
    UpdatePreviewRecipients();
}

void TwndMain::Flash(QWidget* field) {
    // The field blinks in the button colour; a timer brings its colour back,
    // so typing never waits for it.
    if (field->property("veluraFlashing").toBool())
        return;
    const QPalette normal = field->palette();
    QPalette flashed = normal;
    SetWorkingColor(flashed, QPalette::Base, normal.color(QPalette::Button));
    field->setProperty("veluraFlashing", true);
    field->setPalette(flashed);
    QTimer::singleShot(100, field, [field] {
        QPalette p = field->palette();
        SetWorkingColor(p, QPalette::Base, QApplication::palette(field).color(QPalette::Base));
        field->setPalette(p);
        field->setProperty("veluraFlashing", false);
    });
}

void TwndMain::GroupChanged() {
    if (!m_bUpdateMemoTo || edToGroup->isPasting())
        return;
    m_groupCheck.Drop();
    ttCheckGroup->start();
}

bool TwndMain::IsCheckingGroup() const {
    return ttCheckGroup->isActive() || m_groupCheckRunning || edToGroup->isPasting();
}

void TwndMain::StartGroupCheck() {
    // One check at a time; the one running starts the next when it ends.
    if (m_groupCheckRunning)
        return;
    m_groupCheckRunning = true;
    const TLatestOnly::TToken token = m_groupCheck.Next();
    RunOnPool(
        this,
        [text = edToGroup->toPlainText()] {
            auto result = std::make_shared<TGroupCheck>();
            result->text = text;
            QStringList lines = text.split(u'\n');
            result->check = CheckPhoneList(lines, false);
            result->lines = lines;
            const QString cleaned = lines.join(u'\n');
            result->changed = cleaned != text;
            if (result->changed)
                result->edit = TextDifference(text, cleaned);
            return result;
        },
        [this, token](std::shared_ptr<TGroupCheck> result) {
            m_groupCheckRunning = false;
            // Typed on meanwhile: checked again from the text as it is now.
            if (!m_groupCheck.IsLatest(token)) {
                if (!ttCheckGroup->isActive())
                    StartGroupCheck();
                return;
            }
            const TPhoneListCheck& check = result->check;
            SetTextColor(edToGroup, !result->text.trimmed().isEmpty() && !check.ok);
            if (check.duplicatesRemoved) {
                TPhoneListCheck shown = check;
                shown.duplicatesText = FirstLines(check.duplicatesText, kListedLines + 1);
                QMessageBox::information(this, GetWinTitle(), DuplicatesRemovedMessage(shown));
            }
            if (result->changed) {
                // Only the changed part is replaced: a long list stays laid out.
                const TTextEdit& edit = result->edit;
                const QTextCursor old = edToGroup->textCursor();
                QTextCursor cursor(edToGroup->document());
                cursor.setPosition(int(edit.from));
                cursor.setPosition(int(edit.from + edit.removed), QTextCursor::KeepAnchor);
                m_bUpdateMemoTo = false;
                cursor.insertText(edit.inserted);
                m_bUpdateMemoTo = true;
                cursor.setPosition(int(edit.Map(old.anchor())));
                cursor.setPosition(int(edit.Map(old.position())), QTextCursor::KeepAnchor);
                edToGroup->setTextCursor(cursor);
            }
            if (m_toType == ttGroup) {
                m_previewLines = std::move(result->lines);
                m_previewRows = m_listPhoneBook;
                UpdatePreview();
            }
            const QString errors = FirstLines(check.errorText, kListedLines);
            edToGroup->setToolTip(errors);
            if (!errors.isEmpty() && edToGroup->isVisible())
                QToolTip::showText(edToGroup->mapToGlobal(edToGroup->rect().center()), errors,
                                   edToGroup);
            else if (QToolTip::isVisible() && errors.isEmpty())
                QToolTip::hideText();
        });
}

void TwndMain::MessageChanged() {
    const QString text = edMsg->toPlainText();
    TSmsCount count = CalcSmsParts(text);
    // With personal values the longest text a recipient gets decides, once
    // the preview of this very text is in.
    const TMessagePreview& preview = pnlPreview->Preview();
    if (m_previewMessage == text && preview.longestAt >= 0 && LongerCount(preview.longest, count))
        count = preview.longest;
    lbCnt->setText(count.Display());
    SetTextColor(edMsg, count.overflow);
    edMsg->setToolTip(count.overflow ? TooLongHint() : QString());
    if (count.overflow && edMsg->isVisible())
        QToolTip::showText(edMsg->mapToGlobal(edMsg->rect().center()), TooLongHint(), edMsg);
    else if (!count.overflow && QToolTip::isVisible() && QToolTip::text() == TooLongHint())
        QToolTip::hideText();
    btSend->setEnabled(!count.overflow);
}

void TwndMain::UpdatePreviewRecipients() {
    m_previewRecipients.Drop();
    m_previewRows = m_listPhoneBook;
    if (m_toType == ttOne) {
        m_previewLines = QStringList{edTo->currentText()};
    } else if (m_toType == ttGroup) {
        // A group check on its way brings its cleaned lines itself.
        if (IsCheckingGroup())
            return;
        m_previewLines = edToGroup->toPlainText().split(u'\n');
    } else {
        m_previewLines.clear();
        const QString path = BookFilePath(Settings().sName, cbListBooks->currentText());
        // An online book's values are the service's to fill in.
        if (!cbListBooks->currentData(kOnlineRole).toBool() && cbListBooks->currentIndex() >= 0 &&
            !path.isEmpty()) {
            RunLatestOnPool(
                this, m_previewRecipients, [path] { return ReadBookLines(path); },
                [this](QStringList rows) {
                    // A long book's lists are let go on a pool thread.
                    FreeOnPool(m_previewLines);
                    FreeOnPool(m_previewRows);
                    m_previewLines = BookRowPhones(rows);
                    m_previewRows = std::move(rows);
                    UpdatePreview();
                });
        }
    }
    UpdatePreview();
}

void TwndMain::UpdatePreview() {
    const QString message = edMsg->toPlainText();
    if (message.trimmed().isEmpty() || m_previewLines.isEmpty()) {
        m_previewMessage.clear();
        pnlPreview->ShowNothing();
        MessageChanged();
        return;
    }
    m_previewMessage = message;
    pnlPreview->Compute([message, lines = m_previewLines, rows = m_previewRows] {
        const TLiteRecipients recipients = PrepareLiteRecipients(lines, message, rows);
        return BuildMessagePreview(message, recipients.phones, recipients.personal);
    });
}

// --- Keyboard -----------------------------------------------------------------------

bool TwndMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbRes && event->type() == QEvent::MouseButtonRelease) {
        StatusClicked();
        return true;
    }
    if (watched == lbRes && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        QFont f = lbRes->font();
        f.setUnderline(event->type() == QEvent::Enter && m_resStyle == rsOK);
        lbRes->setFont(f);
    }
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TwndMain::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event))
        QMainWindow::keyPressEvent(event);
}

bool TwndMain::HandleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_F4) {
        // Not while a send runs: it belongs to the account it started with.
        if (!m_busy)
            OpenSettings();
    } else if (key == Qt::Key_F1) {
        ShowAbout();
    } else if (ctrl && key == Qt::Key_Q) {
        // Quits as "Close [x]" does, and like it not while a send runs.
        if (!m_busy)
            CloseForReal();
    } else if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (btSend->isVisible() && btSend->isEnabled() && !m_busy)
            btSend->click();
    } else if (key == Qt::Key_Escape) {
        if (Settings().bMinimize2Tray) {
            if (m_tray->isVisible())
                hide();
            else
                showMinimized();
        }
    } else {
        return false;
    }
    return true;
}

// --- Tray and closing ---------------------------------------------------------

void TwndMain::CloseForReal() {
    m_tray->CloseForReal();
}

void TwndMain::closeEvent(QCloseEvent* event) {
    if (m_switching) {
        tmCheck->stop();
    } else if (m_tray->ClosesForReal() && !SentListSafeToClose()) {
        m_tray->KeepOpen();
        event->ignore();
        return;
    }
    m_tray->WindowClosing(event, m_switching);
}

void TwndMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    CheckAllFields();
    if (!HasAccount() && !m_settingsOpen)
        QTimer::singleShot(0, this, [this] {
            if (!HasAccount() && !m_settingsOpen && isVisible())
                OpenSettings();
        });
}

void TwndMain::changeEvent(QEvent* event) {
    // The constructor's title change arrives before the tray exists.
    if (m_tray)
        m_tray->WindowChanged(event);
    QMainWindow::changeEvent(event);
}

// --- Status line -----------------------------------------------------------------

void TwndMain::SetResStyle(TResStyle style) {
    m_resStyle = style;
    QFont f = font();
    switch (style) {
    case rsOK:
        lbRes->setStyleSheet(QStringLiteral("color: #008000;"));
        f.setPixelSize(13);
        lbRes->setWordWrap(false);
        break;
    case rsError:
        lbRes->setStyleSheet(QStringLiteral("color: red;"));
        f.setPointSize(9);
        f.setBold(true);
        lbRes->setWordWrap(true);
        break;
    case rsSending:
        lbRes->setStyleSheet(QStringLiteral("color: grey;"));
        f.setItalic(true);
        lbRes->setWordWrap(true);
        break;
    }
    lbRes->setFont(f);
    lbRes->setCursor(style == rsSending ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TwndMain::ShowStatusText(const QString& text, TResStyle style) {
    SetResStyle(style);
    lbRes->setText(text);
    m_noticeShown = false;
}

void TwndMain::ShowIdleStatus() {
    QString notice;
    if (!m_sent.Problem().isEmpty() || m_sent.Unread())
        notice = LiteSentListNotice(!m_sent.Problem().isEmpty());
    else if (m_bookMissing && m_toType == ttBook)
        notice = FormatLangText(Lang("messages", "LiteBookGone",
                                     "The address book \"%s\" is no longer there. Choose the "
                                     "book to send to."),
                                {m_bookName});
    if (notice.isEmpty()) {
        ShowStatusText(m_strCredits, rsOK);
        return;
    }
    ShowStatusText(notice, rsError);
    AttachErrorCode(lbRes, 0);
    lbWhy->hide();
    m_noticeShown = true;
}

void TwndMain::UpdateNotice() {
    // Never over an error or a running send.
    if (!m_busy && (m_resStyle == rsOK || m_noticeShown))
        ShowIdleStatus();
}

void TwndMain::ShowCode(int code, const QString& serviceText) {
    if (code == 0) {
        iLastErrrorCode = 0;
        ShowIdleStatus();
        lbWhy->hide();
        UpdateLinks();
        if (bWaitChekingConfirm) {
            if (!HasAccount() || Settings().bConfirmed)
                bWaitChekingConfirm = false;
            else
                CheckPhoneConfirmation(this, [this] { bWaitChekingConfirm = false; });
        }
        return;
    }
    iLastErrrorCode = code;
    if (ErrorDisplayFor(code) == TErrorDisplay::Unchanged)
        return;
    ShowStatusText(LiteStatusText(code, serviceText, m_strCredits), rsError);
    AttachErrorCode(lbWhy, code);
    AttachErrorCode(lbRes, code);
    lbWhy->show();
    UpdateLinks();
}

void TwndMain::StatusClicked() {
    if (m_resStyle == rsSending)
        return;
    if (m_resStyle == rsOK && !lbRes->text().isEmpty()) {
        OpenInBrowser(this,
                      QUrl(GetAutoLoginURL(Settings().sName, Settings().sPassword,
                                           Lang("url", "urlPayParam", "sms/billing/stat/"))),
                      true);
        return;
    }
    if (m_resStyle == rsError) {
        ShowErrorHelp(this, lbRes);
        if (AttachedErrorCode(lbRes) == -1)
            OpenSettings();
    }
}

void TwndMain::UpdateBlink(bool low) {
    if (low) {
        if (!ttBlink->isActive())
            ttBlink->start();
        return;
    }
    ttBlink->stop();
    m_blinkBold = false;
    if (m_resStyle == rsOK)
        SetResStyle(rsOK);
}

void TwndMain::UpdateLinks() {
    const bool any = m_sent.List().List_GetCount() > 0;
    lbReport->setVisible(!Settings().sName.isEmpty() && lbWhy->isHidden());
    lbReport->setEnabled(any && !m_busy);
}

// --- Balance and online books ---------------------------------------------------

void TwndMain::callThreadCheckBalanceAndReaction(bool title, bool status) {
    m_ThreadCheckBalanceAndReactionBTitle = title;
    m_ThreadCheckBalanceAndReactionBStatus = status;
    if (!HasAccount()) {
        Settings().fBallance = -1;
        m_strCredits.clear();
        ShowStatusText({}, rsOK);
        lbWhy->hide();
        UpdateBlink(false);
        setWindowTitle(WinTitle());
        UpdateLinks();
        return;
    }
    int code = 0;
    if (!CallAPI3CheckBalance(
            Settings().sName, Settings().sPassword, this,
            [this](const QString& result) { respBalance(result); }, QString(), code)) {
        m_strCredits.clear();
        setWindowTitle(WinTitle());
        if (status)
            ShowCode(code);
    }
}

void TwndMain::respBalance(const QString& result) {
    TSettings& s = Settings();
    QString amount;
    QString currency;
    const TAnswer answer = ParseBalance(result, amount, currency);
    const TLiteBalance balance = CutLiteBalance(amount);
    if (answer.code != 0 || !balance.ok) {
        m_strCredits.clear();
        setWindowTitle(WinTitle());
        UpdateBlink(false);
        if (m_ThreadCheckBalanceAndReactionBStatus)
            ShowCode(answer.code < 0 || answer.code == kNothingToReport ? answer.code : -304,
                     answer.text);
        return;
    }
    s.fBallance = balance.value;
    const QString sign = LangString(QStringLiteral("Currency"), currency, currency);
    m_strCredits = FormatBalance(balance.value, currency);
    if (m_ThreadCheckBalanceAndReactionBTitle)
        setWindowTitle(WinTitle() + QStringLiteral(" [") + m_strCredits + u']');
    if (m_ThreadCheckBalanceAndReactionBStatus && !m_busy)
        ShowCode(0);
    UpdateBlink(s.bNotificationBalance && s.iNotificationBalance > balance.value);
    if (!currency.isEmpty() && sign.compare(CurrencySign, Qt::CaseInsensitive) != 0)
        CurrencySign = sign;
}

void TwndMain::callGetAddressBookAPI3() {
    const QString login = Settings().sName;
    if (!HasAccount()) {
        m_onlineBooks.clear();
        FillBookList();
        return;
    }
    int code = 0;
    const TLatestOnly::TToken token = m_books.Next();
    if (!CallAPI3GetAddressBook(login, Settings().sPassword, this,
                                TBytesHandler{[this, token](const QByteArray& result) {
                                    // An older answer may come last; it must not bring back older
                                    // books.
                                    if (m_books.IsLatest(token))
                                        respAddressBook(result);
                                }},
                                QString(), code)) {
        FillBookList();
        if (!m_busy)
            ShowCode(code);
    }
}

void TwndMain::respAddressBook(const QByteArray& result) {
    QStringList books;
    const TAnswer answer = ParseAddressBookList(result, books, false);
    if (answer.code != 0) {
        if (!m_busy && ErrorDisplayFor(answer.code) == TErrorDisplay::Error) {
            ShowStatusText(FormatListError(answer.code, answer.text), rsError);
            AttachErrorCode(lbWhy, answer.code);
            AttachErrorCode(lbRes, answer.code);
            lbWhy->show();
            UpdateLinks();
        }
    } else {
        m_onlineBooks = books;
    }
    FillBookList();
}

void TwndMain::FillBookList(const TPhoneBookResult* shown) {
    const QList<std::pair<QString, QString>> online = OnlineBookItems(m_onlineBooks);
    const QStringList local =
        Settings().sName.isEmpty() ? QStringList() : ListLocalBooks(Settings().sName);
    const std::tuple<QString, QVariant, bool> before{
        cbListBooks->currentText(), cbListBooks->currentData(),
        cbListBooks->currentData(kOnlineRole).toBool()};
    const QSignalBlocker block(cbListBooks);
    cbListBooks->clear();
    const auto addOnline = [this](const QString& text, const QString& id) {
        cbListBooks->addItem(text, id);
        cbListBooks->setItemData(cbListBooks->count() - 1, true, kOnlineRole);
    };
    if (!shown) {
        for (const auto& [text, id] : online)
            addOnline(text, id);
        for (const QString& name : local)
            cbListBooks->addItem(name);
    } else {
        // The window's books are newer than the last answer: a book uploaded or
        // renamed there has no id here until the next answer brings it.
        const auto idOf = [&online](const QString& text) {
            for (const auto& [name, id] : online)
                if (name == text)
                    return id;
            return QString();
        };
        for (qsizetype i = 0; i < shown->books.size(); ++i)
            if (shown->booksOnline.at(i))
                addOnline(shown->books.at(i), idOf(shown->books.at(i)));
        // A local book that was uploaded has left the book folder.
        for (qsizetype i = 0; i < shown->books.size(); ++i)
            if (!shown->booksOnline.at(i) && local.contains(shown->books.at(i)))
                cbListBooks->addItem(shown->books.at(i));
    }
    int index = -1;
    if (!m_bookId.isEmpty()) {
        index = cbListBooks->findData(m_bookId);
    } else {
        // A local book may show the text of an online one: the kind tells them apart.
        for (int i = 0; i < cbListBooks->count() && index < 0; ++i)
            if (cbListBooks->itemText(i) == m_bookName &&
                cbListBooks->itemData(i, kOnlineRole).toBool() == m_bookOnline)
                index = i;
    }
    cbListBooks->setCurrentIndex(index);
    // The preview shows the book chosen now, or none.
    const std::tuple<QString, QVariant, bool> now{cbListBooks->currentText(),
                                                  cbListBooks->currentData(),
                                                  cbListBooks->currentData(kOnlineRole).toBool()};
    if (now != before && m_toType == ttBook)
        UpdatePreviewRecipients();
    if (index >= 0) {
        m_bookId = cbListBooks->itemData(index).toString();
        m_bookName = cbListBooks->itemText(index);
        m_bookOnline = cbListBooks->itemData(index, kOnlineRole).toBool();
    }
    const bool missing = index < 0 && !m_bookName.isEmpty();
    if (missing != m_bookMissing) {
        m_bookMissing = missing;
        UpdateNotice();
    }
}

void TwndMain::BookChosen(int index) {
    if (index < 0)
        return;
    m_bookId = cbListBooks->itemData(index).toString();
    m_bookName = cbListBooks->itemText(index);
    m_bookOnline = cbListBooks->itemData(index, kOnlineRole).toBool();
    if (m_bookMissing) {
        m_bookMissing = false;
        UpdateNotice();
    }
    if (m_toType == ttBook)
        UpdatePreviewRecipients();
}

// --- Settings, phone book, report -------------------------------------------------

bool TwndMain::EnsureAccount() {
    if (!HasAccount())
        OpenSettings();
    return HasAccount() && !m_switching;
}

bool TwndMain::EnsureConfirmed() {
    if (Settings().bConfirmed || bWaitChekingConfirm)
        return true;
    if (!ShowConfirmPhone(Settings().sName, Settings().sAppLng, this))
        return false;
    Settings().bConfirmed = true;
    return true;
}

void TwndMain::OpenSettings() {
    if (m_settingsOpen || m_switching)
        return;
    TSettings& s = Settings();
    tmCheck->stop();
    const QString oldLogin = s.sName;
    const QString oldDomain = ServiceDomain();
    const QString oldLanguage = s.sAppLng;
    m_settingsOpen = true;
    TwndSettings dialog(this, iLastErrrorCode);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    m_settingsOpen = false;
    if (confirmed) {
        if (s.sName != oldLogin) {
            if (HasAccount()) {
                bWaitChekingConfirm = true;
                s.bConfirmed = false;
            }
            // Each account keeps its own list of sent messages.
            SaveSentList();
            if (const QString unread = m_sent.Load(Settings().sName); !unread.isEmpty())
                QMessageBox::warning(this, GetWinTitle(), unread);
            m_listPhoneBook.clear();
            m_onlineBooks.clear();
            m_bookId.clear();
            m_bookName.clear();
            m_bookMissing = false;
            FillBookList();
            ChangeTo(ttOne);
        }
        // Keys belong to one account on one service.
        if (s.sName != oldLogin || ServiceDomain() != oldDomain) {
            if (HasAccount()) {
                QString publicKey;
                QString privateKey;
                int status = 0;
                // Not forced: the cache knows whose keys it holds and from which
                // address, so keys the settings dialog just fetched are reused.
                GetPublicPrivateKey(s.sName, s.sPassword, publicKey, false, status, privateKey);
            }
        }
        if (s.sAppLng.compare(oldLanguage, Qt::CaseInsensitive) != 0) {
            // English first, so texts the new language lacks show in English.
            const QString language = s.sAppLng;
            s.sAppLng = QStringLiteral("English");
            UpdateLanguage();
            s.sAppLng = language;
            UpdateLanguage();
        }
        if (!s.sName.isEmpty())
            EnsureBookFolder(s.sName);
        UpdateLinks();
        if (s.iPro != 1 && HasAccount()) {
            if (SwitchToPro())
                return;
            // Lite stays, and is what starts next time.
            s.iPro = 1;
            s.SaveSettings();
        }
    }
    callThreadCheckBalanceAndReaction(true, true);
    callGetAddressBookAPI3();
    tmCheck->start(std::max(1, s.iPause) * 60000);
}

bool TwndMain::SwitchToPro() {
    if (!SentListSafeToClose())
        return false;
    m_switching = true;
    tmCheck->stop();
    SetMainWindow(CreateMainWindow(0, false));
    // A real close a moment later, not to the tray; the program goes on in
    // the Pro window.
    ttClose->start();
    return true;
}

void TwndMain::OpenPhoneBook() {
    if (!EnsureAccount())
        return;
    if (m_resStyle == rsError && iLastErrrorCode == -1) {
        OpenSettings();
        return;
    }
    if (!EnsureConfirmed())
        return;
    QStringList current;
    if (m_toType == ttOne && !edTo->currentText().isEmpty())
        current << edTo->currentText();
    else if (m_toType == ttGroup)
        current = edToGroup->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    tmCheck->stop();
    TfPhoneBook window(current, cbListBooks->currentText(), this);
    if (cbListBooks->currentIndex() >= 0)
        window.m_firstBookOnline = cbListBooks->currentData(kOnlineRole).toBool();
    window.m_strLogin = Settings().sName;
    window.m_strPassword = Settings().sPassword;
    window.m_iWidthPhoneCol = std::max(m_widthPhoneCol, 0);
    connect(&window, &TfPhoneBook::errorHelpRequested, this,
            [&window](int code) { ShowErrorHelpForCode(&window, code); });
    window.exec();
    if (window.m_iWidthPhoneCol > 0)
        m_widthPhoneCol = window.m_iWidthPhoneCol;
    tmCheck->start(std::max(1, Settings().iPause) * 60000);
    TPhoneBookResult result;
    if (!window.GetPhoneBook(result)) {
        // Closed without a choice: the book chosen here, which the window was
        // opened on, is followed through a rename or an upload there.
        QString text;
        QString id;
        const int chosen = cbListBooks->currentIndex();
        if (chosen >= 0 && window.FollowedBook(text, id)) {
            const bool online = id != u'0';
            {
                const QSignalBlocker block(cbListBooks);
                cbListBooks->setItemText(chosen, text);
                cbListBooks->setItemData(chosen, online ? QVariant(id) : QVariant());
                cbListBooks->setItemData(chosen, online, kOnlineRole);
            }
            m_bookId = online ? id : QString();
            m_bookName = text;
            m_bookOnline = online;
            if (m_toType == ttBook)
                UpdatePreviewRecipients();
        } else {
            FillBookList();
        }
        callGetAddressBookAPI3();
        return;
    }
    m_listPhoneBook = result.save;
    const QStringList& send = result.send;
    // The window's choice by its shown name; an answer asked for before it
    // closed would bring back the books as they were.
    m_bookId.clear();
    m_bookName = result.bookName;
    m_bookOnline = result.bookOnline;
    m_books.Drop();
    FillBookList(&result);
    if (send.isEmpty()) {
        ChangeTo(ttBook);
    } else if (send.size() == 1) {
        const QString number = RowPhone(send.first());
        if (edTo->findText(number) < 0)
            edTo->insertItem(0, number);
        edTo->setCurrentIndex(edTo->findText(number));
        ChangeTo(ttOne);
    } else {
        m_bUpdateMemoTo = false;
        edToGroup->setPlainText(BookRowPhones(send).join(u'\n'));
        m_bUpdateMemoTo = true;
        ChangeTo(ttGroup);
        GroupChanged();
    }
    if (m_bookMissing && m_toType == ttBook)
        ShowIdleStatus();
    edMsg->setFocus();
    callGetAddressBookAPI3();
}

void TwndMain::OpenReport() {
    if (m_sent.List().List_GetCount() == 0 || m_busy)
        return;
    // Records a failed fetch still owes are asked for again.
    callDueRecords();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tmCheck->stop();
    const TSettings& s = Settings();
    TwndReport window(&m_sent.List(), this);
    window.strLogin = s.sName;
    window.strPassword = s.sPassword;
    window.strLanguage = s.sAppLng;
    window.nPause = s.iPause;
    window.m_strUserTimeZone = s.sTimeZone;
    window.saveList = [this] { return SentListWrite(); };
    connect(&window, &TwndReport::errorHelpRequested, this,
            [&window](int code) { ShowErrorHelpForCode(&window, code); });
    QApplication::restoreOverrideCursor();
    window.Open();
    tmCheck->start(std::max(1, s.iPause) * 60000);
    UpdateLinks();
}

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
    if (!EnsureAccount())
        return;
    if (m_resStyle == rsError && iLastErrrorCode == -1) {
        OpenSettings();
        return;
    }
    if (!EnsureConfirmed())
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

TMailing TwndMain::PendingMailing() const {
    TMailing mailing;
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

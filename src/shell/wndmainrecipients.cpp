/*
 * Handles the recipient side of the Lite window: switching between one number, a group list and an
 * address book, checking and colouring the sender, number, group and message fields, and feeding
 * the message preview. ChangeTo shows one recipient field, then runs CheckAllFields and
 * UpdatePreviewRecipients. Group text is checked by m_groupCheck once ttCheckGroup fires, and the
 * result comes back through GroupChecked, which may rewrite part of the memo. m_previewLines and
 * m_previewRows hold the recipient lines and book rows that UpdatePreview hands to the preview
 * panel, and MessageChanged then sets the part count and the Send button from the text and that
 * preview.
 */
#include "shell/wndmain.h"

#include "addressbooks/bookstore.h"
#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/previewpanel.h"
#include "shell/wndmainkit.h"
#include "widgets/linklabel.h"
#include "widgets/workingcolor.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>

using namespace wndmain;

// --- Recipient modes and field checks -------------------------------------------

void TwndMain::ChangeTo(TToType type) {
    // m_toType is set first, because UpdateModeLinks, CheckAllFields and UpdatePreviewRecipients
    // below all read it.
    m_toType = type;
    // Entering group mode with an empty memo carries over the number typed in the single field;
    // the blocker keeps this fill from raising the memo's signals.
    if (type == ttGroup && edToGroup->toPlainText().isEmpty()) {
        const QSignalBlocker block(edToGroup);
        edToGroup->setPlainText(edTo->currentText());
    } else if (type == ttOne) {
        // With no history the edit text is cleared; otherwise an empty field takes entry 0, the
        // newest, which PutFirst keeps on top.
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
    // Focus only moves while the window is visible, so ChangeTo can run before the window is
    // shown.
    if (isVisible())
        chosen->setFocus();
    adjustSize();
    // A taller window still ends above the bottom of the screen.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Example: with the available area ending at 1040 and a 600-pixel frame ending at 1100,
        // the window moves to y = 1040 - 50 - 600 = 390; the max keeps its top inside the area.
        if (frameGeometry().bottom() > area.bottom())
            move(x(), std::max(area.top(), area.bottom() - 50 - frameGeometry().height()));
    }
    // The new mode's field is checked first, then the preview takes the new recipients.
    CheckAllFields();
    UpdatePreviewRecipients();
}

void TwndMain::UpdateModeLinks() {
    // Example: in group mode lbGroup gets a bold 19-pixel font while lbOne and lbBook get a plain
    // 14-pixel one.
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
    // Only the current mode's field is checked, and a group is rechecked only when CheckSender
    // accepts the sender text.
    if (m_toType == ttOne)
        NumberChanged();
    else if (m_toType == ttGroup && CheckSender(edFrom->currentText()))
        GroupChanged();
    MessageChanged();
}

void TwndMain::SenderChanged() {
    const QString text = edFrom->currentText();
    const QString filtered = FilterSender(text);
    // The filtered text is written back with signals blocked so SenderChanged does not run again,
    // and the cursor stays put.
    if (filtered != text) {
        const QSignalBlocker block(edFrom);
        SetEditKeepingCursor(edFrom->lineEdit(), filtered);
    }
    // An empty sender is never red; only a non-empty one that fails CheckSender is.
    SetTextColor(edFrom, !filtered.isEmpty() && !CheckSender(filtered));
}

void TwndMain::NumberChanged() {
    // While m_bUpdateMemoTo is false the fields are being changed by code, so the number is not
    // rechecked.
    if (!m_bUpdateMemoTo)
        return;
    // The field's text goes through CheckPhoneList as a one-line list, and list.value(0) is
    // written back, or an empty text if the list ends up empty.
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
    // The timer belongs to field, so it goes with the field; it restores the application's Base
    // colour rather than the saved palette.
    QTimer::singleShot(100, field, [field] {
        QPalette p = field->palette();
        SetWorkingColor(p, QPalette::Base, QApplication::palette(field).color(QPalette::Base));
        field->setPalette(p);
        field->setProperty("veluraFlashing", false);
    });
}

void TwndMain::GroupChanged() {
    // While pasting, or while code changes the memo, no check is scheduled.
    if (!m_bUpdateMemoTo || edToGroup->isPasting())
        return;
    // A running check is marked stale; start() on an active timer restarts it, so fast typing
    // keeps postponing the next check.
    m_groupCheck->MarkStale();
    ttCheckGroup->start();
}

bool TwndMain::IsCheckingGroup() const {
    // UpdatePreviewRecipients uses this to leave group preview lines to GroupChecked.
    return ttCheckGroup->isActive() || m_groupCheck->Running() || edToGroup->isPasting();
}

void TwndMain::StartGroupCheck() {
    // One check at a time; the one running starts the next when it ends.
    m_groupCheck->Start(edToGroup->toPlainText());
}

void TwndMain::GroupChecked(const TLiteGroupChecked& result) {
    const TPhoneListCheck& check = result.check;
    // A blank list is never red.
    SetTextColor(edToGroup, !result.text.trimmed().isEmpty() && !check.ok);
    if (check.duplicatesRemoved) {
        TPhoneListCheck shown = check;
        // The duplicates are cut to kListedLines + 1, that is 11 lines, so the box fits on the
        // screen.
        shown.duplicatesText = FirstLines(check.duplicatesText, kListedLines + 1);
        QMessageBox::information(this, GetWinTitle(), DuplicatesRemovedMessage(shown));
    }
    if (result.changed) {
        // Only the changed part is replaced: a long list stays laid out.
        const TTextEdit& edit = result.edit;
        // The old selection is kept and mapped through edit.Map to its place in the new text after
        // the replacement.
        const QTextCursor old = edToGroup->textCursor();
        QTextCursor cursor(edToGroup->document());
        cursor.setPosition(int(edit.from));
        cursor.setPosition(int(edit.from + edit.removed), QTextCursor::KeepAnchor);
        // m_bUpdateMemoTo is false around insertText, so GroupChanged and NumberChanged return and
        // the check's own change schedules no new check.
        m_bUpdateMemoTo = false;
        cursor.insertText(edit.inserted);
        m_bUpdateMemoTo = true;
        cursor.setPosition(int(edit.Map(old.anchor())));
        cursor.setPosition(int(edit.Map(old.position())), QTextCursor::KeepAnchor);
        edToGroup->setTextCursor(cursor);
    }
    // A result arriving after the mode changed leaves the preview alone.
    if (m_toType == ttGroup) {
        m_previewLines = result.lines;
        m_previewRows = m_listPhoneBook;
        UpdatePreview();
    }
    // Errors are cut to 10 lines; a tooltip is hidden only when there are none.
    const QString errors = FirstLines(check.errorText, kListedLines);
    edToGroup->setToolTip(errors);
    if (!errors.isEmpty() && edToGroup->isVisible())
        QToolTip::showText(edToGroup->mapToGlobal(edToGroup->rect().center()), errors, edToGroup);
    else if (QToolTip::isVisible() && errors.isEmpty())
        QToolTip::hideText();
}

void TwndMain::MessageChanged() {
    const QString text = edMsg->toPlainText();
    TSmsCount count = CalcSmsParts(text);
    // With personal values the longest text a recipient gets decides, once
    // the preview of this very text is in.
    const TMessagePreview& preview = pnlPreview->Preview();
    // Example: the text alone fits one part, but the preview of this same text says a personalised
    // text needs two, so two are shown; the equality check ignores a preview of an older text.
    if (m_previewMessage == text && preview.longestAt >= 0 && LongerCount(preview.longest, count))
        count = preview.longest;
    lbCnt->setText(count.Display());
    SetTextColor(edMsg, count.overflow);
    edMsg->setToolTip(count.overflow ? TooLongHint() : QString());
    if (count.overflow && edMsg->isVisible())
        QToolTip::showText(edMsg->mapToGlobal(edMsg->rect().center()), TooLongHint(), edMsg);
    else if (!count.overflow && QToolTip::isVisible() && QToolTip::text() == TooLongHint())
        QToolTip::hideText();
    // A preview that comes in while a send runs leaves the button as the send left it.
    btSend->setEnabled(!count.overflow && !IsBusy());
}

void TwndMain::UpdatePreviewRecipients() {
    // Whatever the mode, the pending book read held in m_previewRecipients is dropped first.
    m_previewRecipients.Drop();
    m_previewRows = m_listPhoneBook;
    if (m_toType == ttOne) {
        m_previewLines = QStringList{edTo->currentText()};
    } else if (m_toType == ttGroup) {
        // A group check on its way brings its cleaned lines itself.
        if (IsCheckingGroup())
            return;
        // With no check pending, the raw memo lines are used, split at each newline.
        m_previewLines = edToGroup->toPlainText().split(u'\n');
    } else {
        // Lines are cleared first, so the book preview shows nothing until the read ends.
        m_previewLines.clear();
        const QString path = BookFilePath(Settings().sName, cbListBooks->currentText());
        // An online book's values are the service's to fill in.
        if (!cbListBooks->currentData(kOnlineRole).toBool() && cbListBooks->currentIndex() >= 0 &&
            !path.isEmpty()) {
            // The book file is read off the UI thread; the handler frees the old lists, then takes
            // the phone column and the rows.
            RunLatestLongJob(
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
    // Runs in every mode; with cleared book lines it shows nothing until the read returns.
    UpdatePreview();
}

void TwndMain::UpdatePreview() {
    const QString message = edMsg->toPlainText();
    // A blank message or no lines clears m_previewMessage, so MessageChanged falls back on the
    // text's own count.
    if (message.trimmed().isEmpty() || m_previewLines.isEmpty()) {
        m_previewMessage.clear();
        pnlPreview->ShowNothing();
        MessageChanged();
        return;
    }
    m_previewMessage = message;
    // The job captures copies of message, lines and rows, so later changes to the members do not
    // reach a computation already running.
    pnlPreview->Compute([message, lines = m_previewLines, rows = m_previewRows] {
        const TLiteRecipients recipients = PrepareLiteRecipients(lines, message, rows);
        return BuildMessagePreview(message, recipients.phones, recipients.personal);
    });
}

#include "addressbooks/views/bookviewkit.h"

#include "addressbooks/phonelistio.h"
#include "addressbooks/spreadsheetwriter.h"
#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "messaging/phonerules.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/statusline.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace {
constexpr int kMaxDigits = 14;
constexpr int kIntervalMs = 1000;
constexpr int kLockMs = 10000;

// Books whose upload question the user turned off: "login/name" per entry (a
// book name holds no "/").
const QString kNoUploadSection = QStringLiteral("NoUploadQuestion");
const QString kNoUploadPrefix = QStringLiteral("Book");

QString BookEntry(const QString& login, const QString& name) {
    return login + u'/' + name;
}

// Read around each use: the question waits for the user meanwhile.
QStringList QuietBooks() {
    const auto store = OpenSettingsStore(IsPortableMode());
    QStringList quiet;
    ReadStringList(*store, kNoUploadSection, kNoUploadPrefix, quiet);
    return quiet;
}
} // namespace

QString SearchDigits(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (digits.size() == kMaxDigits)
                break;
        }
    }
    return digits;
}

QString TypedPhoneText(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    QString kept;
    int digits = 0;
    for (const QChar c : text) {
        const bool digit = c.isDigit() && c.unicode() < 128;
        if (!digit && c != u' ' && c != u'(' && c != u')' && c != u'-')
            continue;
        if (digit && ++digits > kMaxDigits)
            break;
        kept += c;
    }
    return kept;
}

qsizetype DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names) {
    QSet<QString> have;
    have.reserve(known.size());
    for (const QString& phone : known)
        have.insert(phone.toCaseFolded());
    // Copied into new lists, never moved within: the lists may share their
    // data with the caller's, and an element read while a write detaches the
    // list would point into data that the other owner may free at any moment.
    QStringList keptPhones, keptNames;
    keptPhones.reserve(phones.size());
    keptNames.reserve(phones.size());
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (have.contains(phones.at(i).toCaseFolded()))
            continue;
        keptPhones.append(phones.at(i));
        keptNames.append(names.value(i));
    }
    const qsizetype dropped = phones.size() - keptPhones.size();
    phones = std::move(keptPhones);
    names = std::move(keptNames);
    return dropped;
}

QStringList TextLines(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString AddedPhonesText(qsizetype count) {
    return LangString(QStringLiteral("PhoneList"), QStringLiteral("AddedPhones"),
                      QStringLiteral("Added phones:")) +
           u' ' + QString::number(count);
}

bool ExportBookRows(QWidget* parent, const QString& path, int filterIndex, const QStringList& rows,
                    int columns) {
    const QString section = QStringLiteral("PhoneBook");
    const TExportChoice choice = ChooseExportKind(path, filterIndex);
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(parent, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool saved = false;
    QString error;
    switch (choice.kind) {
    case TListKind::Text:
        saved = WriteRowsToText(choice.path, rows, columns);
        break;
    case TListKind::Csv:
        saved = WriteRowsToCsv(choice.path, rows, columns);
        break;
    case TListKind::Spreadsheet: {
        const TSpreadsheetWrite result =
            WriteSpreadsheet(choice.path, section, BookRowsToCells(rows, columns));
        saved = result.outcome == TSpreadsheetWrite::Saved;
        error = result.error;
        break;
    }
    }
    QApplication::restoreOverrideCursor();
    if (!saved)
        QMessageBox::warning(
            parent, GetWinTitle(),
            !error.isEmpty()
                ? error
                : FormatLangText(LangString(section, QStringLiteral("ErrWriteFile"),
                                            QStringLiteral("Cannot write the file %s.")),
                                 {QDir::toNativeSeparators(choice.path)}));
    return saved;
}

QStringList AskUploadLocalBooks(QWidget* parent, const QString& login, const QStringList& books) {
    const QStringList quiet = QuietBooks();
    const QSet<QString> skipped(quiet.cbegin(), quiet.cend());
    QStringList asked;
    for (const QString& name : books)
        if (!skipped.contains(BookEntry(login, name)))
            asked.append(name);
    if (asked.isEmpty())
        return {};
    QMessageBox box(QMessageBox::Question, GetWinTitle(),
                    LangString(QStringLiteral("messages"), QStringLiteral("toSyncBook"),
                               QStringLiteral("Do you want to upload this address book to your "
                                              "online Velura SMS account? If you decide not to "
                                              "upload the address book it will be saved on your "
                                              "computer.")),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setInformativeText(asked.join(u'\n'));
    auto* again = new QCheckBox(
        asked.size() == 1
            ? LangString(QStringLiteral("messages"), QStringLiteral("DontAskUploadBook"),
                         QStringLiteral("Don't ask again for this book"))
            : LangString(QStringLiteral("messages"), QStringLiteral("DontAskUploadBooks"),
                         QStringLiteral("Don't ask again for these books")),
        &box);
    again->setObjectName(QStringLiteral("chbDontAskAgain"));
    box.setCheckBox(again);
    const bool upload = box.exec() == QMessageBox::Yes;
    if (again->isChecked()) {
        QStringList entries = QuietBooks();
        for (const QString& name : std::as_const(asked))
            if (!entries.contains(BookEntry(login, name)))
                entries.append(BookEntry(login, name));
        const auto store = OpenSettingsStore(IsPortableMode());
        WriteStringList(*store, kNoUploadSection, kNoUploadPrefix, true, entries);
    }
    return upload ? asked : QStringList();
}

TUpdateCountdown::TUpdateCountdown(TLinkLabel* label, QObject* parent)
    : QObject(parent), m_label(label), tmUpdate(new QTimer(this)) {
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    tmUpdate->setInterval(kIntervalMs);
    connect(tmUpdate, &QTimer::timeout, this, &TUpdateCountdown::Tick);
}

void TUpdateCountdown::Restart() {
    m_elapsed = 0;
    m_label->setEnabled(false);
    tmUpdate->start();
}

void TUpdateCountdown::Stop() {
    tmUpdate->stop();
    m_elapsed = 0;
    m_label->setEnabled(false);
}

void TUpdateCountdown::Tick() {
    m_elapsed += kIntervalMs;
    const QString caption = LangString(QStringLiteral("AddressBook"), QStringLiteral("lblUpdate"),
                                       QStringLiteral("Update"));
    if (m_elapsed <= kLockMs) {
        m_label->setEnabled(false);
        m_label->setText(caption + u'(' + QString::number((kLockMs - m_elapsed) / 1000) + u')');
    } else if (m_elapsed < kLockMs + 3 * kIntervalMs) {
        m_label->setEnabled(true);
        m_label->setText(caption);
    }
}

TGridFrame AddGridFrame(QWidget* view, QBoxLayout* layout, QWidget* bulk) {
    TGridFrame frame;
    frame.bar = Named(new TBusyBar(view), "prbProgress");
    frame.bar->hide();
    layout->addWidget(frame.bar);
    if (bulk != nullptr)
        layout->addWidget(bulk);
    frame.status = new TStatusLine(view);
    layout->addWidget(frame.status);
    frame.bottom = Named(new QWidget(view), "pnlBottom");
    auto* row = new QHBoxLayout(frame.bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    frame.footer = Named(new QLabel(frame.bottom), "lblFooter");
    row->addWidget(frame.footer);
    layout->addWidget(frame.bottom);
    return frame;
}

void TGridFrame::AddButtons(const QList<QWidget*>& buttons) const {
    auto* row = static_cast<QHBoxLayout*>(bottom->layout());
    // Before the stretch that keeps the footer at the right.
    const int stretch = row->count() - 2;
    for (int i = 0; i < buttons.size(); ++i)
        row->insertWidget(stretch + i, buttons[i]);
}

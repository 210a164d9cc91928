/*
 * Holds helpers shared by the book views: text rules for the search and phone fields, a line
 * splitter, the added-phones status text, the countdown that locks a view's Update link after each
 * load, and builders for a grid's lower frame and an edit dialog's OK/Cancel row. The countdown's
 * elapsed time keeps growing after the lock ends, and views read it to decide whether a list is
 * old enough to reload.
 */
#include "addressbooks/views/bookviewkit.h"

#include "core/phonetext.h"
#include "core/veluralng.h"
#include "widgets/busybar.h"
#include "widgets/linklabel.h"
#include "widgets/named.h"
#include "widgets/statusline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kMaxDigits = 14;
constexpr int kIntervalMs = 1000;
constexpr int kLockMs = 10000;
} // namespace

QString SearchDigits(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    QString digits;
    for (const QChar c : text) {
        // isDigit alone also accepts digits of other scripts; the code-point test keeps only 0 to
        // 9. Example: "+1 (555) 12" gives "155512".
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            // The limit ends the scan, so digits past the fourteenth are dropped.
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
        // Any other character, such as "+" or a letter, is dropped without ending the scan.
        if (!digit && c != u' ' && c != u'(' && c != u')' && c != u'-')
            continue;
        // The fifteenth digit ends the text: it and all after it are lost, while separators typed
        // right after the fourteenth digit stay. Example: 14 digits then "-9" keeps the "-" and
        // drops the "9".
        if (digit && ++digits > kMaxDigits)
            break;
        kept += c;
    }
    return kept;
}

QStringList TextLines(const QString& text) {
    QString unified = text;
    // CR LF is replaced first, so it becomes one break and not two.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    // Only one trailing empty line goes: "a\n\n" gives "a" and an empty line, and an empty text
    // gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString AddedPhonesText(qsizetype count) {
    return LangString(QStringLiteral("PhoneList"), QStringLiteral("AddedPhones"),
                      QStringLiteral("Added phones:")) +
           u' ' + QString::number(count);
}

TUpdateCountdown::TUpdateCountdown(TLinkLabel* label, QObject* parent)
    : QObject(parent), m_label(label), tmUpdate(new QTimer(this)) {
    tmUpdate->setObjectName(QStringLiteral("tmUpdate"));
    tmUpdate->setInterval(kIntervalMs);
    connect(tmUpdate, &QTimer::timeout, this, &TUpdateCountdown::Tick);
}

// The first tick comes one interval later, so for that second the link keeps its old text,
// disabled.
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
    // Example: the first tick makes m_elapsed 1000 and shows "(9)"; the tenth, at 10000, shows
    // "(0)".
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
    // The cast relies on bottom's layout being the row AddGridFrame made.
    auto* row = static_cast<QHBoxLayout*>(bottom->layout());
    // Before the stretch that keeps the footer at the right.
    const int stretch = row->count() - 2;
    for (int i = 0; i < buttons.size(); ++i)
        row->insertWidget(stretch + i, buttons[i]);
}

// The buttons are only made and placed; the caller connects them.
void AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* buttons = new QHBoxLayout;
    ok = Named(new QPushButton(QStringLiteral("OK"), dialog), "btnOk");
    cancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "btnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

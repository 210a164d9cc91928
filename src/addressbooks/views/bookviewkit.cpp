#include "bookviewkit.h"

#include "decoders.h"
#include "errortexts.h"
#include "linklabel.h"
#include "veluralng.h"

#include <QHBoxLayout>
#include <QSet>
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

void DropKnownPhones(const QStringList& known, QStringList& phones, QStringList& names) {
    QSet<QString> have;
    have.reserve(known.size());
    for (const QString& phone : known)
        have.insert(phone.toCaseFolded());
    while (names.size() < phones.size())
        names.append(QString());
    qsizetype kept = 0;
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (have.contains(phones.at(i).toCaseFolded()))
            continue;
        phones[kept] = phones.at(i);
        names[kept] = names.at(i);
        ++kept;
    }
    phones.resize(kept);
    names.resize(kept);
}

QStringList TextLines(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ErrorLineText(int code, const QString& serviceText) {
    // A failure of the request itself (no answer, a server error, an unreadable
    // answer) brings no text of the service: the program's own text for the code
    // stands in, so the failure is not silent.
    if (serviceText.isEmpty())
        return ErrorDisplayFor(code) == TErrorDisplay::Error ? FormatListError(code, {})
                                                             : QString();
    return LangString(QStringLiteral("messages"), QStringLiteral("PhoneBookError"),
                      QStringLiteral("Error:%d"))
               .replace(QStringLiteral("%d"), QString::number(code)) +
           u' ' + LangString(QStringLiteral("ErrorCodes"), QString::number(code), serviceText);
}

TErrorLine::TErrorLine(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbHintToPhoneBook = new QLabel(this);
    lbHintToPhoneBook->setObjectName(QStringLiteral("lbHintToPhoneBook"));
    lbHintToPhoneBook->setStyleSheet(QStringLiteral("color: red"));
    lbHintToPhoneBook->setWordWrap(true);
    lbWhy = new TLinkLabel(QStringLiteral("More..."), this);
    lbWhy->setObjectName(QStringLiteral("lbWhy"));
    layout->addWidget(lbHintToPhoneBook, 1);
    layout->addWidget(lbWhy);
    connect(lbWhy, &TLinkLabel::clicked, this, [this] {
        if (m_code != 0)
            Q_EMIT helpRequested(m_code);
    });
    hide();
}

void TErrorLine::Show(int code, const QString& serviceText) {
    if (code == 0) {
        m_code = 0;
        lbHintToPhoneBook->setProperty("tag", 0);
        lbWhy->setProperty("tag", 0);
        hide();
        return;
    }
    const QString text = ErrorLineText(code, serviceText);
    if (text.isEmpty())
        return;
    m_code = code;
    lbHintToPhoneBook->setText(text);
    lbHintToPhoneBook->setProperty("tag", code);
    lbWhy->setProperty("tag", code);
    show();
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

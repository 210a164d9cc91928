/*
 * Reads contact lists for import from text files (CSV or contact cards) and from spreadsheets.
 * ReadImportRecords picks a reader and hands each record, with its line, to a sink callback; a
 * false return from the sink ends the read. ReadImportSample takes the first rows for a preview,
 * and GuessImportLayout guesses the phone column and header row from them. ImportLayoutKey,
 * ImportLayoutText and ParseImportLayout store a chosen layout per file shape and restore it.
 * TContactCollector turns records into book rows or phone/value pairs, skipping blanks, the
 * header, invalid phones and repeats. The text functions word counts and results with the current
 * language's digit grouping.
 */
#include "addressbooks/importcontacts.h"

#include "addressbooks/bookstore.h"
#include "core/phonetext.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "fileformats/csvtext.h"
#include "fileformats/outsidetext.h"
#include "fileformats/vcard.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Import");

// Invalid lines named in an import's result.
constexpr qsizetype kListedInvalid = 10;

// The head of a text file read for a sample grows up to this before the
// sample is taken from what there is.
constexpr qint64 kFirstHead = 64 << 10;
// The head doubles from 64 KiB up to this 16 MiB, so a sample takes at most nine reads.
constexpr qint64 kMaxHead = 16 << 20;

// An empty list counts as blank.
bool IsBlank(const QStringList& fields) {
    for (const QString& field : fields)
        if (!field.isEmpty())
            return false;
    return true;
}

// Spreadsheet rows as records of at most kMaxImportColumns fields; stops the
// read when told to.
class TRecordsSink : public TSheetSink {
public:
    TRecordsSink(const TRecordSink& record, qsizetype* widest)
        : m_record(record), m_widest(widest) {}
    // cells.back().col is the row's highest 1-based column. Cells at columns 2 and 5 give five
    // fields, with fields 1, 3 and 4 empty. Columns past kMaxImportColumns are dropped, but widest
    // records the full width for LeftOutColumnsText.
    void Row(qint64 row, const std::vector<TSheetCell>& cells) override {
        if (m_stopped)
            return;
        // Cells come in column order, none empty.
        if (m_widest)
            *m_widest = std::max<qsizetype>(*m_widest, cells.back().col);
        QStringList fields(std::min(cells.back().col, kMaxImportColumns));
        for (const TSheetCell& cell : cells)
            if (cell.col <= kMaxImportColumns)
                fields[cell.col - 1] = cell.text;
        m_stopped = !m_record(fields, row);
    }
    bool Full() const override { return m_stopped; }
    bool Stopped() const { return m_stopped; }

private:
    // A reference: the callback must outlive the sink, as the caller's parameter does in
    // ReadImportRecords.
    const TRecordSink& m_record;
    qsizetype* m_widest;
    bool m_stopped = false;
};

// Collects up to maxRows + 1 non-blank records; the extra one shows that the head held more than
// maxRows.
TImportSample SampleOfText(const QString& path, const QString& text, bool whole, int maxRows) {
    TImportSample sample;
    TCsvReader reader(text, DetectCsvSeparator(text));
    reader.SetFieldLimit(kMaxImportColumns);
    QStringList fields;
    while (sample.rows.size() <= maxRows && reader.Next(fields)) {
        if (IsBlank(fields))
            continue;
        sample.rows.append(fields);
        sample.lines.append(reader.Line());
        sample.widest = std::max(sample.widest, reader.Width());
    }
    // The last record of a head may be cut short, or its quote close further on.
    if (!whole && sample.rows.size() <= maxRows && !sample.rows.isEmpty()) {
        sample.rows.removeLast();
        sample.lines.removeLast();
    } else if (whole && reader.UnclosedQuoteLine() > 0) {
        sample.rows.clear();
        sample.lines.clear();
        sample.result.status = TReadStatus::Failed;
        sample.result.error = UnclosedQuoteError(path, reader.UnclosedQuoteLine());
    }
    // Trims the sample to at most maxRows rows, for example 101 read down to 100.
    sample.rows = sample.rows.mid(0, maxRows);
    sample.lines = sample.lines.mid(0, maxRows);
    return sample;
}

// A text file that starts as a contact card export is read card by card.
bool IsVCardFile(const QString& path) {
    QFile file;
    // Only the first 4096 bytes are checked for the card format.
    return OpenRegularFile(path, file) == TFileRead::Ok && LooksLikeVCard(file.read(4096));
}

// One record a card, after a header naming the columns (line 0): the chosen
// phone, the name, the organisation and the card's other numbers.
TReadResult ReadVCardFile(const QString& path, const TRecordSink& record,
                          const TReadProgress& progress, qsizetype* widest) {
    TReadResult result;
    bool ok = false;
    QByteArray bytes;
    if (ReadRegularFile(path, kMaxTextFileBytes, bytes) != TFileRead::Ok) {
        // The whole-file reader words why.
        ReadTextFileWhole(path, &ok, &result.error);
        result.status = TReadStatus::Failed;
        return result;
    }
    const QStringList header = VCardHeader();
    if (widest)
        *widest = std::max(*widest, header.size());
    if (!record(header, 0))
        return result;
    qsizetype cards = 0;
    ReadVCards(bytes, [&](const TVCard& card) {
        // Progress is asked every 4096th card, and a false answer cancels the read.
        if (++cards % 4096 == 0 && progress && !progress(int(card.line * 100 / bytes.size()))) {
            result.status = TReadStatus::Cancelled;
            return false;
        }
        return record(VCardFields(card), card.line);
    });
    // The final 100% report can still cancel a read that finished.
    if (result.Ok() && progress && !progress(100))
        result.status = TReadStatus::Cancelled;
    return result;
}

TImportSample SampleOfTextFile(const QString& path, int maxRows) {
    TImportSample sample;
    QFile file(path);
    // Only a regular file is opened (a FIFO would block); the message of any
    // other comes from the whole-file reader.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        bool ok = false;
        ReadTextFileWhole(path, &ok, &sample.result.error);
        sample.result.status = TReadStatus::Failed;
        return sample;
    }
    QByteArray head;
    for (qint64 want = kFirstHead;; want *= 2) {
        // Reads what the head lacks to reach want, so the head grows to 64 KiB, then 128 KiB, and
        // so on.
        const QByteArray more = file.read(want - head.size());
        head += more;
        // The file counts as whole when it ended or a read returned nothing. Only then is it
        // decoded as complete text.
        const bool whole = file.atEnd() || more.isEmpty();
        TImportSample taken =
            SampleOfText(path, whole ? DecodeText(head) : DecodeTextHead(head), whole, maxRows);
        // Stops once the file is whole, the sample is full, or the head has reached kMaxHead; the
        // sample is then taken from what there is.
        if (whole || taken.rows.size() >= maxRows || want >= kMaxHead)
            return taken;
    }
}

// Phones that differ only in blanks, brackets, hyphens and a leading "+" are
// one. A valid phone keeps at most 14 digits and "+" signs, so they fit in one
// number: a million of them hashed without a string each. The numbers are
// dense, as the set of phones seen stores the gaps between them: digits alone
// read as a decimal number placed after every shorter one (so "0" leading
// counts), and with a "+" among them, as a base-11 number after all of those.
quint64 RepeatKey(QStringView phone) {
    // 10^0 + 10^1 + … + 10^14: the number of digit strings of length 0 to 14, so digit-only keys
    // stay below this.
    constexpr quint64 kDigitKeys = 111'111'111'111'111; // keys of up to 14 digits
    quint64 decimal = 0;
    quint64 shorterDecimal = 0;
    quint64 base11 = 0;
    quint64 shorterBase11 = 0;
    bool plus = false;
    bool first = true;
    for (const QChar c : phone) {
        if (c == u'-' || c == u' ' || c == u'(' || c == u')')
            continue;
        // Only the first significant character may be a dropped "+". Blanks and brackets before it
        // are skipped first, so " +12" still drops it.
        if (std::exchange(first, false) && c == u'+')
            continue;
        const quint64 symbol = c == u'+' ? 10 : c.unicode() - u'0';
        plus = plus || symbol == 10;
        shorterDecimal = shorterDecimal * 10 + 1;
        decimal = decimal * 10 + symbol;
        shorterBase11 = shorterBase11 * 11 + 1;
        base11 = base11 * 11 + symbol;
    }
    // "+1 (234)" and "1234" both give shorterDecimal 1111 + decimal 1234 = 2345. "01234" gives
    // 11111 + 1234 = 12345, so a leading zero makes a different key.
    return plus ? kDigitKeys + shorterBase11 + base11 : shorterDecimal + decimal;
}

QLocale LanguageLocale() {
    // The language code comes from the current language file's base name. English is used when no
    // code is found.
    const QString code = QtLanguageCode(QFileInfo(CurrentLangFileName()).completeBaseName());
    return code.isEmpty() ? QLocale(QLocale::English) : QLocale(code);
}

// A LangCount text with its number's digits grouped.
QString Grouped(QString text, qint64 n) {
    // "1234 contacts" becomes "1,234 contacts" in an English locale.
    return text.replace(QString::number(n), GroupedCount(n));
}

} // namespace

TReadResult ReadImportRecords(const QString& path, TListKind kind, const TRecordSink& record,
                              const TReadProgress& progress, qsizetype* widest) {
    // Only text kinds are checked for the card format; other text is read as CSV limited to
    // kMaxImportColumns fields.
    if (kind != TListKind::Spreadsheet && IsVCardFile(path))
        return ReadVCardFile(path, record, progress, widest);
    if (kind != TListKind::Spreadsheet)
        return ReadCsvFile(path, record, progress, kMaxImportColumns, widest);
    TRecordsSink sink(record, widest);
    TReadResult result = ReadSpreadsheet(path, sink, progress);
    // Stopped on purpose: what was read is all that was wanted.
    if (sink.Stopped())
        result = {};
    return result;
}

TImportSample ReadImportSample(const QString& path, TListKind kind, int maxRows) {
    // Plain text is sampled from its head. Cards and spreadsheets go through the record readers
    // without progress, stopping at maxRows. For cards the header is the first sample row, so
    // GuessHeaderRow can find it.
    if (kind != TListKind::Spreadsheet && !IsVCardFile(path))
        return SampleOfTextFile(path, maxRows);
    TImportSample sample;
    sample.result = ReadImportRecords(
        path, kind,
        [&](const QStringList& fields, qint64 line) {
            sample.rows.append(fields);
            sample.lines.append(line);
            return sample.rows.size() < maxRows;
        },
        {}, &sample.widest);
    // On failure the preview shows no rows.
    if (!sample.result.Ok())
        sample.rows.clear();
    return sample;
}

int ImportColumnCount(const QList<QStringList>& rows) {
    // The widest row's size; 0 for no rows.
    qsizetype columns = 0;
    for (const QStringList& row : rows)
        columns = std::max(columns, row.size());
    return int(columns);
}

int GuessPhoneColumn(const QList<QStringList>& rows) {
    // Counts valid phones per column. Ties go to the leftmost column, and with no valid phone at
    // all the result is column 0.
    QList<int> phones(ImportColumnCount(rows));
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < row.size(); ++c)
            if (IsValidPhone(row.at(c)))
                ++phones[c];
    int best = 0;
    for (int c = 1; c < phones.size(); ++c)
        if (phones.at(c) > phones.at(best))
            best = c;
    return best;
}

bool GuessHeaderRow(const QList<QStringList>& rows, int phoneColumn) {
    // A header needs a first row without any valid phone and at least one later row with a valid
    // phone in phoneColumn. Rows "Phone,Name" and "+123…,Ann" give true; a single row gives false.
    if (rows.size() < 2)
        return false;
    for (const QString& field : rows.first())
        if (IsValidPhone(field))
            return false;
    for (qsizetype r = 1; r < rows.size(); ++r)
        if (IsValidPhone(rows.at(r).value(phoneColumn)))
            return true;
    return false;
}

TImportLayout GuessImportLayout(const QList<QStringList>& rows) {
    TImportLayout layout;
    layout.phoneColumn = GuessPhoneColumn(rows);
    layout.header = GuessHeaderRow(rows, layout.phoneColumn);
    const int columns = ImportColumnCount(rows);
    // Every other column becomes a value column, in file order.
    for (int c = 0; c < columns; ++c)
        if (c != layout.phoneColumn)
            layout.columns.append(c);
    return layout;
}

QString ImportLayoutKey(const QList<QStringList>& rows) {
    // The key is the column count plus the lowercased header names when a header is guessed,
    // hashed with MD5. Three columns headed Phone, Name, City hash "3\nphone\nname\ncity", so
    // files of the same shape share a stored layout.
    QStringList parts{QString::number(ImportColumnCount(rows))};
    if (!rows.isEmpty() && GuessImportLayout(rows).header)
        for (const QString& name : rows.first())
            parts.append(name.toLower());
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u'\n').toUtf8(), QCryptographicHash::Md5).toHex());
}

QString ImportLayoutText(const TImportLayout& layout) {
    QStringList columns;
    for (const int c : layout.columns)
        columns.append(QString::number(c));
    // Phone column 1 with a header and value columns 0 and 2 gives "1|1|0,2".
    return QStringLiteral("%1|%2|%3")
        .arg(layout.phoneColumn)
        .arg(layout.header ? 1 : 0)
        .arg(columns.join(u','));
}

// Reverses ImportLayoutText. Columns must lie below columns, must not repeat the phone column, and
// must rise strictly. "1|1|" parses with no value columns, and *layout is left as it was on false.
bool ParseImportLayout(const QString& text, int columns, TImportLayout* layout) {
    const QStringList parts = text.split(u'|');
    if (parts.size() != 3)
        return false;
    TImportLayout read;
    bool ok = false;
    read.phoneColumn = parts.at(0).toInt(&ok);
    if (!ok || read.phoneColumn < 0 || read.phoneColumn >= columns)
        return false;
    if (parts.at(1) != QLatin1String("0") && parts.at(1) != QLatin1String("1"))
        return false;
    read.header = parts.at(1) == QLatin1String("1");
    for (const QString& item : parts.at(2).split(u',', Qt::SkipEmptyParts)) {
        const int c = item.toInt(&ok);
        if (!ok || c < 0 || c >= columns || c == read.phoneColumn ||
            (!read.columns.isEmpty() && c <= read.columns.last()))
            return false;
        read.columns.append(c);
    }
    *layout = read;
    return true;
}

TImportContacts ImportTally(const TImportContacts& contacts) {
    // Copies the counts and invalid lines but not the rows and values.
    TImportContacts tally;
    tally.repeats = contacts.repeats;
    tally.invalid = contacts.invalid;
    tally.invalidLines = contacts.invalidLines;
    tally.widest = contacts.widest;
    return tally;
}

TContactCollector::TContactCollector(const TImportLayout& layout, const TImportTarget& target)
    : m_layout(layout), m_form(target.form) {
    // phonesOnly keeps no value columns, so every form carries only the phone.
    if (target.phonesOnly)
        m_layout.columns.clear();
    // Phones already in the target make matching imported phones count as repeats; invalid ones
    // among them are ignored.
    for (const QString& phone : target.known)
        if (IsValidPhone(phone))
            m_seen.Insert(RepeatKey(phone));
}

void TContactCollector::Add(const QStringList& fields, qint64 line) {
    if (IsBlank(fields))
        return;
    // Blank records before the first non-blank one do not use up the header.
    if (m_first) {
        m_first = false;
        if (m_layout.header)
            return;
    }
    // A row too short for the phone column gives an empty phone, which is counted as invalid
    // together with its line.
    const QString phone = fields.value(m_layout.phoneColumn);
    if (!IsValidPhone(phone)) {
        ++m_contacts.invalid;
        if (m_contacts.invalidLines.size() < kListedInvalid)
            m_contacts.invalidLines.append({line, phone});
        return;
    }
    // Insert is false for a key already seen, whether from the target or from an earlier row.
    if (!m_seen.Insert(RepeatKey(phone))) {
        ++m_contacts.repeats;
        return;
    }
    // Names form: the phone goes to rows, and the first value column alone goes to values.
    if (m_form == TContactForm::Names) {
        m_contacts.rows.append(phone);
        QString name;
        if (!m_layout.columns.isEmpty())
            AppendBookField(name, fields.value(m_layout.columns.first()));
        m_contacts.values.append(name);
        return;
    }
    // A row's fields after its last non-empty one would only pad it (readers
    // pad rows anyway); an online book's variables keep their places, as the
    // service fills %N% from them.
    qsizetype taken = m_layout.columns.size();
    while (m_form == TContactForm::Rows && taken > 0 &&
           fields.value(m_layout.columns.at(taken - 1)).isEmpty())
        --taken;
    // The length is reserved up front from the plain field sizes; quoting may add to it.
    qsizetype length = phone.size();
    for (qsizetype i = 0; i < taken; ++i)
        length += 1 + fields.value(m_layout.columns.at(i)).size();
    QString text;
    text.reserve(length);
    // With phone "123" and values "Ann", "Oslo", "", the Rows form gives "123;Ann;Oslo" with the
    // trailing empty field dropped. The Variables form gives "123" and "Ann;Oslo;;", for fields
    // needing no quotes.
    if (m_form == TContactForm::Rows)
        AppendBookField(text, phone);
    for (qsizetype i = 0; i < taken; ++i) {
        // A row's fields are separated, variables each followed by ";".
        if (m_form == TContactForm::Rows)
            text += u';';
        AppendBookField(text, fields.value(m_layout.columns.at(i)));
        if (m_form == TContactForm::Variables)
            text += u';';
    }
    if (m_form == TContactForm::Rows) {
        m_contacts.rows.append(text);
    } else {
        m_contacts.rows.append(phone);
        m_contacts.values.append(text);
    }
}

TReadResult ReadImportContacts(const QString& path, TListKind kind, const TImportLayout& layout,
                               TImportContacts* contacts, const TReadProgress& progress,
                               const TImportTarget& target) {
    TContactCollector collector(layout, target);
    qsizetype widest = 0;
    // The sink always returns true, so the whole file is read. On failure contacts are reset and
    // widest is 0.
    const TReadResult result = ReadImportRecords(
        path, kind,
        [&collector](const QStringList& fields, qint64 line) {
            collector.Add(fields, line);
            return true;
        },
        progress, &widest);
    *contacts = result.Ok() ? collector.Take() : TImportContacts();
    contacts->widest = result.Ok() ? widest : 0;
    return result;
}

void SplitBookRows(const QStringList& rows, QStringList* phones, QStringList* variables) {
    // Appends to the lists rather than replacing them.
    phones->reserve(phones->size() + rows.size());
    variables->reserve(variables->size() + rows.size());
    // Cut by position: no list of fields per row, but for a row with quoted
    // fields, whose values go in the service's form (each followed by ";").
    for (const QString& row : rows) {
        if (row.contains(u'"')) {
            const QStringList fields = SplitRowFields(row);
            phones->append(fields.value(0));
            variables->append(fields.size() > 1 ? fields.mid(1).join(u';') + u';' : QString());
            continue;
        }
        // "123;Ann;Oslo" gives "123" and "Ann;Oslo;". A row without ";" is all phone, with empty
        // variables.
        const qsizetype phoneEnd = row.indexOf(u';');
        phones->append(row.left(phoneEnd));
        QString rest = phoneEnd < 0 ? QString() : row.mid(phoneEnd + 1);
        if (!rest.isEmpty() && !rest.endsWith(u';'))
            rest += u';';
        variables->append(rest);
    }
}

QString GroupedCount(qint64 n) {
    return LanguageLocale().toString(n);
}

QString ImportSummaryText(const TImportContacts& contacts) {
    // For example "120 contacts; 3 repeats and 2 invalid numbers will be skipped", or just "120
    // contacts" when nothing is skipped.
    const qsizetype n = contacts.rows.size();
    const QString taken =
        Grouped(LangCount(kSection, QStringLiteral("Contacts"), n, QStringLiteral("%d contact"),
                          QStringLiteral("%d contacts")),
                n);
    QStringList skipped;
    if (contacts.repeats > 0)
        skipped << Grouped(LangCount(kSection, QStringLiteral("Repeats"), contacts.repeats,
                                     QStringLiteral("%d repeat"), QStringLiteral("%d repeats")),
                           contacts.repeats);
    if (contacts.invalid > 0)
        skipped << Grouped(LangCount(kSection, QStringLiteral("Invalid"), contacts.invalid,
                                     QStringLiteral("%d invalid number"),
                                     QStringLiteral("%d invalid numbers")),
                           contacts.invalid);
    if (skipped.isEmpty())
        return taken;
    const QString list = skipped.size() == 1
                             ? skipped.first()
                             : FormatLangText(LangString(kSection, QStringLiteral("And"),
                                                         QStringLiteral("%s and %s")),
                                              skipped);
    return FormatLangText(
        LangString(kSection, QStringLiteral("Skipped"), QStringLiteral("%s; %s will be skipped")),
        {taken, list});
}

QString LeftOutColumnsText(qsizetype widest) {
    // Empty within the limit. Five columns past kMaxImportColumns give "… 5 more are left out".
    if (widest <= kMaxImportColumns)
        return {};
    return FormatLangText(
        LangString(kSection, QStringLiteral("ColumnsLeftOut"),
                   QStringLiteral("Only the first %s columns are taken; %s more "
                                  "are left out.")),
        {GroupedCount(kMaxImportColumns), GroupedCount(widest - kMaxImportColumns)});
}

QString ImportResultText(qsizetype added, const TImportContacts& contacts) {
    QString text = FormatLangText(
        LangString(kSection, QStringLiteral("Result"),
                   QStringLiteral("Added %s, repeats %s, invalid %s")),
        {GroupedCount(added), GroupedCount(contacts.repeats), GroupedCount(contacts.invalid)});
    if (contacts.invalidLines.isEmpty())
        return text;
    QStringList lines;
    // Each listed line reads "line (phone)", or only the line number when the phone field was
    // empty.
    for (const auto& [line, phone] : contacts.invalidLines)
        lines << (phone.isEmpty() ? QString::number(line)
                                  : QStringLiteral("%1 (%2)").arg(line).arg(phone));
    // "…" marks invalid lines beyond the kListedInvalid that are listed.
    if (contacts.invalid > contacts.invalidLines.size())
        lines << QStringLiteral("…");
    return text + u'\n' +
           FormatLangText(LangString(kSection, QStringLiteral("InvalidLines"),
                                     QStringLiteral("Invalid numbers in lines: %s")),
                          {lines.join(QStringLiteral(", "))});
}

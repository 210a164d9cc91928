#include "cli/clifiles.h"

#include "numbering/hints/numbermodule.h"

#include "addressbooks/bookstore.h"
#include "addressbooks/importcontacts.h"
#include "cli/clioutput.h"
#include "core/textfile.h"
#include "fileformats/csvtext.h"
#include "fileformats/outsidetext.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetreader.h"
#include "fileformats/vcard.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

constexpr int kExitError = 1;

// The text filter of the open dialog: unknown extensions read as text.
constexpr int kTextFilter = 1;

// Decoded text of a file taken at a time: the file's records pass through a
// few MB, whatever its size.
constexpr qsizetype kPieceBytes = 1 << 20;

// Lines to standard output, a MB at a time, each with its control
// characters escaped.
class TLinePrinter {
public:
    void Add(const QString& line) {
        m_out += EscapeControls(line).toUtf8();
        m_out += '\n';
        if (m_out.size() > kPieceBytes)
            Write();
    }
    // The exit code: 0, or 1 with the error on stderr.
    int Finish(bool ok, const QString& error) {
        if (!ok) {
            PrintLine(stderr, QStringLiteral("velura-sms-cli: ") + error);
            return kExitError;
        }
        Write();
        return FinishOutput(0);
    }

private:
    void Write() {
        WriteBytes(stdout, m_out);
        m_out.clear();
    }

    QByteArray m_out;
};

int PrintLines(const QStringList& lines, bool ok, const QString& error) {
    TLinePrinter out;
    if (ok)
        for (const QString& line : lines)
            out.Add(line);
    return out.Finish(ok, error);
}

// Anything but a regular file (a FIFO would block the spreadsheet reader) is
// refused with the message the text reader gives.
bool Exists(const QString& path, QString* error) {
    if (QFileInfo(path).isFile())
        return true;
    bool ok = false;
    ReadTextFileWhole(path, &ok, error);
    return false;
}

bool IsSpreadsheet(const QString& path) {
    return ChooseImportKind(path, kTextFilter) == TListKind::Spreadsheet;
}

// A text file that starts as a contact card export: the import reads it card
// by card.
bool IsVCardFile(const QString& path) {
    QFile file;
    return OpenRegularFile(path, file) == TFileRead::Ok && LooksLikeVCard(file.read(4096));
}

// A text file as UTF-8, exactly as TextAsUtf8 gives the whole file, handed out
// a piece at a time. A UTF-8 file (the usual kind, with or without byte-order
// mark) is read from the file as the pieces are asked for; any other is
// converted whole first.
class TUtf8Text {
public:
    // False with the message the book readers give.
    bool Open(const QString& path, QString* error) {
        const auto refuse = [&] {
            bool ok = false;
            ReadTextFileWhole(path, &ok, error);
            return false;
        };
        if (OpenRegularFile(path, m_file) != TFileRead::Ok || m_file.size() > kMaxTextFileBytes)
            return refuse();
        const QByteArray head = m_file.peek(kSniffBytes);
        // No NULs, so not UTF-16; a mark, or else valid throughout.
        const qsizetype mark = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (!head.contains('\0') && IsValidUtf8(mark) && m_file.seek(mark))
            return true;
        QByteArray bytes;
        if (!m_file.seek(0) || !ReadUpTo(m_file, kMaxTextFileBytes, m_file.size(), bytes) ||
            bytes.size() > kMaxTextFileBytes)
            return refuse();
        m_buffer = TextAsUtf8(bytes);
        m_whole = true;
        m_atEnd = true;
        return true;
    }

    // The text from byte at (never before the last piece's start) to just after
    // the first line break at or after at + bytes, or to the end; false when
    // the file could not be read.
    bool Piece(qsizetype at, qsizetype bytes, QByteArrayView* piece) {
        // What was passed on goes, unless the whole text is held anyway.
        if (!m_whole && at - m_bufferAt >= kPieceBytes) {
            m_buffer = m_buffer.sliced(at - m_bufferAt);
            m_bufferAt = at;
        }
        const qsizetype from = at - m_bufferAt;
        qsizetype end = from + bytes;
        if (end > m_buffer.size() && !m_atEnd && !Fill(end))
            return false;
        end = std::min(end, m_buffer.size());
        for (;;) {
            while (end < m_buffer.size() && !IsLineBreak(m_buffer[end - 1]))
                ++end;
            if (end < m_buffer.size() || m_atEnd || (end > from && IsLineBreak(m_buffer[end - 1])))
                break;
            if (!Fill(m_buffer.size() + kSniffBytes))
                return false;
        }
        *piece = QByteArrayView(m_buffer).sliced(from, end - from);
        m_rest = m_atEnd && end == m_buffer.size();
        return true;
    }
    // Whether the last piece ran to the end of the text.
    bool IsRest() const { return m_rest; }

private:
    static constexpr qsizetype kSniffBytes = 64 << 10;

    static bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

    // Reads until the buffer holds bytes, or to the end of the file. A file
    // that grew past the limit after it was opened fails here.
    bool Fill(qsizetype bytes) {
        const qsizetype had = m_buffer.size();
        m_buffer.resize(std::max(bytes, had + kSniffBytes));
        const qint64 read = m_file.read(m_buffer.data() + had, m_buffer.size() - had);
        m_buffer.resize(had + std::max<qint64>(read, 0));
        m_atEnd = read == 0;
        return read >= 0 && m_file.pos() <= kMaxTextFileBytes;
    }

    // Whether the file from offset from is valid UTF-8, read a MB at a time:
    // pieces cut after a line feed, which no multi-byte character holds.
    bool IsValidUtf8(qsizetype from) {
        if (!m_file.seek(from))
            return false;
        QByteArray block;
        for (;;) {
            // Grown past the limit: the whole-file reader refuses it.
            if (m_file.pos() > kMaxTextFileBytes)
                return false;
            QByteArray more = m_file.read(kPieceBytes);
            if (more.isEmpty())
                return !m_file.atEnd() ? false : QByteArrayView(block).isValidUtf8();
            block += more;
            const qsizetype cut = block.lastIndexOf('\n') + 1;
            if (!QByteArrayView(block).first(cut).isValidUtf8())
                return false;
            block.remove(0, cut);
        }
    }

    QFile m_file;
    QByteArray m_buffer; // the text from m_bufferAt
    qsizetype m_bufferAt = 0;
    bool m_whole = false;
    bool m_atEnd = false;
    bool m_rest = false;
};

// The records of a text or CSV file as the book readers read them (decoded
// as they decode it, the separator told by its first records), a piece of
// the text at a time: no decoded copy of the whole file is held. With widest,
// as the import reads them: fields past its column limit left out, the widest
// record told, and a quote that never closes a failure naming its line.
TReadResult ForEachCsvRecord(const QString& path,
                             const std::function<void(const QStringList&, qint64 line)>& record,
                             qsizetype* widest = nullptr) {
    TReadResult result;
    TUtf8Text file;
    QByteArrayView piece;
    if (!file.Open(path, &result.error) || !file.Piece(0, kPieceBytes, &piece)) {
        result.status = TReadStatus::Failed;
        return result;
    }
    const QChar separator = DetectCsvSeparator(QString::fromUtf8(piece));
    QStringList fields;
    // Lines of the pieces passed on.
    qint64 linesBefore = 0;
    for (qsizetype at = 0, size = kPieceBytes;;) {
        if (!file.Piece(at, size, &piece)) {
            bool ok = false;
            ReadTextFileWhole(path, &ok, &result.error);
            result.status = TReadStatus::Failed;
            return result;
        }
        const QString text = QString::fromUtf8(piece);
        const bool rest = file.IsRest();
        TCsvReader reader(text, separator);
        if (widest)
            reader.SetFieldLimit(kMaxImportColumns);
        // Characters of the records passed on; a record that reaches the end of
        // the piece may go on in the next one and is read again there.
        qsizetype taken = text.size();
        for (qsizetype start = 0; reader.Next(fields); start = reader.Position()) {
            if (!rest && reader.Position() >= text.size()) {
                taken = start;
                break;
            }
            if (widest && reader.UnclosedQuoteLine() > 0) {
                result.status = TReadStatus::Failed;
                result.error = UnclosedQuoteError(path, linesBefore + reader.UnclosedQuoteLine());
                return result;
            }
            if (widest)
                *widest = std::max(*widest, reader.Width());
            record(fields, linesBefore + reader.Line());
        }
        if (rest)
            return result;
        if (taken == 0) {
            // One record longer than the piece.
            size *= 2;
            continue;
        }
        // The record read again next began on this line.
        linesBefore += reader.Line() - 1;
        at += QStringView(text).first(taken).toUtf8().size();
        size = kPieceBytes;
    }
}

// Calls phone for every phone of a list file, in order.
TReadResult ForEachPhone(const QString& path, const std::function<void(const QString&)>& phone) {
    TReadResult result;
    if (!Exists(path, &result.error)) {
        result.status = TReadStatus::Failed;
        return result;
    }
    if (IsSpreadsheet(path)) {
        for (const QString& found : ReadPhonesFromSpreadsheet(path, &result))
            phone(found);
        return result;
    }
    QStringList phones;
    return ForEachCsvRecord(path, [&](const QStringList& fields, qint64) {
        phones.clear();
        for (const QString& field : fields)
            AppendPhonesFromLine(field, phones);
        for (const QString& found : phones)
            phone(found);
    });
}

} // namespace

bool IsPhoneListFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("csv") || suffix == QLatin1String("xls") ||
           suffix == QLatin1String("xlsx") || suffix == QLatin1String("ods");
}

bool ReadPhonesFromListFile(const QString& path, QByteArray* lines, QString* error) {
    lines->clear();
    const TReadResult result = ForEachPhone(path, [lines](const QString& phone) {
        if (!lines->isEmpty())
            *lines += '\n';
        *lines += phone.toUtf8();
    });
    *error = result.error;
    return result.Ok();
}

int ListPhonesCommand(const QString& path, const QString& country, const TNumberingPlugin* plans) {
    TLinePrinter out;
    if (country.isEmpty() || plans == nullptr) {
        const TReadResult result =
            ForEachPhone(path, [&out](const QString& phone) { out.Add(phone); });
        return out.Finish(result.Ok(), result.error);
    }
    const std::unique_ptr<TNumberReader, void (*)(TNumberReader*)> reader(plans->newReader(country),
                                                                          plans->deleteReader);
    const TReadResult result = ForEachPhone(path, [&](const QString& phone) {
        const TNumberReading reading = plans->read(reader.get(), phone);
        if (!reading.international.isEmpty()) {
            out.Add(reading.international);
            return;
        }
        const QString reason =
            reading.form == TNumberForm::NotANumber
                ? QStringLiteral("not a number")
                : plans->problemText(reading.problem, RegionName(reading.region));
        PrintLine(stderr, EscapeControls(phone) + QStringLiteral(": ") + reason);
    });
    return out.Finish(result.Ok(), result.error);
}

int ListRowsCommand(const QString& path) {
    TReadResult result;
    if (!Exists(path, &result.error))
        return PrintLines({}, false, result.error);
    if (IsSpreadsheet(path)) {
        // A sheet's rows are padded to its widest row: they come whole.
        const QStringList rows = ReadRowsFromSpreadsheet(path, &result);
        return PrintLines(rows, result.Ok(), result.error);
    }
    TLinePrinter out;
    result = ForEachCsvRecord(
        path, [&out](const QStringList& fields, qint64) { out.Add(RecordToBookRow(fields)); });
    return out.Finish(result.Ok(), result.error);
}

int ListContactsCommand(const QString& path) {
    QString error;
    if (!Exists(path, &error))
        return PrintLines({}, false, error);
    const TListKind kind = ChooseImportKind(path, kTextFilter);
    const TImportSample sample = ReadImportSample(path, kind);
    if (!sample.result.Ok())
        return PrintLines({}, false, sample.result.error);
    // Rows go out as they are taken: only the repeat keys are kept.
    TContactCollector collector(GuessImportLayout(sample.rows));
    TLinePrinter out;
    qsizetype count = 0;
    qsizetype widest = 0;
    const auto take = [&](const QStringList& fields, qint64 line) {
        collector.Add(fields, line);
        for (const QString& row : collector.TakeRows()) {
            out.Add(row);
            ++count;
        }
        return true;
    };
    // A text file a piece at a time; contact cards and sheets as the import
    // reads them.
    const TReadResult read = kind != TListKind::Spreadsheet && !IsVCardFile(path)
                                 ? ForEachCsvRecord(path, take, &widest)
                                 : ReadImportRecords(path, kind, take, {}, &widest);
    const int code = out.Finish(read.Ok(), read.error);
    if (read.Ok() && widest > kMaxImportColumns)
        PrintLine(stderr, LeftOutColumnsText(widest));
    if (read.Ok())
        std::fprintf(stderr, "contacts %lld, repeats %lld, invalid %lld\n",
                     static_cast<long long>(count),
                     static_cast<long long>(collector.Contacts().repeats),
                     static_cast<long long>(collector.Contacts().invalid));
    return code;
}

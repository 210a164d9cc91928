/*
 * Keeps the list of sent message ids with their fields (phone, status, sent and done dates, price,
 * text) behind a mutex, plus a case-folded map from id to its first entry, and persists the list
 * as UTF-16 LE lines of ";"-ended fields. The map is built lazily under the list lock by IndexOf;
 * appends extend it only while it is valid, and erasing, renaming or swapping entries drops it for
 * the next lookup to rebuild. Saving sizes the whole output first and refuses lists over the cap;
 * it escapes only lines whose fields need it and marks those lines with an extra field. Loading
 * accepts that form, the plain form and other encodings, skips lines hit by zeroed blocks and
 * reports the file as damaged. Free functions decide final statuses and price replacement, store
 * due records as JSON and move a damaged file aside.
 */
#include "statistics/sentlist.h"

#include "core/paths.h"
#include "core/textfile.h"
#include "service/money.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <mutex>

namespace {

// A line whose fields needed escaping carries this as an eighth field; lines
// without it are read as written, so files of the plain format load unchanged.
const QString kEscapedMark = QStringLiteral("\\E");
// 2^31 bytes caps both reading and writing; the writer compares twice its character count with it,
// as each UTF-16 unit takes two bytes.
constexpr qint64 kMaxFileBytes = qint64(1) << 31;

// Ids match case-insensitively: "AB1" and "ab1" fold to the same key, so a lookup by either finds
// the same entry.
QString Folded(const QString& id) {
    return id.toCaseFolded();
}

// An id seen earlier keeps the index of its first entry.
void KeepFirst(QHash<QString, int>& index, const QString& key, int item) {
    if (!index.contains(key))
        index.insert(key, item);
}

// Characters the escaped form writes as two: the separator, the escape, line
// breaks and NUL (a line with a NUL reads as damaged).
qsizetype EscapedCount(QStringView field) {
    // The result is the number of extra characters escaping adds, as each listed character becomes
    // two: "a;b\n" gives 2.
    qsizetype count = 0;
    for (const QChar c : {u';', u'\\', u'\r', u'\n', u'\0'}) {
        // Most fields hold none: the vectorised search answers that quickly.
        if (field.contains(c))
            count += field.count(c);
    }
    return count;
}

void AppendEscaped(QString& out, const QString& field) {
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u';':
            out += QLatin1StringView("\\s");
            break;
        case u'\\':
            out += QLatin1StringView("\\\\");
            break;
        case u'\r':
            out += QLatin1StringView("\\r");
            break;
        case u'\n':
            out += QLatin1StringView("\\n");
            break;
        case 0:
            out += QLatin1StringView("\\0");
            break;
        default:
            out += c;
        }
    }
}

// Reverses AppendEscaped: "a\sb" gives "a;b", "\\" gives "\". An unknown pair such as "\x" keeps
// only the character after the backslash.
QString Unescaped(QStringView field) {
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // A backslash that is the last character has nothing to pair with and is kept as it
        // stands.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        switch (field[++i].unicode()) {
        case u's':
            out += u';';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'0':
            out += QChar(0);
            break;
        default:
            out += field[i];
        }
    }
    return out;
}

// Zeroed blocks (a sparse file, one cut short by a crash) are dropped with the
// lines they touch before decoding, so a file of zeros is never held as text.
bool DropZeroedLines(QByteArray& bytes) {
    // With no zero byte the bytes are left as they are and false reports that nothing was damaged.
    if (!bytes.contains('\0'))
        return false;
    QByteArray kept;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lineEnd = bytes.indexOf('\n', start);
        // A last line without a newline runs to the end of the bytes.
        const qsizetype end = lineEnd < 0 ? bytes.size() : lineEnd + 1;
        const QByteArrayView line(bytes.constData() + start, end - start);
        // A line holding any zero byte is dropped whole, its newline included.
        if (!line.contains('\0'))
            kept.append(line);
        start = end;
    }
    bytes = std::move(kept);
    return true;
}

// Stores the outcome only when the caller passed somewhere to put it; true only for Ok, so Damaged
// still returns false.
bool Finish(TSentListFile* result, TSentListFile outcome) {
    if (result)
        *result = outcome;
    return outcome == TSentListFile::Ok;
}

// An entry's seven fields as written; the price as List_GetPrice gives it, each
// distinct price formatted once.
std::array<const QString*, 7> LineFields(const TListSMSID::TEntry& entry,
                                         QHash<QString, QString>& prices) {
    // The returned pointers point into the entry and into the hash, and each set is used before
    // the next call, since a later insert may move the hash's values.
    const QString& stored = entry.fields[TListSMSID::Price];
    auto price = prices.find(stored);
    if (price == prices.end())
        price = prices.insert(stored, FormatPrice(stored));
    return {&entry.id,
            &entry.fields[TListSMSID::Phone],
            &entry.fields[TListSMSID::Status],
            &entry.fields[TListSMSID::SentDate],
            &entry.fields[TListSMSID::DoneDate],
            &price.value(),
            &entry.fields[TListSMSID::Text]};
}

// The amount before the first blank; "," is the separator when the text has one.
double PriceAmount(const QString& price, double unreadable) {
    // Only the text before the first blank is read: for "0.5 credits", "0.5" is handed to
    // ReadServiceNumber.
    bool ok = false;
    const double amount = ReadServiceNumber(price.section(u' ', 0, 0), &ok);
    return ok ? amount : unreadable;
}

} // namespace

// An unreadable current price counts as -1 and an unreadable incoming one as 0. So an empty
// current price is always replaced, and current "2" is replaced by incoming "3" but kept against
// "0" or "abc".
bool SentPriceReplaces(const QString& current, const QString& incoming) {
    const double now = PriceAmount(current, -1);
    const double next = PriceAmount(incoming, 0);
    return now <= 0 || next > 0;
}

// Compared case-insensitively, so "delivered" is final; every other status, the empty one
// included, is asked for again.
bool IsFinalSentStatus(const QString& status) {
    for (const char* final : {"DELIVERED", "INVALID_PHONE_NUMBER", "SPAM"}) {
        if (status.compare(QLatin1StringView(final), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString SentListFilePath(const QString& login) {
    return GetUserDataDir(login) + QStringLiteral("ID.txt");
}

// Tries path.damaged-<time>, then the same name with -2 up to -99; an empty result means every
// name was taken or the rename failed.
QString SetSentListFileAside(const QString& path) {
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int i = 2; i < 100; ++i) {
        const QFileInfo taken(aside);
        // QFileInfo::exists follows links, so a dangling link reads as absent; isSymLink keeps its
        // name from being counted as free.
        if (!taken.exists() && !taken.isSymLink())
            return QDir().rename(path, aside) ? aside : QString();
        aside = stem + u'-' + QString::number(i);
    }
    return {};
}

QString RecordsDueFilePath(const QString& login) {
    return GetUserDataDir(login) + QStringLiteral("Due.json");
}

bool SaveRecordsDue(const QString& path, const QList<TRecordsDue>& due) {
    // An empty list leaves no file; this succeeds when the file is already absent or is removed.
    if (due.isEmpty())
        return !QFile::exists(path) || QFile::remove(path);
    QJsonArray entries;
    for (const TRecordsDue& entry : due) {
        QJsonObject object{{QStringLiteral("id"), entry.id}, {QStringLiteral("text"), entry.text}};
        // Phones and personal values are written only for entries that have personal values.
        if (!entry.personal.isEmpty()) {
            object.insert(QStringLiteral("phones"), QJsonArray::fromStringList(entry.phones));
            object.insert(QStringLiteral("personal"), QJsonArray::fromStringList(entry.personal));
        }
        entries.append(object);
    }
    const QByteArray bytes = QJsonDocument(entries).toJson();
    TSafeSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QList<TRecordsDue> LoadRecordsDue(const QString& path) {
    // A few campaigns' ids and texts; a FIFO, a device or a huge file is refused.
    constexpr qint64 kMaxDueBytes = qint64(64) << 20;
    QByteArray bytes;
    // Any read outcome but Ok, like JSON that is not an array, yields an empty list, the same as
    // no file.
    if (ReadRegularFile(path, kMaxDueBytes, bytes) != TFileRead::Ok)
        return {};
    QList<TRecordsDue> due;
    for (const QJsonValue& value : QJsonDocument::fromJson(bytes).array()) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QStringLiteral("id")).toString();
        const auto strings = [&entry](const char* key) {
            QStringList list;
            for (const QJsonValue& item : entry.value(QLatin1StringView(key)).toArray())
                list.append(item.toString());
            return list;
        };
        // Entries without an id are dropped; missing "phones" or "personal" give empty lists.
        if (!id.isEmpty())
            due.append({id, entry.value(QStringLiteral("text")).toString(), strings("phones"),
                        strings("personal")});
    }
    return due;
}

int TListSMSID::List_GetCount() const {
    QMutexLocker lock(&m_csListLock);
    return int(m_lsData.size());
}

int TListSMSID::List_Add(const QString& strID) {
    QMutexLocker lock(&m_csListLock);
    m_lsData.push_back({strID, {}});
    const int index = int(m_lsData.size()) - 1;
    // When the map is not valid nothing is added, as the next IndexOf rebuilds it from every
    // entry.
    if (m_indexValid)
        KeepFirst(m_index, Folded(strID), index); // an earlier entry keeps its place
    return index;
}

// Callers hold m_csListLock. The map is rebuilt over all entries only after ForgetIndex or at
// first use; an unknown id gives -1.
int TListSMSID::IndexOf(const QString& strID) const {
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(qsizetype(m_lsData.size()));
        for (int i = 0; i < int(m_lsData.size()); ++i)
            KeepFirst(m_index, Folded(m_lsData[size_t(i)].id), i);
        m_indexValid = true;
    }
    return m_index.value(Folded(strID), -1);
}

int TListSMSID::List_GetIndexByID(const QString& strID) const {
    QMutexLocker lock(&m_csListLock);
    return IndexOf(strID);
}

// Erasing shifts later entries down one, so stored indices would point one past them; the map is
// cleared rather than patched.
void TListSMSID::ForgetIndex() {
    m_indexValid = false;
    m_index.clear();
}

void TListSMSID::List_Clear() {
    QMutexLocker lock(&m_csListLock);
    m_lsData.clear();
    ForgetIndex();
}

void TListSMSID::List_Delete(int iItem) {
    QMutexLocker lock(&m_csListLock);
    if (iItem < 0 || iItem >= int(m_lsData.size()))
        return;
    m_lsData.erase(m_lsData.begin() + iItem);
    ForgetIndex();
}

void TListSMSID::List_Delete(const QString& strID) {
    QMutexLocker lock(&m_csListLock);
    // Only the first entry with that id (case-insensitively) goes; later duplicates stay.
    const int index = IndexOf(strID);
    if (index < 0)
        return;
    m_lsData.erase(m_lsData.begin() + index);
    ForgetIndex();
}

QString TListSMSID::List_GetID(int iItem) const {
    QMutexLocker lock(&m_csListLock);
    // An index out of range gives an empty id rather than failing.
    return iItem >= 0 && iItem < int(m_lsData.size()) ? m_lsData[size_t(iItem)].id : QString();
}

bool TListSMSID::List_SetID(int iItem, const QString& strNewID) {
    QMutexLocker lock(&m_csListLock);
    if (iItem < 0 || iItem >= int(m_lsData.size()))
        return false;
    m_lsData[size_t(iItem)].id = strNewID;
    ForgetIndex();
    return true;
}

QString TListSMSID::Get(int iItem, TField field) const {
    QMutexLocker lock(&m_csListLock);
    if (iItem < 0 || iItem >= int(m_lsData.size()))
        return {};
    return m_lsData[size_t(iItem)].fields[field];
}

QString TListSMSID::Get(const QString& strID, TField field) const {
    QMutexLocker lock(&m_csListLock);
    const int index = IndexOf(strID);
    return index < 0 ? QString() : m_lsData[size_t(index)].fields[field];
}

// Callers hold the lock and have checked the index.
void TListSMSID::SetPriceAt(int iItem, const QString& value) {
    QString& price = m_lsData[size_t(iItem)].fields[Price];
    if (SentPriceReplaces(price, value))
        price = value;
}

void TListSMSID::Set(int iItem, TField field, const QString& value) {
    QMutexLocker lock(&m_csListLock);
    if (iItem < 0 || iItem >= int(m_lsData.size()))
        return;
    // Prices pass through SentPriceReplaces, so an unreadable or zero reply never overwrites a
    // known positive price.
    if (field == Price)
        SetPriceAt(iItem, value);
    else
        m_lsData[size_t(iItem)].fields[field] = value;
}

void TListSMSID::Set(const QString& strID, TField field, const QString& value) {
    QMutexLocker lock(&m_csListLock);
    const int index = IndexOf(strID);
    if (index < 0)
        return;
    if (field == Price)
        SetPriceAt(index, value);
    else
        m_lsData[size_t(index)].fields[field] = value;
}

// clang-format off
QString TListSMSID::List_GetPhone(int i) const { return Get(i, Phone); }
QString TListSMSID::List_GetStatus(int i) const { return Get(i, Status); }
QString TListSMSID::List_GetSentDate(int i) const { return Get(i, SentDate); }
QString TListSMSID::List_GetDoneDate(int i) const { return Get(i, DoneDate); }
QString TListSMSID::List_GetText(int i) const { return Get(i, Text); }
// Prices are stored as received and formatted only when read.
QString TListSMSID::List_GetPrice(int i) const { return FormatPrice(Get(i, Price)); }
QString TListSMSID::List_GetPhone(const QString& id) const { return Get(id, Phone); }
QString TListSMSID::List_GetStatus(const QString& id) const { return Get(id, Status); }
QString TListSMSID::List_GetSentDate(const QString& id) const { return Get(id, SentDate); }
QString TListSMSID::List_GetDoneDate(const QString& id) const { return Get(id, DoneDate); }
QString TListSMSID::List_GetText(const QString& id) const { return Get(id, Text); }
QString TListSMSID::List_GetPrice(const QString& id) const { return FormatPrice(Get(id, Price)); }
void TListSMSID::List_SetPhone(int i, const QString& v) { Set(i, Phone, v); }
void TListSMSID::List_SetStatus(int i, const QString& v) { Set(i, Status, v); }
void TListSMSID::List_SetSentDate(int i, const QString& v) { Set(i, SentDate, v); }
void TListSMSID::List_SetDoneDate(int i, const QString& v) { Set(i, DoneDate, v); }
void TListSMSID::List_SetText(int i, const QString& v) { Set(i, Text, v); }
void TListSMSID::List_SetPrice(int i, const QString& v) { Set(i, Price, v); }
void TListSMSID::List_SetPhone(const QString& id, const QString& v) { Set(id, Phone, v); }
void TListSMSID::List_SetStatus(const QString& id, const QString& v) { Set(id, Status, v); }
void TListSMSID::List_SetSentDate(const QString& id, const QString& v) { Set(id, SentDate, v); }
void TListSMSID::List_SetDoneDate(const QString& id, const QString& v) { Set(id, DoneDate, v); }
void TListSMSID::List_SetText(const QString& id, const QString& v) { Set(id, Text, v); }
void TListSMSID::List_SetPrice(const QString& id, const QString& v) { Set(id, Price, v); }
// clang-format on

bool TListSMSID::List_SaveTo(const QString& strFAddr, TSentListFile* result) const {
    // m_saveLock lets one save run at a time. The list lock is held only while the text is built
    // and is released before the file is written, so the list may change during the write.
    QMutexLocker saving(&m_saveLock);
    QString text;
    {
        QMutexLocker lock(&m_csListLock);
        QHash<QString, QString> prices;
        // The size first: a list the reader would refuse is not written at all.
        std::vector<bool> escaped(m_lsData.size());
        qsizetype chars = 1; // the byte-order mark
        for (size_t i = 0; i < m_lsData.size(); ++i) {
            qsizetype extra = 0;
            for (const QString* field : LineFields(m_lsData[i], prices)) {
                // Each field is followed by its ";".
                chars += field->size() + 1;
                extra += EscapedCount(*field);
            }
            escaped[i] = extra > 0;
            // Two for CR LF; an escaped line adds its extra characters and "\E;". Fields of 20
            // characters with one ";" in the text: 20 + 7 + 2 + 1 + 3 = 33 characters, 66 bytes.
            chars += 2 + (escaped[i] ? extra + kEscapedMark.size() + 1 : 0);
            // Counting stops once past the cap; the check after the loop then refuses the save.
            if (chars * 2 > kMaxFileBytes)
                break;
        }
        if (chars * 2 > kMaxFileBytes)
            return Finish(result, TSentListFile::TooLarge);
        // The computed size is exact, so building the text never reallocates.
        text.reserve(chars);
        // Written little-endian this becomes FF FE, the mark List_LoadFrom looks for.
        text += QChar(0xFEFF);
        for (size_t i = 0; i < m_lsData.size(); ++i) {
            for (const QString* field : LineFields(m_lsData[i], prices)) {
                if (escaped[i])
                    AppendEscaped(text, *field);
                else
                    text += *field;
                text += u';';
            }
            if (escaped[i])
                text += kEscapedMark + u';';
            text += QLatin1StringView("\r\n");
        }
    }
    TSafeSaveFile file(strFAddr);
    if (!file.open(QIODevice::WriteOnly))
        return Finish(result, TSentListFile::Unwritable);
    QByteArray bytes;
    // On little-endian hosts the string's memory already holds the file's bytes and is wrapped
    // without copying; text outlives bytes.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        bytes =
            QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        bytes.resize(text.size() * 2);
        // Big-endian hosts swap every unit into a buffer of their own.
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    }
    const bool written = file.write(bytes) == bytes.size() && file.commit();
    return Finish(result, written ? TSentListFile::Ok : TSentListFile::Unwritable);
}

bool TListSMSID::List_LoadFrom(const QString& strFAddr, TSentListFile* result) {
    // An empty path is reported as a missing file.
    if (strFAddr.isEmpty())
        return Finish(result, TSentListFile::Missing);
    QByteArray bytes;
    switch (ReadRegularFile(strFAddr, kMaxFileBytes, bytes)) {
    case TFileRead::Ok:
        break;
    case TFileRead::Missing:
        return Finish(result, TSentListFile::Missing);
    case TFileRead::TooLarge:
        return Finish(result, TSentListFile::TooLarge);
    case TFileRead::NotRegular:
    case TFileRead::Failed:
        return Finish(result, TSentListFile::Unreadable);
    }
    bool damaged = false;
    QString text;
    // Little-endian UTF-16 is decoded directly: 11 bytes give (11 - 2) / 2 = 4 characters, and the
    // odd byte marks the file damaged.
    if (bytes.startsWith("\xFF\xFE")) {
        // An odd last byte is half a character: the file was cut short.
        damaged = bytes.size() % 2 != 0;
        text.resize((bytes.size() - 2) / 2);
        qFromLittleEndian<char16_t>(bytes.constData() + 2, text.size(), text.data());
    } else {
        // Big-endian UTF-16 has zero bytes of its own; its NULs are found below.
        if (!bytes.startsWith("\xFE\xFF"))
            damaged = DropZeroedLines(bytes);
        text = DecodeText(bytes);
    }
    // The raw bytes are freed before the lines are split.
    bytes.clear();
    // Lines end with CR LF; a bare LF inside an old file's text stays in it.
    const QStringView all(text);
    // If CR LF appears anywhere it ends lines; otherwise LF does and a CR left at a line's end is
    // chopped.
    const bool crlf = all.contains(QLatin1StringView("\r\n"));
    const QLatin1StringView lineEnd = crlf ? QLatin1StringView("\r\n") : QLatin1StringView("\n");

    QMutexLocker lock(&m_csListLock);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(lineEnd, start);
        if (end < 0)
            end = all.size();
        QStringView line = all.mid(start, end - start);
        start = end + lineEnd.size();
        if (!crlf && line.endsWith(u'\r'))
            line.chop(1);
        // The writer ends each field with ";"; dropping the last one leaves an escaped line
        // splitting into exactly eight parts.
        if (line.endsWith(u';'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // The writer never leaves a NUL in a line: a zeroed block took it.
        if (line.contains(QChar(0))) {
            damaged = true;
            continue;
        }
        const QList<QStringView> parts = line.split(u';');
        TEntry entry;
        // Only an eighth part equal to the mark selects unescaping; such lines split safely, as
        // their ";" were written as "\s".
        if (parts.size() == 8 && parts[7] == kEscapedMark) {
            entry.id = Unescaped(parts[0]);
            for (int f = 0; f < FieldCount; ++f)
                entry.fields[size_t(f)] = Unescaped(parts[f + 1]);
        } else {
            // Plain lines: the text is the last field, so a ";" written inside it
            // by an older version comes back by joining what follows.
            entry.id = parts[0].toString();
            // Short lines leave their missing fields empty.
            for (int f = 0; f < FieldCount && f + 1 < parts.size(); ++f)
                entry.fields[size_t(f)] = parts[f + 1].toString();
            if (parts.size() > 1 + FieldCount) {
                QString& message = entry.fields[Text];
                // A text "a;b" written plainly splits into "a" and "b" and is joined back to
                // "a;b".
                for (qsizetype p = 1 + FieldCount; p < parts.size(); ++p)
                    message += u';' + parts[p].toString();
            }
        }
        // Loading appends to whatever the list already holds; it does not clear it.
        m_lsData.push_back(std::move(entry));
        if (m_indexValid)
            KeepFirst(m_index, Folded(m_lsData.back().id), int(m_lsData.size()) - 1);
    }
    // A damaged file still keeps the lines it read; only the result is Damaged.
    return Finish(result, damaged ? TSentListFile::Damaged : TSentListFile::Ok);
}

void TListSMSID::List_Swap(TListSMSID& other) {
    if (&other == this)
        return;
    // Both mutexes are taken together without deadlock in either order; a self-swap returned
    // above, as the one mutex would be locked twice.
    std::scoped_lock lock(m_csListLock, other.m_csListLock);
    m_lsData.swap(other.m_lsData);
    ForgetIndex();
    other.ForgetIndex();
}

std::vector<TListSMSID::TEntry> TListSMSID::List_GetEntries(qsizetype from, qsizetype count) const {
    QMutexLocker lock(&m_csListLock);
    const auto size = qsizetype(m_lsData.size());
    // From 6 and count 10 over 8 entries: first 6, last 6 + min(10, 2) = 8, so two copies are
    // returned.
    const qsizetype first = std::clamp<qsizetype>(from, 0, size);
    const qsizetype last = first + std::clamp<qsizetype>(count, 0, size - first);
    return {m_lsData.begin() + first, m_lsData.begin() + last};
}

void TListSMSID::List_PrepareIndex() const {
    QMutexLocker lock(&m_csListLock);
    // Looking up an empty id makes IndexOf rebuild the map now, so later lookups skip that cost.
    IndexOf(QString());
}

// Appends to lsRes without clearing it, in list order, duplicates included.
void TListSMSID::List_GetUncheckedID(QStringList& lsRes) const {
    QMutexLocker lock(&m_csListLock);
    for (const TEntry& entry : m_lsData) {
        if (!IsFinalSentStatus(entry.fields[Status]))
            lsRes.append(entry.id);
    }
}

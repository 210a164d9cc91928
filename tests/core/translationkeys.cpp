// The texts are collected from the sources: direct LangString calls with
// literal keys, and the helpers and key tables listed below where keys travel
// in variables.
#include "translationkeys.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Root of the source tree, taken from the VELURA_SOURCE_DIR macro; every file the scanner opens
// lies under it, and every place it reports starts with a path relative to it.
const QString kSourceDir = QStringLiteral(VELURA_SOURCE_DIR);

// Section and key as the lookup matches them: without regard to case.
QString Id(const QString& section, const QString& key) {
    // Lowercasing both parts makes "Statistics/Status0" and "statistics/status0" the same id,
    // which is how ReadLanguageFile stores TLanguageFile::ids, so the two sides compare directly.
    return section.toLower() + u'/' + key.toLower();
}

// Where keys do not stand as literals in a LangString call: the call shape of
// a helper or the rows of a key table. `section` is used when the pattern
// captures none; a pattern may capture a constant's name as "const".
struct TKeyShape {
    // Compared for exact equality with the path relative to the source root, such as
    // "src/shell/wndmain.cpp"; a row whose file is never found adds no keys.
    const char* file;
    // Needs a named group "key"; it may also capture "section", or a constant's name as "const",
    // which add resolves in that order before falling back to section.
    const char* pattern;
    // nullptr on rows whose pattern captures the section itself; it then becomes an empty
    // fallback.
    const char* section;
};

// A file may have several rows, so errortexts.cpp yields keys in both ErrorCodes and messages.
// Hits are counted by pattern text, so rows with the same pattern, such as the ReadFailed rows,
// share one count and are reported unused only when none of their files matches.
const TKeyShape kShapes[] = {
    {"src/account/registrationrules.cpp", R"re(\{-\d+, "(?<key>err\d+)")re", "Registration"},
    {"src/addressbooks/bookstore.cpp", R"re(\brefuse\(QStringLiteral\("(?<key>\w+)"\))re",
     "PhoneBook"},
    {"src/fileformats/outsidetext.cpp", R"re(\bErrorText\(QStringLiteral\("(?<key>\w+)"\))re",
     "PhoneBook"},
    {"src/fileformats/spreadsheets/sheetreading.cpp",
     R"re(\bReadFailed\(QStringLiteral\("(?<key>\w+)"\))re", "PhoneBook"},
    {"src/fileformats/spreadsheets/sheetxls.cpp",
     R"re(\bReadFailed\(QStringLiteral\("(?<key>\w+)"\))re", "PhoneBook"},
    {"src/addressbooks/views/addressbookview.cpp", R"re(\bL\("(?<key>[^"]+)")re", "AddressBook"},
    {"src/addressbooks/views/addressbookview.cpp", R"re(\bM\("(?<key>[^"]+)")re", "messages"},
    {"src/addressbooks/views/exceptionsview.cpp", R"re(\bL\("(?<section>\w+)", "(?<key>[^"]+)")re",
     nullptr},
    {"src/addressbooks/views/phonelistview.cpp", R"re(\bL\("(?<section>\w+)", "(?<key>[^"]+)")re",
     nullptr},
    {"src/addressbooks/views/phonelistviewui.cpp", R"re(\bL\("(?<section>\w+)", "(?<key>[^"]+)")re",
     nullptr},
    {"src/messaging/views/checkprice.cpp", R"re(\{"\d+", "(?<key>\w+)")re", "SendSMS"},
    {"src/messaging/views/sendsms.cpp", R"re(\bText\("(?<key>[^"]+)")re", "SendSMS"},
    {"src/messaging/literules.cpp", R"re(\bMessage\("(?<key>[^"]+)")re", "messages"},
    {"src/messaging/views/previewpanel.cpp", R"re(\bText\("(?<key>[^"]+)")re", "messages"},
    {"src/shell/wndmain.cpp", R"re(\bLang\("(?<section>\w+)", "(?<key>[^"]+)")re", nullptr},
    {"src/shell/wndmainsend.cpp", R"re(\bLang\("(?<section>\w+)", "(?<key>[^"]+)")re", nullptr},
    {"src/shell/wndmainkit.cpp", R"re(\bLang\("(?<section>\w+)", "(?<key>[^"]+)")re", nullptr},
    {"src/service/decoders.cpp", R"re(\{"[A-Z_0-9]+", "(?<key>[^"]+)")re", "Statistics"},
    {"src/core/errortexts.cpp", R"re(\{(?<key>-?\d+), (?:"[^"]*"|kNoCode|kBadCode)(?:, true)?\})re",
     "ErrorCodes"},
    {"src/core/errortexts.cpp", R"re(\{-\d, "(?<key>\w+)", ")re", "messages"},
    {"src/shell/mainpro.cpp", R"re(\bOpenLoginLink\("(?<key>\w+)")re", "url"},
    {"src/shell/settingsdialog.cpp", R"re(\{"\w+", "(?<key>\w+)", ")re", "messages"},
    {"src/shell/settingsdialog.cpp", R"re(\{"(?<key>[A-Z]{3})", u")re", "Currency"},
    {"src/statistics/statisticsrules.cpp", R"re(\{\d+, "(?<key>Chart\w+)")re", "Statistics"},
    {"src/statistics/statisticsview.cpp", R"re(\{"(?<key>Period\w+)", ")re", "Statistics"},
};

// Keys a call builds from a literal and a number or a status: every key it can
// build that a language file must hold.
struct TBuiltKeys {
    // Matched, like TKeyShape::file, against the path relative to the source root; a match also
    // keeps that file's variable-key calls out of unlisted.
    const char* file;
    const char* section;
    // Words separated by single spaces; each word becomes one id under section.
    const char* keys;
};

// These ids are added once, after the walk, with the file name alone as their place and no line
// number.
const TBuiltKeys kBuiltKeys[] = {
    {"src/service/decoders.cpp", "Statistics",
     "status0 status1 status2 status3 status4 status5 status6 status7 status8 status9 status10"},
    {"src/addressbooks/views/addressbookview.cpp", "AddressBook",
     "column0 column1 column2 column3 column4 column5"},
    {"src/statistics/reportwindow.cpp", "messages",
     "Report_0 Report_SENT Report_DELIVERED Report_NOT_DELIVERED Report_INVALID_PHONE_NUMBER "
     "Report_SPAM"},
};

// Files whose variable keys come from outside (the service's currency codes,
// any service error code, a control's name): nothing to list.
const char* const kOpenKeys[] = {
    "src/core/veluralng.h",
    "src/core/veluralng.cpp",
    "src/core/plugin/pluginlang.cpp",
    "src/core/langtext.h",
    "src/widgets/translateform.cpp",
    "src/service/money.cpp",
    "src/messaging/views/checkprice.cpp",
    "src/shell/mainpro.cpp",
    "src/addressbooks/views/bookviewkit.cpp",
    "src/addressbooks/bookdialogs/bookdialogs.cpp",
    "src/core/errortexts.cpp",
    "src/shell/wndmain.cpp",
    "src/shell/wndmainbooks.cpp",
    "src/shell/wndmainkit.cpp",
};

// A LangString call whose key is a literal.
const QRegularExpression kDirect(QStringLiteral(
    R"re(LangString\(\s*(?:QStringLiteral\("(?<section>[^"]+)"\)|(?<const>k\w+)),\s*QStringLiteral\("(?<key>[^"]*)"\)\s*,)re"));
// A LangCount call whose key is a literal: it looks up the key's three forms.
const QRegularExpression kCount(QStringLiteral(
    R"re(LangCount\(\s*(?:QStringLiteral\("(?<section>[^"]+)"\)|(?<const>k\w+)),\s*QStringLiteral\("(?<key>[^"]*)"\)\s*,)re"));
// Each LangCount match adds one id per form, so key "sms" in section "Send" gives send/sms.one,
// send/sms.few and send/sms.many.
const QStringList kCountForms = {QStringLiteral(".one"), QStringLiteral(".few"),
                                 QStringLiteral(".many")};
// Matches every LangString( call whatever its arguments; offsets that kDirect also matched are
// literal calls, and the others are calls with variable keys.
const QRegularExpression kAnyCall(QStringLiteral(R"re(\bLangString\()re"));
// The shared helpers: LangText("section", "key", ...), and the calls of a
// section's object declared as `const TLangSection Name("section");`.
const QRegularExpression
    kTextCall(QStringLiteral(R"re(\bLangText\(\s*"(?<section>[^"]+)",\s*"(?<key>[^"]*)"\s*,)re"));
// Plays the same role for LangText that kAnyCall plays for LangString.
const QRegularExpression kAnyTextCall(QStringLiteral(R"re(\bLangText\()re"));
// The captured name is then treated as a helper of its own: calls to it elsewhere in the same file
// are read with the captured section.
const QRegularExpression
    kSectionObject(QStringLiteral(R"re(\bTLangSection\s+(?<name>\w+)\("(?<value>[^"]*)"\))re"));
// const QString kSection = QStringLiteral("...");
const QRegularExpression
    kConstant(QStringLiteral(R"re(\b(?<name>k\w+)\s*=\s*QStringLiteral\("(?<value>[^"]*)"\))re"));

int LineOf(const QString& text, qsizetype offset) {
    return int(QStringView(text).first(offset).count(u'\n')) + 1;
}

} // namespace

// The same reading rules as the program's: trimmed lines, ';' comments,
// "[section]" headers, "key=value" entries.
TLanguageFile ReadLanguageFile(const QString& language) {
    TLanguageFile result;
    // The language name picks the file: "en" reads resources/veluralng/en.vlng under the source
    // root.
    QFile file(kSourceDir + QStringLiteral("/resources/veluralng/") + language +
               QStringLiteral(".vlng"));
    // A missing or unreadable file ends the whole test run through qFatal; no empty result is
    // returned.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    // trimmed() leaves U+FEFF in place, so without this a header on the first line would start
    // with it and not be seen as a header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QString section;
    // Splitting on '\n' alone leaves the '\r' of CRLF files at line ends; trimmed() below removes
    // it.
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A header replaces the current section, and its inner text is kept as written, so "[Send
        // SMS]" gives "Send SMS".
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=' and entries before the first header are skipped, so they count neither
        // as ids nor as duplicates.
        if (eq < 0 || section.isEmpty())
            continue;
        const QString id = Id(section, line.left(eq));
        // Each repeat of an id, in any case, is recorded, so three copies of one key add two
        // duplicates.
        if (result.ids.contains(id))
            result.duplicates.append(id);
        result.ids.insert(id);
    }
    return result;
}

TScan ScanSources() {
    TScan scan;
    // Counts matches per pattern text across the whole walk; it is read only after the loop, to
    // find shapes that matched nothing.
    QHash<QString, int> shapeHits;
    // Walks every .cpp and .h under src, subdirectories included; uses and unlisted come out in
    // the iterator's order.
    QDirIterator it(kSourceDir + QStringLiteral("/src"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A relative path such as "src/shell/wndmain.cpp" is what kShapes, kBuiltKeys and
        // kOpenKeys name, and it is the first part of every reported place.
        const QString file = QDir(kSourceDir).relativeFilePath(path);
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        const QString text = QString::fromUtf8(source.readAll());

        // Holds the k-prefixed QStringLiteral constants of this file only, name to text; if a name
        // is defined twice, insert keeps the later value.
        QHash<QString, QString> constants;
        for (const auto& m : kConstant.globalMatch(text))
            constants.insert(m.captured(u"name"), m.captured(u"value"));
        // Resolves the section from the captured section, then from the captured constant's value,
        // then from the fallback. It appends the id, with suffix added to the key, together with
        // "file:line" of the match start.
        const auto add = [&](const QRegularExpressionMatch& m, const QString& section,
                             const QString& suffix = {}) {
            QString s = m.captured(u"section");
            // A constant not defined in this file looks up as empty, so the fallback is used.
            if (s.isEmpty() && m.hasCaptured(u"const"))
                s = constants.value(m.captured(u"const"));
            if (s.isEmpty())
                s = section;
            scan.uses.append({Id(s, m.captured(u"key") + suffix),
                              file + u':' + QString::number(LineOf(text, m.capturedStart()))});
        };

        // direct holds the start offsets of calls whose key was read as a literal, and calls holds
        // those of every call to the same helpers; the offsets in calls but not in direct are the
        // variable-key calls.
        QSet<qsizetype> direct;
        QList<qsizetype> calls;
        for (const auto& m : kDirect.globalMatch(text)) {
            // With an empty fallback, a constant that this file does not define yields an id whose
            // section part is empty.
            add(m, {});
            direct.insert(m.capturedStart());
        }
        for (const auto& m : kAnyCall.globalMatch(text))
            calls.append(m.capturedStart());
        for (const auto& m : kTextCall.globalMatch(text)) {
            add(m, {});
            direct.insert(m.capturedStart());
        }
        for (const auto& m : kAnyTextCall.globalMatch(text))
            calls.append(m.capturedStart());
        // For each `TLangSection Name("section")`, Name("key", ...) is read with that section, and
        // every Name( call is counted as a call.
        for (const auto& object : kSectionObject.globalMatch(text)) {
            const QString name = QRegularExpression::escape(object.captured(u"name"));
            const QString section = object.captured(u"value");
            // A literal first argument followed by a comma is required; Name(variable, ...) does
            // not match and stays among the variable-key calls.
            const QRegularExpression literal(QStringLiteral("\\b") + name +
                                             QStringLiteral(R"re(\(\s*"(?<key>[^"]*)"\s*,)re"));
            for (const auto& m : literal.globalMatch(text)) {
                add(m, section);
                direct.insert(m.capturedStart());
            }
            // The declaration is no lookup.
            direct.insert(object.capturedStart(u"name"));
            for (const auto& m :
                 QRegularExpression(QStringLiteral("\\b") + name + QStringLiteral("\\("))
                     .globalMatch(text))
                calls.append(m.capturedStart());
        }
        // Each literal LangCount call adds one use per form in kCountForms, all at the call's
        // line.
        for (const auto& m : kCount.globalMatch(text))
            for (const QString& form : kCountForms)
                add(m, {}, form);
        // A file named by kShapes, kOpenKeys or kBuiltKeys is taken to account for its own
        // variable keys, so its unmatched calls are not reported.
        bool listed = false;
        for (const TKeyShape& shape : kShapes) {
            if (file != QLatin1String(shape.file))
                continue;
            listed = true;
            const QRegularExpression pattern(QString::fromLatin1(shape.pattern));
            for (const auto& m : pattern.globalMatch(text)) {
                add(m, QString::fromLatin1(shape.section));
                // Every match, in any file the row names, counts towards that pattern text's hits.
                ++shapeHits[QString::fromLatin1(shape.pattern)];
            }
        }
        for (const char* open : kOpenKeys)
            listed = listed || file == QLatin1String(open);
        // The keys it builds are listed below.
        for (const TBuiltKeys& built : kBuiltKeys)
            listed = listed || file == QLatin1String(built.file);
        if (listed)
            continue;
        // Each call offset that no literal pattern matched becomes a "file:line" entry; a line
        // holding two such calls is listed twice.
        for (const qsizetype call : std::as_const(calls))
            if (!direct.contains(call))
                scan.unlisted.append(file + u':' + QString::number(LineOf(text, call)));
    }
    // Added whether or not the walk met the file, with its name as the only place.
    for (const TBuiltKeys& built : kBuiltKeys)
        for (const QString& key : QString::fromLatin1(built.keys).split(u' '))
            scan.uses.append(
                {Id(QString::fromLatin1(built.section), key), QString::fromLatin1(built.file)});
    // A row that matched nothing is reported as "file pattern", so a renamed helper or a changed
    // table shows up instead of quietly adding no keys.
    for (const TKeyShape& shape : kShapes)
        if (shapeHits.value(QString::fromLatin1(shape.pattern)) == 0)
            scan.unusedShapes.append(QString::fromLatin1(shape.file) + u' ' +
                                     QString::fromLatin1(shape.pattern));
    return scan;
}

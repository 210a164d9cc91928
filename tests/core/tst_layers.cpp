// The layers table of docs/architecture.md is the rule: every include under
// src/ and sandbox/ and every link between the project's libraries must be one
// it allows, so the map and the code cannot drift apart.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// One table row. mayInclude holds the backticked folder names from the second column. kind is the
// third column's text, compared against 'views' and 'rules' by tableHoldsTogether and
// linksFollowTheTable.
struct TLayer {
    QStringList mayInclude;
    QString kind;
};
using TLayers = QHash<QString, TLayer>;

// VELURA_SOURCE_DIR is a compile-time string naming the project root; every path read below is
// built from it.
QString SourceDir() {
    return QStringLiteral(VELURA_SOURCE_DIR);
}

// An unreadable file gives an empty string. For the architecture file that surfaces as the 'no
// section' parse error; for a source file, the scan finds no includes in it.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Rows of the table under "## Layers": | `folder` | `a`, `b` or — | kind | holds |.
TLayers ParseLayers(const QString& markdown, QStringList* errors) {
    TLayers layers;
    // The section runs from the '## Layers' heading to the next '## ' heading. If none follows,
    // end is -1 and mid receives a negative length, which takes the rest of the text.
    const qsizetype start = markdown.indexOf(QStringLiteral("\n## Layers"));
    if (start < 0) {
        errors->append(QStringLiteral("no \"## Layers\" section"));
        return layers;
    }
    const qsizetype end = markdown.indexOf(QStringLiteral("\n## "), start + 1);
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    for (const QString& line : markdown.mid(start, end - start).split(u'\n')) {
        // Only rows whose first cell starts with a backtick count, which skips the header and the
        // separator line. A row with fewer than six cells, such as one missing its trailing pipe,
        // is ignored.
        const QStringList cells = line.split(u'|');
        // "", folder, may include, kind, holds, ""
        if (cells.size() < 6 || !cells.at(1).trimmed().startsWith(u'`'))
            continue;
        // Only the first backticked name in the folder cell is taken. A repeated folder is
        // reported, and its later row replaces the earlier one.
        const QString folder = code.match(cells.at(1)).captured(1);
        if (layers.contains(folder))
            errors->append(QStringLiteral("%1 has two rows").arg(folder));
        TLayer layer;
        // Every backticked name in the second cell is a folder this one may include. A cell
        // holding only a dash yields an empty list, allowing nothing but the folder itself.
        for (auto it = code.globalMatch(cells.at(2)); it.hasNext();)
            layer.mayInclude.append(it.next().captured(1));
        layer.kind = cells.at(3).trimmed();
        layers.insert(folder, layer);
    }
    if (layers.isEmpty())
        errors->append(QStringLiteral("the layers section has no table"));
    return layers;
}

// A folder may always include from itself. An unknown 'from' gets a default TLayer with an empty
// list, so only its self-includes pass.
bool Allowed(const TLayers& layers, const QString& from, const QString& to) {
    return from == to || layers.value(from).mayInclude.contains(to);
}

// What is wrong with one include line of a file in `folder`; empty when nothing.
QString CheckInclude(const TLayers& layers, const QString& folder, const QString& included) {
    // The target folder is everything before the last slash, e.g.
    // 'addressbooks/views/bookviewkit.h' gives 'addressbooks/views'. A sub-folder is therefore a
    // layer of its own, not part of its parent.
    const qsizetype slash = included.lastIndexOf(u'/');
    if (slash < 0)
        return {}; // beside the file
    const QString target = included.left(slash);
    // An unknown target is reported before any edge is checked, so the message names the folder
    // rather than an edge.
    if (!layers.contains(target))
        return QStringLiteral("%1 has no row in the layers table").arg(target);
    if (!Allowed(layers, folder, target))
        return QStringLiteral("%1 -> %2").arg(folder, target);
    return {};
}

// Folder of a file relative to the project root, as includes name it: the
// part after "src/", or the sandbox's own folder.
QString IncludeFolder(const QString& relativePath) {
    // 'src/addressbooks/phonebook/phonebookwindow.cpp' gives 'addressbooks/phonebook', while
    // 'sandbox/sandboxserver.cpp' keeps 'sandbox', so sandbox files form a layer of their own.
    QString folder = QFileInfo(relativePath).path();
    if (folder.startsWith(QStringLiteral("src/")))
        folder.remove(0, 4);
    return folder;
}

// Walks src and sandbox recursively for the given file patterns and returns paths relative to the
// root. They are sorted so failure reports come out in a stable order.
QStringList SourceFiles(const QStringList& nameFilters) {
    QStringList files;
    const QDir root(SourceDir());
    for (const QString& top : {QStringLiteral("src"), QStringLiteral("sandbox")}) {
        QDirIterator it(root.filePath(top), nameFilters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(root.relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// Words of the command calls `name(...)` in a CMake text, comments left out.
QList<QStringList> CMakeCalls(const QString& text, const QString& name) {
    // Text from each '#' to the end of its line is cut first, so a commented-out call is not read.
    QString code;
    for (const QString& line : text.split(u'\n'))
        code += line.section(u'#', 0, 0) + u'\n';
    QList<QStringList> calls;
    // The words of a call are whatever lies between 'name(' and the first ')', split on
    // whitespace. \b keeps 'add_library' from matching inside 'velura_add_library', because '_' is
    // a word character.
    const QRegularExpression call(QStringLiteral("\\b%1\\(([^)]*)\\)").arg(name));
    for (auto it = call.globalMatch(code); it.hasNext();)
        calls.append(it.next().captured(1).split(QRegularExpression(QStringLiteral("\\s+")),
                                                 Qt::SkipEmptyParts));
    return calls;
}

} // namespace

// m_layers is parsed once in initTestCase and only read by every later slot.
class TstLayers : public QObject {
    Q_OBJECT
    TLayers m_layers;

private Q_SLOTS:
    // Any parse error fails initTestCase, which makes QTest skip every later slot, so no check
    // runs against a half-read table.
    void initTestCase() {
        QStringList errors;
        m_layers =
            ParseLayers(ReadText(SourceDir() + QStringLiteral("/docs/architecture.md")), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    }

    // The table itself: every folder it names has a row, the edges run one way,
    // views never reach into another views folder, and rules reach only rules.
    void tableHoldsTogether() {
        QStringList wrong;
        for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it) {
            for (const QString& to : it->mayInclude) {
                // value() on an unknown name gives an empty TLayer whose kind matches neither
                // 'views' nor 'rules'; the contains check reports that case first.
                const TLayer target = m_layers.value(to);
                if (!m_layers.contains(to))
                    wrong.append(QStringLiteral("%1 names %2, which has no row").arg(it.key(), to));
                else if (it->kind == u"views" && target.kind == u"views")
                    wrong.append(QStringLiteral("views %1 -> views %2").arg(it.key(), to));
                else if (it->kind == u"rules" && target.kind != u"rules")
                    wrong.append(
                        QStringLiteral("rules %1 -> %2 %3").arg(it.key(), target.kind, to));
            }
        }
        // Kahn's order: what is left over sits on a cycle.
        QHash<QString, int> pending;
        // Each folder starts with the count of folders it may include. A folder with a count of
        // zero is removed, and every folder naming it loses one. For example, a folder with no
        // edges goes first, so a folder allowed only that one reaches zero and goes on a later
        // pass. A name with no row is never removed, so a folder naming it also stays pending.
        for (auto it = m_layers.cbegin(); it != m_layers.cend(); ++it)
            pending.insert(it.key(), int(it->mayInclude.size()));
        for (bool progress = true; progress;) {
            progress = false;
            for (auto it = pending.begin(); it != pending.end();) {
                if (it.value() > 0) {
                    ++it;
                    continue;
                }
                const QString done = it.key();
                // erase returns the next iterator, so the walk continues over the same hash
                // without skipping an entry.
                it = pending.erase(it);
                progress = true;
                for (auto other = pending.begin(); other != pending.end(); ++other)
                    if (m_layers.value(other.key()).mayInclude.contains(done))
                        --other.value();
            }
        }
        if (!pending.isEmpty())
            wrong.append(QStringLiteral("cycle among ") + QStringList(pending.keys()).join(u' '));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    // The checker on lines that break the rules and lines that keep them.
    void checker_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("included");
        QTest::addColumn<QString>("fault");
        QTest::newRow("down") << "src/messaging/sendrules.cpp"
                              << "core/settings.h"
                              << "";
        QTest::newRow("own folder") << "src/service/decoders.cpp"
                                    << "service/records.h"
                                    << "";
        QTest::newRow("beside the file") << "src/account/registrationrules.cpp"
                                         << "callingcodes.inc"
                                         << "";
        QTest::newRow("widgets into service") << "src/widgets/statusline.cpp"
                                              << "service/records.h"
                                              << "widgets -> service";
        QTest::newRow("up") << "src/core/settings.cpp"
                            << "shell/mainpro.h"
                            << "core -> shell";
        QTest::newRow("views into views") << "src/addressbooks/phonebook/phonebookwindow.cpp"
                                          << "addressbooks/views/bookviewkit.h"
                                          << "addressbooks/phonebook -> addressbooks/views";
        QTest::newRow("sub-folder is its own layer") << "src/addressbooks/bookstore.cpp"
                                                     << "addressbooks/views/bookviewkit.h"
                                                     << "addressbooks -> addressbooks/views";
        QTest::newRow("sandbox into src") << "sandbox/sandboxserver.cpp"
                                          << "core/settings.h"
                                          << "sandbox -> core";
        QTest::newRow("unknown folder") << "src/cli/main.cpp"
                                        << "nowhere/x.h"
                                        << "nowhere has no row in the layers table";
    }
    void checker() {
        QFETCH(QString, file);
        QFETCH(QString, included);
        QFETCH(QString, fault);
        QCOMPARE(CheckInclude(m_layers, IncludeFolder(file), included), fault);
    }

    // A folder with no row would still pass its own includes, since Allowed accepts from == to, so
    // each folder holding a .h or .cpp is required to appear in the table here.
    void everyFolderHasARow() {
        QSet<QString> missing;
        for (const QString& file : SourceFiles({QStringLiteral("*.h"), QStringLiteral("*.cpp")}))
            if (!m_layers.contains(IncludeFolder(file)))
                missing.insert(IncludeFolder(file));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(u'\n')));
    }

    void includesFollowTheTable() {
        // Only quoted includes are checked; angle-bracket includes of Qt and the standard library
        // fall outside the table.
        static const QRegularExpression include(
            QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
        QStringList wrong;
        // seen counts the matched include lines, so an empty or wrong source root, which would
        // leave nothing to fail, is caught by the final check.
        qsizetype seen = 0;
        for (const QString& file : SourceFiles({QStringLiteral("*.h"), QStringLiteral("*.cpp")})) {
            const QStringList lines = ReadText(SourceDir() + u'/' + file).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const QRegularExpressionMatch m = include.match(lines.at(i));
                if (!m.hasMatch())
                    continue;
                ++seen;
                const QString fault = CheckInclude(m_layers, IncludeFolder(file), m.captured(1));
                if (!fault.isEmpty())
                    wrong.append(QStringLiteral("%1:%2: %3 (%4)")
                                     .arg(file)
                                     .arg(i + 1)
                                     .arg(fault, m.captured(1)));
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QVERIFY(seen > 100); // the scan read the sources
    }

    // A library links only the libraries of the folders its folder may include,
    // and a library of rules links no widgets.
    void linksFollowTheTable() {
        // The first pass maps every target declared by the four commands to the folder of its
        // CMakeLists.txt, so that a link can later be turned into a folder edge. For example, a
        // target declared in src/core/CMakeLists.txt maps to core.
        const QStringList files = SourceFiles({QStringLiteral("CMakeLists.txt")});
        QHash<QString, QString> folderOf; // target -> folder
        QHash<QString, QString> texts;
        for (const QString& file : files) {
            texts.insert(file, ReadText(SourceDir() + u'/' + file));
            for (const QString& command :
                 {QStringLiteral("velura_add_library"), QStringLiteral("velura_add_plugin"),
                  QStringLiteral("add_library"), QStringLiteral("add_executable")})
                for (const QStringList& words : CMakeCalls(texts.value(file), command))
                    if (!words.isEmpty())
                        folderOf.insert(words.first(), IncludeFolder(file));
        }
        QVERIFY(folderOf.contains(QStringLiteral("velura_core")));
        QStringList wrong;
        // A link is checked against the table only when the library is one of the project's own
        // targets; outside libraries pass, except Qt6::Widgets when the linking folder's kind is
        // rules. The linking folder is the target's own folder, or the file's folder when the
        // target was not declared by the four commands.
        const auto check = [&](const QString& file, const QString& target,
                               const QStringList& libs) {
            const QString from = folderOf.value(target, IncludeFolder(file));
            for (const QString& lib : libs) {
                if (folderOf.contains(lib) && !Allowed(m_layers, from, folderOf.value(lib)))
                    wrong.append(QStringLiteral("%1: %2 links %3 (%4 -> %5)")
                                     .arg(file, target, lib, from, folderOf.value(lib)));
                if (lib == u"Qt6::Widgets" && m_layers.value(from).kind == u"rules")
                    wrong.append(QStringLiteral("%1: %2 of rules links widgets").arg(file, target));
            }
        };
        for (const QString& file : files) {
            for (const QString& command :
                 {QStringLiteral("velura_add_library"), QStringLiteral("velura_add_plugin")})
                for (const QStringList& words : CMakeCalls(texts.value(file), command)) {
                    // For the project's own commands, the words after the LIBS keyword are the
                    // linked libraries. indexOf gives -1 when LIBS is absent, and index 0 would
                    // leave no target name, so only a positive index is used.
                    const qsizetype libs = words.indexOf(QStringLiteral("LIBS"));
                    if (libs > 0)
                        check(file, words.first(), words.mid(libs + 1));
                }
            // target_link_libraries takes its first word as the target. Keywords such as PRIVATE
            // are passed to check too, but they match no target.
            for (const QStringList& words :
                 CMakeCalls(texts.value(file), QStringLiteral("target_link_libraries")))
                if (!words.isEmpty())
                    check(file, words.first(), words.mid(1));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

// Runs without a GUI application object, since this test only reads files.
QTEST_GUILESS_MAIN(TstLayers)
#include "tst_layers.moc"

/*
 * Stores message templates as one text file per template in a per-account folder, and lists, reads
 * and writes those files. A proposed name is checked so that it can only name a file inside that
 * folder. TemplateFilePath runs the check first and returns an empty path for a refused name.
 * ReadTemplate records which leading marker bytes the file started with. Passing that encoding to
 * WriteTemplate writes the same marker back, so a template keeps the form it was stored in.
 */
#include "messaging/templatefiles.h"

#include "core/paths.h"
#include "core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

const QString kExtension = QStringLiteral(".txt");
constexpr qint64 kMaxTemplateBytes = 1 << 20;
// Bytes a file name may take on the usual Linux file systems.
constexpr qsizetype kMaxNameBytes = 255;

} // namespace

QString TemplateFolder(const QString& login) {
    return GetUserDataDir(login) + QStringLiteral("Template");
}

bool EnsureTemplateFolder(const QString& login) {
    return MakePrivateFolder(TemplateFolder(login));
}

// Returns a reason key for the first rule that fails, checked in this order: "empty", "dot",
// "char", "long".
QString CheckTemplateName(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("empty");
    // Any leading dot is refused, which also covers hidden-file names.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(u'.'))
        return QStringLiteral("dot");
    // A slash or backslash would reach into another folder, so both are refused along with control
    // and null characters.
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c.isNull())
            return QStringLiteral("char");
    // The limit counts the UTF-8 bytes of the full file name including ".txt". 251 ASCII
    // characters pass (251 + 4 = 255 bytes), while 126 two-byte letters give 256 bytes and are
    // refused.
    if ((name + kExtension).toUtf8().size() > kMaxNameBytes)
        return QStringLiteral("long");
    return {};
}

QString TemplateFilePath(const QString& login, const QString& name) {
    if (!CheckTemplateName(name).isEmpty())
        return {};
    return TemplateFolder(login) + u'/' + name + kExtension;
}

QList<TTemplateInfo> ListTemplates(const QString& login) {
    QList<TTemplateInfo> out;
    const QDir folder(TemplateFolder(login));
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.txt")},
                                                     QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QFileInfo& file : files)
        if (file.fileName().size() > kExtension.size())
            out.append({file.fileName().chopped(kExtension.size()), file.lastModified()});
    return out;
}

QStringList ListTemplateNames(const QString& login) {
    QStringList names;
    for (const TTemplateInfo& t : ListTemplates(login))
        names.append(t.name);
    return names;
}

TTemplateText ReadTemplate(const QString& path) {
    TTemplateText out;
    QByteArray bytes;
    if (ReadRegularFile(path, kMaxTemplateBytes, bytes) != TFileRead::Ok)
        return out;
    // A file that was read counts as ok even when it is empty.
    out.ok = true;
    // The leading marker bytes, if any, decide the recorded encoding. A file without them stays at
    // the default Utf8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        out.encoding = TTemplateEncoding::Utf8Bom;
    else if (bytes.startsWith("\xFF\xFE"))
        out.encoding = TTemplateEncoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        out.encoding = TTemplateEncoding::Utf16BE;
    out.lines = SplitTextLines(DecodeText(bytes));
    return out;
}

bool WriteTemplate(const QString& path, const QString& text, TTemplateEncoding encoding) {
    // The text is split into lines again and joined with CR LF, so every line of the file ends the
    // same way.
    const QString body = SplitTextLines(text).join(QStringLiteral("\r\n"));
    QByteArray bytes;
    switch (encoding) {
    case TTemplateEncoding::Utf8:
        bytes = body.toUtf8();
        break;
    case TTemplateEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + body.toUtf8();
        break;
    case TTemplateEncoding::Utf16LE:
        bytes = QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE)(body);
        break;
    case TTemplateEncoding::Utf16BE:
        bytes = QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE)(body);
        break;
    }
    // commit is reached only after open succeeded and every byte was written; otherwise the
    // function returns false.
    TSafeSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString TemplateListText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u' ';
    return text;
}

/*
 * Asks for a phone list file to open or save. It starts in the last list folder when that folder
 * still exists and remembers the folder of the file chosen. The filter index is counted from 1
 * both ways: it picks the filter shown first and is returned for the filter chosen.
 */
#include "addressbooks/importpreview/listfiledialog.h"

#include "core/settings.h"
#include "fileformats/phonelistio.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

TListFileChoice AskListFile(QWidget* parent, const QString& title, const QString& filter,
                            int filterIndex, bool save) {
    const QStringList filters = QtFileFilter(filter).split(QStringLiteral(";;"));
    // An index out of range, 0 included, falls back to the first filter.
    QString chosen = filters.value(filterIndex - 1, filters.value(0));
    const QString& folder = Settings().sListFolder;
    const QString start = !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
    const QString joined = filters.join(QStringLiteral(";;"));
    // When saving, the dialog does not ask before overwriting a file.
    const QString path = save ? QFileDialog::getSaveFileName(parent, title, start, joined, &chosen,
                                                             QFileDialog::DontConfirmOverwrite)
                              : QFileDialog::getOpenFileName(parent, title, start, joined, &chosen);
    if (path.isEmpty())
        return {};
    Settings().sListFolder = QFileInfo(path).absolutePath();
    // A chosen filter not in the list gives -1 from indexOf, and so 0 here.
    return {path, int(filters.indexOf(chosen)) + 1};
}

} // namespace

TListFileChoice AskOpenListFile(QWidget* parent, const QString& title) {
    return AskListFile(parent, title, PhoneListFilter(), 1, false);
}

TListFileChoice AskSaveListFile(QWidget* parent, const QString& title, int filterIndex) {
    return AskListFile(parent, title, PhoneListSaveFilter(), filterIndex, true);
}

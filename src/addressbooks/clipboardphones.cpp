#include "clipboardphones.h"

#include "phonelistio.h"
#include "textfile.h"

#include <QClipboard>
#include <QGuiApplication>

QStringList ReadPhonesFromClipboard() {
    return ReadPhonesFromLines(SplitTextLines(QGuiApplication::clipboard()->text()));
}

#include "addressbooks/clipboardphones.h"

#include "addressbooks/phonelistio.h"

#include <QClipboard>
#include <QGuiApplication>

QStringList ReadPhonesFromClipboard() {
    return ReadPhonesFromCsvText(QGuiApplication::clipboard()->text());
}

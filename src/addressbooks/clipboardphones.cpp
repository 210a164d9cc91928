#include "clipboardphones.h"

#include "phonelistio.h"

#include <QClipboard>
#include <QGuiApplication>

QStringList ReadPhonesFromClipboard() {
    return ReadPhonesFromCsvText(QGuiApplication::clipboard()->text());
}

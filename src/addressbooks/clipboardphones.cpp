/*
 * Reads phones from the clipboard's text with the CSV phone-list reader.
 */
#include "addressbooks/clipboardphones.h"

#include "fileformats/phonelistio.h"

#include <QClipboard>
#include <QGuiApplication>

QStringList ReadPhonesFromClipboard() {
    return ReadPhonesFromCsvText(QGuiApplication::clipboard()->text());
}

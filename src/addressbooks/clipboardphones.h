#pragma once

#include <QStringList>

// Phones of the clipboard's text, as a text file's lines give them.
QStringList ReadPhonesFromClipboard();

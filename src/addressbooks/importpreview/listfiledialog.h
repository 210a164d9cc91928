#pragma once

#include <QString>

class QWidget;

// The open and save dialogs of every phone list import and export: the
// filters of phonelistio.h, starting in the folder of the last list opened or
// saved, which they remember.
struct TListFileChoice {
    QString path;        // empty when the user cancelled
    int filterIndex = 0; // 1-based, of the filter chosen
};

TListFileChoice AskOpenListFile(QWidget* parent, const QString& title);
// `filterIndex` is chosen first. The dialog does not ask about an existing
// file: the caller does, for the name ChooseExportKind makes of it.
TListFileChoice AskSaveListFile(QWidget* parent, const QString& title, int filterIndex = 1);

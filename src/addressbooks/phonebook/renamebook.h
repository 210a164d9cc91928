#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a book's new name, or, in "new" mode, for the name of a new book
// (the old name is then hidden). The typed name is cleaned of the characters a
// file name cannot hold while the user types.
class TfRenameBook : public QDialog {
    Q_OBJECT
public:
    TfRenameBook(const QString& caption, const QString& oldName, bool newMode,
                 QWidget* parent = nullptr);

    QString newName() const;

private:
    QLabel* lbInfo;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    QPushButton* btOK;
    QPushButton* btCancel;
};

/*
 * Builds the dialog that asks for a book name: a read-only field with the old name, which is
 * hidden in new mode, an editable field for the new name, and OK and Cancel wired to accept and
 * reject. Each user edit is passed through SanitizeBookName and replaced when it changes, and
 * newName returns the field trimmed.
 */
#include "addressbooks/phonebook/renamebook.h"

#include "addressbooks/bookstore.h"
#include "widgets/translateform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfRenameBook::TfRenameBook(const QString& caption, const QString& oldName, bool newMode,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("fRenameBook"));
    auto* layout = new QVBoxLayout(this);
    lbInfo = new QLabel(QStringLiteral("Enter a new name of the book:"), this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    edFrom = new QLineEdit(oldName, this);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edFrom->setReadOnly(true);
    edTo = new QLineEdit(this);
    edTo->setObjectName(QStringLiteral("edTo"));
    // The request names the field the new name goes into.
    lbInfo->setBuddy(edTo);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(lbInfo);
    layout->addWidget(edFrom);
    layout->addWidget(edTo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only on user edits, not on setText, so replacing the text here does not
    // trigger it again.
    connect(edTo, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString clean = SanitizeBookName(text);
        if (clean == text)
            return;
        // setText moves the caret to the end, so its index is saved and put back.
        const int caret = edTo->cursorPosition();
        edTo->setText(clean);
        edTo->setCursorPosition(caret);
    });
    // Translation runs first, so the caption and the name set after it are the ones that stay.
    TranslateForm(this, QStringLiteral("RenameBook"));
    setWindowTitle(caption);
    // New mode starts from NewBookName's suggestion; rename mode starts from the old name, ready
    // to edit.
    edTo->setText(newMode ? NewBookName() : oldName);
    edFrom->setVisible(!newMode);
    // The field is at least 280 pixels wide, or the starting text's width plus 32 when that is
    // wider.
    edTo->setMinimumWidth(std::max(280, fontMetrics().horizontalAdvance(edTo->text()) + 32));
    edTo->selectAll();
    edTo->setFocus();
}

QString TfRenameBook::newName() const {
    // Spaces at either end are dropped, so "  Home " gives "Home".
    return edTo->text().trimmed();
}

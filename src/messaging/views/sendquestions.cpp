/*
 * Asks the two modal questions put before a mailing goes out again, each as a QMessageBox run with
 * exec() until the user answers. The send-again box turns only Yes into true. The
 * rest-or-everything box adds two buttons of its own to a Cancel button and maps the clicked one
 * to the enum.
 */
#include "messaging/views/sendquestions.h"

#include "core/langtext.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

const TLangSection Text("SendSMS");

} // namespace

bool AskSendAgain(QWidget* parent, const TMailingSent& sent) {
    QMessageBox box(QMessageBox::Question, GetWinTitle(), RepeatQuestion(sent),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("boxRepeat"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

TRestOrEverything AskRestOrEverything(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, GetWinTitle(),
                    Text("RestOrAll", "Part of this mailing did not go out. Send only the "
                                      "rest, or the whole mailing again?"),
                    QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("boxRestOrAll"));
    QAbstractButton* rest =
        box.addButton(Text("lblSendRest", "Send the rest"), QMessageBox::AcceptRole);
    QAbstractButton* all =
        box.addButton(Text("SendAll", "Send everything"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // The clicked button is compared by pointer with the two buttons added above; Escape or
    // closing the box yields the Cancel button (or none), so every other way out falls through to
    // Cancel.
    if (box.clickedButton() == rest)
        return TRestOrEverything::Rest;
    if (box.clickedButton() == all)
        return TRestOrEverything::Everything;
    return TRestOrEverything::Cancel;
}

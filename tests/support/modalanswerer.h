/*
 * Answers modal windows for tests: a 20 ms timer polls for the active modal widget, and its ticks
 * run inside the event loop that a modal dialog runs, so code that opens one does not block the
 * test. A message box has its text recorded, onBox called, and then a button pressed. Any other
 * QDialog has its class name recorded and is passed to onDialog, or rejected when none is set.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Answers every modal window as it opens: message boxes with `button` (the
// first of Yes/Ok otherwise), other dialogs rejected. Remembers what it saw.
class TModalAnswerer : public QObject {
public:
    explicit TModalAnswerer(QMessageBox::StandardButton button = QMessageBox::Yes)
        : m_button(button) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                if (onBox)
                    onBox(box);
                // Falls back to Ok, then to the box's first button.
                QAbstractButton* pressed = box->button(m_button);
                if (pressed == nullptr)
                    pressed = box->button(QMessageBox::Ok);
                if (pressed == nullptr)
                    pressed = box->buttons().value(0);
                pressed->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialogs << dialog->metaObject()->className();
                // The dialog stays open unless onDialog closes it, and each later tick records it
                // again.
                if (onDialog)
                    onDialog(dialog);
                else
                    dialog->reject();
            }
        });
        // Polling starts at construction and lasts as long as the object.
        m_timer.start(20);
    }
    QStringList boxes;
    QStringList dialogs;
    std::function<void(QDialog*)> onDialog;
    std::function<void(QMessageBox*)> onBox; // before its button is pressed

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

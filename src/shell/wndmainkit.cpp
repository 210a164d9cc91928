#include "shell/wndmainkit.h"

#include "core/errortexts.h"
#include "core/phonetext.h"
#include "core/settings.h"
#include "core/veluralng.h"
#include "widgets/workingcolor.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace wndmain {

QString Lang(const char* section, const char* key, const char* def) {
    return LangString(QString::fromLatin1(section), QString::fromLatin1(key),
                      QString::fromUtf8(def));
}

bool HasAccount() {
    const TSettings& s = Settings();
    return !s.sName.isEmpty() && (!s.sPassword.isEmpty() || s.PasswordInKeyring());
}

QString WinTitle() {
    return Lang("main", "WinTitle", "Velura SMS");
}

void SetTextColor(QWidget* field, bool wrong) {
    const QColor color =
        wrong ? QColor(Qt::red) : QApplication::palette(field).color(QPalette::Text);
    // A new palette repaints the whole field: not for every keystroke.
    if (field->palette().color(QPalette::Text) == color)
        return;
    QPalette p = field->palette();
    SetWorkingColor(p, QPalette::Text, color);
    field->setPalette(p);
}

void SetEditKeepingCursor(QLineEdit* edit, const QString& text) {
    if (edit->text() == text)
        return;
    const int at = edit->cursorPosition();
    edit->setText(text);
    edit->setCursorPosition(std::min(at, int(text.size())));
}

// Puts text at the top of a history drop-down, once: the newest comes first.
void PutFirst(QComboBox* box, const QString& text) {
    const QSignalBlocker block(box);
    const int at = box->findText(text);
    if (at != 0) {
        if (at > 0)
            box->removeItem(at);
        box->insertItem(0, text);
    }
    box->setCurrentIndex(0);
}

// A message with what a group send left out under it.
QString WithSummary(const QString& text, const QString& summary) {
    return summary.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + summary;
}

} // namespace wndmain

/*
 * Opens help for an error code, taken from a label or given directly, as a topic chosen by
 * ErrorHelpTopic.
 */
#include "shell/errorhelp.h"

#include "core/errortexts.h"
#include "core/langtext.h"
#include "core/veluralng.h"
#include "widgets/helpwindow.h"
#include <QtGlobal>

void ShowErrorHelp(QWidget* owner, const QObject* errorLabel) {
    ShowErrorHelpForCode(owner, AttachedErrorCode(errorLabel));
}

void ShowErrorHelpForCode(QWidget* owner, int code) {
    // Wide enough for the most negative code a service text can carry.
    const qint64 magnitude = qAbs(qint64(code));
    if (magnitude == 0)
        return;
    // Code -2 gets a translated warning box in place of a help topic.
    if (code == -2) {
        ShowHelpNotice(owner, QMessageBox::Warning,
                       LangText("messages", "-2",
                                "The most possible reason is no Internet access or firewall "
                                "blocking this program."));
        return;
    }
    ShowHelpTopic(owner, ErrorHelpTopic(code));
}

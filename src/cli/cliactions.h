#pragma once

#include "cli/cliinputs.h"
#include "service/api3_key.h"
#include "service/decoders.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A decoded answer as the command line prints it: the decoder's text, then one
// tab-separated line per list row.
struct TCliOutput {
    TAnswer answer;
    QStringList rows;
};

struct TCliAction {
    QString name;
    // The NAMEs the action takes.
    QStringList inputs;
    // The request the inputs make, from the action's unit: none, or one its unit
    // refuses (TActionForm::refused), with *refusal saying why.
    std::function<std::optional<TActionForm>(const TCliInputs&, QString* refusal)> form;
    std::function<TCliOutput(const QByteArray& answer)> decode;
};

// The action of that name; null when there is none.
const TCliAction* FindCliAction(const QString& name);
// Every action name, in catalogue order.
QStringList CliActionNames();

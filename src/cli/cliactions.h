#pragma once

#include "cli/cliinputs.h"
#include "service/baseapi3.h"
#include "service/decoders.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Who calls: the account and where the answer goes, as the bytes that came.
struct TCliCall {
    QString login;
    QString password;
    QObject* context = nullptr;
    std::function<void(const QByteArray& answer)> handler;

    TBytesHandler Bytes() const { return {handler}; }
    // For the actions whose answers are small: their text, as bytes again.
    TRequestHandler Text() const {
        return [answer = handler](const QString& text) { answer(text.toUtf8()); };
    }
};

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
    // Calls the action's CallAPI3 operation. False when nothing was started:
    // code kStartRefused with *refusal saying why, or the key request's status.
    std::function<bool(const TCliCall&, const TCliInputs&, QString* refusal, int& code)> start;
    std::function<TCliOutput(const QByteArray& answer)> decode;
};

// The action of that name; null when there is none.
const TCliAction* FindCliAction(const QString& name);
// Every action name, in catalogue order.
QStringList CliActionNames();

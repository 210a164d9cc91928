// velura-sms-cli [--host DOMAIN] [--login LOGIN] [--raw] ACTION [NAME=VALUE ...]
// velura-sms-cli --list-phones FILE [--country CC] | --list-rows FILE | --list-contacts FILE
// Exit 0 when the answer is a success, 1 with "code N: message" on stderr
// otherwise (an error the service sent with code 0 included) or when the
// output could not be written, 2 when nothing was sent (bad command line or
// refused inputs).
#include "cli/cliactions.h"
#include "cli/clifiles.h"
#include "cli/clioutput.h"
#include "core/endpoints.h"
#include "core/errortexts.h"
#include "core/paths.h"
#include "core/plugins.h"
#include "core/settings.h"
#include "core/startup.h"
#include "numbering/hints/numbermodule.h"
#include "service/api3_key.h"
#include "service/formpost.h"
#include "service/session.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

constexpr int kExitError = 1;
constexpr int kExitNotSent = 2;

int NotSent(const QString& message) {
    PrintLine(stderr, QStringLiteral("velura-sms-cli: ") + message);
    return kExitNotSent;
}

void PrintError(int code, const QString& serviceText, const QString& fallback) {
    QString message = FailureText(code, serviceText);
    if (message.isEmpty())
        message = fallback;
    PrintLine(stderr, QStringLiteral("code %1: %2").arg(code).arg(message));
}

// An answer is a success only when it was understood and the service did not
// refuse: an error it sent with code 0 is a failure as much as any other.
bool Succeeded(const TAnswer& answer) {
    return answer.ok && answer.code == 0;
}

QString ActionsHelp() {
    QString help = QStringLiteral(
        "\nNAME=VALUE gives an input of the action; VALUE \"@FILE\" reads it from a text file\n"
        "(UTF-8, UTF-16 or Windows-1251); a .csv, .xls, .xlsx or .ods FILE gives the phones\n"
        "found in it, one per line.\n"
        "List inputs (phones, personal, idPhones, taskIds, the id of "
        "getCampaignDeliveryStatsGroup)\ntake one item per line; \"text\" takes the whole "
        "value with its line breaks as CR LF.\nAn input not given is sent empty. The password "
        "comes from VELURA_PASSWORD, else the\nstored one. Rows are printed tab-separated; tabs "
        "and line breaks inside a value as blanks.\nControl characters of answers and files are "
        "printed as \\xNN.\n\nActions and their inputs:\n");
    for (const QString& name : CliActionNames())
        help += QStringLiteral("  %1 %2\n").arg(name, FindCliAction(name)->inputs.join(u' '));
    return help;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velura-sms-cli"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one action of the SMS service."));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption host(QStringLiteral("host"),
                                  QStringLiteral("Base domain of the service for this run."),
                                  QStringLiteral("DOMAIN"));
    const QCommandLineOption login(QStringLiteral("login"),
                                   QStringLiteral("Account login (default: the stored one)."),
                                   QStringLiteral("LOGIN"));
    const QCommandLineOption raw(QStringLiteral("raw"),
                                 QStringLiteral("Print the answer as received."));
    const QCommandLineOption listPhones(
        QStringLiteral("list-phones"),
        QStringLiteral("Print the phones found in FILE (txt, csv, xls, xlsx, ods)."),
        QStringLiteral("FILE"));
    const QCommandLineOption listRows(
        QStringLiteral("list-rows"),
        QStringLiteral("Print the rows of FILE, fields joined by \";\"."), QStringLiteral("FILE"));
    const QCommandLineOption listContacts(
        QStringLiteral("list-contacts"),
        QStringLiteral("Print the contacts an import of FILE takes: phone first, fields joined "
                       "by \";\"; counts on stderr."),
        QStringLiteral("FILE"));
    const QCommandLineOption country(
        QStringLiteral("country"),
        QStringLiteral("With --list-phones: read national numbers as numbers of country CC (two "
                       "letters) and print every number in international form; numbers that "
                       "cannot be numbers of their country go to stderr with the reason."),
        QStringLiteral("CC"));
    parser.addOptions({host, login, raw, listPhones, listRows, listContacts, country});
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("Service action."));
    parser.addPositionalArgument(QStringLiteral("NAME=VALUE"), QStringLiteral("Inputs."),
                                 QStringLiteral("[NAME=VALUE ...]"));
    if (!parser.parse(QCoreApplication::arguments()))
        return NotSent(parser.errorText());
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText() + ActionsHelp());
        return FinishOutput(0);
    }
    if (parser.isSet(country) && !parser.isSet(listPhones))
        return NotSent(QStringLiteral("--country goes with --list-phones"));
    // The numbering plans and the libraries behind them are loaded only here:
    // a send does not wait for them.
    const TNumberingPlugin* plans = nullptr;
    if (parser.isSet(country)) {
        QString missing;
        plans = LoadPluginTable<TNumberingPlugin>(&missing);
        if (plans == nullptr)
            return NotSent(QStringLiteral("the numbering plans cannot be loaded: ") + missing);
        if (!plans->isKnownRegion(parser.value(country)))
            return NotSent(QStringLiteral("unknown country: ") + parser.value(country));
    }
    if (parser.isSet(listPhones))
        return ListPhonesCommand(parser.value(listPhones), parser.value(country), plans);
    if (parser.isSet(listRows))
        return ListRowsCommand(parser.value(listRows));
    if (parser.isSet(listContacts))
        return ListContactsCommand(parser.value(listContacts));
    QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty())
        return NotSent(QStringLiteral("no action given; see --help"));
    const TCliAction* action = FindCliAction(arguments.takeFirst());
    if (action == nullptr)
        return NotSent(QStringLiteral("unknown action; one of: %1")
                           .arg(CliActionNames().join(QStringLiteral(", "))));
    TCliInputs inputs;
    QString error;
    if (!inputs.Read(arguments, &error))
        return NotSent(error);
    for (const QString& name : inputs.Names())
        if (!action->inputs.contains(name))
            return NotSent(QStringLiteral("%1 takes no %2 (inputs: %3)")
                               .arg(action->name, name, action->inputs.join(u' ')));

    Settings().LoadSettings();
    const QByteArray password = qgetenv("VELURA_PASSWORD");
    // The keyring (and the session bus behind it) only for a password not given.
    if (password.isNull())
        Settings().ReadKeyringPasswordNow();
    HostOverride = ReadHostOverride(ExecutableDir());
    if (parser.isSet(host))
        SetServiceDomainForRun(parser.value(host));

    const bool printRaw = parser.isSet(raw);
    const auto handler = [action, printRaw, &inputs](const QByteArray& answer) {
        // Whatever the answer, the request was not the list of the file.
        if (const QString changed = inputs.ChangedFile(); !changed.isEmpty()) {
            PrintLine(stderr, QStringLiteral("velura-sms-cli: %1: changed while it was read; the "
                                             "request was not completed")
                                  .arg(changed));
            QCoreApplication::exit(kExitError);
            return;
        }
        const TCliOutput out = action->decode(answer);
        if (printRaw) {
            Print(stdout, EscapeControls(QString::fromUtf8(answer), TControls::KeepLineBreaks));
        } else if (Succeeded(out.answer)) {
            if (!out.answer.text.isEmpty())
                PrintLine(stdout, out.answer.text);
            // Rows come escaped, their tabs the separators.
            for (const QString& row : out.rows)
                Print(stdout, row + u'\n');
        }
        if (!Succeeded(out.answer))
            PrintError(out.answer.code, out.answer.text, QStringLiteral("error"));
        QCoreApplication::exit(Succeeded(out.answer) ? 0 : kExitError);
    };
    QString refusal;
    const std::optional<TActionForm> form = action->form(inputs, &refusal);
    if (!form || form->refused)
        return NotSent(QStringLiteral("refused: %1").arg(refusal));
    const TServiceSession session(parser.isSet(login) ? parser.value(login) : Settings().sName,
                                  password.isNull() ? Settings().sPassword
                                                    : QString::fromUtf8(password));
    // The body goes out as it is made, on this thread: a send to millions of
    // phones is never held whole, and a refusal at its headers ends it.
    session.SendStreamed(&app, *form, [handler](const TResult<QByteArray>& result) {
        if (result.ok)
            return handler(result.value);
        // The key request failed: -1, -2, the request's own failure or the
        // members site's status.
        PrintError(result.code, {}, QStringLiteral("the members site gave no keys for this login"));
        QCoreApplication::exit(kExitError);
    });
    const int exitCode = QCoreApplication::exec();
    ClosePostClient();
    return FinishOutput(exitCode);
}

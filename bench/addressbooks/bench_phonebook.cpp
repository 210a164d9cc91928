// The phone book window with a local book of N rows (default 1,000,000), offscreen
// against the sandbox: opening until the grid shows the book, one edit of a phone
// (the repeat check reads every row), check all, and choosing another book (the
// shown book is saved first). Each step ends with the grid painted.
#include "bookstore.h"
#include "checkgrid.h"
#include "endpoints.h"
#include "phonebookwindow.h"
#include "sandboxserver.h"
#include "veluralng.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

double Ms(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("APPDATA", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    QString lang = QStringLiteral("English");
    SelectLanguage(lang);

    TSandboxServer server;
    TSandboxOptions options;
    options.seed = true;
    options.log = [](const QString&) {};
    QString error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    SetServiceDomainForRun(server.Domain());
    const QString login = options.demoLogin;
    EnsureBookFolder(login);
    QStringList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(QStringLiteral("38067%1;Name %2;City;").arg(i, 7, 10, QChar(u'0')).arg(i));
    WriteBookLines(BookFilePath(login, QStringLiteral("Big")), rows);
    WriteBookLines(BookFilePath(login, QStringLiteral("Small")), {QStringLiteral("380671234567;")});
    rows.clear();

    TfPhoneBook window({}, QStringLiteral("Big"));
    window.m_strLogin = login;
    window.m_strPassword = options.demoPassword;
    auto* grid = window.findChild<TCheckGrid*>(QStringLiteral("vstPhoneBook"));
    std::printf("rows: %d\n", count);
    std::printf("open:      %8.1f ms\n", Ms([&] {
                    window.show();
                    while (window.IsBusy() || grid->model()->rowCount() < count)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    grid->viewport()->repaint();
                }));
    auto* model = grid->model();
    std::printf("edit:      %8.1f ms\n", Ms([&] {
                    model->setData(model->index(count / 2, 0), QStringLiteral("380999999999"),
                                   Qt::EditRole);
                    grid->viewport()->repaint();
                }));
    std::printf("check all: %8.1f ms\n", Ms([&] {
                    grid->gridModel()->setAllChecked(true);
                    grid->viewport()->repaint();
                }));
    auto* list = window.findChild<QComboBox*>(QStringLiteral("cbList"));
    std::printf("save and switch: %8.1f ms\n", Ms([&] {
                    const int small = list->findText(QStringLiteral("Small"));
                    list->setCurrentIndex(small);
                    Q_EMIT list->activated(small);
                    while (window.IsBusy())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                }));
    return 0;
}

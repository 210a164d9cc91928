// The anchor of the start-up benchmark: QApplication and a plain QWidget, with
// "--text" one label on it so fonts are loaded as in any real window. It links
// Qt Widgets alone.
//   bench_plain_window [--text] [--idle MS]
#include "firstpaint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(878, 645);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text")))
        (new QLabel(QStringLiteral("Velura SMS"), &window))->move(10, 10);
    TFirstPaint firstPaint(IdleMs(argc, argv));
    window.installEventFilter(&firstPaint);
    window.show();
    return QApplication::exec();
}

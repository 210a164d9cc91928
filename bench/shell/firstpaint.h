#pragma once
// The first paint of a window and the figures after it, as the start-up
// benchmark's children report them: "shown <shared libraries mapped>" on the
// first paint, then, after "--idle MS", "idle <VmRSS kB> <threads>" and a line
// "child <VmRSS kB> <threads>" for each process it started (the built-in
// sandbox's service), then the child ends. Qt Core only,
// so the plain window that anchors the comparison links nothing of ours.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// "VmRSS" in kB and "Threads" of a process, after `word`.
inline QString MemoryReport(const char* word, const QString& process = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 0 0").arg(QLatin1String(word));
    const QString text = QString::fromLatin1(status.readAll());
    const auto field = [&](const char* name) {
        const auto match =
            QRegularExpression(QStringLiteral("%1:\\s+(\\d+)").arg(QLatin1String(name)))
                .match(text);
        return match.captured(1);
    };
    return QStringLiteral("%1 %2 %3").arg(QLatin1String(word), field("VmRSS"), field("Threads"));
}

// The processes this one started, from any of its threads.
inline QStringList ChildProcesses() {
    QStringList found;
    const QStringList threads =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(thread));
        if (children.open(QIODevice::ReadOnly))
            found << QString::fromLatin1(children.readAll().trimmed())
                         .split(u' ', Qt::SkipEmptyParts);
    }
    return found;
}

// Shared libraries this process has mapped.
inline int MappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf('/');
        if (at >= 0 && line.contains(".so"))
            files.insert(line.mid(at));
    }
    return int(files.size());
}

// Reports the first paint of a window, and with an idle time the figures after
// it, then ends the child.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(int idleMs) : m_idleMs(idleMs) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("shown %d\n", MappedLibraries());
            std::fflush(stdout);
            QTimer::singleShot(m_idleMs, [] {
                std::printf("%s\n", qPrintable(MemoryReport("idle")));
                for (const QString& child : ChildProcesses())
                    std::printf("%s\n", qPrintable(MemoryReport("child", child)));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const int m_idleMs;
    bool m_done = false;
};

// "--idle MS" anywhere after the program's name, else 0.
inline int IdleMs(int argc, char* argv[]) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0)
            return std::max(0, std::atoi(argv[i + 1]));
    }
    return 0;
}

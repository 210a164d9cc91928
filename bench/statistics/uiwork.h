#pragma once

#include <QApplication>
#include <QThread>

#include <ctime>

#include <algorithm>

// The application of a benchmark, keeping the longest time the UI thread
// spent in one event, counted in that thread's CPU time: on a busy machine
// the gaps between timer ticks also hold the time other processes took, this
// holds only the program's own work.
class TUiWorkApplication : public QApplication {
public:
    using QApplication::QApplication;

    static qint64 ThreadCpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != thread() || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const qint64 start = ThreadCpuNs();
        const bool handled = QApplication::notify(receiver, event);
        Keep(ThreadCpuNs() - start);
        --m_depth;
        return handled;
    }

    // Work the benchmark runs on the UI thread itself, outside any event.
    template <typename Step> void Run(Step step) {
        const qint64 start = ThreadCpuNs();
        step();
        Keep(ThreadCpuNs() - start);
    }

    // The longest since the last call, in milliseconds.
    qint64 TakeLongestMs() {
        const qint64 ms = m_longest / 1'000'000;
        m_longest = 0;
        return ms;
    }

private:
    void Keep(qint64 ns) { m_longest = std::max(m_longest, ns); }

    int m_depth = 0;
    qint64 m_longest = 0;
};

/*
 * Hands out one thread pool, created on first use and kept apart from Qt's global pool.
 */
#include "workpool.h"

#include <QThreadPool>

Q_GLOBAL_STATIC(QThreadPool, g_workPool)

QThreadPool* WorkPool() {
    return g_workPool();
}

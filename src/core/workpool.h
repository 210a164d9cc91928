#pragma once

class QThreadPool;

// The pool for the program's own long work: whole-list jobs, big bodies and
// the freeing of big lists. Qt's raster painter splits its fills over the
// global pool and waits for them, so such work there would hold up a paint.
QThreadPool* WorkPool();

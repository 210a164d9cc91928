#pragma once

#include "numbering/nationalnumbers.h"

// The numbering module (velura-numbering): the numbering plans of
// libphonenumber and what they pull in (protobuf, abseil), loaded with the
// first list of numbers read (core/plugins.h), so a start maps none of them.
// numberhints.h and the command line's --country call it; see
// numbering/nationalnumbers.h for what each entry does.
struct TNumberingPlugin {
    static constexpr const char* kPlugin = "velura-numbering";
    static constexpr int kVersion = 2;
    // One reader per list and thread, let go with deleteReader.
    TNumberReader* (*newReader)(const QString& defaultRegion);
    void (*deleteReader)(TNumberReader* reader);
    TNumberReading (*read)(TNumberReader* reader, QStringView number);
    QString (*problemText)(TNumberProblem problem, const QString& countryName);
    bool (*isKnownRegion)(const QString& region);
};

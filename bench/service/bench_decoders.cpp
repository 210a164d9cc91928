// The list decoders on answers of about M MB (default 40) of every shape that
// matters: many tiny rows, one huge string (plain, escaped or of broken
// UTF-8), values nested deep, rows of the wrong type and, for the answers of
// one array per column, one column far longer than the ids that come after
// it. Each case runs in a process of its own, so its peak memory is its own.
// Prints per case the answer's size, the decoding time, the rows, the memory
// the rows keep, and the peak over what the process held before the answer
// against 2x the answer plus the rows.
// Usage: bench_decoders [MB] [ACTION SHAPE]
#include "service/decoders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The process's memory now and the most it held since the last ResetPeak,
// from /proc; freed memory is handed back first, so what is counted is held.
double StatusMb(const QByteArray& field) {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

double RssMb() {
    return StatusMb("VmRSS");
}

double PeakMb() {
    return StatusMb("VmHWM");
}

void ResetPeak() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// head, then item(0), item(1)... separated by commas until the answer reaches
// size, then tail.
QByteArray Repeat(const QByteArray& head, const std::function<QByteArray(qsizetype)>& item,
                  const QByteArray& tail, qsizetype size) {
    QByteArray answer = head;
    answer.reserve(size + tail.size() + 4096);
    for (qsizetype i = 0; answer.size() < size; ++i) {
        if (i > 0)
            answer += ',';
        answer += item(i);
    }
    return answer + tail;
}

// "name":[cell(0),...,cell(rows - 1)]
QByteArray Column(const char* name, const std::function<QByteArray(qsizetype)>& cell,
                  qsizetype rows) {
    QByteArray column = '"' + QByteArray(name) + "\":[";
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            column += ',';
        column += cell(i);
    }
    return column + ']';
}

// A string of size bytes: plain, or with an escape first, so that all of it
// is decoded, or of bytes that are no UTF-8, each read as U+FFFD.
QByteArray Huge(qsizetype size, char fill = 'x', const QByteArray& first = {}) {
    return '"' + first + QByteArray(size - first.size(), fill) + '"';
}

// A value nested as deep as an answer may be.
QByteArray Deep() {
    constexpr int kDepth = 1000;
    return QByteArray(kDepth, '[') + QByteArray(kDepth, ']');
}

QByteArray N(qsizetype i) {
    return QByteArray::number(i);
}

// This tree's list decoders take the answer's bytes. An older tree, built to
// compare, had most take the text the engine made of them (phones and
// delivery took bytes there too): those get the text, the bytes let go first
// as the engine did.
struct TOnlyBytes {
    operator const QByteArray&() const;
};
template <class A>
concept TakesBytes = requires(A a, TLstStatistics& list, int& total) {
    ParseCampaignList(a, list, total);
};
using TListAnswer = std::conditional_t<TakesBytes<TOnlyBytes>, QByteArray, QString>;

// The decoder's result and the rows it yields, kept until they are measured.
struct TDecoded {
    TAnswer result;
    qsizetype rows = 0;
    std::shared_ptr<void> list;
};
using TDecode = std::function<TDecoded(QByteArray& answer)>;

template <class Decode> TDecode ListDecoder(Decode decode) {
    return [decode](QByteArray& answer) {
        if constexpr (std::is_same_v<TListAnswer, QByteArray>) {
            return decode(answer);
        } else {
            const QString text = QString::fromUtf8(answer);
            answer = QByteArray();
            return decode(text);
        }
    };
}

template <class Record, class Decode> TDecode RecordDecoder(Decode decode) {
    return ListDecoder([decode](const TListAnswer& answer) {
        auto list = std::make_shared<Record>();
        const TAnswer result = decode(answer, *list);
        return TDecoded{result, list->Count(), list};
    });
}

struct TCase {
    const char* action;
    const char* shape;
    std::function<QByteArray(qsizetype size)> answer;
    TDecode decode;
};

std::vector<TCase> Cases() {
    const auto books = RecordDecoder<TPhoneBookList>(
        [](const TListAnswer& a, TPhoneBookList& l) { return ParseAddressBooks(a, l); });
    const TDecode phones = [](QByteArray& a) {
        auto list = std::make_shared<TPhoneList>();
        const TAnswer result = ParsePhoneList(a, *list);
        return TDecoded{result, list->Count(), list};
    };
    const auto campaigns =
        RecordDecoder<TLstStatistics>([](const TListAnswer& a, TLstStatistics& l) {
            int total = 0;
            return ParseCampaignList(a, l, total);
        });
    const TDecode delivery = [](QByteArray& a) {
        auto list = std::make_shared<TLstStatistics2>();
        const TAnswer result = ParseDeliveryStats(a, *list);
        return TDecoded{result, list->Count(), list};
    };
    const auto exceptions = RecordDecoder<TLstExceptions>(
        [](const TListAnswer& a, TLstExceptions& l) { return ParseExceptionList(a, l); });
    const auto zones = RecordDecoder<TLstTimeZone>(
        [](const TListAnswer& a, TLstTimeZone& l) { return ParseTimeZoneList(a, l); });
    const auto tasks = RecordDecoder<TLstTaskInfo>(
        [](const TListAnswer& a, TLstTaskInfo& l) { return ParseTaskInfo(a, l); });

    const QByteArray bookHead = "{\"result\":{\"fields\":[\"id\",\"name\",\"description\","
                                "\"phone\",\"exceptions\",\"date\"],\"data\":[";
    const QByteArray phoneHead =
        "{\"result\":{\"fields\":[\"id\",\"normalPhone\",\"variables\",\"status\"],\"data\":[";
    const QByteArray tableTail = "]}}";
    // The delivery columns in the sandbox's order, the ids last.
    const auto deliveryColumns = [](qsizetype size) {
        const qsizetype rows = size / 80;
        return "{\"result\":{" +
               Column(
                   "phone", [](qsizetype i) { return '"' + N(380500000000 + i) + '"'; }, rows) +
               ',' +
               Column(
                   "sentdate", [](qsizetype) { return "\"2024-05-01 10:00:00\""; }, rows) +
               ',' +
               Column(
                   "donedate", [](qsizetype) { return "\"2024-05-01 10:05:00\""; }, rows) +
               ',' +
               Column(
                   "status", [](qsizetype) { return "\"DELIVERED\""; }, rows) +
               ',' + Column("id", N, rows) + "}}";
    };

    return {
        {"books", "rows",
         [=](qsizetype size) {
             return Repeat(
                 bookHead,
                 [](qsizetype i) {
                     return '[' + N(i) + ",\"Book " + N(i) +
                            "\",\"\",10,0,\"2024-05-01 10:00:00\"]";
                 },
                 tableTail, size);
         },
         books},
        {"books", "one string",
         [=](qsizetype size) { return bookHead + "[1," + Huge(size) + "]" + tableTail; }, books},
        {"books", "deep values",
         [=](qsizetype size) {
             return Repeat(
                 bookHead,
                 [](qsizetype i) { return '[' + N(i) + ",\"B\",\"\",1,0,\"\"," + Deep() + ']'; },
                 tableTail, size);
         },
         books},
        {"books", "rows of objects",
         [=](qsizetype size) {
             return Repeat(
                 bookHead, [](qsizetype i) { return "{\"id\":" + N(i) + '}'; }, tableTail, size);
         },
         books},
        {"phones", "rows",
         [=](qsizetype size) {
             return Repeat(
                 phoneHead,
                 [](qsizetype i) {
                     return '[' + N(i) + ",\"" + N(380500000000 + i) + "\",\"\",0]";
                 },
                 tableTail, size);
         },
         phones},
        {"phones", "one string",
         [=](qsizetype size) { return phoneHead + "[1," + Huge(size) + "]" + tableTail; }, phones},
        {"phones", "one escaped string",
         [=](qsizetype size) {
             return phoneHead + "[1," + Huge(size, 'x', "\\/") + "]" + tableTail;
         },
         phones},
        {"phones", "one broken string",
         [=](qsizetype size) { return phoneHead + "[1," + Huge(size, '\xFF') + "]" + tableTail; },
         phones},
        {"phones", "tiny cells",
         [=](qsizetype size) {
             return Repeat(
                 phoneHead, [](qsizetype) { return QByteArray("[0,0,0,0,0,0,0,0,0,0]"); },
                 tableTail, size);
         },
         phones},
        {"campaigns", "rows",
         [=](qsizetype size) {
             const qsizetype rows = size / 180;
             QByteArray answer = "{\"result\":{\"total\":" + N(rows);
             const std::pair<const char*, QByteArray> cells[] = {
                 {"id", "1"},
                 {"from", "\"Info\""},
                 {"body", "\"Hello there\""},
                 {"status", "3"},
                 {"begindate", "\"2024-05-01 10:00:00\""},
                 {"enddate", "\"2024-05-01 11:00:00\""},
                 {"price", "\"0.5\""},
                 {"currency", "\"USD\""},
                 {"sent", "10"},
                 {"delivered", "9"},
                 {"taskname", "\"List\""}};
             for (const auto& [name, cell] : cells)
                 answer += ',' + Column(
                                     name, [cell](qsizetype) { return cell; }, rows);
             return answer + "}}";
         },
         campaigns},
        {"campaigns", "one string",
         [=](qsizetype size) {
             return "{\"result\":{\"total\":1,\"id\":[1],\"body\":[" + Huge(size) + "]}}";
         },
         campaigns},
        {"campaigns", "long column, ids last",
         [=](qsizetype size) {
             return "{\"result\":{\"total\":1," +
                    Column(
                        "status", [](qsizetype) { return QByteArray("0"); }, size / 2) +
                    ",\"id\":[1]}}";
         },
         campaigns},
        {"campaigns", "deep values",
         [=](qsizetype size) {
             return "{\"result\":{\"total\":1,\"id\":[1]," +
                    Column(
                        "x", [](qsizetype) { return Deep(); }, size / 2001) +
                    "}}";
         },
         campaigns},
        {"delivery", "rows", deliveryColumns, delivery},
        {"delivery", "one string",
         [=](qsizetype size) {
             return "{\"result\":{\"phone\":[" + Huge(size) +
                    "],\"sentdate\":[],\"donedate\":[],\"status\":[],\"id\":[1]}}";
         },
         delivery},
        {"delivery", "long column, ids last",
         [=](qsizetype size) {
             return "{\"result\":{" +
                    Column(
                        "status", [](qsizetype) { return QByteArray("0"); }, size / 2) +
                    ",\"phone\":[],\"sentdate\":[],\"donedate\":[],\"id\":[1]}}";
         },
         delivery},
        {"exceptions", "rows",
         [=](qsizetype size) {
             return Repeat(
                 "{\"result\":{\"count\":1,\"data\":[",
                 [](qsizetype i) {
                     return '[' + N(i) + ",\"" + N(380500000000 + i) +
                            "\",\"2024-05-01 10:00:00\",\"spam\"]";
                 },
                 tableTail, size);
         },
         exceptions},
        {"exceptions", "deep values",
         [=](qsizetype size) {
             return Repeat(
                 "{\"result\":{\"count\":1,\"data\":[",
                 [](qsizetype i) { return '[' + N(i) + ",1,1,1," + Deep() + ']'; }, tableTail,
                 size);
         },
         exceptions},
        {"time zones", "rows",
         [=](qsizetype size) {
             return Repeat(
                 "{\"list\":{", [](qsizetype i) { return "\"Europe/Zone_" + N(i) + "\":7200"; },
                 "}}", size);
         },
         zones},
        {"time zones", "one string",
         [=](qsizetype size) { return "{\"list\":{" + Huge(size) + ":0}}"; }, zones},
        {"task info", "rows",
         [=](qsizetype size) {
             return Repeat(
                 "{\"result\":[",
                 [](qsizetype i) {
                     return "{\"id\":" + N(i) + ",\"phone\":\"380501112233\",\"status\":\"SENT\"}";
                 },
                 "]}", size);
         },
         tasks},
        {"task info", "deep values",
         [=](qsizetype size) {
             return Repeat(
                 "{\"result\":[",
                 [](qsizetype i) { return "{\"id\":" + N(i) + ",\"x\":" + Deep() + '}'; }, "]}",
                 size);
         },
         tasks},
    };
}

// One case in this process: its figures as one line.
int RunCase(qsizetype size, const QByteArray& action, const QByteArray& shape) {
    for (const TCase& c : Cases()) {
        if (action != c.action || shape != c.shape)
            continue;
        const double base = RssMb();
        QByteArray answer = c.answer(size);
        const double answerMb = answer.size() / 1048576.0;
        ResetPeak();
        QElapsedTimer timer;
        timer.start();
        const TDecoded decoded = c.decode(answer);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double peak = PeakMb() - base;
        answer = QByteArray();
        const double kept = std::max(0.0, RssMb() - base);
        std::printf("%-10s %-22s %7.1f MB %7.2f s  code %5d %9lld rows %8.1f MB kept  "
                    "peak %8.1f MB  bound %8.1f MB %s\n",
                    c.action, c.shape, answerMb, seconds, decoded.result.code,
                    static_cast<long long>(decoded.rows), kept, peak, 2 * answerMb + kept,
                    peak <= 2 * answerMb + kept ? "within" : "OVER");
        return 0;
    }
    std::fprintf(stderr, "no such case\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qsizetype size = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 40) << 20;
    if (argc > 3)
        return RunCase(size, argv[2], argv[3]);
    std::printf("list decoders, %s; peak = the most the process held over what it held "
                "before the answer\n",
                std::is_same_v<TListAnswer, QByteArray> ? "from the bytes"
                                                        : "from text (older tree)");
    std::fflush(stdout);
    for (const TCase& c : Cases()) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(),
                  {QString::number(size >> 20), c.action, c.shape});
        one.waitForFinished(-1);
    }
    return 0;
}

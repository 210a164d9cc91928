#include "widgets/droptarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// Sends a drag over the widget and, when it is taken, the drop; true when the
// drag was accepted.
bool Drop(QWidget* widget, QMimeData* data) {
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

} // namespace

class TstDropTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A local file goes to the import, text to the paste; a folder, a remote
    // file, two files or an image are refused while dragged.
    void drops() {
        QTemporaryDir dir;
        const QString file = dir.filePath("list.csv");
        QFile(file).open(QIODevice::WriteOnly);
        QPlainTextEdit memo;
        QStringList files, texts;
        TDropTarget::Install(
            &memo, [&files](const QString& path) { files << path; },
            [&texts](const QString& text) { texts << text; });

        auto urls = [](QList<QUrl> list, const QString& text = {}) {
            auto* data = new QMimeData;
            data->setUrls(list);
            if (!text.isEmpty())
                data->setText(text);
            return data;
        };
        auto plain = [](const QString& text) {
            auto* data = new QMimeData;
            data->setText(text);
            return data;
        };
        auto image = [] {
            auto* data = new QMimeData;
            data->setData("image/png", "\x89PNG");
            return data;
        };
        std::vector<std::unique_ptr<QMimeData>> keep;
        const auto drop = [&](QMimeData* data) {
            keep.emplace_back(data);
            return Drop(memo.viewport(), data);
        };
        QVERIFY(drop(urls({QUrl::fromLocalFile(file)}, file)));
        QVERIFY(drop(plain("+380671234567\n+442032397742")));
        QVERIFY(!drop(urls({QUrl::fromLocalFile(dir.path())})));
        QVERIFY(!drop(urls({QUrl("https://example.org/list.csv")})));
        QVERIFY(!drop(urls({QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)})));
        QVERIFY(!drop(image()));
        QCOMPARE(files, QStringList{file});
        QCOMPARE(texts, QStringList{"+380671234567\n+442032397742"});

        // Without a text handler an editor keeps its own text drop.
        QPlainTextEdit editor;
        TDropTarget::Install(&editor, [&files](const QString& path) { files << path; }, {});
        keep.emplace_back(plain("typed"));
        QVERIFY(Drop(editor.viewport(), keep.back().get()));
        QCOMPARE(editor.toPlainText(), QString("typed"));
        QCOMPARE(texts.size(), 1);
    }
};

QTEST_MAIN(TstDropTarget)
#include "tst_droptarget.moc"

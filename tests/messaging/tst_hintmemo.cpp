#include "core/handback.h"
#include "messaging/views/hintmemo.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

const QString kBookLine = QStringLiteral("Address Book \"Friends [12]\"");

// Enough numbers for a paste that goes in piece by piece.
QString Numbers(int count, const QString& lineBreak) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("+38 (050) %1").arg(i, 7, 10, QLatin1Char('0')) + lineBreak;
    return text;
}

// What a widget painted, as the screen has it: a region repainted in part
// keeps the rest of its old picture.
class TPaintedRegion : public QObject {
public:
    explicit TPaintedRegion(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    QRegion painted;
    bool Covers(const QRect& rect) const { return (QRegion(rect) - painted).isEmpty(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

class TstHintMemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A long paste ends with the same text a short one gives, whichever line
    // breaks it came with; lines that are not numbers stay lines of their own.
    void longPaste_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("numbers") << true << "" << Numbers(3000, "\n");
        QTest::newRow("CR LF") << true << "" << Numbers(3000, "\r\n");
        QTest::newRow("lone CR, no final break") << true << "" << Numbers(3000, "\r").chopped(1);
        QTest::newRow("a book line and an empty line among them")
            << true << "" << Numbers(1500, "\n") + kBookLine + "\n\n" + Numbers(1500, "\r\n");
        QTest::newRow("over a selected line") << true << "keep\nreplace me" << Numbers(3000, "\n");
        QTest::newRow("not grouped") << false << "" << Numbers(3000, "\n");
    }
    void longPaste() {
        QFETCH(bool, group);
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        TMemo memo;
        memo.setGroupPastedNumbers(group);
        memo.setPlainText(before);
        QCOMPARE(memo.text(), before);
        QTextCursor cursor = memo.textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        memo.setTextCursor(cursor);
        QSignalSpy finished(&memo, &TMemo::pasteFinished);
        QApplication::clipboard()->setText(pasted);
        memo.paste();
        QVERIFY(memo.isPasting());
        QVERIFY(memo.isReadOnly());
        QTRY_VERIFY(!memo.isPasting());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!memo.isReadOnly());

        QString expected = before.left(before.lastIndexOf(u'\n') + 1) + pasted;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QCOMPARE(memo.toPlainText(), expected);
        // Read on from where a slice of the read-ahead stopped.
        QCoreApplication::processEvents();
        QCOMPARE(memo.text(), expected);
        QCOMPARE(memo.textCursor().position(), memo.document()->characterCount() - 1);
        // A line the view looks for as a whole is still found.
        if (pasted.contains(kBookLine))
            QVERIFY(
                !memo.document()
                     ->find(QRegularExpression(u'^' + QRegularExpression::escape(kBookLine) + u'$'))
                     .isNull());
        const int lines = int(expected.count(u'\n')) + 1;
        if (group)
            QVERIFY(memo.document()->blockCount() < lines / 100);
        else
            QCOMPARE(memo.document()->blockCount(), lines);
    }

    // The text read once is read again after any edit, and a reader on
    // textChanged already sees the edit.
    void textFollowsEveryEdit_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed") << 0 << "+3805011122334";
        QTest::newRow("set") << 1 << "other";
        QTest::newRow("cleared") << 2 << "";
        QTest::newRow("undone") << 3 << "+380501112233";
        QTest::newRow("all deleted") << 4 << "";
    }
    void textFollowsEveryEdit() {
        QFETCH(int, edit);
        QFETCH(QString, expected);
        TMemo memo;
        memo.setPlainText("+380501112233");
        memo.document()->clearUndoRedoStacks();
        memo.moveCursor(QTextCursor::End);
        QCOMPARE(memo.text(), "+380501112233");
        const quint64 before = memo.textRevision();
        QString seen = "not called";
        connect(&memo, &QPlainTextEdit::textChanged, &memo, [&] { seen = memo.text(); });
        switch (edit) {
        case 0:
            QTest::keyClicks(&memo, "4");
            break;
        case 1:
            memo.setPlainText("other");
            break;
        case 2:
            memo.clear();
            break;
        case 3:
            memo.insertPlainText("4");
            memo.undo();
            break;
        default:
            memo.selectAll();
            memo.textCursor().removeSelectedText();
        }
        QCOMPARE(seen, expected);
        QCOMPARE(memo.text(), expected);
        QCOMPARE(memo.text(), memo.toPlainText());
        QVERIFY(memo.textRevision() != before);
    }

    // The hint leaves the whole memo once it takes the focus, not only the
    // line with the cursor.
    void hintGoesOnFocus() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        auto* memo = new TMemo(&window);
        layout->addWidget(other);
        layout->addWidget(memo);
        memo->setTextHint({"Enter phone numbers", "380671234567", "442032397742"});
        auto* region = new TPaintedRegion(memo->viewport());
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY(region->Covers(memo->viewport()->rect()));
        QCoreApplication::processEvents();
        region->painted = {};
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        QVERIFY(memo->hasFocus());
        QTRY_VERIFY(region->Covers(memo->viewport()->rect()));
    }

    // A memo closed while its paste is prepared is left alone.
    void closedWhilePasting() {
        auto* memo = new TMemo;
        memo->setGroupPastedNumbers(true);
        QApplication::clipboard()->setText(Numbers(3000, "\n"));
        memo->paste();
        QVERIFY(memo->isPasting());
        delete memo;
        LongJobPool()->waitForDone();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstHintMemo)
#include "tst_hintmemo.moc"

#include "widgets/translateform.h"

#include "core/textfile.h"
#include "core/veluralng.h"
#include "widgets/accessiblenames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaClassInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// --- Translation of windows and views -------------------------------------
//
// Qt classes standing for the control kinds of the language files:
//   QLabel, QGroupBox (title), QCheckBox, QRadioButton,
//   QPushButton, QToolButton          text N
//   QCommandLinkButton                text N, description N.clhint
//   QAction (actions and menu items)  text N, tool tip N.hint
//   QMenu (a submenu's item)          title N
//   QLineEdit                         text N, placeholder N.TextHint
//   QComboBox                         items N.items, text N (editable only),
//                                     placeholder N.TextHint
//   QPlainTextEdit, QTextEdit         whole plain text N
//   QTreeView, QTreeWidget,
//   QTableView, QTableWidget          header column i N.columns.i
//   QListWidget (check list)          items N.items
//   page of any QTabWidget            tab text N, N being the page's name
//   QDateTimeEdit (dates, times)      no text; shown and picked in the
//                                     language's locale
// Every named widget also gets its tool tip from N.Hint, which covers the hints
// of buttons (N.hint names the same entry), and a name for screen readers set
// in code (where no label gives one) from N.AccessibleName. File dialogs are
// not objects that live in a window here: callers look their filters up with
// LangString.

// Tells the parent's walk that this widget's controls are translated with its
// own section (an embedded view or a dialog), not with the parent's.
constexpr char kSectionProperty[] = "veluraLangSection";

struct Translator {
    const QString& section;
    const QString name;

    QString Key(QStringView suffix) const {
        QString key = name;
        key += suffix;
        return key;
    }

    // Looks up N + suffix with the current text as default and hands over a
    // text that differs; setting only changed texts keeps derived values live
    // (an action's tool tip follows its text until one is set).
    template <typename Set> void Apply(QStringView suffix, const QString& current, Set set) const {
        const QString text = LangString(section, Key(suffix), current);
        if (text != current)
            set(text);
    }

    // List-valued properties travel as one text, each line followed by CR LF.
    template <typename Set>
    void ApplyList(QStringView suffix, const QStringList& current, Set set) const {
        QString joined;
        for (const QString& line : current)
            joined += line + QStringLiteral("\r\n");
        const QStringList lines = SplitTextLines(LangString(section, Key(suffix), joined));
        if (lines != current)
            set(lines);
    }
};

template <typename T> T* As(QObject* object) {
    return static_cast<T*>(object);
}

void TranslateLabel(QObject* o, const Translator& t) {
    auto* w = As<QLabel>(o);
    t.Apply({}, w->text(), [w](const QString& s) { w->setText(s); });
}

void TranslateGroupBox(QObject* o, const Translator& t) {
    auto* w = As<QGroupBox>(o);
    t.Apply({}, w->title(), [w](const QString& s) { w->setTitle(s); });
}

void TranslateButton(QObject* o, const Translator& t) {
    auto* w = As<QAbstractButton>(o);
    t.Apply({}, w->text(), [w](const QString& s) { w->setText(s); });
}

void TranslateCommandLink(QObject* o, const Translator& t) {
    TranslateButton(o, t);
    auto* w = As<QCommandLinkButton>(o);
    t.Apply(u".clhint", w->description(), [w](const QString& s) { w->setDescription(s); });
}

void TranslateAction(QObject* o, const Translator& t) {
    auto* a = As<QAction>(o);
    t.Apply({}, a->text(), [a](const QString& s) { a->setText(s); });
    t.Apply(u".hint", a->toolTip(), [a](const QString& s) { a->setToolTip(s); });
}

void TranslateMenu(QObject* o, const Translator& t) {
    auto* w = As<QMenu>(o);
    t.Apply({}, w->title(), [w](const QString& s) { w->setTitle(s); });
}

void TranslateLineEdit(QObject* o, const Translator& t) {
    auto* w = As<QLineEdit>(o);
    t.Apply({}, w->text(), [w](const QString& s) { w->setText(s); });
    t.Apply(u".TextHint", w->placeholderText(),
            [w](const QString& s) { w->setPlaceholderText(s); });
}

void TranslateComboBox(QObject* o, const Translator& t) {
    auto* w = As<QComboBox>(o);
    QStringList items;
    for (int i = 0; i < w->count(); ++i)
        items.append(w->itemText(i));
    // Items first: a replaced list must not overwrite the translated edit text.
    // Rows that stay keep their data and the current index.
    t.ApplyList(u".items", items, [w](const QStringList& lines) {
        const int kept = std::min(w->count(), int(lines.size()));
        for (int i = 0; i < kept; ++i)
            w->setItemText(i, lines[i]);
        while (w->count() > kept)
            w->removeItem(w->count() - 1);
        for (int i = kept; i < lines.size(); ++i)
            w->addItem(lines[i]);
    });
    if (QLineEdit* edit = w->lineEdit()) {
        t.Apply({}, edit->text(), [w](const QString& s) { w->setEditText(s); });
        t.Apply(u".TextHint", edit->placeholderText(),
                [edit](const QString& s) { edit->setPlaceholderText(s); });
    } else {
        t.Apply(u".TextHint", w->placeholderText(),
                [w](const QString& s) { w->setPlaceholderText(s); });
    }
}

void TranslatePlainTextEdit(QObject* o, const Translator& t) {
    auto* w = As<QPlainTextEdit>(o);
    t.Apply({}, w->toPlainText(), [w](const QString& s) { w->setPlainText(s); });
}

void TranslateTextEdit(QObject* o, const Translator& t) {
    auto* w = As<QTextEdit>(o);
    t.Apply({}, w->toPlainText(), [w](const QString& s) { w->setPlainText(s); });
}

void TranslateHeader(QObject* o, const Translator& t) {
    QAbstractItemModel* model = As<QAbstractItemView>(o)->model();
    if (!model)
        return;
    for (int i = 0; i < model->columnCount(); ++i) {
        t.Apply(QString(QStringLiteral(".columns.") + QString::number(i)),
                model->headerData(i, Qt::Horizontal).toString(),
                [model, i](const QString& s) { model->setHeaderData(i, Qt::Horizontal, s); });
    }
}

void TranslateListWidget(QObject* o, const Translator& t) {
    auto* w = As<QListWidget>(o);
    QStringList items;
    for (int i = 0; i < w->count(); ++i)
        items.append(w->item(i)->text());
    // Rows that stay keep their check state; new rows look like the first one.
    t.ApplyList(u".items", items, [w](const QStringList& lines) {
        const int kept = std::min(w->count(), int(lines.size()));
        for (int i = 0; i < kept; ++i)
            w->item(i)->setText(lines[i]);
        while (w->count() > kept)
            delete w->takeItem(w->count() - 1);
        for (int i = kept; i < lines.size(); ++i) {
            auto* item = new QListWidgetItem(lines[i], w);
            if (i > 0 && (w->item(0)->flags() & Qt::ItemIsUserCheckable)) {
                item->setFlags(w->item(0)->flags());
                item->setCheckState(Qt::Unchecked);
            }
        }
    });
}

// A tab widget keeps its pages in an inner stack; any widget placed there is a
// page, whatever its class, and its name keys the tab's text.
void TranslateTabPage(QWidget* w, const Translator& t) {
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = tabs ? tabs->indexOf(w) : -1;
    if (index >= 0)
        t.Apply({}, tabs->tabText(index),
                [tabs, index](const QString& s) { tabs->setTabText(index, s); });
}

struct Kind {
    const QMetaObject* meta;
    void (*translate)(QObject*, const Translator&);
};

const Kind kKinds[] = {
    {&QLabel::staticMetaObject, TranslateLabel},
    {&QGroupBox::staticMetaObject, TranslateGroupBox},
    {&QCheckBox::staticMetaObject, TranslateButton},
    {&QRadioButton::staticMetaObject, TranslateButton},
    {&QPushButton::staticMetaObject, TranslateButton},
    {&QToolButton::staticMetaObject, TranslateButton},
    {&QCommandLinkButton::staticMetaObject, TranslateCommandLink},
    {&QAction::staticMetaObject, TranslateAction},
    {&QMenu::staticMetaObject, TranslateMenu},
    {&QLineEdit::staticMetaObject, TranslateLineEdit},
    {&QComboBox::staticMetaObject, TranslateComboBox},
    {&QPlainTextEdit::staticMetaObject, TranslatePlainTextEdit},
    {&QTextEdit::staticMetaObject, TranslateTextEdit},
    {&QTreeView::staticMetaObject, TranslateHeader},
    {&QTreeWidget::staticMetaObject, TranslateHeader},
    {&QTableView::staticMetaObject, TranslateHeader},
    {&QTableWidget::staticMetaObject, TranslateHeader},
    {&QListWidget::staticMetaObject, TranslateListWidget},
};

// The exact class decides, so a subclass that manages its own texts is not
// overwritten; a subclass may still opt in by naming the class it stands for.
const Kind* KindOf(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    const int info = meta->indexOfClassInfo("VeluraLangKind");
    const char* declared =
        info >= meta->classInfoOffset() ? meta->classInfo(info).value() : nullptr;
    for (const Kind& kind : kKinds) {
        if (kind.meta == meta || (declared && qstrcmp(kind.meta->className(), declared) == 0 &&
                                  meta->inherits(kind.meta)))
            return &kind;
    }
    return nullptr;
}

// Dates and times are shown and picked (month and day names) in the language
// of the interface, whatever the computer's own language.
QLocale InterfaceLocale() {
    const QString language = QFileInfo(LangFileName).fileName().section(u'.', 0, 0);
    const QString code = QtLanguageCode(language);
    return code.isEmpty() ? QLocale(QLocale::English) : QLocale(code);
}

void TranslateObject(QObject* object, const QString& section) {
    const QString name = object->objectName();
    // Qt names the inner parts of its widgets "qt_…"; they are not ours.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return;
    const Translator t{section, name};
    auto* w = qobject_cast<QWidget*>(object);
    if (w) {
        t.Apply(u".Hint", w->toolTip(), [w](const QString& s) { w->setToolTip(s); });
        if (!w->accessibleName().isEmpty() && !IsDerivedAccessibleName(w))
            t.Apply(u".AccessibleName", w->accessibleName(),
                    [w](const QString& s) { w->setAccessibleName(s); });
    }
    if (const Kind* kind = KindOf(object))
        kind->translate(object, t);
    if (w)
        TranslateTabPage(w, t);
    if (auto* when = qobject_cast<QDateTimeEdit*>(object))
        when->setLocale(InterfaceLocale());
}

// Depth first in creation order, which is the order Qt keeps children in.
void TranslateChildren(QObject* parent, const QString& section) {
    const QObjectList children = parent->children();
    for (QObject* child : children) {
        TranslateObject(child, section);
        if (!child->property(kSectionProperty).isValid())
            TranslateChildren(child, section);
    }
}

} // namespace

void TranslateForm(QWidget* container, const QString& section) {
    container->setProperty(kSectionProperty, section);
    TranslateChildren(container, section);
    NameFieldsByLabels(container);
    if (container->isWindow()) {
        const QString title =
            LangString(section, QStringLiteral("WinTitle"), container->windowTitle());
        if (title != container->windowTitle())
            container->setWindowTitle(title);
    }
}

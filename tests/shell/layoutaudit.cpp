#include "layoutaudit.h"

#include "core/veluralng.h"
#include "widgets/widgetmarks.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolButton>

#include <optional>

namespace {

bool Marked(const QWidget* widget, const char* mark, const QWidget* window) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(mark).toBool())
            return true;
        if (w == window)
            break;
    }
    return false;
}

QList<QWidget*> ShownWidgets(QWidget* window) {
    QList<QWidget*> shown;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->isVisible() && w->window() == window)
            shown.append(w);
    return shown;
}

QString Describe(const QWidget* w, const QString& text) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 %2 '%3'")
        .arg(QString::fromLatin1(w->metaObject()->className()), name,
             QString(text).replace(u'\n', u' '));
}

QString PlainText(const QString& text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The part of the widget its ancestors leave on screen; a scrolled area
// shows the rest on demand, so the walk stops at its viewport.
QSize VisibleSize(const QWidget* w, const QWidget* window) {
    QRect r = w->rect();
    for (const QWidget* p = w; p != window && p->parentWidget(); p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        r.translate(p->pos());
        r &= parent->rect();
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            break;
    }
    return r.size();
}

// What a push button needs around its text, measured on a button whose text
// is long enough that no minimum width of the style hides it.
int ButtonChrome(const QPushButton* button) {
    QPushButton probe;
    probe.setFont(button->font());
    probe.setFlat(button->isFlat());
    probe.setAutoDefault(button->autoDefault());
    probe.setDefault(button->isDefault());
    const QString sample(60, u'x');
    probe.setText(sample);
    return probe.sizeHint().width() - probe.fontMetrics().horizontalAdvance(sample);
}

QString ButtonText(const QAbstractButton* b) {
    return QString(b->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Width and height the control needs to show its whole text; empty when it
// shows no text of its own.
struct TNeed {
    QString text;
    QSize size;
};

std::optional<TNeed> Need(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty())
            return std::nullopt;
        const QString text = PlainText(label->text(), label->textFormat());
        if (label->wordWrap())
            return TNeed{text, {0, label->heightForWidth(label->width())}};
        return TNeed{text, label->minimumSizeHint()};
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty())
            return std::nullopt;
        const QString text = ButtonText(button);
        int width = button->fontMetrics().horizontalAdvance(text) + ButtonChrome(button);
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        return TNeed{text, {width, button->fontMetrics().height()}};
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
        qobject_cast<QToolButton*>(w)) {
        auto* button = static_cast<QAbstractButton*>(w);
        if (button->text().isEmpty() ||
            (qobject_cast<QToolButton*>(w) &&
             static_cast<QToolButton*>(w)->toolButtonStyle() == Qt::ToolButtonIconOnly))
            return std::nullopt;
        return TNeed{ButtonText(button), button->sizeHint()};
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return std::nullopt;
        // A box without children asks for its title alone.
        QGroupBox probe(box->title());
        probe.setFont(box->font());
        probe.setCheckable(box->isCheckable());
        probe.setFlat(box->isFlat());
        return TNeed{box->title(), {probe.minimumSizeHint().width(), 0}};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w);
        edit && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
        // A date, time or number field shows its whole value, with the
        // edit's margin of two pixels either side.
        const QMargins margins = edit->textMargins() + edit->contentsMargins();
        return TNeed{edit->text(),
                     {edit->fontMetrics().horizontalAdvance(edit->text()) + 4 + margins.left() +
                          margins.right(),
                      0}};
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->tabText(i));
        return TNeed{texts.join(QStringLiteral(" | ")), {tabs->sizeHint().width(), 0}};
    }
    return std::nullopt;
}

} // namespace

QStringList ClippedTexts(QWidget* window) {
    QStringList found;
    for (QWidget* w : ShownWidgets(window)) {
        // Cells of a list elide on purpose, whatever widget draws them.
        if (Marked(w, kElidesOnPurpose, window) ||
            qobject_cast<QAbstractItemView*>(w->parentWidget()) ||
            (w->parentWidget() &&
             qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget())))
            continue;
        const std::optional<TNeed> need = Need(w);
        if (!need)
            continue;
        const QSize has = VisibleSize(w, window).boundedTo(w->size());
        const bool narrow = need->size.width() > has.width();
        const bool low = need->size.height() > has.height();
        if (narrow || low)
            found.append(QStringLiteral("%1 needs %2x%3, gets %4x%5")
                             .arg(Describe(w, need->text))
                             .arg(need->size.width())
                             .arg(need->size.height())
                             .arg(has.width())
                             .arg(has.height()));
    }
    return found;
}

TLanguageTexts LoadLanguageTexts(const QString& language) {
    const auto values = [](const QString& name) {
        QSet<QString> result;
        QFile file(LanguageFilePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QString& raw : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QString line = raw.trimmed();
            const qsizetype eq = line.indexOf(u'=');
            if (line.startsWith(u';') || line.startsWith(u'[') || eq < 0)
                continue;
            const QString value = line.mid(eq + 1);
            result.insert(value.trimmed());
            for (const QString& part : value.split(QStringLiteral("<CRLF>")))
                result.insert(part.trimmed());
        }
        return result;
    };
    return {values(QStringLiteral("English")), values(language)};
}

namespace {

// Every text a control shows: its caption, its tabs, its column titles, its
// placeholder, the entries of a list to choose from.
QStringList ShownTexts(QWidget* w) {
    QStringList texts;
    if (auto* label = qobject_cast<QLabel*>(w))
        texts << PlainText(label->text(), label->textFormat());
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        texts << ButtonText(button);
    else if (auto* box = qobject_cast<QGroupBox*>(w))
        texts << box->title();
    else if (auto* tabs = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        if (header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    texts << header->model()->headerData(i, header->orientation()).toString();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        texts << edit->placeholderText();
        // A date or number field shows its value as its own text.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            texts << edit->text();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        texts << memo->placeholderText();
    else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable())
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

} // namespace

QStringList UntranslatedTexts(QWidget* window, const TLanguageTexts& texts) {
    // Words the translation itself uses (product names, "SMS") are fine.
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{3,}"));
    QSet<QString> allowed;
    for (const QString& text : texts.translated)
        for (const auto& m : kWord.globalMatch(text))
            allowed.insert(m.captured().toLower());
    QStringList found;
    QList<QWidget*> widgets = ShownWidgets(window);
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (Marked(w, kShowsData, window))
            continue;
        QStringList shown = ShownTexts(w);
        if (w == window)
            shown = {w->windowTitle()};
        for (const QString& raw : shown) {
            const QString text = raw.trimmed();
            if (text.isEmpty())
                continue;
            bool english = texts.english.contains(text) && !texts.translated.contains(text);
            for (const auto& m : kWord.globalMatch(text))
                english = english || !allowed.contains(m.captured().toLower());
            if (english)
                found.append(Describe(w, text));
        }
    }
    found.removeDuplicates();
    return found;
}

namespace {

// The widgets a screen reader lets the user reach: whatever takes the focus,
// and a tab widget (its tab bar takes the focus for it). Qt's inner parts speak
// for their owner, except the edit of an editable combo box, which the reader
// reaches on its own.
QList<QWidget*> AccessibleControls(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* w : ShownWidgets(window)) {
        if (qobject_cast<QTabWidget*>(w)) {
            controls.append(w);
            continue;
        }
        if (w->focusPolicy() == Qt::NoFocus || w->focusProxy() ||
            w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget());
            combo && combo->lineEdit() != w)
            continue;
        controls.append(w);
    }
    return controls;
}

QString AccessibleText(QWidget* w, QAccessible::Text text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    return accessible ? accessible->text(text).trimmed() : QString();
}

} // namespace

QStringList UnnamedControls(QWidget* window) {
    QStringList found;
    for (QWidget* w : AccessibleControls(window))
        if (w->isEnabled() && AccessibleText(w, QAccessible::Name).isEmpty())
            found.append(Describe(w, {}));
    return found;
}

QStringList MisnamedControls(QWidget* window) {
    QStringList found;
    // A reader says what a control is with its name: a link and a table of
    // one name are told apart, two date fields are not.
    QMap<std::pair<int, QString>, QStringList> byName;
    for (QWidget* w : AccessibleControls(window)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        const QString name = AccessibleText(w, QAccessible::Name);
        if (name.isEmpty())
            continue;
        // A list or table gives its name as its value.
        if (!qobject_cast<QAbstractItemView*>(w) && name == AccessibleText(w, QAccessible::Value))
            found.append(Describe(w, name) + QStringLiteral(" is named by its value"));
        // An editable combo box's edit is named as its owner.
        if (!qobject_cast<QComboBox*>(w->parentWidget()))
            byName[{int(accessible->role()), name}].append(Describe(w, name));
    }
    for (const QStringList& same : std::as_const(byName))
        if (same.size() > 1)
            found.append(same.join(QStringLiteral(", ")) + QStringLiteral(" share one name"));
    return found;
}

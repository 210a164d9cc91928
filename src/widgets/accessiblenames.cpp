#include "widgets/accessiblenames.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <limits>

namespace {

// How far a label may stand from its field: beside it, or above it.
constexpr int kBesideGap = 200;
constexpr int kAboveGap = 30;
// A wrapped label longer than this explains rather than names.
constexpr int kLongestCaption = 60;
// Marks a name this unit copied, so a later show may copy it anew.
constexpr char kDerivedName[] = "veluraDerivedName";

// Edits, lists, tables, charts: whatever takes the focus and has no text of
// its own to be named by.
bool IsField(const QWidget* w) {
    return w->focusPolicy() != Qt::NoFocus &&
           (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QAbstractScrollArea*>(w)) &&
           !qobject_cast<const QComboBox*>(w->parentWidget()) &&
           !qobject_cast<const QAbstractSpinBox*>(w->parentWidget());
}

// A plain caption: not a link or any other label the keyboard reaches, nor a
// wrapped paragraph that explains the whole view.
bool IsCaption(const QLabel* label) {
    return label->focusPolicy() == Qt::NoFocus && !label->text().trimmed().isEmpty() &&
           label->buddy() == nullptr && label->pixmap().isNull() &&
           !(label->wordWrap() && label->text().size() > kLongestCaption);
}

QString Placeholder(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->placeholderText();
    if (auto* memo = qobject_cast<const QPlainTextEdit*>(w))
        return memo->placeholderText();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->placeholderText();
    return {};
}

// Without a caption: the title of the tab or group the field is in, else the
// title of the view or window.
QString EnclosingTitle(QWidget* container, const QWidget* field) {
    for (const QWidget* w = field; w && w != container; w = w->parentWidget()) {
        const QWidget* stack = w->parentWidget();
        if (auto* tabs = stack ? qobject_cast<const QTabWidget*>(stack->parentWidget()) : nullptr)
            if (const int index = tabs->indexOf(const_cast<QWidget*>(w)); index >= 0)
                return tabs->tabText(index);
        if (auto* box = qobject_cast<const QGroupBox*>(w); box && !box->title().isEmpty())
            return box->title();
    }
    if (auto* title = container->findChild<QLabel*>(QStringLiteral("lblTitle")))
        return title->text();
    return container->window()->windowTitle();
}

bool HasBuddy(const QWidget* field, const QList<QLabel*>& labels) {
    return std::any_of(labels.begin(), labels.end(),
                       [field](const QLabel* label) { return label->buddy() == field; });
}

// The caption to the left on the field's first line, nearest first; else
// the one right above its left edge.
QLabel* CaptionOf(QWidget* container, const QWidget* field, const QList<QLabel*>& labels) {
    const QRect f(field->mapTo(container, QPoint()), field->size());
    const int firstLine = f.top() + std::min(f.height(), field->fontMetrics().height() + 8) / 2;
    QLabel* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (QLabel* label : labels) {
        if (!IsCaption(label) || label->isHidden())
            continue;
        const QRect l(label->mapTo(container, QPoint()), label->size());
        int distance = std::numeric_limits<int>::max();
        if (l.right() <= f.left() && l.top() <= firstLine && l.bottom() >= firstLine &&
            f.left() - l.right() <= kBesideGap)
            distance = f.left() - l.right();
        else if (l.bottom() <= f.top() && f.top() - l.bottom() <= kAboveGap &&
                 std::abs(l.left() - f.left()) <= 12)
            distance = kBesideGap + f.top() - l.bottom();
        if (distance < bestDistance) {
            best = label;
            bestDistance = distance;
        }
    }
    return best;
}

class TFieldNamer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the view has filled itself in (placeholders set on start).
        if (event->type() == QEvent::Show) {
            auto* container = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, container, [container] { NameFieldsByLabels(container); });
        }
        return false;
    }
};

class TAccessibleCombo : public QAccessibleWidget {
public:
    explicit TAccessibleCombo(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.editable = Combo()->isEditable();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            Combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* ComboInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new TAccessibleCombo(static_cast<QComboBox*>(object));
    return nullptr;
}

// The name a screen reader gives the field: its own, else its label's.
QString FieldName(const QWidget* field, const QList<QLabel*>& labels) {
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    for (const QLabel* label : labels)
        if (label->buddy() == field)
            return QString(label->text()).remove(u'&').remove(u':').trimmed();
    return {};
}

} // namespace

bool IsDerivedAccessibleName(const QWidget* field) {
    return field->property(kDerivedName).toBool();
}

void UseAccessibleComboNames() {
    // Factories installed later are asked first; Qt's own for widgets comes
    // with the application object.
    static bool installed = false;
    if (installed || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    installed = true;
    QAccessible::installFactory(ComboInterface);
}

void NameFieldsByLabels(QWidget* container) {
    UseAccessibleComboNames();
    static const char kWatched[] = "veluraFieldsNamed";
    if (!container->property(kWatched).toBool()) {
        container->setProperty(kWatched, true);
        container->installEventFilter(new TFieldNamer(container));
    }
    if (!container->isVisible())
        return;
    const QList<QLabel*> labels = container->findChildren<QLabel*>();
    for (QWidget* field : container->findChildren<QWidget*>()) {
        if (!IsField(field) || HasBuddy(field, labels))
            continue;
        if (!field->accessibleName().isEmpty() && !field->property(kDerivedName).toBool())
            continue;
        // A buddy beside the field names it live, in whatever language; a
        // caption elsewhere or the placeholder is copied, again at each show.
        // A hidden field has no place yet to find its caption by.
        QLabel* caption = field->isHidden() ? nullptr : CaptionOf(container, field, labels);
        // Screen readers ask a list or table for its own name only.
        const bool buddyNames =
            !qobject_cast<QAbstractItemView*>(field) && !qobject_cast<QGraphicsView*>(field);
        if (caption && buddyNames && caption->parentWidget() == field->parentWidget()) {
            caption->setBuddy(field);
            continue;
        }
        QString name = caption ? caption->text() : Placeholder(field);
        if (name.isEmpty())
            name = EnclosingTitle(container, field);
        if (!name.isEmpty()) {
            field->setAccessibleName(QString(name).remove(u'&').remove(u':').trimmed());
            field->setProperty(kDerivedName, true);
        }
    }
    for (QComboBox* combo : container->findChildren<QComboBox*>()) {
        // One Qt made before the factory was there goes; the next question
        // makes this unit's.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(combo);
        if (made && !dynamic_cast<TAccessibleCombo*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        // The edit inside an editable combo box is reached on its own.
        if (QLineEdit* edit = combo->lineEdit())
            edit->setAccessibleName(FieldName(combo, labels));
    }
}

/*
 * Installs a key-press filter on a line edit that swallows each printable typed character the
 * predicate refuses. The filter is parented to the edit, so it lives and dies with it.
 */
#include "widgets/typedfilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class TTypedFilter : public QObject {
public:
    TTypedFilter(QLineEdit* edit, std::function<bool(QChar)> allowed)
        : QObject(edit), m_allowed(std::move(allowed)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Keys held with Ctrl or Meta are let through unchecked, so shortcuts keep working.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        // Returning true swallows the key. Keys with no text, or whose first character is not
        // printable, such as Backspace, arrows or Enter, pass.
        return !text.isEmpty() && text.at(0).isPrint() && !m_allowed(text.at(0));
    }

private:
    std::function<bool(QChar)> m_allowed;
};

} // namespace

void DropTypedCharacters(QLineEdit* edit, std::function<bool(QChar)> allowed) {
    edit->installEventFilter(new TTypedFilter(edit, std::move(allowed)));
}

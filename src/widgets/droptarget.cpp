#include "widgets/droptarget.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The one local file a drop carries, or empty.
QString DroppedFile(const QMimeData* data) {
    if (!data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().first();
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile() ? url.toLocalFile()
                                                                      : QString();
}

} // namespace

TDropTarget* TDropTarget::Install(QWidget* target, TFileHandler onFile, TTextHandler onText) {
    return new TDropTarget(target, std::move(onFile), std::move(onText));
}

TDropTarget::TDropTarget(QWidget* target, TFileHandler onFile, TTextHandler onText)
    : QObject(target), m_onFile(std::move(onFile)), m_onText(std::move(onText)) {
    // A scroll area's drags go to its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(target);
    QWidget* watched = area ? area->viewport() : target;
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    // Text with no handler of ours is the widget's own (an editor pastes it).
    if (!m_onText && !data->hasUrls() && data->hasText())
        return QObject::eventFilter(watched, event);
    const QString file = m_onFile ? DroppedFile(data) : QString();
    // A file's URL list often carries its path as text too: the file wins.
    const bool text = file.isEmpty() && m_onText && !data->hasUrls() && data->hasText();
    if (file.isEmpty() && !text) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        if (!file.isEmpty())
            m_onFile(file);
        else
            m_onText(data->text());
    }
    return true;
}

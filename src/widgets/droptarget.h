#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Files and text dropped on a widget (and its children): a local file opens the
// place's import, text is taken as a paste. Other drops (remote URLs, images,
// several files at once) are refused while they are still dragged, so the
// pointer says so before the user lets go.
class TDropTarget : public QObject {
    Q_OBJECT
public:
    using TFileHandler = std::function<void(const QString& path)>;
    using TTextHandler = std::function<void(const QString& text)>;

    // Watches `target` and takes drops on it. Without a file handler files are
    // refused; without a text handler text is left to the target (an editor
    // takes it as its own paste). The target owns the watcher.
    static TDropTarget* Install(QWidget* target, TFileHandler onFile, TTextHandler onText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDropTarget(QWidget* target, TFileHandler onFile, TTextHandler onText);

    TFileHandler m_onFile;
    TTextHandler m_onText;
};

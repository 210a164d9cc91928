#pragma once

#include <QLabel>

// A label that acts as a link: drawn as a link, a pointing hand over it, and
// clicked() on a left click or Space/Enter. Its text stays plain, so language
// files translate it like any label.
class TLinkLabel : public QLabel {
    Q_OBJECT
    Q_CLASSINFO("VeluraLangKind", "QLabel")
public:
    explicit TLinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    // When set, a click opens this address in the desktop's browser.
    void setUrl(const QString& url) { m_url = url; }
    QString url() const { return m_url; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Activate();
    void UpdateLook();

    QString m_url;
};

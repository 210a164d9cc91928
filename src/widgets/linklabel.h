#pragma once

#include "widgets/focuslabel.h"

class QUrl;

// Opens url in the desktop's browser; when none opens, says so in a message
// box over owner. A secret address (a login link with its one-time code) is
// neither shown in the box nor printed anywhere; others are shown so the user
// can open them by hand.
bool OpenInBrowser(QWidget* owner, const QUrl& url, bool secret = false);

// A label that acts as a link: drawn as a link, a pointing hand over it, and
// clicked() on a left click or Space/Enter. Its text stays plain, so language
// files translate it like any label.
class TLinkLabel : public TFocusLabel {
    Q_OBJECT
    Q_CLASSINFO("VeluraLangKind", "QLabel")
public:
    explicit TLinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    // When set, a click opens this address in the desktop's browser; secret:
    // see OpenInBrowser.
    void setUrl(const QString& url, bool secret = false) {
        m_url = url;
        m_secret = secret;
    }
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
    bool m_secret = false;
};

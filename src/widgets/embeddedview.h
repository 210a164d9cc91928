#pragma once

#include <QWidget>

// A view the Pro main window hosts on its right-hand side. It is created on
// first use, kept, and (re)loaded by Start each time it is shown.
class TEmbeddedView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    QString m_strLogin;
    QString m_strPassword;

    // (Re)loads the view's content for m_strLogin.
    virtual void Start() = 0;
    // Empties the view; all: also what the user typed (send view).
    virtual void ClearList(bool all) = 0;
};

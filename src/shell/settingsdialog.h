#pragma once

#include <QDialog>

// The settings dialog. exec() returns Accepted when the dialog was closed
// through "Save" (settings stored) or "Cancel"/Esc (nothing stored), and
// Rejected only when it was closed from its title bar.
class TwndSettings : public QDialog {
    Q_OBJECT
public:
    explicit TwndSettings(QWidget* parent = nullptr);
    ~TwndSettings() override;
};

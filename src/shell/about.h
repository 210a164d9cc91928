#pragma once

#include <QDialog>

// The about box: program name, version and the maker's web address.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr);
};

// TEMPORARY: stand-ins until the settings dialog and rates view are merged. DO NOT COMMIT.
#include "settingsdialog.h"
#include <QPushButton>
#include <QVBoxLayout>
TwndSettings::TwndSettings(QWidget* parent) : QDialog(parent) {
    auto* l = new QVBoxLayout(this);
    auto* b = new QPushButton("Save", this);
    b->setObjectName("btOk");
    l->addWidget(b);
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
}
TwndSettings::~TwndSettings() = default;

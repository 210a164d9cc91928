/*
 * Builds the about box: the window icon, or the style's information icon when there is none,
 * beside a column of name, version label, web link and OK button. TranslateForm then runs over it
 * with the "about" section, and the version number and link target are set only after that.
 */
#include "shell/about.h"

#include "core/startup.h"
#include "core/veluralng.h"
#include "widgets/linklabel.h"
#include "widgets/translateform.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("iAbout"));
    picture->setPixmap(QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64)
                           : QApplication::windowIcon().pixmap(64));
    layout->addWidget(picture, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("Velura SMS"), this);
    name->setObjectName(QStringLiteral("lbName"));
    QFont big = name->font();
    // Half again the label's point size and bold: 10 pt becomes 15 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel(QStringLiteral("Version:"), this);
    version->setObjectName(QStringLiteral("lbVer"));
    auto* url = new TLinkLabel(QStringLiteral("https://velura-sms.example"), this);
    url->setObjectName(QStringLiteral("lbUrl"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    // Enter closes the box; the web address first in the focus order would
    // take it otherwise and open a browser.
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    text->addWidget(name);
    text->addWidget(version);
    text->addWidget(url);
    text->addStretch();
    text->addWidget(ok, 0, Qt::AlignRight);
    layout->addLayout(text);

    TranslateForm(this, QStringLiteral("about"));
    // Appended after translation, so the version number follows whatever label text the
    // translation left in place.
    version->setText(version->text() + u' ' + GetFileVersionText());
    // The link opens the address the label shows once translated.
    url->setUrl(url->text());
}

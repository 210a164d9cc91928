/*
 * Builds a view that shows only a large bold caption above a word-wrapped note, with a stretch
 * below that pushes both labels to the top.
 */
#include "widgets/embeddedview.h"

#include "core/veluralng.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmPlaceholderView::TfrmPlaceholderView(const QString& objectName, const QString& caption,
                                         QWidget* parent)
    : TEmbeddedView(parent) {
    setObjectName(objectName);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont font = title->font();
    // The caption is 1.6 times the label's usual point size, e.g. 9 pt becomes 14.4 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    // The note's text comes from LangString's messages section, key NotYetBuilt, with the English
    // sentence given alongside.
    auto* note = new QLabel(LangString(QStringLiteral("messages"), QStringLiteral("NotYetBuilt"),
                                       QStringLiteral("This view is not part of this version "
                                                      "yet.")),
                            this);
    note->setObjectName(QStringLiteral("lblNotYetBuilt"));
    note->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch();
}

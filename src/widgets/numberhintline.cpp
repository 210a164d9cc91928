/*
 * Builds the hint line from a stretching text label and a link label, starting hidden through
 * Clear; Show sets both texts and shows or hides both labels together.
 */
#include "widgets/numberhintline.h"

#include "widgets/linklabel.h"
#include "widgets/named.h"

#include <QHBoxLayout>
#include <QLabel>

TNumberHintLine::TNumberHintLine(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblNationalNumbers = Named(new QLabel(this), "lblNationalNumbers");
    lblWriteInternational = Named(new TLinkLabel(QString(), this), "lblWriteInternational");
    layout->addWidget(lblNationalNumbers, 1);
    layout->addWidget(lblWriteInternational);
    Clear();
}

void TNumberHintLine::Show(const QString& national, const QString& writeInternational) {
    lblNationalNumbers->setText(national);
    lblWriteInternational->setText(writeInternational);
    // Each label hides, not the line: the layout then gives the line no height.
    lblNationalNumbers->setVisible(!national.isEmpty());
    // The link also follows `national`, so a link text alone never shows.
    lblWriteInternational->setVisible(!national.isEmpty());
}

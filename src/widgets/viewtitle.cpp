/*
 * Builds a view's title label, bold, at 1.6 times the inherited point size.
 */
#include "widgets/viewtitle.h"

#include "widgets/named.h"

#include <QLabel>

QLabel* ViewTitle(const QString& text, QWidget* parent) {
    auto* title = Named(new QLabel(text, parent), "lblTitle");
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    return title;
}

/*
 * Sets a combo box's visible row count and its list-view popup form.
 */
#include "widgets/combolist.h"

#include <QComboBox>

void ShowListRows(QComboBox* box, int rows) {
    box->setMaxVisibleItems(rows);
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

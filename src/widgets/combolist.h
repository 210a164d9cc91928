#pragma once

class QComboBox;

// The drop-down list of box shows this many rows. Styles that open the list
// over the whole screen (Fusion) ignore the count; the list view form used
// here keeps it.
void ShowListRows(QComboBox* box, int rows);

#include "busybar.h"

TBusyBar::TBusyBar(QWidget* parent) : QProgressBar(parent) {
    // An empty range makes Qt draw the moving marquee.
    setRange(0, 0);
    setTextVisible(false);
    setMaximumHeight(8);
    hide();
}

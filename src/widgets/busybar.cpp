#include "widgets/busybar.h"

TBusyBar::TBusyBar(QWidget* parent) : QProgressBar(parent) {
    // An empty range makes Qt draw the moving marquee.
    setRange(0, 0);
    setTextVisible(false);
    setMaximumHeight(8);
    hide();
}

void TBusyBar::Hold(const void* holder, bool busy) {
    if (busy)
        m_holders.insert(holder);
    else
        m_holders.remove(holder);
    setVisible(!m_holders.isEmpty());
}

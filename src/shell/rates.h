#pragma once

#include "embeddedview.h"

// The "Rates" view: what a number of messages to one country costs, and a
// link that adds exactly that amount to the account.
class TfrmRates : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmRates(QWidget* parent = nullptr);
    ~TfrmRates() override;
    void Start() override;
    void ClearList(bool all) override;
};

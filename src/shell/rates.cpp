// TEMPORARY stand-in. DO NOT COMMIT.
#include "rates.h"
TfrmRates::TfrmRates(QWidget* parent) : TEmbeddedView(parent) {}
TfrmRates::~TfrmRates() = default;
void TfrmRates::Start() {}
void TfrmRates::ClearList(bool) {}

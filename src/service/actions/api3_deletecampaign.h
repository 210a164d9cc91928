#pragma once

#include "service/action.h"

// Deletes a campaign; refused when campaignId is no integer. True when the
// service answered successful.
TServiceAction<bool> DeleteCampaignAction(const QString& campaignId);

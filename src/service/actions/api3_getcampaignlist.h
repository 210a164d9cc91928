#pragma once

#include "service/action.h"

// A page of campaigns and how many the account has on the service.
struct TCampaignPage {
    TLstStatistics campaigns;
    int total = 0;
};

// One page of the account's campaigns, newest first; a negative from or offset
// is left out of the form.
TServiceAction<TCampaignPage> GetCampaignListAction(qint32 from, qint32 offset);

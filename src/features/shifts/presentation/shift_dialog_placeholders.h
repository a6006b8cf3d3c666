#pragma once

// The shift dialogs of the back office (showCashManagementDialog, showXReportDialog) live with
// their states.
#include "features/shifts/presentation/cash_management_dialog.h"
#include "features/shifts/presentation/x_report_dialog.h"

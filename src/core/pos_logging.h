#pragma once

#include <QLoggingCategory>

// One category per area, so support can pick an area's messages out with QT_LOGGING_RULES
// (for example "quorvale.*=false;quorvale.checkout=true"). Messages never carry a token, PIN or
// password.
Q_DECLARE_LOGGING_CATEGORY(lcPosAuth)
Q_DECLARE_LOGGING_CATEGORY(lcPosCashier)
Q_DECLARE_LOGGING_CATEGORY(lcPosCheckout)
Q_DECLARE_LOGGING_CATEGORY(lcPosI18n)
Q_DECLARE_LOGGING_CATEGORY(lcPosProfile)
Q_DECLARE_LOGGING_CATEGORY(lcPosSettings)
Q_DECLARE_LOGGING_CATEGORY(lcPosShell)
Q_DECLARE_LOGGING_CATEGORY(lcPosShifts)
Q_DECLARE_LOGGING_CATEGORY(lcPosTransfers)
Q_DECLARE_LOGGING_CATEGORY(lcPosUi)

/*
 * Gives each category its definition and the runtime name that filter rules match. No minimum
 * level is set, so debug messages are enabled too until a rule disables them.
 */
#include "core/pos_logging.h"

Q_LOGGING_CATEGORY(lcPosAuth, "quorvale.auth")
Q_LOGGING_CATEGORY(lcPosCashier, "quorvale.cashier")
Q_LOGGING_CATEGORY(lcPosCheckout, "quorvale.checkout")
Q_LOGGING_CATEGORY(lcPosI18n, "quorvale.i18n")
Q_LOGGING_CATEGORY(lcPosProfile, "quorvale.profile")
Q_LOGGING_CATEGORY(lcPosSettings, "quorvale.settings")
Q_LOGGING_CATEGORY(lcPosShell, "quorvale.shell")
Q_LOGGING_CATEGORY(lcPosShifts, "quorvale.shifts")
Q_LOGGING_CATEGORY(lcPosTransfers, "quorvale.transfers")
Q_LOGGING_CATEGORY(lcPosUi, "quorvale.ui")

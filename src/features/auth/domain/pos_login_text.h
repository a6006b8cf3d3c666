#pragma once

#include "features/auth/domain/pos_session_state.h"

#include <QString>

namespace quorvale {

class PosApiException;

// Every message the session writes into its `error` field is one of these kinds.
enum class PosLoginText {
    selectStore,
    pinRequired,
    passwordRequired,
    network,
    networkAfterRetry,
    networkOutcomeUnknown,
    rateLimited,
    terminalUnavailable,
    permission,
    pinInvalid,
    passwordInvalid,
    activationCodeRequired,
    activationCodeInvalid,
    managerCredentialsRequired,
    terminalNameRequired,
    managerInvalid,
    restaurantListUnavailable,
    activationInvalidResponse,
    activationFailed,
    savedCredentialsInvalid,
    terminalVerificationUnavailable,
    restaurantCredentialsMissing,
    loginFailed,
};

QString posLoginTextName(PosLoginText kind);

// The text of a kind in a terminal language; `errorCode` is used by activationFailed and
// loginFailed only.
QString posLoginText(const QString &langCode, PosLoginText kind, const QString &errorCode = {});

// Which staff message a failed sign-in shows; `afterRetry` when the failure is that of the one
// automatic second attempt.
PosLoginText posStaffLoginErrorKind(
    const PosApiException &error, PosLoginMethod method, bool afterRetry);
QString posStaffLoginErrorMessage(
    const PosApiException &error, PosLoginMethod method, const QString &langCode, bool afterRetry);

// Pairing reports in code mode, the administrator's account activation in account mode.
enum class PosActivationMode { code, account };
PosLoginText posActivationErrorKind(const PosApiException &error, PosActivationMode mode);
QString posActivationErrorMessage(
    const PosApiException &error, const QString &langCode, PosActivationMode mode);

} // namespace quorvale

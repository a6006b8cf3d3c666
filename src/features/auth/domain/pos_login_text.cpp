/*
 * Turns login and activation failures into one message kind, and the kind into text in the
 * terminal's language. The two classifiers look at the status code, the error code and, for
 * logins, the transport failure, and return at the first test that matches, so the order of the
 * tests decides between overlapping cases. posLoginText() then either looks the kind up in a table
 * of fixed texts or builds a sentence around the error code. The two message functions chain both
 * steps, and nothing here keeps state between calls.
 */
#include "features/auth/domain/pos_login_text.h"

#include "shared/data/api/pos_api_exception.h"
#include "shared/i18n/pos_i18n.h"

#include <algorithm>

namespace quorvale {

namespace {

// One message in four languages, as pointers to static UTF-16 literals. The rows of kFixedTexts
// list their texts in the order of these members, so swapping two members without the rows would
// show the wrong language.
struct Texts {
    const char16_t *en;
    const char16_t *es;
    const char16_t *zhCN;
    const char16_t *zhTW;
};

// A row of kFixedTexts. The kind is stored with its texts and found by search, so rows may stand
// in any order, unlike the names in posLoginTextName().
struct KindTexts {
    PosLoginText kind;
    Texts texts;
};

// The fixed texts; activationFailed and loginFailed are composed with the error code.
// clang-format off
const KindTexts kFixedTexts[] = {
    {PosLoginText::selectStore,
     {u"Select an activated restaurant first.",
      u"Selecciona primero una tienda activada.",
      u"请先选择已激活的门店。",
      u"請先選擇已啟用的門店。"}},
    {PosLoginText::pinRequired,
     {u"Enter staff number and a 6-digit PIN.",
      u"Introduce el número de empleado y el PIN de 6 dígitos.",
      u"请输入工号和 6 位 PIN。",
      u"請輸入工號和 6 位 PIN。"}},
    {PosLoginText::passwordRequired,
     {u"Enter account and password.",
      u"Introduce la cuenta y la contraseña.",
      u"请输入账号和密码。",
      u"請輸入帳號和密碼。"}},
    {PosLoginText::network,
     {u"Cannot connect to the server. Check network, server address, and device connectivity.",
      u"No se puede conectar al servidor. Revisa la red, la dirección del servidor y la "
      u"conexión del dispositivo.",
      u"无法连接服务器，请检查网络、服务器地址和设备连接。",
      u"無法連線伺服器，請檢查網路、伺服器位址和裝置連線。"}},
    {PosLoginText::networkAfterRetry,
     {u"The login service could not be reached after one automatic retry. Check the "
      u"connection and try again; this does not unbind the terminal.",
      u"No se pudo conectar con el servicio de acceso tras un reintento automático. Revisa la "
      u"conexión e inténtalo de nuevo; el terminal no se desvincula.",
      u"登录服务连接失败，系统已自动重试一次。请确认网络稳定后再试，终端绑定不会因此失效。",
      u"登入服務連線失敗，系統已自動重試一次。請確認網路穩定後再試，終端綁定不會因此失效。"}},
    {PosLoginText::networkOutcomeUnknown,
     {u"The server response was interrupted, so this login result is unknown. Wait briefly "
      u"before trying again; do not tap repeatedly.",
      u"La respuesta del servidor se interrumpió y no se puede confirmar el resultado. Espera "
      u"un momento antes de intentarlo de nuevo; no pulses repetidamente.",
      u"服务器响应中断，本次登录结果无法确认。请稍候再试，不要快速连续点击。",
      u"伺服器回應中斷，本次登入結果無法確認。請稍候再試，不要快速連續點擊。"}},
    {PosLoginText::rateLimited,
     {u"Too many login attempts. Try again later.",
      u"Demasiados intentos de acceso. Inténtalo más tarde.",
      u"登录尝试过多，请稍后再试。",
      u"登入嘗試過多，請稍後再試。"}},
    {PosLoginText::terminalUnavailable,
     {u"This POS terminal does not exist, is disabled, or its credentials expired. Unbind "
      u"this device, then ask the manager to confirm the terminal name in merchant admin or "
      u"activate this device again.",
      u"Este terminal POS no existe, está desactivado o sus credenciales caducaron. "
      u"Desvincula este dispositivo y pide al encargado confirmar el nombre del terminal en "
      u"Kestrune o activarlo de nuevo.",
      u"当前 POS "
      u"终端不存在、已停用或凭证已过期。请先解绑本设备，再让管理员在商户后台确认终端名称或重新"
      u"激活。",
      u"目前 POS "
      u"終端不存在、已停用或憑證已過期。請先解除綁定本裝置，再請管理員在商戶後台確認終端名稱或"
      u"重新啟用。"}},
    {PosLoginText::permission,
     {u"This staff member does not have POS access. Assign cashier, manager, or POS "
      u"permissions in merchant admin.",
      u"Este empleado no tiene acceso al POS. Asigna permisos de cajero, encargado o POS en "
      u"Kestrune.",
      u"当前员工没有 POS 访问权限。请在商户后台分配收银员、店长或 POS 权限。",
      u"目前員工沒有 POS 存取權限。請在商戶後台分配收銀員、店長或 POS 權限。"}},
    {PosLoginText::pinInvalid,
     {u"Staff number or 6-digit PIN is incorrect. Confirm this terminal is bound to the "
      u"restaurant and the staff member has activated their PIN.",
      u"El número de empleado o el PIN de 6 dígitos no es correcto. Confirma que este "
      u"terminal está vinculado al restaurante y que el empleado activó su PIN.",
      u"工号或 6 位 PIN 不正确。请确认此终端已绑定当前门店，且员工已启用 PIN。",
      u"工號或 6 位 PIN 不正確。請確認此終端已綁定目前門店，且員工已啟用 PIN。"}},
    {PosLoginText::passwordInvalid,
     {u"Account or password is incorrect. Confirm the staff account is active and has POS "
      u"access.",
      u"La cuenta o la contraseña no es correcta. Confirma que la cuenta del empleado está "
      u"activa y tiene acceso al POS.",
      u"账号或密码不正确。请确认员工账号已启用并拥有 POS 访问权限。",
      u"帳號或密碼不正確。請確認員工帳號已啟用並擁有 POS 存取權限。"}},
    {PosLoginText::activationCodeRequired,
     {u"Enter the one-time activation code.",
      u"Introduce el código de activación de un solo uso.",
      u"请输入一次性激活码。",
      u"請輸入一次性啟用碼。"}},
    {PosLoginText::activationCodeInvalid,
     {u"The activation code is invalid, used, or expired. Ask an admin to generate a new one.",
      u"El código no es válido, ya se usó o caducó. Pide al administrador uno nuevo.",
      u"激活码无效、已使用或已过期，请让管理员重新生成。",
      u"啟用碼無效、已使用或已過期，請管理員重新產生。"}},
    {PosLoginText::managerCredentialsRequired,
     {u"Enter the manager account and password.",
      u"Introduce la cuenta y la contraseña del administrador.",
      u"请输入管理员账号和密码。",
      u"請輸入管理員帳號和密碼。"}},
    {PosLoginText::terminalNameRequired,
     {u"Enter a terminal name so managers can identify this device.",
      u"Introduce un nombre para que el administrador identifique este terminal.",
      u"请输入本机终端名称，方便管理员识别此设备。",
      u"請輸入本機終端名稱，方便管理員識別此裝置。"}},
    {PosLoginText::managerInvalid,
     {u"Manager account or password is incorrect. Try again.",
      u"La cuenta o la contraseña del administrador no es correcta.",
      u"管理员账号或密码不正确，请重新输入。",
      u"管理員帳號或密碼不正確，請重新輸入。"}},
    {PosLoginText::restaurantListUnavailable,
     {u"This account can access multiple restaurants, but the selectable list is unavailable. "
      u"Try again.",
      u"La cuenta tiene varias tiendas, pero la lista no está disponible. Inténtalo de nuevo.",
      u"账号拥有多个门店权限，但暂时无法获取可选门店，请稍后重试。",
      u"帳號擁有多個門店權限，但暫時無法取得可選門店，請稍後重試。"}},
    {PosLoginText::activationInvalidResponse,
     {u"The server did not return complete terminal credentials. Try activation again.",
      u"El servidor no devolvió las credenciales completas. Repite la activación.",
      u"服务器未返回完整的终端凭证，请稍后重新激活。",
      u"伺服器未返回完整的終端憑證，請稍後重新啟用。"}},
    {PosLoginText::savedCredentialsInvalid,
     {u"Saved terminal credentials are invalid or unbound. Ask a manager to activate this "
      u"device again.",
      u"Las credenciales guardadas no son válidas o se desvincularon. Activa de nuevo el "
      u"terminal.",
      u"本机保存的终端凭证已失效或已解绑，请让管理员重新激活本设备。",
      u"本機儲存的終端憑證已失效或已解除綁定，請管理員重新啟用本裝置。"}},
    {PosLoginText::terminalVerificationUnavailable,
     {u"Cannot verify this POS terminal right now. Check the network and retry.",
      u"No se puede verificar este terminal. Revisa la red e inténtalo de nuevo.",
      u"暂时无法验证本机终端，请检查网络后重试。",
      u"暫時無法驗證本機終端，請檢查網路後重試。"}},
    {PosLoginText::restaurantCredentialsMissing,
     {u"This restaurant is missing terminal credentials. Activate this device again.",
      u"Esta tienda no tiene credenciales del terminal. Activa de nuevo el dispositivo.",
      u"该门店缺少本机终端凭证，请重新激活本设备。",
      u"該門店缺少本機終端憑證，請重新啟用本裝置。"}},
};
// clang-format on

QString adhoc(const QString &langCode, PosLoginText kind)
{
    const auto it = std::find_if(std::begin(kFixedTexts), std::end(kFixedTexts),
        [kind](const KindTexts &entry) { return entry.kind == kind; });
    // Every kind that posLoginText() does not compose itself must have a row, since the next line
    // dereferences the iterator. Q_ASSERT checks this in debug builds.
    Q_ASSERT(it != std::end(kFixedTexts));
    const Texts &texts = it->texts;
    return posAdhocTextForLang(langCode, QString::fromUtf16(texts.en), QString::fromUtf16(texts.es),
        QString::fromUtf16(texts.zhCN), QString::fromUtf16(texts.zhTW));
}

// Puts the error code, if there is one, between the sentence and its final stop, so the texts
// passed in must come without a stop. "Login failed. Try again" with the code E42 becomes "Login
// failed. Try again (E42)."; with an empty code it becomes "Login failed. Try again."
QString withCode(const QString &langCode, const QString &errorCode, const QString &en,
    const QString &es, const QString &zhCN, const QString &zhTW)
{
    // Trimming serves this test only: a code of blanks counts as none, while a real code is
    // inserted with whatever spaces surround it.
    const bool hasCode = !errorCode.trimmed().isEmpty();
    const QString latin
        = hasCode ? QStringLiteral(" (") + errorCode + QStringLiteral(")") : QString();
    // Chinese text takes the full-width brackets U+FF08 and U+FF09 without a space before them,
    // and ends in the ideographic stop U+3002.
    const QString fullWidth
        = hasCode ? QString(QChar(0xFF08)) + errorCode + QChar(0xFF09) : QString();
    const QString latinStop = QStringLiteral(".");
    const QString fullStop(QChar(0x3002));
    return posAdhocTextForLang(langCode, en + latin + latinStop, es + latin + latinStop,
        zhCN + fullWidth + fullStop, zhTW + fullWidth + fullStop);
}

bool isRateLimited(const PosApiException &error)
{
    return error.statusCode() == 429 || error.code() == QLatin1String("RATE_LIMITED");
}

// A 403 counts whatever its code, so a caller with a more specific case for some code has to test
// for that one first.
bool isPermissionDenied(const PosApiException &error)
{
    return error.statusCode() == 403 || error.code() == QLatin1String("FORBIDDEN")
        || error.code() == QLatin1String("PERMISSION_DENIED");
}

} // namespace

QString posLoginTextName(PosLoginText kind)
{
    // Indexed by the enum value, so the names must follow the declaration order of PosLoginText,
    // one for each kind. For example, network has the value 3 and picks the fourth name; a kind
    // inserted before it in the enum alone would shift that and all later names.
    static const char *names[] = { "selectStore", "pinRequired", "passwordRequired", "network",
        "networkAfterRetry", "networkOutcomeUnknown", "rateLimited", "terminalUnavailable",
        "permission", "pinInvalid", "passwordInvalid", "activationCodeRequired",
        "activationCodeInvalid", "managerCredentialsRequired", "terminalNameRequired",
        "managerInvalid", "restaurantListUnavailable", "activationInvalidResponse",
        "activationFailed", "savedCredentialsInvalid", "terminalVerificationUnavailable",
        "restaurantCredentialsMissing", "loginFailed" };
    return QStringLiteral("PosLoginText.") + QLatin1String(names[static_cast<int>(kind)]);
}

QString posLoginText(const QString &langCode, PosLoginText kind, const QString &errorCode)
{
    switch (kind) {
    case PosLoginText::activationFailed:
        return withCode(langCode, errorCode, QStringLiteral("Activation failed. Try again"),
            QStringLiteral("La activación falló. Inténtalo de nuevo"),
            QStringLiteral("激活失败，请稍后重试"), QStringLiteral("啟用失敗，請稍後重試"));
    case PosLoginText::loginFailed:
        return withCode(langCode, errorCode, QStringLiteral("Login failed. Try again"),
            QStringLiteral("El acceso falló. Inténtalo de nuevo"),
            QStringLiteral("登录失败，请稍后重试"), QStringLiteral("登入失敗，請稍後重試"));
    // A kind added to the enum lands here and so needs a row in kFixedTexts; with a default branch
    // the compiler does not point out the unhandled value.
    default:
        return adhoc(langCode, kind);
    }
}

PosLoginText posStaffLoginErrorKind(
    const PosApiException &error, PosLoginMethod method, bool afterRetry)
{
    // Status 0 is treated as a failure without an HTTP answer, and it is settled inside this block
    // whatever the error code says.
    if (error.statusCode() == 0) {
        // The retry text needs both a second attempt and a connection that was never made. If the
        // second attempt ended with an unknown outcome, the next test applies instead and its text
        // warns against tapping again; a first attempt without a connection ends as plain network.
        if (afterRetry && error.transportFailure() == PosTransportFailure::connectionNotEstablished)
            return PosLoginText::networkAfterRetry;
        if (error.transportFailure() == PosTransportFailure::requestOutcomeUnknown)
            return PosLoginText::networkOutcomeUnknown;
        return PosLoginText::network;
    }
    // Stands ahead of the permission and 401 tests, so that RATE_LIMITED under a 403 tells the
    // staff to wait rather than to change permissions.
    if (isRateLimited(error))
        return PosLoginText::rateLimited;
    // Must stay above the two tests that follow: a 403 with this code would otherwise be blamed on
    // the staff member's permissions, and a 401 with it on the PIN or password.
    if (error.code() == QLatin1String("POS_TERMINAL_UNAVAILABLE"))
        return PosLoginText::terminalUnavailable;
    if (isPermissionDenied(error))
        return PosLoginText::permission;
    // The more specific codes are ruled out by now, so a 401 is put down to what was typed. Any
    // method other than pin gets the password text.
    if (error.statusCode() == 401)
        return method == PosLoginMethod::pin ? PosLoginText::pinInvalid
                                             : PosLoginText::passwordInvalid;
    return PosLoginText::loginFailed;
}

QString posStaffLoginErrorMessage(
    const PosApiException &error, PosLoginMethod method, const QString &langCode, bool afterRetry)
{
    return posLoginText(langCode, posStaffLoginErrorKind(error, method, afterRetry), error.code());
}

PosLoginText posActivationErrorKind(const PosApiException &error, PosActivationMode mode)
{
    const QString &code = error.code();
    // Tested before the status, because with status 0 these two codes would otherwise be reported
    // as network trouble instead of an incomplete answer.
    if (code == QLatin1String("ACTIVATION_INVALID_RESPONSE")
        || code == QLatin1String("PAIR_INVALID_RESPONSE"))
        return PosLoginText::activationInvalidResponse;
    // Activation draws no line between kinds of transport failure: unlike the staff login, it has
    // one network text for them all and no retry flag.
    if (error.statusCode() == 0)
        return PosLoginText::network;
    if (isRateLimited(error))
        return PosLoginText::rateLimited;
    if (isPermissionDenied(error))
        return PosLoginText::permission;
    // The pairing codes count under any status not caught above, so a 400 with
    // PAIRING_CODE_EXPIRED is handled like a 401. The mode then decides whether the text blames
    // the activation code or the manager's account.
    if (error.statusCode() == 401 || code == QLatin1String("PAIRING_CODE_INVALID")
        || code == QLatin1String("PAIRING_CODE_EXPIRED"))
        return mode == PosActivationMode::code ? PosLoginText::activationCodeInvalid
                                               : PosLoginText::managerInvalid;
    // What is left, such as a 500 with an unlisted code, goes to the text that shows the error
    // code.
    return PosLoginText::activationFailed;
}

QString posActivationErrorMessage(
    const PosApiException &error, const QString &langCode, PosActivationMode mode)
{
    return posLoginText(langCode, posActivationErrorKind(error, mode), error.code());
}

} // namespace quorvale

/*
 * Opens the CUPS client library at run time and fills a table of function pointers from it. The
 * table is built on the first call to get, and the result, including a failure, is kept for the
 * life of the process. Callers receive either a complete table or a null pointer, so they need not
 * check single functions.
 */
#include "shared/printing/transport/cups_client_library.h"

#include <QLibrary>

#include <optional>
#include <type_traits>

namespace quorvale {

namespace {

std::optional<CupsClientLibrary> load()
{
    // Kept loaded for the rest of the process: workers may still be inside it.
    static QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load())
        return std::nullopt;
    CupsClientLibrary cups;
    bool complete = true;
    const auto resolve = [&](auto &function, const char *name) {
        // The target type comes from the member, so each pointer has the signature in the CUPS
        // header.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            library.resolve(name));
        complete = complete && function;
    };
    resolve(cups.server, "cupsServer");
    resolve(cups.ippPort, "ippPort");
    resolve(cups.encryption, "cupsEncryption");
    resolve(cups.connect, "httpConnect2");
    resolve(cups.setTimeout, "httpSetTimeout");
    resolve(cups.close, "httpClose");
    resolve(cups.lastError, "cupsLastError");
    resolve(cups.lastErrorString, "cupsLastErrorString");
    resolve(cups.getDests, "cupsGetDests2");
    resolve(cups.freeDests, "cupsFreeDests");
    resolve(cups.createJob, "cupsCreateJob");
    resolve(cups.startDocument, "cupsStartDocument");
    resolve(cups.writeRequestData, "cupsWriteRequestData");
    resolve(cups.finishDocument, "cupsFinishDocument");
    resolve(cups.cancelJob, "cupsCancelJob2");
    if (!complete)
        return std::nullopt;
    return cups;
}

} // namespace

const CupsClientLibrary *CupsClientLibrary::get()
{
    // A function-local static is initialised once even when several workers arrive together, which
    // also guards the resolving in load.
    static const std::optional<CupsClientLibrary> loaded = load();
    return loaded ? &*loaded : nullptr;
}

} // namespace quorvale

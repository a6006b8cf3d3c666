#pragma once

#include <cups/cups.h>

namespace quorvale {

// The functions of the CUPS client library that the host channel calls, resolved the first time
// they are asked for: the library, and the TLS, Kerberos and service discovery libraries that
// come with it, are mapped only once this machine's printers are listed or printed to.
struct CupsClientLibrary {
    decltype(&::cupsServer) server = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) encryption = nullptr;
    decltype(&::httpConnect2) connect = nullptr;
    decltype(&::httpSetTimeout) setTimeout = nullptr;
    decltype(&::httpClose) close = nullptr;
    decltype(&::cupsLastError) lastError = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;
    decltype(&::cupsGetDests2) getDests = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsCreateJob) createJob = nullptr;
    decltype(&::cupsStartDocument) startDocument = nullptr;
    decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&::cupsFinishDocument) finishDocument = nullptr;
    decltype(&::cupsCancelJob2) cancelJob = nullptr;

    // The library, loaded once for the process; none when it or one of its functions is
    // missing. Any thread may ask.
    static const CupsClientLibrary *get();
};

} // namespace quorvale

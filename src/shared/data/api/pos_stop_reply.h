#pragma once

#include <functional>

class QNetworkReply;

namespace quorvale {

// Stops a transfer that is still running, soon after this returns. Qt may already have reported
// the transfer's end (a closed connection, an error status) to this thread without it being
// delivered yet; an abort before it would make the reply report a second error. So the stop
// waits behind what Qt reported, and a reply that has ended by then needs none. `stillDue`, when
// given, is asked then (and only while the transfer runs) whether the reason to stop still holds.
void posStopReply(QNetworkReply *reply, std::function<bool()> stillDue = {});

} // namespace quorvale

#pragma once

#include <QtGlobal>

namespace quorvale::test {

class DemoRestaurant;

inline constexpr qint64 demoUnreachablePrinterId = 32;

// Gives the harbour restaurant a second printer on a port of 127.0.0.1 where nothing listens,
// so the terminal's printer health finds one printer of two unreachable. Returns that port, or
// 0 when none could be found (and no printer was added).
quint16 addUnreachableDemoPrinter(DemoRestaurant &restaurant);

} // namespace quorvale::test

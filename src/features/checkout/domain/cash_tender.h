#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvale {

// How typed cash compares with the amount due. Compared only for equality.
enum class CashTenderStatus { invalid, insufficient, exact, changeDue };

// The cash handed over for one payment, as typed, and what it means against the due.
struct CashTenderState {
    qint64 dueMinor = 0;
    QString text;
    std::optional<qint64> receivedMinor = std::nullopt; // none when the text does not parse
    CashTenderStatus status = CashTenderStatus::invalid;

    static CashTenderState fromInput(const QString &currency, qint64 dueMinor, const QString &text);
    // The due itself, written as the keypad would show it.
    static CashTenderState exact(qint64 dueMinor, const QString &currency);

    // What goes back to the guest: the received amount above the due, else 0.
    qint64 changeMinor() const;
    // Received covers the due.
    bool covers() const
    {
        return status == CashTenderStatus::exact || status == CashTenderStatus::changeDue;
    }

    bool operator==(const CashTenderState &) const = default;
};

// An amount as the keypad's text: plain digits and the currency's decimals, no grouping; a
// negative amount counts as 0. `decimalSeparator` replaces the point.
QString formatCashTenderInput(qint64 minor, const QString &currency,
                              const QString &decimalSeparator = QStringLiteral("."));

// Up to four round amounts a guest is likely to hand over, the due first.
QList<qint64> cashTenderQuickAmounts(qint64 dueMinor, const QString &currency);

// Whether the keypad takes this text: empty, or at most nine whole digits and two decimals
// with "." or "," as the point.
bool cashTenderInputAccepted(const QString &text);

} // namespace quorvale

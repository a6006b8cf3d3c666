#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace quorvale {

// One line of a shift report: a grey label on the start side, the value bold on the end side.
struct ShiftReportRow {
    QString label;
    QString value;
    bool heavy = false; // heavier type for the figure that matters most

    bool operator==(const ShiftReportRow &) const = default;
};

// {label, value, heavy} per row, for a Repeater.
QVariantList shiftReportRowsForQml(const QList<ShiftReportRow> &rows);

} // namespace quorvale

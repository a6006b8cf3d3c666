#pragma once

#include "core/scope.h"
#include "shared/printing/adapter/pos_print_adapter.h"

#include <QFuture>

#include <QCoro/QCoroTask>

#include <memory>

namespace quorvale {

// The print adapter of the terminal, bound to the printer health controller: its ready printer
// ids come from the controller, and every print outcome is recorded there. Shared so that a run
// that is printing keeps its adapter while the scope replaces it.
extern const Provider<std::shared_ptr<POSPrintAdapter>> posPrintAdapterProvider;

struct POSPrintAdapterStatus {
    bool available = false;
    bool operator==(const POSPrintAdapterStatus &) const = default;
};

// Whether the adapter can print at all, asked once when first read and kept until the provider
// is invalidated (the printer settings screens do so after a change).
class POSPrintAdapterStatusValue
{
public:
    explicit POSPrintAdapterStatusValue(std::shared_ptr<POSPrintAdapter> adapter);

    // Not available while the answer is still awaited or when the check failed.
    POSPrintAdapterStatus current() const;
    QCoro::Task<POSPrintAdapterStatus> value() const;
    QFuture<POSPrintAdapterStatus> future() const { return m_future; }

private:
    QFuture<POSPrintAdapterStatus> m_future;
};

extern const Provider<POSPrintAdapterStatusValue> posPrintAdapterStatusProvider;

} // namespace quorvale

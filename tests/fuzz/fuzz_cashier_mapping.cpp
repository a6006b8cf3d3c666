// libFuzzer target: any bytes as a tables, menus or order answer of the service, through the
// five mappers and what the cashier computes from their results. Each mapper gives a result or
// a CashierMappingError; nothing may crash, hang, overflow or touch memory it does not own.
//
// Not part of the CMake build (libFuzzer needs clang). The print-status reader the order
// context uses comes from the library built by CMake (build/src/libquorvale_pos.a); the code
// under test is compiled here with the sanitizers. From the project root, after a build:
//
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc -Ibuild/src/generated \
//     -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro \
//     tests/fuzz/fuzz_cashier_mapping.cpp src/core/json_readers.cpp \
//     src/core/json_strict_readers.cpp src/features/cashier/domain/*.cpp \
//     src/features/cashier/data/*.cpp \
//     -Wl,--start-group build/src/libquorvale_pos.a -Wl,--end-group \
//     $(pkg-config --cflags --libs Qt6Core Qt6Gui Qt6Qml Qt6Quick Qt6QuickControls2 Qt6Network \
//       Qt6Sql Qt6WebSockets Qt6Concurrent Qt6DBus Qt6Multimedia Qt6TextToSpeech) \
//     -lQCoro6Core -lQCoro6Network -lQCoro6Qml -lqt6keychain -lqrencode -lcups -lsqlite3 \
//     -o /tmp/fuzz_cashier_mapping
//
//   mkdir -p /tmp/fuzz_cashier_mapping_corpus
//   /tmp/fuzz_cashier_mapping -dict=tests/fuzz/cashier_mapping.dict -max_total_time=300 \
//     -timeout=10 -rss_limit_mb=4096 /tmp/fuzz_cashier_mapping_corpus tests/cashier/mapping

#include "features/cashier/data/cashier_loaded_bill_facts.h"
#include "features/cashier/data/cashier_mapping_error.h"
#include "features/cashier/data/cashier_order_mapper.h"
#include "features/cashier/data/catalog_mapping.h"
#include "features/cashier/data/table_mapping.h"
#include "features/cashier/domain/cashier_state.h"

#include <QJsonDocument>

#include <cstdlib>

namespace {

using namespace quorvale;

template <class Map> void mapOrRefuse(Map &&map)
{
    try {
        map();
    } catch (const CashierMappingError &error) {
        // The error names a place; an empty one would tell staff nothing.
        if (error.path().isEmpty())
            std::abort();
    }
}

// What the ticket computes from mapped lines must hold for any input.
void checkTicket(const QList<TicketLine> &lines)
{
    CashierState state;
    state.lines = lines;
    if (state.dueMinor() < 0 || state.billableMinor() < 0)
        std::abort();
    state.benefitCount();
    state.subtotalMinor();
    for (const TicketLine &line : lines) {
        posOrderLinePayload(line);
        line.displaySpecText();
        if (line.quantity < 1 || line.quantity > 999)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now
        = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject answer = document.object();
    // Fixture files hold their answers under these keys; raw answers are used whole.
    const auto part = [&](const char *key) {
        const QJsonValue value = answer.value(QLatin1String(key));
        return value.isObject() ? value.toObject() : answer;
    };

    mapOrRefuse([&] {
        for (const DiningTable &table : buildTablesFromApi(part("tables"), QStringLiteral("EUR")))
            table.canStartNewTicket();
    });
    mapOrRefuse([&] {
        const CashierCatalog catalog
            = buildCatalogFromApi(QStringLiteral("EUR"), part("menus"), part("tables"), now);
        QList<TicketLine> lines;
        for (const MenuItem &item : catalog.items) {
            ItemConfiguration configuration;
            for (const SpecGroup &group : item.specGroups) {
                for (const SpecOption &option : group.options)
                    configuration.options.append(
                        TicketLineOption::fromSpecOption(option, group.id));
            }
            for (const ComboGroup &group : item.comboGroups) {
                for (const ComboOption &option : group.options)
                    configuration.comboSelections.append(
                        TicketComboSelection::fromComboOption(group, option));
            }
            lines.append(pendingTicketLine(item, configuration));
        }
        checkTicket(localizeTicketLinesForCatalog(lines, catalog));
    });
    const QJsonObject order = part("order");
    mapOrRefuse([&] { loadedOrderBenefitFactsFromOrder(order); });
    mapOrRefuse([&] { checkTicket(ticketLinesFromPOSOrder(order)); });
    mapOrRefuse([&] {
        const LoadedOrderContext context
            = loadedOrderContextFromOrder(order, QStringLiteral("dine_in"), 0);
        if (context.billPaidMinor < 0
            || context.billPaidMinor > std::max<qint64>(0, context.billTotalMinor))
            std::abort();
    });
    mapOrRefuse([&] { activeLoadedBillFromOrder(order); });
    return 0;
}

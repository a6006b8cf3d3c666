// libFuzzer target: any bytes as the service's answer to a checkout call -> every checkout
// record mapper. Each answer must give a record or the one typed "cannot read" error, never a
// crash, a hang, undefined behaviour or any other exception; derived values stay in range.
//
// Not part of the CMake build (libFuzzer needs clang). From the project root:
//
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc \
//     tests/fuzz/fuzz_checkout_mappers.cpp src/core/json_readers.cpp \
//     src/features/cashier/data/pos_display_order_label.cpp \
//     src/features/checkout/domain/checkout_models.cpp \
//     src/features/checkout/data/checkout_mapper.cpp \
//     $(pkg-config --cflags --libs Qt6Core) -o /tmp/fuzz_checkout_mappers
//
//   mkdir -p /tmp/fuzz_checkout_mappers_corpus
//   /tmp/fuzz_checkout_mappers -dict=tests/fuzz/checkout_answers.dict -max_total_time=300 \
//     -timeout=10 /tmp/fuzz_checkout_mappers_corpus tests/fuzz/checkout_answers

#include "features/checkout/data/checkout_mapper.h"

#include <QJsonDocument>

#include <cstdlib>

namespace {

using namespace quorvale;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkBill(const CheckoutBill &bill)
{
    const qint64 due = bill.dueMinor();
    check(due >= 0 && due <= std::max<qint64>(bill.totalMinor, 0));
    check(!bill.currency.isEmpty());
    for (const CheckoutBillItem &item : bill.items) {
        check(item.quantityMilli >= 0);
        // What a split sends back reads as the same thousandths.
        check(checkoutQuantityMilli(QJsonValue(quantityText(item.quantityMilli)))
              == item.quantityMilli);
    }
}

// Runs one mapper; only the typed error may leave it.
template <class F>
void mapping(F map)
{
    try {
        map();
    } catch (const CheckoutResponseInvalid &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The client reads any answer that is not an object as an empty one.
    const QJsonObject answer = QJsonDocument::fromJson(bytes).object();
    const QString session = QStringLiteral("EUR");

    mapping([&] {
        const CheckoutOrder order = mapCheckoutOrder(answer, session);
        check(!order.label.isEmpty());
        check(!order.currency.isEmpty());
        for (qint64 id : order.activeBillIds)
            check(id > 0 && order.activeBillIds.count(id) == 1);
        for (qint64 id : order.billIds)
            check(id > 0 && order.billIds.count(id) == 1);
        for (const CheckoutPaymentFact &fact : order.paymentFacts) {
            const qint64 refundable = fact.refundableMinor();
            check(refundable >= 0 && refundable <= std::max<qint64>(fact.amountMinor, 0));
            check(!fact.canRefund() || refundable > 0);
        }
        (void)order.isPayable();
        (void)order.supportsAutomaticTableClear();
    });
    mapping([&] { checkBill(mapCheckoutBill(answer, session)); });
    mapping([&] {
        const CheckoutSplitFamily family = mapCheckoutSplitFamily(answer, session);
        for (const CheckoutBill &bill : family.bills)
            checkBill(bill);
    });
    mapping([&] {
        for (const CheckoutPaymentMethod &method : mapCheckoutPaymentMethods(answer)) {
            check(method.id > 0);
            (void)method.visual();
        }
    });
    mapping([&] {
        const CheckoutPaymentReceipt receipt = mapCheckoutPaymentReceipt(answer);
        check(!(receipt.isPending() && receipt.isConfirmed()));
    });
    mapping([&] { (void)mapCheckoutFiscalPolicy(answer); });
    mapping([&] { (void)mapCheckoutRefundResult(answer); });
    mapping([&] { (void)mapCheckoutJobsQueued(answer); });
    return 0;
}

// libFuzzer target: any bytes as a print job's payload -> printer document -> ESC/POS bytes, on
// both paper widths, with the legacy document also printed as blocks. Nothing may crash, hang or
// touch memory it does not own, and every stream keeps its frame. The same bytes as the payload
// text of a claim: the lease written into it gives a well-formed object that holds the lease.
//
// Not part of the CMake build (libFuzzer needs clang). From the project root:
//
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
//     -fno-sanitize-recover=undefined -Isrc -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro \
//     tests/fuzz/fuzz_print_payload.cpp src/core/json_readers.cpp \
//     src/shared/printing/printer_text_chars.cpp \
//     src/shared/printing/document/escpos_printer_document.cpp \
//     src/shared/printing/document/print_payload_json.cpp \
//     src/shared/printing/document/escpos_print_payload_decoder.cpp \
//     src/shared/printing/escpos/escpos_printer_text_codec.cpp \
//     src/shared/printing/escpos/escpos_print_job_layout.cpp \
//     src/shared/printing/escpos/escpos_print_job_encoder.cpp \
//     $(pkg-config --cflags --libs Qt6Core Qt6Gui) -o /tmp/fuzz_print_payload
//
//   mkdir -p /tmp/fuzz_print_payload_corpus
//   /tmp/fuzz_print_payload -dict=tests/fuzz/print_payload.dict -max_total_time=300 \
//     -timeout=10 /tmp/fuzz_print_payload_corpus tests/printing/golden

#include "shared/printing/document/escpos_print_payload_decoder.h"
#include "shared/printing/document/print_payload_json.h"
#include "shared/printing/escpos/escpos_print_job_encoder.h"

#include <QCborMap>

#include <cstdlib>

namespace {

void checkFrame(const QByteArray &bytes)
{
    static const QByteArray head = QByteArray::fromHex("1b401c2e1b7400");
    static const QByteArray tail = QByteArray::fromHex("1c2e1d564200");
    if (!bytes.startsWith(head) || !bytes.endsWith(tail))
        std::abort();
}

// The claim's payload as the dispatcher stores it: the lease set in the service's own text.
void checkLeaseWrittenIn(const QString &text)
{
    const QList<std::pair<QString, QString>> lease = {
        {QStringLiteral("print_job_id"), QStringLiteral("7")},
        {QStringLiteral("claim_token"), quorvale::printPayloadJsonText(QStringLiteral("t\"\\"))},
    };
    const auto parsed = quorvale::parsePrintPayloadJson(text);
    const auto stored = quorvale::withPrintPayloadJsonMembers(text, lease);
    if (stored.has_value() != (parsed && parsed->isMap()))
        std::abort();
    if (!stored)
        return;
    const auto again = quorvale::parsePrintPayloadJson(*stored);
    if (!again || !again->isMap())
        std::abort();
    const QCborMap map = again->toMap();
    if (map.value(QStringLiteral("print_job_id")).toInteger() != 7
        || map.value(QStringLiteral("claim_token")).toString() != QStringLiteral("t\"\\"))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace quorvale;
    const ESCPOSPrintJobEncoder encoder;

    POSLocalQueueTask task;
    task.type = POSLocalQueueType::printJob;
    task.entityId = QStringLiteral("1");
    task.payloadJson = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const ESCPOSPrinterDocument document = ESCPOSPrintPayloadDecoder::documentFromTask(task);
    for (int paper : {58, 80}) {
        checkFrame(encoder.encodeDocument(document, paper));
        if (!encoder.canEncodeDocumentNatively(document))
            checkFrame(encoder.encodeDocument(encoder.structuredLegacyDocument(document), paper));
    }
    checkLeaseWrittenIn(task.payloadJson);
    return 0;
}

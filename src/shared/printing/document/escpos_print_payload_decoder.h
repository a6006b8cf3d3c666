#pragma once

#include "shared/local_queue/pos_local_queue_types.h"
#include "shared/printing/document/escpos_printer_document.h"
#include "shared/printing/document/print_payload_json.h"

#include <QCborMap>
#include <QCborValue>
#include <QStringList>

#include <optional>

namespace quorvale {

// The order reference that staff and guests know, which may be printed in place of an internal
// order number.
struct VisibleOrderReference {
    QString label;
    QString value;

    QString line() const { return label + QLatin1String(": ") + value; }
    bool operator==(const VisibleOrderReference &) const = default;
};

// Turns the payload of a queued print job into a printer document. The payload is either
// structured ("document" with "blocks") or legacy (title, lines or items, "template_config");
// either way internal order numbers and print-reason codes stay off the paper. Stateless; never
// fails: broken input gives defaults, at worst a ticket that names the print job.
class ESCPOSPrintPayloadDecoder
{
public:
    static ESCPOSPrinterDocument documentFromTask(const POSLocalQueueTask &task);

    // The steps, each usable alone. Payload values keep the written kind of their numbers (see
    // PrintPayloadJson); the readers take either a parsed payload's values (Map and Value are
    // PrintPayloadJsonValue, what printing uses) or CBOR ones (QCborMap and QCborValue).
    static QCborMap decodePayload(const QString &json);
    template<typename Map>
    static std::optional<VisibleOrderReference> visibleOrderReference(const Map &payload);
    static std::optional<ESCPOSPrinterDocument> structuredDocument(
        const PrintPayloadJsonValue &value, const std::optional<VisibleOrderReference> &reference);
    static ESCPOSPrinterDocument legacyDocument(
        const PrintPayloadJsonValue &payload,
        const std::optional<VisibleOrderReference> &reference, const QString &entityId);
    static QStringList itemsAsLines(const PrintPayloadJsonValue &value);
    static QString sanitizeLegacyOrderLine(const QString &line,
                                           const std::optional<VisibleOrderReference> &reference);
    static QString sanitizeLegacyOrderValue(
        const QString &text, const std::optional<VisibleOrderReference> &reference);
    static bool isLegacyInternalOrderValue(QStringView text);
    static bool isLegacyOrderLabel(QStringView text);
    static bool isInternalPrintReasonLine(QStringView text);
    static bool isInternalPrintReasonCode(QStringView text);

    // The lenient readers of payload values.
    template<typename Map>
    static std::optional<QString> firstText(const Map &payload, const QStringList &keys);
    template<typename Value>
    static QStringList stringList(const Value &value);
    template<typename Value>
    static QString textValue(const Value &value);
    template<typename Value>
    static bool boolValue(const Value &value);
    template<typename Value>
    static qint64 wholeNumber(const Value &value);
};

} // namespace quorvale

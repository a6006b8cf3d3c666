#pragma once

#include "shared/printing/document/escpos_printer_document.h"

#include <QByteArray>

namespace quorvale {

// Turns a printer document into the complete ESC/POS byte stream for one ticket: initialise,
// body, feed and cut. Holds no state; one constant instance serves every caller.
class ESCPOSPrintJobEncoder
{
public:
    QByteArray encodeDocument(const ESCPOSPrinterDocument &document, int paperWidthMm) const;

    // Whether every text the document prints can be written from the printer's code pages;
    // what cannot is rasterised by the print adapter.
    bool canEncodeDocumentNatively(const ESCPOSPrinterDocument &document) const;
    bool canEncodeBlockNatively(const ESCPOSDocumentBlock &block) const;
    bool canEncodeTextNatively(QStringView text) const;

    // The block form of a legacy document (a structured one is returned unchanged).
    ESCPOSPrinterDocument structuredLegacyDocument(const ESCPOSPrinterDocument &document) const;
    ESCPOSPrinterDocument testPageDocument(int paperWidthMm, const QString &terminalName) const;

    // The most bytes a QR symbol holds for this data (the largest symbol, lowest error
    // correction, in the densest mode the data allows). Longer data prints as text.
    static int qrCapacityBytes(QByteArrayView data);
};

} // namespace quorvale

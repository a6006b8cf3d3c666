/*
 * Turns a payload string into a QR code and draws it on a white square. A new payload is encoded
 * once into a one-bit image, and painting only scales that stored image to the item's current
 * size. An empty or unencodable payload leaves the image null, which paints as plain white.
 */
#include "features/cashier/presentation/dialogs/pos_qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace quorvale {

QImage posQrModules(const QString &payload)
{
    if (payload.isEmpty())
        return {};
    const QByteArray bytes = payload.toUtf8();
    // Version 0 lets libqrencode choose a version that fits the data. The deleter frees the C
    // structure on each way out.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code || code->width <= 0)
        return {};
    QImage modules(code->width, code->width, QImage::Format_Mono);
    // Index 0 is white, so the image starts all light and the loop sets only the dark modules.
    modules.fill(0);
    modules.setColor(0, qRgb(255, 255, 255));
    modules.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte says whether the module is dark.
            if (code->data[y * code->width + x] & 1)
                modules.setPixel(x, y, 1);
        }
    }
    return modules;
}

PosQrCode::PosQrCode(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void PosQrCode::setPayload(const QString &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    m_modules = posQrModules(payload);
    emit payloadChanged();
    update();
}

void PosQrCode::setBorder(qreal border)
{
    if (qFuzzyCompare(border, m_border))
        return;
    m_border = border;
    emit borderChanged();
    update();
}

void PosQrCode::paint(QPainter *painter)
{
    const QRectF area(0, 0, width(), height());
    painter->fillRect(area, Qt::white);
    if (m_modules.isNull())
        return;
    // The border counts on both sides. At 200 by 200 with border 10, 180 pixels remain; 25 modules
    // get floor(7.2) = 7 each, so 175 are drawn, starting at 12.5 rounded to 13.
    const qreal side = std::min(width(), height()) - 2 * m_border;
    if (side <= 0)
        return;
    // Whole pixels per module keep the code sharp for a scanner; it is centred in what is left.
    const qreal module = std::max<qreal>(1, std::floor(side / m_modules.width()));
    const qreal drawn = module * m_modules.width();
    const qreal left = std::round((width() - drawn) / 2);
    const qreal top = std::round((height() - drawn) / 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < m_modules.height(); ++y) {
        for (int x = 0; x < m_modules.width(); ++x) {
            if (m_modules.pixelIndex(x, y) == 1)
                painter->drawRect(QRectF(left + x * module, top + y * module, module, module));
        }
    }
}

} // namespace quorvale

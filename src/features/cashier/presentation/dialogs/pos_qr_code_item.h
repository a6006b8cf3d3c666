#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace quorvale {

// The modules of a QR code for `payload` at error correction level L, one pixel each (black on
// white, no border); a null image when the payload cannot be encoded.
QImage posQrModules(const QString &payload);

// A QR code drawn on a white square: black modules, the automatic version, level L, and a quiet
// border of `border` pixels around the code.
class PosQrCode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(qreal border READ border WRITE setBorder NOTIFY borderChanged)
public:
    explicit PosQrCode(QQuickItem *parent = nullptr);

    QString payload() const { return m_payload; }
    void setPayload(const QString &payload);
    qreal border() const { return m_border; }
    void setBorder(qreal border);

    void paint(QPainter *painter) override;

signals:
    void payloadChanged();
    void borderChanged();

private:
    QString m_payload;
    QImage m_modules;
    qreal m_border = 10;
};

} // namespace quorvale

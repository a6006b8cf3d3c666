#pragma once

#include "shared/printing/document/escpos_printer_document.h"

#include <QByteArrayView>

namespace quorvale {

// The part of a picture that holds ink: first and last column and row, inclusive.
struct ThermalInkBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Thresholds RGBA pixels (row after row, not premultiplied, at the printer's dot resolution)
// into a 1-bit raster of the same size. With `outlineDenseAreas`, large solid areas print as
// outlines so that a logo does not blacken the paper. Throws std::invalid_argument
// ("Invalid thermal logo bitmap") when the size is not positive or the pixels are too few.
ESCPOSRasterImage rasterizeThermalBitmap(QByteArrayView rgba, int width, int height,
                                         bool outlineDenseAreas = false);
ESCPOSRasterImage rasterizeThermalLogo(QByteArrayView rgba, int width, int height);

// The grey level that separates ink from paper inside the box (Otsu's method), 80 .. 225;
// 170 when the box holds a single grey level.
int otsuThreshold(const QByteArray &grey, const ThermalInkBox &box, int width);

} // namespace quorvale

// The faces of CShadeButton: 8-bit palette images whose 256 entries run from the button-shadow
// colour to the button face (0-127) and on to the button highlight (128-255); the soft bump
// picks an entry per pixel from a cubic slope plus a little noise.
#pragma once

#include <QColor>
#include <QImage>
#include <QVector>
#include <cstdint>
#include <random>

namespace grelmdesk {

QVector<QRgb> shade_palette(const QColor& shadow, const QColor& face, const QColor& highlight);

// The palette entry of pixel (x, y) before the noise is added.
int soft_bump_index(int x, int y, int width, int height, int granularity);

// The normal face; the noise comes from `random`.
QImage soft_bump_face(int width, int height, int granularity, const QVector<QRgb>& palette,
                      std::minstd_rand& random);

// Every palette entry moved toward `target` by `percent`.
QVector<QRgb> blended_palette(const QVector<QRgb>& palette, const QColor& target, int percent);

}  // namespace grelmdesk

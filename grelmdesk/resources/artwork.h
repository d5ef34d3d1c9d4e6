// The program's own pictures: icon strips drawn on magenta, which is their transparent colour,
// the splash picture and the About box's picture.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <vector>

namespace grelmdesk {

// The toolbar's 32 by 32 images in button order: Mirror disc, Mirror folder, Ripper, Insert,
// Eject, Settings, Large Icons, Small Icons, Details, About. At a `scale` of 2 the same strip is
// drawn for screens of two device pixels per point: 64 by 64 pixels per image.
QPixmap toolbar_strip(int scale = 1);
// The menus' 16 by 16 images: Mirror disc, Mirror folder, Insert, Eject, Settings, About, New
// category, Add image, Ripper, Help, Delete image, Delete category.
QPixmap menu_strip(int scale = 1);
// Cuts strips of the same images at several scales into icons of `size` points, magenta
// (255, 0, 255) made transparent; each icon holds one picture per scale.
std::vector<QIcon> icons_from_strips(const std::vector<QPixmap>& strips, int size);

QIcon image_icon(int size);
QIcon category_icon();
QIcon application_icon();
QPixmap splash_picture();
QImage about_picture();  // 320 by 118

}  // namespace grelmdesk

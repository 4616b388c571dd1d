#pragma once

#include <QByteArray>
#include <QImage>

// The application's icon: the maker's nut-shaped badge with the "V" of two contacts, on a
// transparent square. One geometry feeds both the bitmaps and the scalable file.
QImage drawAppIcon(int size);
QByteArray appIconSvg();

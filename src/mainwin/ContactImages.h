#pragma once

#include <QIcon>

// The contact tree's pictures, drawn rather than shipped: heads of a man and a
// woman, coloured when online and grey when offline, and the group picture.
namespace ContactImages {

QIcon Icon(int Index);

} // namespace ContactImages

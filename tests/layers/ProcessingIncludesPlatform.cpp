// Processing builds on the platform: this include compiles.
#include "platform/Bitmap.h"

int kzmLayerProbe() { return kzm::TBitmap().Width(); }

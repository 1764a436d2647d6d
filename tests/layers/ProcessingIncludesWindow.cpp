// Processing knows nothing of the window above it: this include must not compile.
#include "window/MainForm.h"

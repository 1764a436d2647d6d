// The platform knows nothing of the processing above it: this include must not compile.
#include "processing/ResizeJob.h"

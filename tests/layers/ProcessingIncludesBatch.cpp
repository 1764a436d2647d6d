// Processing knows nothing of the batch tool above it: this include must not compile.
#include "batch/ParallelBatch.h"

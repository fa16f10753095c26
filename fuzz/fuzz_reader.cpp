// libFuzzer entry point; what a run does is in targets.h.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return lumenix::fuzz::runReader(data, size);
}

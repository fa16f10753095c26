// libFuzzer entry point; what a run does is in edid_target.h.
#include "edid_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return lumenix::fuzz::runEdid(data, size);
}

// libFuzzer entry point; what a run does is in targets.h. Every input is
// read twice: token by token, and with the wide reading where the
// processor has it, so both are held to the same model.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool wide = vesaWideScan;
    vesaWideScan = false;
    lumenix::fuzz::runReader(data, size);
    vesaWideScan = wide;
    return lumenix::fuzz::runReader(data, size);
}

// Helpers of the configuration writer's tests.
#ifndef LUMENIX_TESTS_SSAVE_HELPERS_H
#define LUMENIX_TESTS_SSAVE_HELPERS_H

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "file_text.h"

namespace lumenix_test {

// Puts a copy of value (or null) into a string the host's records own,
// releasing the one there, as a setup page does.
inline void replaceString(char *&field, const char *value)
{
    std::free(field);
    field = value ? strdup(value) : nullptr;
}

} // namespace lumenix_test

#endif

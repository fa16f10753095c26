// Test names for the cases of a parameterised test, made from each case's
// own name field ("tab at 5" becomes tab_at_5).
#ifndef LUMENIX_TESTS_CASE_NAME_H
#define LUMENIX_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lumenix_test {

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        std::string n;
        for (const char *p = info.param.name; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    }
};

} // namespace lumenix_test

#endif

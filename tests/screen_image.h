// A screen image of a test's own, in place of an open terminal: drawing
// writes into it, and it reads back as golden grids, characters as a
// terminal shows them and one attribute digit a cell (inverse 1, bold 2,
// line graphics 4, marked changed 8; '.' none).
#ifndef LUMENIX_TESTS_SCREEN_IMAGE_H
#define LUMENIX_TESTS_SCREEN_IMAGE_H

#include <cstring>
#include <string>
#include <vector>

#include "../host/terminal.h"
#include "../lumenix/terminal_layer.h"

namespace lumenix_test {

class Image {
public:
    Image(int columns, int lines, const char *catalog = nullptr)
        : chars_(static_cast<size_t>(columns * lines), ' '),
          attribs_(static_cast<size_t>(columns * lines), 0)
    {
        tcolums = columns;
        tlines = lines;
        tchars = chars_.data();
        tattribs = attribs_.data();
        if (catalog)
            catalog_.assign(catalog, catalog + std::strlen(catalog) + 1);
        tcatalog = catalog ? catalog_.data() : nullptr;
    }
    ~Image()
    {
        tcolums = tlines = 0;
        tchars = tattribs = nullptr;
        tcatalog = nullptr;
    }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // Rows without trailing blanks.
    std::string text() const
    {
        std::string rows = lumenix::screenCharRows(tchars, tattribs, tcolums, tlines), out;
        size_t start = 0;
        for (size_t nl; (nl = rows.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string row = rows.substr(start, nl - start);
            row.erase(row.find_last_not_of(' ') + 1);
            out += row + '\n';
        }
        return out;
    }
    std::string attributes() const { return lumenix::screenAttributeRows(tattribs, tcolums, tlines); }
    // As a refresh leaves it: nothing marked changed.
    void refreshed()
    {
        for (unsigned char &a : attribs_)
            a &= static_cast<unsigned char>(~TATTR_CHANGED);
    }

private:
    std::vector<unsigned char> chars_;
    std::vector<unsigned char> attribs_;
    std::vector<char> catalog_{};
};

} // namespace lumenix_test

#endif

// The VESA DMT table that the tests hold in tests/data/vdif/dmt.csv: one row
// per mode, in file order, each a map from column name to field.
#ifndef LUMENIX_TESTS_DMT_TABLE_H
#define LUMENIX_TESTS_DMT_TABLE_H

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace lumenix_test {

using DmtRow = std::map<std::string, std::string>;

// One line of RFC 4180 CSV; a quoted field may hold commas and "" for a
// quote.
inline std::vector<std::string> splitCsvLine(const std::string &line)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// The rows after the header line; lines starting with # are comments. A
// row shorter than the header lacks the columns it does not reach.
inline std::vector<DmtRow> readDmtTable(const std::string &path)
{
    std::ifstream in(path);
    std::vector<DmtRow> rows;
    std::vector<std::string> header;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields = splitCsvLine(line);
        if (header.empty()) {
            header = fields;
            continue;
        }
        DmtRow row;
        for (size_t i = 0; i < header.size() && i < fields.size(); ++i)
            row[header[i]] = fields[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace lumenix_test

#endif

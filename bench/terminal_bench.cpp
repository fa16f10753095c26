// The refresh the widgets lean on: they draw whole rows again on every key,
// and a refresh must send only the cells that differ from what the terminal
// shows. Measured on the headless terminal (no dump, no keys).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../host/terminal.h"
#include "../setup/stool.h"

namespace {

void openHeadless()
{
    static bool open = false;
    if (open)
        return;
    setenv("LUMENIX_TERMINAL", "headless:80x25", 1);
    unsetenv("LUMENIX_KEYS");
    unsetenv("LUMENIX_SCREEN");
    tinit(nullptr);
    open = true;
}

void drawRows(char fill)
{
    const std::string row(78, fill);
    for (int y = 1; y < tlines - 1; ++y)
        tdraw(0, 1, y, row);
}

// Every row drawn again with what it already shows: nothing is sent.
void BM_RefreshUnchangedRows(benchmark::State &state)
{
    openHeadless();
    drawRows('x');
    trefresh(0);
    for (auto _ : state) {
        drawRows('x');
        trefresh(0);
    }
}
BENCHMARK(BM_RefreshUnchangedRows);

// Every row changes: every cell is sent.
void BM_RefreshChangedRows(benchmark::State &state)
{
    openHeadless();
    char fill = 'a';
    for (auto _ : state) {
        drawRows(fill);
        fill = fill == 'a' ? 'b' : 'a';
        trefresh(0);
    }
}
BENCHMARK(BM_RefreshChangedRows);

// A refresh with nothing marked changed.
void BM_RefreshNothingMarked(benchmark::State &state)
{
    openHeadless();
    trefresh(0);
    for (auto _ : state)
        trefresh(0);
}
BENCHMARK(BM_RefreshNothingMarked);

} // namespace

BENCHMARK_MAIN();

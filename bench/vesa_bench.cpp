// The description-file reader on a large generated file. The reader keeps
// no index: every section search scans forward from the parent's position
// and every statement lookup scans the body from the section's start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/vesa.h"
#include "host/host.h"

namespace {

constexpr int kKeys = 12; // statements per section

// A file of sections [S0] .. [Sn-1], each with a few statements and a
// nested list, written once per size.
std::string makeFile(int sections)
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vesa_bench.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
        std::atexit([] { std::filesystem::remove_all(dir); });
    }
    const std::string path = dir + "/big" + std::to_string(sections) + ".ini";
    if (std::FILE *f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        return path;
    }
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[SCREEN]\n  // screen " + std::to_string(s) + "\n";
        for (int k = 0; k < kKeys; ++k)
            text += "  Key" + std::to_string(k) + " = " + std::to_string(s * 100 + k) + ";\n";
        text += "  Name = \"screen number " + std::to_string(s) + "\";\n";
        text += "[RESOLUTIONS]\n  640x480, 800x600, 1024x768, 1280x1024;\n";
    }
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        std::abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

void BM_OpenAndDestroy(benchmark::State &state)
{
    const std::string path = makeFile(static_cast<int>(state.range(0)));
    long bytes = 0;
    for (auto _ : state) {
        VESAContext *root = VESAOpen(path.c_str());
        bytes = VESAGetFileLength(root);
        VESADestroy(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_OpenAndDestroy)->Arg(100)->Arg(1000)->Arg(10000);

// Every token of the file, as the section search sees it.
void BM_TokenizeAll(benchmark::State &state)
{
    const std::string path = makeFile(static_cast<int>(state.range(0)));
    VESAContext *root = VESAOpen(path.c_str());
    for (auto _ : state) {
        VESAContext *cursor = VESASection(root, nullptr, "[NOWHERE]");
        benchmark::DoNotOptimize(cursor);
    }
    state.SetBytesProcessed(state.iterations() * VESAGetFileLength(root));
    VESADestroy(root);
}
BENCHMARK(BM_TokenizeAll)->Arg(100)->Arg(1000)->Arg(10000);

// What the configuration reader does: step through every [SCREEN], look up
// keys in it (the last one costs a scan of the whole body) and read its
// nested list.
void BM_StepSectionsAndLookUp(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    const std::string path = makeFile(sections);
    VESAContext *root = VESAOpen(path.c_str());
    char *names[8];
    for (auto _ : state) {
        long sum = 0;
        VESAContext *screen = VESASection(root, nullptr, "[SCREEN]");
        while (screen) {
            sum += VESAGetInt(screen, "KEY0", "0");
            sum += VESAGetInt(screen, "KEY11", "0");
            sum += VESAGetInt(screen, "MISSING", "1");
            benchmark::DoNotOptimize(VESAGetString(screen, "NAME", nullptr));
            if (VESAContext *res = VESASection(screen, nullptr, "[RESOLUTIONS]")) {
                sum += VESAGetStringArray(res, names, 7);
                for (int i = 0; i < 4; ++i)
                    Xfree(names[i]);
                VESADestroy(res);
            }
            screen = VESASection(screen, &screen, nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * sections);
    VESADestroy(root);
}
BENCHMARK(BM_StepSectionsAndLookUp)->Arg(100)->Arg(1000)->Arg(10000);

// Looking a key up in the n-th section from the root each time: the
// search rescans everything ahead of it, so the cost grows with n.
void BM_LookUpFromRoot(benchmark::State &state)
{
    const int sections = static_cast<int>(state.range(0));
    const std::string path = makeFile(sections);
    VESAContext *root = VESAOpen(path.c_str());
    for (auto _ : state) {
        VESAContext *screen = VESASection(root, nullptr, "[SCREEN]");
        for (int i = 1; screen && i < sections; ++i)
            screen = VESASection(screen, &screen, nullptr);
        benchmark::DoNotOptimize(VESAGetInt(screen, "KEY11", "0"));
        VESADestroy(screen);
    }
    VESADestroy(root);
}
BENCHMARK(BM_LookUpFromRoot)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();

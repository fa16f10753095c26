// The description-file reader as the server uses it, on the bundled files:
//   configuration  a Qorvel.ini of nine screens, each on the bundled VGA board
//                  and monitor, read as at server start (the board nine
//                  times, the monitor nine times, the established timings
//                  once) with the site information;
//   monitor        the bundled VGA monitor converted with the established
//                  timings, as `lumenix vdif dump` does.
//
//   reader_bench [Google Benchmark options]   the reads per second
//   reader_bench --once NAME                  one read, for callgrind
//   reader_bench --configuration FILE         write the nine screens' file
//
// Built a second time as reader_bench_count, with a reader that counts the
// bytes its tokenizer moves over (rescans included); its --once prints that
// count, which bench/reader_cost.py sets against callgrind's instructions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "config/Xcfg.h"
#include "config/config_private.h"
#include "config/vdif.h"
#include "host/host.h"
#include "lumenix/services.h"

#ifdef LUMENIX_READER_COUNT
extern "C" long long vesaBytesScanned;
#endif

namespace {

namespace fs = std::filesystem;

const fs::path kShare = fs::path(LUMENIX_SOURCE_DIR) / "share";
constexpr int kScreens = 9;

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bundled Qorvel.ini with its [SCREEN] section (the rest of the file
// from that header on) written kScreens times.
std::string nineScreens()
{
    const std::string bundled = readText(kShare / "etc/Qorvel.ini");
    const size_t screen = bundled.find("[SCREEN]");
    if (screen == std::string::npos)
        std::abort();
    std::string text = bundled.substr(0, screen);
    for (int i = 0; i < kScreens; ++i)
        text += bundled.substr(screen);
    return text;
}

// The configuration of nine screens, written once to a scratch file that
// goes at exit; the bundled home holds the board and monitor it names.
const std::string &configuration()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/reader_bench.XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        close(fd);
        std::ofstream(pattern, std::ios::binary | std::ios::trunc) << nineScreens();
        std::atexit([] { std::remove(configuration().c_str()); });
        return std::string(pattern);
    }();
    return path;
}

void quietLog()
{
    static bool done = false;
    if (!done) {
        lumenix::setLogSink([](std::string_view) {});
        done = true;
    }
}

// Reads the configuration as `lumenix check` does; 1 when it read cleanly.
int readConfiguration()
{
    lumenix::resetGlobals();
    vdifReleaseEstablishedTimings();
    lumenix::setServerHome(kShare.string());
    lumenix::setConfigFile(configuration());
    const int ok = XcfgConfig(0x5160000);
    XcfgSiteInfo();
    return ok && ddxInfo.numScreens == kScreens;
}

// Converts the VGA monitor as `lumenix vdif dump` does; 1 when it did.
int readMonitor()
{
    vdifReleaseEstablishedTimings();
    lumenix::setServerHome(kShare.string());
    VDIFHeader *image = VDIFQuery((kShare / "monitors/ibm/vga.vda").string().c_str());
    Xfree(image);
    return image != nullptr;
}

struct Workload {
    const char *name;
    int (*read)();
};
constexpr Workload kWorkloads[] = {{"configuration", readConfiguration}, {"monitor", readMonitor}};

void BM_Read(benchmark::State &state, int (*read)())
{
    quietLog();
    for (auto _ : state)
        if (!read())
            state.SkipWithError("the read failed");
}
BENCHMARK_CAPTURE(BM_Read, configuration, readConfiguration)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read, monitor, readMonitor)->Unit(benchmark::kMicrosecond);

// One read of the named workload; the counting build prints its bytes.
int once(const char *name)
{
    quietLog();
    configuration(); // written before the count starts
    for (const Workload &w : kWorkloads) {
        if (std::strcmp(w.name, name) != 0)
            continue;
#ifdef LUMENIX_READER_COUNT
        vesaBytesScanned = 0;
#endif
        const int ok = w.read();
#ifdef LUMENIX_READER_COUNT
        std::printf("%s bytes scanned %lld\n", name, vesaBytesScanned);
#endif
        lumenix::resetGlobals();
        vdifReleaseEstablishedTimings();
        if (!ok)
            std::fprintf(stderr, "reader_bench: the %s read failed\n", name);
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "reader_bench: no workload %s (configuration, monitor)\n", name);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return once(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--configuration") == 0) {
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << nineScreens();
        return out ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lumenix::resetGlobals();
    vdifReleaseEstablishedTimings();
    return 0;
}

// Writes the seed inputs that cannot be copied from files: binary monitor
// images converted from text descriptions, and the composed inputs of the
// timing harness (a board text and a monitor image).
//
//   seedgen HOME OUTDIR BOARD... -- MONITOR...
//
// HOME is the server home whose established timings the text descriptions
// use; OUTDIR receives vdif_binary/ and timing/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "targets.h"

namespace {

namespace fs = std::filesystem;

void save(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string stem(const fs::path &path)
{
    return path.parent_path().filename().string() + "_" + path.stem().string();
}

} // namespace

int main(int argc, char **argv)
{
    using namespace lumenix::fuzz;
    if (argc < 4) {
        std::fprintf(stderr, "usage: seedgen HOME OUTDIR BOARD... -- MONITOR...\n");
        return 2;
    }
    lumenix::setServerHome(argv[1]);
    lumenix::setLogSink([](std::string_view) {});
    fs::path out = argv[2];
    std::vector<fs::path> boards, monitors;
    bool afterDashes = false;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) == "--")
            afterDashes = true;
        else
            (afterDashes ? monitors : boards).push_back(argv[i]);
    }

    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    for (const fs::path &m : monitors) {
        VESAErrors = 0;
        VDIFHeader *h = VDIFQuery(m.c_str());
        if (!h) {
            std::fprintf(stderr, "seedgen: %s does not load\n", m.c_str());
            continue;
        }
        std::vector<uint8_t> image(reinterpret_cast<uint8_t *>(h),
                                   reinterpret_cast<uint8_t *>(h) + h->fileLength);
        Xfree(h);
        // As a binary file: identifier and checksum.
        std::memcpy(image.data(), "VDIF", 4);
        writeLE32(&image[8], vdif::checksum(image.data(), image.size()));
        save(out / "vdif_binary" / (stem(m) + ".vdb"), image);
        images.emplace_back(stem(m), std::move(image));
    }

    // Every board with every monitor, at the depths the board's visuals offer.
    for (const fs::path &b : boards) {
        std::string text = slurp(b);
        XQABoard *board = XQAQuery(b.c_str());
        if (!board)
            continue;
        std::vector<uint8_t> depths;
        for (int32_t v = 0; v < board->numVisuals && depths.size() < 2; ++v)
            if (uint32_t n = board->visuals[v].numberOfColors; n && !(n & (n - 1)))
                depths.push_back(uint8_t(__builtin_ctz(n)));
        newScreen()->board = board; // released with the screen
        lumenix::releaseConfiguration();
        int flagsVariant = 0;
        for (uint8_t depth : depths)
            for (const auto &[name, image] : images) {
                uint8_t flags = uint8_t(depth << 3 | (flagsVariant++ % 8));
                save(out / "timing" / (stem(b) + "-" + name + "-" + std::to_string(depth)),
                     timing::compose(flags, text, image, 1024, 768));
            }
    }
    return 0;
}

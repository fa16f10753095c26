// A server home of a test's own for the board and monitor catalogs: small
// descriptions written on the spot and a configuration with one screen.
#ifndef LUMENIX_TESTS_CATALOG_HOME_H
#define LUMENIX_TESTS_CATALOG_HOME_H

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../config/Xcfg.h"
#include "../host/host.h"
#include "../lumenix/services.h"
#include "../setup/sboard.h"
#include "file_text.h"
#include "scratch_dir.h"

namespace lumenix_test {

inline std::string boardText(const std::string &vendor, const std::string &board, int kib = 1024,
                             const std::string &physBase = "0")
{
    return "[ADAPTER_INFO]\n    VENDOR = \"" + vendor + "\";\n    BOARD = \"" + board +
           "\";\n    VIDEOMEMORY = " + std::to_string(kib) + ";\n    PHYSBASE = " + physBase +
           ";\n[VISUAL]\n    NUMBEROFCOLORS = 16;\n    [RESOLUTIONS] 640x480;\n";
}

inline std::string monitorText(const std::string &maker, const std::string &model)
{
    return "[MONITOR_DESCRIPTION]\n    MANUFACTURER = \"" + maker + "\";\n    MODELNUMBER = \"" +
           model + "\";\n";
}

// The home is the server home while the object lives; the catalogs and the
// configuration are forgotten when it goes.
class CatalogHome {
public:
    CatalogHome()
    {
        lumenix::resetGlobals();
        if (home().empty())
            return;
        for (const char *d : {"etc", "boards", "monitors"})
            std::filesystem::create_directories(home() / d);
        lumenix::setServerHome(home().string());
        lumenix::setConfigFile((home() / "etc/Qorvel.ini").string());
    }
    ~CatalogHome()
    {
        sforgetcatalogs();
        lumenix::resetGlobals();
        lumenix::setConfigFile("");
        VESAErrors = 0;
    }
    CatalogHome(const CatalogHome &) = delete;
    CatalogHome &operator=(const CatalogHome &) = delete;

    // Empty when the directory could not be made.
    const std::filesystem::path &home() const { return scratch_.path(); }

    void write(const std::filesystem::path &relative, const std::string &text) const
    {
        std::filesystem::create_directories((home() / relative).parent_path());
        std::ofstream(home() / relative, std::ios::binary) << text;
    }
    void board(const std::string &path, const std::string &vendor, const std::string &name,
               int kib = 1024, const std::string &physBase = "0") const
    {
        write("boards/" + path, boardText(vendor, name, kib, physBase));
    }
    void monitor(const std::string &path, const std::string &maker, const std::string &model) const
    {
        write("monitors/" + path, monitorText(maker, model));
    }

    // Writes the configuration file with one screen and reads it.
    void configure(const std::string &boardPath, const std::string &monitorPath) const
    {
        write("etc/Qorvel.ini", "[SCREEN]\n    Board = \"" + boardPath + "\";\n    Monitor = \"" +
                                    monitorPath + "\";\n    Depth = 4;\n    [RESOLUTIONS] 640x480;\n");
        lumenix::LogCapture log;
        XcfgConfig(XCFG_INTERFACE_VERSION);
    }

    // The bundled standard VGA board and monitor, the reader's fallbacks.
    void bundledVga() const
    {
        const std::filesystem::path share = std::filesystem::path(LUMENIX_SOURCE_DIR) / "share";
        write("boards/ibm/vga.xqa", readFile(share / "boards/ibm/vga.xqa"));
        write("monitors/ibm/vga.vda", readFile(share / "monitors/ibm/vga.vda"));
        write("etc/Xtimings", readFile(share / "etc/Xtimings"));
    }

private:
    ScratchDir scratch_{"catalog_home."};
};

} // namespace lumenix_test

#endif

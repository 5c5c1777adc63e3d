#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IncludeRules.h"

namespace fs = std::filesystem;

namespace {

std::string listed(const std::vector<layers::Violation>& found) {
    std::string text;
    for (const auto& v : found) text += layers::Describe(v) + "\n";
    return text;
}

TEST(IncludeRules, TheSourcesIncludeOnlyLowerLayers) {
    const auto found = layers::FindViolations(ZORVEX_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << listed(found);
}

// A small tree with one include of each kind: the checker must name exactly
// the ones that reach upwards or sideways.
class PlantedTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("layers-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* folder : {"include", "platform", "core", "transport", "sdk", "cameras/usb3", "x2plugin",
                                   "examples/capture", "sim/bus", "sim/camera", "sim/usb3", "sim/usb2"}) {
            fs::create_directories(root / folder);
        }
        for (const char* header : {"include/zorvex.h", "include/zorvex_sim.h", "platform/win32.h", "core/Log.h",
                                   "transport/ZRVCAM.h", "sdk/ZRVBASE.h", "cameras/usb3/ZRVG3BASE.h",
                                   "x2plugin/X2Camera.h", "examples/capture/Options.h", "sim/bus/SimBus.h",
                                   "sim/camera/PixelCode.h", "sim/usb3/Usb3Camera.h", "sim/usb2/Usb2Camera.h"}) {
            write(header, "");
        }
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& file, const std::string& text) { std::ofstream(root / file) << text; }

    std::vector<std::string> violations() {
        std::vector<std::string> names;
        for (const auto& v : layers::FindViolations(root.string())) names.push_back(layers::Describe(v));
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
};

TEST_F(PlantedTree, NamesEachIncludeOfAHigherLayer) {
    write("transport/ZRVCAM.cpp", "#include \"core/Log.h\"\n#include <vector>\n#include \"sdk/ZRVBASE.h\"\n");
    write("sdk/Scan.cpp", "#include \"transport/ZRVCAM.h\"\n#include \"cameras/usb3/ZRVG3BASE.h\"\n");
    write("core/CYDEV.cpp", "#include \"zorvex.h\"\n#include \"transport/ZRVCAM.h\"\n");
    write("platform/Clock.cpp", "#  include \"core/Log.h\"\n");
    write("cameras/usb3/ZRVG3BASE.cpp", "#include \"sdk/ZRVBASE.h\"\n#include \"x2plugin/X2Camera.h\"\n");
    EXPECT_EQ(violations(), (std::vector<std::string>{
                                "cameras/usb3/ZRVG3BASE.cpp:2 includes x2plugin/X2Camera.h",
                                "core/CYDEV.cpp:2 includes transport/ZRVCAM.h",
                                "platform/Clock.cpp:1 includes core/Log.h",
                                "sdk/Scan.cpp:2 includes cameras/usb3/ZRVG3BASE.h",
                                "transport/ZRVCAM.cpp:3 includes sdk/ZRVBASE.h",
                            }));
}

TEST_F(PlantedTree, PluginExamplesAndSimulatorSeeOnlyTheirOwnFaces) {
    write("x2plugin/X2Camera.cpp", "#include \"zorvex.h\"\n#include \"platform/win32.h\"\n#include \"sdk/ZRVBASE.h\"\n");
    write("examples/capture/Main.cpp", "#include \"Options.h\"\n#include <zorvex.h>\n#include \"core/Log.h\"\n");
    write("sim/bus/SimBus.cpp", "#include \"sim/bus/SimBus.h\"\n#include \"sim/usb3/Usb3Camera.h\"\n");
    write("sim/usb3/Usb3Camera.cpp",
          "#include \"sim/camera/PixelCode.h\"\n#include \"sim/usb2/Usb2Camera.h\"\n#include \"zorvex.h\"\n");
    write("sim/Catalog.cpp", "#include \"sim/usb3/Usb3Camera.h\"\n#include \"zorvex_sim.h\"\n#include \"sdk/ZRVBASE.h\"\n");
    EXPECT_EQ(violations(), (std::vector<std::string>{
                                "examples/capture/Main.cpp:3 includes core/Log.h",
                                "sim/Catalog.cpp:3 includes sdk/ZRVBASE.h",
                                "sim/bus/SimBus.cpp:2 includes sim/usb3/Usb3Camera.h",
                                "sim/usb3/Usb3Camera.cpp:2 includes sim/usb2/Usb2Camera.h",
                                "sim/usb3/Usb3Camera.cpp:3 includes include/zorvex.h",
                                "x2plugin/X2Camera.cpp:3 includes sdk/ZRVBASE.h",
                            }));
}

}  // namespace

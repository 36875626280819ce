#pragma once
// The start of the demo programs that serve app screens on a fresh ledger: the arguments, then the
// Documents folder, SQLite's clock, the main run loop on this thread, the device kind and the app's
// look as the launch sets them up.
#include <optional>
#include <string>

#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/ui/Device.h"
#include "e2e/demo/DemoServer.h"

namespace demo {

// The arguments, or nullopt (after the usage line) when they do not fit.
inline std::optional<DeviceOptions> startLedgerDemo(int argc, char** argv, const std::string& program) {
    auto options = parseDeviceOptions(argc, argv, program);
    if (!options) return std::nullopt;
    fnd::Files::setDocumentsDir(options->documents);
    fnd::SqliteClock::install();
    LedgerWiring::connect();
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Device::setKind(options->device);
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();
    return options;
}

}  // namespace demo

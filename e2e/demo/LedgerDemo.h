#pragma once
// The start of the demo programs that serve app screens on a fresh ledger: the arguments
// (--documents DIR [--device KIND] [--port N]), then the Documents folder, SQLite's clock, the main
// run loop on this thread, the device kind and the app's look as the launch sets them up.
#include <iostream>
#include <optional>
#include <string>

#include "Classes/entry/PaletteColors.h"
#include "Classes/entry/UIColor_myadditions.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/ui/Device.h"

namespace demo {

struct LedgerDemo {
    std::string documents;
    ui::DeviceKind device = ui::DeviceKind::Tablet;
    unsigned short port = 0;
};

// The arguments, or nullopt (after the usage line) when they do not fit.
inline std::optional<LedgerDemo> startLedgerDemo(int argc, char** argv, const std::string& program) {
    LedgerDemo demo;
    bool fits = true;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i], value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--documents" && !value.empty())
            demo.documents = value;
        else if (arg == "--port" && !value.empty())
            demo.port = static_cast<unsigned short>(std::stoi(value));
        else if (arg == "--device" && ui::Device::kindFromName(value))
            demo.device = *ui::Device::kindFromName(value);
        else
            fits = false;
    }
    if (!fits || demo.documents.empty()) {
        std::cerr << "usage: " << program << " --documents DIR [--device KIND] [--port N]\n";
        return std::nullopt;
    }
    fnd::Files::setDocumentsDir(demo.documents);
    fnd::SqliteClock::install();
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Device::setKind(demo.device);
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();
    return demo;
}

}  // namespace demo

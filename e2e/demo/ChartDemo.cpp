// A chart template and the app's images served to the browser for the browser tests: the template
// named by --template is read, its placeholders filled with the --label texts (escaped for a script
// string) and loaded into a web view with the resources folder as its base, the way the screens load
// theirs; under it, every catalogued image, template images tinted.
//
//   brivane_chart_demo --template FILE [--label TEXT]... [--port N] [--device KIND]
#include <iostream>
#include <string>
#include <vector>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/StopSignals.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/WebView.h"
#include "Platform/ui/Window.h"
#include "e2e/demo/DemoServer.h"

using namespace ui;

namespace {

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

class Charts : public ViewController {
public:
    Charts(std::string page, std::vector<std::string> labels) : page_(std::move(page)), labels_(std::move(labels)) {
        setTitle("Charts");
    }
    void viewDidLoad() override {
        const double width = view()->bounds().width;
        view()->setBackgroundColor(Color::white(0.9));
        auto web = std::make_shared<WebView>(Rect{10, 10, width - 20, 260});
        web->setOutletName("chart");
        std::string html = page_;
        for (std::size_t i = 0; i < labels_.size(); ++i)
            replaceAll(html, "CHART_LABEL_" + std::to_string(i + 1), fnd::HtmlEscape::scriptString(labels_[i]));
        web->loadHTMLString(html, "file://" + fnd::Files::resourcesDir() + "/");
        view()->addSubview(web);
        addImageGrid(290, width);
    }

private:
    // Every catalogued image at 24 x 24 points, template images tinted in turn with the tile colours.
    void addImageGrid(double top, double width) {
        static const Color tints[] = {Color::rgb(52, 170, 220), Color::rgb(255, 149, 0), Color::rgb(40, 206, 133),
                                      Color::rgb(255, 58, 48), Color::rgb(153, 99, 208)};
        const auto catalog = fnd::ImageCatalog::shared();
        const int perRow = static_cast<int>((width - 20) / 36);
        int i = 0;
        for (const auto& name : catalog->names()) {
            Image image = Image::named(name);
            if (catalog->find(name)->isTemplate) image = image.asTemplate();
            auto cell = std::make_shared<ImageView>(Rect{10.0 + 36 * (i % perRow), top + 36 * (i / perRow), 24, 24});
            cell->setImage(image);
            cell->setContentMode(ContentMode::ScaleAspectFit);
            cell->setTintColor(tints[i % 5]);
            cell->setAccessibilityLabel(name);
            view()->addSubview(cell);
            ++i;
        }
    }

    std::string page_;
    std::vector<std::string> labels_;
};

}  // namespace

int main(int argc, char** argv) {
    fnd::StopSignals::block();
    unsigned short port = 0;
    std::string device = "tablet";
    std::string templatePath;
    std::vector<std::string> labels;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--port")
            port = static_cast<unsigned short>(std::stoi(argv[i + 1]));
        else if (arg == "--device")
            device = argv[i + 1];
        else if (arg == "--template")
            templatePath = argv[i + 1];
        else if (arg == "--label")
            labels.emplace_back(argv[i + 1]);
    }
    const auto page = fnd::Files::read(templatePath);
    const auto kind = Device::kindFromName(device);
    if (!page || !kind) {
        std::cerr << "usage: brivane_chart_demo --template FILE [--label TEXT]... [--port N] [--device KIND]\n";
        return 2;
    }
    fnd::RunLoop::main().adoptCurrentThread();
    Device::setKind(*kind);
    auto& app = Application::shared();
    app.setDisplayName("Chart Demo");
    app.launch();
    app.window().setRootViewController(NavigationController::withRoot(std::make_shared<Charts>(*page, labels)));
    app.window().makeKeyAndVisible();

    return demo::serveUntilStopped(port);
}

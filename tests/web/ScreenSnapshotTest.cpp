#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "Platform/foundation/Files.h"
#include "Platform/ui/ViewKind.h"
#include "Platform/web/ScreenSnapshot.h"
#include "support/TestEnv.h"

namespace {

// The kinds the page's renderer table names: the entries one indentation step inside
// `const RENDERERS = {`, up to its closing line.
std::set<std::string> rendererKinds(const std::string& script) {
    std::set<std::string> kinds;
    std::istringstream lines(script);
    std::string line;
    bool inside = false;
    const std::regex entry(R"(^    '?([a-z-]+)'?: )");
    while (std::getline(lines, line)) {
        if (!inside) {
            inside = line == "  const RENDERERS = {";
            continue;
        }
        if (line == "  };") break;
        std::smatch m;
        if (std::regex_search(line, m, entry)) kinds.insert(m[1]);
    }
    return kinds;
}

}  // namespace

TEST(ScreenSnapshotTest, ThePageHasARendererForEveryKindOfView) {
    const auto script = fnd::Files::read(fnd::Files::resourcePath("web/screen.js"));
    ASSERT_TRUE(script);
    const auto kinds = rendererKinds(*script);
    ASSERT_FALSE(kinds.empty()) << "the renderer table was not found";
    std::set<std::string> modelKinds;
    for (auto kind : ui::allViewKinds()) modelKinds.insert(ui::viewKindName(kind));
    EXPECT_EQ(kinds, modelKinds);
}

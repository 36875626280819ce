/*
 * Checks how the view tree becomes the JSON that a page draws from, without a server. Each render
 * gives two texts: the full drawing for a page opened now, and the change since the previous
 * render, empty when nothing differs. The diff tests therefore render once to set a baseline,
 * alter the views, and look at the next change. A separate test compares the model's view kinds
 * with the renderer table in the page's script.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/ViewKind.h"
#include "Platform/web/ScreenSnapshot.h"
#include "support/TestEnv.h"
#include "ui/UiTestSupport.h"

namespace {

// The kinds the page's renderer table names: the entries one indentation step inside
// `const RENDERERS = {`, up to its closing line.
std::set<std::string> rendererKinds(const std::string& script) {
    // Goes by the script's exact layout: the table starts and ends at lines that match to the last
    // space, and an entry has four spaces, a name with or without quotes, a colon and a space. A
    // line indented by six spaces does not match, because its fifth character is neither a quote
    // nor a letter.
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
    // Equality fails both ways, for a kind without a renderer and for a renderer whose kind the
    // model does not have.
    EXPECT_EQ(kinds, modelKinds);
}

namespace {

using web::ScreenSnapshot;

fnd::Value parsed(const std::string& json) { return json.empty() ? fnd::Value() : *fnd::Value::fromJson(json); }

std::vector<std::string> kindsOf(const fnd::Value& drawing) {
    std::vector<std::string> kinds;
    if (const auto* nodes = drawing["nodes"].list())
        for (const auto& n : *nodes) kinds.push_back(n["kind"].asString());
    return kinds;
}

// A view that cannot describe itself.
struct Faulty : ui::View {
    using View::View;
    void describe(fnd::Value&) const override { throw std::runtime_error("no description"); }
};

// A view that counts its layout passes.
struct Counting : ui::View {
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};

class ScreenSnapshotDiffTest : public ScreenTest {
protected:
    // The root view gets two children, the label and a box that holds a label of its own, so
    // hiding the box takes two views off the screen.
    void SetUp() override {
        ScreenTest::SetUp();
        root = std::make_shared<ui::ViewController>();
        label = std::make_shared<ui::Label>(ui::Rect{10, 10, 100, 20}, "Rent");
        box = std::make_shared<Counting>();
        box->addSubview(std::make_shared<ui::Label>(ui::Rect{0, 0, 50, 20}, "Inside"));
        root->view()->addSubview(label);
        root->view()->addSubview(box);
        show(root);
    }
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::Label> label;
    std::shared_ptr<Counting> box;
    // Remembers the last drawing, which makes the order of renders within a test matter.
    // Googletest builds a new fixture for each test, so each one starts without a baseline.
    ScreenSnapshot snapshot;
};

}  // namespace

TEST_F(ScreenSnapshotDiffTest, AChangeNamesOnlyTheNodesThatDifferAndTheViewsNoLongerShown) {
    const auto first = snapshot.render();
    const fnd::Value full = parsed(first.full);
    EXPECT_TRUE(full["full"].asBool());
    // With nothing drawn before, the first change has as many nodes as the full drawing.
    EXPECT_EQ(parsed(first.change)["nodes"].list()->size(), full["nodes"].list()->size());
    EXPECT_EQ(snapshot.render().change, "");  // nothing changed, nothing to send

    label->setText("Rates");
    const fnd::Value textChange = parsed(snapshot.render().change);
    ASSERT_EQ(kindsOf(textChange), std::vector<std::string>{"label"});
    EXPECT_EQ((*textChange["nodes"].list())[0]["text"].asString(), "Rates");

    box->setHidden(true);  // it and its label go; its parent lists one child fewer
    const auto hidden = snapshot.render();
    const fnd::Value hiding = parsed(hidden.change);
    EXPECT_EQ(hiding["removed"].list()->size(), 2u);
    EXPECT_EQ(kindsOf(hiding), std::vector<std::string>{"view"});
    EXPECT_EQ((*hiding["nodes"].list())[0]["children"],
              fnd::Value(fnd::ValueList{fnd::Value(static_cast<long long>(label->id()))}));
    EXPECT_EQ(hidden.full.find("Inside"), std::string::npos);
    EXPECT_EQ(snapshot.viewFor(box->id()), nullptr);
    EXPECT_EQ(snapshot.viewFor(label->id()), label);
}

TEST_F(ScreenSnapshotDiffTest, TheClockRedrawsTheWindowsOwnNodeWithoutALayout) {
    snapshot.render();
    const int layouts = box->layouts;
    EXPECT_EQ(snapshot.renderWindowOnly().change, "");  // the same minute
    // Sixty seconds on is another minute whatever the time was, so the window's node must differ,
    // while the layout count taken above has to stay the same.
    fnd::Clock::setManual(fnd::Clock::now() + 60);
    const auto tick = snapshot.renderWindowOnly();
    EXPECT_EQ(kindsOf(parsed(tick.change)), std::vector<std::string>{"window"});
    EXPECT_EQ(box->layouts, layouts);
    EXPECT_NE(tick.full.find("Inside"), std::string::npos);  // a page opened now still gets everything
}

TEST_F(ScreenSnapshotDiffTest, AnInputEventIsAcknowledgedEvenWhenItChangedNothing) {
    snapshot.render();
    // The acknowledgement is sent once: the render after the next one has nothing to report.
    snapshot.inputApplied("tab", 3);
    const fnd::Value ack = parsed(snapshot.render().change);
    EXPECT_TRUE(ack["nodes"].list()->empty());
    EXPECT_EQ(ack["input"]["seq"].asInt(), 3);
    EXPECT_EQ(snapshot.render().change, "");
}

// A view that fails to describe itself is drawn as a plain view of its size and the rest of the
// screen as ever, the fault logged with its screen; a text that is not UTF-8 reaches the page with
// U+FFFD in place of its broken bytes.
TEST_F(ScreenSnapshotDiffTest, AViewThatFailsToDrawIsDrawnPlainAndBrokenTextAsReplacement) {
    auto faulty = std::make_shared<Faulty>(ui::Rect{0, 40, 80, 30});
    faulty->addSubview(std::make_shared<ui::Label>(ui::Rect{0, 0, 50, 20}, "Under it"));
    root->view()->addSubview(faulty);
    // The byte C3 opens a two-byte UTF-8 character whose second byte is missing, so this one byte
    // is what gets replaced.
    label->setText("Remboursement mutuelle d\xC3");
    testing::internal::CaptureStderr();
    ScreenSnapshot::Drawing drawing;
    ASSERT_NO_THROW(drawing = snapshot.render());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no description"), std::string::npos) << log;
    EXPECT_NE(log.find("ui::ViewController"), std::string::npos) << "the screen is named: " << log;
    const fnd::Value full = parsed(drawing.full);
    // Nodes without text share one key here and overwrite each other, so the faulty view is found
    // by its id instead.
    std::map<std::string, fnd::Value> byText;
    fnd::Value faultyNode;
    for (const auto& n : *full["nodes"].list()) {
        byText[n["text"].asString()] = n;
        if (n["id"].asInt() == static_cast<std::int64_t>(faulty->id())) faultyNode = n;
    }
    EXPECT_EQ(faultyNode["kind"].asString(), "view");
    EXPECT_EQ(faultyNode["frame"], (fnd::Value(fnd::ValueList{0.0, 40.0, 80.0, 30.0})));
    EXPECT_EQ(faultyNode["children"].list()->size(), 1u);
    EXPECT_TRUE(byText.count("Under it"));
    EXPECT_TRUE(byText.count("Remboursement mutuelle d\uFFFD"));
}

// How long building a screen-sized layout takes: 200 nodes of the usual kinds, from text.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/headless/HeadlessEngine.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/LayoutReader.h"

namespace {

// 40 panels, each with a sprite, a label, a button and a plain node: 200 nodes with the root.
std::string makeLayout() {
    std::string json = R"({ "kind": "layer", "size": "screen", "children": [)";
    for (int i = 0; i < 40; ++i) {
        if (i) json += ",";
        std::string n = std::to_string(i);
        json += R"({ "kind": "node", "name": "panel)" + n + R"(", "position": [10, )" + n +
                R"(], "relative": "topLeft", "children": [
            { "kind": "sprite", "name": "icon)" +
                n + R"(", "frame": "icon", "anchor": [0, 0.5] },
            { "kind": "label", "name": "text)" +
                n + R"(", "text": "Stage )" + n +
                R"(", "fontSize": 14, "textColor": "#FFFFFF" },
            { "kind": "button", "name": "button)" +
                n + R"(", "selector": "onClickRow",
              "background": "icon", "preferredSize": [80, 30], "position": [200, 0] },
            { "kind": "node", "tag": )" +
                n + R"( } ] })";
    }
    return json + "] }";
}

class Binder : public engine::LayoutMemberAssigner, public engine::LayoutSelectorResolver {
  public:
    bool onAssignMember(engine::Ref*, const std::string&, engine::Node*) override {
        ++members;
        return true;
    }
    engine::LayoutHandler onResolveSelector(const std::string&) override {
        return [](engine::Ref*) {};
    }
    long members = 0;
};

// The layout's few refusals would only measure the log: nothing is kept.
engine::HeadlessEngine::Config quietConfig() {
    engine::HeadlessEngine::Config config;
    config.manualClock = false;
    config.maxErrors = 0;
    return config;
}

void BM_ReadLayout200Nodes(benchmark::State& state) {
    engine::HeadlessEngine headless(quietConfig());
    engine::Texture2D* texture = engine::Texture2D::create(32, 32);
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(engine::SpriteFrame::create(texture),
                                                            "icon");
    const std::string json = makeLayout();
    engine::LayoutReader reader;
    reader.setDesignSize(engine::Size(320, 568));
    Binder binder;
    engine::LayoutOwner owner;
    owner.assigner = &binder;
    owner.resolver = &binder;
    for (auto _ : state) {
        engine::Node* root = reader.readNodeFromText(json, "Bench.json", owner);
        benchmark::DoNotOptimize(root);
        engine::AutoreleasePool::getInstance().clear();
    }
    state.counters["nodes"] = 201;
    state.counters["errors"] = reader.getErrorCount();
}
BENCHMARK(BM_ReadLayout200Nodes)->Unit(benchmark::kMicrosecond);

// The JSON text alone (no nodes), to see what the building costs on top.
void BM_ReadLayoutInvalidTail(benchmark::State& state) {
    engine::HeadlessEngine headless(quietConfig());
    std::string json = makeLayout();
    json.back() = ',';  // broken at the very end: parsed in full, nothing built
    engine::LayoutReader reader;
    reader.setDesignSize(engine::Size(320, 568));
    for (auto _ : state) benchmark::DoNotOptimize(reader.readNodeFromText(json, "Bench.json"));
}
BENCHMARK(BM_ReadLayoutInvalidTail)->Unit(benchmark::kMicrosecond);

}  // namespace

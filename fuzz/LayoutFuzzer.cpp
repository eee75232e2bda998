// Layout files: any text is read to a node tree or refused with an error, in both designs.
#include "engine/base/Ref.h"
#include "engine/core/Director.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    const std::string text = fuzz::bytesOf(data, size);
    for (float height : {480.f, 568.f}) {
        engine::LayoutReader reader;
        reader.setDesignSize(engine::Size(320, height));
        engine::Node* root = reader.readNodeFromText(text, "Fuzz.json");
        FUZZ_CHECK(root != nullptr || reader.getErrorCount() > 0, "refused without an error");
        if (root) {
            // The tree must stand being drawn like a screen's (labels render their text then).
            engine::NullRenderer renderer;
            renderer.beginFrame({});
            root->visit(renderer, engine::AffineTransform::IDENTITY);
            renderer.endFrame();
        }
        engine::AutoreleasePool::getInstance().clear();
    }
    fuzz::takeErrorCount();
    return 0;
}

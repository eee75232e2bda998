// A node whose children show only where its stencil node draws (or, inverted, only where it does
// not): masks for round pictures and scrolling windows.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
  public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ClippingNode();
    ~ClippingNode() override;

    // The stencil is drawn in this node's space but is not one of its children; it enters and
    // leaves the stage with this node.
    void setStencil(Node* stencil);
    Node* getStencil() const { return mStencil.get(); }

    // Stencil pixels count where their alpha is above the threshold; 1 (the default) means no
    // alpha test: every visible pixel the stencil draws.
    void setAlphaThreshold(float threshold) { mAlphaThreshold = threshold; }
    float getAlphaThreshold() const { return mAlphaThreshold; }
    void setInverted(bool inverted) { mInverted = inverted; }
    bool isInverted() const { return mInverted; }

    // Brackets the children with the renderer's stencil hooks: the stencil builds the mask, then
    // this node's own subtree draws inside it.
    void visit(Renderer& renderer, const AffineTransform& parentTransform,
               uint32_t parentFlags = 0) override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

  private:
    RefPtr<Node> mStencil;
    float mAlphaThreshold = 1;
    bool mInverted = false;
};

}  // namespace engine

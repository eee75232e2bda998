// Clipping through the renderer's stencil hooks.
#include "engine/ui/ClippingNode.h"

#include "engine/render/Renderer.h"

namespace engine {

// Draws a subtree through a mask made by a separate stencil node. The stencil is held by reference
// and is not a child, so this class forwards the stage callbacks and the visit to it by hand.
ClippingNode* ClippingNode::create() {
    return create(nullptr);
}

ClippingNode* ClippingNode::create(Node* stencil) {
    auto* node = new ClippingNode();
    node->init();
    node->setStencil(stencil);
    node->autorelease();
    return node;
}

ClippingNode::ClippingNode() = default;
ClippingNode::~ClippingNode() = default;

void ClippingNode::setStencil(Node* stencil) {
    if (mStencil.get() == stencil) return;
    // The old stencil must leave the stage before the assignment drops what may be its last
    // reference. Off stage nothing is sent, since onEnter will reach the new stencil later.
    if (mStencil && isRunning()) {
        mStencil->onExitTransitionDidStart();
        mStencil->onExit();
    }
    mStencil = stencil;
    if (mStencil && isRunning()) {
        mStencil->onEnter();
        mStencil->onEnterTransitionDidFinish();
    }
}

void ClippingNode::visit(Renderer& renderer, const AffineTransform& parentTransform,
                         uint32_t parentFlags) {
    // Without a stencil the children draw unclipped, whether or not the mask is inverted.
    if (!isVisible() || !mStencil) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The stencil needs this node's transform applied for it, while Node::visit below receives the
    // parent's transform and applies its own.
    AffineTransform world = parentTransform.concat(getNodeToParentTransform());
    // A threshold of 1 means "no alpha test" here; the renderer keeps pixels whose alpha exceeds
    // the threshold, so every visible stencil pixel is asked for with 0.
    renderer.beginStencil(mAlphaThreshold >= 1 ? 0.0f : mAlphaThreshold, mInverted);
    mStencil->visit(renderer, world, parentFlags);
    renderer.beginStencilContent();
    Node::visit(renderer, parentTransform, parentFlags);
    renderer.endStencil();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (mStencil) mStencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (mStencil) mStencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
    // Leaving mirrors entering: the stencil goes before the node, having entered after it.
    if (mStencil) mStencil->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
    if (mStencil) mStencil->onExit();
    Node::onExit();
}

}  // namespace engine

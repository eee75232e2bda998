// One block of the puzzle: creation from its image name, retyping, recycling, saved form.
#include "Classes/puzzle/Piece.h"

#include "Classes/shell/MyHelpers.h"
#include "engine/base/Log.h"
#include "engine/media/SpriteFrameCache.h"
#include "engine/media/TextureCache.h"

// Builds puzzle sprites from an image name, scales them to one shared cell size, and turns them
// into maps and back. The cell size and the image set are thread-local, so a thread that makes
// pieces needs its own values. Set width and height before create, which scales by them: while
// they are 0, a new piece gets scale 0 and cannot be seen.
thread_local float Piece::width = 0;
thread_local float Piece::height = 0;
thread_local int Piece::pieceGroupNo = 2;

Piece::~Piece() = default;

Piece* Piece::create(int type) {
    auto* piece = new Piece();
    const std::string name = getTypeFileName(type, false);
    bool ok = false;
    if (MyHelpers::isTextureAltasName(name)) {
        if (engine::SpriteFrame* frame =
                engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            ok = piece->initWithSpriteFrame(frame);
        }
    } else if (engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(name)) {
        ok = piece->initWithTexture(texture);
    }
    if (!ok) {
        engine::logError("Piece: no image \"%s\" for type %d", name.c_str(), type);
        // The piece has not been autoreleased yet, so this drops the reference that new gave it.
        piece->release();
        return nullptr;
    }
    piece->autorelease();
    piece->resetScale();
    piece->type = type;
    return piece;
}

std::string Piece::getTypeFileName(int type, bool withPngSuffix) {
    return DropPiece::Rules::getTypeFileName(type, pieceGroupNo, withPngSuffix);
}

void Piece::changeType(int newType) {
    type = newType;
    MyHelpers::replaceTexture(getTypeFileName(newType, false), this);
}

void Piece::resetScale() {
    // Each axis has its own factor: an image 80 x 40 in a cell of 40 x 40 gets 0.5 and 1, filling
    // the cell even if stretched. An empty size gives 1 instead of dividing by zero.
    const engine::Size size = getContentSize();
    setScale(size.width > 0 ? width / size.width : 1.0f,
             size.height > 0 ? height / size.height : 1.0f);
}

void Piece::resetAtRecycle() {
    resetScale();
    setRotation(0);
    setVisible(true);
    removeAllChildren();
    setOpacity(255);
    // The fields type, row, col and touchable keep their old values for the next user to
    // overwrite.
    type2 = 0;
}

engine::Value Piece::toValue() const {
    engine::ValueMap map;
    map["type"] = engine::Value(type);
    map["type2"] = engine::Value(type2);
    map["row"] = engine::Value(row);
    map["col"] = engine::Value(col);
    return engine::Value(std::move(map));
}

engine::ValueVector Piece::toValueVector(const engine::Vector<Piece*>& pieces) {
    engine::ValueVector values;
    values.reserve(pieces.size());
    for (Piece* piece : pieces) values.push_back(piece->toValue());
    return values;
}

void Piece::restorePieceVector(const engine::ValueVector& maps, engine::Vector<Piece*>& out) {
    for (size_t i = 0; i < maps.size(); ++i) {
        const engine::ValueMap& map = maps[i].asValueMap();
        const int type = engine::valueAt(map, "type").asInt();
        Piece* piece = create(type);
        if (!piece) {
            engine::logError("saved piece %zu of type %d cannot be drawn; left out", i, type);
            continue;
        }
        // Only the cell numbers come back; positioning the sprite and giving it a parent is left
        // to the caller.
        piece->row = engine::valueAt(map, "row").asInt();
        piece->col = engine::valueAt(map, "col").asInt();
        piece->type2 = engine::valueAt(map, "type2").asInt();
        out.pushBack(piece);
    }
}

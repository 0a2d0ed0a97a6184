/*
 * Creates an object's shared life flag on demand and clears it when the object is destroyed.
 */
#include "engine/Object.h"

namespace TOVAMI::Engine {

Object::~Object() {
    if (life_) life_->Alive = false;
}

const std::shared_ptr<Detail::LifeState>& Object::LifeToken() const {
    if (!life_) life_ = std::make_shared<Detail::LifeState>();
    return life_;
}

}  // namespace TOVAMI::Engine

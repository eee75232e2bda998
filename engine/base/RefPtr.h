// A smart pointer that holds one reference to an engine object.
#pragma once

#include <utility>

#include "engine/base/Ref.h"

namespace engine {

template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a new reference to `object`.
    RefPtr(T* object) : mObject(object) {
        if (mObject) mObject->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.mObject) {}
    RefPtr(RefPtr&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& other) : RefPtr(static_cast<T*>(other.get())) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& other) {
        RefPtr(other).swap(*this);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        RefPtr(std::move(other)).swap(*this);
        return *this;
    }
    RefPtr& operator=(T* object) {
        RefPtr(object).swap(*this);
        return *this;
    }

    // Wraps an object whose one reference the caller hands over (no extra retain).
    static RefPtr adopt(T* object) {
        RefPtr ptr;
        ptr.mObject = object;
        return ptr;
    }

    void reset() {
        if (T* object = std::exchange(mObject, nullptr)) object->release();
    }
    void swap(RefPtr& other) noexcept { std::swap(mObject, other.mObject); }

    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    bool operator==(const RefPtr& other) const { return mObject == other.mObject; }
    bool operator==(const T* other) const { return mObject == other; }

  private:
    T* mObject = nullptr;
};

// Creates an object with `new` and holds its first reference.
template <class T, class... Args>
RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace engine

// A vector of engine objects that retains what it holds and releases what it lets go.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

// Wraps a std::vector of pointers and owns one reference per slot, so an object stored twice is
// retained twice. Adding retains before the slot is filled; removing takes the slot out first and
// releases afterwards, so a destructor set off by release() finds the list already updated.
// Readers hand back the bare pointer with no retain, so a caller that keeps it past a removal
// needs its own reference. Elements are dereferenced unchecked and must not be null.
template <class T>
class Vector {
  public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    Vector() = default;
    Vector(const Vector& other) : mData(other.mData) { retainAll(); }
    // The references move along with the pointers, so no count changes; the source is emptied so
    // that its destructor releases nothing.
    Vector(Vector&& other) noexcept : mData(std::move(other.mData)) { other.mData.clear(); }
    ~Vector() { clear(); }
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            // The copy retains the incoming objects before the old ones are released at the end of
            // this block, so an object held by both vectors keeps a reference throughout.
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            mData = std::move(other.mData);
            other.mData.clear();
        }
        return *this;
    }
    void swap(Vector& other) noexcept { mData.swap(other.mData); }

    size_t size() const { return mData.size(); }
    bool empty() const { return mData.empty(); }
    T at(size_t index) const { return mData.at(index); }
    T operator[](size_t index) const { return mData[index]; }
    T front() const { return mData.front(); }
    T back() const { return mData.back(); }
    bool contains(T object) const {
        return std::find(mData.begin(), mData.end(), object) != mData.end();
    }
    // Index of `object`, or -1.
    long getIndex(T object) const {
        auto it = std::find(mData.begin(), mData.end(), object);
        return it == mData.end() ? -1 : static_cast<long>(it - mData.begin());
    }

    void pushBack(T object) {
        object->retain();
        mData.push_back(object);
    }
    void insert(size_t index, T object) {
        object->retain();
        mData.insert(mData.begin() + static_cast<long>(index), object);
    }
    void popBack() {
        T last = mData.back();
        mData.pop_back();
        last->release();
    }
    // Removes the first occurrence (or every one) of `object`.
    void eraseObject(T object, bool removeAll = false) {
        for (auto it = mData.begin(); it != mData.end();) {
            if (*it == object) {
                // Erasing a from [a, b, a] leaves [b, a], or [b] with removeAll, with one release
                // per slot taken out.
                it = mData.erase(it);
                object->release();
                if (!removeAll) return;
            } else {
                ++it;
            }
        }
    }
    iterator erase(iterator position) {
        T object = *position;
        auto next = mData.erase(position);
        object->release();
        return next;
    }
    void erase(size_t index) { erase(mData.begin() + static_cast<long>(index)); }
    void replace(size_t index, T object) {
        // Retaining first keeps an object alive when it replaces itself; after the swap `object`
        // names the old element, which is the one released.
        object->retain();
        std::swap(mData[index], object);
        object->release();
    }
    void clear() {
        std::vector<T> old;
        old.swap(mData);
        for (T object : old) object->release();
    }
    void reserve(size_t n) { mData.reserve(n); }

    iterator begin() { return mData.begin(); }
    iterator end() { return mData.end(); }
    const_iterator begin() const { return mData.begin(); }
    const_iterator end() const { return mData.end(); }
    const std::vector<T>& data() const { return mData; }

  private:
    void retainAll() {
        for (T object : mData) object->retain();
    }
    std::vector<T> mData;
};

}  // namespace engine

// Engine singletons live one per thread: the game runs on one thread, and headless games played
// side by side on threads (the simulator) each get their own director, caches and stores. The
// main thread's objects last to the end of the process, as plain globals would; another
// thread's are destroyed when that thread ends.
#pragma once

#include <memory>

namespace engine {

// True on the thread that started the process.
bool isMainThread();

// The calling thread's T: on the main thread a plain static, made on first use and destroyed
// with the other statics (so objects destroyed at exit still find it); elsewhere one per thread.
// There is one per type: give a shared type (a string, a flag) a struct of its own.
template <class T>
T& perThread() {
    if (isMainThread()) {
        static T object;
        return object;
    }
    thread_local T object;
    return object;
}

// The owner of one thread's instance (a thread_local of this type).
template <class T>
class ThreadOwned {
  public:
    ThreadOwned() = default;
    ThreadOwned(const ThreadOwned&) = delete;
    ThreadOwned& operator=(const ThreadOwned&) = delete;
    ~ThreadOwned() {
        if (!isMainThread()) delete mObject;
    }
    T* get() const { return mObject; }
    void reset(T* object) {
        T* old = mObject;
        mObject = object;
        delete old;
    }

  private:
    T* mObject = nullptr;
};

}  // namespace engine

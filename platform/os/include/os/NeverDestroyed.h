// SPDX-License-Identifier: MIT
// A process-wide object that is built on first use and never destroyed.
//
// Callers on other threads, and static destructors of other libraries, may
// still reach it while the process exits; an object destroyed at exit would
// be used after its end. Its memory is static storage, which stays until the
// library that holds it is unloaded, and holds no heap: nothing leaks.
#ifndef OS_NEVERDESTROYED_H
#define OS_NEVERDESTROYED_H

#include <new>
#include <utility>

namespace os {

template <typename T>
class NeverDestroyed {
public:
    template <typename... Arguments>
    explicit NeverDestroyed(Arguments&&... arguments) {
        new (storage_) T(std::forward<Arguments>(arguments)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace os

#endif

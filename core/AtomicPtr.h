// A pointer shared between threads that still reads like a plain pointer.
#pragma once

#include <atomic>

template <class T>
class AtomicPtr : public std::atomic<T*> {
public:
    AtomicPtr() noexcept : std::atomic<T*>(nullptr) {}
    AtomicPtr(T* p) noexcept : std::atomic<T*>(p) {}
    AtomicPtr& operator=(T* p) noexcept {
        this->store(p);
        return *this;
    }
    T* operator->() const noexcept { return this->load(); }
    T* get() const noexcept { return this->load(); }
};
